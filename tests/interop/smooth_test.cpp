// The pieces behind -despeckle and -smooth on their own: the clean-up of
// specks against a plain flood fill, the flattening of Bézier segments
// against the curve itself, and the hole-free and bridged polygons of
// general rings (crossing ones too) against the even-odd area they stand
// for, the hole-free ones of many regions on threads against one region
// after another.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dot_cleanup.h"
#include "polygon_pieces.h"
#include "smooth.h"

namespace {

// ---- despeckle -------------------------------------------------------------

using grid = std::vector<std::string>;   // '#' on, '.' off

word_picture words_of(const grid& g)
{
    const int w = static_cast<int>(g[0].size());
    const int h = static_cast<int>(g.size());
    const size_t row_bytes = static_cast<size_t>(w + 7) / 8;
    std::vector<unsigned char> rows(row_bytes * static_cast<size_t>(h), 0);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            if (g[static_cast<size_t>(y)][static_cast<size_t>(x)] == '#') {
                rows[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 8)] |=
                    static_cast<unsigned char>(0x80 >> (x % 8));
            }
        }
        // Spare bits set: they are not dots.
        if (w % 8 != 0)
            rows[(static_cast<size_t>(y) + 1) * row_bytes - 1] |= static_cast<unsigned char>(0xFF >> (w % 8));
    }
    return words_of_rows(rows.data(), row_bytes, w, h);
}

grid grid_of(const word_picture& pic)
{
    const size_t row_bytes = static_cast<size_t>(pic.width + 7) / 8;
    const std::vector<unsigned char> rows = rows_of_words(pic, row_bytes);
    grid g(static_cast<size_t>(pic.height), std::string(static_cast<size_t>(pic.width), '.'));
    for (int y = 0; y < pic.height; ++y) {
        for (int x = 0; x < pic.width; ++x) {
            if ((rows[static_cast<size_t>(y) * row_bytes + static_cast<size_t>(x / 8)] & (0x80 >> (x % 8))) != 0) {
                g[static_cast<size_t>(y)][static_cast<size_t>(x)] = '#';
            }
        }
    }
    return g;
}

// Parts of one kind of dot by a plain flood fill, each of at most `most`
// dots turned into the other kind (not those that reach the border when
// `keep_border`).
void change_small(grid& g, char kind, bool corners, bool keep_border, int64_t most)
{
    const int h = static_cast<int>(g.size());
    const int w = static_cast<int>(g[0].size());
    std::vector<int> seen(static_cast<size_t>(w * h), 0);
    for (int y0 = 0; y0 < h; ++y0) {
        for (int x0 = 0; x0 < w; ++x0) {
            if (g[y0][x0] != kind || seen[y0 * w + x0]) continue;
            std::vector<std::pair<int, int>> part{{x0, y0}}, todo{{x0, y0}};
            seen[y0 * w + x0] = 1;
            bool border = false;
            while (!todo.empty()) {
                const auto [x, y] = todo.back();
                todo.pop_back();
                border |= x == 0 || y == 0 || x == w - 1 || y == h - 1;
                for (int dy = -1; dy <= 1; ++dy) {
                    for (int dx = -1; dx <= 1; ++dx) {
                        if ((dx == 0 && dy == 0) || (!corners && dx != 0 && dy != 0)) continue;
                        const int nx = x + dx, ny = y + dy;
                        if (nx < 0 || ny < 0 || nx >= w || ny >= h || g[ny][nx] != kind || seen[ny * w + nx]) continue;
                        seen[ny * w + nx] = 1;
                        part.push_back({nx, ny});
                        todo.push_back({nx, ny});
                    }
                }
            }
            if (static_cast<int64_t>(part.size()) <= most && !(border && keep_border)) {
                for (const auto& [x, y] : part) g[y][x] = kind == '#' ? ',' : '+';
            }
        }
    }
    for (std::string& row : g) {
        std::replace(row.begin(), row.end(), ',', '.');
        std::replace(row.begin(), row.end(), '+', '#');
    }
}

grid despeckled_by_flood_fill(grid g, int64_t most)
{
    change_small(g, '.', true, true, most);
    change_small(g, '#', false, false, most);
    return g;
}

TEST(Despeckle, FillsSmallHolesThenDropsSmallRegions)
{
    const struct {
        int64_t most;
        grid in, out;
    } cases[] = {
        // A ring of eight round a hole of one: the hole is filled first, so
        // the ring is a region of nine and stays.
        {8, {".....", ".###.", ".#.#.", ".###.", "....."}, {".....", ".###.", ".###.", ".###.", "....."}},
        {9, {".....", ".###.", ".#.#.", ".###.", "....."}, {".....", ".....", ".....", ".....", "....."}},
        // Dots touching at a corner are two regions; white touching at a
        // corner is one hole.
        {1, {"#.....", ".#.##.", "...#.#", "...##."}, {"......", "...##.", "...#..", "...##."}},
        // White reaching the border is no hole.
        {5, {"##.##", "#...#", "#####"}, {"##.##", "#...#", "#####"}},
        {0, {"#.", ".#"}, {"#.", ".#"}},
    };
    for (const auto& c : cases) {
        word_picture pic = words_of(c.in);
        despeckle(pic, c.most);
        EXPECT_EQ(grid_of(pic), c.out) << c.most << " " << c.in[0];
    }
}

TEST(Despeckle, AgreesWithAFloodFillOnRandomPictures)
{
    std::mt19937 gen(7);
    const struct {
        int width, height;
        double density;
        int64_t most;
    } kinds[] = {{1, 1, 0.5, 1},    {70, 40, 0.3, 2}, {70, 40, 0.5, 3},   {130, 60, 0.6, 5},
                 {64, 64, 0.7, 12}, {129, 3, 0.5, 4}, {65, 65, 0.45, 40}, {200, 90, 0.55, 1000000}};
    for (const auto& k : kinds) {
        std::bernoulli_distribution on(k.density);
        grid g(static_cast<size_t>(k.height), std::string(static_cast<size_t>(k.width), '.'));
        for (std::string& row : g) {
            for (char& c : row) c = on(gen) ? '#' : '.';
        }
        word_picture pic = words_of(g);
        despeckle(pic, k.most);
        EXPECT_EQ(grid_of(pic), despeckled_by_flood_fill(g, k.most)) << k.width << "x" << k.height << " " << k.most;
    }
}

// ---- flattening ------------------------------------------------------------

double distance_to_polyline(curve_point p, const std::vector<curve_point>& line)
{
    double best = INFINITY;
    for (size_t i = 0; i + 1 < line.size(); ++i) {
        const curve_point a = line[i], b = line[i + 1];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double len = dx * dx + dy * dy;
        double t = len == 0 ? 0 : ((p.x - a.x) * dx + (p.y - a.y) * dy) / len;
        t = std::clamp(t, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return best;
}

curve_point cubic_at(const curve_point c[4], double t)
{
    const double s = 1 - t;
    const double a = s * s * s, b = 3 * s * s * t, d = 3 * s * t * t, e = t * t * t;
    return {a * c[0].x + b * c[1].x + d * c[2].x + e * c[3].x, a * c[0].y + b * c[1].y + d * c[2].y + e * c[3].y};
}

TEST(Flatten, NoPointOfTheCurveFartherThanTheTolerance)
{
    std::mt19937 gen(3);
    std::uniform_real_distribution<double> coordinate(-50, 50);
    for (int n = 0; n < 200; ++n) {
        curve_point c[4];
        for (curve_point& p : c) p = {coordinate(gen), coordinate(gen)};
        const double tolerance = n % 2 == 0 ? 0.25 : 0.01;
        std::vector<curve_point> line{c[0]};
        flatten_cubic(c[0], c[1], c[2], c[3], tolerance, line);
        ASSERT_LE(std::hypot(line.back().x - c[3].x, line.back().y - c[3].y), tolerance) << n;
        for (int i = 0; i <= 2000; ++i) {
            const double t = i / 2000.0;
            const curve_point p = cubic_at(c, t);
            ASSERT_LE(distance_to_polyline(p, line), tolerance) << n << " t=" << t;
        }
    }
}

double polygon_area(const std::vector<curve_point>& ring)
{
    double twice = 0;
    for (size_t i = 0; i < ring.size(); ++i) {
        const curve_point& a = ring[i];
        const curve_point& b = ring[(i + 1) % ring.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

// Specks are circles of a few segments: flattened, they keep the curve's
// area, whatever their size (each segment's chords alone cut off several
// per cent of a dot's circle), and the same holds for a hole's, run the
// other way.
TEST(Flatten, CirclesKeepTheirArea)
{
    const double k = 4.0 / 3.0 * (std::sqrt(2.0) - 1);   // a quarter circle's control points
    for (const double r : {0.5, 1.0, 3.0, 40.0}) {
        for (const int turn : {1, -1}) {
            std::vector<curve_point> ring, fine;
            for (int q = 0; q < 4; ++q) {
                const double a0 = turn * q * std::numbers::pi / 2, a1 = turn * (q + 1) * std::numbers::pi / 2;
                curve_point c[4];
                c[0] = {r * std::cos(a0), r * std::sin(a0)};
                c[3] = {r * std::cos(a1), r * std::sin(a1)};
                c[1] = {c[0].x - turn * k * r * std::sin(a0), c[0].y + turn * k * r * std::cos(a0)};
                c[2] = {c[3].x + turn * k * r * std::sin(a1), c[3].y - turn * k * r * std::cos(a1)};
                flatten_cubic(c[0], c[1], c[2], c[3], 0.25, ring);
                for (int i = 1; i <= 1000; ++i) fine.push_back(cubic_at(c, i / 1000.0));
            }
            EXPECT_NEAR(polygon_area(ring), polygon_area(fine), 0.002 * std::abs(polygon_area(fine)))
                << "radius " << r << " turn " << turn << ", " << ring.size() << " points";
        }
    }
}

// ---- pieces and bridges ----------------------------------------------------

using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;

// Whether p lies inside the rings by the even-odd rule (p on no edge).
bool inside(const Paths& rings, double px, double py)
{
    bool in = false;
    for (const Path& r : rings) {
        for (size_t i = 0; i < r.size(); ++i) {
            const IntPoint& a = r[i];
            const IntPoint& b = r[(i + 1) % r.size()];
            if ((a.Y > py) != (b.Y > py)) {
                const double x = a.X + (py - a.Y) * static_cast<double>(b.X - a.X) / static_cast<double>(b.Y - a.Y);
                if (x > px) in = !in;
            }
        }
    }
    return in;
}

// Whether segments ab and cd cross at a point inside both (not at ends),
// or run along one line over a stretch (as a bridge's two sides do).
bool cross(const IntPoint& a, const IntPoint& b, const IntPoint& c, const IntPoint& d)
{
    const auto side = [](const IntPoint& p, const IntPoint& q, const IntPoint& r) {
        const double v = static_cast<double>(q.X - p.X) * static_cast<double>(r.Y - p.Y) -
                         static_cast<double>(q.Y - p.Y) * static_cast<double>(r.X - p.X);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const int s1 = side(a, b, c), s2 = side(a, b, d), s3 = side(c, d, a), s4 = side(c, d, b);
    if (s1 == 0 && s2 == 0) {
        // Along one line: overlapping over more than a point.
        const bool by_x = a.X != b.X;
        const auto at = [&](const IntPoint& p) { return by_x ? p.X : p.Y; };
        const int64_t lo = std::max(std::min(at(a), at(b)), std::min(at(c), at(d)));
        const int64_t hi = std::min(std::max(at(a), at(b)), std::max(at(c), at(d)));
        return lo < hi;
    }
    return s1 * s2 < 0 && s3 * s4 < 0;
}

bool edges_cross(const Path& r)
{
    for (size_t i = 0; i < r.size(); ++i) {
        for (size_t j = i + 1; j < r.size(); ++j) {
            if (cross(r[i], r[(i + 1) % r.size()], r[j], r[(j + 1) % r.size()])) return true;
        }
    }
    return false;
}

Path square(int64_t x, int64_t y, int64_t side)
{
    return {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
}

Path scaled(Path r, int64_t by)
{
    for (IntPoint& p : r) p = {p.X * by, p.Y * by};
    return r;
}

// A frame with holes, an island in one, a ring crossing itself, tiny holes,
// random polygons, a grid of holes, holes crossing; in units as fine as a board's (a dot
// some 10^5 units), but for the tiny holes.
std::vector<Paths> areas()
{
    std::vector<Paths> list;
    list.push_back({square(0, 0, 1000)});
    list.push_back({square(0, 0, 1000), square(100, 100, 200), square(500, 150, 100), square(150, 600, 300),
                    square(200, 700, 100)});
    list.push_back({{{0, 0}, {1000, 0}, {0, 1000}, {1000, 1000}}});   // crossing itself
    list.push_back({square(0, 0, 1000), {{500, 100}, {900, 500}, {500, 900}, {100, 500}}, square(400, 400, 200)});
    // Blobs around random centres (rings that do not cross themselves, as
    // a tracer's are), crossing and holding each other.
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> unit(0, 1);
    for (int n = 0; n < 8; ++n) {
        Paths rings;
        for (int k = 0; k < 1 + n; ++k) {
            const double cx = 500 + 2000 * unit(gen), cy = 500 + 2000 * unit(gen), radius = 100 + 1400 * unit(gen);
            const int corners = 5 + 3 * n;
            Path r;
            for (int i = 0; i < corners; ++i) {
                const double angle = 2 * std::numbers::pi * i / corners, reach = radius * (0.3 + 0.7 * unit(gen));
                r.push_back({std::llround(cx + reach * std::cos(angle)), std::llround(cy + reach * std::sin(angle))});
            }
            rings.push_back(r);
        }
        list.push_back(rings);
    }
    Paths holes{square(0, 0, 3000)};
    for (int y = 0; y < 10; ++y) {
        for (int x = 0; x < 10; ++x) holes.push_back(square(100 + 290 * x + 7 * y, 100 + 290 * y, 150));
    }
    list.push_back(holes);
    // A frame with a row of holes, two of which cross each other but not
    // the frame: a few rings of many cross.
    Paths two_cross{square(0, 0, 3000)};
    for (int x = 0; x < 10; ++x) two_cross.push_back(square(100 + 290 * x, 100, 150));
    two_cross.push_back(square(1000, 1000, 400));
    two_cross.push_back(square(1200, 1200, 400));
    list.push_back(two_cross);
    for (Paths& area : list) {
        for (Path& r : area) r = scaled(r, 1000);
    }
    list.push_back({square(0, 0, 100), square(1, 1, 1), square(10, 10, 1), square(20, 20, 30)});   // tiny holes
    return list;
}

double distance_to_edges(const Paths& rings, double x, double y)
{
    double best = INFINITY;
    for (const Path& r : rings) {
        std::vector<curve_point> line;
        for (const IntPoint& p : r) line.push_back({static_cast<double>(p.X), static_cast<double>(p.Y)});
        line.push_back(line.front());
        best = std::min(best, distance_to_polyline({x, y}, line));
    }
    return best;
}

// The same points are inside the result as inside the area, each inside
// one ring of the result at most: points that lie more than 2 units from
// the area's edges, where a crossing of the rings rounded to whole units
// cannot have moved them.
void expect_covers(const Paths& area, const Paths& result, const std::string& what)
{
    ClipperLib::IntRect box{INT64_MAX, INT64_MAX, INT64_MIN, INT64_MIN};
    for (const Path& r : area) {
        for (const IntPoint& p : r) {
            box = {std::min(box.left, p.X), std::min(box.top, p.Y), std::max(box.right, p.X),
                   std::max(box.bottom, p.Y)};
        }
    }
    std::mt19937 gen(5);
    std::uniform_real_distribution<double> x_at(box.left - 10.5, box.right + 10.5),
        y_at(box.top - 10.5, box.bottom + 10.5);
    int wrong = 0;
    for (int n = 0; n < 3000; ++n) {
        const double x = x_at(gen), y = y_at(gen);
        if (distance_to_edges(area, x, y) <= 2) continue;
        int count = 0;
        for (const Path& r : result) count += inside({r}, x, y);
        if (count != (inside(area, x, y) ? 1 : 0)) ++wrong;
    }
    EXPECT_EQ(wrong, 0) << what;
}

TEST(PolygonPieces, HoleFreePiecesCoverExactlyTheArea)
{
    int n = 0;
    for (const Paths& area : areas()) {
        const Paths pieces = hole_free_pieces(area);
        // Holes of under 2 x 2 units are filled: those of the last area.
        const bool tiny = n + 1 == static_cast<int>(areas().size());
        expect_covers(tiny ? Paths{area[0], area[3]} : area, pieces, "area " + std::to_string(n));
        // Blobs that cross may leave Clipper's rings touching where no cut
        // will do; a bridge is the last resort there. Rings that cross
        // nowhere are always cut.
        const bool blobs = n >= 4 && n < 12;
        if (!blobs) {
            for (const Path& p : pieces) EXPECT_FALSE(edges_cross(p)) << "area " << n << ": " << p;
        }
        ++n;
    }
    // The grid of 100 holes takes a few cuts, not one a hole.
    EXPECT_LT(hole_free_pieces(areas()[12]).size(), 40u);
}

// Whether two edges of the pieces cross at a point inside both: pieces of
// neighbouring tiles may run along each other, but never across.
bool pieces_cross(const Paths& pieces)
{
    struct edge {
        IntPoint a, b;
    };
    std::vector<edge> edges;
    for (const Path& r : pieces) {
        for (size_t i = 0; i < r.size(); ++i) edges.push_back({r[i], r[(i + 1) % r.size()]});
    }
    const auto side = [](const IntPoint& p, const IntPoint& q, const IntPoint& r) {
        const double v = static_cast<double>(q.X - p.X) * static_cast<double>(r.Y - p.Y) -
                         static_cast<double>(q.Y - p.Y) * static_cast<double>(r.X - p.X);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const edge& e = edges[i];
            const edge& f = edges[j];
            if (side(e.a, e.b, f.a) * side(e.a, e.b, f.b) < 0 && side(f.a, f.b, e.a) * side(f.a, f.b, e.b) < 0)
                return true;
        }
    }
    return false;
}

// The area of rings by the even-odd rule, and of the union of pieces.
double clipper_area(const Paths& rings, ClipperLib::PolyFillType fill)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(rings, ClipperLib::ptSubject, true);
    Paths out;
    clipper.Execute(ClipperLib::ctUnion, out, fill, fill);
    double a = 0;
    for (const Path& r : out) a += ClipperLib::Area(r);
    return a;
}

// A frame with many small blobs crossing each other and its edge, as a
// tracer's rings of a random picture.
Paths blob_frame(int blobs)
{
    std::mt19937 gen(17);
    std::uniform_real_distribution<double> unit(0, 1);
    Paths frame{scaled(square(0, 0, 3000), 1000)};
    for (int k = 0; k < blobs; ++k) {
        const double cx = 3000 * unit(gen), cy = 3000 * unit(gen), radius = 60 + 200 * unit(gen);
        Path r;
        for (int i = 0; i < 9; ++i) {
            const double angle = 2 * std::numbers::pi * i / 9, reach = radius * (0.5 + 0.5 * unit(gen));
            r.push_back({std::llround(1000 * (cx + reach * std::cos(angle))),
                         std::llround(1000 * (cy + reach * std::sin(angle)))});
        }
        frame.push_back(r);
    }
    return frame;
}

TEST(PolygonPieces, PiecesInTilesCoverExactlyTheArea)
{
    std::vector<Paths> list = areas();
    list.pop_back();   // tiny holes: filled, not cut
    list.push_back(blob_frame(80));
    for (size_t n = 0; n < list.size(); ++n) {
        const Paths& area = list[n];
        // Tiles of 8 points: any area of more than 160 crossing points is
        // cut into many.
        const Paths pieces = hole_free_pieces(area, 8);
        expect_covers(area, pieces, "area " + std::to_string(n));
        EXPECT_FALSE(pieces_cross(pieces)) << "area " << n;
        // Crossings rounded to whole units move the area by little.
        double sum = 0;
        for (const Path& p : pieces) sum += std::abs(ClipperLib::Area(p));
        const double even_odd = clipper_area(area, ClipperLib::pftEvenOdd);
        EXPECT_NEAR(sum, even_odd, 1e-6 * even_odd) << "area " << n;
        EXPECT_NEAR(clipper_area(pieces, ClipperLib::pftNonZero), even_odd, 1e-6 * even_odd) << "area " << n;
    }
    EXPECT_GT(hole_free_pieces(list.back(), 8).size(), hole_free_pieces(list.back()).size());   // it was tiled
}

TEST(PolygonPieces, RegionsOnThreadsAsOneAfterAnother)
{
    // Tiles of 8 points cut every area of more than 40 points into many;
    // of the usual size only the frame of many blobs is cut.
    std::vector<Paths> regions = areas();
    regions.insert(regions.begin() + 3, Paths{});
    regions.push_back(blob_frame(400));
    for (const size_t tile_points : {size_t{8}, TILE_POINTS}) {
        Paths one_after_another;
        for (const Paths& region : regions) {
            const Paths pieces = hole_free_pieces(region, tile_points);
            one_after_another.insert(one_after_another.end(), pieces.begin(), pieces.end());
        }
        for (const unsigned threads : {1u, 2u, 3u, 4u, 7u}) {
            EXPECT_EQ(hole_free_pieces_of_regions(regions, threads, tile_points), one_after_another)
                << threads << " threads, tiles of " << tile_points;
        }
    }
    EXPECT_NE(hole_free_pieces(regions.back()), hole_free_pieces(regions.back(), 0));   // it was tiled
}

// The areas above, and frames whose holes touch at a corner, share an edge,
// share part of one, cross the frame and cross each other at a corner of
// one: mended in place where their rings cross, a tracer's rings of a
// noisy picture meet in all these ways.
std::vector<Paths> meeting_areas()
{
    std::vector<Paths> list = areas();
    const Path frame = square(0, 0, 1000);
    for (Paths area : std::vector<Paths>{
             {frame, square(100, 100, 100), square(200, 200, 100)},
             {frame, square(100, 100, 100), square(200, 100, 100), square(600, 600, 100)},
             {frame, square(100, 100, 100), square(200, 150, 100)},
             {frame, square(-50, 400, 100), square(500, 950, 100)},
             {frame, square(100, 100, 200), {{200, 300}, {400, 250}, {350, 450}}},
         }) {
        for (Path& r : area) r = scaled(r, 1000);
        list.push_back(area);
    }
    return list;
}

// Each area whole through Clipper and, with in_place_above 0, mended in
// place where its rings meet.
TEST(PolygonPieces, BridgedPolygonsAreOneRingForEachPart)
{
    for (size_t in_place_above : {size_t{2500}, size_t{0}}) {
        int n = 0;
        for (const Paths& area : meeting_areas()) {
            const Paths rings = bridged_polygons(area, in_place_above);
            expect_covers(area, rings,
                          "area " + std::to_string(n) + " in place above " + std::to_string(in_place_above));
            ++n;
        }
        EXPECT_EQ(bridged_polygons(areas()[1], in_place_above).size(), 2u);   // the frame, the island
    }
}

TEST(PolygonPieces, NestedRingsHoldTheAreaAndCrossNowhere)
{
    for (size_t in_place_above : {size_t{2500}, size_t{0}}) {
        int n = 0;
        for (const Paths& area : meeting_areas()) {
            const Paths rings = nested_rings(area, in_place_above);
            const std::string what = "area " + std::to_string(n) + " in place above " + std::to_string(in_place_above);
            EXPECT_FALSE(pieces_cross(rings)) << what;
            // Where rings mended in place touch, they are drawn apart by a
            // few units, which moves the area by a little more.
            const double even_odd = clipper_area(area, ClipperLib::pftEvenOdd);
            EXPECT_NEAR(clipper_area(rings, ClipperLib::pftEvenOdd), even_odd, 1e-5 * even_odd) << what;
            ++n;
        }
    }
}

}   // namespace
