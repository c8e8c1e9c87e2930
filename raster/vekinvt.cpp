// VEKINVT: the negative of a VEK picture (every dot flipped, spare bits 0).
#include <cstdio>
#include <string>
#include <vector>

#include "tool_frame.h"
#include "vek_file.h"
#include "vekinvt_text.h"

int tool_run(int argc, char** argv)
{
    print_banner(VEKINVT_BANNER);
    if (argc < 3) {
        print_usage(VEKINVT_USAGE);
        return 0;
    }
    const std::string in_name = make_file_name(argv[1], ".VEK");
    const std::string out_name = make_file_name(argv[2], ".VEK");
    if (same_file_name(in_name, out_name)) fail_with_message(TEXT_SAME_NAME);

    FILE* in = open_input(in_name);
    if (in == nullptr) fail_with_message(TEXT_NO_INPUT);
    const vek_size size = read_vek_header(in, stdout);
    const int16_t row_bytes = vek_row_bytes(size.x);
    const unsigned char end_mask = VEK_END_MASK[size.x % 8];

    FILE* out = create_output(in, out_name);
    write_vek_header(out, size.x, size.y);

    // One row buffer, reused: a short read leaves the previous row (as it was
    // written) behind the bytes it delivered, and that is inverted again.
    std::vector<unsigned char> row(static_cast<size_t>(row_bytes));
    for (int r = 1; r <= size.y; ++r) {
        std::fread(row.data(), 1, row.size(), in);
        for (unsigned char& b : row) b = static_cast<unsigned char>(~b);
        if (row_bytes > 0) row[row_bytes - 1] &= end_mask;
        std::fwrite(row.data(), 1, row.size(), out);
        print_progress(r);
    }

    std::fclose(in);
    return close_output(out);
}
