// What differs between POSIX systems and Windows, behind one set of calls:
// the standard streams, consoles, file identity, temporary files, the
// one-key question and mapped input. platform_posix.cpp and
// platform_windows.cpp hold the two forms; nothing else includes system
// headers for these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// Descriptors 0 to 2 that are closed are opened on the null device, so that
// no file the program opens takes their place and receives console text.
// Returns the closed ones, bit 1 << n for descriptor n.
// On Windows the three are switched to binary mode too (no line end is
// translated and no 0x1A ends an input), and standard error is unbuffered
// as it is on POSIX systems.
int prepare_standard_streams();

// True when the stream is a terminal or console (a null device is not).
bool is_console(FILE* stream);

// The columns of the terminal or console window the stream writes to; 0
// when it writes to none or the width cannot be told.
int console_columns(FILE* stream);

// What a console on the stream takes: the cp932 bytes (no console, a
// terminal in a locale that is not UTF-8, a Windows console on code page
// 932), UTF-8 (a terminal in a UTF-8 locale, code page 65001), or, on a
// Windows console of any other code page, the text as UTF-16 through
// write_console_wide.
enum class console_encoding { cp932, utf8, wide };
console_encoding console_encoding_of(FILE* stream);

// Writes UTF-8 text to a console that takes UTF-16, in one call, after what
// the stream holds; on POSIX systems (no such console) the bytes as they
// are. False when the write fails.
bool write_console_wide(FILE* stream, std::string_view utf8);

// Writes bytes to the stream's console in one write, after what the stream
// holds: the Windows C runtime writes an unbuffered stream to a console a
// byte or two at a time, which breaks a double-byte character; on POSIX
// systems through the stream. False when the write fails.
bool write_console_bytes(FILE* stream, std::string_view bytes);

// Text in the system's own encoding (arguments, file names, the C
// library's messages) as UTF-8: on Windows from the ANSI code page the
// arguments arrive in; on POSIX systems, where names are bytes, as it is.
std::string system_text_as_utf8(std::string_view text);
// True where system_text_as_utf8 changes nothing.
bool system_text_is_utf8();

// True when the stream reads a directory, or what it reads cannot be told.
bool is_directory(FILE* stream);

// True when the name exists in the file system, as a file of any kind.
bool path_exists(const std::string& name);

// True when `path` exists and is the file `in` reads, under whatever name
// (device and inode; on Windows volume and file index).
bool same_file(FILE* in, const std::string& path);

// Writes all n bytes straight to the stream's file, past its buffer (which
// the caller has flushed). False when a write fails; `done` (when given)
// gets how many were written.
bool write_unbuffered(FILE* stream, const void* data, size_t n, size_t* done = nullptr);

// Up to `n` bytes of the stream's file from `offset`, as many as it has
// there, read past the stream's buffer and position (which stay as they
// were on POSIX systems).
size_t read_at(FILE* stream, void* to, size_t n, uint64_t offset);

// std::fseek, except that a stream that cannot be positioned (a pipe) fails
// without losing what it has read ahead, as the Windows C runtime would.
int seek_stream(FILE* stream, long offset, int origin);

// fopen "rb", not inherited by programs this one would start.
FILE* open_read_binary(const std::string& name);

// A file for update in binary mode from its start: an existing one as it
// is (never emptied), else a new empty one. Null when neither is possible.
FILE* open_for_update(const std::string& name);

// A temporary file for update in binary mode that has no name a user sees
// and goes when it is closed, in the user's temporary directory. A name
// that it must have for a moment starts with `name_prefix`.
FILE* open_anonymous_file(const char* name_prefix);

// A stream that reads `size` bytes from `data` (never written).
FILE* open_bytes(const unsigned char* data, size_t size);

// The next `bytes` bytes of the regular file the stream reads, from its
// position, mapped into memory; null when that cannot be done (no regular
// file, one too short, no mapping on this system): then they are read.
std::shared_ptr<const unsigned char> map_file_part(FILE* stream, uint64_t bytes);

// The processors this process may run on (its affinity where the system
// has one); 1 when that cannot be told.
unsigned usable_processors();

// Shows `question` on standard error and reads one key from standard input,
// on a terminal or console without waiting for Enter and without echo (its
// settings are restored on every way out); -1 at the end of input. `wide`:
// the question is UTF-8 for a console that takes UTF-16 (write_console_wide).
int ask_one_key(const std::string& question, bool wide);
