// What every program of the suite shares: banner, usage text, file-name
// completion, the same-name test, failing with one message, the progress
// line, and opening and closing files with the right exit status.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "vek_file.h"

// "Ends the program": thrown by end_program and fail_with_message and turned
// into the exit code by run_tool, so a program's core can also run inside a
// test or a fuzz target.
struct tool_exit {
    int code;
};

[[noreturn]] void end_program(int code);

// The text and a line end on standard output, then exit code 1.
[[noreturn]] void fail_with_message(const char* text);

// Each program defines tool_run; common/tool_main.cpp calls it through
// run_tool, which flushes the console streams and gives the exit code.
int tool_run(int argc, char** argv);
int run_tool(int (*run)(int, char**), int argc, char** argv);

// A line-put on standard output: the text, then "\n".
void print_banner(const char* banner);

// Prints each string with "%s" on standard output, stopping at the first
// empty string; adds nothing.
void print_usage(const char* const* usage);
// The same on another stream.
void print_usage_to(FILE* stream, const char* const* usage);

// Appends `default_type` (".VEK") when the final part of the name has no
// file type. Names that are valid UTF-8 are scanned byte by byte; others by
// the Shift-JIS rule, where a lead byte and its follower are one character.
std::string make_file_name(const std::string& argument, const char* default_type);

// Equal lengths and bytes, with A to Z taken as a to z.
bool same_file_name(const std::string& a, const std::string& b);

// "\rline=%4d" on standard output, no line end.
void print_progress(int rows_done);
// Flushes standard output when it is a terminal, so progress shows while a
// run is going on without costing a write per row on a redirection.
void show_progress();

// fopen "rb", but a directory counts as a file that cannot be opened.
FILE* open_input(const std::string& name);
FILE* open_input_mode(const std::string& name, const char* mode);

// open_input, then rows are read through a 64 KiB buffer (one input a run).
FILE* open_input_buffered(const std::string& name);

// A to Z for a to z, byte by byte; no other byte changes.
std::string upper_case(const std::string& text);

// True when `path` exists and is the file `in` is reading (same device and
// inode): creating it as the output would destroy the input.
bool is_same_file(FILE* in, const std::string& path);

// The course's steps around the output: refuse the input itself as output,
// then create it "wb"; each failure prints its shared message, exit code 1.
FILE* create_output(FILE* in, const std::string& name);

// A buffer for up to `rows` rows of `row_bytes` each; when memory is short,
// for fewer (at least one). `rows` is set to the number it holds.
std::vector<unsigned char> allocate_rows(size_t row_bytes, size_t& rows);

// Closes `out` and gives the program's exit code: 0, or 255 when any write
// to it failed or the close failed.
int close_output(FILE* out);

// The opening steps that the transform tools share.
struct file_names {
    std::string input;
    std::string output;
};
// Banner; with fewer than `min_args` arguments the usage text and exit code
// 0; both names completed with ".VEK"; equal names refused.
file_names start_transform(int argc, char** argv, const char* banner, const char* const* usage, int min_args);
// Opens the input "rb" (or refuses it) and reads its header, echoed on
// standard output. Rows are then read through a 64 KiB buffer.
FILE* open_vek_input(const std::string& name, vek_size& size);

// Writes a row and flushes it to the file at once, so a full disk shows at
// the row where it happens. A row of 0 bytes counts as written whole.
bool write_through(FILE* out, const void* row, size_t n);

// The disk-error path: the output is closed and removed, then the message.
[[noreturn]] void remove_output_and_fail(FILE* out, const std::string& name, const char* text);
