// VEKSYM as a user runs it: console lines, exit codes and every byte it
// appends to the library source (CR LF line ends included).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

const std::string BANNER = "* VEK to SRC file converter     (1992-06-13) Morvo\n";
const std::string NEW_FILE_BLOCK = "\r\nPREFIX\r\nEND\r\n\r\n";

std::string message(const char* utf8)
{
    return cp932(utf8) + "\n";
}

std::string format(const char* f, int a, int b = 0)
{
    char buf[64];
    std::snprintf(buf, sizeof buf, f, a, b);
    return buf;
}

bool dot_on(const std::string& rows, int x_size, int row, int column)
{
    const size_t rb = static_cast<size_t>(vek_row_bytes_of(x_size));
    const unsigned char byte = static_cast<unsigned char>(rows[static_cast<size_t>(row) * rb + static_cast<size_t>(column / 8)]);
    return (byte & (0x80 >> (column % 8))) != 0;
}

int grid(int dots)
{
    if (dots == 1) return 1;
    const unsigned m = static_cast<unsigned>(dots - 1) & 0xFFFF;
    return static_cast<int>(m / 10 + (m % 10 != 0 ? 1 : 0));
}

// The text of one part as the program should write it, in "\n" form.
std::string model_part(const std::string& rows, int x_size, const std::string& name, int a, int b, int top,
                       int height)
{
    std::string s = "\n'" + name + "'\n" + format("%4d%4d   0\n", grid(b - a), grid(height));
    auto ruler = [&](int modulus, int divisor) {
        s += "    {";
        for (int i = a; i < b; ++i) s += static_cast<char>('0' + (i % modulus) / divisor);
        s += "}\n";
    };
    if (b > 99) ruler(1000, 100);
    if (b > 9) ruler(100, 10);
    ruler(10, 1);
    for (int r = top; r < top + height; ++r) {
        s += format("{%3d}", r);
        for (int c = a; c < b; ++c) s += dot_on(rows, x_size, r, c) ? '#' : '.';
        s += "\n";
    }
    return s;
}

struct expected_run {
    std::string console;   // after the banner
    std::string file;      // what the run appends, CR LF form
};

expected_run model_run(const std::string& rows, int x, int y, const std::string& name)
{
    expected_run e;
    std::string text;
    if (x > 0 && y > 0 && grid(x) * grid(y) < 163) {
        e.console = name + format(" : X=%d Y=%d\n", grid(x), grid(y));
        text = model_part(rows, x, name, 0, x, 0, y);
    } else if (x > 0 && y > 0) {
        for (int a = 0, h = 1; a < x; a += 120, ++h) {
            const int b = std::min(x, a + 120);
            for (int top = 0, v = 1; top < y; top += 120, ++v) {
                const int height = std::min(y - top, 120);
                const std::string piece = name + "_" + std::to_string(h) + std::to_string(v);
                e.console += piece + format(" : X=%d Y=%d\n", grid(b - a), grid(height));
                text += model_part(rows, x, piece, a, b, top, height) + "\n";
            }
        }
    }
    e.file = crlf(text + "\n");
    return e;
}

TEST(Veksym, NoArgumentPrintsTheUsage)
{
    const std::string usage = BANNER + cp932(
        "\nVEKﾌｧｲﾙを元にして,OrCAD用ﾊﾟｰﾂﾗｲﾌﾞﾗﾘのｿｰｽﾌｧｲﾙを作成します.\n\n"
        "A>VEKSYM A:VEKFILE B:OUTFILE PARTS_NAME\n"
        "  ====== ========= --------- ----------\n"
        "    [1]     [2]       [3]        [4]\n\n"
        "1:このﾌﾟﾛｸﾞﾗﾑの名前.\n"
        "2:入力ﾌｧｲﾙ名. (ﾌｧｲﾙﾀｲﾌﾟ= .VEK)\n"
        "3:出力ﾌｧｲﾙ名. (ﾌｧｲﾙﾀｲﾌﾟ= .SRC)\n"
        "4:作成ﾊﾟｰﾂ名.\n"
        "･[3],[4]省略時は入力ﾌｧｲﾙ名を用います.\n"
        "･作成するﾊﾟｰﾂﾃﾞｰﾀは,出力ﾌｧｲﾙに追加書き込みします.\n"
        "･OrCADに付属のCOMPOSERを使ってﾗｲﾌﾞﾗﾘ化してください.\n"
        "･ﾊﾟｰﾂﾗｲﾌﾞﾗﾘの最大ｻｲｽﾞは16384ﾄﾞｯﾄです.(正方形なら縦横128x128ﾄﾞｯﾄ)\n"
        "･これより大きいものは,ﾊﾟｰﾂを分割してﾗｲﾌﾞﾗﾘ化します.\n"
        "･ﾊﾟｰﾂ描画のためのﾍﾞｸﾄﾙ化は行っていません. このためLIBEDIT(OrCAD付属)"
        "を\n 使っての作図操作はできません.\n"
        "\n\x1b[5;7;21;m"
        " 元となるｸﾞﾗﾌｨｯｸﾃﾞｰﾀの著作権を侵害しないよう,"
        "くれぐれも注意してください. \n"
        "\x1b[;m\n");
    scratch_dir dir;
    const run_result r = dir.run("VEKSYM", {});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, usage);
    EXPECT_EQ(r.err, "");
    EXPECT_TRUE(dir.list().empty());
}

TEST(Veksym, SmallPictureIsOnePartInANewFile)
{
    scratch_dir dir;
    // Spare bits are set in the last byte of every row; they are not dots.
    dir.write("logo.VEK", vek_file(12, 3, bytes({0xE2, 0xEF, 0x00, 0x0F, 0xFF, 0xF0})));
    const run_result r = dir.run("VEKSYM", {"logo"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER + "LOGO : X=2 Y=1\n");
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(dir.read("logo.SRC"),
              "\r\nPREFIX\r\nEND\r\n\r\n"
              "\r\n"
              "'LOGO'\r\n"
              "   2   1   0\r\n"
              "    {000000000011}\r\n"
              "    {012345678901}\r\n"
              "{  0}###...#.###.\r\n"
              "{  1}............\r\n"
              "{  2}############\r\n"
              "\r\n");
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"logo.SRC", "logo.VEK"}));
}

TEST(Veksym, OneDotWidePicture)
{
    scratch_dir dir;
    dir.write("P.VEK", vek_file(1, 2, bytes({0x80, 0x7F})));
    const run_result r = dir.run("VEKSYM", {"P"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER + "P : X=1 Y=1\n");
    EXPECT_EQ(dir.read("P.SRC"), NEW_FILE_BLOCK +
                                     "\r\n'P'\r\n"
                                     "   1   1   0\r\n"
                                     "    {0}\r\n"
                                     "{  0}#\r\n"
                                     "{  1}.\r\n"
                                     "\r\n");
}

struct size_case {
    int x, y;
    std::vector<std::string> console;   // expected console lines
};

void PrintTo(const size_case& c, std::ostream* os) { *os << c.x << " x " << c.y; }

class VeksymSizes : public ::testing::TestWithParam<size_case> {};

// Where a picture is cut, the pieces, their order and their grid sizes; and
// every byte of the output against the line-by-line model.
TEST_P(VeksymSizes, WritesThePartsInOrder)
{
    const size_case& c = GetParam();
    scratch_dir dir;
    const std::string rows = random_picture(c.x, c.y, static_cast<uint32_t>(c.x * 31 + c.y));
    dir.write("PIC.VEK", vek_file(c.x, c.y, rows));
    const run_result r = dir.run("VEKSYM", {"PIC", "OUT", "pt"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(console_lines(r.out, BANNER), c.console);
    const expected_run e = model_run(rows, c.x, c.y, "PT");
    EXPECT_EQ(r.out, BANNER + e.console);
    EXPECT_EQ(dir.read("OUT.SRC"), NEW_FILE_BLOCK + e.file);
}

// 1622 x 1: thirteen bands of 120 dots, then one of 62 (X=7).
std::vector<std::string> pieces_of_one_row()
{
    std::vector<std::string> lines;
    for (int h = 1; h <= 14; ++h) lines.push_back("PT_" + std::to_string(h) + "1 : X=" + (h < 14 ? "12" : "7") + " Y=1");
    return lines;
}

INSTANTIATE_TEST_SUITE_P(
    Cutting, VeksymSizes,
    ::testing::Values(size_case{120, 120, {"PT : X=12 Y=12"}},
                      size_case{128, 128, {"PT_11 : X=12 Y=12", "PT_12 : X=12 Y=1", "PT_21 : X=1 Y=12", "PT_22 : X=1 Y=1"}},
                      size_case{1621, 1, {"PT : X=162 Y=1"}},
                      size_case{1622, 1, pieces_of_one_row()},
                      size_case{130, 125, {"PT_11 : X=12 Y=12", "PT_12 : X=12 Y=1", "PT_21 : X=1 Y=12", "PT_22 : X=1 Y=1"}},
                      size_case{2, 11, {"PT : X=1 Y=1"}},
                      size_case{11, 12, {"PT : X=1 Y=2"}},
                      size_case{162, 10, {"PT : X=17 Y=1"}},   // 17 x 1 = 17
                      size_case{13, 1100, {"PT_11 : X=2 Y=12", "PT_12 : X=2 Y=12", "PT_13 : X=2 Y=12",
                                           "PT_14 : X=2 Y=12", "PT_15 : X=2 Y=12", "PT_16 : X=2 Y=12",
                                           "PT_17 : X=2 Y=12", "PT_18 : X=2 Y=12", "PT_19 : X=2 Y=12",
                                           "PT_110 : X=2 Y=2"}},
                      size_case{0, 5, {}},
                      size_case{5, 0, {}},
                      size_case{0, 0, {}}));

TEST(Veksym, PieceFarRightHasAllThreeRulerLines)
{
    // 130 x 125: piece _21 covers columns 120 to 129, rows 0 to 119, and takes
    // its dots from bytes 15 and 16 of every row.
    scratch_dir dir;
    std::string rows(static_cast<size_t>(17 * 125), '\0');
    for (int r = 0; r < 125; ++r) {
        rows[static_cast<size_t>(r * 17 + 15)] = static_cast<char>(0xA5);
        rows[static_cast<size_t>(r * 17 + 16)] = static_cast<char>(0x7F);   // two dots and six spare bits
    }
    dir.write("W.VEK", vek_file(130, 125, rows));
    ASSERT_EQ(dir.run("VEKSYM", {"W"}).exit_code, 0);
    const std::string text = dir.read("W.SRC");
    const std::string piece = "\r\n'W_21'\r\n"
                              "   1  12   0\r\n"
                              "    {1111111111}\r\n"
                              "    {2222222222}\r\n"
                              "    {0123456789}\r\n"
                              "{  0}#.#..#.#.#\r\n"
                              "{  1}#.#..#.#.#\r\n";
    EXPECT_NE(text.find(piece), std::string::npos);
    EXPECT_NE(text.find("{119}#.#..#.#.#\r\n\r\n\r\n'W_22'\r\n   1   1   0\r\n"), std::string::npos);
}

TEST(Veksym, ElevenBandsEachWayGiveTheSameSuffixTwice)
{
    scratch_dir dir;
    dir.write("B.VEK", vek_file(1201, 1201, random_picture(1201, 1201, 7)));
    const run_result r = dir.run("VEKSYM", {"B"});
    EXPECT_EQ(r.exit_code, 0);
    const std::vector<std::string> lines = console_lines(r.out, BANNER);
    ASSERT_EQ(lines.size(), 121u);
    EXPECT_EQ(lines[10], "B_111 : X=12 Y=1");    // column 1, row 11
    EXPECT_EQ(lines[110], "B_111 : X=1 Y=12");   // column 11, row 1
    const std::string text = dir.read("B.SRC");
    size_t first = text.find("'B_111'");
    ASSERT_NE(first, std::string::npos);
    EXPECT_NE(text.find("'B_111'", first + 1), std::string::npos);
    // Row numbers from 1000 on are six characters wide; the hundreds of
    // columns 1000 and more start again at 0.
    EXPECT_NE(text.find("\r\n{1000}"), std::string::npos);
    EXPECT_NE(text.find("    {" + std::string(40, '9') + std::string(80, '0') + "}\r\n"), std::string::npos);
    EXPECT_NE(text.find("\r\n'B_111'\r\n   1  12   0\r\n    {2}\r\n    {0}\r\n    {0}\r\n{  0}"), std::string::npos);
}

TEST(Veksym, AppendsToAnExistingFileAfterItsLastByte)
{
    scratch_dir dir;
    dir.write("logo.VEK", vek_file(12, 3, bytes({0xE2, 0xEF, 0x00, 0x0F, 0xFF, 0xF0})));
    const std::string before = "OLD TEXT\r\n\x1a";
    dir.write("LIB.SRC", before);
    const run_result r = dir.run("VEKSYM", {"logo", "LIB"});
    EXPECT_EQ(r.exit_code, 0);
    const expected_run e = model_run(bytes({0xE2, 0xEF, 0x00, 0x0F, 0xFF, 0xF0}), 12, 3, "LOGO");
    EXPECT_EQ(dir.read("LIB.SRC"), before + e.file);

    // A second run appends again, without a new-file block.
    ASSERT_EQ(dir.run("VEKSYM", {"logo", "LIB", "other"}).exit_code, 0);
    EXPECT_EQ(dir.read("LIB.SRC"), before + e.file + model_run(bytes({0xE2, 0xEF, 0x00, 0x0F, 0xFF, 0xF0}), 12, 3, "OTHER").file);
}

TEST(Veksym, EmptyExistingFileGetsNoNewFileBlock)
{
    scratch_dir dir;
    dir.write("P.VEK", vek_file(3, 1, bytes({0xA0})));
    dir.write("P.SRC", "");
    ASSERT_EQ(dir.run("VEKSYM", {"P"}).exit_code, 0);
    EXPECT_EQ(dir.read("P.SRC"), "\r\n'P'\r\n   1   1   0\r\n    {012}\r\n{  0}#.#\r\n\r\n");
}

struct name_case {
    std::vector<std::string> args;
    std::string input, output, part;
};

void PrintTo(const name_case& c, std::ostream* os) { *os << c.input << " " << c.output; }

class VeksymNames : public ::testing::TestWithParam<name_case> {};

TEST_P(VeksymNames, AppendsTheTypesAndUpperCasesThePartName)
{
    const name_case& c = GetParam();
    scratch_dir dir;
    dir.write(c.input, vek_file(3, 1, bytes({0xA0})));
    const run_result r = dir.run("VEKSYM", c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER + c.part + " : X=1 Y=1\n");
    EXPECT_EQ(dir.read(c.output), NEW_FILE_BLOCK + crlf("\n'" + c.part + "'\n   1   1   0\n    {012}\n{  0}#.#\n\n"));
    EXPECT_EQ(dir.list().size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, VeksymNames,
    ::testing::Values(name_case{{"a:logo"}, "a:logo.VEK", "a:logo.SRC", "A:LOGO"},
                      name_case{{"a:logo", "parts"}, "a:logo.VEK", "parts.SRC", "A:LOGO"},
                      name_case{{"a:logo", "parts", "cap"}, "a:logo.VEK", "parts.SRC", "CAP"},
                      name_case{{"a:logo", "parts", "cap", "more", "args"}, "a:logo.VEK", "parts.SRC", "CAP"},
                      name_case{{"PIC.VEK"}, "PIC.VEK.VEK", "PIC.VEK.SRC", "PIC.VEK"},
                      name_case{{"pic", "pic.src", "Mixed_09z{"}, "pic.VEK", "pic.src.SRC", "MIXED_09Z{"},
                      // Byte by byte: the second byte of a two-byte character
                      // (0x83 0x61) is upper-cased as well.
                      name_case{{"p", "o", "\x83\x61x"}, "p.VEK", "o.SRC", "\x83\x41X"},
                      // No length limit on a name.
                      name_case{{"p", "o", std::string(300, 'n')}, "p.VEK", "o.SRC", std::string(300, 'N')}));

TEST(Veksym, ALineFeedInTheNameBecomesCrLfInTheFile)
{
    scratch_dir dir;
    dir.write("p.VEK", vek_file(3, 1, bytes({0xA0})));
    const run_result r = dir.run("VEKSYM", {"p", "o", "a\nb"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER + "A\nB : X=1 Y=1\n");
    EXPECT_EQ(dir.read("o.SRC"), NEW_FILE_BLOCK + "\r\n'A\r\nB'\r\n   1   1   0\r\n    {012}\r\n{  0}#.#\r\n\r\n");
}

struct failure_case {
    const char* what;
    std::string input;        // bytes of IN.VEK, or none when empty and !make_input
    bool make_input;
    std::string text;         // expected message (UTF-8)
    std::string file;         // expected OUT.SRC (new file)
};

void PrintTo(const failure_case& c, std::ostream* os) { *os << c.what; }

class VeksymFailures : public ::testing::TestWithParam<failure_case> {};

TEST_P(VeksymFailures, PrintsOneMessageAndKeepsWhatWasWritten)
{
    const failure_case& c = GetParam();
    scratch_dir dir;
    if (c.make_input) dir.write("IN.VEK", c.input);
    const run_result r = dir.run("VEKSYM", {"IN", "OUT"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(console_lines(r.out, BANNER).back(), cp932(c.text)) << r.out;
    EXPECT_EQ(r.err, "");
    if (c.make_input) {
        EXPECT_EQ(dir.read("OUT.SRC"), c.file);
    } else {
        EXPECT_FALSE(dir.exists("OUT.SRC"));
    }
}

std::string header_with(int offset, char byte)
{
    std::string h = vek_header(8, 1);
    h[static_cast<size_t>(offset)] = byte;
    return h + bytes({0xFF});
}

INSTANTIATE_TEST_SUITE_P(
    Messages, VeksymFailures,
    ::testing::Values(
        failure_case{"no input", "", false, "入力ﾌｧｲﾙが見つかりません", ""},
        failure_case{"empty input", "", true, "ﾍｯﾀﾞｰﾃﾞｰﾀが読み出せません", NEW_FILE_BLOCK},
        failure_case{"31 header bytes", vek_header(8, 1).substr(0, 31), true, "ﾍｯﾀﾞｰﾃﾞｰﾀが読み出せません",
                     NEW_FILE_BLOCK},
        failure_case{"byte 31 is not 0x1A", header_with(31, '\0'), true, "ﾍｯﾀﾞｰﾃﾞｰﾀの文字が異なります",
                     NEW_FILE_BLOCK},
        failure_case{"word in lower case", header_with(10, 'v'), true, "ﾍｯﾀﾞｰﾃﾞｰﾀの文字が異なります",
                     NEW_FILE_BLOCK},
        failure_case{"byte 9 is not a blank", header_with(9, '_'), true, "ﾍｯﾀﾞｰﾃﾞｰﾀの文字が異なります",
                     NEW_FILE_BLOCK},
        failure_case{"negative X size", "  -8x  10" + vek_header(8, 1).substr(9), true,
                     "ﾍｯﾀﾞｰﾃﾞｰﾀの文字が異なります", NEW_FILE_BLOCK},
        failure_case{"negative Y size", "   8x -10" + vek_header(8, 1).substr(9), true,
                     "ﾍｯﾀﾞｰﾃﾞｰﾀの文字が異なります", NEW_FILE_BLOCK},
        // The row-number comment is already written when the row turns out short.
        failure_case{"no rows", vek_header(3, 2), true, "ﾃﾞｰﾀが読み出せません",
                     NEW_FILE_BLOCK + "\r\n'IN'\r\n   1   1   0\r\n    {012}\r\n{  0}"},
        failure_case{"second row short", vek_file(12, 2, bytes({0xFF, 0xF0, 0x00})), true, "ﾃﾞｰﾀが読み出せません",
                     NEW_FILE_BLOCK + "\r\n'IN'\r\n   2   1   0\r\n    {000000000011}\r\n    {012345678901}\r\n"
                                      "{  0}############\r\n{  1}"}));

TEST(Veksym, ShortRowInALaterBandKeepsTheEarlierPieces)
{
    scratch_dir dir;
    // 128 x 128 with the last row one byte short: the first piece is
    // complete, the second stops at row 127.
    std::string rows = random_picture(128, 128, 3);
    rows.pop_back();
    dir.write("IN.VEK", vek_file(128, 128, rows));
    const run_result r = dir.run("VEKSYM", {"IN"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, BANNER + "IN_11 : X=12 Y=12\nIN_12 : X=12 Y=1\n" + message("ﾃﾞｰﾀが読み出せません"));
    const std::string text = dir.read("IN.SRC");
    EXPECT_EQ(text.substr(text.size() - 7), "\r\n{127}");
}

TEST(Veksym, SizeThatDoesNotConvertIsNoPicture)
{
    scratch_dir dir;
    dir.write("IN.VEK", "    x  48" + vek_header(8, 1).substr(9) + bytes({0xFF}));
    const run_result r = dir.run("VEKSYM", {"IN"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(r.out, BANNER);
    EXPECT_EQ(dir.read("IN.SRC"), NEW_FILE_BLOCK + "\r\n");
}

TEST(Veksym, OutputThatCannotBeMade)
{
    scratch_dir dir;
    dir.write("IN.VEK", vek_file(8, 1, bytes({0xFF})));
    dir.make_dir("D.SRC");
    for (const std::string out : {"missing/OUT", "D"}) {
        const run_result r = dir.run("VEKSYM", {"IN", out});
        EXPECT_EQ(r.exit_code, 1) << out;
        EXPECT_EQ(r.out, BANNER + message("出力ﾌｧｲﾙが作れません")) << out;
    }
    // The input is looked for first.
    const run_result r = dir.run("VEKSYM", {"NONE", "missing/OUT"});
    EXPECT_EQ(r.out, BANNER + message("入力ﾌｧｲﾙが見つかりません"));
    EXPECT_EQ(dir.list(), (std::vector<std::string>{"D.SRC", "IN.VEK"}));
}

TEST(Veksym, InputThatIsADirectoryIsNotFound)
{
    scratch_dir dir;
    dir.make_dir("IN.VEK");
    const run_result r = dir.run("VEKSYM", {"IN"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, BANNER + message("入力ﾌｧｲﾙが見つかりません"));
}

TEST(Veksym, FailedWriteGivesExitCode255)
{
    scratch_dir dir;
    dir.write("IN.VEK", vek_file(120, 120, random_picture(120, 120, 5)));
    run_options limit;
    limit.file_size_limit = 1000;
    const run_result r = dir.run("VEKSYM", {"IN"}, limit);
    EXPECT_EQ(r.exit_code, 255);
    EXPECT_EQ(r.out, BANNER + "IN : X=12 Y=12\n");
    EXPECT_EQ(dir.read("IN.SRC").size(), 1000u);
}

}  // namespace
