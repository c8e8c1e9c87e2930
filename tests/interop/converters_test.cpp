// pbmtovek, vektopbm, pngtovek and vektopng run as programs: round trips on
// random pictures, the PBM and VEK reading rules, every colour type and depth
// of PNG, the command lines, and bad input (one message, exit code 1, nothing
// on standard output).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "png_fixture.h"
#include "program_run.h"

namespace {

// Makes pictures as packed rows of dots, works out from them the exact bytes a converter must
// write, and compares these with the program's standard output, standard error and exit code. The
// picture goes in as a file of the scratch directory or, as the third argument of run, on standard
// input. Rows may carry random bits beyond the right edge, so an expectation is built from masked
// rows while the input often keeps the stray bits. The PNG tests take their expected VEK from
// expected_vek, and a few state the bytes outright as a check that does not rest on it. Tables of
// cases carry a label or the arguments, so that a failure inside a loop can be told apart.
struct pbm_picture {
    int width;
    int height;
    std::string rows;   // raw P4 rows, pad bits as given
};

// Rounds up to whole bytes, as rows start on a byte boundary: 8 dots take (8 + 7) / 8 = 1 byte, 9
// dots take 16 / 8 = 2.
size_t row_bytes(int width)
{
    return (static_cast<size_t>(width) + 7) / 8;
}

// The rows with every bit beyond the right edge cleared.
std::string masked(int width, int height, std::string rows)
{
    // Full bytes have no spare bits. Without this return the shift below would be by 8, and the
    // mask 0 would wipe the last byte of every row.
    if (width % 8 == 0) return rows;
    // Ones for the dots in use, from the top bit down: for width 3 the shift is 5, and 0xFF << 5
    // cut to a byte is 0xE0.
    const unsigned char keep = static_cast<unsigned char>(0xFF << (8 - width % 8));
    for (int y = 0; y < height; ++y) {
        // The row's last byte, the only one with spare bits. At width 9 row 0 ends at index 1 and
        // row 1 at index 3; rows must hold row_bytes(width) * height bytes.
        char& last = rows[(y + 1) * row_bytes(width) - 1];
        last = static_cast<char>(static_cast<unsigned char>(last) & keep);
    }
    return rows;
}

// Standard error of a run whose result has no dot on, and of any other.
std::string warning_if_blank(const std::string& program, const std::string& rows)
{
    // The rows must be masked first, since a stray bit past the edge would count as a dot here.
    // Empty rows count as blank, which lets a caller ask for the warning itself by passing "".
    if (rows.find_first_not_of('\0') != std::string::npos) return "";
    if (program == "pbmtovek")
        return "pbmtovek: warning: no dot is on: the PBM is all white; VEKINVT swaps on and off\n";
    if (program == "vektopbm") return "vektopbm: warning: no dot is on: the PBM is all white\n";
    // Any other name gets the vektopng text, so pngtovek must not be passed: its warnings depend
    // on the options and are the two constants below.
    return "vektopng: warning: no dot is on: the PNG is all white\n";
}

const char PNGTOVEK_BLANK[] = "pngtovek: warning: no dot is on; try -alpha for a logo on a transparent background, "
                              "-invert for a light picture on a dark one, or another -threshold\n";
// The text under -alpha, which no longer advises trying -alpha.
const char PNGTOVEK_ALPHA_BLANK[] = "pngtovek: warning: no dot is on; try -invert or another -threshold\n";

std::string p4(int width, int height, const std::string& rows)
{
    // Just one white space byte may stand between the height and the rows, because a raw row can
    // itself begin with a byte that looks like white space.
    return "P4\n" + std::to_string(width) + " " + std::to_string(height) + "\n" + rows;
}

bool dot(const pbm_picture& p, int x, int y)
{
    // The leftmost dot is the top bit of its byte. Dot 9 of a row is in byte 1 under the mask 0x80
    // >> 1 = 0x40.
    return (static_cast<unsigned char>(p.rows[y * row_bytes(p.width) + x / 8]) & (0x80 >> (x % 8))) != 0;
}

// The same picture as plain PBM, laid out with the white space and comments
// the format allows, varied by the seed.
std::string p1(const pbm_picture& p, uint32_t seed)
{
    std::mt19937 gen(seed);
    const char* spaces[] = {" ", "\t", "\n", "\r\n", "  ", "\v", "\f", "", "# a comment\n", "#\r"};
    // Where `needed` is true, an empty choice or one starting with a comment gets a blank in
    // front, so that two numbers, or the height and the first dot, cannot run together. Both
    // comments in the list end their own line, so they never swallow the dots after them.
    auto space = [&](bool needed) {
        std::string s = spaces[gen() % 10];
        if (needed && (s.empty() || s[0] == '#')) s = " " + s;
        return s;
    };
    // The width has a fixed blank before it, so the choice after P1 may be empty.
    std::string out =
        "P1" + space(false) + " " + std::to_string(p.width) + space(true) + std::to_string(p.height) + space(true);
    for (int y = 0; y < p.height; ++y) {
        for (int x = 0; x < p.width; ++x) {
            out += dot(p, x, y) ? '1' : '0';
            // Nothing has to separate dots in plain PBM, so an empty choice is allowed and the
            // digits may touch.
            out += space(false);
        }
    }
    return out;
}

pbm_picture random_picture(int width, int height, uint32_t seed)
{
    // All bits are random, those beyond the right edge too. A caller that needs a clean picture
    // passes the rows through masked.
    return {width, height, random_bytes(row_bytes(width) * height, seed)};
}

std::vector<pbm_picture> sample_pictures()
{
    std::vector<pbm_picture> pictures;
    // Widths on both sides of a byte boundary (7, 8, 9 and 15, 16, 17), single dots, and pictures
    // that are very wide or very high.
    const int sizes[][2] = {{1, 1},   {1, 9},   {7, 3},     {8, 1},   {9, 2},    {15, 15}, {16, 4},
                            {17, 33}, {64, 48}, {200, 150}, {333, 7}, {1000, 3}, {3, 1000}};
    uint32_t seed = 1;
    // The seed moves on with every picture, here and in the loop below, so no two share their
    // random bytes' seed.
    for (const auto& s : sizes) pictures.push_back(random_picture(s[0], s[1], seed++));
    std::mt19937 gen(77);
    for (int i = 0; i < 12; ++i) {
        // The remainder plus 1 keeps the sizes from 1 to 300 and from 1 to 120, so a picture
        // without dots cannot come up.
        pictures.push_back(
            random_picture(1 + static_cast<int>(gen() % 300), 1 + static_cast<int>(gen() % 120), seed++));
    }
    return pictures;
}

std::string label(const pbm_picture& p)
{
    return std::to_string(p.width) + "x" + std::to_string(p.height);
}

int png_byte_at(const std::string& png, size_t i)
{
    // Through unsigned char, as a plain char may be signed and would give 0x89 as a negative
    // number. The index must lie within the file.
    return static_cast<unsigned char>(png[i]);
}

// ---- round trips ---------------------------------------------------------

TEST(ConverterRoundTrip, PbmToVekAndBackGivesThePbm)
{
    scratch_dir dir;
    for (const pbm_picture& p : sample_pictures()) {
        // What both directions must give. The program itself is fed p.rows with the stray bits
        // still set, so clearing them is part of the test.
        const std::string rows = masked(p.width, p.height, p.rows);
        const std::string vek = vek_file(p.width, p.height, rows);

        const run_result to_vek = dir.run("pbmtovek", {}, {p4(p.width, p.height, p.rows)});
        // The way back reads this output, so a failure ends the test here instead of causing a
        // second one below.
        ASSERT_EQ(to_vek.exit_code, 0) << label(p) << to_vek.err;
        // Small random pictures can turn out blank, the 1 x 1 one above all, so the warning has to
        // be worked out per picture.
        EXPECT_EQ(to_vek.err, warning_if_blank("pbmtovek", rows));
        ASSERT_EQ(to_vek.out, vek) << label(p);

        const run_result back = dir.run("vektopbm", {}, {to_vek.out});
        ASSERT_EQ(back.exit_code, 0) << label(p) << back.err;
        EXPECT_EQ(back.err, warning_if_blank("vektopbm", rows));
        EXPECT_EQ(back.out, p4(p.width, p.height, rows)) << label(p);
    }
}

TEST(ConverterRoundTrip, PlainPbmReadsAsTheRawOne)
{
    scratch_dir dir;
    uint32_t seed = 500;
    for (const pbm_picture& p : sample_pictures()) {
        // Leaves out the larger pictures, such as 200 x 150 with its 30000 dots, as plain PBM
        // spends at least one character on a dot.
        if (static_cast<long>(p.width) * p.height > 20000) continue;
        const run_result r = dir.run("pbmtovek", {}, {p1(p, seed++)});
        ASSERT_EQ(r.exit_code, 0) << label(p) << r.err;
        // The plain text names only real dots, while p.rows still has its random spare bits; these
        // must be masked before the two can agree.
        EXPECT_EQ(r.out, vek_file(p.width, p.height, masked(p.width, p.height, p.rows))) << label(p);
    }
}

TEST(ConverterRoundTrip, VekToPngAndBackGivesTheVekWithSpareBitsClear)
{
    scratch_dir dir;
    for (const pbm_picture& p : sample_pictures()) {
        // The VEK input keeps random spare bits; they are not part of it.
        const run_result png = dir.run("vektopng", {}, {vek_file(p.width, p.height, p.rows)});
        ASSERT_EQ(png.exit_code, 0) << label(p) << png.err;
        // Blankness is judged on masked rows: a picture whose only set bits are spare ones must
        // still bring the warning.
        EXPECT_EQ(png.err, warning_if_blank("vektopng", masked(p.width, p.height, p.rows)));
        // Guards the fixed offsets read next; past the end they would be invalid.
        ASSERT_GT(png.out.size(), 26u);
        EXPECT_EQ(png.out.substr(1, 3), "PNG");
        // The signature takes 8 bytes, the IHDR's length and type 8 more, and the two sizes
        // another 8, which puts the depth at 24 and the colour type at 25.
        EXPECT_EQ(png_byte_at(png.out, 24), 1) << "bit depth";
        EXPECT_EQ(png_byte_at(png.out, 25), 0) << "grayscale";

        const run_result back = dir.run("pngtovek", {}, {png.out});
        ASSERT_EQ(back.exit_code, 0) << label(p) << back.err;
        // The stray bits that went in do not come back, so the result equals the masked rows and
        // not the original VEK.
        EXPECT_EQ(back.out, vek_file(p.width, p.height, masked(p.width, p.height, p.rows))) << label(p);
    }
}

TEST(ConverterRoundTrip, FilesAndStandardInputAndDashReadAlike)
{
    scratch_dir dir;
    const pbm_picture p = random_picture(21, 5, 9);
    dir.write("in.pbm", p4(p.width, p.height, p.rows));
    // One expected result for every way of giving the input, so any difference comes from how the
    // bytes reached the program.
    const std::string expected = vek_file(p.width, p.height, masked(p.width, p.height, p.rows));
    EXPECT_EQ(dir.run("pbmtovek", {"in.pbm"}).out, expected);
    EXPECT_EQ(dir.run("pbmtovek", {"-"}, {dir.read("in.pbm")}).out, expected);
    EXPECT_EQ(dir.run("pbmtovek", {}, {dir.read("in.pbm")}).out, expected);
    // "--" ends the options: a file may be called "-h".
    dir.write("-h", dir.read("in.pbm"));
    // Without the "--" this argument would ask for the usage line.
    EXPECT_EQ(dir.run("pbmtovek", {"--", "-h"}).out, expected);

    // A pipe, and a redirected file that something has read from before.
    dir.write("junk_then.pbm", "junk\n" + dir.read("in.pbm"));
    // Run through a shell, because the pipe and the shared file position below need a second
    // process on the same input.
    const std::string program = program_command("pbmtovek");
    for (const std::string& command :
         {"cat in.pbm | " + program + " > out",
          "{ dd bs=5 count=1 of=/dev/null 2>/dev/null; " + program + "; } < junk_then.pbm > out"}) {
        // The directory is in single quotes and the command in double ones, so the commands above
        // must contain no double quotes.
        const std::string line = "cd '" + dir.path() + "' && bash -c \"" + command + "\"";
        ASSERT_EQ(std::system(line.c_str()), 0) << command;
        // In the second command dd takes exactly the 5 bytes of "junk\n" and leaves the shared
        // file position there. The converter must go on from that position; starting again at byte
        // 0 would meet "junk" and be refused.
        EXPECT_EQ(dir.read("out"), expected) << command;
    }
}

// The demo starts from demo/LOGO.png, a colour picture with transparency
// and faint halos, which must give the sample drawing demo/LOGO.VEK.
TEST(ConverterDemo, LogoPngGivesTheSampleDrawing)
{
    scratch_dir dir;
    // Joined to the path at compile time, so VEK_SOURCE_DIR has to be a string literal.
    const std::string demo = VEK_SOURCE_DIR "/demo/";
    const run_result r = dir.run("pngtovek", {demo + "LOGO.png"});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    std::ifstream in(demo + "LOGO.VEK", std::ios::binary);
    // Read in binary and whole. If the drawing could not be opened this would be empty, and the
    // comparison would fail, as a VEK has at least its header.
    const std::string drawing((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(r.out, drawing);
}

// ---- PBM reading ---------------------------------------------------------

struct pbm_case {
    // Names the case in a failure's message.
    const char* what;
    std::string input;
    // The size the VEK header must state.
    int width, height;
    std::string rows;   // the VEK rows expected
};

TEST(PbmtovekReading, HeaderFormsTheFormatAllows)
{
    // Most cases are the 3 x 2 picture "#.#" over ".#.": 101 and 010 in the top bits make 0xA0 and
    // 0x40. With pad bits set these are 0xBF and 0x5F, and the mask 0xE0 brings them back. In the
    // largest picture 9999 = 1249 * 8 + 7, so the last byte keeps seven dots and is 0xFE.
    const pbm_case cases[] = {
        {"comments in the header", "P4\n# made by hand\n3 # width\n# height next\n2\n\xA0\x40", 3, 2, "\xA0\x40"},
        {"CR LF line ends", "P4\r\n3 2\r\xA0\x40", 3, 2, "\xA0\x40"},
        {"tabs and form feeds", "P4\t3\f2\v\xA0\x40", 3, 2, "\xA0\x40"},
        {"a comment right after the height ends the header", "P4 3 2#x\n\xA0\x40", 3, 2, "\xA0\x40"},
        {"a comment ending in CR", "P4 3 2#x\r\xA0\x40", 3, 2, "\xA0\x40"},
        {"rows that begin with a white space byte", "P4 8 2\n\n\r", 8, 2, "\n\r"},
        {"rows that begin with a hash byte", "P4 8 1 #", 8, 1, "#"},
        {"pad bits cleared", "P4 3 2\n\xBF\x5F", 3, 2, "\xA0\x40"},
        {"bytes after the picture ignored", "P4 3 1\n\x80P4 3 1\n\xFF", 3, 1, "\x80"},
        {"a comment ends a number", "P4 12#c\n3\n\xFF\xF0\xFF\xF0\xFF\xF0", 12, 3, "\xFF\xF0\xFF\xF0\xFF\xF0"},
        {"leading zeros", "P4 0003 02\n\xA0\x40", 3, 2, "\xA0\x40"},
        {"plain, digits run together", "P1 3 2 101010", 3, 2, "\xA0\x40"},
        {"plain, comments among the dots", "P1\n3 2\n1 0 # row 0\n1\n0#x\n1 0", 3, 2, "\xA0\x40"},
        {"plain, bytes after the picture ignored", "P1 1 1 1 junk", 1, 1, "\x80"},
        {"the largest picture", "P4 9999 1\n" + std::string(1250, '\xFF'), 9999, 1, std::string(1249, '\xFF') + "\xFE"},
    };
    scratch_dir dir;
    for (const pbm_case& c : cases) {
        const run_result r = dir.run("pbmtovek", {}, {c.input});
        EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
        // No case here is blank, so even a warning would be wrong.
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.out, vek_file(c.width, c.height, c.rows)) << c.what;
    }
}

// A PAM header of the fields given, in that order, and its rows.
std::string pam(const std::string& fields, const std::string& rows)
{
    // Each field must bring its own line end. ENDHDR is followed by one newline, and the samples
    // begin right after it.
    return "P7\n" + fields + "ENDHDR\n" + rows;
}

// Shared with the bad input cases, which cut short or spoil the rows under this same good header.
const std::string BW_3X2 = "WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n";

// 0 is black in a PAM: the rows of the 3 x 2 picture "#.#" ".#.".
const std::string BW_3X2_ROWS = std::string("\0\1\0\1\0\1", 6);

TEST(PbmtovekReading, PamOfBlackAndWhite)
{
    // Pairs of sample and alpha. The samples alone read 0 1 0, 1 0 1, the same picture as
    // BW_3X2_ROWS; the fifth dot has alpha 0 and is still on. The length is given because the text
    // begins with a zero byte, which would otherwise end it.
    const std::string alpha_rows = std::string("\0\1\1\0\0\1\1\1\0\0\1\0", 12);
    // A sample is a whole byte and 0 means black, the reverse of a PBM bit. So 9999 zero samples
    // give all dots on: 1249 bytes of 0xFF and a last one of 0xFE.
    const pbm_case cases[] = {
        {"BLACKANDWHITE", pam(BW_3X2, BW_3X2_ROWS), 3, 2, "\xA0\x40"},
        {"GRAYSCALE of MAXVAL 1", pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE GRAYSCALE\n", BW_3X2_ROWS), 3, 2,
         "\xA0\x40"},
        {"BLACKANDWHITE_ALPHA: the alpha does not count",
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\n", alpha_rows), 3, 2, "\xA0\x40"},
        {"GRAYSCALE_ALPHA", pam("WIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 1\nTUPLTYPE GRAYSCALE_ALPHA\n", alpha_rows), 3, 2,
         "\xA0\x40"},
        {"fields in any order, comments, blank lines, blanks around",
         pam("# made by hand\nTUPLTYPE   BLACKANDWHITE  \n\n  MAXVAL 1\nDEPTH\t1\nHEIGHT 2\n#\nWIDTH 3\n", BW_3X2_ROWS),
         3, 2, "\xA0\x40"},
        {"CR LF line ends",
         "P7\r\nWIDTH 3\r\nHEIGHT 2\r\nDEPTH 1\r\nMAXVAL 1\r\nTUPLTYPE BLACKANDWHITE\r\nENDHDR\n" + BW_3X2_ROWS, 3, 2,
         "\xA0\x40"},
        {"bytes after the picture ignored", pam(BW_3X2, BW_3X2_ROWS + "P7\n\xFF"), 3, 2, "\xA0\x40"},
        {"leading zeros", pam("WIDTH 0003\nHEIGHT 02\nDEPTH 01\nMAXVAL 001\nTUPLTYPE BLACKANDWHITE\n", BW_3X2_ROWS), 3,
         2, "\xA0\x40"},
        {"the largest picture",
         pam("WIDTH 9999\nHEIGHT 1\nDEPTH 1\nMAXVAL 1\nTUPLTYPE GRAYSCALE\n", std::string(9999, '\0')), 9999, 1,
         std::string(1249, '\xFF') + "\xFE"},
    };
    scratch_dir dir;
    for (const pbm_case& c : cases) {
        const run_result r = dir.run("pbmtovek", {}, {c.input});
        EXPECT_EQ(r.exit_code, 0) << c.what << ": " << r.err;
        EXPECT_EQ(r.err, "") << c.what;
        EXPECT_EQ(r.out, vek_file(c.width, c.height, c.rows)) << c.what;
    }
}

// ---- VEK reading ---------------------------------------------------------

TEST(VektopbmReading, HeaderFormsTheSuiteWrites)
{
    scratch_dir dir;
    std::string zero_filled = vek_file(3, 2, "\xA0\x40");
    // The first nine characters are the two sizes of four and the x between them; the replacement
    // has the same length, so the rest of the header stays in place.
    zero_filled.replace(0, 9, "0003x0002");
    std::string no_eof_byte = vek_file(3, 2, "\xA0\x40");
    // The last byte of the 32-byte header; the rows begin at 32.
    no_eof_byte[31] = '\0';
    const std::pair<const char*, std::string> cases[] = {
        {"sizes with zeros in front", zero_filled},
        {"byte 31 not 0x1A, as the transform tools accept", no_eof_byte},
        {"bytes after the last row", vek_file(3, 2, "\xA0\x40") + "more"},
        {"spare bits set", vek_file(3, 2, "\xBF\x5F")},
    };
    for (const auto& [what, input] : cases) {
        const run_result r = dir.run("vektopbm", {}, {input});
        EXPECT_EQ(r.exit_code, 0) << what << ": " << r.err;
        // One result for all the cases: the zeros, the changed last byte, the extra bytes and the
        // spare bits (0xBF and 0x5F) must leave no trace in the PBM.
        EXPECT_EQ(r.out, p4(3, 2, "\xA0\x40")) << what;
    }
}

// ---- PNG reading ---------------------------------------------------------

struct png_kind {
    int colour_type;
    int bit_depth;
};

// The fifteen pairs the PNG standard allows. Depths below 8 exist only for gray and palette
// pictures, and 16 does not exist for a palette.
const png_kind every_png_kind[] = {
    {PNG_COLOR_TYPE_GRAY, 1},        {PNG_COLOR_TYPE_GRAY, 2},       {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},        {PNG_COLOR_TYPE_GRAY, 16},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8},
    {PNG_COLOR_TYPE_GRAY_ALPHA, 16}, {PNG_COLOR_TYPE_RGB, 8},        {PNG_COLOR_TYPE_RGB, 16},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8},   {PNG_COLOR_TYPE_RGB_ALPHA, 16}, {PNG_COLOR_TYPE_PALETTE, 1},
    {PNG_COLOR_TYPE_PALETTE, 2},     {PNG_COLOR_TYPE_PALETTE, 4},    {PNG_COLOR_TYPE_PALETTE, 8},
};

std::string kind_label(const png_fixture& f)
{
    // Tells the fixtures of a loop apart in a failure's message.
    return "colour type " + std::to_string(f.colour_type) + ", depth " + std::to_string(f.bit_depth) +
           (f.interlaced ? ", interlaced" : "");
}

// Runs pngtovek on the fixture and compares it with expected_vek. The arguments and the three
// values say the same thing twice, once for the program and once for the expectation, so a caller
// must keep them in step: {"-threshold", "0.3", "-invert"} goes with 0.3f and true.
void expect_reading(const scratch_dir& dir, const png_fixture& f, float threshold, bool invert,
                    const std::vector<std::string>& args, bool alpha = false)
{
    const run_result r = dir.run("pngtovek", args, {encode_fixture(f)});
    const std::string expected = expected_vek(f, threshold, invert, alpha);
    // Leaves only this helper on failure; the calling test goes on with its next fixture.
    ASSERT_EQ(r.exit_code, 0) << kind_label(f) << ": " << r.err;
    // The search starts at 32 to pass over the header, which is never all zeros. No other byte
    // after it means no dot.
    const bool blank = expected.find_first_not_of('\0', 32) == std::string::npos;
    // A blank result is no failure: the exit code stays 0 and the text to expect depends on
    // whether -alpha was given.
    EXPECT_EQ(r.err, blank ? (alpha ? PNGTOVEK_ALPHA_BLANK : PNGTOVEK_BLANK) : "") << kind_label(f);
    EXPECT_EQ(r.out, expected) << kind_label(f) << " threshold " << threshold << (invert ? " inverted" : "")
                               << (alpha ? " by alpha" : "");
}

TEST(PngtovekReading, EveryColourTypeAndDepth)
{
    scratch_dir dir;
    uint32_t seed = 100;
    for (const png_kind& k : every_png_kind) {
        for (bool interlaced : {false, true}) {
            // At 37 dots a row fills four bytes and five bits of a fifth, so spare bits are tested
            // too. With both ways of interlacing and the three runs below, the loops make 90 runs.
            const png_fixture f = random_png(37, 23, k.colour_type, k.bit_depth, interlaced, seed++);
            expect_reading(dir, f, 0.5f, false, {});
            expect_reading(dir, f, 0.3f, true, {"-threshold", "0.3", "-invert"});
            // The value joined by an equals sign must read as the separate argument does.
            expect_reading(dir, f, 0.77f, false, {"-threshold=0.77"});
        }
    }
}

TEST(PngtovekReading, TransparencyIsCompositedOverWhite)
{
    scratch_dir dir;
    // A fully transparent black is white: no dot.
    png_fixture clear = random_png(2, 1, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 1);
    // Red, green, blue and alpha of two dots: a clear black and an opaque black.
    clear.samples = {0, 0, 0, 0, 0, 0, 0, 255};
    expect_reading(dir, clear, 0.5f, false, {});
    // States the bytes outright. Over white the first dot is white and the second stays black, so
    // the bits are 01 and the row is 0x40.
    EXPECT_EQ(dir.run("pngtovek", {}, {encode_fixture(clear)}).out, vek_file(2, 1, "\x40"));

    png_fixture palette = random_png(40, 9, PNG_COLOR_TYPE_PALETTE, 8, false, 2, 200);
    palette.palette_alpha = std::vector<uint8_t>(150);
    // Multiplying by 37 spreads the values, cut to a byte: entry 6 gets 222 and entry 7 gets 259 -
    // 256 = 3. A palette entry from 150 up has no alpha value and is opaque under the PNG
    // standard.
    for (size_t i = 0; i < palette.palette_alpha.size(); ++i) palette.palette_alpha[i] = static_cast<uint8_t>(i * 37);
    expect_reading(dir, palette, 0.5f, false, {});

    png_fixture gray = random_png(40, 9, PNG_COLOR_TYPE_GRAY, 8, true, 3);
    gray.has_trns_colour = true;
    // Taken from a sample of the picture, so at least that dot is transparent. A gray picture uses
    // only the first of the three values.
    gray.trns[0] = gray.samples[5];
    expect_reading(dir, gray, 0.5f, false, {});

    png_fixture low = random_png(40, 9, PNG_COLOR_TYPE_GRAY, 2, false, 4);
    low.has_trns_colour = true;
    // Makes black itself the clear colour: the level that would surely give a dot now counts as
    // white.
    low.trns[0] = 0;
    expect_reading(dir, low, 0.5f, false, {});

    png_fixture rgb = random_png(40, 9, PNG_COLOR_TYPE_RGB, 16, false, 5);
    rgb.has_trns_colour = true;
    // The red, green and blue of dot 7. The colour is clear only where all three match, so they
    // must come from the same dot.
    for (int i = 0; i < 3; ++i) rgb.trns[i] = rgb.samples[3 * 7 + i];
    expect_reading(dir, rgb, 0.5f, false, {});
}

// A logo on a transparent background: the opacity alone makes the dots,
// whatever the colour, from an alpha channel, a palette's alpha or a tRNS
// colour; a picture without alpha is opaque everywhere.
TEST(PngtovekReading, AlphaTakesTheOpacityAlone)
{
    scratch_dir dir;
    uint32_t seed = 700;
    std::vector<png_fixture> fixtures;
    for (const png_kind& k : every_png_kind) {
        // Interlacing alternates with the seed, starting with it on at 700, so both layouts occur
        // without doubling the runs.
        fixtures.push_back(random_png(29, 11, k.colour_type, k.bit_depth, seed % 2 == 0, seed));
        ++seed;
    }
    png_fixture palette = random_png(40, 9, PNG_COLOR_TYPE_PALETTE, 8, false, seed++, 200);
    // The same spread of alpha values as in the test above, for 150 entries.
    for (int i = 0; i < 150; ++i) palette.palette_alpha.push_back(static_cast<uint8_t>(i * 37));
    fixtures.push_back(palette);
    png_fixture gray = random_png(40, 9, PNG_COLOR_TYPE_GRAY, 4, true, seed++);
    gray.has_trns_colour = true;
    // A real sample again, so that the clear colour does occur in the picture.
    gray.trns[0] = gray.samples[5];
    fixtures.push_back(gray);
    png_fixture rgb = random_png(40, 9, PNG_COLOR_TYPE_RGB, 8, false, seed++);
    rgb.has_trns_colour = true;
    for (int i = 0; i < 3; ++i) rgb.trns[i] = rgb.samples[3 * 7 + i];
    fixtures.push_back(rgb);
    // White on clear: all white, so only the alpha tells the logo.
    png_fixture white = random_png(16, 2, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, seed++);
    // Steps over gray and alpha pairs and sets only the gray, leaving the alpha random.
    for (size_t i = 0; i < white.samples.size(); i += 2) white.samples[i] = 255;
    fixtures.push_back(white);
    for (const png_fixture& f : fixtures) {
        expect_reading(dir, f, 0.5f, false, {"-alpha"}, true);
        expect_reading(dir, f, 0.9f, true, {"-a", "-threshold", "0.9", "-invert"}, true);
        // The two ends of the range. At 0 every opacity is enough, so every dot is on; at 1 in the
        // next line only the full opacity does.
        expect_reading(dir, f, 0.0f, false, {"-threshold=0", "--alpha"}, true);
        expect_reading(dir, f, 1.0f, false, {"-alpha", "-threshold", "1"}, true);
    }
    // Alpha 128 is at least 0.5 of opaque, 127 is not.
    png_fixture half = random_png(2, 1, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 1);
    // 128 / 255 is about 0.502 and 127 / 255 about 0.498. The colours are chosen against the
    // result: the white dot is on and the black one off, so a reading by colour could not give
    // 0x80.
    half.samples = {255, 128, 0, 127};
    EXPECT_EQ(dir.run("pngtovek", {"-alpha"}, {encode_fixture(half)}).out, vek_file(2, 1, "\x80"));
    // The same white logo read by colour has no dot, which shows that the option made the
    // difference above.
    EXPECT_EQ(dir.run("pngtovek", {}, {encode_fixture(white)}).err, PNGTOVEK_BLANK);
}

TEST(PngtovekReading, ThresholdIsAFractionOfWhiteComparedAsPamthresholdDoes)
{
    // Every gray level once: the dots that are on are exactly the levels
    // whose fraction of 255 is below the threshold in single precision.
    png_fixture ramp = random_png(256, 1, PNG_COLOR_TYPE_GRAY, 8, false, 1);
    // The sample equals its column, so the count of dots on is the count of levels below the
    // threshold.
    for (int g = 0; g < 256; ++g) ramp.samples[g] = static_cast<uint16_t>(g);
    scratch_dir dir;
    // At 0.2 level 51 is exactly the threshold and stays off, leaving 0 to 50, which is 51 dots.
    // At 1 white itself stays off, which leaves 255. 0.50196079 lies just above 128 / 255 but
    // rounds to the same float, so level 128 stays off; in double precision it would come on and
    // give 129.
    const struct {
        const char* text;
        int dots_on;
    } cases[] = {{"0", 0},       {"0.2", 51}, {"0.5", 128}, {"0.50196079", 128},
                 {"0.502", 129}, {"1", 255},  {"1.0", 255}, {"5e-1", 128}};
    for (const auto& c : cases) {
        // Narrowed to float to match the single precision of the comparison; a double here would
        // move the boundary cases.
        const float f = static_cast<float>(std::strtod(c.text, nullptr));
        expect_reading(dir, ramp, f, false, {"-threshold", c.text});
        const std::string out = dir.run("pngtovek", {"-threshold", c.text}, {encode_fixture(ramp)}).out;
        int on = 0;
        // Counts set bits after the header; 256 dots fill their bytes, so no spare bit can be
        // counted. The cast keeps a byte such as 0xFF from being extended with sign bits, which
        // would add to the count.
        for (size_t i = 32; i < out.size(); ++i) on += __builtin_popcount(static_cast<unsigned char>(out[i]));
        EXPECT_EQ(on, c.dots_on) << c.text;
    }
}

TEST(PngtovekReading, OptionSpellings)
{
    const png_fixture f = random_png(19, 7, PNG_COLOR_TYPE_RGB, 8, false, 42);
    scratch_dir dir;
    dir.write("in.png", encode_fixture(f));
    const std::string expected = expected_vek(f, 0.25f, true);
    // One dash or two, a shortened name, the value after an equals sign or as the next argument,
    // and options after the file name all have to mean the same.
    const std::vector<std::vector<std::string>> spellings = {
        {"-threshold", "0.25", "-invert", "in.png"},
        {"--threshold=0.25", "--invert", "in.png"},
        {"-t", "0.25", "-i", "in.png"},
        {"in.png", "-inv", "-thr=0.25"},
        {"-invert", "-threshold", "0.25", "-"},
    };
    for (const auto& args : spellings) {
        // The picture is on standard input in every run, but only the spelling that ends in "-"
        // names it as the input; the others name the file.
        const run_result r = dir.run("pngtovek", args, {dir.read("in.png")});
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.out, expected) << testing::PrintToString(args);
    }
}

// A result with no dot on is written as ever and said on standard error,
// exit code 0; bits beyond the right edge are no dots.
TEST(ConverterWarnings, ABlankResultIsSaidOnStandardError)
{
    scratch_dir dir;
    png_fixture white = random_png(9, 2, PNG_COLOR_TYPE_GRAY, 8, false, 1);
    for (uint16_t& v : white.samples) v = 255;
    png_fixture clear = random_png(9, 2, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, 2);
    // Every fourth sample is the alpha. The colours stay random, so only the opacity makes this
    // picture blank.
    for (size_t i = 3; i < clear.samples.size(); i += 4) clear.samples[i] = 0;
    const std::string blank_vek = vek_file(9, 2, std::string(4, '\0'));
    // At width 9 the second byte of a row holds one dot in its top bit, so 0x7F and 0x01 set spare
    // bits only. The length is given because the text begins with a zero byte.
    const std::string spare_bits_vek = vek_file(9, 2, std::string("\x00\x7F\x00\x01", 4));
    const std::string pbm = p4(9, 2, std::string(4, '\0'));
    // Inverting a blank picture turns on nine dots a row, 0xFF and 0x80, without touching the
    // spare bits, and then no warning may come.
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string input;
        // Empty means that the output is not compared, as for the PNG.
        std::string out;
        std::string err;
    } cases[] = {
        {"pbmtovek", {}, p4(9, 2, std::string("\x00\x7F\x00\x3F", 4)), blank_vek, warning_if_blank("pbmtovek", "")},
        {"pbmtovek", {}, "P1 2 1 0 1", vek_file(2, 1, "\x40"), ""},
        {"vektopbm", {}, spare_bits_vek, pbm, warning_if_blank("vektopbm", "")},
        {"vektopng", {}, spare_bits_vek, "", warning_if_blank("vektopng", "")},
        {"pngtovek", {}, encode_fixture(white), blank_vek, PNGTOVEK_BLANK},
        {"pngtovek", {"-alpha"}, encode_fixture(clear), blank_vek, PNGTOVEK_ALPHA_BLANK},
        {"pngtovek", {"-invert"}, encode_fixture(white), vek_file(9, 2, "\xFF\x80\xFF\x80"), ""},
        {"pngtovek", {"-alpha", "-invert"}, encode_fixture(clear), vek_file(9, 2, "\xFF\x80\xFF\x80"), ""},
    };
    for (const auto& c : cases) {
        const run_result r = dir.run(c.program, c.args, {c.input});
        const std::string what = std::string(c.program) + " " + testing::PrintToString(c.args);
        EXPECT_EQ(r.exit_code, 0) << what;
        EXPECT_EQ(r.err, c.err) << what;
        if (!c.out.empty()) {
            EXPECT_EQ(r.out, c.out) << what;
        }
    }
    const run_result png = dir.run("vektopng", {}, {spare_bits_vek});
    // Checks the PNG that the table left out, by its dots: read back it must be the blank VEK.
    EXPECT_EQ(dir.run("pngtovek", {}, {png.out}).out, blank_vek);
}

// ---- usage and bad input -------------------------------------------------

TEST(ConverterCommandLine, HelpPrintsTheUsageLine)
{
    const std::pair<const char*, const char*> usage[] = {
        {"pbmtovek", "usage: pbmtovek [pbmfile]\n"},
        {"vektopbm", "usage: vektopbm [vekfile]\n"},
        {"pngtovek", "usage: pngtovek [-threshold F] [-invert] [-alpha] [pngfile]\n"},
        {"vektopng", "usage: vektopng [vekfile]\n"},
    };
    scratch_dir dir;
    for (const auto& [program, line] : usage) {
        // Shortened names and one or two dashes are all accepted; three dashes are refused among
        // the bad cases below.
        for (const char* h : {"-h", "-help", "--help", "--h"}) {
            const run_result r = dir.run(program, {h});
            EXPECT_EQ(r.exit_code, 0) << program << " " << h;
            EXPECT_EQ(r.out, line) << program << " " << h;
            // Help that was asked for goes to standard output with exit code 0, while the same
            // usage text in an error goes to standard error.
            EXPECT_EQ(r.err, "") << program << " " << h;
        }
    }
}

struct bad_case {
    const char* program;
    std::vector<std::string> args;
    // Given on standard input even when the arguments name a file.
    std::string input;
    std::string message;   // the whole of standard error
};

std::string vek_with_word(const std::string& word)
{
    std::string h = vek_file(8, 1, "\xFF");
    // The word follows the nine characters of the sizes and one blank. A replacement must also be
    // 14 long, or the rest of the header would move and the case would test something else.
    h.replace(10, 14, word);
    return h;
}

std::string vek_with_sizes(const std::string& sizes)
{
    std::string h = vek_file(8, 1, "\xFF");
    // The text must be nine characters, four for a size, one for the separator and four for the
    // other size, to keep the header at 32 bytes.
    h.replace(0, 9, sizes);
    return h;
}

// The refusal of a PAM that is not black and white, around its fields.
const std::string PAM_KIND = "cannot read a PAM of TUPLTYPE ";
// Follows the TUPLTYPE, DEPTH and MAXVAL the program read, and closes the line.
const std::string PAM_KINDS = ", only BLACKANDWHITE or GRAYSCALE with MAXVAL 1 and DEPTH 1 (DEPTH 2 with _ALPHA)\n";

// Gathers the cases in three steps: a fixed table for pbmtovek and pngtovek, the refused
// thresholds, and one set of VEK cases made for both programs that read them. The test needs a
// directory named adir to exist before it runs these.
std::vector<bad_case> bad_cases()
{
    // Added to errors in the arguments only; an error in a file's content or in opening it has no
    // usage text.
    const std::string pbm_usage = "; usage: pbmtovek [pbmfile]\n";
    const std::string png_usage = "; usage: pngtovek [-threshold F] [-invert] [-alpha] [pngfile]\n";
    // The byte counts follow from the sizes: 9 x 2 raw dots need 2 * 2 = 4 bytes, and a PAM of 3 x
    // 2 with DEPTH 2 needs 12, one byte a sample. The sizes of 23 and 30 digits exceed 64 bits and
    // must be reported as too large, not wrap to a small number. Where a size is refused and no
    // rows follow, the message must still be about the size, so it is checked before the rows.
    std::vector<bad_case> cases = {
        {"pbmtovek", {}, "", "pbmtovek: empty input, not a PBM file\n"},
        {"pbmtovek", {}, "P", "pbmtovek: not a PBM or PAM file (it does not begin with P1, P4 or P7)\n"},
        {"pbmtovek",
         {},
         std::string("P5\n1 1\n255\n\0", 12),
         "pbmtovek: not a PBM or PAM file (it does not begin with P1, P4 or P7)\n"},
        {"pbmtovek", {}, "p4 1 1\n\x80", "pbmtovek: not a PBM or PAM file (it does not begin with P1, P4 or P7)\n"},
        {"pbmtovek", {}, "P4", "pbmtovek: truncated PBM header: the width is missing\n"},
        {"pbmtovek", {}, "P4 3 # no height", "pbmtovek: truncated PBM header: the height is missing\n"},
        {"pbmtovek", {}, "P4 x 3\n", "pbmtovek: bad PBM header: the width is not a number\n"},
        {"pbmtovek", {}, "P4 3 -2\n", "pbmtovek: bad PBM header: the height is not a number\n"},
        {"pbmtovek",
         {},
         "P4 10000 1\n" + std::string(1250, '\0'),
         "pbmtovek: the PBM picture is wider than 9999 dots, more than a VEK picture can hold\n"},
        {"pbmtovek",
         {},
         "P4 99999999999999999999999 1\n",
         "pbmtovek: the PBM picture is wider than 9999 dots, more than a VEK picture can hold\n"},
        {"pbmtovek",
         {},
         "P1 1 10000\n",
         "pbmtovek: the PBM picture is higher than 9999 dots, more than a VEK picture can hold\n"},
        {"pbmtovek", {}, "P4 0 1\n", "pbmtovek: the PBM picture has no dots (0 x 1)\n"},
        {"pbmtovek", {}, "P1 2 0\n", "pbmtovek: the PBM picture has no dots (2 x 0)\n"},
        {"pbmtovek", {}, "P4 3 2", "pbmtovek: truncated PBM file: no rows after the header\n"},
        {"pbmtovek", {}, "P4 3 2#comment", "pbmtovek: truncated PBM file: no rows after the header\n"},
        {"pbmtovek", {}, "P4 3 2x\x80\x80", "pbmtovek: bad PBM header: 'x' after the height\n"},
        {"pbmtovek", {}, "P4 3 2\x01\x80\x80", "pbmtovek: bad PBM header: byte 0x01 after the height\n"},
        {"pbmtovek",
         {},
         "P4 9 2\n\xFF\x80\xFF",
         "pbmtovek: truncated PBM file: 9 x 2 dots need 4 bytes of rows, only 3 are there\n"},
        {"pbmtovek",
         {},
         "P4 9 2\n",
         "pbmtovek: truncated PBM file: 9 x 2 dots need 4 bytes of rows, only 0 are there\n"},
        {"pbmtovek", {}, "P1 2 2 0 1 0", "pbmtovek: truncated PBM file: the rows end after 3 of 4 dots\n"},
        {"pbmtovek",
         {},
         "P1 2 2 0 1 0 # the last dot is missing\n",
         "pbmtovek: truncated PBM file: the rows end after 3 of 4 dots\n"},
        {"pbmtovek", {}, "P1 2 1 0 2", "pbmtovek: bad plain PBM rows: '2' where a 0 or 1 belongs\n"},
        {"pbmtovek", {}, "P1 2 1 0\xFF", "pbmtovek: bad plain PBM rows: byte 0xFF where a 0 or 1 belongs\n"},
        {"pbmtovek", {}, "P7", "pbmtovek: bad PAM header: no white space after P7\n"},
        {"pbmtovek", {}, "P7x\n", "pbmtovek: bad PAM header: no white space after P7\n"},
        {"pbmtovek", {}, "P7\nWIDTH 3\nHEIGHT 2\n", "pbmtovek: truncated PAM header: no ENDHDR line\n"},
        {"pbmtovek", {}, "P7\n" + std::string(300, 'W'), "pbmtovek: bad PAM header: a line longer than 256 bytes\n"},
        {"pbmtovek", {}, pam("WIDTH 3\nwidth 3\n", ""), "pbmtovek: bad PAM header: an unknown line 'width'\n"},
        {"pbmtovek", {}, pam("WIDTH 3x\n", ""), "pbmtovek: bad PAM header: the WIDTH '3x' is not a number\n"},
        {"pbmtovek", {}, pam("WIDTH\n", ""), "pbmtovek: bad PAM header: the WIDTH '' is not a number\n"},
        {"pbmtovek", {}, pam("HEIGHT -2\n", ""), "pbmtovek: bad PAM header: the HEIGHT '-2' is not a number\n"},
        {"pbmtovek",
         {},
         pam("HEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE GRAYSCALE\n", ""),
         "pbmtovek: bad PAM header: no WIDTH line\n"},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nTUPLTYPE GRAYSCALE\n", ""),
         "pbmtovek: bad PAM header: no MAXVAL line\n"},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\n", std::string(6, '\0')),
         "pbmtovek: " + PAM_KIND + "'GRAYSCALE', DEPTH 1, MAXVAL 255" + PAM_KINDS},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 3\nMAXVAL 1\nTUPLTYPE RGB\n", std::string(18, '\0')),
         "pbmtovek: " + PAM_KIND + "'RGB', DEPTH 3, MAXVAL 1" + PAM_KINDS},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE\n", std::string(12, '\0')),
         "pbmtovek: " + PAM_KIND + "'BLACKANDWHITE', DEPTH 2, MAXVAL 1" + PAM_KINDS},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACKANDWHITE_ALPHA\n", std::string(6, '\0')),
         "pbmtovek: " + PAM_KIND + "'BLACKANDWHITE_ALPHA', DEPTH 1, MAXVAL 1" + PAM_KINDS},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE BLACK\nTUPLTYPE ANDWHITE\n", ""),
         "pbmtovek: " + PAM_KIND + "'BLACK ANDWHITE', DEPTH 1, MAXVAL 1" + PAM_KINDS},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\n", ""),
         "pbmtovek: " + PAM_KIND + "'', DEPTH 1, MAXVAL 1" + PAM_KINDS},
        {"pbmtovek",
         {},
         pam("WIDTH 0\nHEIGHT 2\nDEPTH 1\nMAXVAL 1\nTUPLTYPE GRAYSCALE\n", ""),
         "pbmtovek: the PAM picture has no dots (0 x 2)\n"},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 123456789012345678901234567890\nDEPTH 1\nMAXVAL 1\nTUPLTYPE GRAYSCALE\n", ""),
         "pbmtovek: the PAM picture is higher than 9999 dots, more than a VEK picture can hold\n"},
        {"pbmtovek",
         {},
         pam(BW_3X2, BW_3X2_ROWS.substr(0, 5)),
         "pbmtovek: truncated PAM file: 3 x 2 dots need 6 bytes of rows, only 5 are there\n"},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 1\nTUPLTYPE GRAYSCALE_ALPHA\n", ""),
         "pbmtovek: truncated PAM file: 3 x 2 dots need 12 bytes of rows, only 0 are there\n"},
        {"pbmtovek",
         {},
         pam(BW_3X2, std::string("\0\1\2\1\0\1", 6)),
         "pbmtovek: bad PAM rows: a sample of 2 where the MAXVAL is 1\n"},
        {"pbmtovek",
         {},
         pam("WIDTH 3\nHEIGHT 2\nDEPTH 2\nMAXVAL 1\nTUPLTYPE GRAYSCALE_ALPHA\n", std::string(11, '\0') + "\xFF"),
         "pbmtovek: bad PAM rows: a sample of 255 where the MAXVAL is 1\n"},
        {"pbmtovek", {"missing.pbm"}, "", "pbmtovek: cannot open 'missing.pbm': No such file or directory\n"},
        {"pbmtovek",
         {"no/such/dir/x.pbm"},
         "",
         "pbmtovek: cannot open 'no/such/dir/x.pbm': No such file or directory\n"},
        {"pbmtovek", {"adir"}, "", "pbmtovek: error reading 'adir': Is a directory\n"},
        {"pbmtovek", {"a.pbm", "b.pbm"}, "", "pbmtovek: too many arguments: 'b.pbm'" + pbm_usage},
        {"pbmtovek", {"-", "-"}, "", "pbmtovek: too many arguments: '-'" + pbm_usage},
        {"pbmtovek", {"-x"}, "", "pbmtovek: unknown option '-x'" + pbm_usage},
        {"pbmtovek", {"---h"}, "", "pbmtovek: unknown option '---h'" + pbm_usage},
        {"pbmtovek", {"-threshold", "0.5"}, "", "pbmtovek: unknown option '-threshold'" + pbm_usage},
        {"pbmtovek", {"-h=1"}, "", "pbmtovek: option '-h=1' takes no value" + pbm_usage},
        {"pngtovek", {}, "", "pngtovek: empty input, not a PNG file\n"},
        {"pngtovek", {}, "GIF89a......", "pngtovek: not a PNG file (no PNG signature)\n"},
        {"pngtovek", {}, "\x89PNG", "pngtovek: not a PNG file (no PNG signature)\n"},
        {"pngtovek", {}, "\x89PNG\r\n\x1a\n", "pngtovek: bad PNG file: the file ends too early\n"},
        {"pngtovek", {"-threshold"}, "", "pngtovek: option '-threshold' needs a value" + png_usage},
        {"pngtovek", {"-invert=yes"}, "", "pngtovek: option '-invert=yes' takes no value" + png_usage},
        {"pngtovek", {"-alpha=1"}, "", "pngtovek: option '-alpha=1' takes no value" + png_usage},
        {"pngtovek", {"-thresholds", "1"}, "", "pngtovek: unknown option '-thresholds'" + png_usage},
        {"pngtovek", {"-", "x.png"}, "", "pngtovek: too many arguments: 'x.png'" + png_usage},
    };
    // Out of range, not a number, with something after the number, or empty. A nan fails every
    // comparison, so a test for below 0 or above 1 would let it pass. 1.0000001 is still above 1
    // when rounded to a float. The input is empty here, so the threshold must be refused before
    // the input is looked at.
    for (const char* t : {"2", "-0.1", "abc", "", "0.5x", " ", "nan", "inf", "1.0000001"}) {
        cases.push_back({"pngtovek",
                         {"-threshold", t},
                         "",
                         std::string("pngtovek: the threshold must be a fraction from 0 to 1, not '") + t + "'\n"});
    }
    // Both programs must refuse a bad VEK in the same words after their own name.
    for (const char* program : {"vektopbm", "vektopng"}) {
        const std::string p = program;
        cases.push_back({program, {}, "", p + ": empty input, not a VEK file\n"});
        // One byte short of a header, the longest input that still fails by its length.
        cases.push_back(
            {program, {}, vek_header(8, 1).substr(0, 31), p + ": not a VEK file (shorter than the 32-byte header)\n"});
        cases.push_back({program, {}, "P4\n8 1\n\xFF", p + ": not a VEK file (shorter than the 32-byte header)\n"});
        // Differs from a good header in the case of one letter, so the word must match exactly.
        cases.push_back(
            {program, {}, vek_with_word("vekrasterplane"), p + ": not a VEK file (no Vekrasterplane header)\n"});
        std::string four_spaces = vek_file(8, 1, "\xFF");
        // Takes out one of the five blanks after the word, and the next line puts a byte back at
        // 31. The length and the 0x1A at byte 31 are as before, so only the spacing can cause the
        // refusal.
        four_spaces.erase(24, 1);
        four_spaces.insert(31, "\x1a");
        cases.push_back({program, {}, four_spaces, p + ": not a VEK file (no Vekrasterplane header)\n"});
        // A sign, a size of blanks alone, another separator, a blank inside a number, and letters.
        // A lenient number reader would take several of these, such as the plus sign.
        for (const char* sizes :
             {"  -8x  10", "    x  48", "  64y  48", "  64x    ", " +64x  48", "  6 x  48", "abcdx  48"}) {
            cases.push_back({program,
                             {},
                             vek_with_sizes(sizes),
                             p + ": bad VEK header: the size text is not two sizes from 0 to 9999\n"});
        }
        // 64 dots are 8 bytes a row, and 8 * 48 = 384.
        cases.push_back({program,
                         {},
                         vek_file(64, 48, std::string(100, '\x55')),
                         p + ": truncated VEK file: 64 x 48 dots need 384 bytes of rows, only 100 are there\n"});
        cases.push_back({program,
                         {},
                         vek_header(9, 2),
                         p + ": truncated VEK file: 9 x 2 dots need 4 bytes of rows, only 0 are there\n"});
        // The one part of the next two messages that depends on the program.
        const std::string format = p == "vektopbm" ? "a PBM" : "a PNG";
        // A size of 0 is within the range the header allows, so the header is accepted and the
        // picture is refused only because the output format cannot hold it.
        cases.push_back({program,
                         {},
                         vek_header(0, 5),
                         p + ": the VEK picture has no dots (0 x 5), and " + format + " needs at least one\n"});
        cases.push_back({program,
                         {},
                         vek_header(7, 0),
                         p + ": the VEK picture has no dots (7 x 0), and " + format + " needs at least one\n"});
        cases.push_back({program, {"missing.VEK"}, "", p + ": cannot open 'missing.VEK': No such file or directory\n"});
        cases.push_back({program, {"-invert"}, "", p + ": unknown option '-invert'; usage: " + p + " [vekfile]\n"});
    }
    return cases;
}

TEST(ConverterBadInput, OneMessageExitOneAndNothingOnStandardOutput)
{
    SKIP_ON_WINDOWS(WINDOWS_DIRECTORY_OPEN);
    scratch_dir dir;
    // For the case that names it as its input: it can be opened but not read, so the message comes
    // from the reading.
    dir.make_dir("adir");
    for (const bad_case& c : bad_cases()) {
        const run_result r = dir.run(c.program, c.args, {c.input});
        // Printed with escapes and cut to 40 bytes, as inputs hold binary bytes and can be long.
        const std::string what = std::string(c.program) + " " + testing::PrintToString(c.args) + " on " +
                                 testing::PrintToString(c.input.substr(0, 40));
        EXPECT_EQ(r.exit_code, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        // The whole text is compared, so a second message or an added warning fails too.
        EXPECT_EQ(r.err, c.message) << what;
    }
}

// A PNG cut short anywhere, or with any byte of it damaged, is refused with
// one message (or, for damage libpng cannot see, read as some picture), and
// the program never crashes.
TEST(ConverterBadInput, PngCutShortOrDamaged)
{
    scratch_dir dir;
    const std::string png = encode_fixture(random_png(13, 6, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, 7));
    // Starts at 8, where the signature is complete; a shorter piece would get the message about
    // the signature instead. The whole file is left out, as it is good.
    for (size_t n = 8; n < png.size(); ++n) {
        const run_result r = dir.run("pngtovek", {}, {png.substr(0, n)});
        EXPECT_EQ(r.exit_code, 1) << n;
        EXPECT_EQ(r.out, "") << n;
        // True only when the text begins with these words; what follows depends on where the cut
        // fell.
        EXPECT_EQ(r.err.rfind("pngtovek: bad PNG file: ", 0), 0u) << n << ": " << r.err;
        // The first newline is the last character, so there is one line. An empty text would pass
        // this check, since both sides would be the largest size_t; the check before it rules that
        // out.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << n;
    }
    for (size_t i = 8; i < png.size(); ++i) {
        std::string damaged = png;
        // Flips one bit, so the byte is sure to change.
        damaged[i] = static_cast<char>(damaged[i] ^ 0x10);
        const run_result r = dir.run("pngtovek", {}, {damaged});
        // Damage in a part that a reader may skip can still give a picture, so both codes are
        // allowed; any other code ends the test.
        ASSERT_TRUE(r.exit_code == 0 || r.exit_code == 1) << i;
        if (r.exit_code == 1) {
            EXPECT_EQ(r.out, "") << i;
            EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << i << ": " << r.err;
        }
    }
    std::string bad_crc = png;
    // The signature (8), the chunk's length and type (8) and its 13 bytes of data put the CRC at
    // 29 to 32.
    bad_crc[29] = static_cast<char>(bad_crc[29] ^ 1);   // the IHDR's CRC
    const run_result r = dir.run("pngtovek", {}, {bad_crc});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.err, "pngtovek: bad PNG file: IHDR: CRC error\n");
}

TEST(ConverterBadInput, PngLargerThanAVekPicture)
{
    scratch_dir dir;
    // One step over the limit in each direction alone, then both at once with sizes whose product
    // is 2^32.
    for (const auto& [w, h] : {std::pair{10000, 1}, std::pair{1, 10000}, std::pair{65536, 65536}}) {
        png_fixture f;
        f.width = w;
        f.height = h;
        f.colour_type = PNG_COLOR_TYPE_GRAY;
        f.bit_depth = 1;
        std::string png;
        // The cast comes before the multiplication, as 65536 * 65536 does not fit an int. It sends
        // the two thin pictures to the real encoding and the huge one to the patched header, which
        // spares making its samples.
        if (static_cast<long>(w) * h <= 10000) {
            f.samples.assign(static_cast<size_t>(w) * h, 1);
            png = encode_fixture(f);
        } else {
            // Only the header matters: the IHDR of a 1-by-1 picture with the
            // sizes and the CRC patched.
            f.width = f.height = 1;
            f.samples = {1};
            // The encoding must come first, as the sizes and then the CRC are written over its
            // bytes.
            png = encode_fixture(f);
            for (int i = 0; i < 4; ++i) {
                // Highest byte first, as PNG stores numbers: 65536 becomes 00 01 00 00. The width
                // is at 16 and the height at 20.
                png[16 + i] = static_cast<char>((w >> (24 - 8 * i)) & 0xFF);
                png[20 + i] = static_cast<char>((h >> (24 - 8 * i)) & 0xFF);
            }
            // Taken after the sizes are in place, over the chunk's type and data: 4 + 13 = 17
            // bytes from 12. With the old CRC the file would be refused for that and the size
            // never be reported.
            const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(png.data() + 12), 17);
            for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>((crc >> (24 - 8 * i)) & 0xFF);
        }
        const run_result r = dir.run("pngtovek", {}, {png});
        EXPECT_EQ(r.exit_code, 1) << w << "x" << h;
        EXPECT_EQ(r.out, "");
        // Both sizes are in the message even when only one is too large.
        EXPECT_EQ(r.err, "pngtovek: the PNG picture is " + std::to_string(w) + " x " + std::to_string(h) +
                             " dots, more than a VEK picture can hold (9999 x 9999)\n");
    }
}

// A few bytes must not cost much memory: a chunk whose length runs past the
// end of the file, or a large interlaced picture whose data is missing, is
// refused within a small address space.
TEST(ConverterBadInput, SmallFilesNeedLittleMemory)
{
    SKIP_ON_WINDOWS(NO_RLIMITS);
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer needs more address space than the limit tried here";
#else
    scratch_dir dir;
    // Four bytes, highest first, as chunk lengths, sizes and CRCs are stored: 9999 is 0x270F and
    // gives 00 00 27 0F.
    auto be32 = [](uint32_t v) {
        std::string b(4, '\0');
        for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<char>((v >> (24 - 8 * i)) & 0xFF);
        return b;
    };
    png_fixture f;
    f.width = f.height = 1;
    f.colour_type = PNG_COLOR_TYPE_RGB_ALPHA;
    // With four channels a dot takes 8 bytes, so 9999 x 9999 dots come to about 800 million bytes,
    // far over the limit set below. Interlaced rows arrive in several passes, which invites a
    // reader to hold the whole picture.
    f.bit_depth = 16;
    f.interlaced = true;
    f.samples = {1, 2, 3, 4};
    const std::string one_dot = encode_fixture(f);

    // The IHDR (bytes 8 to 32) and then a text chunk that claims 2 GiB.
    const std::string long_chunk = one_dot.substr(0, 33) + be32(0x7FFFFFFF) + "tEXt" + std::string(100, 'a');
    // The same one-dot picture, its IHDR saying 9999 x 9999.
    std::string large = one_dot;
    // Width and height stand next to each other from byte 16, so one replacement sets both.
    large.replace(16, 8, be32(9999) + be32(9999));
    // The sizes have changed, so the CRC is made again over the 17 bytes of type and data;
    // otherwise the file would fail on the CRC before its size mattered.
    const uLong crc = crc32(crc32(0, nullptr, 0), reinterpret_cast<const Bytef*>(large.data() + 12), 17);
    large.replace(29, 4, be32(static_cast<uint32_t>(crc)));

    for (const std::string& png : {long_chunk, large}) {
        run_options small;
        small.stdin_data = png;
        // 128 MiB, less than either the claimed chunk or the full picture, so reserving memory by
        // what the file says cannot succeed.
        small.address_space_limit = rlim_t{128} << 20;
        const run_result r = dir.run("pngtovek", {}, small);
        EXPECT_EQ(r.exit_code, 1) << r.err;
        EXPECT_EQ(r.out, "");
        // Only the beginning is fixed, because the two files fail in different places.
        EXPECT_EQ(r.err.rfind("pngtovek: bad PNG file: ", 0), 0u) << r.err;
    }
#endif
}

// A write that fails (here: the file size limit, with SIGXFSZ ignored) is
// reported and gives exit code 1.
TEST(ConverterBadInput, FailedWriteOfTheOutput)
{
    SKIP_ON_WINDOWS(NO_RLIMITS);
    scratch_dir dir;
    // 200 x 200 random dots are 5000 bytes of rows. Random bits hardly compress, so the PNG output
    // too stays well above the limit set below.
    const pbm_picture p = random_picture(200, 200, 3);
    dir.write("in.pbm", p4(p.width, p.height, p.rows));
    dir.write("in.VEK", vek_file(p.width, p.height, p.rows));
    dir.write("in.png", encode_fixture(random_png(200, 200, PNG_COLOR_TYPE_GRAY, 8, false, 4)));
    const std::pair<const char*, const char*> runs[] = {
        {"pbmtovek", "in.pbm"}, {"vektopbm", "in.VEK"}, {"vektopng", "in.VEK"}, {"pngtovek", "in.png"}};
    for (const auto& [program, input] : runs) {
        // The limit of one block of 1024 bytes holds for the error file as well, which the short
        // message stays under. An ignored signal stays ignored in the program started from the
        // shell, so the write returns an error instead of ending the process.
        const std::string command = "cd '" + dir.path() + "' && ulimit -f 1 && trap '' XFSZ && '" +
                                    program_path(program) + "' " + input + " > out 2> err";
        const int status = std::system(("bash -c \"" + command + "\"").c_str());
        // The exit status below has a meaning only if the shell ended by itself.
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << program;
        // The reason is the system's text for a file over the size limit, which shows that the
        // failed write itself was noticed.
        EXPECT_EQ(dir.read("err"), std::string(program) + ": cannot write the output: File too large\n");
    }
}

}   // namespace
