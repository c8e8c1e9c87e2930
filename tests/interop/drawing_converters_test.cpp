// vektokicad and vektosvg run as programs: the files they write for a small
// picture byte for byte, names, pitches and layers, the command lines, and
// bad input (one message, exit code 1, nothing on standard output).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "program_run.h"

namespace {

// A ring of eight dots round a hole.
const std::string RING = vek_file(3, 3, "\xE0\xA0\xE0");

const std::string RING_SYMBOL = R"((kicad_symbol_lib (version 20211014) (generator vektokicad)
  (symbol "RING" (in_bom no) (on_board no)
    (property "Reference" "#G" (id 0) (at 0 0 0)
      (effects (font (size 1.27 1.27)) hide)
    )
    (property "Value" "RING" (id 1) (at 0 0 0)
      (effects (font (size 1.27 1.27)) hide)
    )
    (property "Footprint" "" (id 2) (at 0 0 0)
      (effects (font (size 1.27 1.27)) hide)
    )
    (property "Datasheet" "" (id 3) (at 0 0 0)
      (effects (font (size 1.27 1.27)) hide)
    )
    (property "ki_description" "RING.VEK: 3 x 3 dots of 0.254 mm, 0.762 x 0.762 mm" (id 4) (at 0 0 0)
      (effects (font (size 1.27 1.27)) hide)
    )
    (symbol "RING_0_1"
      (polyline (pts
          (xy -0.381 0.381) (xy -0.127 0.381) (xy -0.127 0.127) (xy -0.127 -0.127) (xy 0.127 -0.127) (xy 0.127 0.127) (xy -0.127 0.127) (xy -0.127 0.381)
          (xy 0.381 0.381) (xy 0.381 -0.381) (xy -0.381 -0.381) (xy -0.381 0.381)
        ) (stroke (width -0.0001) (type default)) (fill (type outline)))
    )
  )
)
)";

const std::string RING_FOOTPRINT = R"((footprint "LOGO" (version 20211014) (generator vektokicad)
  (layer "F.Cu")
  (descr "standard input: 3 x 3 dots of 0.15 mm, 0.45 x 0.45 mm")
  (attr board_only exclude_from_pos_files exclude_from_bom)
  (fp_text reference "G***" (at 0 0) (layer "F.SilkS") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_text value "LOGO" (at 0 0) (layer "F.Fab") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_poly (pts
      (xy -0.225 -0.225) (xy -0.075 -0.225) (xy -0.075 -0.075) (xy -0.075 0.075) (xy 0.075 0.075) (xy 0.075 -0.075) (xy -0.075 -0.075) (xy -0.075 -0.225)
      (xy 0.225 -0.225) (xy 0.225 0.225) (xy -0.225 0.225)
    ) (layer "F.SilkS") (width 0) (fill solid))
)
)";

// Without -bridges: the ring cut at the hole's right edge into two pieces.
const std::string RING_PIECES = R"((footprint "LOGO" (version 20211014) (generator vektokicad)
  (layer "F.Cu")
  (descr "standard input: 3 x 3 dots of 0.15 mm, 0.45 x 0.45 mm")
  (attr board_only exclude_from_pos_files exclude_from_bom)
  (fp_text reference "G***" (at 0 0) (layer "F.SilkS") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_text value "LOGO" (at 0 0) (layer "F.Fab") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_poly (pts
      (xy -0.225 -0.225) (xy 0.075 -0.225) (xy 0.075 -0.075) (xy -0.075 -0.075) (xy -0.075 0.075) (xy 0.075 0.075) (xy 0.075 0.225) (xy -0.225 0.225)
    ) (layer "F.SilkS") (width 0) (fill solid))
  (fp_poly (pts
      (xy 0.075 -0.225) (xy 0.225 -0.225) (xy 0.225 0.225) (xy 0.075 0.225)
    ) (layer "F.SilkS") (width 0) (fill solid))
)
)";

// One millimetre across on the front copper and the back silkscreen: every
// coordinate rounded to 1 nm from its own dot count, the back mirrored left
// to right about the origin; the pieces cut at the hole's right edge, on the
// back at its mirrored place.
const std::string RING_FRONT_AND_BACK = R"((footprint "RING" (version 20211014) (generator vektokicad)
  (layer "F.Cu")
  (descr "RING.VEK: 3 x 3 dots of 0.333333 mm, 1 x 1 mm")
  (attr board_only exclude_from_pos_files exclude_from_bom)
  (fp_text reference "G***" (at 0 0) (layer "F.SilkS") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_text value "RING" (at 0 0) (layer "F.Fab") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_poly (pts
      (xy -0.5 -0.5) (xy 0.166667 -0.5) (xy 0.166667 -0.166667) (xy -0.166667 -0.166667) (xy -0.166667 0.166667) (xy 0.166667 0.166667) (xy 0.166667 0.5) (xy -0.5 0.5)
    ) (layer "F.Cu") (width 0) (fill solid))
  (fp_poly (pts
      (xy 0.166667 -0.5) (xy 0.5 -0.5) (xy 0.5 0.5) (xy 0.166667 0.5)
    ) (layer "F.Cu") (width 0) (fill solid))
  (fp_poly (pts
      (xy 0.5 -0.5) (xy -0.166667 -0.5) (xy -0.166667 -0.166667) (xy 0.166667 -0.166667) (xy 0.166667 0.166667) (xy -0.166667 0.166667) (xy -0.166667 0.5) (xy 0.5 0.5)
    ) (layer "B.SilkS") (width 0) (fill solid))
  (fp_poly (pts
      (xy -0.166667 -0.5) (xy -0.5 -0.5) (xy -0.5 0.5) (xy -0.166667 0.5)
    ) (layer "B.SilkS") (width 0) (fill solid))
)
)";

// The same with -bridges: one bridged polygon a side.
const std::string RING_FRONT_AND_BACK_BRIDGED = R"((footprint "RING" (version 20211014) (generator vektokicad)
  (layer "F.Cu")
  (descr "RING.VEK: 3 x 3 dots of 0.333333 mm, 1 x 1 mm")
  (attr board_only exclude_from_pos_files exclude_from_bom)
  (fp_text reference "G***" (at 0 0) (layer "F.SilkS") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_text value "RING" (at 0 0) (layer "F.Fab") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_poly (pts
      (xy -0.5 -0.5) (xy -0.166667 -0.5) (xy -0.166667 -0.166667) (xy -0.166667 0.166667) (xy 0.166667 0.166667) (xy 0.166667 -0.166667) (xy -0.166667 -0.166667) (xy -0.166667 -0.5)
      (xy 0.5 -0.5) (xy 0.5 0.5) (xy -0.5 0.5)
    ) (layer "F.Cu") (width 0) (fill solid))
  (fp_poly (pts
      (xy 0.5 -0.5) (xy 0.166667 -0.5) (xy 0.166667 -0.166667) (xy 0.166667 0.166667) (xy -0.166667 0.166667) (xy -0.166667 -0.166667) (xy 0.166667 -0.166667) (xy 0.166667 -0.5)
      (xy -0.5 -0.5) (xy -0.5 0.5) (xy 0.5 0.5)
    ) (layer "B.SilkS") (width 0) (fill solid))
)
)";

// On the courtyards, with or without -bridges: lines round the outline and
// round the hole, unfilled; on the back mirrored.
const std::string RING_COURTYARDS = R"((footprint "RING" (version 20211014) (generator vektokicad)
  (layer "F.Cu")
  (descr "RING.VEK: 3 x 3 dots of 0.15 mm, 0.45 x 0.45 mm")
  (attr board_only exclude_from_pos_files exclude_from_bom)
  (fp_text reference "G***" (at 0 0) (layer "F.SilkS") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_text value "RING" (at 0 0) (layer "F.Fab") hide
    (effects (font (size 1.5 1.5) (thickness 0.3)))
  )
  (fp_poly (pts
      (xy -0.225 -0.225) (xy 0.225 -0.225) (xy 0.225 0.225) (xy -0.225 0.225)
    ) (layer "F.CrtYd") (width 0.05) (fill none))
  (fp_poly (pts
      (xy 0.075 -0.075) (xy -0.075 -0.075) (xy -0.075 0.075) (xy 0.075 0.075)
    ) (layer "F.CrtYd") (width 0.05) (fill none))
  (fp_poly (pts
      (xy 0.225 -0.225) (xy -0.225 -0.225) (xy -0.225 0.225) (xy 0.225 0.225)
    ) (layer "B.CrtYd") (width 0.05) (fill none))
  (fp_poly (pts
      (xy -0.075 -0.075) (xy 0.075 -0.075) (xy 0.075 0.075) (xy -0.075 0.075)
    ) (layer "B.CrtYd") (width 0.05) (fill none))
)
)";

// Two dots apart and a ring below them: three regions in one path.
const std::string THREE_REGIONS = vek_file(3, 5, std::string("\xA0\x00\xE0\xA0\xE0", 5));
const std::string THREE_REGIONS_SVG = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="3" height="5" viewBox="0 0 3 5">
<g fill="#000000" fill-rule="evenodd" stroke="none">
<path d="M0 0H1V1H0Z
M2 0H3V1H2Z
M0 2H3V5H0Z
M2 3H1V4H2Z"/>
</g>
</svg>
)";

const std::string RING_SVG = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="3" height="3" viewBox="0 0 3 3">
<g fill="#000000" fill-rule="evenodd" stroke="none">
<path d="M0 0H3V3H0Z
M2 1H1V2H2Z"/>
</g>
</svg>
)";

// The ring traced smooth: a circle of 1.5 dots round one of 0.5, as
// libpotrace's curves (to a tenth of a dot, as potrace writes them); on a
// board in two halves that meet along the cut through the hole, in a
// symbol one polygon bridged to its hole.
const std::string RING_SMOOTH_SVG = R"(<?xml version="1.0" encoding="UTF-8" standalone="no"?>
<svg xmlns="http://www.w3.org/2000/svg" version="1.1" width="3" height="3" viewBox="0 0 3 3">
<g fill="#000000" fill-rule="evenodd" stroke="none">
<path d="M0 1.5C0 2.3 0.7 3 1.5 3C2.3 3 3 2.3 3 1.5C3 0.7 2.3 0 1.5 0C0.7 0 0 0.7 0 1.5Z
M2 1.5C2 1.8 1.8 2 1.5 2C1.2 2 1 1.8 1 1.5C1 1.2 1.2 1 1.5 1C1.8 1 2 1.2 2 1.5Z"/>
</g>
</svg>
)";

const std::string RING_SMOOTH_POLYGONS = R"(  (fp_poly (pts
      (xy 0.000001 -0.228164) (xy 0.088482 -0.20988) (xy 0.16084 -0.16084) (xy 0.20988 -0.088482) (xy 0.228164 0) (xy 0.20988 0.088482) (xy 0.16084 0.16084) (xy 0.088482 0.20988)
      (xy 0.000001 0.228164) (xy 0.000001 0.076055) (xy 0.029494 0.06996) (xy 0.053613 0.053613) (xy 0.06996 0.029494) (xy 0.076055 0) (xy 0.06996 -0.029494) (xy 0.053613 -0.053613)
      (xy 0.029494 -0.06996) (xy 0.000001 -0.076055)
    ) (layer "F.SilkS") (width 0) (fill solid))
  (fp_poly (pts
      (xy 0.000001 0.228164) (xy 0 0.228164) (xy -0.088482 0.20988) (xy -0.16084 0.16084) (xy -0.20988 0.088482) (xy -0.228164 0) (xy -0.20988 -0.088482) (xy -0.16084 -0.16084)
      (xy -0.088482 -0.20988) (xy 0 -0.228164) (xy 0.000001 -0.228164) (xy 0.000001 -0.076055) (xy 0 -0.076055) (xy -0.029494 -0.06996) (xy -0.053613 -0.053613) (xy -0.06996 -0.029494)
      (xy -0.076055 0) (xy -0.06996 0.029494) (xy -0.053613 0.053613) (xy -0.029494 0.06996) (xy 0 0.076055) (xy 0.000001 0.076055)
    ) (layer "F.SilkS") (width 0) (fill solid))
)
)";

const std::string RING_SMOOTH_SYMBOL = R"(      (polyline (pts
          (xy 0.1498 -0.3554) (xy 0.2724 -0.2724) (xy 0.3554 -0.1498) (xy 0.3864 0) (xy 0.3554 0.1498) (xy 0.2724 0.2724) (xy 0.1498 0.3554) (xy 0 0.3864)
          (xy -0.1498 0.3554) (xy -0.2724 0.2724) (xy -0.3554 0.1498) (xy -0.3864 0) (xy -0.3554 -0.1498) (xy -0.2724 -0.2724) (xy -0.1498 -0.3554) (xy 0 -0.3864)
          (xy 0 -0.1288) (xy -0.0499 -0.1185) (xy -0.0908 -0.0908) (xy -0.1185 -0.0499) (xy -0.1288 0) (xy -0.1185 0.0499) (xy -0.0908 0.0908) (xy -0.0499 0.1185)
          (xy 0 0.1288) (xy 0.0499 0.1185) (xy 0.0908 0.0908) (xy 0.1185 0.0499) (xy 0.1288 0) (xy 0.1185 -0.0499) (xy 0.0908 -0.0908) (xy 0.0499 -0.1185)
          (xy 0 -0.1288) (xy 0 -0.3864) (xy 0.1498 -0.3554)
        ) (stroke (width -0.0001) (type default)) (fill (type outline)))
    )
  )
)
)";

std::string after(const std::string& text, const std::string& from)
{
    const size_t at = text.find(from);
    return at == std::string::npos ? "" : text.substr(at);
}

TEST(DrawingConverters, WriteTheRingSmooth)
{
    scratch_dir dir;
    dir.write("RING.VEK", RING);
    const run_result svg = dir.run("vektosvg", {"-smooth", "RING.VEK"});
    EXPECT_EQ(svg.exit_code, 0) << svg.err;
    EXPECT_EQ(svg.out, RING_SMOOTH_SVG);
    const run_result footprint = dir.run("vektokicad", {"-footprint", "-smooth", "RING.VEK"});
    EXPECT_EQ(footprint.exit_code, 0) << footprint.err;
    EXPECT_EQ(after(footprint.out, "  (fp_poly"), RING_SMOOTH_POLYGONS);
    const run_result symbol = dir.run("vektokicad", {"-smooth", "RING.VEK"});
    EXPECT_EQ(symbol.exit_code, 0) << symbol.err;
    EXPECT_EQ(after(symbol.out, "      (polyline"), RING_SMOOTH_SYMBOL);
}

// Smooth footprints take the exact ones' forms: pieces, one bridged polygon
// with -bridges, and on a courtyard unfilled lines round the outline and the
// hole, bridges or not.
TEST(DrawingConverters, SmoothFootprintsTakeTheExactForms)
{
    scratch_dir dir;
    dir.write("RING.VEK", RING);
    const struct {
        std::vector<std::string> args;
        size_t polygons;
        const char* end;
    } cases[] = {
        {{}, 2, ") (layer \"F.SilkS\") (width 0) (fill solid))\n"},
        {{"-bridges"}, 1, ") (layer \"F.SilkS\") (width 0) (fill solid))\n"},
        {{"-layer", "F.CrtYd"}, 2, ") (layer \"F.CrtYd\") (width 0.05) (fill none))\n"},
        {{"-bridges", "-layer", "B.CrtYd"}, 2, ") (layer \"B.CrtYd\") (width 0.05) (fill none))\n"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"-footprint", "-smooth"};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("RING.VEK");
        const run_result r = dir.run("vektokicad", args);
        EXPECT_EQ(r.exit_code, 0) << r.err;
        EXPECT_EQ(r.err, "");
        size_t polygons = 0, ends = 0;
        for (size_t at = r.out.find("  (fp_poly (pts\n"); at != std::string::npos;
             at = r.out.find("  (fp_poly", at + 1)) {
            ++polygons;
        }
        for (size_t at = r.out.find(c.end); at != std::string::npos; at = r.out.find(c.end, at + 1)) ++ends;
        EXPECT_EQ(polygons, c.polygons) << c.args.size();
        EXPECT_EQ(ends, c.polygons) << c.args.size();
    }
}

// -despeckle N gives what the same program writes for the picture without
// its specks: holes of up to N dots filled, then regions of up to N dots
// dropped.
TEST(DrawingConverters, DespeckleWritesThePictureWithoutItsSpecks)
{
    const std::vector<std::string> picture = {
        "#.........##", "...####.....", ".#.#..#.###.", "...####.#.#.", "........###.", "##.........#",
    };
    const struct {
        const char* n;
        std::vector<std::string> clean;
    } cases[] = {
        {"0", picture},
        {"1",
         {
             "..........##",
             "...####.....",
             "...#..#.###.",
             "...####.###.",
             "........###.",
             "##..........",
         }},
        {"2",
         {
             "............",
             "...####.....",
             "...####.###.",
             "...####.###.",
             "........###.",
             "............",
         }},
        {"9",
         {
             "............",
             "...####.....",
             "...####.....",
             "...####.....",
             "............",
             "............",
         }},
        {"99999999999",
         {
             "............",
             "............",
             "............",
             "............",
             "............",
             "............",
         }},
    };
    const auto vek_of = [](const std::vector<std::string>& lines) {
        const int w = static_cast<int>(lines[0].size());
        std::string rows(static_cast<size_t>(vek_row_bytes_of(w)) * lines.size(), '\0');
        for (size_t y = 0; y < lines.size(); ++y) {
            for (int x = 0; x < w; ++x) {
                if (lines[y][static_cast<size_t>(x)] == '#')
                    rows[y * vek_row_bytes_of(w) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
        return vek_file(w, static_cast<int>(lines.size()), rows);
    };
    scratch_dir dir;
    const std::vector<std::string> runs[] = {{"vektosvg"}, {"vektokicad", "-footprint"}, {"vektokicad"}};
    for (const auto& c : cases) {
        for (const std::vector<std::string>& run : runs) {
            std::vector<std::string> plain(run.begin() + 1, run.end()), with = plain;
            with.insert(with.end(), {"-despeckle", c.n});
            const run_result r = dir.run(run[0], with, {vek_of(picture)});
            const run_result expected = dir.run(run[0], plain, {vek_of(c.clean)});
            EXPECT_EQ(r.exit_code, 0) << r.err;
            EXPECT_EQ(r.out, expected.out) << testing::PrintToString(with);
        }
    }
}

TEST(DrawingConverters, WriteTheRingExactly)
{
    scratch_dir dir;
    dir.write("RING.VEK", RING);
    const struct {
        const char* program;
        std::vector<std::string> args;
        std::string expected;
    } runs[] = {
        {"vektokicad", {"RING.VEK"}, RING_SYMBOL},
        {"vektokicad", {"-footprint", "-"}, RING_PIECES},
        {"vektokicad", {"-footprint", "-bridges", "-"}, RING_FOOTPRINT},
        {"vektokicad", {"-bridges", "RING.VEK"}, RING_SYMBOL},
        {"vektosvg", {"RING.VEK"}, RING_SVG},
        {"vektokicad", {"-footprint", "-layer", "F.Cu,B.SilkS", "-width", "1", "RING.VEK"}, RING_FRONT_AND_BACK},
        {"vektokicad",
         {"-footprint", "-bridges", "-layer", "F.Cu,B.SilkS", "-width", "1", "RING.VEK"},
         RING_FRONT_AND_BACK_BRIDGED},
        {"vektokicad", {"-footprint", "-layer", "F.CrtYd,B.CrtYd", "RING.VEK"}, RING_COURTYARDS},
        {"vektokicad", {"-footprint", "-bridges", "-layer", "F.Courtyard,B.CrtYd", "RING.VEK"}, RING_COURTYARDS},
    };
    for (const auto& r : runs) {
        const run_result result = dir.run(r.program, r.args, {RING});
        EXPECT_EQ(result.exit_code, 0) << r.program << result.err;
        EXPECT_EQ(result.err, "") << r.program;
        EXPECT_EQ(result.out, r.expected) << r.program;
    }
    const run_result svg = dir.run("vektosvg", {}, {THREE_REGIONS});
    EXPECT_EQ(svg.exit_code, 0) << svg.err;
    EXPECT_EQ(svg.out, THREE_REGIONS_SVG);
}

// Where the corners of the picture land, as the first point written.
std::string first_point(const std::string& out)
{
    const size_t at = out.find("(xy ");
    return at == std::string::npos ? "" : out.substr(at, out.find(')', at) - at + 1);
}

TEST(DrawingConverters, PitchesCentreTheDotsExactly)
{
    scratch_dir dir;
    // One dot at the top-left corner of a 5 x 2 picture.
    const std::string corner = vek_file(5, 2, std::string("\x80\x00", 2));
    const struct {
        std::vector<std::string> args;
        std::string point;
    } cases[] = {
        {{}, "(xy -0.635 0.254)"},   // y up, 0.254 mm
        {{"-pitch", "1"}, "(xy -2.5 1)"},
        {{"-pitch", "0.0001"}, "(xy -0.0002 0.0001)"},   // 2.5 units: down to whole ones
        {{"-pitch=.5000000"}, "(xy -1.25 0.5)"},
        {{"-footprint"}, "(xy -0.375 -0.15)"},   // y down, 0.15 mm
        {{"-footprint", "-pitch", "0.000001"}, "(xy -0.000002 -0.000001)"},
        {{"-footprint", "-pitch", "2"}, "(xy -5 -2)"},
        {{"-footprint", "-dpi", "254"}, "(xy -0.25 -0.1)"},   // 0.1 mm
        {{"-dpi", "2540.000"}, "(xy -0.025 0.01)"},
        {{"-width", "10"}, "(xy -5 2)"},   // 2 mm
        {{"-footprint", "-height", "1"}, "(xy -1.25 -0.5)"},
        {{"-footprint", "-width", "0.000007"}, "(xy -0.000003 -0.000001)"},   // 1.4 nm
        {{"-footprint", "-layer", "B.Fab", "-pitch", "2"}, "(xy 5 -2)"},      // mirrored
        {{"-footprint", "-layer", "B.Fab", "-width", "0.000007"}, "(xy 0.000003 -0.000001)"},
    };
    for (const auto& c : cases) {
        const run_result r = dir.run("vektokicad", c.args, {corner});
        EXPECT_EQ(r.exit_code, 0) << testing::PrintToString(c.args) << r.err;
        EXPECT_EQ(first_point(r.out), c.point) << testing::PrintToString(c.args);
    }
    const struct {
        std::vector<std::string> args;
        std::string size;
    } svg_cases[] = {
        {{}, "width=\"5\" height=\"2\""},
        {{"-pitch", "0.000003"}, "width=\"0.000015mm\" height=\"0.000006mm\""},
        {{"-width", "20"}, "width=\"20mm\" height=\"8mm\""},
        {{"-height=3"}, "width=\"7.5mm\" height=\"3mm\""},
        {{"--hei=3"}, "width=\"7.5mm\" height=\"3mm\""},
        {{"-w", "20"}, "width=\"20mm\" height=\"8mm\""},
        {{"-dp", "300"}, "width=\"0.423333mm\" height=\"0.169333mm\""},
        {{"-width", "1"}, "width=\"1mm\" height=\"0.4mm\""},
        {{"-dpi", "300"}, "width=\"0.423333mm\" height=\"0.169333mm\""},
        {{"-dpi", "0.5"}, "width=\"254mm\" height=\"101.6mm\""},
        {{"-height", "3000"}, "width=\"7500mm\" height=\"3000mm\""},   // no KiCad here to hold it
    };
    for (const auto& c : svg_cases) {
        const run_result r = dir.run("vektosvg", c.args, {corner});
        EXPECT_EQ(r.exit_code, 0) << testing::PrintToString(c.args) << r.err;
        EXPECT_NE(r.out.find(c.size + " viewBox=\"0 0 5 2\""), std::string::npos) << r.out;
    }
}

// A pitch that is no whole number of units: each dot edge is rounded from
// its own dot count (1.4 nm: 0, 1, 3, 4, 6, 7 nm), never a rounded pitch
// added up (0, 1, 2, 3, 4, 5), so the picture keeps its size.
TEST(DrawingConverters, EdgesAreRoundedFromTheirOwnDotCount)
{
    scratch_dir dir;
    const std::string every_other = vek_file(5, 1, "\xA8");
    const run_result r = dir.run("vektokicad", {"-footprint", "-width", "0.000007"}, {every_other});
    ASSERT_EQ(r.exit_code, 0) << r.err;
    const std::string rings =
        "  (fp_poly (pts\n"
        "      (xy -0.000003 0) (xy -0.000002 0) (xy -0.000002 0.000001) (xy -0.000003 0.000001)\n"
        "    ) (layer \"F.SilkS\") (width 0) (fill solid))\n"
        "  (fp_poly (pts\n"
        "      (xy 0 0) (xy 0.000001 0) (xy 0.000001 0.000001) (xy 0 0.000001)\n"
        "    ) (layer \"F.SilkS\") (width 0) (fill solid))\n"
        "  (fp_poly (pts\n"
        "      (xy 0.000003 0) (xy 0.000004 0) (xy 0.000004 0.000001) (xy 0.000003 0.000001)\n"
        "    ) (layer \"F.SilkS\") (width 0) (fill solid))\n)\n";
    EXPECT_NE(r.out.find(rings), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("(descr \"standard input: 5 x 1 dots of 0.000001 mm, 0.000007 x 0.000001 mm\")"),
              std::string::npos)
        << r.out;
}

TEST(DrawingConverters, NamesAndLayers)
{
    SKIP_ON_WINDOWS(WINDOWS_NAMES);
    scratch_dir dir;
    dir.make_dir("art");
    for (const char* file : {"art/My Logo.VEK", "art/a.b.VEK", "PLAIN", "\xE3\x83\xAD\xE3\x82\xB4.vek",
                             "art/a\"b\\c.VEK", "a\xFF\tb.VEK"}) {
        dir.write(file, RING);
    }
    const struct {
        std::vector<std::string> args;
        std::string expected;   // a line of the output
    } cases[] = {
        {{"art/My Logo.VEK"}, "  (symbol \"My Logo\" (in_bom no) (on_board no)\n"},
        {{"art/a.b.VEK"}, "    (symbol \"a.b_0_1\"\n"},
        {{"PLAIN"}, "  (symbol \"PLAIN\" (in_bom no) (on_board no)\n"},
        {{"\xE3\x83\xAD\xE3\x82\xB4.vek"}, "  (symbol \"\xE3\x83\xAD\xE3\x82\xB4\" (in_bom no) (on_board no)\n"},
        {{}, "  (symbol \"LOGO\" (in_bom no) (on_board no)\n"},
        {{"-name", "G_1 (x)", "art/a.b.VEK"}, "  (symbol \"G_1 (x)\" (in_bom no) (on_board no)\n"},
        {{"-name", "a$b%c"}, "    (property \"Value\" \"a$b%c\" (id 1) (at 0 0 0)\n"},
        {{"-footprint", "art/My Logo.VEK"}, "(footprint \"My Logo\" (version 20211014) (generator vektokicad)\n"},
        {{"-footprint", "-layer", "B.Cu"}, ") (layer \"B.Cu\") (width 0) (fill solid))\n"},
        {{"-footprint", "-layer", "F.Silkscreen"}, ") (layer \"F.SilkS\") (width 0) (fill solid))\n"},
        {{"-footprint", "-layer", "B.Courtyard"}, ") (layer \"B.CrtYd\") (width 0.05) (fill none))\n"},
        {{"-footprint", "-layer", "User.Eco2"}, ") (layer \"Eco2.User\") (width 0) (fill solid))\n"},
        {{"-footprint", "-layer", "In30.Cu"}, ") (layer \"In30.Cu\") (width 0) (fill solid))\n"},
        {{"-footprint", "-layer", "User.9"}, ") (layer \"User.9\") (width 0) (fill solid))\n"},
        {{"-footprint", "-layer", "Cmts.User"}, ") (layer \"Cmts.User\") (width 0) (fill solid))\n"},
        {{"-footprint", "-layer", "F.Cu,F.Mask"},
         ") (layer \"F.Cu\") (width 0) (fill solid))\n  (fp_poly (pts\n      (xy -0.225 -0.225)"},
        {{"-footprint", "-layer", "F.Cu,F.Mask"}, ") (layer \"F.Mask\") (width 0) (fill solid))\n)\n"},
        {{"-footprint", "-layer", "B.Cu,B.Mask,F.Silkscreen"},
         ") (layer \"B.Mask\") (width 0) (fill solid))\n  (fp_poly (pts\n      (xy -0.225 -0.225)"},
        {{"-footprint", "-layer", "B.Cu,B.Mask,F.Silkscreen"},
         ") (layer \"B.Cu\") (width 0) (fill solid))\n  (fp_poly (pts\n      (xy 0.225 -0.225)"},
        {{"art/My Logo.VEK"},
         "    (property \"ki_description\" \"My Logo.VEK: 3 x 3 dots of 0.254 mm, 0.762 x 0.762 mm\""},
        {{"-footprint", "-name", "X", "art/a\"b\\c.VEK"},
         "  (descr \"a\\\"b\\\\c.VEK: 3 x 3 dots of 0.15 mm, 0.45 x 0.45 mm\")\n"},
        {{"-name", "X", "a\xFF\tb.VEK"}, "(property \"ki_description\" \"a??b.VEK: 3 x 3"},
        {{"-name", "\xC2\xA0\xE2\x80\xA7"}, "  (symbol \"\xC2\xA0\xE2\x80\xA7\" (in_bom no) (on_board no)\n"},
    };
    for (const auto& c : cases) {
        const run_result r = dir.run("vektokicad", c.args, {RING});
        const std::string what = testing::PrintToString(c.args);
        EXPECT_EQ(r.exit_code, 0) << what << r.err;
        EXPECT_NE(r.out.find(c.expected), std::string::npos) << what << "\n" << r.out;
    }
}

// A picture without a dot that is on (spare bits do not count) gives a
// drawing without shapes, said on standard error, exit code 0.
TEST(DrawingConverters, NoDotOnIsSaidOnStandardError)
{
    scratch_dir dir;
    const std::string kicad_advice = " has no polygons; pngtovek -invert or -alpha makes dots of a light picture or of "
                                     "a logo on a transparent background\n";
    const std::string svg_warning = "vektosvg: warning: no dot is on: the drawing is empty; pngtovek -invert or -alpha "
                                    "makes dots of a light picture or of a logo on a transparent background\n";
    for (const std::string& blank : {vek_file(9, 2, std::string("\x00\x7F\x00\x01", 4)), vek_file(0, 0, "")}) {
        const struct {
            const char* program;
            std::vector<std::string> args;
            std::string err;
        } runs[] = {
            {"vektokicad", {}, "vektokicad: warning: no dot is on: the symbol" + kicad_advice},
            {"vektokicad",
             {"-footprint", "-layer", "F.Cu,B.Mask"},
             "vektokicad: warning: no dot is on: the footprint" + kicad_advice},
            {"vektosvg", {"-width", "20"}, svg_warning},
        };
        for (const auto& r : runs) {
            const run_result result = dir.run(r.program, r.args, {blank});
            EXPECT_EQ(result.exit_code, 0) << r.program;
            EXPECT_EQ(result.err, r.err) << r.program;
            EXPECT_EQ(result.out.find("(pts"), std::string::npos) << r.program;
            EXPECT_EQ(result.out.find("<path"), std::string::npos) << r.program;
            EXPECT_EQ(result.out.back(), '\n') << r.program;
        }
    }
}

TEST(DrawingConverters, HelpPrintsTheUsageLine)
{
    scratch_dir dir;
    const std::pair<const char*, const char*> usage[] = {
        {"vektokicad", "usage: vektokicad [-footprint] [-name NAME] [-pitch MM | -dpi N | -width MM | -height MM] "
                       "[-layer LAYER[,LAYER...]] [-bridges] [-despeckle N] [-smooth [-alphamax A] [-opttolerance T]] "
                       "[vekfile]\n"},
        {"vektosvg", "usage: vektosvg [-pitch MM | -dpi N | -width MM | -height MM] [-despeckle N] "
                     "[-smooth [-alphamax A] [-opttolerance T]] [vekfile]\n"},
    };
    for (const auto& [program, line] : usage) {
        for (const char* h : {"-h", "--help"}) {
            const run_result r = dir.run(program, {h}, {RING});
            EXPECT_EQ(r.exit_code, 0) << program;
            EXPECT_EQ(r.out, line) << program;
            EXPECT_EQ(r.err, "") << program;
        }
    }
}

struct bad_case {
    const char* program;
    std::vector<std::string> args;
    std::string input;
    std::string message;   // the whole of standard error
};

std::vector<bad_case> bad_cases()
{
    const std::string kicad_usage = "; usage: vektokicad [-footprint] [-name NAME] [-pitch MM | -dpi N | -width MM | "
                                    "-height MM] [-layer LAYER[,LAYER...]] [-bridges] [-despeckle N] [-smooth "
                                    "[-alphamax A] [-opttolerance T]] [vekfile]\n";
    const std::string svg_usage = "; usage: vektosvg [-pitch MM | -dpi N | -width MM | -height MM] [-despeckle N] "
                                  "[-smooth [-alphamax A] [-opttolerance T]] [vekfile]\n";
    const std::string symbol_name = " cannot name a KiCad symbol: a name is UTF-8 text, not empty, "
                                    "without control characters, line or paragraph separators, or any of "
                                    "\"/:<>\\\n";
    const std::string footprint_name = " cannot name a KiCad footprint: a name is UTF-8 text, not empty, "
                                       "without control characters, line or paragraph separators, or any of "
                                       "\"$%/:<>\\\n";
    const std::string layers = "': a footprint goes on a copper, silkscreen, mask, paste, fab, courtyard or user "
                               "layer, such as F.SilkS\n";
    std::vector<bad_case> cases = {
        {"vektokicad", {"-x"}, RING, "vektokicad: unknown option '-x'" + kicad_usage},
        {"vektokicad", {"-he", "1"}, RING, "vektokicad: ambiguous option '-he'" + kicad_usage},
        {"vektosvg", {"--he=1"}, RING, "vektosvg: ambiguous option '--he=1'" + svg_usage},
        {"vektokicad", {"-pitch"}, RING, "vektokicad: option '-pitch' needs a value" + kicad_usage},
        {"vektokicad", {"-footprint=1"}, RING, "vektokicad: option '-footprint=1' takes no value" + kicad_usage},
        {"vektokicad", {"a", "b"}, RING, "vektokicad: too many arguments: 'b'" + kicad_usage},
        {"vektokicad", {"-layer", "F.Cu"}, RING, "vektokicad: -layer is for footprints: give -footprint too\n"},
        {"vektokicad", {"-name", ""}, RING, "vektokicad: ''" + symbol_name},
        {"vektokicad", {"-name", "\xFF"}, RING, "vektokicad: '\xFF'" + symbol_name},
        {"vektokicad", {"-name", "\xC3"}, RING, "vektokicad: '\xC3'" + symbol_name},
        {"vektokicad", {"-name", "\xED\xA0\x80"}, RING, "vektokicad: '\xED\xA0\x80'" + symbol_name},
        {"vektokicad", {"-name", "a\tb"}, RING, "vektokicad: 'a\tb'" + symbol_name},
        {"vektokicad", {"-name", "a\x7F"}, RING, "vektokicad: 'a\x7F'" + symbol_name},
        {"vektokicad", {"-footprint", "-name", "a b/c"}, RING, "vektokicad: 'a b/c'" + footprint_name},
        {"vektokicad", {"a:b.VEK"}, RING, "vektokicad: 'a:b' (the file's name; -name gives another)" + symbol_name},
        {"vektokicad",
         {"-footprint", "100%.VEK"},
         RING,
         "vektokicad: '100%' (the file's name; -name gives another)" + footprint_name},
        {"vektokicad", {".VEK"}, RING, "vektokicad: '' (the file's name; -name gives another)" + symbol_name},
        {"vektokicad",
         {"-footprint", "-pitch", "1", "WIDE.VEK"},
         RING,
         "vektokicad: a picture of 2148 x 1 dots is too large for KiCad at this pitch: KiCad holds at most "
         "2147.483647 mm\n"},
        {"vektokicad",
         {"-pitch", "100", "WIDE.VEK"},
         RING,
         "vektokicad: a picture of 2148 x 1 dots is too large for KiCad at this pitch: KiCad holds at most "
         "214748.3647 mm\n"},
        {"vektokicad", {}, "", "vektokicad: empty input, not a VEK file\n"},
        {"vektokicad",
         {"-footprint"},
         "P4\n8 1\n\xFF",
         "vektokicad: not a VEK file (shorter than the 32-byte header)\n"},
        {"vektokicad",
         {},
         vek_header(9, 2),
         "vektokicad: truncated VEK file: 9 x 2 dots need 4 bytes of rows, only 0 are there\n"},
        {"vektokicad", {"missing.VEK"}, RING, "vektokicad: cannot open 'missing.VEK': No such file or directory\n"},
        {"vektosvg", {}, "", "vektosvg: empty input, not a VEK file\n"},
        {"vektosvg",
         {},
         vek_header(9, 2),
         "vektosvg: truncated VEK file: 9 x 2 dots need 4 bytes of rows, only 0 are there\n"},
        {"vektosvg", {"-footprint"}, RING, "vektosvg: unknown option '-footprint'" + svg_usage},
        {"vektosvg", {"missing.VEK"}, RING, "vektosvg: cannot open 'missing.VEK': No such file or directory\n"},
    };
    for (const char* c :
         {"\"", "/", ":", "<", ">", "\\", "\xC2\x80", "\xC2\x85", "\xC2\x9F", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        cases.push_back({"vektokicad",
                         {"-name", std::string("a") + c},
                         RING,
                         "vektokicad: 'a" + std::string(c) + "'" + symbol_name});
    }
    for (const char* c : {"\xC2\x80", "\xC2\x9F", "\xE2\x80\xA8", "\xE2\x80\xA9"}) {
        cases.push_back({"vektokicad",
                         {"-footprint", "-name", std::string(c) + "b"},
                         RING,
                         "vektokicad: '" + std::string(c) + "b'" + footprint_name});
    }
    cases.push_back({"vektokicad",
                     {"a\xC2\x85.VEK"},
                     RING,
                     "vektokicad: 'a\xC2\x85' (the file's name; -name gives another)" + symbol_name});
    // The size: one option, a number above 0, a dot of at least one unit, a
    // picture that KiCad holds.
    const std::string one_size = "give at most one of -pitch, -dpi, -width and -height\n";
    for (const std::vector<std::string>& args :
         std::vector<std::vector<std::string>>{{"-pitch", "1", "-dpi", "300"},
                                               {"-width", "1", "-height", "1"},
                                               {"-dpi", "3", "-width", "x"},
                                               {"-footprint", "-height", "1", "-pitch", "0"}}) {
        cases.push_back({"vektokicad", args, RING, "vektokicad: " + one_size});
        cases.push_back({"vektosvg", std::vector<std::string>(args.begin() + (args[0] == "-footprint"), args.end()),
                         RING, "vektosvg: " + one_size});
    }
    for (const char* dpi : {"0", "-300", "1e3", "inf", "nan", "", "300dpi", "0.0000001", "1000000001"}) {
        for (const char* program : {"vektokicad", "vektosvg"}) {
            cases.push_back({program,
                             {"-dpi", dpi},
                             RING,
                             std::string(program) +
                                 ": the dpi must be a number above 0 with at most 6 decimals, not '" + dpi + "'\n"});
        }
    }
    for (const char* side : {"width", "height"}) {
        for (const char* length : {"0", "-20", "inf", "1e1", "20mm", "0.00001"}) {
            cases.push_back({"vektokicad",
                             {std::string("-") + side, length},
                             RING,
                             std::string("vektokicad: the ") + side +
                                 " must be a length in millimetres above 0 with at most 4 decimals for a KiCad symbol, "
                                 "not '" +
                                 length + "'\n"});
        }
        for (const char* length : {"0", "nan", "0.0000001", "100000000.000001"}) {
            cases.push_back({"vektokicad",
                             {"-footprint", std::string("-") + side, length},
                             RING,
                             std::string("vektokicad: the ") + side +
                                 " must be a length in millimetres above 0 with at most 6 decimals for a KiCad "
                                 "footprint, not '" +
                                 length + "'\n"});
            cases.push_back({"vektosvg",
                             {std::string("-") + side, length},
                             RING,
                             std::string("vektosvg: the ") + side +
                                 " must be a length in millimetres above 0 with at most 6 decimals, not '" + length +
                                 "'\n"});
        }
    }
    const std::string too_large_footprint = "vektokicad: a picture of 3 x 3 dots is too large for KiCad at this pitch: "
                                            "KiCad holds at most 2147.483647 mm\n";
    cases.push_back({"vektokicad", {"-footprint", "-width", "2147.483648"}, RING, too_large_footprint});
    cases.push_back({"vektokicad", {"-footprint", "-height", "3000"}, RING, too_large_footprint});
    cases.push_back({"vektokicad", {"-footprint", "-dpi", "0.035"}, RING, too_large_footprint});
    cases.push_back({"vektokicad",
                     {"-dpi", "0.000354"},
                     RING,
                     "vektokicad: a picture of 3 x 3 dots is too large for KiCad at this pitch: KiCad holds at most "
                     "214748.3647 mm\n"});
    cases.push_back({"vektokicad",
                     {"-footprint", "-width", "0.000002"},
                     RING,
                     "vektokicad: a dot at this size is less than 0.000001 mm, KiCad's unit in a footprint\n"});
    cases.push_back({"vektokicad",
                     {"-height", "0.0002"},
                     RING,
                     "vektokicad: a dot at this size is less than 0.0001 mm, KiCad's unit in a symbol\n"});
    cases.push_back({"vektokicad",
                     {"-footprint", "-dpi", "25400001"},
                     RING,
                     "vektokicad: a dot at this size is less than 0.000001 mm, KiCad's unit in a footprint\n"});
    cases.push_back(
        {"vektosvg", {"-dpi", "25400001"}, RING, "vektosvg: a dot at this size is less than 0.000001 mm\n"});
    cases.push_back(
        {"vektosvg", {"-width", "0.000002"}, RING, "vektosvg: a dot at this size is less than 0.000001 mm\n"});
    // Layer lists: each layer known, none twice, no empty entry.
    for (const char* list : {"F.Cu,F.Cu", "F.Cu,F.Mask,F.Cu", "F.SilkS,F.Silkscreen", "B.Courtyard,B.CrtYd"}) {
        const std::string list_text = list;
        const std::string twice = list_text.find("Silk") != std::string::npos    ? "F.SilkS"
                                  : list_text.find("Court") != std::string::npos ? "B.CrtYd"
                                                                                 : "F.Cu";
        cases.push_back(
            {"vektokicad", {"-footprint", "-layer", list}, RING, "vektokicad: -layer names " + twice + " twice\n"});
    }
    for (const auto& [list, bad] : std::vector<std::pair<std::string, std::string>>{{"F.Cu,", ""},
                                                                                    {",F.Cu", ""},
                                                                                    {"F.Cu,,F.Mask", ""},
                                                                                    {"F.Cu, F.Mask", " F.Mask"},
                                                                                    {"F.Cu;F.Mask", "F.Cu;F.Mask"},
                                                                                    {"F.Cu,Edge.Cuts", "Edge.Cuts"}}) {
        cases.push_back(
            {"vektokicad", {"-footprint", "-layer", list}, RING, "vektokicad: unknown layer '" + bad + layers});
    }
    for (const char* c : {"\"", "$", "%", "/", ":", "<", ">", "\\"}) {
        cases.push_back({"vektokicad",
                         {"-footprint", "-name", std::string("a") + c},
                         RING,
                         "vektokicad: 'a" + std::string(c) + "'" + footprint_name});
    }
    for (const char* layer : {"Edge.Cuts", "Margin", "F.Adhes", "B.Adhesive", "Rescue", "In0.Cu", "In31.Cu", "In01.Cu",
                              "In.Cu", "User.0", "User.10", "f.silks", "F.SilkS ", ""}) {
        cases.push_back({"vektokicad",
                         {"-footprint", "-layer", layer},
                         RING,
                         "vektokicad: unknown layer '" + std::string(layer) + layers});
    }
    for (const char* pitch :
         {"0", "0.0", "-1", "+1", "1e-3", "abc", "", ".", "1.2.3", "0.25401", "0.00005", "214748.3648"}) {
        cases.push_back({"vektokicad",
                         {"-pitch", pitch},
                         RING,
                         "vektokicad: the pitch must be a length in millimetres above 0 with at most 4 decimals for a "
                         "KiCad symbol, not '" +
                             std::string(pitch) + "'\n"});
    }
    for (const char* pitch : {"0", "0.0000001", "2147.483648", "1,5"}) {
        cases.push_back({"vektokicad",
                         {"-footprint", "-pitch", pitch},
                         RING,
                         "vektokicad: the pitch must be a length in millimetres above 0 with at most 6 decimals for a "
                         "KiCad footprint, not '" +
                             std::string(pitch) + "'\n"});
        cases.push_back({"vektosvg",
                         {"-pitch", pitch},
                         RING,
                         "vektosvg: the pitch must be a length in millimetres above 0 with at most 6 decimals, not '" +
                             std::string(pitch) + "'\n"});
    }
    // The clean-up and smoothing controls, in both converters.
    for (const char* program : {"vektokicad", "vektosvg"}) {
        const std::string p = std::string(program) + ": ";
        for (const char* n : {"-1", "1.5", "", "x", "+2", "1e3", " 1"}) {
            cases.push_back(
                {program,
                 {"-despeckle", n},
                 RING,
                 p + "-despeckle takes a whole number of dots, 0 or more (the largest specks dropped), not '" + n +
                     "'\n"});
        }
        for (const char* a : {"-0.1", "1.3335", "2", "nan", "inf", "1e0", "", ".", "0x1", "1,0"}) {
            cases.push_back(
                {program,
                 {"-smooth", "-alphamax", a},
                 RING,
                 p + "-alphamax takes a number from 0 (only corners) to 1.3334 (no corners), not '" + a + "'\n"});
        }
        for (const char* t : {"-1", "nan", "infinity", "1e9", "", "..5"}) {
            cases.push_back({program,
                             {"-smooth", "-opttolerance", t},
                             RING,
                             p + "-opttolerance takes a number of dots, 0 or more, not '" + t + "'\n"});
        }
        cases.push_back(
            {program, {"-alphamax", "1"}, RING, p + "-alphamax is for smooth outlines: give -smooth too\n"});
        cases.push_back(
            {program, {"-opttolerance", "1"}, RING, p + "-opttolerance is for smooth outlines: give -smooth too\n"});
        cases.push_back(
            {program,
             {"-smooth=1"},
             RING,
             p + "option '-smooth=1' takes no value" + (program == std::string("vektosvg") ? svg_usage : kicad_usage)});
    }
    return cases;
}

TEST(DrawingConvertersBadInput, OneMessageExitOneAndNothingOnStandardOutput)
{
    SKIP_ON_WINDOWS(WINDOWS_DIRECTORY_OPEN);
    scratch_dir dir;
    dir.write("WIDE.VEK", vek_file(2148, 1, std::string(269, '\xFF')));
    for (const char* name : {"a:b.VEK", "100%.VEK", ".VEK", "a\xC2\x85.VEK"}) dir.write(name, RING);
    for (const bad_case& c : bad_cases()) {
        const run_result r = dir.run(c.program, c.args, {c.input});
        const std::string what = std::string(c.program) + " " + testing::PrintToString(c.args);
        EXPECT_EQ(r.exit_code, 1) << what;
        EXPECT_EQ(r.out, "") << what;
        EXPECT_EQ(r.err, c.message) << what;
    }
}

TEST(DrawingConvertersBadInput, FailedWriteOfTheOutput)
{
    SKIP_ON_WINDOWS(NO_RLIMITS);
    scratch_dir dir;
    dir.write("in.VEK", vek_file(300, 300, random_picture(300, 300, 5)));
    for (const char* program : {"vektokicad", "vektosvg"}) {
        const std::string command = "cd '" + dir.path() + "' && ulimit -f 1 && trap '' XFSZ && '" +
                                    program_path(program) + "' in.VEK > out 2> err";
        const int status = std::system(("bash -c \"" + command + "\"").c_str());
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 1) << program;
        EXPECT_EQ(dir.read("err"), std::string(program) + ": cannot write the output: File too large\n");
    }
}

}   // namespace
