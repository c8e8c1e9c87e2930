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

// A ring that passes a point more than once, split there into the loops
// between the passes, each of which passes every point once; loops without
// area are left out.
void split_at_repeats(Path ring, Paths& out)
{
    const auto add = [&](Path loop) {
        if (loop.size() >= 3 && ClipperLib::Area(loop) != 0) out.push_back(std::move(loop));
    };
    // Most rings pass no point twice: sorted, no two points are the same.
    Path sorted = ring;
    std::sort(sorted.begin(), sorted.end(),
              [](const IntPoint& a, const IntPoint& b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
    if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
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

// Whether no two edges of the rings cross or touch (but the two edges that
// meet at each point of a ring, and with `points_shared` edges of two rings
// that share an end), nor fold back on each other: then the rings are the
// area's own outlines and Clipper has nothing to do. The edges are swept by
// their least x, each met only by those whose x-spans overlap its own.
bool rings_are_simple(const Paths& rings, bool points_shared = false)
{
    struct edge {
        IntPoint a, b;
        cInt low, high, top, bottom;   // its box
        uint32_t ring, index, size;
    };
    std::vector<edge> edges;
    edges.reserve(points_of(rings));
    for (uint32_t r = 0; r < rings.size(); ++r) {
        const Path& ring = rings[r];
        if (ring.size() < 3) return false;
        for (uint32_t i = 0; i < ring.size(); ++i) {
            const IntPoint& a = ring[i];
            const IntPoint& b = ring[(i + 1) % ring.size()];
            if (a == b) return false;
            edges.push_back({a, b, std::min(a.X, b.X), std::max(a.X, b.X), std::min(a.Y, b.Y), std::max(a.Y, b.Y), r, i,
                             static_cast<uint32_t>(ring.size())});
        }
    }
    const auto cross = [](const IntPoint& o, const IntPoint& p, const IntPoint& q) {
        const __int128 v =
            static_cast<__int128>(p.X - o.X) * (q.Y - o.Y) - static_cast<__int128>(p.Y - o.Y) * (q.X - o.X);
        return v > 0 ? 1 : v < 0 ? -1 : 0;
    };
    const auto on_segment = [](const IntPoint& p, const IntPoint& a, const IntPoint& b) {
        return std::min(a.X, b.X) <= p.X && p.X <= std::max(a.X, b.X) && std::min(a.Y, b.Y) <= p.Y &&
               p.Y <= std::max(a.Y, b.Y);
    };
    // Whether two edges meet where they should not.
    const auto meet = [&](const edge& e, const edge& f) {
        const bool next = e.ring == f.ring && (f.index == (e.index + 1) % e.size || e.index == (f.index + 1) % e.size);
        if (next) {
            // Meeting at their shared point only: not folding back.
            const edge& first = f.index == (e.index + 1) % e.size ? e : f;
            const edge& second = &first == &e ? f : e;
            return e.size > 2 && cross(first.a, first.b, second.b) == 0 &&
                   static_cast<__int128>(second.b.X - first.b.X) * (first.a.X - first.b.X) +
                           static_cast<__int128>(second.b.Y - first.b.Y) * (first.a.Y - first.b.Y) >
                       0;
        }
        const int d1 = cross(e.a, e.b, f.a), d2 = cross(e.a, e.b, f.b);
        const int d3 = cross(f.a, f.b, e.a), d4 = cross(f.a, f.b, e.b);
        if (d1 * d2 < 0 && d3 * d4 < 0) return true;
        if (points_shared && e.ring != f.ring && (e.a == f.a || e.a == f.b || e.b == f.a || e.b == f.b)) {
            // Sharing an end, and along one line only if they run apart
            // from it.
            if (!(d1 == 0 && d2 == 0)) return false;
            const IntPoint& at = e.a == f.a || e.a == f.b ? e.a : e.b;
            const IntPoint& p = e.a == at ? e.b : e.a;
            const IntPoint& q = f.a == at ? f.b : f.a;
            return static_cast<__int128>(p.X - at.X) * (q.X - at.X) +
                       static_cast<__int128>(p.Y - at.Y) * (q.Y - at.Y) >=
                   0;
        }
        return (d1 == 0 && on_segment(f.a, e.a, e.b)) || (d2 == 0 && on_segment(f.b, e.a, e.b)) ||
               (d3 == 0 && on_segment(e.a, f.a, f.b)) || (d4 == 0 && on_segment(e.b, f.a, f.b));
    };
    if (edges.empty()) return true;
    // The edges by the cells of a grid of about one cell an edge, each
    // tested against those that share a cell with it; the few that cover
    // many cells against all whose boxes they overlap.
    cInt left = edges[0].low, right = edges[0].high, top = edges[0].top, bottom = edges[0].bottom;
    for (const edge& e : edges) {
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
    const auto cells_of = [&](const edge& e, cInt& x0, cInt& x1, cInt& y0, cInt& y1) {
        x0 = (e.low - left) >> shift;
        x1 = (e.high - left) >> shift;
        y0 = (e.top - top) >> shift;
        y1 = (e.bottom - top) >> shift;
        return (x1 - x0 + 1) * (y1 - y0 + 1) <= 16;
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
    const auto apart = [](const edge& e, const edge& f) {
        return e.high < f.low || f.high < e.low || e.bottom < f.top || f.bottom < e.top;
    };
    for (size_t c = 0; c + 1 < start.size(); ++c) {
        if (start[c + 1] - start[c] < 2) continue;
        const auto column = static_cast<cInt>(c) % columns, row = static_cast<cInt>(c) / columns;
        for (uint32_t i = start[c]; i < start[c + 1]; ++i) {
            const edge& e = edges[in_cell[i]];
            for (uint32_t j = i + 1; j < start[c + 1]; ++j) {
                const edge& f = edges[in_cell[j]];
                if (apart(e, f) || (std::max(e.low, f.low) - left) >> shift != column ||
                    (std::max(e.top, f.top) - top) >> shift != row) {
                    continue;
                }
                if (meet(e, f)) return false;
            }
        }
    }
    for (uint32_t i : long_edges) {
        const edge& e = edges[i];
        for (uint32_t j = 0; j < edges.size(); ++j) {
            const edge& f = edges[j];
            if (j == i || apart(e, f)) continue;
            cInt x0, x1, y0, y1;
            if (j < i && !cells_of(f, x0, x1, y0, y1)) continue;   // that pair was met from f
            if (meet(e, f)) return false;
        }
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
    // No point of a ring on a line.
    std::vector<cInt> xs;
    for (const Path& r : rings) {
        for (const IntPoint& p : r) xs.push_back(p.X);
    }
    std::sort(xs.begin(), xs.end());
    for (cInt& c : lines) {
        for (auto x = std::lower_bound(xs.begin(), xs.end(), c); x != xs.end() && *x == c;
             x = std::lower_bound(x, xs.end(), c))
            ++c;
    }
    std::sort(lines.begin(), lines.end());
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

// The outer ring with its holes joined in, topmost hole first: the nearest
// edge above a hole's top is one of the ring or of a hole higher up, already
// joined. Where a hole's top is a point of the ring already, the two touch
// and are joined there without a bridge.
Path bridged(const PolyNode& outer)
{
    joined_rings j;
    const uint32_t start = j.add(outer.Contour);
    struct hole_top {
        uint32_t top, before_top, first, size;
    };
    std::vector<hole_top> tops;
    for (const PolyNode* hole : outer.Childs) {
        const Path& h = hole->Contour;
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

    const span s = x_span(outer.Contour);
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
    for (uint32_t e = 0; e < outer.Contour.size(); ++e) on_ring.emplace(key(j.points[e]), e);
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

    Path ring;
    uint32_t p = start;
    do {
        if (ring.empty() || ring.back() != j.points[p]) ring.push_back(j.points[p]);
        p = j.next[p];
    } while (p != start);
    while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
    return ring;
}

// The rings cut by the line x = c (y = c when `by_y`), on which no point
// of them lies, into rings on either side with the same area there by the
// even-odd rule. Each ring is split where it crosses the line into chains,
// each on one side; on the line the crossings, by y, pair into the
// stretches that lie inside the area, and the rings of a side run along
// its chains (either way) and the stretches between them, so that no two
// of their edges run along each other on the line. The crossings are
// rounded to whole units, the same for both sides. Rings wholly on one
// side are moved there.
void split_rings(Paths& rings, bool by_y, cInt c, Paths& low, Paths& high)
{
    const auto along = [by_y](const IntPoint& p) { return by_y ? p.Y : p.X; };
    const auto across = [by_y](const IntPoint& p) { return by_y ? p.X : p.Y; };
    struct crossing {
        __int128 num;   // across = num / den
        int64_t den;
        IntPoint at;
        uint32_t chain[2];   // on the low side, on the high
    };
    struct chain {
        uint32_t ring, first, end;   // points [first, end) of the ring, round
        uint32_t from, to;           // crossings
    };
    std::vector<crossing> crossings;
    std::vector<chain> chains[2];
    std::vector<const Path*> cut;
    for (Path& ring : rings) {
        cInt least = std::numeric_limits<cInt>::max(), most = std::numeric_limits<cInt>::min();
        for (const IntPoint& p : ring) {
            least = std::min(least, along(p));
            most = std::max(most, along(p));
        }
        if (most < c || least > c) {
            (most < c ? low : high).push_back(std::move(ring));
            continue;
        }
        const auto r = static_cast<uint32_t>(cut.size());
        cut.push_back(&ring);
        const auto n = static_cast<uint32_t>(ring.size());
        const size_t before = crossings.size();
        uint32_t first_end = 0;
        for (uint32_t i = 0; i < n; ++i) {
            const IntPoint& a = ring[i];
            const IntPoint& b = ring[(i + 1) % n];
            if ((along(a) < c) == (along(b) < c)) continue;
            const int64_t den = along(b) - along(a);
            __int128 num =
                static_cast<__int128>(across(a)) * den + static_cast<__int128>(c - along(a)) * (across(b) - across(a));
            const int64_t d = den < 0 ? -den : den;
            if (den < 0) num = -num;
            // Rounded to the nearest unit, halves upward.
            const __int128 twice = 2 * num + d;
            __int128 q = twice / (2 * d);
            if (twice % (2 * d) != 0 && twice < 0) --q;
            const auto y = static_cast<cInt>(q);
            crossings.push_back({num, d, by_y ? IntPoint(y, c) : IntPoint(c, y), {0, 0}});
            // The chain that leaves this crossing, on b's side.
            const auto at = static_cast<uint32_t>(crossings.size() - 1);
            const int side = along(b) < c ? 0 : 1;
            if (at > before) {
                chains[1 - side].back().to = at;
                chains[1 - side].back().end = i + 1;
            } else {
                first_end = i + 1;
            }
            chains[side].push_back({r, (i + 1) % n, 0, at, 0});
            crossings[at].chain[side] = static_cast<uint32_t>(chains[side].size() - 1);
            crossings[at].chain[1 - side] = at > before ? static_cast<uint32_t>(chains[1 - side].size() - 1) : 0;
        }
        // The last chain runs round to the first crossing.
        const int last_side = along(ring[(first_end) % n]) < c ? 1 : 0;
        chains[last_side].back().to = static_cast<uint32_t>(before);
        chains[last_side].back().end = first_end;
        crossings[before].chain[last_side] = static_cast<uint32_t>(chains[last_side].size() - 1);
    }
    std::vector<uint32_t> order(crossings.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        return crossings[a].num * crossings[b].den < crossings[b].num * crossings[a].den;
    });
    std::vector<uint32_t> partner(crossings.size());
    for (size_t k = 0; k + 1 < order.size(); k += 2) {
        partner[order[k]] = order[k + 1];
        partner[order[k + 1]] = order[k];
    }
    for (int side = 0; side < 2; ++side) {
        std::vector<bool> used(chains[side].size(), false);
        for (uint32_t start = 0; start < chains[side].size(); ++start) {
            if (used[start]) continue;
            Path ring;
            uint32_t ch = start, enter = chains[side][start].from;
            while (!used[ch]) {
                used[ch] = true;
                const chain& h = chains[side][ch];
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
                ch = crossings[enter].chain[side];
            }
            ring.erase(std::unique(ring.begin(), ring.end()), ring.end());
            while (ring.size() > 1 && ring.back() == ring.front()) ring.pop_back();
            if (ring.size() >= 3) (side == 0 ? low : high).push_back(std::move(ring));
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
    split_rings(rings, by_y, c, low, high);
    box[1] = box[2] = box[0];
    (by_y ? box[1].bottom : box[1].right) = c;
    (by_y ? box[2].top : box[2].left) = c;
    return true;
}

// Clipper takes time quadratic in the points of a ring it builds: many
// points go to it in tiles of at most `tile_points`, halves of halves,
// whose pieces meet along the cuts.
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

// A part of the rings as add_tiles cuts them, and its pieces.
struct tile_part {
    Paths rings;
    ClipperLib::IntRect box;
    Paths pieces;
    bool crossed = false;
};

// The rings cut as add_tiles cuts them, `depth` halvings deep at most, the
// parts in the order add_tiles comes to them.
void add_tile_parts(Paths rings, const ClipperLib::IntRect& box, size_t tile_points, int depth,
                    std::vector<tile_part>& parts)
{
    ClipperLib::IntRect boxes[3] = {box, box, box};
    Paths halves[2];
    if (depth == 0 || points_of(rings) <= tile_points || !split_in_two(rings, boxes, halves[0], halves[1])) {
        parts.push_back({std::move(rings), box, {}, false});
        return;
    }
    rings.clear();
    for (int k = 0; k < 2; ++k) {
        if (!halves[k].empty()) add_tile_parts(std::move(halves[k]), boxes[1 + k], tile_points, depth - 1, parts);
    }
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

// The pieces of rings cut in tiles: the tiles' pieces, or where none of
// them crosses the rings cut whole, into fewer pieces, if they truly cross
// nowhere.
void add_tiled_pieces(const Paths& rings, Paths& tiles, bool crossed, Paths& out)
{
    if (crossed || !rings_are_simple(rings) || !cut_region(rings, outer_of(rings), out))
        out.insert(out.end(), std::make_move_iterator(tiles.begin()), std::make_move_iterator(tiles.end()));
}

void add_hole_free_pieces(const Paths& rings, size_t tile_points, Paths& out)
{
    if (in_tiles(rings, tile_points)) {
        // Such rings mostly cross somewhere: each tile is searched for that
        // on its own, faster than the whole.
        Paths tiles;
        bool crossed = false;
        add_tiles(rings, bounds(rings), tile_points, tiles, crossed);
        add_tiled_pieces(rings, tiles, crossed, out);
        return;
    }
    if (rings_are_simple(rings) && cut_region(rings, outer_of(rings), out)) return;
    add_pieces(rings, false, out);
}

}   // namespace

Paths hole_free_pieces(const Paths& rings, size_t tile_points)
{
    Paths out;
    if (!rings.empty()) add_hole_free_pieces(rings, tile_points, out);
    return out;
}

// Each region whole on one thread, but those cut in tiles: their first few
// halvings on one, then their parts, four a thread to even out parts of
// unequal work, each on one thread with the other regions' parts, then each
// region's pieces put together on one.
Paths hole_free_pieces_of_regions(std::vector<Paths> regions, unsigned threads, size_t tile_points)
{
    std::vector<Paths> made(regions.size());
    std::vector<std::vector<tile_part>> parts(regions.size());
    each_on_threads(regions.size(), threads, [&](size_t i) {
        if (regions[i].empty()) return;
        if (threads > 1 && in_tiles(regions[i], tile_points)) {
            add_tile_parts(regions[i], bounds(regions[i]), tile_points, std::bit_width(4 * threads - 1), parts[i]);
            return;
        }
        add_hole_free_pieces(regions[i], tile_points, made[i]);
        regions[i] = Paths();
    });
    std::vector<tile_part*> all_parts;
    for (std::vector<tile_part>& region_parts : parts) {
        for (tile_part& part : region_parts) all_parts.push_back(&part);
    }
    each_on_threads(all_parts.size(), threads, [&](size_t k) {
        tile_part& part = *all_parts[k];
        add_tiles(std::move(part.rings), part.box, tile_points, part.pieces, part.crossed);
    });
    each_on_threads(regions.size(), threads, [&](size_t i) {
        if (parts[i].empty()) return;
        Paths tiles;
        bool crossed = false;
        for (tile_part& part : parts[i]) {
            crossed = crossed || part.crossed;
            tiles.insert(tiles.end(), std::make_move_iterator(part.pieces.begin()),
                         std::make_move_iterator(part.pieces.end()));
        }
        parts[i] = {};
        add_tiled_pieces(regions[i], tiles, crossed, made[i]);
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

Paths nested_rings(const Paths& rings)
{
    if (rings_are_simple(rings)) return rings;
    ClipperLib::PolyTree tree;
    clean_area(rings, tree);
    Paths out;
    each_outer(tree, [&](const PolyNode& outer) {
        split_at_repeats(outer.Contour, out);
        for (const PolyNode* hole : outer.Childs) split_at_repeats(hole->Contour, out);
    });
    return out;
}

Paths bridged_polygons(const Paths& rings)
{
    ClipperLib::PolyTree tree;
    clean_area(rings, tree);
    Paths out;
    each_outer(tree, [&](const PolyNode& outer) { out.push_back(bridged(outer)); });
    return out;
}
