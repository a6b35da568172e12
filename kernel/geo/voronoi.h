#pragma once
// Voronoi diagram of plane sites by a sweep line moving towards larger x
// (Fortune's algorithm), with the Delaunay triangles and the Voronoi cells
// clipped to a box derived from it. Runs in one call or one unit of sweep at
// a time, and can paint the state of the sweep.
#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/value_types.h"
#include "kernel/kelobase_export.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <vector>

namespace Kelo {

// A polygon as its vertices in order.
template <class P>
using polygon_2 = std::vector<P>;

namespace voronoi {

class canvas;

struct indexed_point2d {
    point_2<double> point;
    std::uint64_t index;  // the caller's number for the site
};

// Three site indices, counter-clockwise in a y-up plane.
struct triangle {
    std::uint64_t index[3];
};

// Painting flags.
enum paint_flags : int {
    paint_voronoi = 0x01,
    paint_delaunay = 0x02,
    paint_site_events = 0x04,
    paint_circle_events = 0x08,
    paint_parabolas = 0x10,
    paint_sweep_line = 0x20,
    paint_bounds = 0x40,
    paint_arcs = 0x80,
};

class KELOBASE_API fortune {
public:
    // A finished Voronoi edge between the cells of a and b (a-b is a
    // Delaunay edge).
    struct segment {
        indexed_point2d a;
        indexed_point2d b;
        point_2<double> start;
        point_2<double> end;
    };

    class arc;

    class KELOBASE_API event_node : public reference_counter_impl<event_node> {
    public:
        explicit event_node(const point_2<double>& p) : m_point(p) {}
        virtual void handle(fortune& f) = 0;
        virtual void paint(const canvas& c, int flags) const = 0;
        virtual ~event_node();
        const point_2<double>& point() const { return m_point; }

    private:
        friend class fortune;
        point_2<double> m_point;
    };

    class KELOBASE_API site_event_node : public event_node {
    public:
        explicit site_event_node(const indexed_point2d& site) : event_node(site.point), m_site(site) {}
        void handle(fortune& f) override;
        void paint(const canvas& c, int flags) const override;
        const indexed_point2d& site() const { return m_site; }

    private:
        friend class fortune;
        indexed_point2d m_site;
    };

    class KELOBASE_API circle_event_node : public event_node {
    public:
        circle_event_node(const point_2<double>& event_point, arc* disappearing, double radius);
        ~circle_event_node() override;
        void handle(fortune& f) override;
        void paint(const canvas& c, int flags) const override;
        double radius() const { return m_radius; }
        arc* disappearing_arc() const { return m_arc.get(); }

    private:
        intrusive_ptr<arc> m_arc;
        double m_radius;
    };

    // Pending events by event point (x, then y).
    class KELOBASE_API event_queue {
    public:
        struct point_order {
            bool operator()(const point_2<double>& a, const point_2<double>& b) const {
                return a.x < b.x || (a.x == b.x && a.y < b.y);
            }
        };
        using container = std::multimap<point_2<double>, intrusive_ptr<event_node>, point_order>;

        // False (and nothing queued) when an event with an equal point waits.
        bool insert_site(const intrusive_ptr<event_node>& e);
        // After every queued event with an equal point.
        void insert_circle(const intrusive_ptr<event_node>& e);
        void remove(const event_node* e);
        bool empty() const { return m_events.empty(); }
        std::size_t size() const { return m_events.size(); }
        event_node* front() const { return m_events.empty() ? nullptr : m_events.begin()->second.get(); }
        intrusive_ptr<event_node> pop_front();
        void clear() { m_events.clear(); }
        const container& events() const { return m_events; }

    private:
        friend class fortune;
        container m_events;
    };

    // One arc of the beach line. The list owns its arcs through the next
    // links; the previous link does not own (no cycles to leak).
    class KELOBASE_API arc : public reference_counter_impl<arc> {
    public:
        explicit arc(const indexed_point2d& site) : site(site) {}
        ~arc();

        arc* prev = nullptr;
        intrusive_ptr<arc> next;
        indexed_point2d site;
        circle_event_node* pending = nullptr;  // owned by the queue while queued
        point_2<double> edge_start{0, 0};      // the edge towards the next arc
        bool edge_started = false;

        // The parabola x = L - (A y^2 + B y + C) at sweep L.
        void coefficients(double sweep, double& a, double& b, double& c);

    private:
        double m_a = 0, m_b = 0, m_c = 0;
        double m_cached_sweep = 1.7976931348623157e308;
    };

    // The beach line, from its smallest y.
    struct arc_list {
        intrusive_ptr<arc> first;
    };

    fortune() = default;

    // Loads the sites for a new run (indices are the caller's). Sites with a
    // coordinate that is not a finite number are skipped.
    void load(std::span<const indexed_point2d> sites);
    // Loads points numbered by their position.
    void load(std::span<const point_2<double>> points);

    bool single_step();
    bool process_next_event();
    void process();

    void add_seg(const indexed_point2d& a, const indexed_point2d& b, const point_2<double>& start,
                 const point_2<double>& end);
    void clear();

    event_queue& q() { return m_queue; }
    arc_list& arcs() { return m_arcs; }
    double sline() const { return m_sweep; }
    const rect_2<double>& bounds() const { return m_bounds; }
    const std::vector<segment>& segments() const { return m_segments; }
    // Where the sweep ends: far enough right for every open edge to leave.
    double limit() const;

    void paint(const canvas& c, int flags) const;

    bool get_triangles(std::vector<triangle>& out) const;
    bool get_polygons(std::vector<polygon_2<point_2<double>>>& out) const;

private:
    void init_bounds(const point_2<double>& p);
    void update_bounds(const point_2<double>& p, std::uint64_t index);
    void finish_bounds();

    void process_event();
    void check_edges();
    void check_circle(arc* b);
    void drop_pending(arc* a);
    void insert_site(const indexed_point2d& site);
    void remove_arc(circle_event_node& e, arc* b);

    event_queue m_queue;
    arc_list m_arcs;
    double m_sweep = 0;
    rect_2<double> m_bounds{{0, 0}, {0, 0}};
    std::vector<segment> m_segments;
};

}  // namespace voronoi
}  // namespace Kelo
