// Shows VEK pictures on a terminal, side by side, for the demo:
//   vek_show [-w COLUMNS] LEFT.VEK [RIGHT.VEK | -t TEXTFILE]
// Each character cell stands for 2 x 2 dots, drawn with the Unicode quadrant
// and half blocks (a dot that is on is a filled quarter). A picture wider
// than its half of COLUMNS (default 80) is shown at 1/2, 1/3 ... of its
// size, a cell then being on where any dot of its block is. With -t the
// right side is the first lines of a text file instead, cut to fit.
// A caption line above each side gives the name and the size.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vek_file.h"

namespace {

struct dots {
    std::string name;
    int width = 0;
    int height = 0;
    std::vector<std::vector<bool>> on;   // [row][dot]
};

[[noreturn]] void fail(const std::string& text)
{
    std::fprintf(stderr, "vek_show: %s\n", text.c_str());
    std::exit(1);
}

dots read_picture(const std::string& name)
{
    FILE* in = std::fopen(name.c_str(), "rb");
    if (in == nullptr) fail("cannot open " + name);
    const vek_header_check header = read_header_bytes(in, vek_magic_test::through_line_feed);
    if (header.fault != vek_header_fault::none) fail(name + " is not a VEK file");
    const vek_size size = header.size;
    dots pic;
    pic.name = name;
    pic.width = size.x;
    pic.height = size.y;
    std::vector<unsigned char> row(static_cast<size_t>(vek_row_bytes(size.x)));
    for (int y = 0; y < pic.height; ++y) {
        // What is missing from a short file is shown as dots that are off.
        const size_t got = row.empty() ? 0 : std::fread(row.data(), 1, row.size(), in);
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(got), row.end(), 0);
        std::vector<bool> line(static_cast<size_t>(pic.width));
        for (int x = 0; x < pic.width; ++x) line[static_cast<size_t>(x)] = (row[static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0;
        pic.on.push_back(std::move(line));
    }
    std::fclose(in);
    return pic;
}

// Indexed by the four dots of a cell: top left 1, top right 2, bottom left
// 4, bottom right 8.
const char* const QUADRANTS[16] = {" ", "▘", "▝", "▀", "▖", "▌", "▞", "▛",
                                   "▗", "▚", "▐", "▜", "▄", "▙", "▟", "█"};

// One side of the screen: its caption and its lines, each `columns` wide.
struct panel {
    std::string caption;
    std::vector<std::string> lines;
    int columns = 0;
};

// Display length of a line: UTF-8 characters, one column each.
int columns_of(const std::string& s)
{
    int n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

panel picture_panel(const dots& pic, int max_columns)
{
    // Each cell is 2 x 2 blocks of `scale` x `scale` dots.
    int scale = 1;
    while ((pic.width + 2 * scale - 1) / (2 * scale) > max_columns) ++scale;
    panel p;
    p.columns = (pic.width + 2 * scale - 1) / (2 * scale);
    p.caption = pic.name + " " + std::to_string(pic.width) + "x" + std::to_string(pic.height);
    if (scale > 1) p.caption += " (1/" + std::to_string(scale) + ")";
    const auto block_on = [&](int bx, int by) {
        for (int y = by * scale; y < std::min(pic.height, (by + 1) * scale); ++y)
            for (int x = bx * scale; x < std::min(pic.width, (bx + 1) * scale); ++x)
                if (pic.on[static_cast<size_t>(y)][static_cast<size_t>(x)]) return true;
        return false;
    };
    const int block_rows = (pic.height + scale - 1) / scale;
    for (int by = 0; by < block_rows; by += 2) {
        std::string line;
        for (int c = 0; c < p.columns; ++c) {
            const int cell = (block_on(2 * c, by) ? 1 : 0) | (block_on(2 * c + 1, by) ? 2 : 0) |
                             (block_on(2 * c, by + 1) ? 4 : 0) | (block_on(2 * c + 1, by + 1) ? 8 : 0);
            line += QUADRANTS[cell];
        }
        p.lines.push_back(line);
    }
    return p;
}

// The first lines of a text file, line ends and control characters taken
// out, cut to `max_columns` (bytes that are not UTF-8 show as "?").
panel text_panel(const std::string& name, int max_columns, size_t max_lines)
{
    FILE* in = std::fopen(name.c_str(), "rb");
    if (in == nullptr) fail("cannot open " + name);
    panel p;
    p.caption = name;
    std::string line;
    const auto end_line = [&] {
        if (columns_of(line) > max_columns) {
            std::string cut;
            int n = 0;
            for (unsigned char c : line) {
                if ((c & 0xC0) != 0x80 && ++n > max_columns - 1) break;
                cut += static_cast<char>(c);
            }
            line = cut + "…";
        }
        p.columns = std::max(p.columns, columns_of(line));
        p.lines.push_back(line);
        line.clear();
    };
    for (int c; p.lines.size() < max_lines && (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') end_line();
        else if (c == '\t') line.append(static_cast<size_t>(8 - columns_of(line) % 8), ' ');
        else if (c >= 0x20 && c < 0x7F) line += static_cast<char>(c);
        else if (c >= 0x80) line += '?';
    }
    if (!line.empty() && p.lines.size() < max_lines) end_line();
    std::fclose(in);
    p.columns = std::max(p.columns, columns_of(p.caption));
    return p;
}

void pad_to(std::string& s, int columns)
{
    s.append(static_cast<size_t>(std::max(0, columns - columns_of(s))), ' ');
}

void print_side_by_side(const panel& left, const panel* right)
{
    const int width = std::max(left.columns, columns_of(left.caption));
    const auto row = [&](const std::string& a, const std::string& b) {
        std::string s = a;
        if (right != nullptr) {
            pad_to(s, width);
            s += "   " + b;
        }
        while (!s.empty() && s.back() == ' ') s.pop_back();
        std::printf("%s\n", s.c_str());
    };
    row(left.caption, right != nullptr ? right->caption : "");
    const size_t lines = std::max(left.lines.size(), right != nullptr ? right->lines.size() : 0);
    for (size_t i = 0; i < lines; ++i) {
        const std::string a = i < left.lines.size() ? left.lines[i] : "";
        const std::string b = right != nullptr && i < right->lines.size() ? right->lines[i] : "";
        row(a, b);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    int columns = 80;
    std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 2 && args[0] == "-w") {
        columns = std::max(20, std::atoi(args[1].c_str()));
        args.erase(args.begin(), args.begin() + 2);
    }
    const bool text = args.size() == 3 && args[1] == "-t";
    if (args.empty() || args.size() > 3 || (args.size() == 3 && !text)) {
        std::fprintf(stderr, "usage: vek_show [-w COLUMNS] LEFT.VEK [RIGHT.VEK | -t TEXTFILE]\n");
        return 2;
    }
    const int half = (columns - 3) / 2;
    const panel left = picture_panel(read_picture(args[0]), args.size() == 1 ? columns : half);
    if (args.size() == 1) {
        print_side_by_side(left, nullptr);
    } else if (text) {
        const int rest = std::max(10, columns - 3 - left.columns);
        const panel right = text_panel(args[2], rest, std::max<size_t>(left.lines.size(), 1));
        print_side_by_side(left, &right);
    } else {
        const panel right = picture_panel(read_picture(args[1]), half);
        print_side_by_side(left, &right);
    }
    return 0;
}
