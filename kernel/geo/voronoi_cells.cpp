// Voronoi cells from the finished edges: the edges are clipped to the
// bounds, joined where a point has only the two halves of one edge, and
// traced into faces.
#include "kernel/geo/voronoi.h"

#include <map>
#include <set>

namespace Kelo::voronoi {

namespace {

using point = point_2<double>;

// Orders by x and then by y, so a walk over an edge_set visits start points from left to right.
// The comparison is exact: two points form one key only when both coordinates are equal.
struct point_order {
    bool operator()(const point& a, const point& b) const { return a.x < b.x || (a.x == b.x && a.y < b.y); }
};

bool same(const point& a, const point& b) { return a.x == b.x && a.y == b.y; }

using edge_set = std::multimap<point, point, point_order>;

// A point can start several edges, so the search runs through its whole equal_range and compares
// the end points.
edge_set::iterator find_edge(edge_set& edges, const point& from, const point& to) {
    auto [it, end] = edges.equal_range(from);
    for (; it != end; ++it)
        if (same(it->second, to)) return it;
    return edges.end();
}

// Keeps a directed edge from being entered twice; join_degree_two counts the edges at a point, and
// a duplicate would raise that count.
void add_edge(edge_set& edges, const point& from, const point& to) {
    if (find_edge(edges, from, to) == edges.end()) edges.emplace(from, to);
}

double cross_2d(const point& u, const point& v) { return u.x * v.y - u.y * v.x; }
point direction(const point& from, const point& to) { return {to.x - from.x, to.y - from.y}; }

// The x of the result is the bound itself, not a computed value, so on_or_outside later finds the
// point exactly on the side. For p (0,0), q (4,8) and x 1, t is 0.25 and the result (1,2). clip
// calls it only with p and q strictly on opposite sides, so the divisor is not zero.
point crossing_x(const point& p, const point& q, double x) {
    const double t = (x - p.x) / (q.x - p.x);
    return {x, p.y + t * (q.y - p.y)};
}

point crossing_y(const point& p, const point& q, double y) {
    const double t = (y - p.y) / (q.y - p.y);
    return {p.x + t * (q.x - p.x), y};
}

// One pass over the sides: left, bottom, right, top. False when nothing
// of the segment remains.
bool clip(point& p, point& q, const rect_2<double>& b) {
    // Each side works on the points as the earlier sides left them. With bounds from 0 to 10, p
    // (-5,5) and q (5,5) give t 0.5, and p becomes (0,5).
    if (p.x < b.min.x) {
        if (q.x < b.min.x) return false;
        if (q.x > b.min.x) p = crossing_x(p, q, b.min.x);
    } else if (q.x < b.min.x && b.min.x < p.x) {
        q = crossing_x(p, q, b.min.x);
    }
    if (p.y < b.min.y) {
        if (q.y < b.min.y) return false;
        if (q.y > b.min.y) p = crossing_y(p, q, b.min.y);
    } else if (q.y < b.min.y && b.min.y < p.y) {
        q = crossing_y(p, q, b.min.y);
    }
    if (p.x > b.max.x) {
        if (q.x > b.max.x) return false;
        if (q.x < b.max.x) p = crossing_x(p, q, b.max.x);
    } else if (q.x > b.max.x && b.max.x > p.x) {
        q = crossing_x(p, q, b.max.x);
    }
    if (p.y > b.max.y) {
        if (q.y > b.max.y) return false;
        if (q.y < b.max.y) p = crossing_y(p, q, b.max.y);
    } else if (q.y > b.max.y && b.max.y > p.y) {
        q = crossing_y(p, q, b.max.y);
    }
    return true;
}

bool on_or_outside(const point& p, const rect_2<double>& b) {
    return p.x <= b.min.x || p.x >= b.max.x || p.y <= b.min.y || p.y >= b.max.y;
}

// Joins S -> E -> F through every point E that has only the way back and on.
void join_degree_two(edge_set& edges) {
    // Only the number of edges at E and their ends decide; the directions of the two halves are
    // not compared. The inner loop repeats with the new end F, so a run of several such points
    // shrinks to one edge.
    for (auto it = edges.begin(); it != edges.end(); ++it) {
        for (;;) {
            const point s = it->first, e = it->second;
            auto [out, out_end] = edges.equal_range(e);
            if (std::distance(out, out_end) != 2) break;
            auto back = find_edge(edges, e, s);
            if (back == edges.end()) break;
            auto on = out == back ? std::next(out) : out;
            const point f = on->second;
            // Both ways lead back to S, and a join would make an edge of no length.
            if (same(f, s)) break;
            // Changing the mapped end keeps the key S, so the iterator stays valid. The edge
            // erased next starts at E, a different point, and a multimap erase invalidates only
            // the erased element.
            it->second = f;
            edges.erase(on);
            auto fe = find_edge(edges, f, e);
            back = find_edge(edges, e, s);
            // The opposite direction F -> E -> S is joined in the same way, so the edge can still
            // be walked from both sides.
            if (back != edges.end() && fe != edges.end()) {
                edges.erase(back);
                edges.erase(fe);
                add_edge(edges, f, s);
            }
        }
    }
}

struct chain_result {
    std::vector<edge_set::iterator> edges;
    bool closed = false;
    bool usable = false;  // closed, or open with both ends on the bounds
};

// Follows edges from first, at each point taking the leftmost one that is not the way back, until
// it returns to the start, finds no further edge or meets an edge again. The result holds
// iterators into edges, so they must be used before those edges are erased.
chain_result trace_chain(edge_set& edges, edge_set::iterator first, bool left_turns_only, const rect_2<double>& b) {
    chain_result chain;
    chain.edges.push_back(first);
    const point start = first->first;
    // The address of a multimap element identifies the edge; it does not change while the element
    // exists.
    std::set<const void*> used{&*first};
    for (;;) {
        const auto last = chain.edges.back();
        const point from = last->first, at = last->second;
        const point last_dir = direction(from, at);
        auto chosen = edges.end();
        point chosen_dir{0, 0};
        bool closes = false;
        auto [it, end] = edges.equal_range(at);
        for (; it != end; ++it) {
            if (same(it->second, from)) continue;
            // An edge back to the start wins over every other choice, whatever its turn.
            if (same(it->second, start)) {
                chosen = it;
                closes = true;
                break;
            }
            const point dir = direction(at, it->second);
            // A negative cross product is a right turn. After (1,0), the direction (0,1) gives 1
            // and stays, while (0,-1) gives -1 and is skipped; straight on gives 0 and stays.
            if (left_turns_only && cross_2d(last_dir, dir) < 0) continue;
            if (chosen == edges.end() || cross_2d(chosen_dir, dir) > 0) {
                chosen = it;
                chosen_dir = dir;
            }
        }
        if (chosen == edges.end()) break;  // open
        // An edge met twice would go round forever: the chain is given up.
        if (!used.insert(&*chosen).second) return chain;
        chain.edges.push_back(chosen);
        if (closes) {
            chain.closed = true;
            chain.usable = true;
            return chain;
        }
    }
    chain.usable = on_or_outside(start, b) && on_or_outside(chain.edges.back()->second, b);
    return chain;
}

}  // namespace

// Returns false only when there are no segments; true can still come with an empty list.
bool fortune::get_polygons(std::vector<polygon_2<point_2<double>>>& out) const {
    out.clear();
    if (m_segments.empty()) return false;
    edge_set edges;
    for (const segment& s : m_segments) {
        point p = s.start, q = s.end;
        if (!clip(p, q, m_bounds) || same(p, q)) continue;
        // Both directions are stored because an edge borders two cells, and each trace uses up one
        // direction.
        add_edge(edges, p, q);
        add_edge(edges, q, p);
    }
    join_degree_two(edges);

    // The strict pass takes the faces that never turn right; the second traces what is left
    // without that limit.
    for (bool left_turns_only : {true, false}) {
        // The starts already tried in this pass, needed because the walk jumps back after each
        // polygon. It is new for the second pass, so edges that failed with left turns get another
        // try.
        std::set<std::pair<point, point>, bool (*)(const std::pair<point, point>&, const std::pair<point, point>&)> tried(
            [](const std::pair<point, point>& a, const std::pair<point, point>& b) {
                const point_order less;
                if (less(a.first, b.first)) return true;
                if (less(b.first, a.first)) return false;
                return less(a.second, b.second);
            });
        for (auto it = edges.begin(); it != edges.end();) {
            if (!tried.insert({it->first, it->second}).second) {
                ++it;
                continue;
            }
            // A copy, because the element behind the iterator is erased before the lookup below.
            const point key = it->first;
            chain_result chain = trace_chain(edges, it, left_turns_only, m_bounds);
            if (!chain.usable) {
                ++it;
                continue;
            }
            polygon_2<point_2<double>> poly;
            // An open chain A -> B -> C becomes C, A, B, so the polygon's own closing side joins
            // the two ends on the bounds. A closed chain lists its start points alone.
            if (!chain.closed) poly.push_back(chain.edges.back()->second);
            for (const auto& e : chain.edges) poly.push_back(e->first);
            for (const auto& e : chain.edges) edges.erase(e);
            if (poly.size() >= 3) out.push_back(std::move(poly));
            it = edges.lower_bound(key);
        }
    }
    return true;
}

}  // namespace Kelo::voronoi
