// vektosvg: a VEK file to an SVG 1.1 document on standard output, the dots
// that are on as filled outlines: each region of dots that touch along an
// edge as sub-paths of its outline and its holes, many regions to a path,
// one dot to a user unit; the drawing's size in pixels, or in millimetres
// by a size option. With -smooth the outlines are libpotrace's curves.
#include <cmath>
#include <cstdint>
#include <string>

#include "interop.h"
#include "outline_options.h"
#include "outline_output.h"
#include "smooth.h"
#include "trace.h"

static const char USAGE[] = "vektosvg [-pitch MM | -dpi N | -width MM | -height MM] [-despeckle N] "
                            "[-smooth [-alphamax A] [-opttolerance T]] [vekfile]";

// The size of the drawing: dots (pixels), or millimetres with a pitch in
// nanometres.
static void write_size(text_output& out, const char* attribute, int dots, const dot_pitch* pitch)
{
    out.text(attribute);
    out.text("=\"");
    out.text(pitch == nullptr ? std::to_string(dots) : fixed_text(edge_units(*pitch, dots), 6) + "mm");
    out.character('"');
}

// The moves to each x and each y: "H12", "V7".
struct moves {
    text_table to_x, to_y;
};

static moves moves_for(const picture& pic)
{
    moves m;
    for (int x = 0; x <= pic.width; ++x) {
        m.to_x.add("H");
        m.to_x.extend(std::to_string(x));
    }
    for (int y = 0; y <= pic.height; ++y) {
        m.to_y.add("V");
        m.to_y.extend(std::to_string(y));
    }
    return m;
}

// A path holds whole regions, in their order, as many as keep its d within
// this many bytes; a region that alone needs more has a path of its own.
// Renderers refuse documents of too many elements or too long a d (librsvg:
// a million elements, ten million bytes), and a picture of millions of
// regions stays far below both.
static constexpr size_t PATH_BYTES = 1000000;

// Between two paths, a line of spaces longer than the blocks that librsvg's
// XML reader (libxml2) reads: it lets go of the text it has read only where
// a run of text reaches the end of its buffer, and gives up once it holds
// ten million bytes, which long paths alone would soon reach.
static constexpr size_t PATH_GAP = 8192;

// The smooth drawing's output block. libpotrace's curves stay while they
// are written and are most of the run's memory; a small block on top of
// them keeps its peak at the tracing, and writes as fast as a large one.
static constexpr size_t SMOOTH_BLOCK = size_t{64} << 10;

// The bytes of a region's sub-paths, one line end between two, counted up
// to no more than PATH_BYTES + 1: "M12 7" is as long as "H12" and "V7".
static size_t region_bytes(const moves& m, const traced_picture& traced, size_t outline)
{
    size_t bytes = 0;
    for (size_t i = outline; i < traced.outlines.size() && (i == outline || traced.outlines[i].hole); ++i) {
        if (i != outline) ++bytes;
        const uint32_t start = traced.outlines[i].start;
        bytes += m.to_x.length(static_cast<size_t>(traced.points[start].x)) + 1;   // and the 'Z'
        bool horizontal = false;
        uint32_t p = start;
        do {
            bytes += horizontal ? m.to_x.length(static_cast<size_t>(traced.points[p].x))
                                : m.to_y.length(static_cast<size_t>(traced.points[p].y));
            if (bytes > PATH_BYTES) return PATH_BYTES + 1;
            horizontal = !horizontal;
            p = traced.next[p];
        } while (p != start);
    }
    return bytes;
}

// One ring as a sub-path: its edges alternate, horizontal first.
static void write_ring(text_output& out, const moves& m, const traced_picture& traced, uint32_t start)
{
    const trace_point& first = traced.points[start];
    out.character('M');
    out.text(std::to_string(first.x));
    out.character(' ');
    out.text(std::to_string(first.y));
    bool horizontal = true;
    for (uint32_t p = traced.next[start]; p != start; p = traced.next[p]) {
        if (horizontal) {
            out.text(m.to_x, static_cast<size_t>(traced.points[p].x));
        } else {
            out.text(m.to_y, static_cast<size_t>(traced.points[p].y));
        }
        horizontal = !horizontal;
    }
    out.character('Z');
}

static void write_start(text_output& out, const picture& pic, const dot_pitch* pitch)
{
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ");
    write_size(out, "width", pic.width, pitch);
    out.character(' ');
    write_size(out, "height", pic.height, pitch);
    out.text(" viewBox=\"0 0 " + std::to_string(pic.width) + " " + std::to_string(pic.height) + "\">\n");
    out.text("<g fill=\"#000000\" fill-rule=\"evenodd\" stroke=\"none\">\n");
}

static void write_exact(text_output& out, const picture& pic, const traced_picture& traced)
{
    const moves m = moves_for(pic);
    const std::string gap = std::string(PATH_GAP, ' ') + "\n";
    size_t used = 0;   // of the open path's d; 0 when none is open
    for (size_t i = 0; i < traced.outlines.size(); ++i) {
        const traced_outline& o = traced.outlines[i];
        if (!o.hole) {
            const size_t bytes = region_bytes(m, traced, i);
            if (used != 0 && used + 1 + bytes > PATH_BYTES) {
                out.text("\"/>\n");
                out.text(gap);
                used = 0;
            }
            out.text(used == 0 ? "<path d=\"" : "\n");
            used += (used == 0 ? 0 : 1) + bytes;
        } else {
            out.character('\n');
        }
        write_ring(out, m, traced, o.start);
    }
    if (used != 0) out.text("\"/>\n");
}

// A point of a curve, to a tenth of a dot (as potrace writes them).
static void write_point(text_output& out, const smooth_picture& traced, const potrace_dpoint_t& p)
{
    const curve_point c = point_at(traced, p);
    out.fixed(std::llround(c.x * 10), 1);
    out.character(' ');
    out.fixed(std::llround(c.y * 10), 1);
}

// One closed curve as a sub-path: a cubic Bézier segment for each curved
// segment, two straight lines for each corner.
static void write_curve(text_output& out, const smooth_picture& traced, const potrace_curve_t& curve)
{
    out.character('M');
    write_point(out, traced, curve.c[curve.n - 1][2]);
    for (int i = 0; i < curve.n; ++i) {
        const potrace_dpoint_t* c = curve.c[i];
        if (curve.tag[i] == POTRACE_CORNER) {
            out.character('L');
            write_point(out, traced, c[1]);
            out.character('L');
        } else {
            out.character('C');
            write_point(out, traced, c[0]);
            out.character(' ');
            write_point(out, traced, c[1]);
            out.character(' ');
        }
        write_point(out, traced, c[2]);
    }
    out.character('Z');
}

// The curves, region by region, a new path begun at a region once the open
// one's d holds half of PATH_BYTES (a region's size is known only once it
// is written); whether there was any.
static bool write_smooth(text_output& out, const smooth_picture& traced)
{
    const std::string gap = std::string(PATH_GAP, ' ') + "\n";
    uint64_t path_start = 0;
    bool open = false, any = false;
    for (const potrace_path_t* p = traced.state->plist; p != nullptr; p = p->next) {
        if (p->curve.n == 0) continue;
        if (p->sign == '+' && open && out.size() - path_start >= PATH_BYTES / 2) {
            out.text("\"/>\n");
            out.text(gap);
            open = false;
        }
        if (!open) {
            out.text("<path d=\"");
            path_start = out.size();
            open = true;
        } else {
            out.character('\n');
        }
        write_curve(out, traced, p->curve);
        any = true;
    }
    if (open) out.text("\"/>\n");
    return any;
}

static int vektosvg(int argc, char** argv)
{
    std::vector<option_spec> options{
        {"pitch", true, false, {}}, {"dpi", true, false, {}}, {"width", true, false, {}}, {"height", true, false, {}}};
    add_outline_options(options);
    const command_line line = parse_command_line(argc, argv, USAGE, options);
    if (line.help) return finish_output();
    const size_choice size = read_size_options(options, 6, "");
    const outline_choice choice = read_outline_options(options);
    picture pic = parse_vek(open_picture_input(line.file));
    const dot_pitch pitch = pitch_of(size, 1, pic.width, pic.height, 6, "");
    const dot_pitch* drawn_pitch = size.by.empty() ? nullptr : &pitch;
    bool any = false;
    if (choice.smooth) {
        // The output's buffer only after the trace.
        smooth_picture traced = trace_picture_smooth(pic, choice.settings);
        text_output out(stdout, SMOOTH_BLOCK);
        write_start(out, pic, drawn_pitch);
        any = write_smooth(out, traced);
        out.text("</g>\n</svg>\n");
        out.flush();
        keep_until_exit(std::move(traced));
    } else {
        const picture clean = despeckled_picture(pic, choice.settings.despeckle);
        const traced_picture traced = trace_picture(clean.rows(), clean.row_bytes, clean.width, clean.height);
        text_output out(stdout);
        write_start(out, clean, drawn_pitch);
        write_exact(out, clean, traced);
        any = !traced.outlines.empty();
        out.text("</g>\n</svg>\n");
        out.flush();
    }
    finish_output();
    if (!any) {
        warn_no_dot_on("vektosvg: ", ": the drawing is empty; pngtovek -invert or -alpha makes dots of a light "
                                     "picture or of a logo on a transparent background");
    }
    return 0;
}

int main(int argc, char** argv)
{
    return run_tool(vektosvg, argc, argv, converter_failure("vektosvg: "));
}
