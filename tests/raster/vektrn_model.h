// VEKTRN's turn done the slow, literal way: one byte column gathered into a
// strip (a missing input byte counting as 0xFF), then its eight output rows
// built dot by dot. The program's block and pass processing must match it,
// console counter included.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

struct turn_result {
    std::string rows;       // the output rows, without the header
    std::string progress;   // the "\r%4d" counters
};

inline turn_result model_turn(int x, int y, const std::string& data, bool right)
{
    const int rb = (x + 7) / 8;
    turn_result result;
    std::vector<unsigned char> strip(static_cast<size_t>(y));
    auto byte_at = [&](int row, int k) {
        const size_t pos = static_cast<size_t>(row) * static_cast<size_t>(rb) + static_cast<size_t>(k);
        return pos < data.size() ? static_cast<unsigned char>(data[pos]) : static_cast<unsigned char>(0xFF);
    };
    auto gather = [&](int k) {
        for (int r = 0; r < y; ++r) strip[static_cast<size_t>(right ? y - 1 - r : r)] = byte_at(r, k);
    };
    auto build = [&](int column) {
        const int mask = 0x80 >> (column % 8);
        int acc = 0;
        for (int i = 0; i < y; ++i) {
            if (strip[static_cast<size_t>(i)] & mask) acc |= 0x80 >> (i % 8);
            if (i % 8 == 7) {
                result.rows += static_cast<char>(acc);
                acc = 0;
            }
        }
        if (y % 8 != 0) result.rows += static_cast<char>(acc);
    };
    auto show = [&](int n) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "\r%4d", n);
        result.progress += buf;
    };
    if (right) {
        for (int c = 0; c < x; ++c) {
            if (c % 8 == 0) {
                gather(c / 8);
                show(c);
            }
            build(c);
        }
        show(x);
    } else {
        if (x % 8 != 0) gather((x - 1) / 8);
        for (int c = x - 1; c >= 0; --c) {
            if (c % 8 == 7) {
                gather(c / 8);
                show(c + 1);
            }
            build(c);
        }
        show(0);
    }
    return result;
}
