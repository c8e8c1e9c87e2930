// VEKINVT: the negative of a VEK picture (every dot flipped, spare bits 0).
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tool_frame.h"
#include "vek_file.h"
#include "vekinvt_text.h"

int tool_run(int argc, char** argv)
{
    const file_names names = start_transform(argc, argv, VEKINVT_BANNER, VEKINVT_USAGE, 2);
    vek_size size;
    FILE* in = open_vek_input(names.input, size);
    const int16_t row_bytes = vek_row_bytes(size.x);
    const unsigned char end_mask = VEK_END_MASK[size.x % 8];

    FILE* out = create_output(in, names.output);
    write_vek_header(out, size.x, size.y);

    // Rows go through in blocks of about a megabyte. Each row behaves as if
    // read into one reused row buffer: a short read leaves the previous row,
    // as it was written, behind the bytes it delivered, and the whole row is
    // inverted again.
    const size_t rb = static_cast<size_t>(row_bytes);
    size_t block_rows = rb == 0 ? 1 : std::max<size_t>(1, std::min<size_t>((1u << 20) / rb, size.y));
    std::vector<unsigned char> block = allocate_rows(rb, block_rows);
    const int rows_per_block = rb == 0 ? size.y : static_cast<int>(block_rows);
    std::vector<unsigned char> last_row(rb, 0);
    int done = 0;
    while (done < size.y) {
        const int rows = std::min(rows_per_block, size.y - done);
        // Rows of no bytes (X size 0) read and write nothing.
        const size_t got = rb == 0 ? 0 : std::fread(block.data(), 1, static_cast<size_t>(rows) * rb, in);
        for (int i = 0; i < rows; ++i) {
            unsigned char* row = block.data() + static_cast<size_t>(i) * rb;
            const size_t start = static_cast<size_t>(i) * rb;
            const size_t have = got > start ? std::min(rb, got - start) : 0;
            if (have < rb) {
                const unsigned char* prev = i == 0 ? last_row.data() : row - rb;
                std::memcpy(row + have, prev + have, rb - have);
            }
            for (size_t k = 0; k < rb; ++k) row[k] = static_cast<unsigned char>(~row[k]);
            if (rb > 0) row[rb - 1] &= end_mask;
        }
        if (rb > 0) {
            std::memcpy(last_row.data(), block.data() + static_cast<size_t>(rows - 1) * rb, rb);
            std::fwrite(block.data(), 1, static_cast<size_t>(rows) * rb, out);
        }
        for (int i = 0; i < rows; ++i) print_progress(++done);
    }

    std::fclose(in);
    return close_output(out);
}
