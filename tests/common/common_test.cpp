// The format library: header test, size scan, row bytes, file names. Linked
// with the format library alone, this also shows that it needs nothing of
// the program frame.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "dos_name.h"
#include "memory_stream.h"
#include "test_files.h"
#include "vek_file.h"

namespace {

std::string header_with_sizes(const std::string& size_text)
{
    std::string h = size_text + " Vekrasterplane     \r\n\x1a";
    h.resize(32, ' ');
    return h;
}

const unsigned char* as_bytes(const std::string& s)
{
    return reinterpret_cast<const unsigned char*>(s.data());
}

struct size_case {
    const char* text;   // the first nine bytes
    int x, y;
};

void PrintTo(const size_case& c, std::ostream* os)
{
    *os << '\'' << c.text << '\'';
}

class SizeScan : public ::testing::TestWithParam<size_case> {};

TEST_P(SizeScan, FollowsTheScanRules)
{
    const size_case c = GetParam();
    const std::string h = header_with_sizes(std::string(c.text, 9));
    const vek_size s = parse_vek_size(as_bytes(h));
    EXPECT_EQ(s.x, c.x) << c.text;
    EXPECT_EQ(s.y, c.y) << c.text;
}

INSTANTIATE_TEST_SUITE_P(Header, SizeScan,
                         ::testing::Values(size_case{"  64x  48", 64, 48}, size_case{"0064x0048", 64, 48},
                                           size_case{"    1x   ", 1, 0}, size_case{"   1x   4", 1, 4},
                                           size_case{"  -8x  10", -8, 10}, size_case{"  +8x  +1", 8, 1},
                                           size_case{"    x  48", 0, 0},    // no X digits: Y is not looked at
                                           size_case{"  64y  48", 64, 0},   // no literal x
                                           size_case{"  64x    ", 64, 0},   // Y blanks run into the word
                                           size_case{"12345678 ", 1234, 0}, size_case{"   -x  48", 0, 0},
                                           size_case{"9999x9999", 9999, 9999}));

TEST(SizeScan, BlanksBeforeAFieldDoNotCountTowardItsWidth)
{
    // Four blanks, then the digits: '    1x   4' reads as 1 x 4.
    std::string h = "    1x   4 Vekrasterplane     \r\n";
    h.resize(32, '\x1a');
    const vek_size s = parse_vek_size(as_bytes(h));
    EXPECT_EQ(s.x, 1);
    EXPECT_EQ(s.y, 4);
}

TEST(SizeScan, AZeroByteEndsTheText)
{
    std::string h = header_with_sizes("  64x  48");
    h[6] = '\0';   // "  64x " then the end
    const vek_size s = parse_vek_size(as_bytes(h));
    EXPECT_EQ(s.x, 64);
    EXPECT_EQ(s.y, 0);
}

TEST(HeaderMagic, ComparesBytesNineToThirty)
{
    const std::string good = vek_header(64, 48);
    EXPECT_TRUE(vek_magic_matches(as_bytes(good)));
    EXPECT_TRUE(vek_magic_matches_all(as_bytes(good)));

    std::string lower = good;
    lower.replace(10, 14, "vekrasterplane");
    EXPECT_FALSE(vek_magic_matches(as_bytes(lower)));

    std::string four_spaces = "  64x  48 Vekrasterplane    \r\n\x1a";
    four_spaces.resize(32, '\x1a');
    EXPECT_FALSE(vek_magic_matches(as_bytes(four_spaces)));

    std::string byte31 = good;
    byte31[31] = '\0';
    EXPECT_TRUE(vek_magic_matches(as_bytes(byte31)));
    EXPECT_FALSE(vek_magic_matches_all(as_bytes(byte31)));

    std::string zero_inside = good;
    zero_inside[20] = '\0';
    EXPECT_FALSE(vek_magic_matches(as_bytes(zero_inside)));
}

std::string echo_of(const std::string& header)
{
    return std::string(vek_header_echo(check_vek_header(as_bytes(header), header.size(), vek_magic_test::whole)));
}

TEST(HeaderEcho, PrintsUpToTheLineFeed)
{
    EXPECT_EQ(echo_of(vek_header(64, 48)), "  64x  48 Vekrasterplane     \r\n");
    std::string cut = vek_header(64, 48);
    cut[3] = '\0';
    EXPECT_EQ(echo_of(cut), "  6");
}

TEST(RowBytes, RoundsUpToWholeBytes)
{
    EXPECT_EQ(vek_row_bytes(0), 0);
    EXPECT_EQ(vek_row_bytes(1), 1);
    EXPECT_EQ(vek_row_bytes(8), 1);
    EXPECT_EQ(vek_row_bytes(9), 2);
    EXPECT_EQ(vek_row_bytes(9999), 1250);
}

TEST(HeaderWrite, IsThirtyTwoBytesSpaceFilled)
{
    memory_stream out;
    write_vek_header(out.file(), 64, 48);
    EXPECT_EQ(std::ferror(out.file()), 0);
    EXPECT_EQ(out.text(), vek_header(64, 48));
}

struct name_case {
    std::string argument;
    std::string completed;
};

void PrintTo(const name_case& c, std::ostream* os)
{
    *os << '\'' << c.argument.substr(0, 40) << '\'';
}

class FileNames : public ::testing::TestWithParam<name_case> {};

TEST_P(FileNames, GetTheDefaultTypeOnlyWhenTheyHaveNone)
{
    EXPECT_EQ(make_file_name(GetParam().argument, ".VEK"), GetParam().completed);
}

INSTANTIATE_TEST_SUITE_P(Names, FileNames,
                         ::testing::Values(name_case{"PIC", "PIC.VEK"}, name_case{"PIC.DAT", "PIC.DAT"},
                                           name_case{"PIC.", "PIC."}, name_case{"A:PIC", "A:PIC.VEK"},
                                           name_case{"OLD.DIR\\PIC", "OLD.DIR\\PIC.VEK"},
                                           name_case{"old.dir/pic", "old.dir/pic.VEK"}, name_case{"./PIC", "./PIC.VEK"},
                                           name_case{"A:.X", "A:.X"}, name_case{"", ".VEK"},
                                           // Shift-JIS: 0x95 0x5C is one character after the dot, not a separator.
                                           name_case{"A.B\x95\x5C", "A.B\x95\x5C"},
                                           // Shift-JIS lead byte swallowing a dot: 0x81 0x2E is one character.
                                           name_case{"\x81.", std::string("\x81.") + ".VEK"},
                                           // UTF-8: the last byte of the second kanji is 0x8F, which must not
                                           // swallow the dot that follows.
                                           name_case{"画像.VEK", "画像.VEK"}, name_case{"画像", "画像.VEK"},
                                           name_case{std::string(5000, 'a'), std::string(5000, 'a') + ".VEK"}));

TEST(UpperCase, ChangesSmallAsciiLettersOfSingleByteCharactersOnly)
{
    EXPECT_EQ(upper_case("cap-1[z]{"), "CAP-1[Z]{");
    // Shift-JIS テスト: the second bytes 0x65, 0x58 and 0x67 stay, or it
    // would read ウスエ.
    EXPECT_EQ(upper_case("\x83\x65\x83\x58\x83\x67"), "\x83\x65\x83\x58\x83\x67");
    EXPECT_EQ(upper_case("a\x83\x65"
                         "b\xB1"
                         "c"),
              "A\x83\x65"
              "B\xB1"
              "C");   // ｱ is one byte
    EXPECT_EQ(upper_case("\x95\x5Cz"), "\x95\x5CZ");
    // A lead byte at the end has no second byte to keep.
    EXPECT_EQ(upper_case("a\x83"), "A\x83");
    // UTF-8 has no ASCII byte inside a character: every letter is one.
    EXPECT_EQ(upper_case("テスト.vek"), "テスト.VEK");
    EXPECT_EQ(upper_case("é1a"), "é1A");
}

TEST(SameFileName, FoldsOnlyCapitalAsciiLetters)
{
    EXPECT_TRUE(same_file_name("pic.VEK", "PIC.VEK"));
    EXPECT_TRUE(same_file_name("PIC.VEK", "pic.vek"));
    EXPECT_FALSE(same_file_name("PIC.VEK", ".\\PIC.VEK"));
    EXPECT_FALSE(same_file_name("PIC.VEK", "PIC.VEK "));
    EXPECT_FALSE(same_file_name("\x82\xA0", "\x82\x80"));
    EXPECT_FALSE(same_file_name("[", "{"));   // only A to Z fold
}

}   // namespace
