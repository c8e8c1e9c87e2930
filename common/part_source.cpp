#include "part_source.h"

#include <cstring>
#include <new>

#include "part_source_text.h"
#include "platform.h"
#include "positionable_input.h"
#include "tool_frame.h"
#include "tool_text.h"

part_run::~part_run()
{
    if (out) out->write_held();
}

std::optional<part_names> start_part_source(int argc, char** argv, const console_text& banner,
                                            const console_text* usage)
{
    print_banner(banner);
    if (usage_wanted(argc, argv, 1)) {
        print_usage(usage);
        return std::nullopt;
    }
    part_names names;
    // The file types are appended as they are: 'PIC.VEK' reads 'PIC.VEK.VEK'.
    names.input = std::string(argv[1]) + ".VEK";
    names.output = std::string(argc > 2 ? argv[2] : argv[1]) + ".SRC";
    names.part = upper_case(argc > 3 ? argv[3] : argv[1]);
    return names;
}

console_text part_fault_text(part_fault fault)
{
    switch (fault) {
    case part_fault::none:
        break;
    case part_fault::no_input:
        return TEXT_NO_INPUT;
    case part_fault::no_output:
        return TEXT_NO_OUTPUT;
    case part_fault::no_header:
        return TEXT_NO_HEADER;
    case part_fault::header_chars:
        return PART_TEXT_HEADER_CHARS;
    case part_fault::no_data:
        return PART_TEXT_NO_DATA;
    }
    return {nullptr, nullptr};
}

part_fault open_picture(part_run& run, const part_names& names)
{
    // Every column band reads the whole picture again: large reads.
    run.in = open_input_buffered(names.input);
    if (!run.in) return part_fault::no_input;
    // Appending to the picture would destroy it.
    if (is_same_file(run.in.get(), names.output)) return part_fault::no_output;
    return part_fault::none;
}

// The library text's block: halved while memory is short, down to 4 KiB
// (room() makes a longer line fit).
static void make_library_block(part_run& run)
{
    for (size_t bytes = 256 * 1024;; bytes /= 2) {
        try {
            run.out.emplace(run.library.get(), bytes);
            if (bytes < 256 * 1024) renew_memory_reserve();
            return;
        } catch (const std::bad_alloc&) {
            if (bytes <= 4096) throw;
        }
    }
}

part_fault use_library(part_run& run, FILE* library)
{
    if (library == nullptr) return part_fault::no_output;
    run.library.reset(library);
    make_library_block(run);
    return part_fault::none;
}

part_fault read_picture_header(part_run& run)
{
    const vek_header_check header = read_header_bytes(run.in.get(), vek_magic_test::whole);
    if (header.fault == vek_header_fault::too_short) return part_fault::no_header;
    // A negative size counts as a header that differs: as an unsigned size
    // it would be huge.
    if (header.fault != vek_header_fault::none) return part_fault::header_chars;
    run.x_size = static_cast<uint16_t>(header.size.x);
    run.y_size = static_cast<uint16_t>(header.size.y);
    run.row.resize(static_cast<size_t>(vek_row_bytes(header.size.x)));
    return part_fault::none;
}

int close_part_source(part_run& run)
{
    run.out->write_held();
    run.out.reset();
    run.in.close();
    return close_output(run.library.release());
}

part_piece whole_picture(const part_run& run)
{
    part_piece whole;
    whole.b = run.x_size;
    whole.height = run.y_size;
    return whole;
}

// The width of the band from `first` on: what is left, at most a band.
static uint16_t band_width(uint16_t size, uint16_t first, uint16_t band)
{
    return static_cast<uint16_t>(size - first < band ? size - first : band);
}

// The column bands after the first read the rows again from the first: an
// input that cannot be positioned is read once into a file that can.
part_fault prepare_pieces(part_run& run, const piece_bands& bands)
{
    if (run.x_size <= bands.columns) return part_fault::none;
    const size_t row_area = run.row.size() * run.y_size;
    FILE* rows = positionable_rows(run.in.get(), row_area);
    if (rows == nullptr) return part_fault::no_input;
    if (rows != run.in.get()) run.in = input_file(rows);
    return part_fault::none;
}

bool next_piece(part_run& run, const piece_bands& bands, part_piece& piece)
{
    if (piece.column != 0) {
        piece.top = static_cast<uint16_t>(piece.top + bands.rows);
        ++piece.row;
        if (piece.top < run.y_size) {
            piece.height = band_width(run.y_size, piece.top, bands.rows);
            return true;
        }
        piece.a = static_cast<uint16_t>(piece.a + bands.columns);
    }
    // The next column band; in a picture of no rows none has a piece.
    for (; piece.a < run.x_size; piece.a = static_cast<uint16_t>(piece.a + bands.columns)) {
        ++piece.column;
        piece.b = static_cast<uint16_t>(piece.a + band_width(run.x_size, piece.a, bands.columns));
        seek_stream(run.in.get(), VEK_HEADER_BYTES, SEEK_SET);
        piece.top = 0;
        piece.row = 1;
        if (run.y_size > 0) {
            piece.height = band_width(run.y_size, 0, bands.rows);
            return true;
        }
    }
    return false;
}

std::string piece_number(const part_piece& piece)
{
    if (piece.column == 0) return "";
    return std::to_string(piece.column) + std::to_string(piece.row);
}

void print_piece_line(std::string_view name, uint16_t xs, uint16_t ys)
{
    char sizes[40];
    const int n = std::snprintf(sizes, sizeof sizes, " : X=%d Y=%d\n", xs, ys);
    std::string line = console_system_text(name, stdout);
    line.append(sizes, static_cast<size_t>(n));
    write_console(stdout, line);
}

dot_table make_dot_table(char on, char off)
{
    dot_table t;
    for (int v = 0; v < 256; ++v)
        for (int bit = 0; bit < 8; ++bit) t.chars[v][bit] = (v & (0x80 >> bit)) != 0 ? on : off;
    return t;
}

void put_row_number(output_block& out, uint16_t n, int blanks)
{
    char digits[5];
    int count = 0;
    do {
        digits[count++] = static_cast<char>('0' + n % 10);
        n = static_cast<uint16_t>(n / 10);
    } while (n != 0);
    char* p = out.room(16);
    char* const start = p;
    *p++ = '{';
    for (int i = count; i < 3; ++i) *p++ = ' ';
    while (count > 0) *p++ = digits[--count];
    *p++ = '}';
    for (int i = 0; i < blanks; ++i) *p++ = ' ';
    out.added(static_cast<size_t>(p - start));
}

// Dots a to b - 1 of a picture row as text.
static void put_dots(output_block& out, const unsigned char* row, unsigned a, unsigned b, const dot_table& dots)
{
    const unsigned count = b - a;
    char* p = out.room(count);
    const unsigned char* byte = row + a / 8;
    for (unsigned done = 0; done < count; done += 8) {
        const unsigned take = count - done < 8 ? count - done : 8;
        std::memcpy(p + done, dots.chars[*byte++], take);
    }
    out.added(count);
}

part_fault put_picture_row(part_run& run, uint16_t a, uint16_t b, uint16_t n, int blanks, const dot_table& dots)
{
    put_row_number(*run.out, n, blanks);
    // A row of 0 bytes (X size 0) is read in full by reading nothing.
    if (!run.row.empty() && std::fread(run.row.data(), 1, run.row.size(), run.in.get()) < run.row.size())
        return part_fault::no_data;
    put_dots(*run.out, run.row.data(), a, b, dots);
    return part_fault::none;
}

void put_ruler_line(output_block& out, std::string_view lead_in, unsigned first, unsigned end, unsigned modulus,
                    unsigned divisor)
{
    out.put(lead_in);
    char* p = out.room(end - first);
    for (unsigned i = first; i < end; ++i) *p++ = static_cast<char>('0' + (i % modulus) / divisor);
    out.added(end - first);
    out.put("}\r\n");
}
