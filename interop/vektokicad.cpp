// vektokicad: a VEK file to a KiCad symbol library of one graphic symbol
// (.kicad_sym), or with -footprint to one board-only footprint
// (.kicad_mod), on standard output. The dots that are on become filled
// polygons along the dot edges, one for each region of dots that touch
// along an edge, holes cut in from their top edge; in a footprint a region
// with holes becomes pieces without holes instead, unless -bridges, and on
// a courtyard lines round its outline and its holes. A footprint may go on
// several layers, mirrored on the back ones. With -smooth the outlines are
// libpotrace's curves made polygons, in the same forms.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "interop.h"
#include "outline_options.h"
#include "outline_output.h"
#include "pieces.h"
#include "polygon_pieces.h"
#include "smooth.h"
#include "trace.h"
#include "work_threads.h"

static const char USAGE[] =
    "vektokicad [-footprint] [-name NAME] [-pitch MM | -dpi N | -width MM | -height MM] [-layer LAYER[,LAYER...]] "
    "[-bridges] [-despeckle N] [-smooth [-alphamax A] [-opttolerance T]] [vekfile]";

// The files are written in KiCad's own units, so that every coordinate
// is one that KiCad keeps exactly: 100 nm in a symbol, 1 nm on a board.
struct kicad_kind {
    const char* what;              // "symbol" or "footprint"
    int decimals;                  // of a millimetre, the unit
    int64_t default_pitch;         // in units
    const char* refused_in_name;   // besides control characters
};

// 0.254 mm: ten dots to the 2.54 mm grid. 0.15 mm: the finest line most
// board makers print in silkscreen, so that a single dot comes out.
static const kicad_kind SYMBOL = {"symbol", 4, 2540, "\"/:<>\\"};
static const kicad_kind FOOTPRINT = {"footprint", 6, 150000, "\"$%/:<>\\"};

// The layers a footprint graphic may go on: copper, silkscreen, mask,
// paste, fabrication, courtyard and user layers, by the names of the file
// format or as KiCad's layer list shows them.
static const char* const LAYERS[][2] = {
    {"F.SilkS", "F.Silkscreen"},
    {"B.SilkS", "B.Silkscreen"},
    {"F.Cu", nullptr},
    {"B.Cu", nullptr},
    {"F.Mask", nullptr},
    {"B.Mask", nullptr},
    {"F.Paste", nullptr},
    {"B.Paste", nullptr},
    {"F.Fab", nullptr},
    {"B.Fab", nullptr},
    {"F.CrtYd", "F.Courtyard"},
    {"B.CrtYd", "B.Courtyard"},
    {"Dwgs.User", "User.Drawings"},
    {"Cmts.User", "User.Comments"},
    {"Eco1.User", "User.Eco1"},
    {"Eco2.User", "User.Eco2"},
};

static std::string layer_named(const std::string& name)
{
    for (const auto& layer : LAYERS) {
        if (name == layer[0] || (layer[1] != nullptr && name == layer[1])) return layer[0];
    }
    // Inner copper In1.Cu to In30.Cu and the user layers User.1 to User.9.
    const auto number_between = [&](size_t from, size_t to, int low, int high) {
        if (to <= from || to - from > 2 || name[from] == '0') return false;
        int n = 0;
        for (size_t i = from; i < to; ++i) {
            if (name[i] < '0' || name[i] > '9') return false;
            n = n * 10 + (name[i] - '0');
        }
        return n >= low && n <= high;
    };
    if (name.size() > 5 && name.compare(0, 2, "In") == 0 && name.compare(name.size() - 3, 3, ".Cu") == 0 &&
        number_between(2, name.size() - 3, 1, 30)) {
        return name;
    }
    if (name.size() > 5 && name.compare(0, 5, "User.") == 0 && number_between(5, name.size(), 1, 9)) return name;
    fail("unknown layer '" + name +
         "': a footprint goes on a copper, silkscreen, mask, paste, fab, courtyard or user layer, "
         "such as F.SilkS");
}

// A layer list of -layer: comma-separated, each layer once.
static std::vector<std::string> layers_named(const std::string& list)
{
    std::vector<std::string> layers;
    size_t from = 0;
    for (;;) {
        const size_t comma = list.find(',', from);
        const std::string layer = layer_named(list.substr(from, comma == std::string::npos ? comma : comma - from));
        for (const std::string& earlier : layers) {
            if (earlier == layer) fail("-layer names " + layer + " twice");
        }
        layers.push_back(layer);
        if (comma == std::string::npos) return layers;
        from = comma + 1;
    }
}

// The back layers are seen from below, as the board maker prints them.
static bool is_back(const std::string& layer)
{
    return layer.compare(0, 2, "B.") == 0;
}

static bool is_courtyard(const std::string& layer)
{
    return layer == "F.CrtYd" || layer == "B.CrtYd";
}

// The ends of a polygon after its layer's name: filled, without a line round
// it; on a courtyard a line of KiCad's own courtyard width (it would take a
// line of no width for one of 0.1 mm), unfilled.
static const char FILLED_POLYGON[] = "\") (width 0) (fill solid))\n";
static const char COURTYARD_LINE[] = "\") (width 0.05) (fill none))\n";

// C1 controls (U+0080 to U+009F) and the line and paragraph separators
// (U+2028, U+2029) in UTF-8 text, which KiCad takes for line breaks or
// shows as nothing.
static bool has_c1_or_separator(const std::string& name)
{
    for (size_t i = 0; i + 1 < name.size(); ++i) {
        const unsigned char a = static_cast<unsigned char>(name[i]);
        const unsigned char b = static_cast<unsigned char>(name[i + 1]);
        if (a == 0xC2 && b >= 0x80 && b <= 0x9F) return true;
        if (a == 0xE2 && b == 0x80 && i + 2 < name.size() &&
            (static_cast<unsigned char>(name[i + 2]) == 0xA8 || static_cast<unsigned char>(name[i + 2]) == 0xA9)) {
            return true;
        }
    }
    return false;
}

// KiCad refuses names with these characters in its libraries.
static void check_name(const std::string& name, const kicad_kind& kind, bool from_file)
{
    bool good = !name.empty() && is_valid_utf8(name) && !has_c1_or_separator(name);
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F ||
            std::string(kind.refused_in_name).find(static_cast<char>(c)) != std::string::npos) {
            good = false;
        }
    }
    if (good) return;
    fail("'" + name + "'" + (from_file ? " (the file's name; -name gives another)" : "") + " cannot name a KiCad " +
         kind.what +
         ": a name is UTF-8 text, not empty, without control characters, line or paragraph separators, "
         "or any of " +
         kind.refused_in_name);
}

// The file's name without its folder and its type; LOGO for standard input.
static std::string name_of_file(const std::string& file)
{
    if (file == "-") return "LOGO";
    std::string name = file.substr(file.find_last_of('/') + 1);
    const size_t dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// The file's name as a quoted text may hold it: without its folder, "\"" and
// "\\" escaped, a byte that is no printable UTF-8 text as "?".
static std::string picture_name(const std::string& file)
{
    if (file == "-") return "standard input";
    const std::string name = file.substr(file.find_last_of('/') + 1);
    const bool printable = is_valid_utf8(name) && !has_c1_or_separator(name);
    std::string text;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F || (u >= 0x80 && !printable)) {
            text += '?';
        } else {
            if (c == '"' || c == '\\') text += '\\';
            text += c;
        }
    }
    return text;
}

// What the file holds, for KiCad's chooser: "LOGO.VEK: 64 x 48 dots of
// 0.15 mm, 9.6 x 7.2 mm".
static std::string description(const std::string& file, const picture& pic, const dot_pitch& pitch, int decimals)
{
    return picture_name(file) + ": " + std::to_string(pic.width) + " x " + std::to_string(pic.height) + " dots of " +
           pitch_text(pitch, decimals) + " mm, " + fixed_text(edge_units(pitch, pic.width), decimals) + " x " +
           fixed_text(edge_units(pitch, pic.height), decimals) + " mm";
}

// The texts of the points: " (xy " and x for each dot edge across, y and
// ")" for each edge down, the picture centred on the origin; mirrored left
// to right about it for the back of a board.
struct point_texts {
    text_table x, y;
};

static point_texts point_texts_for(const picture& pic, const dot_pitch& pitch, int decimals, bool y_up, bool mirrored)
{
    point_texts t;
    const int64_t left = edge_units(pitch, pic.width) / 2;
    const int64_t top = edge_units(pitch, pic.height) / 2;
    for (int x = 0; x <= pic.width; ++x) {
        const int64_t across = edge_units(pitch, x) - left;
        t.x.add(" (xy ");
        t.x.extend(fixed_text(mirrored ? -across : across, decimals));
        t.x.extend(" ");
    }
    for (int y = 0; y <= pic.height; ++y) {
        const int64_t down = edge_units(pitch, y) - top;
        t.y.add(fixed_text(y_up ? -down : down, decimals));
        t.y.extend(")");
    }
    return t;
}

static void write_point(text_output& out, const point_texts& at, const trace_point& p)
{
    out.text(at.x, static_cast<size_t>(p.x), at.y, static_cast<size_t>(p.y));
}

// Points eight to a line after `indent` (each point text begins with its
// space).
struct point_lines {
    text_output& out;
    const point_texts& at;
    std::string_view indent;
    int on_line = 0;

    void add(const trace_point& p)
    {
        if (on_line == 8) {
            out.character('\n');
            out.text(indent);
            on_line = 0;
        }
        write_point(out, at, p);
        ++on_line;
    }
};

// The points of one ring; a symbol's polyline repeats the first point to
// close.
static void write_ring(text_output& out, const point_texts& at, const traced_picture& traced, uint32_t start,
                       bool closed, std::string_view indent)
{
    out.text(indent);
    point_lines lines{out, at, indent};
    uint32_t p = start;
    do {
        lines.add(traced.points[p]);
        p = traced.next[p];
    } while (p != start);
    if (closed) lines.add(traced.points[start]);
    out.character('\n');
}

static void write_points(text_output& out, const point_texts& at, const std::vector<trace_point>& ring, bool closed,
                         std::string_view indent)
{
    out.text(indent);
    point_lines lines{out, at, indent};
    for (const trace_point& p : ring) lines.add(p);
    if (closed) lines.add(ring.front());
    out.character('\n');
}

// How a region with holes becomes polygons: one with its holes joined to
// it by bridges, pieces without holes, or its outline and each hole as
// polygons of their own (rings).
enum class hole_form { bridges, pieces, rings };

// The polygons, each between `before` and `after`.
static void write_regions(text_output& out, const point_texts& at, const traced_picture& traced, hole_form form,
                          std::string_view before, bool closed, std::string_view indent, std::string_view after)
{
    const auto polygon = [&](const traced_picture& rings, uint32_t start) {
        out.text(before);
        write_ring(out, at, rings, start, closed, indent);
        out.text(after);
    };
    if (form == hole_form::rings) {
        for (const traced_outline& o : traced.outlines) polygon(traced, o.start);
        return;
    }
    const hole_bridges bridges = form == hole_form::bridges ? bridges_of(traced) : hole_bridges{};
    std::vector<trace_point> bridged;
    for (size_t i = 0; i < traced.outlines.size(); ++i) {
        if (traced.outlines[i].hole) continue;
        if (!region_has_holes(traced, i)) {
            polygon(traced, traced.outlines[i].start);
        } else if (form == hole_form::pieces) {
            cut_region(traced, i, [&](const traced_picture& pieces) {
                for (const traced_outline& piece : pieces.outlines) polygon(pieces, piece.start);
            });
        } else {
            bridged_region(traced, bridges, i, bridged);
            out.text(before);
            write_points(out, at, bridged, closed, indent);
            out.text(after);
        }
    }
}

// The smooth outlines as polygons in KiCad's units, the front's, in each
// form a layer may want.
struct smooth_drawing {
    ClipperLib::Paths filled, rings;
};

// How polygons in units are written: each between `before` and `after`,
// its points eight to a line after `indent`, x negated when `mirrored`; a
// symbol's polyline repeats the first point to close.
struct unit_polygon_form {
    int decimals;
    bool mirrored;
    std::string_view before;
    bool closed;
    std::string_view indent;
    std::string_view after;
};

// The most bytes of one polygon's text.
static size_t unit_polygon_room(const ClipperLib::Path& ring, const unit_polygon_form& form)
{
    const size_t n = ring.size() + (form.closed ? 1 : 0);
    return form.before.size() + form.after.size() + (n + 1) * (2 * FIXED_LONGEST + 8 + form.indent.size());
}

// The text of one polygon at `o`, as write_ring writes it; the end of it.
static char* put_unit_polygon(char* o, const ClipperLib::Path& ring, const unit_polygon_form& form)
{
    const auto put = [&o](std::string_view text) {
        o = std::char_traits<char>::copy(o, text.data(), text.size()) + text.size();
    };
    put(form.before);
    put(form.indent);
    const size_t n = ring.size() + (form.closed ? 1 : 0);
    for (size_t i = 0; i < n; ++i) {
        if (i > 0 && i % 8 == 0) {
            *o++ = '\n';
            put(form.indent);
        }
        const ClipperLib::IntPoint& p = ring[i % ring.size()];
        put(" (xy ");
        o = fixed_digits(o, form.mirrored ? -p.X : p.X, form.decimals);
        *o++ = ' ';
        o = fixed_digits(o, p.Y, form.decimals);
        *o++ = ')';
    }
    *o++ = '\n';
    put(form.after);
    return o;
}

// Many millions of points make a large footprint: their texts are made on
// a few threads, some polygons of about CHUNK_POINTS points each, a window
// of chunks at a time, and written in order.
static constexpr size_t CHUNK_POINTS = size_t{1} << 14;

struct chunk_text {
    std::unique_ptr<char[]> bytes;
    size_t room = 0, size = 0;
};

static void write_unit_polygons(text_output& out, const ClipperLib::Paths& polygons, const unit_polygon_form& form)
{
    std::vector<size_t> chunk_starts{0};
    size_t points = 0;
    for (size_t i = 0; i < polygons.size(); ++i) {
        points += polygons[i].size();
        if (points >= CHUNK_POINTS || i + 1 == polygons.size()) {
            chunk_starts.push_back(i + 1);
            points = 0;
        }
    }
    const size_t chunks = chunk_starts.size() - 1;
    const unsigned threads = work_threads();
    std::vector<chunk_text> texts(4 * threads);
    for (size_t first = 0; first < chunks; first += texts.size()) {
        const size_t count = std::min(texts.size(), chunks - first);
        each_on_threads(count, threads, [&](size_t k) {
            const size_t from = chunk_starts[first + k], to = chunk_starts[first + k + 1];
            size_t room = 0;
            for (size_t i = from; i < to; ++i) room += unit_polygon_room(polygons[i], form);
            chunk_text& text = texts[k];
            if (text.room < room) {
                text.bytes = std::make_unique_for_overwrite<char[]>(room);
                text.room = room;
            }
            char* o = text.bytes.get();
            for (size_t i = from; i < to; ++i) o = put_unit_polygon(o, polygons[i], form);
            text.size = static_cast<size_t>(o - text.bytes.get());
        });
        for (size_t k = 0; k < count; ++k) out.text({texts[k].bytes.get(), texts[k].size});
    }
}

// The smooth outlines region by region, on a few threads: each curve
// flattened so that no point of it lies farther than a quarter of a dot
// from the polygon once its points are rounded to units.
static std::vector<ClipperLib::Paths> smooth_regions(const smooth_picture& traced, const picture& pic,
                                                     const dot_pitch& pitch, bool y_up)
{
    const double scale = static_cast<double>(pitch.num) / static_cast<double>(pitch.den);
    const double tolerance = std::max(0.05, 0.25 - 2.0 / scale);
    const int64_t left = edge_units(pitch, pic.width) / 2;
    const int64_t top = edge_units(pitch, pic.height) / 2;
    // A region: an outer curve and the holes after it, up to the next outer
    // one.
    std::vector<const potrace_path_t*> firsts;
    for (const potrace_path_t* p = traced.state->plist; p != nullptr; p = p->next) {
        if (p->sign == '+' || firsts.empty()) firsts.push_back(p);
    }
    std::vector<ClipperLib::Paths> regions(firsts.size());
    each_on_threads(firsts.size(), work_threads(), [&](size_t i) {
        std::vector<curve_point> points;
        const potrace_path_t* end = i + 1 < firsts.size() ? firsts[i + 1] : nullptr;
        for (const potrace_path_t* p = firsts[i]; p != end; p = p->next) {
            points.clear();
            flatten_curve(traced, p->curve, tolerance, points);
            ClipperLib::Path ring;
            ring.reserve(points.size());
            for (const curve_point& c : points) {
                const int64_t x = std::llround(c.x * scale) - left;
                const int64_t down = std::llround(c.y * scale) - top;
                ring.emplace_back(x, y_up ? -down : down);
            }
            if (ring.size() >= 3) regions[i].push_back(std::move(ring));
        }
    });
    return regions;
}

// The regions' polygons in the form asked, on a few threads (the same
// polygons whatever their number).
static ClipperLib::Paths smooth_polygons(std::vector<ClipperLib::Paths> regions, hole_form form)
{
    const unsigned threads = work_threads();
    if (form == hole_form::pieces) return hole_free_pieces_of_regions(std::move(regions), threads);
    if (form == hole_form::rings) {
        // A courtyard's rings are taken all together: an island's may
        // cross those of the hole it lies in, smoothed.
        ClipperLib::Paths rings;
        for (ClipperLib::Paths& region : regions) {
            for (ClipperLib::Path& r : region) rings.push_back(std::move(r));
            region = ClipperLib::Paths();
        }
        return rings.empty() ? rings : nested_rings(rings);
    }
    each_on_threads(regions.size(), threads, [&](size_t i) {
        if (regions[i].empty()) return;
        regions[i] = bridged_polygons(regions[i]);
    });
    ClipperLib::Paths polygons;
    for (ClipperLib::Paths& made : regions) {
        for (ClipperLib::Path& p : made) polygons.push_back(std::move(p));
        made = ClipperLib::Paths();
    }
    return polygons;
}

static void write_property(text_output& out, const char* key, const std::string& value, int id)
{
    out.text("    (property \"");
    out.text(key);
    out.text("\" \"");
    out.text(value);
    out.text("\" (id " + std::to_string(id) + ") (at 0 0 0)\n      (effects (font (size 1.27 1.27)) hide)\n    )\n");
}

static void write_symbol(text_output& out, const std::string& name, const std::string& descr, const point_texts& at,
                         const traced_picture& traced, const smooth_drawing* smooth)
{
    out.text("(kicad_symbol_lib (version 20211014) (generator vektokicad)\n  (symbol \"");
    out.text(name);
    out.text("\" (in_bom no) (on_board no)\n");
    write_property(out, "Reference", "#G", 0);
    write_property(out, "Value", name, 1);
    write_property(out, "Footprint", "", 2);
    write_property(out, "Datasheet", "", 3);
    write_property(out, "ki_description", descr, 4);
    out.text("    (symbol \"");
    out.text(name);
    out.text("_0_1\"\n");
    // A negative width draws no line round the fill, which alone covers
    // exactly the dots.
    static const char BEFORE[] = "      (polyline (pts\n";
    static const char AFTER[] = "        ) (stroke (width -0.0001) (type default)) (fill (type outline)))\n";
    if (smooth != nullptr) {
        write_unit_polygons(out, smooth->filled, {SYMBOL.decimals, false, BEFORE, true, "         ", AFTER});
    } else {
        write_regions(out, at, traced, hole_form::bridges, BEFORE, true, "         ", AFTER);
    }
    out.text("    )\n  )\n)\n");
}

// The same shapes on each layer, from `front` or `back` by its side: filled
// polygons, or on a courtyard lines round the regions and their holes, from
// which KiCad builds the courtyard's area (it takes polygons that meet along
// an edge, as pieces do, or a bridge for a malformed courtyard).
static void write_footprint(text_output& out, const std::string& name, const std::string& descr,
                            const std::vector<std::string>& layers, const point_texts& front, const point_texts& back,
                            const traced_picture& traced, hole_form form, const smooth_drawing* smooth)
{
    out.text("(footprint \"");
    out.text(name);
    out.text("\" (version 20211014) (generator vektokicad)\n  (layer \"F.Cu\")\n  (descr \"");
    out.text(descr);
    out.text("\")\n"
             "  (attr board_only exclude_from_pos_files exclude_from_bom)\n"
             "  (fp_text reference \"G***\" (at 0 0) (layer \"F.SilkS\") hide\n"
             "    (effects (font (size 1.5 1.5) (thickness 0.3)))\n  )\n"
             "  (fp_text value \"");
    out.text(name);
    out.text("\" (at 0 0) (layer \"F.Fab\") hide\n    (effects (font (size 1.5 1.5) (thickness 0.3)))\n  )\n");
    for (const std::string& layer : layers) {
        const bool courtyard = is_courtyard(layer);
        const std::string after = "    ) (layer \"" + layer + (courtyard ? COURTYARD_LINE : FILLED_POLYGON);
        if (smooth != nullptr) {
            write_unit_polygons(out, courtyard ? smooth->rings : smooth->filled,
                                {FOOTPRINT.decimals, is_back(layer), "  (fp_poly (pts\n", false, "     ", after});
        } else {
            write_regions(out, is_back(layer) ? back : front, traced, courtyard ? hole_form::rings : form,
                          "  (fp_poly (pts\n", false, "     ", after);
        }
    }
    out.text(")\n");
}

static int vektokicad(int argc, char** argv)
{
    std::vector<option_spec> options{{"footprint", false, false, {}}, {"name", true, false, {}},
                                     {"pitch", true, false, {}},      {"dpi", true, false, {}},
                                     {"width", true, false, {}},      {"height", true, false, {}},
                                     {"layer", true, false, {}},      {"bridges", false, false, {}}};
    add_outline_options(options);
    const command_line line = parse_command_line(argc, argv, USAGE, options);
    if (line.help) return finish_output();
    const option_spec& name_option = option_named(options, "name");
    const option_spec& layer_option = option_named(options, "layer");
    const bool footprint = option_named(options, "footprint").seen;
    const kicad_kind& kind = footprint ? FOOTPRINT : SYMBOL;

    if (layer_option.seen && !footprint) fail("-layer is for footprints: give -footprint too");
    const std::vector<std::string> layers =
        layer_option.seen ? layers_named(layer_option.value) : std::vector<std::string>{"F.SilkS"};
    const size_choice size = read_size_options(options, kind.decimals, std::string(" for a KiCad ") + kind.what);
    if (name_option.seen) check_name(name_option.value, kind, false);
    const outline_choice choice = read_outline_options(options);

    picture pic = parse_vek(open_picture_input(line.file));
    const std::string name = name_option.seen ? name_option.value : name_of_file(line.file);
    if (!name_option.seen) check_name(name, kind, true);
    const dot_pitch pitch = pitch_of(size, kind.default_pitch, pic.width, pic.height, kind.decimals,
                                     std::string(", KiCad's unit in a ") + kind.what);
    if (edge_units(pitch, pic.width > pic.height ? pic.width : pic.height) > INT32_MAX) {
        fail("a picture of " + std::to_string(pic.width) + " x " + std::to_string(pic.height) +
             " dots is too large for KiCad at this pitch: KiCad holds at most " +
             std::string(kind.decimals == 6 ? "2147.483647" : "214748.3647") + " mm");
    }

    // Symbols keep the bridges: the schematic editor fills them right.
    const hole_form form = option_named(options, "bridges").seen ? hole_form::bridges : hole_form::pieces;
    const std::string descr = description(line.file, pic, pitch, kind.decimals);
    traced_picture traced;
    smooth_drawing smooth;
    bool any = false;
    if (choice.smooth) {
        smooth_picture curves = trace_picture_smooth(pic, choice.settings);
        std::vector<ClipperLib::Paths> regions = smooth_regions(curves, pic, pitch, !footprint);
        keep_until_exit(std::move(curves));
        if (!footprint) {
            smooth.filled = smooth_polygons(std::move(regions), hole_form::bridges);
        } else {
            bool any_filled = false, any_courtyard = false;
            for (const std::string& layer : layers) (is_courtyard(layer) ? any_courtyard : any_filled) = true;
            if (any_courtyard)
                smooth.rings = smooth_polygons(any_filled ? regions : std::move(regions), hole_form::rings);
            if (any_filled) smooth.filled = smooth_polygons(std::move(regions), form);
        }
        any = !smooth.filled.empty() || !smooth.rings.empty();
    } else {
        const picture clean = despeckled_picture(pic, choice.settings.despeckle);
        traced = trace_picture(clean.rows(), clean.row_bytes, clean.width, clean.height);
        any = !traced.outlines.empty();
    }
    const smooth_drawing* smoothed = choice.smooth ? &smooth : nullptr;
    text_output out(stdout);
    if (footprint) {
        bool any_front = false, any_back = false;
        for (const std::string& layer : layers) (is_back(layer) ? any_back : any_front) = true;
        const bool exact = !choice.smooth;
        const point_texts front =
            exact && any_front ? point_texts_for(pic, pitch, kind.decimals, false, false) : point_texts{};
        const point_texts back =
            exact && any_back ? point_texts_for(pic, pitch, kind.decimals, false, true) : point_texts{};
        write_footprint(out, name, descr, layers, front, back, traced, form, smoothed);
    } else {
        write_symbol(out, name, descr,
                     choice.smooth ? point_texts{} : point_texts_for(pic, pitch, kind.decimals, true, false), traced,
                     smoothed);
    }
    out.flush();
    finish_output();
    if (!any) {
        warn_no_dot_on("vektokicad: ", std::string(": the ") + kind.what +
                                           " has no polygons; pngtovek -invert or -alpha makes dots of a light "
                                           "picture or of a logo on a transparent background");
    }
    return 0;
}

int main(int argc, char** argv)
{
    return run_tool(vektokicad, argc, argv, converter_failure("vektokicad: "));
}
