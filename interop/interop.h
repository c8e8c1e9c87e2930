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
#include <utility>
#include <vector>

// The one way out of a conversion: the message (without the program name)
// that run_converter prints before ending with exit code 1.
struct interop_error {
    std::string text;
};

[[noreturn]] void interop_fail(const std::string& text);

// The whole of one input. A regular file is mapped into memory rather than
// copied (the big pictures then cost no more than a copy of the file); a
// pipe or a terminal is read into a buffer.
class input_bytes {
public:
    input_bytes() = default;
    explicit input_bytes(std::vector<unsigned char> bytes) : owned_(std::move(bytes)) {}
    input_bytes(input_bytes&& other) noexcept;
    input_bytes& operator=(input_bytes&& other) noexcept;
    input_bytes(const input_bytes&) = delete;
    input_bytes& operator=(const input_bytes&) = delete;
    ~input_bytes();

    // Takes over a mapping of `size` bytes made with mmap.
    static input_bytes mapped(const unsigned char* map, size_t size);

    const unsigned char* data() const { return map_ != nullptr ? map_ : owned_.data(); }
    size_t size() const { return map_ != nullptr ? map_size_ : owned_.size(); }
    bool empty() const { return size() == 0; }
    unsigned char operator[](size_t i) const { return data()[i]; }

private:
    std::vector<unsigned char> owned_;
    const unsigned char* map_ = nullptr;
    size_t map_size_ = 0;
};

// A monochrome picture as both PBM (raw P4) and VEK keep their rows: each
// row `row_bytes` bytes, the leftmost dot in bit 7, 1 for a dot that is on
// (black). A reader of P4 or VEK leaves the rows where they are in its
// input (`source`, from `offset` on); the other readers build them
// (`built`). The bits beyond the right edge of a row may hold anything;
// the writers clear them.
struct picture {
    int width = 0;
    int height = 0;
    size_t row_bytes = 0;
    input_bytes source;
    size_t offset = 0;
    std::vector<unsigned char> built;
    bool rows_built = false;

    const unsigned char* rows() const { return rows_built ? built.data() : source.data() + offset; }
    size_t raster_bytes() const { return row_bytes * static_cast<size_t>(height); }
};

inline constexpr int INTEROP_MAX_SIZE = 9999;   // what a VEK header can hold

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
input_bytes read_whole_input(const std::string& file);

// PBM, plain (P1) or raw (P4), with comments and any whitespace the format
// allows; pictures of 1 to 9999 dots each way.
picture parse_pbm(input_bytes input);
// The raw PBM of a picture: "P4\n%d %d\n" and the rows, pad bits 0
// (netpbm's own form).
void write_pbm(FILE* out, const picture& pic);

// A VEK file: the header test of the transform tools (bytes 9 to 30 of the
// header magic), a size text of two numbers from 0 to 9999, and every row
// present. Bytes after the last row are ignored.
picture parse_vek(input_bytes input);
// The VEK file of a picture: the 32-byte header and the rows, spare bits 0.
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
picture parse_png(const input_bytes& input, const png_reading& how);
// A 1-bit grayscale PNG of a picture, dots that are on black.
std::vector<unsigned char> encode_png(const picture& pic);

// Writes bytes to `out`; a failed write is an interop_error.
void put_bytes(FILE* out, const void* data, size_t size);

// Runs one converter's body: an interop_error becomes "NAME: text" on
// standard error and exit code 1, and so does a failure to flush standard
// output at the end. Gives the exit code.
int run_converter(const char* name, int (*body)(int, char**), int argc, char** argv);
