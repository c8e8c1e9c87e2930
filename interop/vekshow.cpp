// vekshow: a VEK picture drawn on the terminal, in lines of text.
//
// On a UTF-8 terminal (or a Windows console on any code page but 932) each
// character stands for 2 x 2 dots, drawn with the quadrant blocks;
// otherwise (or with -ascii) for 1 x 2 dots, drawn with plain ASCII. A picture wider than the terminal (or than -width)
// is shown at 1/2, 1/3 ... of its size, a cell's quarter then being on where any dot of its block is.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "interop.h"
#include "platform.h"

static const char USAGE[] = "vekshow [-ascii] [-width N] [vekfile]";

// The widest that -width takes: more columns than any picture needs.
constexpr int WIDEST = 9999;

// Indexed by the dots of a cell that are on: top left 1, top right 2,
// bottom left 4, bottom right 8; in the ASCII cell, of one column, top 1 and
// bottom 2.
static const char* const QUADRANTS[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛",
                                          "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};
static const char* const ASCII_CELLS[4] = {" ", "'", ".", "#"};

// How the picture is drawn: dots of a cell across (2 or 1) and down (2),
// each dot of the cell standing for `scale` x `scale` dots of the picture.
struct drawing_form {
    const char* const* cells;
    int across;
    int scale;
};

static int columns_needed(int width, int across, int scale)
{
    const int block = across * scale;
    return (width + block - 1) / block;
}

// The columns to fit into: -width, else the terminal's, else no limit.
static int columns_to_fit(const option_spec& width)
{
    if (width.seen) {
        const std::string& v = width.value;
        const bool digits = !v.empty() && v.size() <= 4 && v.find_first_not_of("0123456789") == std::string::npos;
        const int n = digits ? std::stoi(v) : 0;
        if (n < 1) fail("the width must be a number of columns from 1 to 9999, not '" + v + "'");
        return n;
    }
    const int columns = console_columns(stdout);
    return columns > 0 ? columns : WIDEST;
}

static drawing_form form_for(const picture& pic, bool ascii, int columns)
{
    drawing_form form{ascii ? ASCII_CELLS : QUADRANTS, ascii ? 1 : 2, 1};
    while (columns_needed(pic.width, form.across, form.scale) > columns) ++form.scale;
    return form;
}

// Which blocks of `scale` dots across are on in the rows [y, y + scale) of
// the picture: one flag per block, 0 where every dot of it is off.
static void blocks_on(const picture& pic, int y, int scale, std::vector<unsigned char>& any,
                      std::vector<unsigned char>& blocks)
{
    std::fill(blocks.begin(), blocks.end(), 0);
    if (y >= pic.height) return;
    std::fill(any.begin(), any.end(), 0);
    const int last = std::min(pic.height, y + scale);
    for (int r = y; r < last; ++r) {
        const unsigned char* row = pic.rows() + static_cast<size_t>(r) * pic.row_bytes;
        for (size_t i = 0; i < pic.row_bytes; ++i) any[i] |= row[i];
    }
    for (int x = 0; x < pic.width; ++x) {
        if ((any[static_cast<size_t>(x) >> 3] & (0x80 >> (x & 7))) != 0) blocks[static_cast<size_t>(x / scale)] = 1;
    }
}

static void draw(const picture& pic, const drawing_form& form)
{
    const int columns = columns_needed(pic.width, form.across, form.scale);
    const size_t block_count = static_cast<size_t>(columns) * static_cast<size_t>(form.across);
    std::vector<unsigned char> any(pic.row_bytes), top(block_count), bottom(block_count);
    std::string line;
    for (int y = 0; y < pic.height; y += 2 * form.scale) {
        blocks_on(pic, y, form.scale, any, top);
        blocks_on(pic, y + form.scale, form.scale, any, bottom);
        line.clear();
        for (int c = 0; c < columns; ++c) {
            const size_t left = static_cast<size_t>(c) * static_cast<size_t>(form.across);
            const int cell = form.across == 2
                                 ? top[left] | top[left + 1] << 1 | bottom[left] << 2 | bottom[left + 1] << 3
                                 : top[left] | bottom[left] << 1;
            line += form.cells[cell];
        }
        line.erase(line.find_last_not_of(' ') + 1);
        line += '\n';
        if (!write_console(stdout, line)) fail_output(errno);
    }
}

static int vekshow(int argc, char** argv)
{
    std::vector<option_spec> options{{"ascii", false, false, {}}, {"width", true, false, {}}};
    const command_line line = parse_command_line(argc, argv, USAGE, options);
    if (line.help) return finish_output();
    const int columns = columns_to_fit(options[1]);
    const picture pic = parse_vek(open_picture_input(line.file));
    const bool ascii = options[0].seen || !console_wants_utf8(stdout);
    draw(pic, form_for(pic, ascii, columns));
    return finish_output();
}

int main(int argc, char** argv)
{
    return run_tool(vekshow, argc, argv, converter_failure("vekshow: "));
}
