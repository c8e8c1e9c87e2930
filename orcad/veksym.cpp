// VEKSYM: a VEK picture as OrCAD part-library source. The picture becomes
// the body of a part, dot for dot as rows of "#" and ".", and is appended to
// a source file for COMPOSER. A picture too large for one part is cut into
// bands of 120 x 120 dots, each a part with a numbered name.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "source_block.h"
#include "tool_frame.h"
#include "veksym_text.h"
#include "vek_file.h"

namespace {

constexpr uint16_t BAND_DOTS = 120;
// XS x YS from here on is more than one library part holds.
constexpr uint32_t PART_LIMIT = 163;

// The library source is a DOS text file: each "\n" written reaches the file
// as CR LF, names included.
void put_text(source_file& out, std::string_view text)
{
    char* p = room(out, 2 * text.size());
    char* const start = p;
    for (const char c : text) {
        if (c == '\n') *p++ = '\r';
        *p++ = c;
    }
    out.used += static_cast<size_t>(p - start);
}

// "{%3d}": the row-number comment, five characters for rows below 1000.
// Written by hand, as it comes once for every row of every band.
void put_row_number(source_file& out, uint16_t n)
{
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
    } while (n != 0);
    char* p = room(out, 8);
    char* const start = p;
    *p++ = '{';
    for (int i = count; i < 3; ++i) *p++ = ' ';
    while (count > 0) *p++ = digits[--count];
    *p++ = '}';
    out.used += static_cast<size_t>(p - start);
}

// Grid units of 10 dots, in 16-bit unsigned arithmetic: 0 dots wrap to
// 65535 and give 6554.
uint16_t orcad_grid_units(uint16_t n)
{
    if (n == 1) return 1;
    const uint16_t m = static_cast<uint16_t>(n - 1);
    return static_cast<uint16_t>(m / 10 + (m % 10 != 0 ? 1 : 0));
}

const dot_table DOTS = make_dot_table('#', '.');

void write_orcad_ruler(source_file& out, uint16_t a, uint16_t b)
{
    auto line = [&](int modulus, int divisor) {
        put_text(out, "    {");
        char* p = room(out, static_cast<size_t>(b - a));
        for (uint16_t i = a; i < b; ++i) *p++ = static_cast<char>('0' + (i % modulus) / divisor);
        out.used += static_cast<size_t>(b - a);
        put_text(out, "}\n");
    };
    if (b > 99) line(1000, 100);
    if (b > 9) line(100, 10);
    line(10, 1);
}

// The row-number comment is written before the row is read, so a row that
// ends early leaves its comment behind in the file.
void write_orcad_row(part_run& run, uint16_t a, uint16_t b, uint16_t n)
{
    put_row_number(run.out, n);
    if (run.row_bytes > 0 &&
        std::fread(run.row.data(), 1, run.row.size(), run.in) < run.row.size())
        stop_with_message(run, VEKSYM_TEXT_NO_DATA);

    put_dots(run.out, run.row.data(), a, b, DOTS);
    put_text(run.out, "\n");
}

// A part of the picture: columns a to b - 1, rows top to top + height - 1.
// A piece of a cut picture has a column and a row number (both from 1);
// the whole picture has 0 for both and is named without a suffix.
struct part_place {
    uint16_t column = 0, row = 0;
    uint16_t a = 0, b = 0;
    uint16_t top = 0, height = 0;
};

void write_orcad_part(part_run& run, const std::string& name, const part_place& place, uint16_t xs,
                      uint16_t ys)
{
    std::string full_name = name;
    if (place.column != 0) {
        full_name += '_';
        full_name += std::to_string(place.column);
        full_name += std::to_string(place.row);
    }
    std::printf("%s : X=%d Y=%d\n", full_name.c_str(), xs, ys);

    put_text(run.out, "\n'");
    put_text(run.out, full_name);
    put_text(run.out, "'\n");
    char size_line[32];
    std::snprintf(size_line, sizeof size_line, "%4d%4d   0\n", xs, ys);
    put_text(run.out, size_line);
    write_orcad_ruler(run.out, place.a, place.b);
    for (uint16_t i = 0; i < place.height; ++i)
        write_orcad_row(run, place.a, place.b, static_cast<uint16_t>(place.top + i));
}

}  // namespace

int tool_run(int argc, char** argv)
{
    print_banner(VEKSYM_BANNER);
    if (argc < 2) {
        print_usage(VEKSYM_USAGE);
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

    bool new_file = true;
    if (FILE* probe = std::fopen(out_name.c_str(), "r")) {
        new_file = false;
        std::fclose(probe);
    }
    run.out.file = std::fopen(out_name.c_str(), "ab");
    if (run.out.file == nullptr) {
        std::fclose(run.in);
        fail_with_message(TEXT_NO_OUTPUT);
    }
    if (new_file) put_text(run.out, "\nPREFIX\nEND\n\n");

    unsigned char header[VEK_HEADER_BYTES];
    if (std::fread(header, 1, VEK_HEADER_BYTES, run.in) < VEK_HEADER_BYTES)
        stop_with_message(run, TEXT_NO_HEADER);
    if (!vek_magic_matches_all(header)) stop_with_message(run, VEKSYM_TEXT_HEADER_CHARS);
    const vek_size size = parse_vek_size(header);
    // Negative sizes would count as huge unsigned ones.
    if (size.x < 0 || size.y < 0) stop_with_message(run, VEKSYM_TEXT_HEADER_CHARS);

    const uint16_t x_size = static_cast<uint16_t>(size.x);
    const uint16_t y_size = static_cast<uint16_t>(size.y);
    run.row_bytes = vek_row_bytes(size.x);
    run.row.resize(static_cast<size_t>(run.row_bytes));

    const uint16_t xs = orcad_grid_units(x_size);
    const uint16_t ys = orcad_grid_units(y_size);
    if (static_cast<uint32_t>(xs) * ys < PART_LIMIT) {
        part_place whole;
        whole.b = x_size;
        whole.height = y_size;
        write_orcad_part(run, part_name, whole, xs, ys);
    } else {
        // Column bands left to right; each reads the picture again from its
        // first row, one row at a time.
        part_place piece;
        for (piece.a = 0, piece.column = 1; piece.a < x_size; piece.a += BAND_DOTS, ++piece.column) {
            const uint16_t width = static_cast<uint16_t>(x_size - piece.a < BAND_DOTS ? x_size - piece.a : BAND_DOTS);
            piece.b = static_cast<uint16_t>(piece.a + width);
            const uint16_t piece_xs = orcad_grid_units(width);
            std::fseek(run.in, VEK_HEADER_BYTES, SEEK_SET);
            for (piece.top = 0, piece.row = 1; piece.top < y_size; piece.top += BAND_DOTS, ++piece.row) {
                piece.height = static_cast<uint16_t>(y_size - piece.top < BAND_DOTS ? y_size - piece.top : BAND_DOTS);
                write_orcad_part(run, part_name, piece, piece_xs, orcad_grid_units(piece.height));
                put_text(run.out, "\n");
            }
        }
    }
    put_text(run.out, "\n");

    flush_block(run.out);
    std::fclose(run.in);
    return close_output(run.out.file);
}
