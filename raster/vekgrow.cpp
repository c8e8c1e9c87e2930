// VEKGROW: a VEK picture at double size. Every dot becomes a block of 2 x 2
// dots: each row is widened once, through a byte table, and written twice.
// The whole row is doubled, spare bits included, so the output X size is
// 16 x row bytes.
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool_frame.h"
#include "vek_file.h"
#include "vekgrow_text.h"

// The largest X or Y size taken: 4992 doubles to 9984, a row of 1248 bytes.
static constexpr int16_t VEKGROW_MAX_SIZE = 4992;

// Bit k of the byte value sets bits 2k and 2k + 1 of a 16-bit entry, kept
// as two bytes, the high (left) byte first.
static void build_doubling_table(unsigned char table[256][2])
{
    for (int v = 0; v < 256; ++v) {
        unsigned entry = 0;
        for (int k = 0; k < 8; ++k)
            if ((v >> k) & 1) entry |= 3u << (2 * k);
        table[v][0] = static_cast<unsigned char>(entry >> 8);
        table[v][1] = static_cast<unsigned char>(entry & 0xFF);
    }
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
    print_banner(VEKGROW_BANNER);
    if (argc < 3) {
        print_usage(VEKGROW_USAGE);
        return 0;
    }
    const std::string in_name = make_file_name(argv[1], ".VEK");
    const std::string out_name = make_file_name(argv[2], ".VEK");
    if (same_file_name(in_name, out_name)) fail_with_message(TEXT_SAME_NAME);

    FILE* in = open_input(in_name);
    if (in == nullptr) fail_with_message(TEXT_NO_INPUT);
    // Rows are read a block at a time; glibc takes a buffer size only with
    // the buffer itself.
    static char in_buffer[1 << 16];
    std::setvbuf(in, in_buffer, _IOFBF, sizeof in_buffer);
    const vek_size size = read_vek_header(in, stdout);
    if (size.x > VEKGROW_MAX_SIZE || size.y > VEKGROW_MAX_SIZE) {
        std::fclose(in);
        fail_with_message(TEXT_TOO_LARGE);
    }
    const int16_t row_bytes = vek_row_bytes(size.x);
    const size_t in_bytes = static_cast<size_t>(row_bytes);
    const size_t out_bytes = 2 * in_bytes;

    unsigned char doubling[256][2];
    build_doubling_table(doubling);

    FILE* out = create_output(in, out_name);
    write_vek_header(out, static_cast<int16_t>(16 * row_bytes), static_cast<int16_t>(2 * size.y));

    // The reads are not checked: when the input ends early the buffer keeps
    // what the last read left in it, and the remaining rows are made from that.
    // The row is built once and its two copies go to the file in one write:
    // whole, or the disk is full at this row.
    std::vector<unsigned char> in_row(in_bytes, 0);
    std::vector<unsigned char> out_rows(2 * out_bytes, 0);
    for (int r = 1; r <= size.y; ++r) {
        if (in_bytes > 0) {   // a row of 0 bytes has nothing to read or widen
            std::fread(in_row.data(), 1, in_bytes, in);
            unsigned char* const first = out_rows.data();
            for (size_t j = 0; j < in_bytes; ++j) std::memcpy(first + 2 * j, doubling[in_row[j]], 2);
            std::memcpy(first + out_bytes, first, out_bytes);
        }
        if (!write_row_through(out, out_rows.data(), out_rows.size())) {
            std::fclose(out);
            std::remove(out_name.c_str());
            std::fclose(in);
            fail_with_message(VEKGROW_DISK_FULL);
        }
        print_progress(r);
    }

    std::fclose(in);
    return close_output(out);
}
