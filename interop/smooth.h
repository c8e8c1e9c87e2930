// Smooth outlines of the dots, traced by libpotrace: closed curves of
// cubic Bézier segments and straight corners, in dots, x from the left
// edge, y from the top edge growing downward (as the exact tracer's).
#pragma once

#include <potracelib.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "dot_cleanup.h"

// potrace's turdsize, alphamax and opttolerance.
struct smooth_settings {
    int despeckle = 0;
    double alphamax = 1.0;
    double opttolerance = 0.2;
};

struct potrace_state_deleter {
    void operator()(potrace_state_t* state) const { potrace_state_free(state); }
};

// What libpotrace made of a picture. Its paths run in `state->plist`
// through `next`, each outer curve ('+' in `sign`) followed by the curves of
// its holes ('-'), which belong with it: one region.
struct smooth_picture {
    std::unique_ptr<potrace_state_t, potrace_state_deleter> state;
    int height = 0;
};

// Traces the picture; running out of memory is std::bad_alloc.
smooth_picture trace_smooth(const word_picture& pic, const smooth_settings& settings);

// The curves left to the end of the process, for the system to take back
// whole: those of a large picture are millions of small blocks, and
// freeing them one by one takes a quarter of a second for 2000 x 2000
// random dots. They stay reachable (no leak to a checker); the ones kept
// before are freed.
void keep_until_exit(smooth_picture traced);

struct picture;

// Traces a picture read from a file, letting go of its rows once they are
// in libpotrace's form: only that copy is held while libpotrace traces.
// The picture keeps its sizes.
smooth_picture trace_picture_smooth(picture& pic, const smooth_settings& settings);

struct curve_point {
    double x, y;
};

// A point of a curve of `traced` in dots, y downward.
inline curve_point point_at(const smooth_picture& traced, const potrace_dpoint_t& p)
{
    return {p.x, traced.height - p.y};
}

// The cubic Bézier segment from p0 to p3 as straight edges, no point of it
// farther than `tolerance` from them (nor than a 50th of its control
// polygon's length), their points moved off the curve so that the area
// within stays the curve's: the points after p0, up to the one for p3, are
// appended.
void flatten_cubic(curve_point p0, curve_point p1, curve_point p2, curve_point p3, double tolerance,
                   std::vector<curve_point>& out);

// One closed curve as a ring of points (the first not repeated at its end),
// flattened as flatten_cubic does.
void flatten_curve(const smooth_picture& traced, const potrace_curve_t& curve, double tolerance,
                   std::vector<curve_point>& out);
