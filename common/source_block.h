// Library-source text gathered in one block and handed to the output stream
// in large writes: the part generators write about as many bytes of text as
// the picture has dots.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "console_text.h"

struct source_file {
    FILE* file = nullptr;
    std::vector<char> block = std::vector<char>(256 * 1024);
    size_t used = 0;
};

// What a part generator's run works with: the picture, its one row buffer
// and the library source.
struct part_run {
    FILE* in = nullptr;
    source_file out;
    int16_t row_bytes = 0;
    std::vector<unsigned char> row;
};

// A failure after the output was opened: what was written so far stays in
// the file, then the one message (exit code 1).
[[noreturn]] void stop_with_message(part_run& run, const console_text& text);

// Writes what the block holds; the stream's error state records a failure.
void flush_block(source_file& out);

// The text of every byte value: one character for each of its eight dots,
// leftmost dot first.
struct dot_table {
    char chars[256][8];
};
dot_table make_dot_table(char on, char off);

// Dots a to b - 1 of a picture row (a a multiple of 8) as text.
void put_dots(source_file& out, const unsigned char* row, unsigned a, unsigned b, const dot_table& dots);

// Room for n more bytes at the end of the block (the caller adds what it
// writes to `used`); the block is flushed first when they would not fit.
char* room(source_file& out, size_t n);
