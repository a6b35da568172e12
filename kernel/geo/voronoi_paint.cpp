// The picture of the sweep: bounds, sweep line, pending events, beach line
// and finished edges.
#include "kernel/geo/voronoi.h"
#include "kernel/geo/voronoi_canvas.h"

#include <algorithm>
#include <cmath>

namespace Kelo::voronoi {

namespace {

constexpr colour black = 0x000000;

// The coefficients give the distance to the left of the sweep line as a quadratic in y, so the x
// on the arc is the sweep position minus that value.
double parabola_x(fortune::arc& a, double sweep, double y) {
    double pa, pb, pc;
    a.coefficients(sweep, pa, pb, pc);
    return sweep - (pa * y * y + pb * y + pc);
}

}  // namespace

void fortune::paint(const canvas& c, int flags) const {
    const rect_2<double>& cb = c.bounds();
    if (flags & paint_bounds) c.rectangle(m_bounds);
    if (flags & paint_sweep_line) c.line({m_sweep, m_bounds.min.y}, {m_sweep, m_bounds.max.y}, 0x000080);
    for (const auto& [point, e] : m_queue.events()) e->paint(c, flags);

    if (flags & (paint_arcs | paint_delaunay)) {
        // The upper end of the arc before, which is the lower end of the current one.
        double previous = 0;
        for (arc* a = m_arcs.first.get(); a; a = a->next.get()) {
            c.marker(a->site.point, 0x0000FF);
            arc* n = a->next.get();
            double bp = cb.max.y;
            // An arc whose site lies on the sweep line has no width yet: it is a horizontal ray,
            // and its breakpoint is the site's own y.
            const bool on_sweep = a->site.point.x >= m_sweep;
            if (on_sweep) {
                bp = a->site.point.y;
            } else if (n && n->site.point.x < m_sweep) {
                double pa, pb, pc, qa, qb, qc;
                a->coefficients(m_sweep, pa, pb, pc);
                n->coefficients(m_sweep, qa, qb, qc);
                // The breakpoint is where both parabolas have the same x, a root of the
                // difference. Differences of 1, -6 and 8 give a discriminant of 4 and bp 4. With
                // equal leading terms the equation is linear; without a usable root the arc gets
                // no height.
                const double qa_ = pa - qa, qb_ = pb - qb, qc_ = pc - qc;
                const double disc = qb_ * qb_ - 4 * qa_ * qc_;
                if (qa_ != 0 && disc >= 0)
                    bp = (-qb_ + std::sqrt(disc)) / (2 * qa_);
                else if (qa_ == 0 && qb_ != 0)
                    bp = -qc_ / qb_;
                else
                    bp = previous;
            } else if (n) {
                bp = n->site.point.y;
            }
            if (flags & paint_parabolas) {
                if (on_sweep) {
                    // The ray starts on the next arc's parabola, or at the left edge of the canvas
                    // when no next arc has its site behind the sweep line.
                    const double from = n && n->site.point.x < m_sweep ? parabola_x(*n, m_sweep, a->site.point.y) : cb.min.x;
                    c.line({from, a->site.point.y}, {m_sweep, a->site.point.y}, black);
                } else {
                    const double lo = std::max(previous, cb.min.y);
                    const double hi = std::min(bp, cb.max.y);
                    double y0 = std::floor(lo);
                    // Drawn in steps of one unit in y: from 2.3 to 4.5 the pieces are 2 to 3, 3 to
                    // 4 and 4 to 5, so the curve can pass its ends by less than a unit.
                    for (double y1 = y0 + 1; y0 < hi; y0 = y1, y1 += 1) {
                        const point_2<double> p{parabola_x(*a, m_sweep, y0), y0};
                        const point_2<double> q{parabola_x(*a, m_sweep, y1), y1};
                        if (p.x >= cb.min.x || q.x >= cb.min.x) c.line(p, q, black);
                    }
                }
            }
            if ((flags & paint_delaunay) && a->edge_started && n) {
                // The unfinished edge runs from its start to the current breakpoint.
                const double x = on_sweep ? a->site.point.x : parabola_x(*a, m_sweep, bp);
                c.line(a->edge_start, {x, bp}, 0x800000);
            }
            previous = bp;
        }
    }
    if (flags & paint_voronoi)
        for (const segment& s : m_segments) c.line(s.start, s.end, 0xFF00FF);
    if (flags & paint_delaunay)
        for (const segment& s : m_segments) c.line(s.a.point, s.b.point, 0x00FFFF);
}

}  // namespace Kelo::voronoi
