// VEKQXPAT: a VEK picture as QX part-library source. The picture becomes a
// pattern record drawn dot for dot in "*" and ".", and a part record that
// uses it; both are appended to a source file for QXLIBMKR. A picture too
// large for one pattern is cut into bands of 200 x 150 dots, each written
// as records of their own with numbered names.
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "source_block.h"
#include "tool_frame.h"
#include "vek_file.h"
#include "vekqxpat_text.h"

namespace {

constexpr uint16_t BAND_COLUMNS = 200;
constexpr uint16_t BAND_ROWS = 150;
// The largest pattern: 20 grid units wide, 300 square units.
constexpr uint16_t MAX_XS = 20;
constexpr uint16_t MAX_AREA = 300;

// The source is written in binary mode with its CR LF spelled out.
void put(source_file& out, std::string_view text)
{
    std::memcpy(room(out, text.size()), text.data(), text.size());
    out.used += text.size();
}

void put_char(source_file& out, char c, size_t count)
{
    std::memset(room(out, count), c, count);
    out.used += count;
}

// "%.Ns": at most n bytes of the name, even when that splits a character.
std::string_view cut(const std::string& name, size_t n)
{
    return std::string_view(name).substr(0, n);
}

// Grid units of 10 dots; 0 and 1 dot are one unit.
uint16_t grid_units(uint16_t n)
{
    if (n <= 1) return 1;
    const uint16_t m = static_cast<uint16_t>(n - 1);
    return static_cast<uint16_t>(m / 10 + (m % 10 != 0 ? 1 : 0));
}

const dot_table DOTS = make_dot_table('*', '.');

// The dots that fill a row out after column x - 1, up to the next column
// that is a multiple of 10; x - 1 wraps to 65535 for x = 0, which gives one.
uint16_t fill_after(uint16_t x)
{
    uint16_t fill = 0;
    while (static_cast<uint16_t>(x - 1) % 10 != 0) {
        ++x;
        ++fill;
    }
    return fill;
}

// "{%3d}   ": the row-number comment, eight characters for rows below 1000.
// Written by hand, as it comes once for every row of every band.
void put_row_number(source_file& out, uint16_t n)
{
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
    } while (n != 0);
    char* p = room(out, 11);
    char* const start = p;
    *p++ = '{';
    for (int i = count; i < 3; ++i) *p++ = ' ';
    while (count > 0) *p++ = digits[--count];
    std::memcpy(p, "}   ", 4);
    p += 4;
    out.used += static_cast<size_t>(p - start);
}

void write_column_ruler(source_file& out, uint16_t a, uint16_t b)
{
    uint16_t e = 10;
    if (b > 1) e = static_cast<uint16_t>((b - 1 + 9) / 10 * 10);
    auto line = [&](int modulus, int divisor) {
        put(out, "       {");
        const size_t count = static_cast<size_t>(e - a + 1);
        char* p = room(out, count);
        for (uint16_t i = a; i <= e; ++i) *p++ = static_cast<char>('0' + (i % modulus) / divisor);
        out.used += count;
        put(out, "}\r\n");
    };
    if (e >= 1000) line(10000, 1000);
    if (e >= 100) line(1000, 100);
    if (e >= 10) line(100, 10);
    line(10, 1);
}

// The row-number comment is written before the row is read, so a row that
// ends early leaves its comment behind in the file.
void write_dot_row(part_run& run, uint16_t a, uint16_t b, uint16_t n)
{
    put_row_number(run.out, n);
    // A row of 0 bytes (X size 0) is read in full by reading nothing.
    if (run.row_bytes > 0 &&
        std::fread(run.row.data(), 1, run.row.size(), run.in) < run.row.size())
        stop_with_message(run, VEKQXPAT_TEXT_NO_DATA);

    put_dots(run.out, run.row.data(), a, b, DOTS);
    put_char(run.out, '.', fill_after(b));
    put(run.out, "\r\n");
}

// Rows of dots that are off from row m on, until the last row written is a
// multiple of 10; for a picture of no rows that is the one row 0.
void write_filler_rows(source_file& out, uint16_t a, uint16_t b, uint16_t m)
{
    const size_t dots = static_cast<size_t>(b - a) + fill_after(b);
    while (static_cast<uint16_t>(m - 1) % 10 != 0) {
        put_row_number(out, m);
        put_char(out, '.', dots);
        put(out, "\r\n");
        ++m;
    }
}

// A piece of the picture: columns a to b - 1, rows top to top + height - 1.
// A piece of a cut picture has a column and a row number (both from 1); the
// whole picture has 0 for both and its names carry no suffix.
struct piece_place {
    uint16_t column = 0, row = 0;
    uint16_t a = 0, b = 0;
    uint16_t top = 0, height = 0;
};

void write_piece(part_run& run, const std::string& part, const std::string& pattern,
                 const piece_place& place, uint16_t xs, uint16_t ys)
{
    source_file& out = run.out;
    const bool is_cut = place.column != 0;
    // The suffix: column and row in decimal, no width, no separator.
    const std::string number = is_cut ? std::to_string(place.column) + std::to_string(place.row) : "";
    std::string part_name(cut(part, is_cut ? 12 : 15));
    std::string pattern_name(cut(pattern, is_cut ? 6 : 8));
    if (is_cut) {
        part_name += '_';
        part_name += number;
        pattern_name += number;
    }
    const std::string sizes = std::to_string(xs) + " " + std::to_string(ys);

    std::fwrite(part_name.data(), 1, part_name.size(), stdout);
    std::printf(" : X=%d Y=%d\n", xs, ys);

    put(out, "#PTN    ");
    put(out, pattern_name);
    put(out, " " + sizes + "\r\n");
    write_column_ruler(out, place.a, place.b);
    for (uint16_t i = 0; i < place.height; ++i)
        write_dot_row(run, place.a, place.b, static_cast<uint16_t>(place.top + i));
    write_filler_rows(out, place.a, place.b, static_cast<uint16_t>(place.top + place.height));
    put(out, "#PTNEND\r\n\r\n");

    put(out, "#DEF    ");
    put(out, part_name);
    put(out, "\r\n");
    put(out, "        " + sizes + " 1\r\n");
    put(out, "        REF -\r\n");
    put(out, "        PTN ");
    put(out, pattern_name);
    put(out, "\r\n");
    put(out, "#DEFEND\r\n\r\n");
}

// Appending: an existing file is opened for update and written from its
// end, over a final 0x1A end-of-file mark when it has one; a missing one is
// created.
FILE* open_for_append(const std::string& name)
{
    FILE* f = std::fopen(name.c_str(), "r+b");
    if (f == nullptr) return std::fopen(name.c_str(), "wb");
    std::fseek(f, 0, SEEK_END);
    if (ftello(f) > 0) {
        std::fseek(f, -1, SEEK_END);
        if (std::fgetc(f) == 0x1A) {
            std::fseek(f, -1, SEEK_END);
        } else {
            std::fseek(f, 0, SEEK_END);
        }
    }
    return f;
}

}  // namespace

int tool_run(int argc, char** argv)
{
    print_banner(VEKQXPAT_BANNER);
    if (argc < 2) {
        print_usage(VEKQXPAT_USAGE);
        return 0;
    }

    part_run run;
    // The file types are appended as they are: 'PIC.VEK' reads 'PIC.VEK.VEK'.
    const std::string in_name = std::string(argv[1]) + ".VEK";
    // Every column band reads the whole picture again: large reads.
    run.in = open_input_buffered(in_name);
    if (run.in == nullptr) fail_with_message(TEXT_NO_INPUT);
    const std::string out_name = std::string(argc > 2 ? argv[2] : argv[1]) + ".SRC";
    const std::string part_name = upper_case(argc > 3 ? argv[3] : argv[1]);
    const std::string pattern_name = argc > 4 ? upper_case(argv[4]) : part_name;

    run.out.file = open_for_append(out_name);
    if (run.out.file == nullptr) {
        std::fclose(run.in);
        fail_with_message(TEXT_NO_OUTPUT);
    }

    // The command tail as the shell handed it over: each argument after one
    // blank.
    put(run.out, "{ Converted VEKQXPAT :");
    for (int i = 1; i < argc; ++i) {
        put(run.out, " ");
        put(run.out, argv[i]);
    }
    put(run.out, " }\r\n\r\n");

    unsigned char header[VEK_HEADER_BYTES];
    if (std::fread(header, 1, VEK_HEADER_BYTES, run.in) < VEK_HEADER_BYTES)
        stop_with_message(run, TEXT_NO_HEADER);
    if (!vek_magic_matches_all(header)) stop_with_message(run, VEKQXPAT_TEXT_HEADER_CHARS);
    const vek_size size = parse_vek_size(header);
    // Negative sizes would count as huge unsigned ones.
    if (size.x < 0 || size.y < 0) stop_with_message(run, VEKQXPAT_TEXT_HEADER_CHARS);

    const uint16_t x_size = static_cast<uint16_t>(size.x);
    const uint16_t y_size = static_cast<uint16_t>(size.y);
    run.row_bytes = vek_row_bytes(size.x);
    run.row.resize(static_cast<size_t>(run.row_bytes));

    const uint16_t xs = grid_units(x_size);
    const uint16_t ys = grid_units(y_size);
    if (xs <= MAX_XS && xs * ys <= MAX_AREA) {
        piece_place whole;
        whole.b = x_size;
        whole.height = y_size;
        write_piece(run, part_name, pattern_name, whole, xs, ys);
    } else {
        // Column bands left to right; each reads the picture again from its
        // first row, one row at a time.
        piece_place piece;
        for (piece.a = 0, piece.column = 1; piece.a < x_size; piece.a += BAND_COLUMNS, ++piece.column) {
            const uint16_t width =
                static_cast<uint16_t>(x_size - piece.a < BAND_COLUMNS ? x_size - piece.a : BAND_COLUMNS);
            piece.b = static_cast<uint16_t>(piece.a + width);
            const uint16_t piece_xs = grid_units(width);
            std::fseek(run.in, VEK_HEADER_BYTES, SEEK_SET);
            for (piece.top = 0, piece.row = 1; piece.top < y_size; piece.top += BAND_ROWS, ++piece.row) {
                piece.height =
                    static_cast<uint16_t>(y_size - piece.top < BAND_ROWS ? y_size - piece.top : BAND_ROWS);
                write_piece(run, part_name, pattern_name, piece, piece_xs, grid_units(piece.height));
            }
        }
    }

    flush_block(run.out);
    std::fclose(run.in);
    return close_output(run.out.file);
}
