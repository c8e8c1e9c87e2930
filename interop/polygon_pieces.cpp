#include "polygon_pieces.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "work_threads.h"

using ClipperLib::cInt;
using ClipperLib::IntPoint;
using ClipperLib::Path;
using ClipperLib::Paths;
using ClipperLib::PolyNode;

namespace {

// The area of the rings by the even-odd rule, as outer rings with their
// holes, no two edges crossing. (Clipper's strictly simple form, where no
// ring touches itself either, takes time quadratic in a ring's points: a
// ring that touches itself is split afterwards, by split_at_repeats.)
void clean_area(const Paths& rings, ClipperLib::PolyTree& tree, bool strictly = false)
{
    ClipperLib::Clipper clipper(strictly ? ClipperLib::ioStrictlySimple : 0);
    clipper.AddPaths(rings, ClipperLib::ptSubject, true);
    clipper.Execute(ClipperLib::ctUnion, tree, ClipperLib::pftEvenOdd, ClipperLib::pftEvenOdd);
}

// Calls `each` for every outer ring of the tree with its holes.
template <typename F>
void each_outer(const ClipperLib::PolyTree& tree, F each)
{
    std::vector<const PolyNode*> todo(tree.Childs.begin(), tree.Childs.end());
    while (!todo.empty()) {
        const PolyNode* outer = todo.back();
        todo.pop_back();
        each(*outer);
        for (const PolyNode* hole : outer->Childs) todo.insert(todo.end(), hole->Childs.begin(), hole->Childs.end());
    }
}

struct point_hash {
    size_t operator()(const IntPoint& p) const
    {
        return static_cast<size_t>(static_cast<uint64_t>(p.X) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(p.Y));
    }
};

// Twice the signed area of the triangle o, p, q: positive where q lies to
// the left of the line from o to p.
__int128 side_of(const IntPoint& o, const IntPoint& p, const IntPoint& q)
{
    return static_cast<__int128>(p.X - o.X) * (q.Y - o.Y) - static_cast<__int128>(p.Y - o.Y) * (q.X - o.X);
}

// Whether p lies in the box of the edge from a to b (on it, when on its
// line).
bool in_box(const IntPoint& p, const IntPoint& a, const IntPoint& b)
{
    return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
           p.Y <= std::max(a.Y, b.Y);
}

// The direction from one point to another, and the turn from one direction
// to another counter-clockwise (0 to a full turn).
double ray_angle(const IntPoint& from, const IntPoint& to)
{
    return std::atan2(static_cast<double>(to.Y - from.Y), static_cast<double>(to.X - from.X));
}

constexpr double FULL_TURN = 2 * std::numbers::pi;

double turn_between(double from, double to)
{
    return std::fmod(to - from + 2 * FULL_TURN, FULL_TURN);
}

// Whether the ring passes some point more than once: its points go into a
// table of open addressing (of their places in the ring, after one; 0 for
// none), on the stack for the many small rings.
bool passes_a_point_twice(const Path& ring)
{
    constexpr size_t ON_STACK = 256;
    const int bits = std::bit_width(2 * ring.size() + 1);
    const size_t size = size_t{1} << bits;
    uint32_t small[ON_STACK];
    std::vector<uint32_t> large;
    uint32_t* table = small;
    if (size > ON_STACK) {
        large.assign(size, 0);
        table = large.data();
    } else {
        std::fill(small, small + size, 0u);
    }
    const size_t mask = size - 1;
    for (size_t i = 0; i < ring.size(); ++i) {
        const IntPoint& p = ring[i];
        const uint64_t mixed =
            (static_cast<uint64_t>(p.X) * 0x9E3779B97F4A7C15ull + static_cast<uint64_t>(p.Y)) * 0xBF58476D1CE4E5B9ull;
        for (size_t h = static_cast<size_t>(mixed >> (64 - bits));; h = (h + 1) & mask) {
            if (table[h] == 0) {
                table[h] = static_cast<uint32_t>(i + 1);
                break;
            }
            if (ring[table[h] - 1] == p) return true;
        }
    }
    return false;
}

// A ring that passes a point more than once, split there into the loops
// between the passes, each of which passes every point once; loops without
// area are left out.
void split_at_repeats(Path ring, Paths& out)
{
    const auto add = [&](Path loop) {
        if (loop.size() >= 3 && ClipperLib::Area(loop) != 0) out.push_back(std::move(loop));
    };
    // Most rings pass no point twice.
    if (!passes_a_point_twice(ring)) {
        add(std::move(ring));
        return;
    }
    std::unordered_map<IntPoint, size_t, point_hash> at;
    Path stack;
    for (const IntPoint& p : ring) {
        const auto seen = at.find(p);
        if (seen == at.end()) {
            at.emplace(p, stack.size());
            stack.push_back(p);
            continue;
        }
        const size_t from = seen->second;
        for (size_t i = from + 1; i < stack.size(); ++i) at.erase(stack[i]);
        add(Path(stack.begin() + static_cast<std::ptrdiff_t>(from), stack.end()));
        stack.resize(from + 1);
    }
    add(std::move(stack));
}

size_t points_of(const Paths& rings)
{
    size_t n = 0;
    for (const Path& r : rings) n += r.size();
    return n;
}

struct span {
    cInt low, high;
};

// An edge of a ring, from point `index` to the next, and its box.
struct ring_edge {
    IntPoint a, b;
    cInt low, high, top, bottom;
    uint32_t ring, index, size;
};

// The rings' edges; false at the first ring of under 3 points or with a
// point twice in a row, which `odd(r)` is told of: true from it stops.
template <typename Odd>
bool edges_of(const Paths& rings, std::vector<ring_edge>& edges, Odd odd)
{
    edges.clear();
    edges.reserve(points_of(rings));
    for (uint32_t r = 0; r < rings.size(); ++r) {
        const Path& ring = rings[r];
        if (ring.size() < 3) {
            if (odd(r)) return false;
            continue;
        }
        const auto n = static_cast<uint32_t>(ring.size());
        for (uint32_t i = 0; i < n; ++i) {
            const IntPoint& a = ring[i];
            const IntPoint& b = ring[i + 1 < n ? i + 1 : 0];
            if (a == b) {
                if (odd(r)) return false;
                continue;
            }
            edges.push_back(
                {a, b, std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y), r, i, n});
        }
    }
    return true;
}

int sign_of_side(const IntPoint& o, const IntPoint& p, const IntPoint& q)
{
    const __int128 v = side_of(o, p, q);
    return v > 0 ? 1 : v < 0 ? -1 : 0;
}

// Whether two edges whose boxes meet cross or touch (but two that follow
// each other on a ring at their shared point, and with `points_shared` two
// of different rings that share an end), or fold back on each other.
bool edges_meet(const ring_edge& e, const ring_edge& f, bool points_shared)
{
    const bool next = e.ring == f.ring && (f.index == (e.index + 1) % e.size || e.index == (f.index + 1) % e.size);
    if (next) {
        // Meeting at their shared point only: not folding back.
        const ring_edge& first = f.index == (e.index + 1) % e.size ? e : f;
        const ring_edge& second = &first == &e ? f : e;
        return e.size > 2 && sign_of_side(first.a, first.b, second.b) == 0 &&
               static_cast<__int128>(second.b.X - first.b.X) * (first.a.X - first.b.X) +
                       static_cast<__int128>(second.b.Y - first.b.Y) * (first.a.Y - first.b.Y) >
                   0;
    }
    const int d1 = sign_of_side(e.a, e.b, f.a), d2 = sign_of_side(e.a, e.b, f.b);
    const int d3 = sign_of_side(f.a, f.b, e.a), d4 = sign_of_side(f.a, f.b, e.b);
    if (d1 * d2 < 0 && d3 * d4 < 0) return true;
    if (points_shared && e.ring != f.ring && (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b)) {
        // Sharing an end, and along one line only if they run apart from
        // it.
        if (!(d1 == 0 && d2 == 0)) return false;
        const IntPoint& at = e.a == f.a || e.a == f.b ? e.a : e.b;
        const IntPoint& p = e.a == at ? e.b : e.a;
        const IntPoint& q = f.a == at ? f.b : f.a;
        return static_cast<__int128>(p.X - at.X) * (q.X - at.X) + static_cast<__int128>(p.Y - at.Y) * (q.Y - at.Y) >= 0;
    }
    return (d1 == 0 && in_box(f.a, e.a, e.b)) || (d2 == 0 && in_box(f.b, e.a, e.b)) ||
           (d3 == 0 && in_box(e.a, f.a, f.b)) || (d4 == 0 && in_box(e.b, f.a, f.b));
}

bool boxes_apart(const ring_edge& e, const ring_edge& f)
{
    return e.high < f.low || f.high < e.low || e.bottom < f.top || f.bottom < e.top;
}

// Calls `met(r, i, s, k)` for edge i of ring r and edge k of ring s (edge
// i from point i to the next) where they meet as edges_meet finds it, and
// with r = s and i = k = UINT32_MAX for a ring of under 3 points or with a
// point twice in a row; stops, false, when it returns true.
template <typename Met>
bool each_meeting(const Paths& rings, bool points_shared, Met met)
{
    std::vector<ring_edge> edges;
    if (!edges_of(rings, edges, [&](uint32_t r) { return met(r, UINT32_MAX, r, UINT32_MAX); })) return false;
    if (edges.empty()) return true;
    // The edges by the cells of a grid of about one cell an edge, each
    // tested against those that share a cell with it; the few that cover
    // many cells against all whose boxes they overlap.
    cInt left = edges[0].low, right = edges[0].high, top = edges[0].top, bottom = edges[0].bottom;
    for (const ring_edge& e : edges) {
        left = std::min(left, e.low);
        right = std::max(right, e.high);
        top = std::min(top, e.top);
        bottom = std::max(bottom, e.bottom);
    }
    const double side =
        std::max(1.0, std::sqrt(static_cast<double>(right - left + 1) * static_cast<double>(bottom - top + 1) /
                                static_cast<double>(edges.size())));
    // A cell's side a power of two near that: a shift, not a division.
    const int shift = static_cast<int>(std::lround(std::log2(side)));
    const cInt columns = ((right - left) >> shift) + 1, rows = ((bottom - top) >> shift) + 1;
    std::vector<uint32_t> start(static_cast<size_t>(columns * rows) + 1, 0), in_cell;
    std::vector<uint32_t> long_edges;
    const auto cells_of = [&](const ring_edge& e, cInt& x0, cInt& x1, cInt& y0, cInt& y1) {
        x0 = (e.low - left) >> shift;
        x1 = (e.high - left) >> shift;
        y0 = (e.top - top) >> shift;
        y1 = (e.bottom - top) >> shift;
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= 256;
    };
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t i = 0; i < edges.size(); ++i) {
            cInt x0, x1, y0, y1;
            if (!cells_of(edges[i], x0, x1, y0, y1)) {
                if (pass == 0) long_edges.push_back(i);
                continue;
            }
            for (cInt y = y0; y <= y1; ++y) {
                for (cInt x = x0; x <= x1; ++x) {
                    const size_t c = static_cast<size_t>(y * columns + x);
                    if (pass == 0) {
                        ++start[c + 1];
                    } else {
                        in_cell[start[c]++] = i;
                    }
                }
            }
        }
        if (pass == 0) {
            for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
            in_cell.resize(start.back());
        } else {
            for (size_t c = start.size() - 1; c > 0; --c) start[c] = start[c - 1];
            start[0] = 0;
        }
    }
    // A pair whose boxes meet is tested in the first cell they share
    // alone.
    for (size_t c = 0; c + 1 < start.size(); ++c) {
        if (start[c + 1] - start[c] < 2) continue;
        const auto column = static_cast<cInt>(c) % columns, row = static_cast<cInt>(c) / columns;
        for (uint32_t i = start[c]; i < start[c + 1]; ++i) {
            const ring_edge& e = edges[in_cell[i]];
            for (uint32_t j = i + 1; j < start[c + 1]; ++j) {
                const ring_edge& f = edges[in_cell[j]];
                if (boxes_apart(e, f) || (std::max(e.low, f.low) - left) >> shift != column ||
                    (std::max(e.top, f.top) - top) >> shift != row) {
                    continue;
                }
                if (edges_meet(e, f, points_shared) && met(e.ring, e.index, f.ring, f.index)) return false;
            }
        }
    }
    for (uint32_t i : long_edges) {
        const ring_edge& e = edges[i];
        for (uint32_t j = 0; j < edges.size(); ++j) {
            const ring_edge& f = edges[j];
            if (j == i || boxes_apart(e, f)) continue;
            cInt x0, x1, y0, y1;
            if (j < i && !cells_of(f, x0, x1, y0, y1)) continue;   // that pair was met from f
            if (edges_meet(e, f, points_shared) && met(e.ring, e.index, f.ring, f.index)) return false;
        }
    }
    return true;
}

// The most points of rings searched for meetings by a sweep.
constexpr size_t SWEPT_POINTS = 4096;

// Whether no two edges of the rings meet, as each_meeting finds them: then
// the rings are the area's own outlines and Clipper has nothing to do.
// The many small searches of tiles sweep across the edges by x instead:
// each edge against those before it whose x reach its own.
bool rings_are_simple(const Paths& rings, bool points_shared = false)
{
    if (points_of(rings) > SWEPT_POINTS)
        return each_meeting(rings, points_shared, [](uint32_t, uint32_t, uint32_t, uint32_t) { return true; });
    std::vector<ring_edge> edges;
    if (!edges_of(rings, edges, [](uint32_t) { return true; })) return false;
    std::vector<std::pair<cInt, uint32_t>> by_x;
    by_x.reserve(edges.size());
    for (uint32_t i = 0; i < edges.size(); ++i) by_x.emplace_back(edges[i].low, i);
    std::sort(by_x.begin(), by_x.end());
    std::vector<uint32_t> reaching;
    for (const auto& [low, i] : by_x) {
        const ring_edge& e = edges[i];
        for (size_t k = 0; k < reaching.size();) {
            const ring_edge& f = edges[reaching[k]];
            if (f.high < low) {
                reaching[k] = reaching.back();
                reaching.pop_back();
                continue;
            }
            if (!boxes_apart(e, f) && edges_meet(e, f, points_shared)) return false;
            ++k;
        }
        reaching.push_back(i);
    }
    return true;
}

ClipperLib::IntRect bounds(const Path& ring)
{
    ClipperLib::IntRect b{std::numeric_limits<cInt>::max(), std::numeric_limits<cInt>::max(),
                          std::numeric_limits<cInt>::min(), std::numeric_limits<cInt>::min()};
    for (const IntPoint& p : ring) {
        b.left = std::min(b.left, p.X);
        b.right = std::max(b.right, p.X);
        b.top = std::min(b.top, p.Y);
        b.bottom = std::max(b.bottom, p.Y);
    }
    return b;
}

span x_span(const Path& ring)
{
    span s{std::numeric_limits<cInt>::max(), std::numeric_limits<cInt>::min()};
    for (const IntPoint& p : ring) {
        s.low = std::min(s.low, p.X);
        s.high = std::max(s.high, p.X);
    }
    return s;
}

// Few lines x = c, together through every hole 2 units wide or more: the
// spans taken by their right ends, each group that has a stretch in common
// cut through the middle of that stretch (far from the holes' ends, where a
// cut might only touch a hole's point).
std::vector<cInt> cut_lines(std::vector<span> holes)
{
    std::sort(holes.begin(), holes.end(), [](const span& a, const span& b) { return a.high < b.high; });
    std::vector<cInt> lines;
    bool open = false;
    span common{0, 0};
    for (const span& h : holes) {
        if (h.high - h.low < 2) continue;
        if (open && std::max(common.low, h.low) + 2 <= common.high) {
            common.low = std::max(common.low, h.low);
            continue;
        }
        if (open) lines.push_back(common.low + (common.high - common.low) / 2);
        common = h;
        open = true;
    }
    if (open) lines.push_back(common.low + (common.high - common.low) / 2);
    return lines;
}

// The number of `lines` (in order) at or before v, walked to from `at`,
// that for a point before: the points of a ring lie near each other.
uint32_t lines_before(const std::vector<cInt>& lines, cInt v, uint32_t at)
{
    while (at > 0 && lines[at - 1] > v) --at;
    while (at < lines.size() && lines[at] <= v) ++at;
    return at;
}

// Each line x = c (y = c when `by_y`) moved right (down) past the points
// of the rings on it, and the lines sorted. The x of the points just right
// of a line are enough for that (rarely any); all of them where a line has
// to move further.
void move_off_points(const Paths& rings, std::vector<cInt>& lines, bool by_y = false)
{
    constexpr cInt NEAR = 64;
    std::sort(lines.begin(), lines.end());
    const std::vector<cInt> from = lines;
    const auto move = [&](bool all) {
        std::vector<cInt> xs;
        uint32_t at = 0;
        for (const Path& r : rings) {
            for (const IntPoint& p : r) {
                const cInt x = by_y ? p.Y : p.X;
                at = lines_before(from, x, at);
                if (all || (at > 0 && x - from[at - 1] < NEAR)) xs.push_back(x);
            }
        }
        std::sort(xs.begin(), xs.end());
        cInt most = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            cInt& c = lines[i] = from[i];
            for (auto x = std::lower_bound(xs.begin(), xs.end(), c); x != xs.end() && *x == c;
                 x = std::lower_bound(x, xs.end(), c))
                ++c;
            most = std::max(most, c - from[i]);
        }
        return most;
    };
    if (move(false) >= NEAR) move(true);
    std::sort(lines.begin(), lines.end());
}

Path bridged(const PolyNode& outer);

// One region cut along lines x = c into pieces without holes, when its
// rings cross nowhere and `outer` holds the others. The rings are split
// where they cross the lines into chains, each within a strip between two
// lines; on each line the crossings, by y, pair into the stretches that lie
// inside the region, and a piece runs along a chain to the line, along the
// stretch to its other end and on with the chain that leaves the line
// there on the same side. False (nothing added) when the crossings do not
// alternate as they do for such a region.
bool cut_region(Paths rings, size_t outer, Paths& out)
{
    // The outer ring with positive area, the holes with negative: the
    // region on the left of every ring as it runs (y growing upward).
    for (size_t i = 0; i < rings.size(); ++i) {
        if ((ClipperLib::Area(rings[i]) > 0) != (i == outer)) std::reverse(rings[i].begin(), rings[i].end());
    }
    std::vector<span> holes;
    for (size_t i = 0; i < rings.size(); ++i) {
        if (i != outer) holes.push_back(x_span(rings[i]));
    }
    std::vector<cInt> lines = cut_lines(holes);
    if (lines.empty()) {
        // No holes, or only ones narrower than 2 units, which are filled.
        out.push_back(std::move(rings[outer]));
        return true;
    }
    move_off_points(rings, lines);
    lines.erase(std::unique(lines.begin(), lines.end()), lines.end());

    struct crossing {
        __int128 num;   // y = num / den
        int64_t den;
        uint32_t line;
        bool rightward;
        uint32_t chain_in, chain_out;
        IntPoint at;
    };
    struct chain {
        uint32_t from, to;     // crossings
        uint32_t first, end;   // points between them, in `points`
    };
    std::vector<crossing> crossings;
    std::vector<chain> chains;
    std::vector<IntPoint> points;
    points.reserve(points_of(rings));
    std::vector<IntPoint> before_first;   // points before a ring's first crossing
    for (size_t r = 0; r < rings.size(); ++r) {
        const Path& ring = rings[r];
        const uint32_t ring_first_crossing = static_cast<uint32_t>(crossings.size());
        before_first.clear();
        bool crossed = false;
        for (size_t i = 0; i < ring.size(); ++i) {
            const IntPoint& a = ring[i];
            const IntPoint& b = ring[(i + 1) % ring.size()];
            (crossed ? points : before_first).push_back(a);
            if (a.X == b.X) continue;
            const auto cross_at = [&](cInt c) {
                crossing x;
                x.den = b.X - a.X;
                x.num = static_cast<__int128>(a.Y) * x.den + static_cast<__int128>(b.Y - a.Y) * (c - a.X);
                if (x.den < 0) {
                    x.den = -x.den;
                    x.num = -x.num;
                }
                x.line = static_cast<uint32_t>(std::lower_bound(lines.begin(), lines.end(), c) - lines.begin());
                x.rightward = b.X > a.X;
                x.at = IntPoint(c, std::llround(static_cast<long double>(x.num) / static_cast<long double>(x.den)));
                const uint32_t index = static_cast<uint32_t>(crossings.size());
                x.chain_in = crossed ? static_cast<uint32_t>(chains.size() - 1) : UINT32_MAX;
                x.chain_out = static_cast<uint32_t>(chains.size());
                if (crossed) {
                    chain& done = chains.back();
                    done.to = index;
                    done.end = static_cast<uint32_t>(points.size());
                }
                crossings.push_back(x);
                chains.push_back({index, UINT32_MAX, static_cast<uint32_t>(points.size()), 0});
                crossed = true;
            };
            if (a.X < b.X) {
                for (auto l = std::upper_bound(lines.begin(), lines.end(), a.X); l != lines.end() && *l < b.X; ++l)
                    cross_at(*l);
            } else {
                auto l = std::lower_bound(lines.begin(), lines.end(), a.X);
                while (l != lines.begin() && *(l - 1) > b.X) cross_at(*--l);
            }
        }
        if (!crossed) {
            if (r == outer) return false;
            continue;   // a hole no line reaches (too narrow): filled
        }
        // The last chain runs on round to the ring's first crossing.
        points.insert(points.end(), before_first.begin(), before_first.end());
        chain& last = chains.back();
        last.to = ring_first_crossing;
        last.end = static_cast<uint32_t>(points.size());
        crossings[ring_first_crossing].chain_in = static_cast<uint32_t>(chains.size() - 1);
    }

    // The stretches inside the region on each line: crossings by y, the
    // lower end of each crossed rightward, the upper leftward.
    std::vector<std::vector<uint32_t>> on_line(lines.size());
    for (uint32_t i = 0; i < crossings.size(); ++i) on_line[crossings[i].line].push_back(i);
    std::vector<uint32_t> partner(crossings.size());
    for (std::vector<uint32_t>& list : on_line) {
        std::sort(list.begin(), list.end(), [&](uint32_t p, uint32_t q) {
            return crossings[p].num * crossings[q].den < crossings[q].num * crossings[p].den;
        });
        if (list.size() % 2 != 0) return false;
        for (size_t k = 0; k < list.size(); k += 2) {
            if (!crossings[list[k]].rightward || crossings[list[k + 1]].rightward) return false;
            partner[list[k]] = list[k + 1];
            partner[list[k + 1]] = list[k];
        }
    }

    Paths pieces;
    std::vector<bool> used(chains.size(), false);
    for (uint32_t start = 0; start < chains.size(); ++start) {
        if (used[start]) continue;
        Path piece;
        uint32_t c = start;
        while (!used[c]) {
            used[c] = true;
            const chain& ch = chains[c];
            piece.push_back(crossings[ch.from].at);
            piece.insert(piece.end(), points.begin() + ch.first, points.begin() + ch.end);
            piece.push_back(crossings[ch.to].at);
            // The crossings of a stretch run opposite ways: the chain that
            // leaves its other end does so on this chain's side.
            const uint32_t next = crossings[partner[ch.to]].chain_out;
            if (next == UINT32_MAX) return false;
            c = next;
        }
        if (c != start) return false;
        Path clean = std::move(piece);
        clean.erase(std::unique(clean.begin(), clean.end()), clean.end());
        while (clean.size() > 1 && clean.back() == clean.front()) clean.pop_back();
        // Where rings touched at a point a piece may pass it twice: its
        // loops are pieces touching there, none of them a hole.
        Paths loops;
        split_at_repeats(std::move(clean), loops);
        for (Path& loop : loops) {
            if (ClipperLib::Area(loop) < 0) return false;
            pieces.push_back(std::move(loop));
        }
    }
    out.insert(out.end(), std::make_move_iterator(pieces.begin()), std::make_move_iterator(pieces.end()));
    return true;
}

// The rings of a region, by Clipper where they cross: each outer ring of
// the area with its holes cut. Where Clipper's rings touch (at points or
// along edges) they are made again in its strict form, which splits them,
// and bridged where even those will not cut.
void add_pieces(const Paths& rings, bool strictly, Paths& out)
{
    ClipperLib::PolyTree tree;
    clean_area(rings, tree, strictly);
    each_outer(tree, [&](const PolyNode& node) {
        // A ring that touches itself is loops: those that run as it does
        // are parts, the others holes touching it at a point.
        Paths loops;
        split_at_repeats(node.Contour, loops);
        const bool positive = ClipperLib::Area(node.Contour) > 0;
        Paths parts, holes;
        for (Path& loop : loops) ((ClipperLib::Area(loop) > 0) == positive ? parts : holes).push_back(std::move(loop));
        // And a hole that touches itself: loops that run as the outer ring
        // are parts (touching the hole at a point), the others holes.
        for (const PolyNode* hole : node.Childs) {
            Paths hole_loops;
            split_at_repeats(hole->Contour, hole_loops);
            for (Path& loop : hole_loops)
                ((ClipperLib::Area(loop) > 0) == positive ? parts : holes).push_back(std::move(loop));
        }
        if (holes.empty()) {
            out.insert(out.end(), parts.begin(), parts.end());
            return;
        }
        // Each hole with the part it lies in: the one part whose box holds
        // its box, or the one that holds a point of it.
        std::vector<Paths> regions;
        for (Path& part : parts) regions.push_back({std::move(part)});
        bool placed = true;
        for (Path& hole : holes) {
            const ClipperLib::IntRect box = bounds(hole);
            size_t holder = SIZE_MAX, holders = 0;
            for (size_t k = 0; k < regions.size(); ++k) {
                const ClipperLib::IntRect b = bounds(regions[k][0]);
                if (b.left <= box.left && box.right <= b.right && b.top <= box.top && box.bottom <= b.bottom) {
                    holder = k;
                    ++holders;
                }
            }
            if (holders > 1) {
                holder = SIZE_MAX;
                for (size_t k = 0; k < regions.size() && holder == SIZE_MAX; ++k) {
                    for (const IntPoint& p : hole) {
                        const int in = ClipperLib::PointInPolygon(p, regions[k][0]);
                        if (in == 1) holder = k;
                        if (in != -1) break;
                    }
                }
            }
            if (holder == SIZE_MAX) {
                placed = false;
                break;
            }
            regions[holder].push_back(std::move(hole));
        }
        if (placed) {
            Paths made;
            bool cut = true;
            for (const Paths& region : regions)
                cut = cut && rings_are_simple(region, true) && cut_region(region, 0, made);
            if (cut) {
                out.insert(out.end(), made.begin(), made.end());
                return;
            }
        }
        if (!strictly) {
            Paths region{node.Contour};
            for (const PolyNode* hole : node.Childs) region.push_back(hole->Contour);
            add_pieces(region, true, out);
            return;
        }
        out.push_back(bridged(node));
    });
}

// Rings as cycles of points linked by `next`, for joining holes to them.
struct joined_rings {
    std::vector<IntPoint> points;
    std::vector<uint32_t> next;

    // The ring as a cycle; the index of its first point.
    uint32_t add(const Path& ring)
    {
        const auto first = static_cast<uint32_t>(points.size());
        for (size_t i = 0; i < ring.size(); ++i) {
            points.push_back(ring[i]);
            next.push_back(i + 1 < ring.size() ? first + static_cast<uint32_t>(i) + 1 : first);
        }
        return first;
    }
    uint32_t add_point(const IntPoint& p, uint32_t to)
    {
        points.push_back(p);
        next.push_back(to);
        return static_cast<uint32_t>(points.size() - 1);
    }
};

// Edges by the columns of x they cross, so that the edges a vertical line
// meets are found among a few.
struct edge_columns {
    cInt left = 0;
    cInt width = 1;   // of a column
    std::vector<std::vector<uint32_t>> columns;

    size_t column(cInt x) const
    {
        const cInt c = (x - left) / width;
        return static_cast<size_t>(std::clamp<cInt>(c, 0, static_cast<cInt>(columns.size()) - 1));
    }
    void add(const joined_rings& j, uint32_t edge)
    {
        const cInt a = j.points[edge].X;
        const cInt b = j.points[j.next[edge]].X;
        for (size_t c = column(std::min(a, b)); c <= column(std::max(a, b)); ++c) columns[c].push_back(edge);
    }
};

// Joins the hole whose top point is `top` to the nearest edge straight
// above it (toward less y): down the bridge, round the hole, back up.
void join_by_bridge(joined_rings& j, edge_columns& columns, uint32_t top, uint32_t before_top)
{
    const IntPoint m = j.points[top];
    uint32_t edge = UINT32_MAX;
    double nearest = -std::numeric_limits<double>::infinity();
    for (uint32_t e : columns.columns[columns.column(m.X)]) {
        const IntPoint& a = j.points[e];
        const IntPoint& b = j.points[j.next[e]];
        double y;
        if (a.X == b.X) {
            if (a.X != m.X) continue;
            y = static_cast<double>(std::max(a.Y, b.Y));
        } else {
            if (m.X < std::min(a.X, b.X) || m.X >= std::max(a.X, b.X)) continue;
            y = static_cast<double>(a.Y) +
                static_cast<double>(b.Y - a.Y) * static_cast<double>(m.X - a.X) / static_cast<double>(b.X - a.X);
        }
        if (y < static_cast<double>(m.Y) && y > nearest) {
            nearest = y;
            edge = e;
        }
    }
    if (edge == UINT32_MAX) return;   // no edge above: not inside the ring
    const IntPoint cross(m.X, static_cast<cInt>(std::llround(nearest)));
    const uint32_t after = j.next[edge];
    const uint32_t back_up = j.add_point(cross, after);
    const uint32_t back = j.add_point(m, back_up);
    const uint32_t down = j.add_point(cross, top);
    j.next[edge] = down;
    j.next[before_top] = back;
    columns.add(j, back_up);
}

// The outer rings, each with the holes inside it joined in, topmost hole
// first: the nearest edge above a hole's top is one of the ring it lies in
// or of a hole higher up in that ring, already joined (the rings meet
// nowhere, or at points only). Where a hole's top is a point of a ring
// already, the two touch and are joined there without a bridge. Outer
// rings turn as Clipper's (positive area), holes the other way.
void bridged(const std::vector<const Path*>& outers, const std::vector<const Path*>& holes, Paths& out)
{
    joined_rings j;
    std::vector<uint32_t> starts;
    for (const Path* outer : outers) starts.push_back(j.add(*outer));
    const auto outer_points = static_cast<uint32_t>(j.points.size());
    struct hole_top {
        uint32_t top, before_top, first, size;
    };
    std::vector<hole_top> tops;
    for (const Path* hole : holes) {
        const Path& h = *hole;
        const uint32_t first = j.add(h);
        size_t best = 0;
        for (size_t i = 1; i < h.size(); ++i) {
            if (h[i].Y < h[best].Y || (h[i].Y == h[best].Y && h[i].X < h[best].X)) best = i;
        }
        tops.push_back({first + static_cast<uint32_t>(best),
                        first + static_cast<uint32_t>(best == 0 ? h.size() - 1 : best - 1), first,
                        static_cast<uint32_t>(h.size())});
    }
    std::sort(tops.begin(), tops.end(), [&](const hole_top& a, const hole_top& b) {
        const IntPoint& p = j.points[a.top];
        const IntPoint& q = j.points[b.top];
        return p.Y != q.Y ? p.Y < q.Y : p.X < q.X;
    });

    span s = x_span(*outers.front());
    for (const Path* outer : outers) {
        const span o = x_span(*outer);
        s = {std::min(s.low, o.low), std::max(s.high, o.high)};
    }
    edge_columns columns;
    columns.left = s.low;
    const size_t count = std::max<size_t>(1, j.points.size() / 8);
    columns.width = std::max<cInt>(1, (s.high - s.low) / static_cast<cInt>(count) + 1);
    columns.columns.resize(count);
    for (uint32_t e = 0; e < j.points.size(); ++e) columns.add(j, e);

    const auto key = [](const IntPoint& p) {
        return static_cast<uint64_t>(p.X) * 0x9E3779B97F4A7C15ull ^ static_cast<uint64_t>(p.Y);
    };
    std::unordered_multimap<uint64_t, uint32_t> on_ring;
    for (uint32_t e = 0; e < outer_points; ++e) on_ring.emplace(key(j.points[e]), e);
    for (const hole_top& t : tops) {
        const IntPoint m = j.points[t.top];
        uint32_t touching = UINT32_MAX;
        const auto [from, to] = on_ring.equal_range(key(m));
        for (auto i = from; i != to; ++i) {
            if (j.points[i->second] == m) touching = i->second;
        }
        if (touching != UINT32_MAX) {
            std::swap(j.next[touching], j.next[t.top]);
        } else {
            join_by_bridge(j, columns, t.top, t.before_top);
        }
        for (uint32_t p = t.first; p < t.first + t.size; ++p) on_ring.emplace(key(j.points[p]), p);
    }

    for (uint32_t start : starts) {
        Path ring;
        uint32_t p = start;
        do {
            if (ring.empty() || ring.back() != j.points[p]) ring.push_back(j.points[p]);
            p = j.next[p];
        } while (p != start);
        while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        out.push_back(std::move(ring));
    }
}

Path bridged(const PolyNode& outer)
{
    std::vector<const Path*> holes;
    for (const PolyNode* hole : outer.Childs) holes.push_back(&hole->Contour);
    Paths one;
    bridged({&outer.Contour}, holes, one);
    return std::move(one.front());
}

// The rings cut by the lines x = c (y = c when `by_y`) of `cuts`, in
// order and on which no point of them lies, into rings in each strip
// before, between and after the lines (`strips`, one more than the lines)
// with the same area there by the even-odd rule. Each ring is split where
// it crosses a line into chains, each in one strip; on each line the
// crossings, by y, pair into the stretches that lie inside the area, and
// the rings of a strip run along its chains (either way) and the stretches
// between them, so that no two of their edges run along each other on a
// line. The crossings are rounded to whole units, the same for both
// sides. Rings wholly in one strip are moved there.
void split_rings(Paths& rings, bool by_y, const std::vector<cInt>& cuts, std::vector<Paths>& strips)
{
    const auto along = [by_y](const IntPoint& p) { return by_y ? p.Y : p.X; };
    const auto across = [by_y](const IntPoint& p) { return by_y ? p.X : p.Y; };
    uint32_t last_strip = 0;
    const auto strip_of = [&](const IntPoint& p) { return last_strip = lines_before(cuts, along(p), last_strip); };
    struct crossing {
        __int128 num;   // across = num / den
        int64_t den;
        IntPoint at;
        uint32_t line;
        uint32_t chain[2];   // in the strip before the line, in the one after
    };
    struct chain {
        uint32_t ring, first, end;   // points [first, end) of the ring, round
        uint32_t from, to;           // crossings
        uint32_t strip;
    };
    std::vector<crossing> crossings;
    std::vector<chain> chains;
    std::vector<const Path*> cut;
    for (Path& ring : rings) {
        cInt least = std::numeric_limits<cInt>::max(), most = std::numeric_limits<cInt>::min();
        for (const IntPoint& p : ring) {
            least = std::min(least, along(p));
            most = std::max(most, along(p));
        }
        const auto lowest = static_cast<uint32_t>(std::upper_bound(cuts.begin(), cuts.end(), least) - cuts.begin());
        if (lowest == cuts.size() || cuts[lowest] > most) {
            strips[lowest].push_back(std::move(ring));
            continue;
        }
        const auto r = static_cast<uint32_t>(cut.size());
        cut.push_back(&ring);
        const auto n = static_cast<uint32_t>(ring.size());
        const auto before = static_cast<uint32_t>(crossings.size());
        uint32_t first_end = 0;
        int first_side = 0;
        uint32_t strip_b = strip_of(ring[0]);
        for (uint32_t i = 0; i < n; ++i) {
            const IntPoint& a = ring[i];
            const IntPoint& b = ring[i + 1 < n ? i + 1 : 0];
            const uint32_t strip_a = strip_b;
            strip_b = strip_of(b);
            if (strip_a == strip_b) continue;
            const bool onward = strip_b > strip_a;
            const int64_t den = along(b) - along(a);
            const int64_t d = den < 0 ? -den : den;
            // The lines between, in the order the edge crosses them; the
            // chain that leaves each crossing lies on b's side.
            const uint32_t lines = onward ? strip_b - strip_a : strip_a - strip_b;
            for (uint32_t k = 0; k < lines; ++k) {
                const uint32_t line = onward ? strip_a + k : strip_a - 1 - k;
                const cInt c = cuts[line];
                __int128 num = static_cast<__int128>(across(a)) * den +
                               static_cast<__int128>(c - along(a)) * (across(b) - across(a));
                if (den < 0) num = -num;
                // Rounded to the nearest unit, halves upward.
                const __int128 twice = 2 * num + d;
                __int128 q = twice / (2 * d);
                if (twice % (2 * d) != 0 && twice < 0) --q;
                const auto y = static_cast<cInt>(q);
                crossings.push_back({num, d, by_y ? IntPoint(y, c) : IntPoint(c, y), line, {0, 0}});
                const auto at = static_cast<uint32_t>(crossings.size() - 1);
                const int side = onward ? 1 : 0;
                if (at > before) {
                    chains.back().to = at;
                    chains.back().end = i + 1;
                    crossings[at].chain[1 - side] = static_cast<uint32_t>(chains.size() - 1);
                } else {
                    first_end = i + 1;
                    first_side = side;
                }
                chains.push_back({r, (i + 1) % n, 0, at, 0, onward ? line + 1 : line});
                crossings[at].chain[side] = static_cast<uint32_t>(chains.size() - 1);
            }
        }
        // The last chain runs round to the first crossing.
        chains.back().to = before;
        chains.back().end = first_end;
        crossings[before].chain[1 - first_side] = static_cast<uint32_t>(chains.size() - 1);
    }
    std::vector<uint32_t> order(crossings.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        if (crossings[a].line != crossings[b].line) return crossings[a].line < crossings[b].line;
        return crossings[a].num * crossings[b].den < crossings[b].num * crossings[a].den;
    });
    std::vector<uint32_t> partner(crossings.size());
    for (size_t k = 0; k + 1 < order.size(); k += 2) {
        partner[order[k]] = order[k + 1];
        partner[order[k + 1]] = order[k];
    }
    std::vector<bool> used(chains.size(), false);
    for (uint32_t strip = 0; strip < strips.size(); ++strip) {
        for (uint32_t start = 0; start < chains.size(); ++start) {
            if (used[start] || chains[start].strip != strip) continue;
            Path ring;
            uint32_t ch = start, enter = chains[start].from;
            while (!used[ch]) {
                used[ch] = true;
                const chain& h = chains[ch];
                const Path& points = *cut[h.ring];
                const auto n = static_cast<uint32_t>(points.size());
                const uint32_t count = (h.end + n - h.first) % n;
                ring.push_back(crossings[enter].at);
                // Points [first, first + count) round the ring, or back
                // from end - 1.
                if (enter == h.from) {
                    const uint32_t run = std::min(count, n - h.first);
                    ring.insert(ring.end(), points.begin() + h.first, points.begin() + h.first + run);
                    ring.insert(ring.end(), points.begin(), points.begin() + (count - run));
                } else {
                    const uint32_t end = h.end == 0 ? n : h.end;
                    const uint32_t run = std::min(count, end);
                    ring.insert(ring.end(), points.rend() - end, points.rend() - end + run);
                    ring.insert(ring.end(), points.rbegin(), points.rbegin() + (count - run));
                }
                const uint32_t leave = enter == h.from ? h.to : h.from;
                ring.push_back(crossings[leave].at);
                enter = partner[leave];
                ch = crossings[enter].chain[crossings[enter].line == strip ? 0 : 1];
            }
            ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
            while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
            if (ring.size() >= 3) strips[strip].push_back(std::move(ring));
        }
    }
}

// The ring of most area holds the others, when they are a region.
size_t outer_of(const Paths& rings)
{
    size_t outer = 0;
    for (size_t i = 1; i < rings.size(); ++i) {
        if (std::abs(ClipperLib::Area(rings[i])) > std::abs(ClipperLib::Area(rings[outer]))) outer = i;
    }
    return outer;
}

// Rings that cross and touch nowhere as regions: each ring inside an even
// number of others an outer one, the rings right inside it its holes, each
// region cut as cut_region does. False (nothing added) where one will not
// cut.
bool cut_nested(const Paths& rings, Paths& out)
{
    const size_t n = rings.size();
    std::vector<ClipperLib::IntRect> box(n);
    std::vector<double> area(n);
    std::vector<size_t> order(n);
    for (size_t i = 0; i < n; ++i) {
        box[i] = bounds(rings[i]);
        area[i] = std::abs(ClipperLib::Area(rings[i]));
        order[i] = i;
    }
    // Largest first: of the rings that hold a ring, the innermost is the
    // smallest.
    std::sort(order.begin(), order.end(), [&](size_t a, size_t b) { return area[a] > area[b]; });
    std::vector<size_t> parent(n, SIZE_MAX);
    std::vector<bool> hole(n, false);
    for (size_t k = 0; k < n; ++k) {
        const size_t i = order[k];
        for (size_t m = k; m-- > 0;) {
            const size_t j = order[m];
            const ClipperLib::IntRect& b = box[j];
            if (b.left <= box[i].left && box[i].right <= b.right && b.top <= box[i].top && box[i].bottom <= b.bottom &&
                ClipperLib::PointInPolygon(rings[i][0], rings[j]) == 1) {
                parent[i] = j;
                hole[i] = !hole[j];
                break;
            }
        }
    }
    // The holes of each outer ring, in order, as a list through `next`.
    std::vector<size_t> first(n, SIZE_MAX), last(n, SIZE_MAX), next(n, SIZE_MAX);
    for (size_t i = 0; i < n; ++i) {
        if (!hole[i]) continue;
        const size_t p = parent[i];
        (first[p] == SIZE_MAX ? first[p] : next[last[p]]) = i;
        last[p] = i;
    }
    Paths made;
    for (size_t i = 0; i < n; ++i) {
        if (hole[i]) continue;
        Paths region{rings[i]};
        for (size_t h = first[i]; h != SIZE_MAX; h = next[h]) region.push_back(rings[h]);
        if (!cut_region(std::move(region), 0, made)) return false;
    }
    out.insert(out.end(), std::make_move_iterator(made.begin()), std::make_move_iterator(made.end()));
    return true;
}

// Rings of more points than this many tiles' go to Clipper in tiles.
constexpr size_t TILED_ABOVE = 5;

// A tile's rings as pieces; whether any of them cross or touch.
bool add_tile_pieces(const Paths& rings, Paths& out);

// The rings, which `box` holds, cut in two across its longer side through
// no point of them, `box` cut there into the halves' boxes; false when the
// box is too small for that (a tile of a few units, where rounding a
// crossing to a unit would matter).
bool split_in_two(Paths& rings, ClipperLib::IntRect box[3], Paths& low, Paths& high)
{
    const bool by_y = box[0].bottom - box[0].top > box[0].right - box[0].left;
    const cInt least = by_y ? box[0].top : box[0].left, most = by_y ? box[0].bottom : box[0].right;
    if (most - least < 64) return false;
    // Near the middle, the first of 64 lines that no point lies on (a point
    // rarely does).
    const cInt middle = least + (most - least) / 2;
    uint64_t taken = 0;
    for (const Path& r : rings) {
        for (const IntPoint& p : r) {
            const cInt d = (by_y ? p.Y : p.X) - middle;
            if (d >= 0 && d < 64) taken |= uint64_t{1} << d;
        }
    }
    const cInt c = middle + std::countr_one(taken);
    if (taken == ~uint64_t{0} || c >= most) return false;
    std::vector<Paths> strips(2);
    split_rings(rings, by_y, {c}, strips);
    low = std::move(strips[0]);
    high = std::move(strips[1]);
    box[1] = box[2] = box[0];
    (by_y ? box[1].bottom : box[1].right) = c;
    (by_y ? box[2].top : box[2].left) = c;
    return true;
}

// A tile that holds more than `tile_points` goes to Clipper in halves of
// halves, whose pieces meet along the cuts.
void add_tiles(Paths rings, const ClipperLib::IntRect& box, size_t tile_points, Paths& out, bool& crossed)
{
    ClipperLib::IntRect boxes[3] = {box, box, box};
    Paths halves[2];
    if (points_of(rings) <= tile_points || !split_in_two(rings, boxes, halves[0], halves[1])) {
        if (add_tile_pieces(rings, out)) crossed = true;
        return;
    }
    rings.clear();
    for (int k = 0; k < 2; ++k) {
        if (!halves[k].empty()) add_tiles(std::move(halves[k]), boxes[1 + k], tile_points, out, crossed);
    }
}

// Strips of equal width between `least` and `most`, at most `count` and
// none narrower than 128 units: the lines between them, moved off the
// points of the rings.
std::vector<cInt> even_cuts(const Paths& rings, bool by_y, cInt least, cInt most, size_t count)
{
    count = std::min<size_t>(count, static_cast<size_t>((most - least) / 128));
    std::vector<cInt> cuts;
    for (size_t k = 1; k < count; ++k) {
        cuts.push_back(least + static_cast<cInt>(static_cast<__int128>(most - least) * static_cast<__int128>(k) /
                                                 static_cast<__int128>(count)));
    }
    move_off_points(rings, cuts, by_y);
    cuts.erase(std::unique(cuts.begin(), cuts.end()), cuts.end());
    while (!cuts.empty() && cuts.back() >= most) cuts.pop_back();
    return cuts;
}

// The tiles that hold about this many points on average: fewer than
// `tile_points`, which most of them then do not exceed.
size_t tiles_for(size_t points, size_t tile_points)
{
    return (3 * points + 2 * tile_points - 1) / (2 * tile_points);
}

// A strip of rings (a column or a row of tiles) with its box, and its
// pieces.
struct tile_part {
    Paths rings;
    ClipperLib::IntRect box;
    Paths pieces;
    bool crossed = false;
};

// The rings cut across `box` into at most `count` strips of equal width
// (height when `by_y`; see even_cuts), each with its part of the box; empty
// strips are left out.
std::vector<tile_part> rings_in_strips(Paths rings, bool by_y, const ClipperLib::IntRect& box, size_t count)
{
    const std::vector<cInt> cuts =
        even_cuts(rings, by_y, by_y ? box.top : box.left, by_y ? box.bottom : box.right, count);
    std::vector<Paths> strips(cuts.size() + 1);
    split_rings(rings, by_y, cuts, strips);
    rings = Paths();
    std::vector<tile_part> parts;
    for (size_t k = 0; k < strips.size(); ++k) {
        if (strips[k].empty()) continue;
        ClipperLib::IntRect b = box;
        if (k > 0) (by_y ? b.top : b.left) = cuts[k - 1];
        if (k < cuts.size()) (by_y ? b.bottom : b.right) = cuts[k];
        parts.push_back({std::move(strips[k]), b, {}, false});
    }
    return parts;
}

// Clipper takes time quadratic in the points of a ring it builds: many
// points go to it in tiles of about `tile_points`, whose pieces meet along
// the cuts. The rings are cut into columns of equal width first, each
// column then into rows of equal height, as many as its points ask (see
// add_column_tiles).
std::vector<tile_part> rings_in_columns(Paths rings, const ClipperLib::IntRect& box, size_t tile_points)
{
    const double tiles = static_cast<double>(tiles_for(points_of(rings), tile_points));
    const double wide = static_cast<double>(box.right - box.left + 1) / static_cast<double>(box.bottom - box.top + 1);
    const auto columns = static_cast<size_t>(std::max(1.0, std::round(std::sqrt(tiles * wide))));
    return rings_in_strips(std::move(rings), false, box, columns);
}

// A column's tiles, rows of equal height, as pieces.
void add_column_tiles(tile_part& column, size_t tile_points)
{
    const size_t rows = tiles_for(points_of(column.rings), tile_points);
    for (tile_part& row : rings_in_strips(std::move(column.rings), true, column.box, rows))
        add_tiles(std::move(row.rings), row.box, tile_points, column.pieces, column.crossed);
    column.rings = Paths();
}

bool add_tile_pieces(const Paths& rings, Paths& out)
{
    if (rings_are_simple(rings)) {
        // Most tiles hold no crossing, but parts of several regions.
        if (!cut_nested(rings, out)) add_pieces(rings, false, out);
        return false;
    }
    add_pieces(rings, false, out);
    return true;
}

bool in_tiles(const Paths& rings, size_t tile_points)
{
    return tile_points != 0 && points_of(rings) > TILED_ABOVE * tile_points;
}

ClipperLib::IntRect bounds(const Paths& rings)
{
    ClipperLib::IntRect box = bounds(rings[0]);
    for (const Path& r : rings) {
        const ClipperLib::IntRect b = bounds(r);
        box = {std::min(box.left, b.left), std::min(box.top, b.top), std::max(box.right, b.right),
               std::max(box.bottom, b.bottom)};
    }
    return box;
}

// The pieces of rings cut in columns of tiles: the tiles' pieces, or where
// none of them crosses the rings cut whole, into fewer pieces, if they
// truly cross nowhere.
void add_column_pieces(const Paths& rings, std::vector<tile_part>& columns, Paths& out)
{
    bool crossed = false;
    for (const tile_part& column : columns) crossed = crossed || column.crossed;
    if (!crossed && rings_are_simple(rings) && cut_region(rings, outer_of(rings), out)) return;
    for (tile_part& column : columns) {
        out.insert(out.end(), std::make_move_iterator(column.pieces.begin()),
                   std::make_move_iterator(column.pieces.end()));
        column.pieces = Paths();
    }
}

void add_hole_free_pieces(const Paths& rings, size_t tile_points, Paths& out)
{
    if (in_tiles(rings, tile_points)) {
        // Such rings mostly cross somewhere: each tile is searched for that
        // on its own, faster than the whole.
        std::vector<tile_part> columns = rings_in_columns(rings, bounds(rings), tile_points);
        for (tile_part& column : columns) add_column_tiles(column, tile_points);
        add_column_pieces(rings, columns, out);
        return;
    }
    if (rings_are_simple(rings) && cut_region(rings, outer_of(rings), out)) return;
    add_pieces(rings, false, out);
}

// Whether, of two passes through a point (the points before and after it
// on each), the second runs from one side of the first to the other; -1
// where that cannot be told (two of the four lines along each other).
int passes_cross(const IntPoint& at, const IntPoint& in1, const IntPoint& out1, const IntPoint& in2,
                 const IntPoint& out2)
{
    if (in1 == at || out1 == at || in2 == at || out2 == at) return -1;
    const double a[4] = {ray_angle(at, in1), ray_angle(at, out1), ray_angle(at, in2), ray_angle(at, out2)};
    for (int i = 0; i < 4; ++i) {
        for (int k = i + 1; k < 4; ++k) {
            if (a[i] == a[k]) return -1;
        }
    }
    // Turning from in1 to out1 one way, whether exactly one of the other
    // two is passed.
    const double span = turn_between(a[0], a[1]);
    return (turn_between(a[0], a[2]) < span) != (turn_between(a[0], a[3]) < span) ? 1 : 0;
}

// The rings with every crossing made a point where rings touch: where two
// edges cross, a point is put on each there, and where a ring passes a
// point of another, or the same point twice, that point is put on the edge
// it lies on; at each such point where the two passes cross, their
// continuations are exchanged. That keeps every edge and so the even-odd
// area. The rings are then split into loops at the points they pass twice,
// and meet only at such points, which are kept in `touching`. False where
// edges run along each other, more than two passes meet at a point, a ring
// has under 3 points, or the crossings rounded to whole units make edges
// meet again: Clipper has to do those.
bool uncrossed(const Paths& rings, Paths& out, std::unordered_set<IntPoint, point_hash>& touching)
{
    struct put_at {
        uint32_t ring, edge;
        double along;   // from the edge's first point, as a share of it
        IntPoint p;
    };
    std::vector<put_at> put;   // crossings two in a row, one on each edge
    std::vector<put_at> on_edge;
    struct edge_of {
        uint32_t ring, edge;
        bool operator==(const edge_of&) const = default;
    };
    std::vector<edge_of> along;   // edges that run along another
    const auto share = [](const IntPoint& a, const IntPoint& b, const IntPoint& p) {
        return std::abs(b.X - a.X) >= std::abs(b.Y - a.Y)
                   ? static_cast<double>(p.X - a.X) / static_cast<double>(b.X - a.X)
                   : static_cast<double>(p.Y - a.Y) / static_cast<double>(b.Y - a.Y);
    };
    bool other = false;
    each_meeting(rings, false, [&](uint32_t r, uint32_t i, uint32_t s, uint32_t k) {
        if (i == UINT32_MAX) return other = true;
        const Path& ring_r = rings[r];
        const Path& ring_s = rings[s];
        const IntPoint& a = ring_r[i];
        const IntPoint& b = ring_r[(i + 1) % ring_r.size()];
        const IntPoint& c = ring_s[k];
        const IntPoint& d = ring_s[(k + 1) % ring_s.size()];
        const __int128 c_side = side_of(a, b, c), d_side = side_of(a, b, d);
        const __int128 a_side = side_of(c, d, a), b_side = side_of(c, d, b);
        if ((c_side == 0 && d_side == 0) || (a_side == 0 && b_side == 0)) {
            // Along one line: each end inside the other edge put on it, so
            // that where they overlap they run between the same points.
            along.push_back({r, i});
            along.push_back({s, k});
            for (const IntPoint& p : {c, d}) {
                if (p != a && p != b && in_box(p, a, b)) on_edge.push_back({r, i, share(a, b, p), p});
            }
            for (const IntPoint& p : {a, b}) {
                if (p != c && p != d && in_box(p, c, d)) on_edge.push_back({s, k, share(c, d, p), p});
            }
            return false;
        }
        if (c_side != 0 && d_side != 0 && a_side != 0 && b_side != 0) {
            // The crossing is a + t (b - a) and c + u (d - c).
            const double t = static_cast<double>(a_side) / static_cast<double>(a_side - b_side);
            const double u = static_cast<double>(c_side) / static_cast<double>(c_side - d_side);
            const IntPoint p(std::llround(static_cast<double>(a.X) + t * static_cast<double>(b.X - a.X)),
                             std::llround(static_cast<double>(a.Y) + t * static_cast<double>(b.Y - a.Y)));
            put.push_back({r, i, t, p});
            put.push_back({s, k, u, p});
            return false;
        }
        // A point of one on the other: on its edge unless it is an end.
        const auto on = [&](uint32_t ring, uint32_t edge, const IntPoint& from, const IntPoint& to, const IntPoint& p) {
            touching.insert(p);
            if (p != from && p != to) on_edge.push_back({ring, edge, share(from, to, p), p});
        };
        if (c_side == 0) on(r, i, a, b, c);
        if (d_side == 0) on(r, i, a, b, d);
        if (a_side == 0) on(s, k, c, d, a);
        if (b_side == 0) on(s, k, c, d, b);
        return false;
    });
    if (other) return false;

    // The rings' points, then the crossings' and the points put on edges,
    // as cycles through `next`.
    std::vector<uint32_t> first(rings.size() + 1, 0);
    for (size_t r = 0; r < rings.size(); ++r) first[r + 1] = first[r] + static_cast<uint32_t>(rings[r].size());
    const uint32_t crossings = first.back();
    // Points by the edge they are put on, in order along it.
    const auto by_place = [](const put_at& x, const put_at& y) {
        return x.ring != y.ring ? x.ring < y.ring : x.edge != y.edge ? x.edge < y.edge : x.along < y.along;
    };
    // A point on an edge that several meetings found is put once.
    std::sort(on_edge.begin(), on_edge.end(), by_place);
    on_edge.erase(std::unique(on_edge.begin(), on_edge.end(),
                              [](const put_at& x, const put_at& y) {
                                  return x.ring == y.ring && x.edge == y.edge && x.p == y.p;
                              }),
                  on_edge.end());
    const auto extra = static_cast<uint32_t>(put.size());
    put.insert(put.end(), on_edge.begin(), on_edge.end());
    std::vector<IntPoint> points;
    std::vector<uint32_t> next;
    points.reserve(crossings + put.size());
    next.reserve(crossings + put.size());
    for (size_t r = 0; r < rings.size(); ++r) {
        for (size_t i = 0; i < rings[r].size(); ++i) {
            points.push_back(rings[r][i]);
            next.push_back(i + 1 < rings[r].size() ? first[r] + static_cast<uint32_t>(i) + 1 : first[r]);
        }
    }
    for (const put_at& c : put) {
        points.push_back(c.p);
        next.push_back(UINT32_MAX);
    }
    // Each edge's new points in order along it.
    std::vector<uint32_t> order(put.size());
    for (uint32_t n = 0; n < order.size(); ++n) order[n] = n;
    std::sort(order.begin(), order.end(), [&](uint32_t m, uint32_t n) { return by_place(put[m], put[n]); });
    for (size_t n = 0; n < order.size();) {
        const put_at& c = put[order[n]];
        const uint32_t from = first[c.ring] + c.edge;
        const uint32_t to = next[from];
        uint32_t last = from;
        for (; n < order.size() && put[order[n]].ring == c.ring && put[order[n]].edge == c.edge; ++n) {
            next[last] = crossings + order[n];
            last = crossings + order[n];
        }
        next[last] = to;
    }
    // Where two edges run along each other, between the same points the
    // other way, both are taken out: each pass's continuation exchanged at
    // both ends with the other's, which leaves the two as a loop of no area.
    std::vector<std::pair<uint32_t, uint32_t>> exchanges;
    std::unordered_set<IntPoint, point_hash> taken_out;
    if (!along.empty()) {
        std::sort(along.begin(), along.end(), [](const edge_of& x, const edge_of& y) {
            return x.ring != y.ring ? x.ring < y.ring : x.edge < y.edge;
        });
        along.erase(std::unique(along.begin(), along.end()), along.end());
        struct edge_hash {
            size_t operator()(const std::pair<IntPoint, IntPoint>& e) const
            {
                return point_hash{}(e.first) * 31 + point_hash{}(e.second);
            }
        };
        std::unordered_map<std::pair<IntPoint, IntPoint>, uint32_t, edge_hash> from_to;
        for (const edge_of& e : along) {
            const uint32_t end = first[e.ring] + (e.edge + 1) % static_cast<uint32_t>(rings[e.ring].size());
            for (uint32_t u = first[e.ring] + e.edge; u != end; u = next[u]) {
                if (!from_to.emplace(std::make_pair(points[u], points[next[u]]), u).second) return false;
            }
        }
        for (const auto& [e, u] : from_to) {
            const auto back = from_to.find({e.second, e.first});
            if (back == from_to.end() || back->second < u) continue;
            const uint32_t v = back->second;
            exchanges.emplace_back(u, next[v]);
            exchanges.emplace_back(v, next[u]);
            taken_out.insert(e.first);
            taken_out.insert(e.second);
        }
    }
    // Where two passes meet at a point of touching, they are exchanged if
    // they cross there.
    std::vector<uint32_t> before(points.size());
    for (uint32_t n = 0; n < points.size(); ++n) before[next[n]] = n;
    std::unordered_map<IntPoint, std::vector<uint32_t>, point_hash> passes;
    for (uint32_t n = 0; n < points.size(); ++n) {
        if (n < crossings + extra && n >= crossings) continue;
        if (touching.contains(points[n])) passes[points[n]].push_back(n);
    }
    for (uint32_t n = 0; n < extra; n += 2) exchanges.emplace_back(crossings + n, crossings + n + 1);
    for (const auto& [p, at] : passes) {
        if (at.size() == 1 || taken_out.contains(p)) continue;   // nothing meets there, or edges along each other
        if (at.size() != 2) return false;
        const int crossing =
            passes_cross(p, points[before[at[0]]], points[next[at[0]]], points[before[at[1]]], points[next[at[1]]]);
        if (crossing < 0) return false;
        if (crossing == 1) exchanges.emplace_back(at[0], at[1]);
    }
    for (const auto& [u, v] : exchanges) std::swap(next[u], next[v]);
    for (const put_at& c : put) touching.insert(c.p);
    touching.insert(taken_out.begin(), taken_out.end());

    Paths loops;
    std::vector<bool> seen(points.size(), false);
    for (uint32_t start = 0; start < points.size(); ++start) {
        if (seen[start]) continue;
        Path ring;
        for (uint32_t p = start; !seen[p]; p = next[p]) {
            seen[p] = true;
            if (ring.empty() || ring.back() != points[p]) ring.push_back(points[p]);
        }
        while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
        split_at_repeats(std::move(ring), loops);
    }
    if (!rings_are_simple(loops, true)) return false;
    out.insert(out.end(), std::make_move_iterator(loops.begin()), std::make_move_iterator(loops.end()));
    return true;
}

// Whether each ring lies inside an odd number of the others (rings that
// meet at most at points in `touching`): a ray from one of its points not
// among them straight toward less y, counted where it crosses the others'
// edges, a point on the ray's line taken as lying a little to its right.
// False where a ring has no such point.
bool rings_inside_odd(const Paths& rings, const std::unordered_set<IntPoint, point_hash>& touching,
                      std::vector<bool>& odd)
{
    size_t points = 0;
    cInt left = std::numeric_limits<cInt>::max(), right = std::numeric_limits<cInt>::min();
    for (const Path& r : rings) {
        points += r.size();
        for (const IntPoint& p : r) {
            left = std::min(left, p.X);
            right = std::max(right, p.X);
        }
    }
    odd.assign(rings.size(), false);
    if (rings.empty()) return true;
    struct edge_at {
        IntPoint low, high;   // by x
        uint32_t ring;
    };
    const size_t count = std::max<size_t>(1, points / 8);
    const cInt width = std::max<cInt>(1, (right - left) / static_cast<cInt>(count) + 1);
    const auto column = [&](cInt x) {
        return static_cast<size_t>(std::clamp<cInt>((x - left) / width, 0, static_cast<cInt>(count) - 1));
    };
    std::vector<edge_at> edges;
    std::vector<uint32_t> start(count + 1, 0), in_column;
    for (int pass = 0; pass < 2; ++pass) {
        for (uint32_t r = 0; r < rings.size(); ++r) {
            const Path& ring = rings[r];
            for (size_t i = 0; i < ring.size(); ++i) {
                const IntPoint& a = ring[i];
                const IntPoint& b = ring[(i + 1) % ring.size()];
                if (a.X == b.X) continue;   // no ray crosses it
                const size_t c0 = column(std::min(a.X, b.X)), c1 = column(std::max(a.X, b.X));
                if (pass == 0) {
                    for (size_t c = c0; c <= c1; ++c) ++start[c + 1];
                    edges.push_back({a.X < b.X ? a : b, a.X < b.X ? b : a, r});
                } else {
                    for (size_t c = c0; c <= c1; ++c) in_column[start[c]++] = static_cast<uint32_t>(edges.size());
                    edges.push_back({a.X < b.X ? a : b, a.X < b.X ? b : a, r});
                }
            }
        }
        if (pass == 0) {
            for (size_t c = 1; c < start.size(); ++c) start[c] += start[c - 1];
            in_column.resize(start.back());
            edges.clear();
        } else {
            for (size_t c = start.size() - 1; c > 0; --c) start[c] = start[c - 1];
            start[0] = 0;
        }
    }
    for (uint32_t r = 0; r < rings.size(); ++r) {
        const Path& ring = rings[r];
        const IntPoint* from = nullptr;
        for (const IntPoint& p : ring) {
            if (!touching.contains(p)) {
                from = &p;
                break;
            }
        }
        if (from == nullptr) return false;
        const IntPoint m = *from;
        const size_t c = column(m.X);
        bool inside = false;
        for (uint32_t n = start[c]; n < start[c + 1]; ++n) {
            const edge_at& e = edges[in_column[n]];
            if (e.ring == r || m.X < e.low.X || m.X >= e.high.X) continue;
            // Its y at m.X less than m's.
            const __int128 run = e.high.X - e.low.X;
            if (static_cast<__int128>(e.low.Y) * run + static_cast<__int128>(e.high.Y - e.low.Y) * (m.X - e.low.X) <
                static_cast<__int128>(m.Y) * run)
                inside = !inside;
        }
        odd[r] = inside;
    }
    return true;
}

// Many rings with their crossings made touching points in place, where
// that will do: Clipper takes time quadratic in the holes of a ring it
// builds.
bool uncrossed_in_place(const Paths& rings, Paths& out, std::unordered_set<IntPoint, point_hash>& touching)
{
    if (rings_are_simple(rings)) {
        out = rings;
        return true;
    }
    return uncrossed(rings, out, touching);
}

// Rings that meet at most at points in `touching`, each outer one with the
// holes inside it joined in by bridges.
bool bridged_in_place(const Paths& rings, const std::unordered_set<IntPoint, point_hash>& touching, Paths& out)
{
    std::vector<bool> odd;
    if (!rings_inside_odd(rings, touching, odd)) return false;
    std::vector<Path> turned;
    turned.reserve(rings.size());
    std::vector<const Path*> outers, holes;
    for (size_t r = 0; r < rings.size(); ++r) {
        const Path* ring = &rings[r];
        if ((ClipperLib::Area(*ring) > 0) == odd[r]) {
            turned.emplace_back(ring->rbegin(), ring->rend());
            ring = &turned.back();
        }
        (odd[r] ? holes : outers).push_back(ring);
    }
    if (!outers.empty()) bridged(outers, holes, out);
    return true;
}

// Loops that meet only at points in `touching`, two passes at a point, made
// to meet nowhere: at each such point each pass is moved `by` units into
// the side between its own two edges that holds none of the other's, so
// that the two draw apart. False where that will not do.
bool drawn_apart(Paths& loops, const std::unordered_set<IntPoint, point_hash>& touching, double by)
{
    std::unordered_map<IntPoint, std::vector<std::pair<uint32_t, uint32_t>>, point_hash> at;
    for (uint32_t r = 0; r < loops.size(); ++r) {
        for (uint32_t i = 0; i < loops[r].size(); ++i) {
            if (touching.contains(loops[r][i])) at[loops[r][i]].emplace_back(r, i);
        }
    }
    std::vector<std::pair<std::pair<uint32_t, uint32_t>, IntPoint>> moves;
    for (const auto& [p, passes] : at) {
        if (passes.size() == 1) continue;
        if (passes.size() != 2) return false;
        double rays[2][2];
        for (int k = 0; k < 2; ++k) {
            const Path& r = loops[passes[k].first];
            const uint32_t i = passes[k].second;
            rays[k][0] = ray_angle(p, r[(i + r.size() - 1) % r.size()]);
            rays[k][1] = ray_angle(p, r[(i + 1) % r.size()]);
        }
        for (int k = 0; k < 2; ++k) {
            // The turn from one of its edges to the other that passes none
            // of the other pass's.
            double from = rays[k][0], span = turn_between(rays[k][0], rays[k][1]);
            if (turn_between(from, rays[1 - k][0]) < span) {
                from = rays[k][1];
                span = FULL_TURN - span;
            }
            const double to = from + span / 2;
            moves.push_back(
                {passes[k], IntPoint(p.X + std::llround(by * std::cos(to)), p.Y + std::llround(by * std::sin(to)))});
        }
    }
    for (const auto& [where, p] : moves) loops[where.first][where.second] = p;
    return rings_are_simple(loops);
}

}   // namespace

Paths hole_free_pieces(const Paths& rings, size_t tile_points)
{
    Paths out;
    if (!rings.empty()) add_hole_free_pieces(rings, tile_points, out);
    return out;
}

// Each region whole on one thread, but those cut in tiles: cut into
// columns on one, then their columns each on one thread with the other
// regions' columns, then each region's pieces put together on one.
Paths hole_free_pieces_of_regions(std::vector<Paths> regions, unsigned threads, size_t tile_points)
{
    std::vector<Paths> made(regions.size());
    std::vector<std::vector<tile_part>> parts(regions.size());
    each_on_threads(regions.size(), threads, [&](size_t i) {
        if (regions[i].empty()) return;
        if (in_tiles(regions[i], tile_points)) {
            parts[i] = rings_in_columns(regions[i], bounds(regions[i]), tile_points);
            return;
        }
        add_hole_free_pieces(regions[i], tile_points, made[i]);
        regions[i] = Paths();
    });
    std::vector<tile_part*> all_parts;
    for (std::vector<tile_part>& region_parts : parts) {
        for (tile_part& part : region_parts) all_parts.push_back(&part);
    }
    each_on_threads(all_parts.size(), threads, [&](size_t k) { add_column_tiles(*all_parts[k], tile_points); });
    each_on_threads(regions.size(), threads, [&](size_t i) {
        if (parts[i].empty()) return;
        add_column_pieces(regions[i], parts[i], made[i]);
        parts[i] = {};
        regions[i] = Paths();
    });
    Paths out;
    size_t count = 0;
    for (const Paths& m : made) count += m.size();
    out.reserve(count);
    for (Paths& m : made) {
        out.insert(out.end(), std::make_move_iterator(m.begin()), std::make_move_iterator(m.end()));
        m = Paths();
    }
    return out;
}

Paths nested_rings(const Paths& rings, size_t in_place_above)
{
    if (rings_are_simple(rings)) return rings;
    if (points_of(rings) > in_place_above) {
        std::unordered_set<IntPoint, point_hash> touching;
        Paths loops;
        // KiCad takes a courtyard whose rings touch for one that crosses
        // itself: they are drawn apart by a few units.
        if (uncrossed(rings, loops, touching) && drawn_apart(loops, touching, 3)) return loops;
    }
    ClipperLib::PolyTree tree;
    clean_area(rings, tree);
    Paths out;
    each_outer(tree, [&](const PolyNode& outer) {
        split_at_repeats(outer.Contour, out);
        for (const PolyNode* hole : outer.Childs) split_at_repeats(hole->Contour, out);
    });
    return out;
}

Paths bridged_polygons(const Paths& rings, size_t in_place_above)
{
    if (points_of(rings) > in_place_above) {
        std::unordered_set<IntPoint, point_hash> touching;
        Paths loops, out;
        if (uncrossed_in_place(rings, loops, touching) && bridged_in_place(loops, touching, out)) return out;
    }
    ClipperLib::PolyTree tree;
    clean_area(rings, tree);
    Paths out;
    each_outer(tree, [&](const PolyNode& outer) { out.push_back(bridged(outer)); });
    return out;
}
