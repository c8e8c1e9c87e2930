// The converters against netpbm's own tools as independent peers
// (Debian package netpbm): what vektopng writes pngtopnm reads as vektopbm
// does, what pnmtopng writes pngtovek reads as pbmtovek does, pngtovek
// thresholds as pngtopnm -mix | ppmtopgm | pamthreshold -simple and with
// -alpha as pngtopam -alphapam | pamchannel | pamthreshold -simple, the
// suite's transforms agree with pnminvert, pamflip and pamenlarge, and
// pbmtovek reads the black and white PAMs of pamthreshold, pamditherbw,
// pamtopam and pamstack as pamtopnm does.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "png_fixture.h"
#include "program_run.h"

namespace {

bool netpbm_present()
{
    for (const char* tool :
         {"pngtopnm", "pnmtopng", "pamflip", "pnminvert", "ppmtopgm", "pamthreshold", "pamtopnm", "pamenlarge",
          "pamditherbw", "pamtopam", "pamdepth", "pamstack", "pgmnoise", "pngtopam", "pamchannel"}) {
        const std::string command = std::string("command -v ") + tool + " >/dev/null 2>&1";
        if (std::system(command.c_str()) != 0) return false;
    }
    return true;
}

#define REQUIRE_NETPBM()                                                                                               \
    do {                                                                                                               \
        if (!netpbm_present()) GTEST_SKIP() << "netpbm is not installed (Debian: netpbm)";                             \
    } while (0)

// Runs a bash script in the scratch directory, with pipefail, and gives
// its standard output; a failing script fails the test.
std::string shell(const scratch_dir& dir, const std::string& script)
{
    dir.write("script.sh", "set -eo pipefail\n" + script + "\n");
    const std::string command = "cd '" + dir.path() + "' && bash script.sh > script.out 2> script.err";
    const int status = std::system(command.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << script << "\n" << dir.read("script.err");
    return dir.read("script.out");
}

std::string bin(const char* program)
{
    return program_command(program);
}

size_t row_bytes(int width)
{
    return (static_cast<size_t>(width) + 7) / 8;
}

struct picture_size {
    int width;
    int height;
};

const picture_size sizes[] = {{1, 1}, {3, 2}, {8, 8}, {9, 17}, {16, 3}, {64, 48}, {77, 131}, {200, 150}, {513, 9}};

std::string random_p4(const picture_size& s, uint32_t seed)
{
    return "P4\n" + std::to_string(s.width) + " " + std::to_string(s.height) + "\n" +
           random_bytes(row_bytes(s.width) * s.height, seed);
}

std::string label(const picture_size& s)
{
    return std::to_string(s.width) + "x" + std::to_string(s.height);
}

TEST(NetpbmPeers, PngtopnmReadsWhatVektopngWritesAsVektopbmDoes)
{
    REQUIRE_NETPBM();
    scratch_dir dir;
    uint32_t seed = 1;
    for (const picture_size& s : sizes) {
        dir.write("in.VEK", vek_file(s.width, s.height, random_bytes(row_bytes(s.width) * s.height, seed++)));
        const std::string peer = shell(dir, bin("vektopng") + " in.VEK | pngtopnm");
        const run_result own = dir.run("vektopbm", {"in.VEK"});
        ASSERT_EQ(own.exit_code, 0) << own.err;
        EXPECT_EQ(peer, own.out) << label(s);
    }
}

TEST(NetpbmPeers, PngtovekReadsWhatPnmtopngWritesAsPbmtovekDoes)
{
    REQUIRE_NETPBM();
    scratch_dir dir;
    uint32_t seed = 50;
    for (const picture_size& s : sizes) {
        dir.write("in.pbm", random_p4(s, seed++));
        for (const char* options : {"", "-interlace"}) {
            const std::string peer = shell(dir, std::string("pnmtopng ") + options + " in.pbm | " + bin("pngtovek"));
            const run_result own = dir.run("pbmtovek", {"in.pbm"});
            ASSERT_EQ(own.exit_code, 0) << own.err;
            EXPECT_EQ(peer, own.out) << label(s) << " " << options;
        }
    }
}

struct png_kind {
    int colour_type;
    int bit_depth;
};

// Every kind with samples of 8 bits or fewer: netpbm works on those exactly
// as stored (16-bit samples it keeps at 16 bits, where pngtovek scales them
// to 8 first).
const png_kind kinds[] = {
    {PNG_COLOR_TYPE_GRAY, 1},      {PNG_COLOR_TYPE_GRAY, 2},       {PNG_COLOR_TYPE_GRAY, 4},
    {PNG_COLOR_TYPE_GRAY, 8},      {PNG_COLOR_TYPE_GRAY_ALPHA, 8}, {PNG_COLOR_TYPE_RGB, 8},
    {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_PALETTE, 1},    {PNG_COLOR_TYPE_PALETTE, 2},
    {PNG_COLOR_TYPE_PALETTE, 4},   {PNG_COLOR_TYPE_PALETTE, 8},
};

TEST(NetpbmPeers, PngtovekThresholdsAsPamthresholdDoes)
{
    REQUIRE_NETPBM();
    scratch_dir dir;
    std::vector<png_fixture> fixtures;
    uint32_t seed = 300;
    for (const png_kind& k : kinds) {
        for (bool interlaced : {false, true}) {
            fixtures.push_back(random_png(61, 29, k.colour_type, k.bit_depth, interlaced, seed++, 200));
        }
    }
    png_fixture palette_alpha = random_png(61, 29, PNG_COLOR_TYPE_PALETTE, 8, false, seed++, 256);
    for (int i = 0; i < 256; ++i) palette_alpha.palette_alpha.push_back(static_cast<uint8_t>(i * 7));
    fixtures.push_back(palette_alpha);
    png_fixture gray_key = random_png(61, 29, PNG_COLOR_TYPE_GRAY, 8, false, seed++);
    gray_key.has_trns_colour = true;
    gray_key.trns[0] = gray_key.samples[0];
    fixtures.push_back(gray_key);
    // Not compared: an RGB picture with a tRNS colour. netpbm 11.01's
    // pngtopnm and pngtopam report the colour but keep its pixels opaque;
    // pngtovek makes them transparent as the PNG format says (checked
    // against the reading rule in converters_test).

    for (const png_fixture& f : fixtures) {
        dir.write("in.png", encode_fixture(f));
        for (const char* threshold : {"0.5", "0.3", "0.77", "0.2", "0.50196079", "1", "0"}) {
            for (bool invert : {false, true}) {
                const std::string peer =
                    shell(dir, std::string("pngtopnm -mix -background=white in.png | ppmtopgm | ") +
                                   "pamthreshold -simple -threshold=" + threshold + " | pamtopnm" +
                                   (invert ? " | pnminvert" : ""));
                const std::string own = shell(dir, bin("pngtovek") + " -threshold " + threshold +
                                                       (invert ? " -invert" : "") + " in.png | " + bin("vektopbm"));
                EXPECT_EQ(own, peer) << "colour type " << f.colour_type << " depth " << f.bit_depth
                                     << (f.interlaced ? " interlaced" : "") << " threshold " << threshold
                                     << (invert ? " inverted" : "");
            }
        }
    }
}

// netpbm's black and white PAMs, with and without an alpha plane, read by
// pbmtovek as the PBM that pamtopnm makes of them.
TEST(NetpbmPeers, PbmtovekReadsBlackAndWhitePamsAsPamtopnmDoes)
{
    REQUIRE_NETPBM();
    scratch_dir dir;
    uint32_t seed = 700;
    for (const picture_size& s : sizes) {
        const std::string size = std::to_string(s.width) + " " + std::to_string(s.height);
        dir.write("in.pbm", random_p4(s, seed));
        shell(dir, "pgmnoise -randomseed=" + std::to_string(seed++) + " " + size + " > gray.pgm");
        shell(dir, "pamthreshold -simple gray.pgm > mask.pam");
        shell(dir, "pamdepth 1 gray.pgm | pamtopam > gray1.pam");
        const char* const pams[] = {
            "pamthreshold gray.pgm",
            "pamthreshold -simple -threshold=0.3 gray.pgm",
            "pamditherbw gray.pgm",
            "pamditherbw -fs gray.pgm",
            "pamtopam < in.pbm",
            "cat gray1.pam",
            "pamtopam < in.pbm > bw.pam && pamstack -tupletype=BLACKANDWHITE_ALPHA bw.pam mask.pam",
            "pamstack -tupletype=GRAYSCALE_ALPHA gray1.pam mask.pam",
        };
        for (const char* p : pams) {
            // Made once: the dithering draws on random numbers.
            shell(dir, std::string(p) + " > in.pam");
            const std::string peer = shell(dir, "pamtopnm in.pam");
            const std::string own = shell(dir, bin("pbmtovek") + " < in.pam | " + bin("vektopbm"));
            ASSERT_EQ(peer.substr(0, 2), "P4") << p;
            EXPECT_EQ(own, peer) << label(s) << ": " << p;
        }
    }
}

// -alpha: the alpha channel netpbm makes of the PNG (opaque where there is
// none), thresholded. pamthreshold makes black where the alpha is below the
// threshold, which is where pngtovek -alpha has no dot.
TEST(NetpbmPeers, PngtovekAlphaThresholdsTheAlphaAsPamthresholdDoes)
{
    REQUIRE_NETPBM();
    scratch_dir dir;
    std::vector<png_fixture> fixtures;
    uint32_t seed = 600;
    for (const png_kind& k : kinds) {
        png_fixture f =
            random_png(43, 19, k.colour_type, k.bit_depth, seed % 2 == 0, seed, 1 << std::min(k.bit_depth, 8));
        ++seed;
        // Palette alpha for part of the palette (the rest opaque), and a
        // tRNS gray.
        if (k.colour_type == PNG_COLOR_TYPE_PALETTE) {
            for (size_t i = 0; i < f.palette.size() / 3 * 2 / 3; ++i)
                f.palette_alpha.push_back(static_cast<uint8_t>(i * 97));
        }
        fixtures.push_back(f);
        if (k.colour_type == PNG_COLOR_TYPE_GRAY) {
            f.has_trns_colour = true;
            f.trns[0] = f.samples[3];
            fixtures.push_back(f);
        }
    }
    for (const png_fixture& f : fixtures) {
        dir.write("in.png", encode_fixture(f));
        for (const char* threshold : {"0.5", "0.3", "0.77", "0.50196079", "1", "0"}) {
            for (bool invert : {false, true}) {
                const std::string peer = shell(
                    dir, std::string("pngtopam -alphapam in.png > in.pam\n") +
                             "depth=$(head -c 200 in.pam | sed -n 's/^DEPTH //p')\n" +
                             "pamchannel -infile=in.pam -tupletype=GRAYSCALE $((depth - 1)) | pamthreshold -simple "
                             "-threshold=" +
                             threshold + " | pamtopnm" + (invert ? "" : " | pnminvert"));
                const std::string own =
                    shell(dir, bin("pngtovek") + " -alpha -threshold " + threshold + (invert ? " -invert" : "") +
                                   " in.png 2>/dev/null | " + bin("vektopbm") + " 2>/dev/null");
                EXPECT_EQ(own, peer) << "colour type " << f.colour_type << " depth " << f.bit_depth
                                     << (f.has_trns_colour ? " tRNS" : "") << " threshold " << threshold
                                     << (invert ? " inverted" : "");
            }
        }
    }
}

// The transform tools through the converters, against netpbm's own.
TEST(NetpbmPeers, TransformsAgreeThroughTheConverters)
{
    REQUIRE_NETPBM();
    scratch_dir dir;
    uint32_t seed = 900;
    for (const picture_size& s : sizes) {
        dir.write("in.pbm", random_p4(s, seed++));
        shell(dir, bin("pbmtovek") + " in.pbm > IN.VEK");
        const auto transformed = [&](const std::string& command) {
            return shell(dir, command + " > /dev/null && " + bin("vektopbm") + " OUT.VEK");
        };
        EXPECT_EQ(transformed(bin("VEKINVT") + " IN OUT"), shell(dir, "pnminvert in.pbm")) << label(s);
        EXPECT_EQ(transformed(bin("VEKTRN") + " IN OUT R"), shell(dir, "pamflip -cw in.pbm | pamtopnm")) << label(s);
        EXPECT_EQ(transformed(bin("VEKTRN") + " IN OUT L"), shell(dir, "pamflip -ccw in.pbm | pamtopnm")) << label(s);
        // The mirror and the magnifier work on whole bytes, spare bits
        // included; netpbm's tools agree where a row has none.
        if (s.width % 8 == 0) {
            EXPECT_EQ(transformed(bin("VEKFLP") + " IN OUT"), shell(dir, "pamflip -lr in.pbm | pamtopnm")) << label(s);
            if (s.width <= 4992 && s.height <= 4992) {
                EXPECT_EQ(transformed(bin("VEKGROW") + " IN OUT"), shell(dir, "pamenlarge 2 in.pbm | pamtopnm"))
                    << label(s);
            }
        }
    }
}

}   // namespace
