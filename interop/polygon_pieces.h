// General polygons made fit for programs that take filled polygons without
// holes, through Clipper (libpolyclipping): the area within some rings by
// the even-odd rule (the rings may cross themselves and each other) as
// polygons whose edges never cross.
#pragma once

#include <polyclipping/clipper.hpp>

#include <cstddef>
#include <vector>

// The most points of a tile where rings are cut in tiles.
inline constexpr size_t TILE_POINTS = 500;

// The area as hole-free pieces that together cover exactly it and meet only
// along edges: it is cut along lines x = c through its holes, a few lines
// each through the middle of as many holes as it can. Rings that cross
// nowhere (a region: the ring of most area holding the others) are cut as
// they are; crossing rings are made clean by Clipper first, and where even
// its rings touch so that no cut will do, that part is one ring with its
// holes bridged (see bridged_polygons). Holes narrower than 2 units are
// filled. Rings of more than 5 x `tile_points` points are cut into tiles
// of at most `tile_points` first (columns of equal width, rows of equal
// height in each, and halves of those that still hold more), each searched
// for crossings and made clean on its own (Clipper takes time quadratic in
// them): pieces of
// neighbouring tiles meet along the tiles' sides. Where no tile crosses,
// rings that cross nowhere are cut whole. With `tile_points` 0, never.
ClipperLib::Paths hole_free_pieces(const ClipperLib::Paths& rings, size_t tile_points = TILE_POINTS);

// The hole_free_pieces of each of the regions, one after another, made on
// up to `threads` threads (each_on_threads): the same whatever their
// number. Each region's rings go once its pieces are made.
ClipperLib::Paths hole_free_pieces_of_regions(std::vector<ClipperLib::Paths> regions, unsigned threads,
                                              size_t tile_points = TILE_POINTS);

// The area as its outer rings and, as rings of their own, its holes: what
// KiCad makes of a courtyard (a ring inside another is a hole in it), where
// rings that meet along an edge are malformed.
//
// Rings of more than `in_place_above` points in all that meet only where
// two edges cross are mended in place instead: the two edges'
// continuations are exchanged at each crossing, which becomes a point where
// rings touch (Clipper takes time quadratic in the holes of a ring it
// builds).
ClipperLib::Paths nested_rings(const ClipperLib::Paths& rings, size_t in_place_above = 2500);

// The area as one ring for each part of it, each of its holes joined to the
// ring by a bridge of no width that runs from the hole's point of least y
// (the leftmost such) straight toward less y to the nearest edge. Rings of
// more than `in_place_above` points are mended as nested_rings mends them,
// and each found inside an odd or even number of the others by a ray.
ClipperLib::Paths bridged_polygons(const ClipperLib::Paths& rings, size_t in_place_above = 2500);
