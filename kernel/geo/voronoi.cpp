/*
 * Turns loaded sites into an ordered event queue, then drains it; the events reshape a linked
 * beach line of parabolic arcs and leave finished edges in m_segments. A site event splits an arc
 * and may queue circle events, while a circle event removes an arc and starts the edge between its
 * two neighbours. After an event, edges whose moving end has left the box are closed too. All
 * steps share m_sweep, so loading comes first, and the segments are complete only once the queue
 * is empty and the sweep has passed limit().
 */
#include "kernel/geo/voronoi.h"

#include "kernel/geo/voronoi_canvas.h"

#include <algorithm>
#include <cmath>

namespace Kelo::voronoi {

namespace {

// Roots of a y^2 + b y + c = 0 (exact comparisons); count 0, 1 (a double or
// single root, both roots equal) or 2, the root with +sqrt first.
struct roots {
    int count = 0;
    double first = 0;
    double second = 0;
    bool quadratic = false;  // a != 0
};

// With a zero, disc is b * b and the linear equation is solved instead; with b zero as well, count
// stays 0, so two identical parabolas have no breakpoint.
roots solve_quadratic(double a, double b, double c) {
    roots r;
    r.quadratic = a != 0;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return r;
    if (a != 0) {
        if (disc != 0) {
            const double s = std::sqrt(disc);
            r.count = 2;
            r.first = (-b + s) / (2 * a);
            r.second = (-b - s) / (2 * a);
        } else {
            r.count = 1;
            r.first = r.second = -b / (2 * a);
        }
        return r;
    }
    if (b != 0) {
        r.count = 1;
        r.first = r.second = -c / b;
    }
    return r;
}

// The breakpoint between p and its next arc at sweep L: the solution of the
// difference of the two parabolas.
roots breakpoint(fortune::arc& p, double sweep, double& a1, double& b1, double& c1) {
    double a2, b2, c2;
    p.coefficients(sweep, a1, b1, c1);
    p.next->coefficients(sweep, a2, b2, c2);
    // The +sqrt root is where the difference rises through zero: below it p lies nearer the sweep
    // line, above it the next arc does. Callers therefore use first. Sites (0, 0) and (0, 4) at
    // sweep 2 leave 2y - 4 = 0, so y = 2.
    return solve_quadratic(a1 - a2, b1 - b2, c1 - c2);
}

}  // namespace

// ---- events

fortune::event_node::~event_node() = default;

// The event holds a counted reference to its arc, while the arc points back with a plain pointer,
// so the two form no ownership cycle.
fortune::circle_event_node::circle_event_node(const point_2<double>& event_point, arc* disappearing, double radius)
    : event_node(event_point), m_arc(disappearing), m_radius(radius) {}

fortune::circle_event_node::~circle_event_node() = default;

void fortune::site_event_node::handle(fortune& f) { f.insert_site(m_site); }

void fortune::site_event_node::paint(const canvas& c, int flags) const {
    if (flags & paint_site_events) c.marker(m_site.point, 0xFFFFFF);
}

void fortune::circle_event_node::handle(fortune& f) { f.remove_arc(*this, m_arc.get()); }

void fortune::circle_event_node::paint(const canvas& c, int flags) const {
    if (!(flags & paint_circle_events)) return;
    c.marker(point(), 0xFFFFFF);
    c.circle({point().x - m_radius, point().y}, m_radius);
}

// Of several sites at one point only the first loaded is kept, so its index stands for all of
// them.
bool fortune::event_queue::insert_site(const intrusive_ptr<event_node>& e) {
    if (m_events.find(e->point()) != m_events.end()) return false;
    m_events.emplace(e->point(), e);
    return true;
}

void fortune::event_queue::insert_circle(const intrusive_ptr<event_node>& e) {
    m_events.emplace(e->point(), e);  // a multimap inserts after its equal keys
}

// Equal points may belong to several events, so the key only narrows the search and the address
// decides.
void fortune::event_queue::remove(const event_node* e) {
    if (!e) return;
    auto [it, end] = m_events.equal_range(e->point());
    for (; it != end; ++it) {
        if (it->second.get() == e) {
            m_events.erase(it);
            return;
        }
    }
}

intrusive_ptr<fortune::event_node> fortune::event_queue::pop_front() {
    if (m_events.empty()) return {};
    // The reference is copied before the erase, which would otherwise destroy the event.
    intrusive_ptr<event_node> e = m_events.begin()->second;
    m_events.erase(m_events.begin());
    return e;
}

// ---- arcs

fortune::arc::~arc() {
    // Frees the rest of an unshared list one arc at a time rather than by
    // recursion, which a long beach line would overflow.
    intrusive_ptr<arc> n = std::move(next);
    // Stops at the first arc that something else still holds, such as a neighbour's link or a
    // queued circle event; that holder frees the remainder later.
    while (n && n->get_ref_count() == 1) {
        intrusive_ptr<arc> after = std::move(n->next);
        n = std::move(after);
    }
}

// Needs sweep > site.point.x, since d is a divisor. The result is kept per sweep position because
// an arc is asked twice in one pass, once for each neighbour.
void fortune::arc::coefficients(double sweep, double& a, double& b, double& c) {
    if (sweep != m_cached_sweep) {
        const double d = sweep - site.point.x;
        const double sy = site.point.y;
        m_a = 1 / (2 * d);
        m_b = -sy / d;
        m_c = sy * sy / (2 * d) + d / 2;
        m_cached_sweep = sweep;
    }
    a = m_a;
    b = m_b;
    c = m_c;
}

// ---- loading

void fortune::init_bounds(const point_2<double>& p) { m_bounds = {p, p}; }

void fortune::update_bounds(const point_2<double>& p, std::uint64_t index) {
    m_bounds.min.x = std::min(m_bounds.min.x, p.x);
    m_bounds.min.y = std::min(m_bounds.min.y, p.y);
    m_bounds.max.x = std::max(m_bounds.max.x, p.x);
    m_bounds.max.y = std::max(m_bounds.max.y, p.y);
    m_queue.insert_site(intrusive_ptr<event_node>(new site_event_node({p, index})));
}

void fortune::finish_bounds() {
    if (m_queue.size() >= 2) {
        auto first = m_queue.m_events.begin();
        auto second = std::next(first);
        if (first->first.x == second->first.x) {
            // One arc must start the beach line alone.
            auto* site = static_cast<site_event_node*>(first->second.get());
            // Holds the node across the erase. The queue key cannot be changed in place and must
            // equal m_point, by which remove() searches, so the node is taken out, moved and
            // queued again.
            intrusive_ptr<event_node> keep = first->second;
            m_queue.m_events.erase(first);
            site->m_site.point.x -= 1;
            site->m_point.x -= 1;
            m_queue.m_events.emplace(site->m_point, keep);
        }
    }
    // A margin of a fifth, at least 1, also covers the site moved left above. An x range of 0 to
    // 10 becomes -2 to 12, a y range of 0 to 3 becomes -1 to 4.
    const double dy = std::max(0.2 * (m_bounds.max.y - m_bounds.min.y), 1.0);
    const double dx = std::max(0.2 * (m_bounds.max.x - m_bounds.min.x), 1.0);
    m_bounds.min.x = std::floor(m_bounds.min.x - dx);
    m_bounds.min.y = std::floor(m_bounds.min.y - dy);
    m_bounds.max.x = std::ceil(m_bounds.max.x + dx);
    m_bounds.max.y = std::ceil(m_bounds.max.y + dy);
    m_sweep = m_bounds.min.x;
}

void fortune::load(std::span<const indexed_point2d> sites) {
    clear();
    bool first = true;
    for (const indexed_point2d& s : sites) {
        // A NaN would break the queue's ordering; an infinity the bounds.
        if (!std::isfinite(s.point.x) || !std::isfinite(s.point.y)) continue;
        if (first) init_bounds(s.point);
        first = false;
        update_bounds(s.point, s.index);
    }
    if (!first) finish_bounds();
}

void fortune::load(std::span<const point_2<double>> points) {
    std::vector<indexed_point2d> sites;
    sites.reserve(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) sites.push_back({points[i], i});
    load(sites);
}

// For a box from (-2, -1) to (12, 4) this is 12 + 14 + 5 = 31.
double fortune::limit() const {
    return m_bounds.max.x + (m_bounds.max.x - m_bounds.min.x) + (m_bounds.max.y - m_bounds.min.y);
}

// ---- the sweep

void fortune::add_seg(const indexed_point2d& a, const indexed_point2d& b, const point_2<double>& start,
                      const point_2<double>& end) {
    m_segments.push_back({a, b, start, end});
}

void fortune::clear() {
    m_segments.clear();
    m_arcs.first = nullptr;
    m_queue.clear();
}

void fortune::process_event() {
    intrusive_ptr<event_node> e = m_queue.pop_front();
    // The sweep stays on whole numbers and never moves back: an event at 3.2 is handled at 4, and
    // a following one at 3.7 still at 4.
    m_sweep = std::ceil(std::max(m_sweep, e->point().x));
    e->handle(*this);
    check_edges();
}

bool fortune::process_next_event() {
    if (!m_queue.empty()) {
        process_event();
        return true;
    }
    if (m_sweep > limit()) {
        check_edges();
        return false;
    }
    // The first call with an empty queue jumps past the limit to close the open edges and still
    // returns true; the next call ends the run.
    m_sweep = limit() + 1;
    check_edges();
    return true;
}

void fortune::process() {
    while (process_next_event()) {
    }
}

// Moves one unit only when nothing is due at the current position, then handles every event up to
// it, including circle events queued meanwhile. Returns false once the queue is empty and the
// sweep is beyond limit().
bool fortune::single_step() {
    if (m_queue.empty() || m_queue.front()->point().x > m_sweep) m_sweep += 1;
    while (!m_queue.empty() && m_queue.front()->point().x <= m_sweep) process_event();
    if (m_sweep > m_bounds.max.x) {
        if (!m_queue.empty()) return true;
        check_edges();
    }
    return !m_queue.empty() || m_sweep <= limit();
}

// Must run before an arc's neighbours change, or soon after as in remove_arc, because a queued
// circle event describes the old three sites.
void fortune::drop_pending(arc* a) {
    if (!a || !a->pending) return;
    m_queue.remove(a->pending);
    a->pending = nullptr;
}

void fortune::insert_site(const indexed_point2d& site) {
    const double sweep = m_sweep;
    if (!m_arcs.first) {
        m_arcs.first = intrusive_ptr<arc>(new arc(site));
        return;
    }
    arc* p = m_arcs.first.get();
    for (;; p = p->next.get()) {
        if (!p->next) break;
        // An arc whose site is not yet left of the sweep has no usable parabola, so its breakpoint
        // is passed over.
        if (p->site.point.x >= sweep || p->next->site.point.x >= sweep) continue;
        double a, b, c;
        const roots r = breakpoint(*p, sweep, a, b, c);
        // Possible only through rounding; the site is consumed.
        if (r.count == 0) return;
        if (site.point.y < r.first) break;
        if (r.quadratic && r.count == 1) break;  // one double root: the site lies on it
    }
    // p takes the site: p -> n -> p2 -> q.
    drop_pending(p);
    intrusive_ptr<arc> n(new arc(site));
    intrusive_ptr<arc> p2(new arc(p->site));
    // The upper half takes over the old successor and the edge towards it. That successor still
    // has a neighbour with the same site, so its own circle event stays valid.
    p2->next = std::move(p->next);
    if (p2->next) p2->next->prev = p2.get();
    p2->edge_start = p->edge_start;
    p2->edge_started = p->edge_started;
    n->prev = p;
    p2->prev = n.get();
    n->next = p2;
    double a, b, c;
    p->coefficients(sweep, a, b, c);
    const double sy = site.point.y;
    // The point of p's parabola level with the new site, where both new edges begin. For p at (0,
    // 0) and a site (2, 1) at sweep 2 it is (0.75, 1), 1.25 from each.
    const point_2<double> e{sweep - (a * sy * sy + b * sy + c), sy};
    p->edge_start = e;
    p->edge_started = true;
    n->edge_start = e;
    n->edge_started = true;
    p->next = n;
    // The new arc n needs no check: both its neighbours have the same site, so they define no
    // circle.
    check_circle(p);
    check_circle(p2.get());
}

// The arc has shrunk to nothing at the circle's centre, a Voronoi vertex. The edges on both sides
// of it end there and the edge between a and c starts there.
void fortune::remove_arc(circle_event_node& e, arc* b) {
    if (!b) return;
    b->pending = nullptr;
    arc* a = b->prev;
    arc* c = b->next.get();
    if (!a || !c) return;
    const point_2<double> vertex{e.point().x - e.radius(), e.point().y};
    // An edge already closed by check_edges() has its flag cleared and is not recorded again.
    if (b->edge_started) {
        add_seg(b->site, c->site, b->edge_start, vertex);
        b->edge_started = false;
    }
    if (a->edge_started) add_seg(a->site, b->site, a->edge_start, vertex);
    a->edge_start = vertex;
    a->edge_started = true;
    intrusive_ptr<arc> keep(b);  // b leaves the list but its links stay valid until it goes
    a->next = b->next;
    c->prev = a;
    // The waiting events of both neighbours were computed with b between them.
    drop_pending(a);
    drop_pending(c);
    check_circle(a);
    check_circle(c);
}

void fortune::check_circle(arc* b) {
    if (!b || !b->prev || !b->next) return;
    const point_2<double> A = b->prev->site.point, B = b->site.point, C = b->next->site.point;
    // Only a middle site lying behind its neighbours, a clockwise turn from A to C, gives
    // breakpoints that converge; a straight line or the other turn never squeezes b out.
    if ((B.x - C.x) * (A.y - B.y) - (A.x - B.x) * (B.y - C.y) <= 0) return;
    // Solves for the circle's centre. A (2, 0), B (0, 1), C (2, 2) give g = -8, h = 4, l = 7, so
    // centre (1.25, 1) and radius 1.25.
    const double g = 2 * ((C.x - A.x) * (C.y - B.y) - (C.x - B.x) * (C.y - A.y));
    if (g == 0) return;
    const double h = C.y * C.y - A.y * A.y + C.x * C.x - A.x * A.x;
    const double l = C.y * C.y - B.y * B.y + C.x * C.x - B.x * B.x;
    const double cx = (h * (C.y - B.y) - l * (C.y - A.y)) / g;
    const double cy = -((C.x - B.x) * h - (C.x - A.x) * l) / g;
    const double r = std::hypot(cx - B.x, cy - B.y);
    // The event lies at the circle's rightmost point, (2.5, 1) in that example, where the sweep
    // line touches it and the arc vanishes.
    auto* e = new circle_event_node({cx + r, cy}, b, r);
    b->pending = e;
    m_queue.insert_circle(intrusive_ptr<event_node>(e));
}

void fortune::check_edges() {
    const double sweep = m_sweep;
    for (arc* p = m_arcs.first.get(); p; p = p->next.get()) {
        arc* q = p->next.get();
        if (!p->edge_started || !q || sweep <= p->site.point.x || sweep <= q->site.point.x) continue;
        double a, b, c;
        const roots r = breakpoint(*p, sweep, a, b, c);
        if (r.count == 0) continue;
        const double y = r.first;
        const double x = sweep - (a * y * y + b * y + c);
        // On the left an edge is closed only if it has moved left from its start, since one that
        // began outside may still enter the box.
        const bool outside = (x < m_bounds.min.x && p->edge_start.x > x) || y < m_bounds.min.y ||
                             x >= m_bounds.max.x || y >= m_bounds.max.y;
        if (!outside) continue;
        // The end is the breakpoint itself, not clipped, so it can lie beyond the box.
        add_seg(p->site, q->site, p->edge_start, {x, y});
        p->edge_started = false;
    }
}

}  // namespace Kelo::voronoi
