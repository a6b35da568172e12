// Delaunay triangles from the finished Voronoi edges: every edge joins two
// sites; three sites joined pairwise in counter-clockwise order form one.
#include "kernel/geo/voronoi.h"

#include <map>

namespace Kelo::voronoi {

namespace {

struct directed_edge {
    indexed_point2d from;
    indexed_point2d to;
};

using edge_set = std::multimap<std::uint64_t, directed_edge>;

// A miss returns the end of the whole set, not of the range searched, so callers compare with
// edges.end().
edge_set::iterator find_edge(edge_set& edges, std::uint64_t from, std::uint64_t to) {
    auto [it, end] = edges.equal_range(from);
    for (; it != end; ++it)
        if (it->second.to.index == to) return it;
    return edges.end();
}

// Two sites that the caller numbered alike give no edge.
void add_edge(edge_set& edges, const indexed_point2d& a, const indexed_point2d& b) {
    if (a.index != b.index && find_edge(edges, a.index, b.index) == edges.end()) edges.emplace(a.index, directed_edge{a, b});
}

double cross(const point_2<double>& u, const point_2<double>& v) { return u.x * v.y - u.y * v.x; }

}  // namespace

bool fortune::get_triangles(std::vector<triangle>& out) const {
    out.clear();
    if (m_segments.empty()) return false;
    edge_set edges;
    for (const segment& s : m_segments) {
        // Both directions go in because an inner edge borders two triangles, and each triangle
        // uses up one direction of its sides.
        add_edge(edges, s.a, s.b);
        add_edge(edges, s.b, s.a);
    }
    while (!edges.empty()) {
        const auto ab = edges.begin();
        const indexed_point2d a = ab->second.from, b = ab->second.to;
        auto [bc, bc_end] = edges.equal_range(b.index);
        for (; bc != bc_end; ++bc) {
            const indexed_point2d c = bc->second.to;
            if (c.index == a.index) continue;
            const auto ca = find_edge(edges, c.index, a.index);
            if (ca == edges.end()) continue;
            const point_2<double> ba{a.point.x - b.point.x, a.point.y - b.point.y};
            const point_2<double> bcv{c.point.x - b.point.x, c.point.y - b.point.y};
            // Negative means a, b, c run counter-clockwise: (0,0), (1,0), (0,1) give ba (-1,0),
            // bcv (-1,1) and cross -1. Collinear sites give 0 and are passed over.
            if (cross(ba, bcv) < 0) {
                out.push_back({{a.index, b.index, c.index}});
                edges.erase(bc);
                edges.erase(ca);
                // bc is erased, so the loop must not advance it; ab stays valid, as a multimap
                // erase leaves other iterators alone.
                break;
            }
        }
        // Removed even when no triangle was found, which guarantees that the outer loop ends.
        edges.erase(ab);
    }
    return true;
}

}  // namespace Kelo::voronoi
