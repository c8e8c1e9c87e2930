// vektosvg: a VEK file to an SVG 1.1 document on standard output, the dots
// that are on as filled outlines: one path for each region of dots that
// touch along an edge, its holes as further sub-paths, one dot to a user
// unit.
#include <cstdint>

#include "interop.h"
#include "outline_output.h"
#include "trace.h"

static const char USAGE[] = "vektosvg [-pitch MM] [vekfile]";

// The size of the drawing: dots (pixels), or millimetres with -pitch.
static void write_size(text_output& out, const char* attribute, int dots, int64_t pitch_nm)
{
    out.text(attribute);
    out.text("=\"");
    if (pitch_nm == 0) {
        out.integer(dots);
    } else {
        out.fixed(dots * pitch_nm, 6);
        out.text("mm");
    }
    out.character('"');
}

// One ring as a sub-path: its edges alternate, horizontal first.
static void write_ring(text_output& out, const traced_picture& traced, uint32_t start)
{
    const trace_point& first = traced.points[start];
    out.character('M');
    out.integer(first.x);
    out.character(' ');
    out.integer(first.y);
    bool horizontal = true;
    for (uint32_t p = traced.next[start]; p != start; p = traced.next[p]) {
        out.character(horizontal ? 'H' : 'V');
        out.integer(horizontal ? traced.points[p].x : traced.points[p].y);
        horizontal = !horizontal;
    }
    out.character('Z');
}

static void write_svg(FILE* file, const picture& pic, const traced_picture& traced, int64_t pitch_nm)
{
    text_output out(file);
    out.text("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"no\"?>\n"
             "<svg xmlns=\"http://www.w3.org/2000/svg\" version=\"1.1\" ");
    write_size(out, "width", pic.width, pitch_nm);
    out.character(' ');
    write_size(out, "height", pic.height, pitch_nm);
    out.text(" viewBox=\"0 0 ");
    out.integer(pic.width);
    out.character(' ');
    out.integer(pic.height);
    out.text("\">\n<g fill=\"#000000\" fill-rule=\"evenodd\" stroke=\"none\">\n");
    for (size_t i = 0; i < traced.outlines.size(); ++i) {
        const traced_outline& o = traced.outlines[i];
        out.text(o.hole ? "\n" : "<path d=\"");
        write_ring(out, traced, o.start);
        if (i + 1 == traced.outlines.size() || !traced.outlines[i + 1].hole) out.text("\"/>\n");
    }
    out.text("</g>\n</svg>\n");
    out.flush();
}

static int vektosvg(int argc, char** argv)
{
    std::vector<option_spec> options{{"pitch", true, false, {}}};
    const command_line line = parse_command_line(argc, argv, USAGE, options);
    if (line.help) return 0;
    int64_t pitch_nm = 0;
    if (options[0].seen && !parse_length(options[0].value, 6, INT32_MAX, pitch_nm)) {
        interop_fail("the pitch must be a length in millimetres above 0 with at most 6 decimals, not '" +
                     options[0].value + "'");
    }
    const picture pic = parse_vek(read_whole_input(line.file));
    const traced_picture traced = trace_picture(pic.rows(), pic.row_bytes, pic.width, pic.height);
    write_svg(stdout, pic, traced, pitch_nm);
    return 0;
}

int main(int argc, char** argv)
{
    return run_converter("vektosvg", vektosvg, argc, argv);
}
