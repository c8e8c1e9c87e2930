// The number texts of the drawing converters: fixed_text writes a count of
// units as a decimal number (fixed_digits the same straight into a
// buffer), parse_length reads one back, text_table holds
// them whole or refuses them.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <stdexcept>
#include <string>

#include "outline_output.h"

namespace {

std::string digits_text(int64_t v, int decimals)
{
    char text[FIXED_LONGEST];
    return std::string(text, fixed_digits(text, v, decimals));
}

struct fixed_case {
    int64_t v;
    int decimals;
    const char* text;
};

TEST(FixedText, ExactWithoutTrailingZeros)
{
    const fixed_case cases[] = {
        {0, 6, "0"},
        {12, 0, "12"},
        {-15, 1, "-1.5"},
        {254000, 6, "0.254"},
        {100, 2, "1"},
        {-100, 2, "-1"},
        {105, 2, "1.05"},
        {1, 6, "0.000001"},
        {-1, 6, "-0.000001"},
        {1000001, 6, "1.000001"},
        {2147483647, 6, "2147.483647"},
        {std::numeric_limits<int64_t>::max(), 0, "9223372036854775807"},
        {std::numeric_limits<int64_t>::min(), 4, "-922337203685477.5808"},
        {std::numeric_limits<int64_t>::min(), 0, "-9223372036854775808"},
        {std::numeric_limits<int64_t>::min(), 8, "-92233720368.54775808"},
        {-10, 1, "-1"},
        {-1000005, 6, "-1.000005"},
        {10000010, 6, "10.00001"},
        {9999, 4, "0.9999"},
        {123456789, 8, "1.23456789"},
    };
    for (const fixed_case& c : cases) {
        EXPECT_EQ(fixed_text(c.v, c.decimals), c.text) << c.v << " " << c.decimals;
        EXPECT_EQ(digits_text(c.v, c.decimals), c.text) << c.v << " " << c.decimals;
    }
}

TEST(FixedText, DigitsInTheBufferAsTheText)
{
    std::mt19937_64 random(16);
    for (int decimals = 0; decimals <= 8; ++decimals) {
        for (int i = 0; i < 3000; ++i) {
            // Of every length, with runs of zeros.
            int64_t v = static_cast<int64_t>(random() >> (random() % 64));
            if (i % 3 == 0) v -= v % 1000;
            if (i % 2 == 0) v = -v;
            ASSERT_EQ(digits_text(v, decimals), fixed_text(v, decimals)) << v << " " << decimals;
        }
    }
}

struct length_case {
    const char* text;
    int decimals;
    int64_t largest;
    int64_t units;   // 0: refused
};

TEST(ParseLength, DigitsAndAtMostOnePoint)
{
    const int64_t kicad = 2147483647;
    const length_case cases[] = {
        {"0.254", 6, kicad, 254000},
        {"12", 4, kicad, 120000},
        {"1.", 4, kicad, 10000},
        {".5", 4, kicad, 5000},
        {"00.5", 4, kicad, 5000},
        {"0.0001", 4, kicad, 1},
        {"0.254000000", 4, kicad, 2540},   // zeros beyond the last decimal
        {"2147.483647", 6, kicad, kicad},
        {"214748.3647", 4, kicad, kicad},
        {"7", 0, kicad, 7},
        {"0.00001", 4, kicad, 0},   // more decimals than the unit has
        {"0.25401", 4, kicad, 0},
        {"2147.483648", 6, kicad, 0},   // one unit too many
        {"2148", 6, kicad, 0},
        {"99999999999999999999999", 6, kicad, 0},
        {"0", 6, kicad, 0},
        {"0.000", 6, kicad, 0},
        {"", 6, kicad, 0},
        {".", 6, kicad, 0},
        {"1.2.3", 6, kicad, 0},
        {"-1", 6, kicad, 0},
        {"+1", 6, kicad, 0},
        {"1e3", 6, kicad, 0},
        {" 1", 6, kicad, 0},
        {"1 ", 6, kicad, 0},
        {"1,5", 6, kicad, 0},
        {"5", 0, 4, 0},
        {"4", 0, 4, 4},
        {"100000000", 6, 100000000000000, 100000000000000},   // a width's largest
        {"100000000.000001", 6, 100000000000000, 0},
        {"99999999999999999999999", 6, 100000000000000, 0},
    };
    for (const length_case& c : cases) {
        int64_t units = -1;
        const bool taken = parse_length(c.text, c.decimals, c.largest, units);
        EXPECT_EQ(taken, c.units != 0) << '\'' << c.text << '\'';
        EXPECT_EQ(units, c.units != 0 ? c.units : -1) << '\'' << c.text << '\'';   // untouched when refused
    }
}

TEST(ParseLength, ReadsBackWhatFixedTextWrites)
{
    std::mt19937_64 random(18);
    for (int decimals : {0, 4, 6}) {
        const int64_t largest = 2147483647;
        for (int i = 0; i < 2000; ++i) {
            const int64_t v = 1 + static_cast<int64_t>(random() % static_cast<uint64_t>(largest));
            int64_t units = 0;
            ASSERT_TRUE(parse_length(fixed_text(v, decimals), decimals, largest, units)) << v;
            EXPECT_EQ(units, v);
        }
    }
}

TEST(TextTable, HoldsTextsWholeOrRefusesThem)
{
    text_table t;
    t.add(" (xy ");
    t.extend(fixed_text(-2147483647, 6));   // the longest coordinate a converter writes
    t.extend(" ");
    t.add("");
    t.extend(std::string(text_table::LONGEST, 'a'));
    t.add("b");
    EXPECT_THROW(t.extend(std::string(text_table::LONGEST, 'c')), std::length_error);
    EXPECT_THROW(t.add(std::string(text_table::LONGEST + 1, 'd')), std::length_error);

    const auto text_of = [&](size_t i) {
        const char* slot = t.slot(i);
        return std::string(slot, static_cast<unsigned char>(slot[text_table::SLOT - 1]));
    };
    EXPECT_EQ(text_of(0), " (xy -2147.483647 ");
    EXPECT_EQ(text_of(1), std::string(text_table::LONGEST, 'a'));
    EXPECT_EQ(text_of(2), "b");   // what was refused left it as it was
}

}   // namespace
