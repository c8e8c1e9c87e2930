#include "smooth.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "interop.h"

static_assert(sizeof(potrace_word) == sizeof(uint64_t) || 2 * sizeof(potrace_word) == sizeof(uint64_t),
              "libpotrace's words are of 64 or 32 bits");

// Where libpotrace's word is 32 bits (an unsigned long on Windows), each
// 64-bit word is its two halves, the left one first; elsewhere the rows are
// traced where they are.
static const potrace_word* potrace_words(const word_picture& pic, std::vector<potrace_word>& copy)
{
    if constexpr (sizeof(potrace_word) == sizeof(uint64_t)) {
        return reinterpret_cast<const potrace_word*>(pic.words.data());
    } else {
        copy.resize(2 * pic.words.size());
        for (size_t i = 0; i < pic.words.size(); ++i) {
            copy[2 * i] = static_cast<potrace_word>(pic.words[i] >> 32);
            copy[2 * i + 1] = static_cast<potrace_word>(pic.words[i]);
        }
        return copy.data();
    }
}

smooth_picture trace_smooth(const word_picture& pic, const smooth_settings& settings)
{
    const std::unique_ptr<potrace_param_t, void (*)(potrace_param_t*)> param(potrace_param_default(),
                                                                             potrace_param_free);
    if (param == nullptr) throw std::bad_alloc();
    param->turdsize = settings.despeckle;
    param->alphamax = settings.alphamax;
    param->opttolerance = settings.opttolerance;
    // libpotrace counts rows from the bottom, as a PBM file read by potrace
    // has them: the last row of the picture first.
    potrace_bitmap_t bitmap;
    bitmap.w = pic.width;
    bitmap.h = pic.height;
    std::vector<potrace_word> copy;
    const size_t stride = pic.stride * (sizeof(uint64_t) / sizeof(potrace_word));
    bitmap.dy = -static_cast<int>(stride);
    bitmap.map = const_cast<potrace_word*>(potrace_words(pic, copy)) +
                 (pic.height > 0 ? static_cast<size_t>(pic.height - 1) * stride : 0);
    smooth_picture traced;
    traced.height = pic.height;
    traced.state.reset(potrace_trace(param.get(), &bitmap));
    if (traced.state == nullptr || traced.state->status != POTRACE_STATUS_OK) throw std::bad_alloc();
    return traced;
}

void keep_until_exit(smooth_picture traced)
{
    // A plain pointer: a static owner would free them on the way out.
    static potrace_state_t* kept = nullptr;
    if (kept != nullptr) potrace_state_free(kept);
    kept = traced.state.release();
}

static double length_of(double x, double y)
{
    return std::sqrt(x * x + y * y);
}

// Uniform steps in t: the distance of a cubic from the chord of a step of
// length h is at most h^2 / 8 times the largest second derivative, which
// is 6 times the larger of the control polygon's second differences. A
// short segment is held to a 50th of its length, so that small shapes (a
// dot's circle) stay round.
//
// A chord cuts off the area between it and the curve, about 2/3 of the
// step's distance from it times its length, all on the curve's inner side:
// thousands of specks would lose a few per cent of their area. So each
// point is moved off the curve toward its outer side, at right angles to
// it, by 2/3 of that distance (h^2 / 12 times the second derivative's part
// across the curve), which gives the area back; the curve then lies within
// 2/3 of the distance of the edges, on both sides.
void flatten_cubic(curve_point p0, curve_point p1, curve_point p2, curve_point p3, double tolerance,
                   std::vector<curve_point>& out)
{
    const double length =
        length_of(p1.x - p0.x, p1.y - p0.y) + length_of(p2.x - p1.x, p2.y - p1.y) + length_of(p3.x - p2.x, p3.y - p2.y);
    tolerance = std::min(tolerance, std::max(0.001, 0.02 * length));
    const curve_point e1{p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y};
    const curve_point e2{p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y};
    const double steps =
        std::ceil(std::sqrt(0.75 * std::max(length_of(e1.x, e1.y), length_of(e2.x, e2.y)) / tolerance));
    const int n = steps < 1 ? 1 : steps > 4096 ? 4096 : static_cast<int>(steps);
    const double moved = 1.0 / (12.0 * n * n);
    for (int i = 1; i <= n; ++i) {
        const double t = static_cast<double>(i) / n;
        const double s = 1 - t;
        const double a = s * s * s, b = 3 * s * s * t, c = 3 * s * t * t, d = t * t * t;
        curve_point q =
            i < n ? curve_point{a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y}
                  : p3;
        // The first and second derivatives there.
        const double dx = 3 * (s * s * (p1.x - p0.x) + 2 * s * t * (p2.x - p1.x) + t * t * (p3.x - p2.x));
        const double dy = 3 * (s * s * (p1.y - p0.y) + 2 * s * t * (p2.y - p1.y) + t * t * (p3.y - p2.y));
        const double ex = 6 * (s * e1.x + t * e2.x), ey = 6 * (s * e1.y + t * e2.y);
        const double speed = dx * dx + dy * dy;
        if (speed > 1e-18) {
            const double along = (ex * dx + ey * dy) / speed;
            q.x -= moved * (ex - along * dx);
            q.y -= moved * (ey - along * dy);
        }
        out.push_back(q);
    }
}

void flatten_curve(const smooth_picture& traced, const potrace_curve_t& curve, double tolerance,
                   std::vector<curve_point>& out)
{
    if (curve.n == 0) return;
    curve_point at = point_at(traced, curve.c[curve.n - 1][2]);
    for (int i = 0; i < curve.n; ++i) {
        const potrace_dpoint_t* c = curve.c[i];
        if (curve.tag[i] == POTRACE_CORNER) {
            out.push_back(point_at(traced, c[1]));
            out.push_back(point_at(traced, c[2]));
        } else {
            flatten_cubic(at, point_at(traced, c[0]), point_at(traced, c[1]), point_at(traced, c[2]), tolerance, out);
        }
        at = point_at(traced, c[2]);
    }
}

smooth_picture trace_picture_smooth(picture& pic, const smooth_settings& settings)
{
    const word_picture words = words_of_rows(pic.rows(), pic.row_bytes, pic.width, pic.height);
    pic.mapped.reset();
    pic.raster = {};
    return trace_smooth(words, settings);
}
