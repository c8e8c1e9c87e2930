// VEKDOWN: a VEK picture at half size. Each output dot stands for a block of
// 2 x 2 input dots: on when any of them is on, or with /B (anti-fill) only
// when all of them are. /X and /Y move the grid of blocks one dot right or
// one row down by putting an off column or an off row in front.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tool_frame.h"
#include "vek_file.h"
#include "vekdown_text.h"

struct down_flags {
    int16_t anti_fill = 0;   // AND instead of OR
    int16_t x_shift = 0;     // an off column at the left
    int16_t y_shift = 0;     // an off row above
};

// "/B", "/X" or "/Y" as the whole argument, either case.
static bool is_flag(const char* argument, char letter)
{
    if (argument[0] != '/' || argument[1] == '\0' || argument[2] != '\0') return false;
    char c = argument[1];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return c == letter;
}

static down_flags read_flags(int argc, char** argv)
{
    down_flags flags;
    for (int i = 3; i < argc; ++i) {
        if (is_flag(argv[i], 'B'))
            flags.anti_fill = 1;
        else if (is_flag(argv[i], 'X'))
            flags.x_shift = 1;
        else if (is_flag(argv[i], 'Y'))
            flags.y_shift = 1;
        else
            fail_with_message(VEKDOWN_BAD_FLAG);
    }
    return flags;
}

// For every byte value the four combined dot pairs: bit 3 from bits 7 and 6,
// down to bit 0 from bits 1 and 0.
static void build_pair_table(unsigned char table[256], bool anti_fill)
{
    for (int v = 0; v < 256; ++v) {
        unsigned char entry = 0;
        for (int pair = 0; pair < 4; ++pair) {
            const int two = (v >> (2 * pair)) & 3;
            const bool on = anti_fill ? two == 3 : two != 0;
            if (on) entry = static_cast<unsigned char>(entry | (1 << pair));
        }
        table[v] = entry;
    }
}

// The input row buffer: row bytes and the spill byte that catches the dot
// the X shift pushes out; and the row reduced to half its width.
struct row_buffers {
    std::vector<unsigned char> row;
    std::vector<unsigned char> reduced;
};

// X shift (when set), then each pair of bytes through the pair table into
// one reduced byte. The spill byte counts as a row byte under the X shift; a
// lone last byte of an odd count gives a reduced byte whose low half is 0.
static void shift_and_reduce(row_buffers& b, int16_t row_bytes, bool x_shift, const unsigned char* pair_table)
{
    size_t count = static_cast<size_t>(row_bytes);
    if (x_shift) {
        unsigned carry = 0;
        for (size_t i = 0; i < count; ++i) {
            const unsigned byte = b.row[i];
            b.row[i] = static_cast<unsigned char>((byte >> 1) | (carry << 7));
            carry = byte & 1;
        }
        b.row[count] = static_cast<unsigned char>(carry << 7);
        ++count;
    }
    const size_t pairs = count / 2;
    for (size_t m = 0; m < pairs; ++m)
        b.reduced[m] = static_cast<unsigned char>((pair_table[b.row[2 * m]] << 4) | pair_table[b.row[2 * m + 1]]);
    if (count % 2 != 0) b.reduced[pairs] = static_cast<unsigned char>(pair_table[b.row[count - 1]] << 4);
}

// Takes virtual row v (from 1) into the buffers; false when an input row
// was not read whole. The buffer then holds whatever it holds: the output
// row it goes into is thrown away with the whole output.
static bool take_virtual_row(int v, FILE* in, row_buffers& b, int16_t row_bytes, const down_flags& flags,
                             const unsigned char* pair_table)
{
    bool whole = true;
    if (flags.y_shift != 0 && v == 1) {
        std::fill(b.row.begin(), b.row.end(), 0);   // the added off row
    } else {
        const size_t n = static_cast<size_t>(row_bytes);
        whole = std::fread(b.row.data(), 1, n, in) == n;
    }
    shift_and_reduce(b, row_bytes, flags.x_shift != 0, pair_table);
    return whole;
}

// The row goes to the file before anything else happens, so a full disk is
// seen at the row where it fills up.
static bool write_row_through(FILE* out, const unsigned char* row, size_t n)
{
    // A row of 0 bytes (X size 0) counts as written whole.
    const bool written = n == 0 || std::fwrite(row, 1, n, out) == n;
    return std::fflush(out) == 0 && written;
}

int tool_run(int argc, char** argv)
{
    print_banner(VEKDOWN_BANNER);
    if (argc < 3) {
        print_usage(VEKDOWN_USAGE);
        return 0;
    }
    const std::string in_name = make_file_name(argv[1], ".VEK");
    const std::string out_name = make_file_name(argv[2], ".VEK");
    if (same_file_name(in_name, out_name)) fail_with_message(TEXT_SAME_NAME);
    const down_flags flags = read_flags(argc, argv);

    FILE* in = open_input(in_name);
    if (in == nullptr) fail_with_message(TEXT_NO_INPUT);
    std::setvbuf(in, nullptr, _IOFBF, 1 << 16);
    const vek_size size = read_vek_header(in, stdout);
    const int16_t row_bytes = vek_row_bytes(size.x);

    // Half the shifted width, rounded up to whole output bytes; half the
    // shifted height, rounded up.
    int16_t width = static_cast<int16_t>(size.x + flags.x_shift);
    if (width % 16 != 0) width = static_cast<int16_t>((width / 16 + 1) * 16);
    const int16_t out_x = static_cast<int16_t>(width / 2);
    int16_t height = static_cast<int16_t>(size.y + flags.y_shift);
    const int16_t virtual_rows = height;
    if (height % 2 != 0) height = static_cast<int16_t>(height + 1);
    const int16_t out_y = static_cast<int16_t>(height / 2);
    const size_t out_bytes = static_cast<size_t>(out_x / 8);

    unsigned char pair_table[256];
    build_pair_table(pair_table, flags.anti_fill != 0);

    FILE* out = create_output(in, out_name);
    write_vek_header(out, out_x, out_y);

    row_buffers buffers;
    buffers.row.assign(static_cast<size_t>(row_bytes) + 1, 0);
    buffers.reduced.assign(static_cast<size_t>(row_bytes + flags.x_shift + 1) / 2, 0);
    // The reduced row can be one byte longer than the output row: that byte
    // holds nothing but a spare bit pushed into the spill byte.
    std::vector<unsigned char> out_row(std::max(out_bytes, buffers.reduced.size()), 0);
    const std::vector<unsigned char>& reduced = buffers.reduced;

    for (int v = 1; v <= virtual_rows; v += 2) {
        bool ok = take_virtual_row(v, in, buffers, row_bytes, flags, pair_table);
        std::copy(reduced.begin(), reduced.end(), out_row.begin());
        print_progress(v);
        if (v + 1 <= virtual_rows) {
            ok = take_virtual_row(v + 1, in, buffers, row_bytes, flags, pair_table) && ok;
            if (flags.anti_fill != 0)
                for (size_t i = 0; i < reduced.size(); ++i) out_row[i] &= reduced[i];
            else
                for (size_t i = 0; i < reduced.size(); ++i) out_row[i] |= reduced[i];
            print_progress(v + 1);
        }
        // A short read and a failed write are both seen here, once per
        // output row, after its write.
        ok = write_row_through(out, out_row.data(), out_bytes) && ok;
        if (!ok) {
            std::fclose(out);
            std::remove(out_name.c_str());
            std::fclose(in);
            fail_with_message(VEKDOWN_DISK_ERROR);
        }
    }

    std::fclose(in);
    return close_output(out);
}
