// The VEK raster file: a 32-byte header that is also a line of text
// ("%4dx%4d" sizes and the header magic), then the rows of dots packed eight
// to a byte, leftmost dot in bit 7, top row first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>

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

// The pieces of the header test, for readers whose messages differ.
//
// Bytes 9 to 30 equal the magic without its final 0x1A (a zero byte differs).
bool vek_magic_matches(const unsigned char* header);
// All 23 magic bytes at 9 to 31, 0x1A included (the older test).
bool vek_magic_matches_all(const unsigned char* header);
// Prints bytes 0 to 30 up to the first zero byte, as "%s" of the header
// with a terminator over byte 31 would.
void echo_vek_header(const unsigned char* header, FILE* echo);
// Scans the size text the way sscanf's "%4dx%4d" does: blanks skipped before
// each field, a sign taken, at most four characters per field, a zero byte
// ends the text. A size that does not convert stays 0, and the Y size is not
// looked at when the X size fails.
vek_size parse_vek_size(const unsigned char* header);

// Reads the 32 header bytes of an input opened "rb" (or "r+b"), tests them,
// echoes the header on `echo` and returns the sizes. Failures print the
// shared message and end the program with exit code 1; a negative size is
// refused as not a VEK file, after the echo.
vek_size read_vek_header(FILE* in, FILE* echo);

// Writes "%4dx%4d" and the whole magic: 32 bytes for sizes -999 to 9999.
// Returns false when the write failed.
bool write_vek_header(FILE* out, int16_t x_size, int16_t y_size);
