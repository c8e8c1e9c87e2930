// What the transform tools (VEKINVT, VEKDOWN, VEKGROW, VEKFLP, VEKTRN and
// VEKWFIX) share: the opening steps, the header read with their messages,
// the output that a failure removes, and the row buffers.
#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tool_frame.h"

// The opening steps that the transform tools share.
struct file_names {
    std::string input;
    std::string output;
};
// Banner; with fewer than `min_args` arguments the usage text and no names
// (the run ends with exit code 0); both names completed with ".VEK"; equal
// names refused.
std::optional<file_names> start_transform(int argc, char** argv, const console_text& banner, const console_text* usage,
                                          int min_args);

// The transform tools' form of the header read: bytes 9 to 30 tested, the
// shared messages.
vek_size read_vek_header(FILE* in, FILE* echo);

// Opens the input "rb" (or refuses it) and reads its header, echoed on
// standard output. Rows are then read through a 64 KiB buffer.
input_file open_vek_input(const std::string& name, vek_size& size);

// Refuses the input itself as output, then creates it "wb"; each failure
// prints its shared message. A failure after this removes the output: no
// half picture is left behind.
output_file create_output(FILE* in, const std::string& name);

// A buffer for up to `rows` rows of `row_bytes` each; when memory is short,
// for fewer (at least one). `rows` is set to the number it holds.
std::vector<unsigned char> allocate_rows(size_t row_bytes, size_t& rows);
// The same for a buffer whose user stores every byte before reading it: its
// bytes are not cleared.
std::unique_ptr<unsigned char[]> allocate_rows_to_fill(size_t row_bytes, size_t& rows);

// Writes a row and flushes it to the file at once, so a full disk shows at
// the row where it happens. A row of 0 bytes counts as written whole. With
// `done`, how many of the n bytes reached the file (for a block of rows).
bool write_through(FILE* out, const void* row, size_t n, size_t* done = nullptr);
