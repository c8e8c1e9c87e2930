// Pictures in and out of VEK: the module the four converters share.
//
// The converters follow the netpbm habits: a lower-case name, one optional
// file argument ("-" or none is standard input), the result on standard
// output, one English message on standard error and exit code 1 for any
// failure. Every input is read whole and checked before a byte is written,
// so a bad input leaves standard output empty.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

// The one way out of a conversion: the message (without the program name)
// that run_converter prints before ending with exit code 1.
struct interop_error {
    std::string text;
};

[[noreturn]] void interop_fail(const std::string& text);

// A monochrome picture as both PBM (raw P4) and VEK keep their rows: each
// row `row_bytes` bytes, the leftmost dot in bit 7, 1 for a dot that is on
// (black). The rows live in `bytes` from `offset` on, so a reader can keep
// the input it was given and point into it instead of copying the rows.
struct picture {
    int width = 0;
    int height = 0;
    size_t row_bytes = 0;
    size_t offset = 0;
    std::vector<unsigned char> bytes;

    unsigned char* rows() { return bytes.data() + offset; }
    const unsigned char* rows() const { return bytes.data() + offset; }
    size_t raster_bytes() const { return row_bytes * static_cast<size_t>(height); }
};

inline constexpr int INTEROP_MAX_SIZE = 9999;   // what a VEK header can hold

// Clears the bits that lie beyond the right edge in every row.
void clear_spare_bits(picture& pic);

// The command line every converter takes: options written as netpbm does
// (one or two hyphens, any unambiguous prefix, the value after "=" or as the
// next argument), "--" ending the options, at most one file argument.
struct option_spec {
    const char* name;     // without hyphens, e.g. "threshold"
    bool takes_value;
    bool seen = false;
    std::string value;
};

struct command_line {
    std::string file = "-";   // "-" is standard input
    bool help = false;        // -h, -help, --help
};

// `usage` is the line printed for -h (on standard output) and appended to
// a complaint about the arguments.
command_line parse_command_line(int argc, char** argv, const char* usage,
                                std::vector<option_spec>& options);

// The whole input: the named file, or standard input for "-". The name
// reads as "standard input" in messages about it.
std::vector<unsigned char> read_whole_input(const std::string& file);

// PBM, plain (P1) or raw (P4), with comments and any whitespace the format
// allows; pictures of 1 to 9999 dots each way. Spare bits come out clear.
picture parse_pbm(std::vector<unsigned char> input);
// The raw PBM of a picture: "P4\n%d %d\n" and the rows (netpbm's own form).
void write_pbm(FILE* out, const picture& pic);

// A VEK file: the header test of the transform tools (bytes 9 to 30 of the
// header magic), a size text of two numbers from 0 to 9999, and every row
// present. Bytes after the last row are ignored; spare bits come out clear.
picture parse_vek(std::vector<unsigned char> input);
// The VEK file of a picture: the 32-byte header and the rows.
void write_vek(FILE* out, const picture& pic);

// pngtovek's reading of a PNG of any colour type and bit depth: 16-bit
// samples scaled to 8 bits, alpha composited over white, gray by netpbm's
// luminance, a dot on where the gray is below `threshold` of white, the
// other way round with `invert`. Lives in png_picture.cpp, which alone
// needs libpng.
struct png_reading {
    float threshold = 0.5f;
    bool invert = false;
};
picture parse_png(const std::vector<unsigned char>& input, const png_reading& how);
// A 1-bit grayscale PNG of a picture, dots that are on black.
std::vector<unsigned char> encode_png(const picture& pic);

// Writes bytes to `out`; a failed write is an interop_error.
void put_bytes(FILE* out, const void* data, size_t size);

// Runs one converter's body: an interop_error becomes "NAME: text" on
// standard error and exit code 1, and so does a failure to flush standard
// output at the end. Gives the exit code.
int run_converter(const char* name, int (*body)(int, char**), int argc, char** argv);
