// A stream whose bytes stay in memory, for calling a program's pieces with
// streams in-process and looking at what they wrote.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

class memory_stream {
public:
    memory_stream() : file_(open_memstream(&data_, &size_)) {}
    ~memory_stream()
    {
        std::fclose(file_);
        std::free(data_);
    }
    memory_stream(const memory_stream&) = delete;
    memory_stream& operator=(const memory_stream&) = delete;

    FILE* file() const { return file_; }
    // What was written so far.
    std::string text() const
    {
        std::fflush(file_);
        return std::string(data_, size_);
    }

private:
    char* data_ = nullptr;
    size_t size_ = 0;
    FILE* file_;
};
