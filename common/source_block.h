// Library-source text gathered in one block and handed to the output stream
// in large writes: the part generators write about as many bytes of text as
// the picture has dots.
#pragma once

#include <cstddef>
#include <cstdio>
#include <vector>

struct source_file {
    FILE* file = nullptr;
    std::vector<char> block = std::vector<char>(256 * 1024);
    size_t used = 0;
};

// Writes what the block holds; the stream's error state records a failure.
void flush_block(source_file& out);

// Room for n more bytes at the end of the block (the caller adds what it
// writes to `used`); the block is flushed first when they would not fit.
char* room(source_file& out, size_t n);
