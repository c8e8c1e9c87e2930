// Outlines of the dots of a picture: every 4-connected region of dots that
// are on becomes one closed outline along the dot edges, and every hole in
// it (white dots enclosed by the region, 8-connected) one more. Only the
// corners of the outlines are kept, never a point in the middle of a straight
// edge. Coordinates are dot edges: x from 0 (left edge) to the width, y from
// 0 (top edge) to the height, y growing downward.
//
// One sweep over the rows finds the outlines: linear in the dots, whole
// 64-bit words of a row at a time, and the outline points in flat arrays.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct trace_point {
    int32_t x;
    int32_t y;
};

struct traced_outline {
    // Its first point, on its topmost line, from which the ring runs along
    // that line: the top-left corner of an outer outline; for a hole the
    // right end of the edge that ends at its top-left corner.
    uint32_t start;
    bool hole;
    // A hole only: the horizontal edge that its bridge runs up to (see
    // join_holes), an edge of its own region.
    uint32_t bridge_edge = 0;
};

// The outlines of a picture. Each outline is a ring of points linked by
// `next`: an outer outline runs clockwise as seen with y downward (the dots
// on its right), a hole anticlockwise. Consecutive points differ in x or in
// y alone, beginning with x: the ring alternates horizontal and vertical
// edges. `outlines` lists each region's outer outline followed by its holes,
// regions in the order of their topmost row (leftmost first), holes likewise.
struct traced_picture {
    std::vector<trace_point> points;
    std::vector<uint32_t> next;
    std::vector<traced_outline> outlines;
    // The horizontal edges found by the sweep: edge k runs from point 2k to
    // point 2k + 1. `line_edges[y]` is the first edge on line y, edges of a
    // line left to right.
    std::vector<uint32_t> line_edges;
};

// Traces a picture whose rows lie `row_bytes` apart, the leftmost dot in
// bit 7 of a row's first byte, 1 for a dot that is on. Bits beyond `width`
// are not looked at.
traced_picture trace_picture(const unsigned char* rows, size_t row_bytes, int width, int height);

// Cuts every hole into the outline around it, for a program that takes
// filled outlines without holes: a bridge of no width runs straight up from
// the hole's top-left corner, between dots that are on, to the first edge
// above it, and the outline goes down the bridge, round the hole and back
// up. Afterwards each region is the one ring that starts at its outer
// outline's `start`; the holes keep their entries, but their points are on
// that ring.
void join_holes(traced_picture& traced);

// The number of points on the ring that starts at `start`.
size_t ring_size(const traced_picture& traced, uint32_t start);
