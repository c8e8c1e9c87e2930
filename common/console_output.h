// Console texts on the console streams: which form of a catalogue text
// standard output and standard error show, and printing it. Bytes from
// files are never converted; the system's own text (arguments, file names)
// is, in the UTF-8 forms, where the system's names are not UTF-8.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>

#include "console_text.h"

// The UTF-8 form when VEK_CONSOLE is "utf-8"; cp932 when it is "cp932";
// otherwise UTF-8 only where the stream is a console that shows it: a
// terminal whose locale's character set is UTF-8, a Windows console on
// code page 65001, or a Windows console of another code page than 932,
// which gets the UTF-8 form through its UTF-16 call (console_is_wide).
// Streams other than standard output and standard error always get the
// cp932 bytes. Inside a run the forms are those decided when the run
// started (decide_console_forms); outside one, each call decides.
bool console_wants_utf8(FILE* stream);

// The stream is a Windows console that gets its texts as UTF-16, made from
// their UTF-8 form by write_console.
bool console_is_wide(FILE* stream);

// The form of `text` that `stream` shows.
const char* console_form(const console_text& text, FILE* stream);

// Text of the system's own (an argument, a file name, the C library's
// message) as the stream shows it: in the UTF-8 forms as UTF-8 (converted
// from the ANSI code page on Windows), else the bytes as they are.
std::string console_system_text(std::string_view text, FILE* stream);

// Writes a message in the stream's form, in one write: through the
// console's UTF-16 call where the stream is such a console, else its
// bytes. False when the write fails.
bool write_console(FILE* stream, std::string_view message);

// Bytes from a file, as they are, in one write where the stream is a
// console.
bool write_console_bytes_of(FILE* stream, std::string_view bytes);

// The form of the text the stream shows, written by write_console.
void put_console_text(const console_text& text, FILE* stream);

// printf with the form of `format` the stream shows, in one write; the
// arguments (numbers, or text already in the stream's form) go in
// unchanged.
int print_console(FILE* stream, console_text format, ...);

// The run's start: the forms of both streams are decided, once, for every
// text of the run. The run's end: forgotten again.
void decide_console_forms();
void forget_console_forms();
