// The VEK raster file: a 32-byte header that is also a line of text
// ("%4dx%4d" sizes and the header magic), then the rows of dots packed eight
// to a byte, leftmost dot in bit 7, top row first.
//
// This module knows the format and nothing of how a program reports: it
// prints nothing and ends nothing; a reader gets a result that says what
// failed, and each program family words that its own way.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

// A space, the word, five spaces, CR, LF, 0x1A: bytes 9 to 31 of every header.
inline constexpr char VEK_HEADER_MAGIC[] = " Vekrasterplane     \r\n\x1a";
inline constexpr int VEK_MAGIC_BYTES = 23;
inline constexpr int VEK_HEADER_BYTES = 32;
inline constexpr int VEK_MAX_SIZE = 9999;   // the four-character size fields

struct vek_size {
    int16_t x = 0;   // dots per row
    int16_t y = 0;   // rows
};

// Bytes in one row: X size / 8, plus one for a remainder (16-bit, truncating).
int16_t vek_row_bytes(int16_t x_size);

// End-of-row masks by X size % 8: the bits of a row's last byte that belong
// to the picture.
inline constexpr unsigned char VEK_END_MASK[8] = {0xFF, 0x80, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC, 0xFE};

// How strict the magic test is.
enum class vek_magic_test {
    through_line_feed,   // bytes 9 to 30; byte 31 may be anything (most readers)
    whole,               // bytes 9 to 31, the final 0x1A included (the older test)
};

// What the header test found, in the order a reader meets it: too short,
// then the magic; the sizes are known only after that, and a negative one
// is found after the header has been echoed.
enum class vek_header_fault {
    none,
    too_short,       // fewer than 32 bytes
    not_vek,         // the magic differs
    negative_size,   // a size text below 0: no picture the format can hold
};

struct vek_header_check {
    unsigned char bytes[VEK_HEADER_BYTES] = {};
    vek_header_fault fault = vek_header_fault::too_short;
    vek_size size;   // as parsed, once the magic matched
};

// Tests the first `length` bytes of a file (at least the header's 32 are
// looked at, no more).
vek_header_check check_vek_header(const unsigned char* bytes, size_t length, vek_magic_test test);

// Reads the 32 header bytes of an open input and tests them.
vek_header_check read_header_bytes(FILE* in, vek_magic_test test);

// The header's echo: bytes 0 to 30 up to the first zero byte, as "%s" of the
// header with a terminator over byte 31 prints it.
std::string_view vek_header_echo(const vek_header_check& header);

// The pieces of the test, for the fuzz targets and unit tests.
//
// Bytes 9 to 30 equal the magic without its final 0x1A (a zero byte differs).
bool vek_magic_matches(const unsigned char* header);
// All 23 magic bytes at 9 to 31, 0x1A included.
bool vek_magic_matches_all(const unsigned char* header);
// Scans the size text the way sscanf's "%4dx%4d" does: blanks skipped before
// each field, a sign taken, at most four characters per field, a zero byte
// ends the text. A size that does not convert stays 0, and the Y size is not
// looked at when the X size fails.
vek_size parse_vek_size(const unsigned char* header);

// Writes "%4dx%4d" and the whole magic: 32 bytes for sizes -999 to 9999. A
// failed write shows in the stream's error state, which the output's close
// reports.
void write_vek_header(FILE* out, int16_t x_size, int16_t y_size);
