// A stream whose bytes stay in memory, for calling a program's pieces with
// streams in-process and looking at what they wrote. On Windows, which has
// no stream over memory, a temporary file read back
// (open_temporary_stream, test_files.h).
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

#ifdef _WIN32
#include "test_files.h"

class memory_stream {
public:
    memory_stream() : file_(open_temporary_stream()) {}
    ~memory_stream() { std::fclose(file_); }
    memory_stream(const memory_stream&) = delete;
    memory_stream& operator=(const memory_stream&) = delete;

    FILE* file() const { return file_; }
    // What was written so far; the stream goes on where it was.
    std::string text() const
    {
        std::fflush(file_);
        const long at = std::ftell(file_);
        std::string bytes;
        std::rewind(file_);
        char buf[4096];
        size_t n;
        while ((n = std::fread(buf, 1, sizeof buf, file_)) > 0) bytes.append(buf, n);
        std::fseek(file_, at, SEEK_SET);
        return bytes;
    }

private:
    FILE* file_;
};
#else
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
#endif
