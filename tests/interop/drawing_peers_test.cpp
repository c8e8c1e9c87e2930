// What vektokicad and vektosvg write, read back by the programs that use it:
// KiCad's own footprint loader and polygon code (pcbnew's Python module of
// Debian's kicad package), pcbnew's Gerber plots of the footprints placed on
// a board rendered by gerbv (the back layers looked at from below) and its
// design rule check of their courtyards, and
// rsvg-convert (librsvg2-bin) rendering each SVG at one dot to a pixel. KiCad 6 cannot load symbols without its
// window, so symbol libraries are read back by a strict S-expression reader
// here. All of them must find exactly the dots of random pictures (sparse to
// solid, with holes and dots touching at corners, widths that are no
// multiple of 8) and of the demo logo.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "dot_cleanup.h"
#include "png_fixture.h"
#include "program_run.h"

namespace {

// One picture under test: height rows of vek_row_bytes_of(width) bytes, eight dots to a byte, the
// leftmost in the top bit. The spare bits have to be clear because the tests compare these rows,
// and whole files built from them, byte for byte with what a program gives back.
struct sample {
    std::string name;
    int width, height;
    std::string rows;   // spare bits clear

    // The position must lie inside the picture, as it is not checked here. In a picture 13 dots
    // wide, dot 10 of a row is in that row's byte 1 under the mask 0x80 >> 2, which is 0x20.
    bool on(int x, int y) const
    {
        const size_t at = static_cast<size_t>(y) * vek_row_bytes_of(width) + static_cast<size_t>(x / 8);
        return (static_cast<unsigned char>(rows[at]) & (0x80 >> (x % 8))) != 0;
    }
    std::string vek() const { return vek_file(width, height, rows); }
};

// One number is drawn for each dot, row by row, so the same arguments give the same picture at
// each call; tests that call samples() twice depend on that. Only dots below the width are set,
// which leaves the spare bits clear.
sample random_sample(const std::string& name, int width, int height, double density, uint32_t seed)
{
    sample s{name, width, height, std::string(static_cast<size_t>(vek_row_bytes_of(width) * height), '\0')};
    std::mt19937 gen(seed);
    std::bernoulli_distribution on(density);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            if (on(gen))
                s.rows[static_cast<size_t>(y) * vek_row_bytes_of(width) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
        }
    }
    return s;
}

// Returns the whole file, header included. If it cannot be opened the text is empty, and the
// substr(5, 4) in samples() then throws out_of_range instead of going on with a picture of no
// dots.
std::string demo_logo()
{
    std::ifstream in(VEK_SOURCE_DIR "/demo/LOGO.VEK", std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives R1 to R13 and then LOGO, in that order each time. The tests hand out layers, pitches and
// controls by position in this list, so a picture inserted in the middle changes the combinations
// of those after it.
std::vector<sample> samples()
{
    std::vector<sample> list;
    const struct {
        int width, height;
        // The chance of a dot being black: 1.0 makes a solid picture and 0.0 a blank one. The
        // blank one, R13, needs care in a test, since its footprint plots no layer at all.
        double density;
    } kinds[] = {{1, 1, 1.0},    {7, 5, 0.5},    {13, 9, 0.9},   {30, 20, 0.05}, {30, 20, 0.3},
                 {30, 20, 0.55}, {30, 20, 0.62}, {30, 20, 0.75}, {30, 20, 0.97}, {41, 17, 1.0},
                 {9, 40, 0.6},   {71, 3, 0.5},   {17, 16, 0.0}};
    // The seed is also the number in the name, so a picture that fails can be made again on its
    // own: R7 is the seventh entry drawn with seed 7.
    uint32_t seed = 1;
    for (const auto& k : kinds) {
        std::string name = "R";
        name += std::to_string(seed);
        list.push_back(random_sample(name, k.width, k.height, k.density, seed));
        ++seed;
    }
    const std::string logo = demo_logo();
    // The header holds the width as decimal text in bytes 0 to 3 and the height in bytes 5 to 8;
    // the dots start at byte 32. For the logo's 64 x 48 dots that makes 8 x 48 = 384 bytes of
    // rows.
    const int w = std::atoi(logo.substr(0, 4).c_str());
    const int h = std::atoi(logo.substr(5, 4).c_str());
    list.push_back({"LOGO", w, h, logo.substr(32, static_cast<size_t>(vek_row_bytes_of(w) * h))});
    return list;
}

// True when the shell ran and exited with 0. WEXITSTATUS has a meaning only after a normal exit,
// so WIFEXITED is asked first; a shell ended by a signal counts as a failure. For a pipeline the
// status is that of its last command.
bool shell_ok(const std::string& command)
{
    const int status = std::system(command.c_str());
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Keeps the shell from splitting or expanding a path. The text itself must hold no single quote,
// because that would end the quoting early.
std::string quoted(const std::string& s)
{
    return "'" + s + "'";
}

// ---- footprints through pcbnew ---------------------------------------------

TEST(KicadPeer, PcbnewLoadsEveryFootprintWithExactlyTheDots)
{
    // The interpreter is named by its full path, here and where the checking script is run, so
    // that the Python that was probed is the one that is used. Without the module the test is
    // skipped, not failed.
    if (!shell_ok("/usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1")) {
        GTEST_SKIP() << "KiCad's pcbnew Python module is not installed (Debian: kicad)";
    }
    scratch_dir dir;
    dir.make_dir("lib.pretty");
    // Pitches even in nanometres, so that the dot centres are whole ones.
    const struct {
        // A nullptr leaves the option out. The first row thereby pins the program's defaults: a
        // pitch of 0.15 mm, 150000 nm, on the front silkscreen.
        const char* pitch_mm;
        const char* pitch_nm;
        const char* layer;   // as given, and as KiCad shows it
        const char* shown;
    } placements[] = {{nullptr, "150000", nullptr, "F.Silkscreen"},
                      {"0.254", "254000", "B.Mask", "B.Mask"},
                      {"0.002", "2000", "In5.Cu", "In5.Cu"},
                      {"1.5", "1500000", "User.3", "User.3"},
                      {"0.1", "100000", "F.CrtYd", "F.Courtyard"},
                      {"0.3", "300000", "F.Cu,F.Mask,B.SilkS", "F.Cu,F.Mask,B.Silkscreen"},
                      {"0.254", "254000", "B.CrtYd,F.SilkS", "B.Courtyard,F.Silkscreen"}};
    std::string manifest;
    size_t n = 0;
    for (const sample& s : samples()) {
        // Fourteen pictures go round seven placements, so each placement is used twice: R1 and R8
        // share the first, and LOGO, at index 13, gets the last (13 % 7 = 6).
        const auto& at = placements[n++ % std::size(placements)];
        const std::string vek = s.name + ".VEK";
        dir.write(vek, s.vek());
        std::vector<std::string> args = {"-footprint"};
        if (at.pitch_mm != nullptr) args.insert(args.end(), {"-pitch", at.pitch_mm});
        if (at.layer != nullptr) args.insert(args.end(), {"-layer", at.layer});
        args.push_back(vek);
        const run_result r = dir.run("vektokicad", args);
        ASSERT_EQ(r.exit_code, 0) << s.name << r.err;
        dir.write("lib.pretty/" + s.name + ".kicad_mod", r.out);
        // One line a footprint for the script, its fields parted by single spaces: the name, the
        // picture's file, the pitch in nanometres and the layers as KiCad shows them, joined by
        // commas.
        manifest += s.name + " " + dir.file(vek) + " " + at.pitch_nm + " " + at.shown + "\n";
    }
    dir.write("manifest", manifest);
    const std::string command = "/usr/bin/python3 " + quoted(VEK_SOURCE_DIR "/tests/interop/pcbnew_check.py") + " " +
                                quoted(dir.file("lib.pretty")) + " " + quoted(dir.file("manifest")) + " > " +
                                quoted(dir.file("report")) + " 2>&1";
    EXPECT_TRUE(shell_ok(command)) << dir.read("report");
    // The script has to print one "ok" line for each picture, in the order of the manifest, and
    // nothing else. Its error output goes into the same report, so a stray warning breaks the
    // comparison too. Calling samples() again is enough, as it repeats the same list.
    std::string expected;
    for (const sample& s : samples()) expected += "ok " + s.name + "\n";
    EXPECT_EQ(dir.read("report"), expected);
}

// ---- smooth footprints through pcbnew, beside potrace ----------------------

// The controls each sample is traced with, in turn, as vektokicad and
// vektosvg take them and as potrace does.
struct smooth_controls {
    std::vector<std::string> ours, potrace;
};

// potrace drops specks of up to two dots unless told otherwise, hence "-t 0" in the rows where
// ours has no -despeckle. A control missing from both sides is left to each program's own default,
// so the first row also compares those defaults.
const smooth_controls CONTROLS[] = {
    {{}, {"-t", "0"}},
    {{"-alphamax", "0"}, {"-t", "0", "-a", "0"}},
    {{"-alphamax", "1", "-opttolerance", "0"}, {"-t", "0", "-a", "1", "-O", "0"}},
    {{"-opttolerance", "1"}, {"-t", "0", "-O", "1"}},
    {{"-despeckle", "3"}, {"-t", "3"}},
    {{"-despeckle", "1", "-alphamax", "0.5"}, {"-t", "1", "-a", "0.5"}},
};

// potrace's SVG of a sample, through the PBM of vektopbm, its points to
// `unit` of a dot.
bool potrace_svg(const scratch_dir& dir, const std::string& vek, const smooth_controls& c, const std::string& svg,
                 const char* unit)
{
    // The command runs inside the scratch directory, so the file names can stay relative and
    // unquoted. potrace starts only if vektopbm succeeded, and its messages go to "err", which the
    // callers print when this returns false.
    std::string command = "cd " + quoted(dir.path()) + " && " + program_command("vektopbm") + " " + vek +
                          " > in.pbm && potrace -b svg -u " + unit;
    for (const std::string& a : c.potrace) command += " " + a;
    return shell_ok(command + " in.pbm -o " + svg + " 2> err");
}

TEST(KicadPeer, SmoothFootprintsAgreeWithPotraceAndPassDrc)
{
    if (!shell_ok("/usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1")) {
        GTEST_SKIP() << "KiCad's pcbnew Python module is not installed (Debian: kicad)";
    }
    if (!shell_ok("command -v potrace >/dev/null 2>&1")) GTEST_SKIP() << "potrace is not installed (Debian: potrace)";
    scratch_dir dir;
    dir.make_dir("lib.pretty");
    dir.make_dir("boards");
    const struct {
        const char* pitch_mm;
        const char* pitch_nm;
        const char* layer;
        const char* shown;
        // Sets two things together: the -bridges option for vektokicad and a closing word in the
        // manifest line that tells the script to expect bridged polygons.
        bool bridges;
    } placements[] = {{nullptr, "150000", nullptr, "F.Silkscreen", false},
                      {"0.1", "100000", "F.CrtYd", "F.Courtyard", false},
                      {"0.5", "500000", "B.CrtYd", "B.Courtyard", false},
                      {"0.254", "254000", "F.Cu", "F.Cu", true},
                      {"0.254", "254000", "F.Mask", "F.Mask", false}};
    // A random picture large enough that its crossing rings are cleaned
    // in tiles; and two whose regions are large enough that a courtyard's
    // and bridged rings are mended in place where they cross.
    std::vector<sample> list = samples();
    list.push_back(random_sample("R300", 300, 300, 0.5, 300));
    // Holds one index into placements for each entry of list, and the two must stay equally long.
    // R1 to R300 take the placements in turn; C200 and B200, added afterwards, each push their own
    // index because their size matters only on one kind of layer.
    std::vector<size_t> placed(list.size());
    for (size_t k = 0; k < placed.size(); ++k) placed[k] = k % std::size(placements);
    list.push_back(random_sample("C200", 200, 200, 0.5, 301));
    // Placement 1 is the front courtyard.
    placed.push_back(1);
    list.push_back(random_sample("B200", 200, 200, 0.5, 302));
    // Placement 3 is the copper layer, the one row with bridges.
    placed.push_back(3);
    std::string manifest, expected;
    size_t n = 0;
    for (const sample& s : list) {
        const auto& at = placements[placed[n]];
        const smooth_controls& c = CONTROLS[n % std::size(CONTROLS)];
        // Moved on only after both lookups above, which have to see the same n. For C200 n is 15,
        // so it is traced with control 15 % 6 = 3, an -opttolerance of 1.
        ++n;
        const std::string vek = s.name + ".VEK";
        dir.write(vek, s.vek());
        // Its area to a thousandth of a dot: potrace's usual tenths would
        // add a few per cent to the round specks of a sparse picture.
        ASSERT_TRUE(potrace_svg(dir, vek, c, s.name + ".svg", "1000")) << dir.read("err");
        std::vector<std::string> args = {"-footprint", "-smooth"};
        args.insert(args.end(), c.ours.begin(), c.ours.end());
        if (at.pitch_mm != nullptr) args.insert(args.end(), {"-pitch", at.pitch_mm});
        if (at.layer != nullptr) args.insert(args.end(), {"-layer", at.layer});
        if (at.bridges) args.push_back("-bridges");
        args.push_back(vek);
        const run_result r = dir.run("vektokicad", args);
        ASSERT_EQ(r.exit_code, 0) << s.name << r.err;
        dir.write("lib.pretty/" + s.name + ".kicad_mod", r.out);
        // The same fields as in the test above, then potrace's SVG to compare with and, for a
        // bridged footprint, the word "bridges".
        manifest += s.name + " " + dir.file(vek) + " " + at.pitch_nm + " " + at.shown + " " +
                    dir.file(s.name + ".svg") + (at.bridges ? " bridges" : "") + "\n";
        expected += "ok " + s.name + "\n";
    }
    dir.write("manifest", manifest);
    const std::string command = "/usr/bin/python3 " + quoted(VEK_SOURCE_DIR "/tests/interop/smooth_check.py") + " " +
                                quoted(dir.file("lib.pretty")) + " " + quoted(dir.file("manifest")) + " " +
                                quoted(dir.file("boards")) + " > " + quoted(dir.file("report")) + " 2>&1";
    EXPECT_TRUE(shell_ok(command)) << dir.read("report");
    EXPECT_EQ(dir.read("report"), expected);
}

// ---- footprints plotted to Gerber by pcbnew, rendered by gerbv -------------

bool gerber_peers_present()
{
    return shell_ok("/usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1 && command -v gerbv >/dev/null 2>&1");
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper
// function it would leave only the helper and the test would carry on.
#define REQUIRE_GERBER_PEERS()                                                                                         \
    do {                                                                                                               \
        if (!gerber_peers_present()) {                                                                                 \
            GTEST_SKIP() << "pcbnew's Python module or gerbv is not installed (Debian: kicad, gerbv)";                 \
        }                                                                                                              \
    } while (0)

// Where the footprints are placed on the board (x and y), in nanometres.
constexpr int64_t PLACED_AT_NM = 10000000;

// Nanometres as millimetres, without trailing zeros (gerbv takes an origin
// of at most 20 characters).
std::string mm_text(int64_t nm)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.6f", static_cast<double>(nm) / 1e6);
    std::string s = text;
    while (s.back() == '0') s.pop_back();
    // The point has stopped the loop above, so zeros before it are kept: 10000000 goes from
    // "10.000000" through "10." to "10", and 0 becomes "0".
    if (s.back() == '.') s.pop_back();
    return s;
}

// What pcbnew_plot.py reports of one footprint. A blank picture leaves layers empty, and
// violations stays empty as well unless the design rule check was asked for and found something.
struct plotted_footprint {
    int64_t width_nm = 0, height_nm = 0;
    std::string description;
    std::vector<std::pair<std::string, std::string>> layers;   // as KiCad shows it, the Gerber file
    std::vector<std::string> violations;                       // DRC's, with `drc`
};

// Runs pcbnew_plot.py on the footprints of lib.pretty, placed at `at_nm`
// (x and y), with `drc` KiCad's design rule check too; fails the test when
// it fails.
std::map<std::string, plotted_footprint> plot_footprints(const scratch_dir& dir, const std::vector<std::string>& names,
                                                         bool drc = false, int64_t at_nm = PLACED_AT_NM)
{
    std::string command = "/usr/bin/python3 " + quoted(VEK_SOURCE_DIR "/tests/interop/pcbnew_plot.py") +
                          (drc ? " -drc " : " ") + quoted(dir.file("lib.pretty")) + " " + quoted(dir.file("gerber")) +
                          " " + mm_text(at_nm) + " " + mm_text(at_nm);
    for (const std::string& name : names) command += " " + name;
    EXPECT_TRUE(shell_ok(command + " > " + quoted(dir.file("plotted")) + " 2> " + quoted(dir.file("plot_err"))))
        << dir.read("plotted") << dir.read("plot_err");
    std::map<std::string, plotted_footprint> plotted;
    std::istringstream lines(dir.read("plotted"));
    std::string line;
    // Points into the map, whose elements stay where they are when others are added, so it remains
    // valid until the next footprint's line replaces it.
    plotted_footprint* current = nullptr;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        // A line that starts with one of the names opens that footprint, and the lines after it
        // belong to it until the next name. The name is tested first, so no footprint may be
        // called "DRC" or like a layer.
        if (std::find(names.begin(), names.end(), first) != names.end()) {
            current = &plotted[first];
            words >> current->width_nm >> current->height_nm;
            // The description contains spaces, so the rest of the line is taken whole once the
            // blanks before it are skipped.
            std::getline(words >> std::ws, current->description);
        } else if (current != nullptr && first == "DRC") {
            std::string violation;
            std::getline(words >> std::ws, violation);
            current->violations.push_back(violation);
        } else if (current != nullptr) {
            std::string file;
            words >> file;
            current->layers.emplace_back(first, file);
        }
    }
    return plotted;
}

// The Gerber of one layer rendered by gerbv at `scale` pixels a dot over
// exactly the picture's place, read back as dots, each of which must be
// wholly black or wholly white; a back layer is looked at from below,
// mirrored left to right.
std::string rendered_dots(const scratch_dir& dir, const std::string& gerber, const sample& s, int64_t pitch_nm,
                          bool back, int scale)
{
    const int64_t width = s.width * pitch_nm, height = s.height * pitch_nm;
    // The footprint's origin is the middle of the picture, so half of each side lies to the left
    // of and above the place on the board.
    const int64_t left = width / 2, top = height / 2;
    // Gerber's y grows upward: the board's y negated.
    const int64_t x0 = PLACED_AT_NM - (back ? width - left : left);
    const int64_t y0 = -(PLACED_AT_NM - top + height);
    const std::string origin = mm_text(x0) + "x" + mm_text(y0);
    // One dot has to be exactly `scale` pixels, yet gerbv is given a whole number of dots per
    // inch. Pitch and scale must therefore be chosen to make this whole: 4 pixels at 254000 nm
    // give 400, while a fraction would let the pixels drift away from the dots across the picture.
    const double dpi = scale * 25.4e6 / static_cast<double>(pitch_nm);
    const std::string command =
        "gerbv --export=png --dpi=" + std::to_string(static_cast<int>(dpi + 0.5)) + " -u mm --origin=" + origin +
        " --window=" + std::to_string(s.width * scale) + "x" + std::to_string(s.height * scale) +
        " --border=0 --background='#FFFFFF' --foreground='#000000FF' -o " + quoted(dir.file("render.png")) + " " +
        quoted(gerber) + " 2>/dev/null && " + program_command("pngtovek") + " " + quoted(dir.file("render.png")) +
        " > " + quoted(dir.file("render.VEK")) + " 2>/dev/null";
    if (!shell_ok(command)) return "gerbv failed: " + command;
    const std::string vek = dir.read("render.VEK");
    const size_t row_bytes = static_cast<size_t>(vek_row_bytes_of(s.width * scale));
    // Checked before the loops below, which index into the file by the expected size: a header of
    // 32 bytes and then the rows at `scale` pixels a dot.
    if (vek.size() != 32 + row_bytes * static_cast<size_t>(s.height * scale)) return "a render of the wrong size";
    // Starts out all clear, so the spare bits are clear as well and the result can be compared
    // directly with the rows of a sample.
    std::string dots(static_cast<size_t>(vek_row_bytes_of(s.width) * s.height), '\0');
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            int black = 0;
            for (int py = y * scale; py < (y + 1) * scale; ++py) {
                // On the back the blocks of pixels are taken from right to left, which undoes the
                // mirroring. With 13 dots at 4 pixels, dot 0 is read from block 12, pixels 48 to
                // 51.
                for (int px = (back ? s.width - 1 - x : x) * scale; px < (back ? s.width - x : x + 1) * scale; ++px) {
                    if ((static_cast<unsigned char>(vek[32 + py * row_bytes + px / 8]) & (0x80 >> (px % 8))) != 0)
                        ++black;
                }
            }
            // At 4 pixels a dot only 0 or 16 black pixels are accepted. Anything between means
            // that an edge does not run along the dots, such as a gap or an overlap at a seam
            // between two pieces.
            if (black != 0 && black != scale * scale) {
                return "dot " + std::to_string(x) + "," + std::to_string(y) + " is partly covered";
            }
            if (black != 0) {
                dots[static_cast<size_t>(y) * vek_row_bytes_of(s.width) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
    }
    return dots;
}

// A grid of one-dot holes: its pieces are cut at every other column.
sample hole_grid(const std::string& name, int width, int height)
{
    sample s{name, width, height, std::string(static_cast<size_t>(vek_row_bytes_of(width) * height), '\0')};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // White only where both the column and the row are odd, so no hole touches another or
            // the border. A grid of 21 x 15 dots has 10 x 7 = 70 holes.
            if (x % 2 == 0 || y % 2 == 0) {
                s.rows[static_cast<size_t>(y) * vek_row_bytes_of(width) + x / 8] |= static_cast<char>(0x80 >> (x % 8));
            }
        }
    }
    return s;
}

// Each footprint's pieces, or with -bridges its bridged polygons, fill
// exactly the dots on every layer.
TEST(GerberPeer, EveryPlottedLayerGivesThePictureBackMirroredOnTheBack)
{
    REQUIRE_GERBER_PEERS();
    scratch_dir dir;
    dir.make_dir("lib.pretty");
    const struct {
        const char* pitch_mm;
        int64_t pitch_nm;
        const char* layers;
        bool bridges;
        // The layers in the order in which the plotting script must report them, since the whole
        // lists are compared.
        std::vector<std::string> shown;
    } placements[] = {{"0.254", 254000, "F.Cu,F.Mask", false, {"F.Cu", "F.Mask"}},
                      {"0.127", 127000, "B.SilkS", false, {"B.Silkscreen"}},
                      {"0.254", 254000, "B.Cu,B.Mask,F.SilkS", false, {"B.Cu", "B.Mask", "F.Silkscreen"}},
                      {"0.254", 254000, "F.SilkS,B.SilkS", true, {"F.Silkscreen", "B.Silkscreen"}}};
    std::vector<sample> list = samples();
    // These two sit at positions 14 and 15 and so fall on the last two placements: GRID is plotted
    // as pieces on three layers and GRIDB with its holes joined by bridges.
    list.push_back(hole_grid("GRID", 21, 15));
    list.push_back(hole_grid("GRIDB", 21, 15));
    std::vector<std::string> names;
    size_t n = 0;
    for (const sample& s : list) {
        const auto& at = placements[n++ % std::size(placements)];
        dir.write(s.name + ".VEK", s.vek());
        std::vector<std::string> args = {"-footprint", "-pitch", at.pitch_mm, "-layer", at.layers};
        if (at.bridges) args.push_back("-bridges");
        args.push_back(s.name + ".VEK");
        const run_result r = dir.run("vektokicad", args);
        ASSERT_EQ(r.exit_code, 0) << s.name << r.err;
        dir.write("lib.pretty/" + s.name + ".kicad_mod", r.out);
        names.push_back(s.name);
    }
    const std::map<std::string, plotted_footprint> plotted = plot_footprints(dir, names);
    // Started again from zero so that each picture meets the placement its footprint was written
    // with.
    n = 0;
    for (const sample& s : list) {
        const auto& at = placements[n++ % std::size(placements)];
        const auto found = plotted.find(s.name);
        ASSERT_NE(found, plotted.end()) << s.name;
        // R13 has no black dot, so its footprint is expected to give no layer at all instead of
        // the layers it was asked for.
        const bool blank = s.rows.find_first_not_of('\0') == std::string::npos;
        std::vector<std::string> layers;
        for (const auto& [layer, file] : found->second.layers) layers.push_back(layer);
        EXPECT_EQ(layers, blank ? std::vector<std::string>{} : at.shown) << s.name;
        for (const auto& [layer, file] : found->second.layers) {
            // A layer whose name begins with "B." is on the back and is read mirrored. Both
            // pitches in use give a whole resolution at 4 pixels a dot: 400 dpi for 0.254 mm and
            // 800 dpi for 0.127 mm.
            EXPECT_EQ(rendered_dots(dir, file, s, at.pitch_nm, layer.compare(0, 2, "B.") == 0, 4), s.rows)
                << s.name << " on " << layer;
        }
    }
}

// On a courtyard each region is lines round its outline and its holes,
// which KiCad's design rule check takes for a sound courtyard (pieces that
// meet along an edge, or a bridge, it calls malformed), wherever the
// footprint is placed; -bridges makes no other courtyard.
TEST(KicadPeer, CourtyardsWithHolesPassTheDesignRuleCheck)
{
    if (!shell_ok("/usr/bin/python3 -c 'import pcbnew' >/dev/null 2>&1")) {
        GTEST_SKIP() << "KiCad's pcbnew Python module is not installed (Debian: kicad)";
    }
    scratch_dir dir;
    dir.make_dir("lib.pretty");
    // Taken in turn by the pictures. The two added below land on the last two rows: GRID has a
    // silkscreen beside its courtyard, and R70 is given -bridges.
    const std::vector<std::string> layers[] = {
        {"-layer", "F.CrtYd"}, {"-layer", "B.CrtYd"}, {"-layer", "F.CrtYd,F.SilkS"}, {"-bridges", "-layer", "F.CrtYd"}};
    std::vector<sample> list = samples();
    list.push_back(hole_grid("GRID", 41, 31));
    list.push_back(random_sample("R70", 60, 40, 0.7, 70));
    std::vector<std::string> names;
    size_t n = 0;
    for (const sample& s : list) {
        dir.write(s.name + ".VEK", s.vek());
        std::vector<std::string> args = {"-footprint", "-pitch", "0.254"};
        const std::vector<std::string>& on = layers[n++ % std::size(layers)];
        args.insert(args.end(), on.begin(), on.end());
        args.push_back(s.name + ".VEK");
        const run_result r = dir.run("vektokicad", args);
        ASSERT_EQ(r.exit_code, 0) << s.name << r.err;
        dir.write("lib.pretty/" + s.name + ".kicad_mod", r.out);
        names.push_back(s.name);
    }
    // The same footprints are checked far from the board's origin and right on it, where their
    // coordinates run through zero and take both signs.
    for (const int64_t at_nm : {int64_t{100000000}, int64_t{0}}) {
        const std::map<std::string, plotted_footprint> plotted = plot_footprints(dir, names, true, at_nm);
        for (const sample& s : list) {
            const auto found = plotted.find(s.name);
            ASSERT_NE(found, plotted.end()) << s.name;
            EXPECT_EQ(found->second.violations, std::vector<std::string>{}) << s.name << " at " << at_nm << " nm";
        }
    }
}

// The true size as KiCad measures the polygons, and the description it shows.
TEST(GerberPeer, TrueSizesAsKicadMeasuresThem)
{
    REQUIRE_GERBER_PEERS();
    scratch_dir dir;
    dir.make_dir("lib.pretty");
    const std::string logo = demo_logo();
    dir.write("LOGO.VEK", logo);
    // The expected sizes follow from the option given, not from the rounded pitch in the
    // description. For H7 the pitch is 7 / 48 = 0.1458333... mm and the width 64 times that,
    // 9.333333 mm; the printed 0.145833 would give 9.333312. For D300 the pitch is 25.4 / 300 mm.
    const struct {
        const char* name;
        std::vector<std::string> args;
        int64_t width_nm, height_nm;
        const char* description;
    } cases[] = {
        {"W20",
         {"-width", "20", "-layer", "F.Cu,F.Mask,B.Cu"},
         20000000,
         15000000,
         "LOGO.VEK: 64 x 48 dots of 0.3125 mm, 20 x 15 mm"},
        {"H7",
         {"-height", "7", "-layer", "B.SilkS"},
         9333333,
         7000000,
         "LOGO.VEK: 64 x 48 dots of 0.145833 mm, 9.333333 x 7 mm"},
        {"D300",
         {"-dpi", "300", "-layer", "B.Cu"},
         5418667,
         4064000,
         "LOGO.VEK: 64 x 48 dots of 0.084667 mm, 5.418667 x 4.064 mm"},
        {"P1", {"-pitch", "1"}, 64000000, 48000000, "LOGO.VEK: 64 x 48 dots of 1 mm, 64 x 48 mm"},
        {"STD", {}, 9600000, 7200000, "LOGO.VEK: 64 x 48 dots of 0.15 mm, 9.6 x 7.2 mm"},
    };
    std::vector<std::string> names;
    for (const auto& c : cases) {
        // All five footprints are made from the same file, so -name keeps them apart in the
        // library. The description still starts with the name of the input file.
        std::vector<std::string> args = {"-footprint", "-name", c.name};
        args.insert(args.end(), c.args.begin(), c.args.end());
        args.push_back("LOGO.VEK");
        const run_result r = dir.run("vektokicad", args);
        ASSERT_EQ(r.exit_code, 0) << c.name << r.err;
        dir.write(std::string("lib.pretty/") + c.name + ".kicad_mod", r.out);
        names.push_back(c.name);
    }
    const std::map<std::string, plotted_footprint> plotted = plot_footprints(dir, names);
    for (const auto& c : cases) {
        const auto found = plotted.find(c.name);
        ASSERT_NE(found, plotted.end()) << c.name;
        EXPECT_EQ(found->second.width_nm, c.width_nm) << c.name;
        EXPECT_EQ(found->second.height_nm, c.height_nm) << c.name;
        EXPECT_EQ(found->second.description, c.description) << c.name;
    }
}

// The README's pipeline: a white logo on a transparent background becomes a
// copper logo 20 mm wide with the mask opened over it.
TEST(GerberPeer, ATransparentLogoBecomesCopperAndMaskTwentyMillimetresWide)
{
    REQUIRE_GERBER_PEERS();
    scratch_dir dir;
    dir.make_dir("logos.pretty");
    const std::string logo = demo_logo();
    const int w = std::atoi(logo.substr(0, 4).c_str());
    const int h = std::atoi(logo.substr(5, 4).c_str());
    // The logo as a sample named like the footprint, to be compared with the rendered layers at
    // the end.
    const sample s{"logo", w, h, logo.substr(32, static_cast<size_t>(vek_row_bytes_of(w) * h))};
    // Grey with alpha at 8 bits has two samples a dot. The loop below overwrites every one of
    // them, so the fixture's random content does not matter.
    png_fixture png = random_png(w, h, PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, 1);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Each dot is white and the picture is in the alpha channel alone. A conversion that
            // looked at the brightness would find no difference between the dots.
            png.samples[2 * (static_cast<size_t>(y) * w + x)] = 255;
            png.samples[2 * (static_cast<size_t>(y) * w + x) + 1] = s.on(x, y) ? 255 : 0;
        }
    }
    dir.write("logo.png", encode_fixture(png));
    // vektokicad reads the picture from its standard input here and so has no file name to go by;
    // the footprint's name comes from -name.
    const std::string command = "cd " + quoted(dir.path()) + " && " + program_command("pngtovek") +
                                " -alpha logo.png | " + program_command("vektokicad") +
                                " -footprint -name logo -width 20 -layer F.Cu,F.Mask > logos.pretty/logo.kicad_mod";
    ASSERT_TRUE(shell_ok(command));
    dir.make_dir("lib.pretty");
    // plot_footprints() reads its footprints from lib.pretty, so the result is copied there from
    // the directory the pipeline wrote to.
    dir.write("lib.pretty/logo.kicad_mod", dir.read("logos.pretty/logo.kicad_mod"));
    const std::map<std::string, plotted_footprint> plotted = plot_footprints(dir, {"logo"});
    const auto found = plotted.find("logo");
    ASSERT_NE(found, plotted.end());
    EXPECT_EQ(found->second.width_nm, 20000000);
    ASSERT_EQ(found->second.layers.size(), 2u);
    EXPECT_EQ(found->second.layers[0].first, "F.Cu");
    EXPECT_EQ(found->second.layers[1].first, "F.Mask");
    // 0.3125 mm a dot: 25 pixels a dot is a whole 2032 dpi.
    for (const auto& [layer, file] : found->second.layers) {
        // 20000000 / 64 is 312500 nm without a remainder. The 4 pixels a dot used elsewhere would
        // need 325.12 dpi, which is not whole.
        EXPECT_EQ(rendered_dots(dir, file, s, 20000000 / w, false, 25), s.rows) << layer;
    }
}

// ---- symbols through a strict S-expression reader --------------------------

struct node {
    bool list = false;
    bool quoted = false;
    std::string atom;
    std::vector<node> items;

    // True for a list that begins with the given word, as in "(pts ...)". The word itself is
    // items[0], so a list's values start at index 1.
    bool is(const char* head) const { return list && !items.empty() && !items[0].list && items[0].atom == head; }
};

// KiCad's S-expressions: lists, quoted strings (with \" and \\), bare atoms,
// white space between; anything else, or anything after the one list at the
// top, is an error (an empty string returned in `error`).
struct reader {
    const std::string& text;
    size_t pos = 0;
    std::string error;

    void skip_space()
    {
        while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\n' || text[pos] == '\t')) ++pos;
    }

    node read()
    {
        node n;
        skip_space();
        if (pos >= text.size()) {
            fail("the text ends inside a list");
            return n;
        }
        const char c = text[pos];
        if (c == '(') {
            ++pos;
            n.list = true;
            for (;;) {
                skip_space();
                // Reached again after each item, so an error inside an inner list ends all the
                // lists round it, one after the other.
                if (!error.empty()) return n;
                if (pos >= text.size()) {
                    fail("a list is not closed");
                    return n;
                }
                if (text[pos] == ')') {
                    ++pos;
                    return n;
                }
                n.items.push_back(read());
            }
        }
        // A ')' that closes a list is consumed in the loop above, so this is reached only when the
        // item at the top starts with one.
        if (c == ')') {
            fail("a ')' without its '('");
            return n;
        }
        if (c == '"') {
            n.quoted = true;
            // After an error the loop goes on to the end of the string; that does no harm, as
            // fail() keeps the first message.
            for (++pos; pos < text.size() && text[pos] != '"'; ++pos) {
                if (text[pos] == '\n') fail("a line end inside a string");
                if (text[pos] == '\\') {
                    // Steps over the backslash, so that the character after it is the one added
                    // below and an escaped quote does not end the string.
                    if (++pos >= text.size() || (text[pos] != '"' && text[pos] != '\\')) fail("a bad escape");
                }
                // A backslash as the last byte of the text leaves pos at the end, where there is
                // nothing to add.
                if (pos < text.size()) n.atom += text[pos];
            }
            if (pos >= text.size()) fail("a string is not closed");
            // Also done when the closing quote is missing, so pos can go past the end of the text.
            // That is why the tests for the end use >= and not ==.
            ++pos;
            return n;
        }
        while (pos < text.size() && text[pos] != ' ' && text[pos] != '\n' && text[pos] != '\t' && text[pos] != '(' &&
               text[pos] != ')') {
            // A quote may only start an item, so b"c is refused. The second half catches control
            // characters that do not count as white space here, such as a carriage return.
            if (text[pos] == '"' || static_cast<unsigned char>(text[pos]) < 0x20) fail("a bad character in an atom");
            n.atom += text[pos++];
        }
        return n;
    }

    // Only the first error is kept, with its place; later ones are mostly consequences of it.
    void fail(const std::string& what)
    {
        if (error.empty()) error = what + " at byte " + std::to_string(pos);
    }
};

// Reads exactly one list. In "(a) b" the list ends after its ')', the space is skipped, and pos
// then stands at "b" instead of the end, which is an error. The node returned is to be used only
// when error is empty.
node read_document(const std::string& text, std::string& error)
{
    reader r{text, 0, {}};
    if (text.empty() || text[0] != '(') r.fail("no list at the start");
    node top = r.read();
    r.skip_space();
    if (r.pos != text.size()) r.fail("text after the list");
    error = r.error;
    return top;
}

// A number of the file in units of 100 nm: "-0.127" is -1270.
bool units_of(const node& n, int64_t& units)
{
    if (n.list || n.quoted || n.atom.empty()) return false;
    size_t i = n.atom[0] == '-' ? 1 : 0;
    int64_t v = 0;
    // Below zero until the point is seen, then the count of digits after it. A second point is not
    // taken for one and fails the digit test below.
    int decimals = -1;
    bool digits = false;
    for (; i < n.atom.size(); ++i) {
        const char c = n.atom[i];
        if (c == '.' && decimals < 0 && digits) {
            decimals = 0;
            continue;
        }
        if (c < '0' || c > '9') return false;
        digits = true;
        if (decimals >= 0 && ++decimals > 4) return false;
        v = v * 10 + (c - '0');
    }
    if (!digits || decimals == 0) return false;
    // Fills up to four decimals: "1.5" has read 15 with one decimal, and three more tens make it
    // 15000.
    for (int d = decimals < 0 ? 0 : decimals; d < 4; ++d) v *= 10;
    units = n.atom[0] == '-' ? -v : v;
    return true;
}

// "(key value)" among the items of a list, as text ("" when missing).
std::string value_of(const node& n, const char* key)
{
    for (const node& item : n.items) {
        if (item.is(key) && item.items.size() == 2 && !item.items[1].list) return item.items[1].atom;
    }
    return "";
}

// Looks through inner lists as well, so "hide" is found however deep it stands. A quoted "hide"
// does not count, as that is text and not a keyword.
bool has_atom(const node& n, const char* atom)
{
    for (const node& item : n.items) {
        if (!item.list && !item.quoted && item.atom == atom) return true;
        if (item.list && has_atom(item, atom)) return true;
    }
    return false;
}

// A length in units of 100 nm as the file writes it: 2540 is "0.254".
std::string fixed_text_mm(int64_t units)
{
    std::string text = std::to_string(units / 10000);
    // Adding 10000 and dropping the first digit keeps the zeros in front: for 3 units, 10003
    // becomes "0003" and the result "0.0003".
    std::string fraction = std::to_string(units % 10000 + 10000).substr(1);
    while (!fraction.empty() && fraction.back() == '0') fraction.pop_back();
    return fraction.empty() ? text : text + "." + fraction;
}

// Doubled because the centre of a dot lies half a pitch from its edge: at a pitch of 3 units that
// is 1.5, which becomes a whole 3 here.
struct point2 {
    int64_t x, y;   // twice the file's units
};

// Checks one symbol library against its picture; an empty text when right.
std::string check_symbol(const std::string& text, const sample& s, int64_t pitch)
{
    std::string error;
    const node top = read_document(text, error);
    if (!error.empty()) return "not an S-expression: " + error;
    if (!top.is("kicad_symbol_lib") || top.items.size() != 4) return "not a library of one symbol";
    if (value_of(top, "version") != "20211014" || value_of(top, "generator") != "vektokicad") return "version";
    const node& symbol = top.items[3];
    // The ten items are the word "symbol", the name, in_bom, on_board, five properties at 4 to 8
    // and the graphics at 9. The fixed indexes below rely on this count.
    if (!symbol.is("symbol") || symbol.items.size() != 10 || !symbol.items[1].quoted ||
        symbol.items[1].atom != s.name) {
        return "the symbol is not " + s.name;
    }
    if (value_of(symbol, "in_bom") != "no" || value_of(symbol, "on_board") != "no") return "in the BOM or on the board";
    const std::string size = fixed_text_mm(s.width * pitch) + " x " + fixed_text_mm(s.height * pitch) + " mm";
    const std::string descr = s.name + ".VEK: " + std::to_string(s.width) + " x " + std::to_string(s.height) +
                              " dots of " + fixed_text_mm(pitch) + " mm, " + size;
    const char* const fields[][2] = {
        {"Reference", "#G"}, {"Value", nullptr}, {"Footprint", ""}, {"Datasheet", ""}, {"ki_description", nullptr}};
    for (int i = 0; i < 5; ++i) {
        const node& p = symbol.items[static_cast<size_t>(4 + i)];
        // A nullptr in the table stands for a text that depends on the picture: the name for
        // Value, at index 1, and the size description for ki_description.
        const std::string value = fields[i][1] != nullptr ? fields[i][1] : i == 1 ? s.name : descr;
        if (!p.is("property") || p.items.size() != 6 || p.items[1].atom != fields[i][0] || p.items[2].atom != value ||
            value_of(p, "id") != std::to_string(i) || !has_atom(p, "hide")) {
            return std::string("property ") + fields[i][0];
        }
    }
    const node& body = symbol.items[9];
    if (!body.is("symbol") || body.items[1].atom != s.name + "_0_1") return "no graphics unit " + s.name + "_0_1";

    // Rounded down when the product is odd. A width of 71 dots at 3 units is 213, so the left edge
    // is at -106 and the picture sits half a unit off centre; the centres of the dots below start
    // from the same rounded edge.
    const int64_t left = s.width * pitch / 2, top_edge = s.height * pitch / 2;
    // Counts the polygons over each dot, so pieces that overlap show up as 2, which a simple flag
    // would hide.
    std::vector<int> cover(static_cast<size_t>(s.width) * s.height, 0);
    int64_t twice_area = 0;
    for (size_t k = 2; k < body.items.size(); ++k) {
        const node& line = body.items[k];
        if (!line.is("polyline") || line.items.size() != 4 || !line.items[1].is("pts") || !line.items[2].is("stroke") ||
            !line.items[3].is("fill")) {
            return "a graphic that is not a polyline";
        }
        int64_t width = 0;
        // Zero is refused along with positive widths: only a width below zero counts as no line.
        if (!line.items[2].items[1].is("width") || !units_of(line.items[2].items[1].items[1], width) || width >= 0) {
            return "a line drawn round the fill";
        }
        if (value_of(line.items[3], "type") != "outline") return "not filled";
        std::vector<point2> ring;
        for (size_t i = 1; i < line.items[1].items.size(); ++i) {
            const node& xy = line.items[1].items[i];
            int64_t x = 0, y = 0;
            if (!xy.is("xy") || xy.items.size() != 3 || !units_of(xy.items[1], x) || !units_of(xy.items[2], y)) {
                return "a bad point";
            }
            ring.push_back({2 * x, 2 * y});
        }
        // Four corners and the first one repeated are the least that can enclose a dot. The
        // repeated point is then dropped, and the loops below go round with a modulo.
        if (ring.size() < 5 || ring.front().x != ring.back().x || ring.front().y != ring.back().y) return "not closed";
        ring.pop_back();
        int64_t sum = 0;
        for (size_t i = 0; i < ring.size(); ++i) {
            const point2& a = ring[i];
            const point2& b = ring[(i + 1) % ring.size()];
            // The test of the dot centres looks at upright edges only, so it is right only if each
            // edge is upright or level.
            if (a.x != b.x && a.y != b.y) return "a slanting edge";
            // The shoelace formula gives twice the area, with a sign that depends on the direction
            // in which the ring runs. The sign is dropped below, so either direction is accepted.
            sum += a.x * b.y - b.x * a.y;
        }
        twice_area += sum < 0 ? -sum : sum;
        // Dot centres, y growing upward, by the even-odd rule.
        for (int y = 0; y < s.height; ++y) {
            // Row 0 is at the top, where y is largest in a symbol, so the centres go down from the
            // upper edge by one pitch a row, which is 2 * pitch in doubled units.
            const int64_t cy = 2 * top_edge - (2 * y + 1) * pitch;
            for (int x = 0; x < s.width; ++x) {
                const int64_t cx = (2 * x + 1) * pitch - 2 * left;
                bool inside = false;
                for (size_t i = 0; i < ring.size(); ++i) {
                    const point2& a = ring[i];
                    const point2& b = ring[(i + 1) % ring.size()];
                    // Counts the upright edges to the right of the centre that span its height; an
                    // odd number means inside. The edges lie on whole pitches and the centres
                    // halfway between, so a centre is not expected to fall on an edge.
                    if (a.x == b.x && a.x > cx && ((a.y < cy) != (b.y < cy))) inside = !inside;
                }
                cover[static_cast<size_t>(y) * s.width + x] += inside;
            }
        }
    }
    int64_t dots = 0;
    for (int y = 0; y < s.height; ++y) {
        for (int x = 0; x < s.width; ++x) {
            dots += s.on(x, y);
            // A black dot must be covered exactly once and a white one not at all.
            if (cover[static_cast<size_t>(y) * s.width + x] != (s.on(x, y) ? 1 : 0)) {
                return "dot " + std::to_string(x) + "," + std::to_string(y) + " covered " +
                       std::to_string(cover[static_cast<size_t>(y) * s.width + x]) + " times";
            }
        }
    }
    // Twice the area in doubled units: 8 x the area in units squared.
    if (twice_area != 8 * dots * pitch * pitch) return "the area is not the dots'";
    return "";
}

TEST(KicadSymbols, StrictReaderFindsExactlyTheDots)
{
    scratch_dir dir;
    // The second value is the pitch in units of 100 nm, and the first row gives the default of
    // 0.254 mm. The last one, 3 units, is odd, so half a dot is no whole number of units.
    const std::pair<const char*, int64_t> pitches[] = {{nullptr, 2540}, {"0.1", 1000}, {"2.54", 25400}, {"0.0003", 3}};
    size_t n = 0;
    for (const sample& s : samples()) {
        const auto& [pitch_mm, pitch] = pitches[n++ % std::size(pitches)];
        dir.write(s.name + ".VEK", s.vek());
        std::vector<std::string> args;
        if (pitch_mm != nullptr) args = {"-pitch", pitch_mm};
        args.push_back(s.name + ".VEK");
        const run_result r = dir.run("vektokicad", args);
        ASSERT_EQ(r.exit_code, 0) << s.name << r.err;
        EXPECT_EQ(check_symbol(r.out, s, pitch), "") << s.name;
    }
}

// The reader is strict: each of these is refused.
TEST(KicadSymbols, TheReaderRefusesBadText)
{
    // Each text breaks one rule, among them a list left open, one ')' too many, an unknown escape,
    // something before or after the list, a quote inside an atom and a line end inside a string.
    for (const char* text :
         {"", "(a", "(a))", "(a \"b)", "(a \"b\\x\")", "x (a)", "(a) b", "(a b\"c)", "(a \"b\nc\")"}) {
        std::string error;
        read_document(text, error);
        EXPECT_NE(error, "") << text;
    }
    std::string error;
    // The counterpart of the cases above: sound text with both escapes and a line end after the
    // list must pass, or a reader that refused everything would pass this test.
    const node n = read_document("(a \"b \\\"c\\\\\" (d 1.5))\n", error);
    EXPECT_EQ(error, "");
    EXPECT_EQ(n.items[1].atom, "b \"c\\");
}

// ---- SVG through rsvg-convert ----------------------------------------------

TEST(SvgPeer, RsvgRendersThePictureBackDotForDot)
{
    if (!shell_ok("command -v rsvg-convert >/dev/null 2>&1")) {
        GTEST_SKIP() << "rsvg-convert is not installed (Debian: librsvg2-bin)";
    }
    scratch_dir dir;
    for (const sample& s : samples()) {
        // Random spare bits in the input: they are not part of the picture.
        std::string input = s.vek();
        // Sets the lowest bit of each row's last byte, which is a spare one unless the width is a
        // multiple of 8. At a width of 13 the last byte has five dots and three spare bits. The
        // result is compared with the clean s.vek().
        if (s.width % 8 != 0) {
            for (int y = 0; y < s.height; ++y)
                input[32 + (static_cast<size_t>(y) + 1) * vek_row_bytes_of(s.width) - 1] |= 1;
        }
        dir.write("in.VEK", input);
        // rsvg-convert is given no size, so the picture comes back at the right size only if the
        // SVG states one pixel a dot itself.
        const std::string command = "cd " + quoted(dir.path()) + " && " + program_command("vektosvg") +
                                    " in.VEK > in.svg && rsvg-convert in.svg -o out.png 2> err && " +
                                    program_command("pngtovek") + " out.png > out.VEK 2>> err";
        ASSERT_TRUE(shell_ok(command)) << s.name << ": " << dir.read("err");
        EXPECT_EQ(dir.read("out.VEK"), s.vek()) << s.name;
    }
}

// With -despeckle the rendering is the picture without its specks, as the
// clean-up (tested on its own against a flood fill) makes it.
TEST(SvgPeer, DespeckledRendersAsTheCleanPicture)
{
    if (!shell_ok("command -v rsvg-convert >/dev/null 2>&1")) {
        GTEST_SKIP() << "rsvg-convert is not installed (Debian: librsvg2-bin)";
    }
    scratch_dir dir;
    int most = 0;
    for (const sample& s : samples()) {
        // Goes 1, 2, 3, 4, 5 and back to 1, one step for each picture.
        most = most % 5 + 1;
        dir.write("in.VEK", s.vek());
        const std::string command = "cd " + quoted(dir.path()) + " && " + program_command("vektosvg") + " -despeckle " +
                                    std::to_string(most) +
                                    " in.VEK > in.svg && rsvg-convert in.svg -o out.png 2> err && " +
                                    program_command("pngtovek") + " out.png > out.VEK 2>> err";
        ASSERT_TRUE(shell_ok(command)) << s.name << ": " << dir.read("err");
        const size_t row_bytes = static_cast<size_t>(vek_row_bytes_of(s.width));
        // The expected picture comes from calling despeckle() directly with the same limit, so
        // this test shows that the program applies it and draws the outcome, not that the clean-up
        // itself is right.
        word_picture clean =
            words_of_rows(reinterpret_cast<const unsigned char*>(s.rows.data()), row_bytes, s.width, s.height);
        despeckle(clean, most);
        const std::vector<unsigned char> rows = rows_of_words(clean, row_bytes);
        EXPECT_EQ(dir.read("out.VEK"), vek_file(s.width, s.height, std::string(rows.begin(), rows.end())))
            << s.name << " -despeckle " << most;
    }
}

// rsvg-convert renders vektosvg -smooth and potrace's own SVG of the same
// picture, both at one dot to a pixel: they agree on 99.5 % of the dots.
TEST(SvgPeer, SmoothRendersAsPotraceDoes)
{
    if (!shell_ok("command -v rsvg-convert >/dev/null 2>&1")) {
        GTEST_SKIP() << "rsvg-convert is not installed (Debian: librsvg2-bin)";
    }
    if (!shell_ok("command -v potrace >/dev/null 2>&1")) GTEST_SKIP() << "potrace is not installed (Debian: potrace)";
    scratch_dir dir;
    size_t n = 0;
    for (sample s : samples()) {
        const smooth_controls& c = CONTROLS[n++ % std::size(CONTROLS)];
        dir.write("in.VEK", s.vek());
        ASSERT_TRUE(potrace_svg(dir, "in.VEK", c, "theirs.svg", "10")) << dir.read("err");
        std::string command = "cd " + quoted(dir.path()) + " && " + program_command("vektosvg") + " -smooth";
        for (const std::string& a : c.ours) command += " " + a;
        // Both drawings are forced to the picture's size. potrace states its size in points, so
        // without this the two renders would not share one grid of dots.
        const std::string size = " -w " + std::to_string(s.width) + " -h " + std::to_string(s.height);
        command += " in.VEK > ours.svg && rsvg-convert" + size + " ours.svg -o ours.png 2> err && rsvg-convert" + size +
                   " theirs.svg -o theirs.png 2>> err && " + program_command("pngtovek") +
                   " ours.png > ours.VEK 2>> err && " + program_command("pngtovek") +
                   " theirs.png > theirs.VEK 2>> err";
        ASSERT_TRUE(shell_ok(command)) << s.name << ": " << dir.read("err");
        const std::string ours = dir.read("ours.VEK"), theirs = dir.read("theirs.VEK");
        // Both files must have the same size before their rows are compared dot by dot below.
        ASSERT_EQ(ours.size(), theirs.size()) << s.name;
        const sample a{s.name, s.width, s.height, ours.substr(32)}, b{s.name, s.width, s.height, theirs.substr(32)};
        int differ = 0;
        for (int y = 0; y < s.height; ++y) {
            for (int x = 0; x < s.width; ++x) differ += a.on(x, y) != b.on(x, y);
        }
        // The limit grows with the picture: 30 x 20 dots allow 3 to differ and the logo's 64 x 48
        // allow 15, while in the smallest pictures, below 200 dots, not one may differ.
        EXPECT_LE(differ, 0.005 * s.width * s.height) << s.name << ": " << differ << " dots differ";
    }
}

// A 2000 x 2000 checkerboard: two million regions, grouped into paths that
// librsvg opens, rendered back dot for dot.
TEST(SvgPeer, RsvgRendersTwoMillionRegions)
{
    if (!shell_ok("command -v rsvg-convert >/dev/null 2>&1")) {
        GTEST_SKIP() << "rsvg-convert is not installed (Debian: librsvg2-bin)";
    }
    scratch_dir dir;
    const int side = 2000;
    const size_t row_bytes = static_cast<size_t>(vek_row_bytes_of(side));
    std::string rows(row_bytes * side, '\0');
    for (size_t y = 0; y < side; ++y) {
        // 0xAA and 0x55 are the same alternating bits shifted by one dot, so black dots of
        // neighbouring rows touch at corners only and each stays a region of its own. The side is
        // a multiple of 8, so there are no spare bits.
        for (size_t i = 0; i < row_bytes; ++i) rows[y * row_bytes + i] = static_cast<char>(y % 2 == 0 ? 0xAA : 0x55);
    }
    const std::string vek = vek_file(side, side, rows);
    dir.write("in.VEK", vek);
    const std::string command = "cd " + quoted(dir.path()) + " && " + program_command("vektosvg") +
                                " in.VEK > in.svg && rsvg-convert in.svg -o out.png 2> err && " +
                                program_command("pngtovek") + " out.png > out.VEK 2>> err";
    ASSERT_TRUE(shell_ok(command)) << dir.read("err");
    EXPECT_EQ(dir.read("out.VEK"), vek);
    const std::string svg = dir.read("in.svg");
    size_t paths = 0, longest = 0;
    for (size_t at = svg.find("<path d=\""); at != std::string::npos; at = svg.find("<path d=\"", at)) {
        // Skips the nine characters of <path d=" so that the length counts the path data alone and
        // the next search starts behind this match.
        at += 9;
        const size_t end = svg.find('"', at);
        longest = std::max(longest, end - at);
        ++paths;
    }
    // The two limits pull against each other: no path may hold more than a million bytes of data,
    // yet fewer than 100 paths have to carry all two million regions, over 20000 each on average.
    EXPECT_LE(longest, 1000000u);
    EXPECT_LT(paths, 100u);
    // Neighbouring paths must be parted by a line of exactly 8192 spaces. With such a gap between
    // each two, there is one gap fewer than there are paths.
    const std::string gap = "\"/>\n" + std::string(8192, ' ') + "\n<path d=\"";
    size_t gaps = 0;
    for (size_t at = svg.find(gap); at != std::string::npos; at = svg.find(gap, at + 1)) ++gaps;
    EXPECT_EQ(gaps + 1, paths);
}

}   // namespace
