// The sweep against its own edge cases, the Delaunay triangles against the
// qdelaunay tool, and the picture through a recording surface.
#include "kernel/geo/voronoi.h"
#include "kernel/geo/voronoi_canvas.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <array>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>

#include "kernel/foundation/tests/oracle_tool.h"

namespace voronoi_test {

namespace {

using namespace Kelo::voronoi;
using pt = Kelo::point_2<double>;

// Runs load and process back to back, so callers see a finished sweep. Tests that look at the
// queue or at the line between steps build their own fortune instead.
fortune run(const std::vector<pt>& sites) {
    fortune f;
    f.load(std::span<const pt>(sites));
    f.process();
    return f;
}

// Triangles as sorted index triples, for comparing sets.
std::set<std::array<std::uint64_t, 3>> as_set(const std::vector<triangle>& ts) {
    // Triangles (2, 0, 1) and (0, 1, 2) both become {0, 1, 2}, so neither the order of the list
    // nor the starting corner matters. Sorting also loses the winding, which is why the tests
    // check that separately with signed_area.
    std::set<std::array<std::uint64_t, 3>> s;
    for (const triangle& t : ts) {
        std::array<std::uint64_t, 3> a{t.index[0], t.index[1], t.index[2]};
        std::sort(a.begin(), a.end());
        s.insert(a);
    }
    return s;
}

// Twice the area, as the cross product of the edges a-b and a-c. It is positive when the corners
// run counter-clockwise with y upwards. For (0,0), (10,1), (4,9) it is 10 * 9 - 1 * 4 = 86.
// Callers use only the sign, so the factor of two stays.
double signed_area(const std::vector<pt>& sites, const triangle& t) {
    const pt a = sites[t.index[0]], b = sites[t.index[1]], c = sites[t.index[2]];
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

TEST(Voronoi, LoadingWidensTheBoxAndPlacesTheSweep) {
    // No sites at all: process must still come to an end, and without leaving an edge behind.
    const fortune f = run({});
    EXPECT_EQ(f.segments().size(), 0u);

    fortune g;
    const std::vector<pt> corners{{0, 0}, {10, 10}, {3, 7}};
    g.load(std::span<const pt>(corners));
    // The sites span 0 to 10 on both axes and the box grows by 2 on each side, giving -2 to 12.
    // The sweep line starts on the left side of the box, and its limit of 40 lies well beyond the
    // right side at 12.
    EXPECT_EQ(g.bounds().min.x, -2);
    EXPECT_EQ(g.bounds().min.y, -2);
    EXPECT_EQ(g.bounds().max.x, 12);
    EXPECT_EQ(g.bounds().max.y, 12);
    EXPECT_EQ(g.sline(), -2);
    EXPECT_EQ(g.limit(), 40);

    // One unit of sweep per step until the first site (x = 0) is reached.
    for (double expected : {-1.0, 0.0}) {
        // A step returns true while there is work left. The line starts at -2, so two steps bring
        // it to -1 and then to 0.
        EXPECT_TRUE(g.single_step());
        EXPECT_EQ(g.sline(), expected);
    }
    // Reaching a site and handling it happen in the same step: of the three queued sites two are
    // left as soon as the line stands at 0.
    EXPECT_EQ(g.q().size(), 2u);  // the first site was processed at x = 0
}

TEST(Voronoi, DegenerateSites) {
    struct row {
        const char* edge;
        std::vector<pt> sites;
        std::size_t queued;  // site events after loading
        // The queue runs from left to right, so this is the leftmost site after any adjustment. In
        // the row with two sites at x = 0 it is the one with the smaller y, (0,1), that comes
        // first and is moved to (-1,1).
        pt first_site;       // the first queued site after loading
    } rows[] = {
        {"same point twice: the second is ignored", {{1, 1}, {5, 2}, {1, 1}}, 2, {1, 1}},
        {"two leftmost on one vertical: the first moves one unit left", {{0, 4}, {0, 1}, {6, 3}}, 3, {-1, 1}},
        {"a site that is not a number is skipped", {{2, 2}, {NAN, 1}, {4, 5}}, 2, {2, 2}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.edge);
        fortune f;
        f.load(std::span<const pt>(r.sites));
        // Has to be fatal, because the next lines dereference the front of the queue.
        ASSERT_EQ(f.q().size(), r.queued);
        EXPECT_EQ(f.q().front()->point().x, r.first_site.x);
        EXPECT_EQ(f.q().front()->point().y, r.first_site.y);
        f.process();
        // An edge separates two different sites, so the same index on both sides would mean a site
        // bordering on itself.
        for (const auto& s : f.segments()) EXPECT_NE(s.a.index, s.b.index);
    }
}

TEST(Voronoi, CollinearSitesGiveParallelEdgesAndNoTriangle) {
    const fortune f = run({{0, 0}, {5, 0}, {10, 0}});
    // Each edge in two halves from where the middle site met the beach line.
    ASSERT_EQ(f.segments().size(), 4u);
    for (const auto& s : f.segments()) {
        EXPECT_NEAR(s.start.x, s.end.x, 1e-9);  // vertical: perpendicular to the line of sites
        // The bisectors of 0 and 5 and of 5 and 10 are x = 2.5 and x = 7.5. Both numbers are exact
        // in binary, so they can be compared without a tolerance.
        EXPECT_TRUE(s.start.x == 2.5 || s.start.x == 7.5) << s.start.x;
    }
    // Starts with a made-up triangle, so that the empty result proves the output is cleared and
    // not merely left alone. The call still returns true, because there are edges even though no
    // three of them meet.
    std::vector<triangle> ts{{{9, 9, 9}}};
    EXPECT_TRUE(f.get_triangles(ts));
    EXPECT_TRUE(ts.empty());
}

TEST(Voronoi, ThreeSitesGiveOneTriangleAndThreeCells) {
    const std::vector<pt> sites{{0, 0}, {10, 1}, {4, 9}};
    const fortune f = run(sites);
    std::vector<triangle> ts;
    ASSERT_TRUE(f.get_triangles(ts));
    ASSERT_EQ(ts.size(), 1u);
    // The orientation is tested on the original order of the indices, which as_set would have
    // thrown away.
    EXPECT_GT(signed_area(sites, ts[0]), 0);  // counter-clockwise

    // Each cell is the Voronoi vertex (the sites' circumcentre) and two
    // points on the bounds, closed by the chord between them.
    const double d = 2 * (sites[0].x * (sites[1].y - sites[2].y) + sites[1].x * (sites[2].y - sites[0].y) +
                          sites[2].x * (sites[0].y - sites[1].y));
    // Squared distance from the origin, the term that the circumcentre formula needs for each
    // site.
    auto sq = [](const pt& p) { return p.x * p.x + p.y * p.y; };
    // The circumcentre in closed form. Here d = 2 * (10 * 9 + 4 * -1) = 172 and the squares are 0,
    // 101 and 97, so x = (909 - 97) / 172, about 4.72, and y = (970 - 404) / 172, about 3.29.
    // Computing it from the sites alone keeps the check independent of the sweep.
    const pt centre{(sq(sites[0]) * (sites[1].y - sites[2].y) + sq(sites[1]) * (sites[2].y - sites[0].y) +
                     sq(sites[2]) * (sites[0].y - sites[1].y)) / d,
                    (sq(sites[0]) * (sites[2].x - sites[1].x) + sq(sites[1]) * (sites[0].x - sites[2].x) +
                     sq(sites[2]) * (sites[1].x - sites[0].x)) / d};
    std::vector<Kelo::polygon_2<pt>> cells;
    ASSERT_TRUE(f.get_polygons(cells));
    ASSERT_EQ(cells.size(), 3u);
    const auto& b = f.bounds();
    std::set<std::pair<double, double>> boundary_points;
    for (const auto& cell : cells) {
        ASSERT_EQ(cell.size(), 3u);
        int vertices = 0;
        for (const pt& p : cell) {
            if (std::abs(p.x - centre.x) < 1e-9 && std::abs(p.y - centre.y) < 1e-9) {
                ++vertices;
                // The Voronoi vertex lies inside the box, so it must not reach the boundary check
                // below.
                continue;
            }
            // Compared exactly: a clipped end has to carry the very coordinate of the side it lies
            // on, not a value close to it.
            EXPECT_TRUE(p.x == b.min.x || p.x == b.max.x || p.y == b.min.y || p.y == b.max.y) << p.x << " " << p.y;
            boundary_points.insert({p.x, p.y});
        }
        EXPECT_EQ(vertices, 1);
    }
    // Three cells with two boundary points each insert six entries. They shrink to three only if
    // neighbours give the same doubles to the last bit, since the set compares exactly.
    EXPECT_EQ(boundary_points.size(), 3u);  // neighbouring cells share their boundary points
}

// Every site of a random set gets exactly one cell.
TEST(Voronoi, EverySiteGetsOneCell) {
    std::mt19937 rng(3);
    std::uniform_int_distribution<int> coord(0, 100000);
    std::vector<pt> sites;
    // A repeated site would be ignored by the sweep and leave one cell too few. Repeats are not
    // filtered out here, since 300 draws from about 10^10 grid points hardly ever coincide.
    for (int i = 0; i < 300; ++i) sites.push_back({double(coord(rng)), double(coord(rng))});
    const fortune f = run(sites);
    std::vector<Kelo::polygon_2<pt>> cells;
    ASSERT_TRUE(f.get_polygons(cells));
    EXPECT_EQ(cells.size(), sites.size());
    for (const auto& cell : cells) EXPECT_GE(cell.size(), 3u);
}

TEST(Voronoi, OutputsBeforeAnyEdgeAreEmpty) {
    fortune f;
    // Both outputs are filled beforehand, so the checks below show that a call returning false
    // also clears what it was given.
    std::vector<triangle> ts{{{1, 2, 3}}};
    std::vector<Kelo::polygon_2<pt>> cells{{{0, 0}}};
    EXPECT_FALSE(f.get_triangles(ts));
    EXPECT_FALSE(f.get_polygons(cells));
    EXPECT_TRUE(ts.empty());
    EXPECT_TRUE(cells.empty());
}

TEST(Voronoi, SteppingAndOneCallAgree) {
    const std::vector<pt> sites{{3, 1}, {8, 4}, {1, 7}, {6, 9}, {12, 2}};
    const fortune whole = run(sites);
    fortune stepped;
    stepped.load(std::span<const pt>(sites));
    // The count only bounds the loop: if single_step never returned false, the test would fail
    // after 1000 steps instead of hanging.
    int steps = 0;
    while (stepped.single_step()) ASSERT_LT(++steps, 1000);
    std::vector<triangle> a, b;
    whole.get_triangles(a);
    stepped.get_triangles(b);
    EXPECT_EQ(as_set(a), as_set(b));
    // Two empty sets would also compare equal, so the agreement above counts only if there are
    // triangles.
    EXPECT_FALSE(a.empty());
}

// qdelaunay on integer sites in general position gives the same triangles.
TEST(Voronoi, DelaunayMatchesQdelaunay) {
    if (!kelo_test::tool_present("qdelaunay")) GTEST_SKIP() << "qdelaunay not installed";
    for (unsigned seed : {1u, 7u, 42u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> coord(0, 997);
        std::vector<pt> sites;
        std::set<std::pair<int, int>> seen;
        // Repeated positions are drawn again, so the list holds exactly 40 different sites. The
        // sweep ignores a second site at the same place, and the comparison needs both sides to
        // work on the same points.
        while (sites.size() < 40) {
            const int x = coord(rng), y = coord(rng);
            if (seen.insert({x, y}).second) sites.push_back({double(x), double(y)});
        }
        std::ostringstream input;
        // The tool expects the dimension, then the number of points, then one point per line. It
        // numbers the points from 0 in this order, so its indices can be compared directly with
        // those of the sites.
        input << "2\n" << sites.size() << "\n";
        for (const pt& p : sites) input << p.x << " " << p.y << "\n";
        const std::string path = ::testing::TempDir() + "voronoi_sites.txt";
        FILE* file = std::fopen(path.c_str(), "w");
        ASSERT_NE(file, nullptr);
        std::fputs(input.str().c_str(), file);
        std::fclose(file);
        // Qt makes the tool split facets with more than three corners into triangles, and i prints
        // the corner indices of each facet after a line with their number.
        FILE* tool = popen(("qdelaunay Qt i < " + path).c_str(), "r");
        ASSERT_NE(tool, nullptr);
        std::vector<triangle> expected;
        int count = 0;
        ASSERT_EQ(std::fscanf(tool, "%d", &count), 1);
        for (int i = 0; i < count; ++i) {
            unsigned long long a, b, c;
            ASSERT_EQ(std::fscanf(tool, "%llu %llu %llu", &a, &b, &c), 3);
            expected.push_back({{a, b, c}});
        }
        pclose(tool);

        const fortune f = run(sites);
        std::vector<triangle> got;
        ASSERT_TRUE(f.get_triangles(got));
        // The tool lists triangles and corners in an order of its own, hence the comparison as
        // sets. The winding of our triangles is checked right after.
        EXPECT_EQ(as_set(got), as_set(expected));
        for (const triangle& t : got) EXPECT_GT(signed_area(sites, t), 0);
    }
}

// Turns each drawing call into a short text, so a test can compare the whole sequence or count one
// kind of line. Only what the tests look at is kept: a marker's colour and width, a rectangle's
// corners, a line's colour, a polygon's number of points.
struct recording_surface : drawing_surface {
    std::vector<std::string> calls;
    void filled_ellipse(const device_rect& b, colour c) override {
        calls.push_back("marker " + std::to_string(c) + " " + std::to_string(b.right - b.left));
    }
    void hollow_ellipse(const device_rect&) override { calls.push_back("circle"); }
    void hollow_rectangle(const device_rect& b) override {
        calls.push_back("rect " + std::to_string(b.left) + " " + std::to_string(b.top) + " " + std::to_string(b.right) +
                        " " + std::to_string(b.bottom));
    }
    void line(device_point, device_point, colour c) override { calls.push_back("line " + std::to_string(c)); }
    void filled_polygon(const device_point*, std::size_t n, colour) override { calls.push_back("polygon " + std::to_string(n)); }
};

TEST(VoronoiCanvas, KeepsTheAspectRatioAndMapsYDownwards) {
    recording_surface s;
    // The device area is 100 by 50 and the plane box 10 by 10, which allows scales of 10 and 5.
    // The smaller one is taken for both axes, so the picture is 50 wide and ends at x = 60 instead
    // of 110.
    const canvas c(&s, {{0, 0}, {10, 10}}, {10, 20, 110, 70});
    EXPECT_EQ(c.scale(), 5);
    EXPECT_EQ(c.rect().right, 60);
    EXPECT_EQ(c.rect().bottom, 70);
    struct row {
        pt plane;
        device_point device;
    } rows[] = {
        {{0, 10}, {10, 20}},  // top-left corner
        {{10, 0}, {60, 70}},  // bottom-right corner
        {{2, 3}, {20, 55}},
    };
    // The third row works out as x = 10 + 2 * 5 = 20 and y = 70 - 3 * 5 = 55. The way back gives
    // the plane point again because these points fall on whole device units.
    for (const row& r : rows) {
        const device_point d = c.g2d(r.plane);
        EXPECT_EQ(d.x, r.device.x);
        EXPECT_EQ(d.y, r.device.y);
        const pt back = c.d2g(d);
        EXPECT_DOUBLE_EQ(back.x, r.plane.x);
        EXPECT_DOUBLE_EQ(back.y, r.plane.y);
    }
    // The y axis is reversed, so the box's upper side, y = 10, has to become the device top 20.
    // Mapping the corners without exchanging them would give a rectangle upside down.
    const device_rect box = c.g2d(Kelo::rect_2<double>{{0, 0}, {10, 10}});
    EXPECT_EQ((std::array<int, 4>{box.left, box.top, box.right, box.bottom}), (std::array<int, 4>{10, 20, 60, 70}));

    // A box without extent and far-away points stay drawable.
    const canvas flat(&s, {{0, 0}, {0, 0}}, {0, 0, 100, 100});
    EXPECT_EQ(flat.scale(), 1);
    // The coordinate is held at the largest int; converting such a double directly would be
    // undefined.
    EXPECT_EQ(flat.g2d(pt{1e300, -1e300}).x, 2147483647);
}

TEST(VoronoiCanvas, PaintsWhatTheFlagsAsk) {
    fortune f;
    const std::vector<pt> sites{{0, 0}, {10, 1}, {4, 9}};
    f.load(std::span<const pt>(sites));
    recording_surface s;
    // The bounds are the sites widened by 2, that is 14 by 13. The scales 140 / 14 = 10 and 140 /
    // 13 = 10.8 leave 10, hence the rectangle of 140 by 130 in the expected calls.
    const canvas c(&s, f.bounds(), {0, 0, 140, 140});
    f.paint(c, paint_bounds | paint_sweep_line | paint_site_events);
    // Fixes the order of drawing as well: bounds first, then the sweep line, then one marker for
    // each of the three sites still queued.
    EXPECT_EQ(s.calls, (std::vector<std::string>{"rect 0 0 140 130", "line 128", "marker 16777215 6",
                                                 "marker 16777215 6", "marker 16777215 6"}));
    f.process();
    s.calls.clear();
    f.paint(c, paint_voronoi | paint_delaunay);
    // Every finished segment both ways, after the beach line's site markers.
    EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "line 16711935"), long(f.segments().size()));
    EXPECT_EQ(std::count(s.calls.begin(), s.calls.end(), "line 65535"), long(f.segments().size()));
    EXPECT_GT(std::count(s.calls.begin(), s.calls.end(), "marker 255 6"), 0);
    s.calls.clear();
    // Without flags nothing may be drawn, even though the finished sweep has segments to show.
    f.paint(c, 0);
    EXPECT_TRUE(s.calls.empty());

    // Half-way: the beach line with its parabolas (black) and started edges.
    fortune half;
    // The loop below stops once the line is at 5 or beyond. The sites at x = 0 and x = 4 then lie
    // behind it, so the beach line has arcs and an edge between them.
    half.load(std::span<const pt>(sites));
    while (half.sline() < 5) half.single_step();
    f.paint(c, 0);
    half.paint(c, paint_arcs | paint_parabolas | paint_delaunay);
    // The surface has no call for curves, so a parabola arrives as a run of short lines; a handful
    // of black lines would not be enough.
    EXPECT_GT(std::count(s.calls.begin(), s.calls.end(), "line 0"), 5);
    EXPECT_GT(std::count(s.calls.begin(), s.calls.end(), "line 8388608"), 0);
    s.calls.clear();
    f.paint(c, 0);
    EXPECT_TRUE(s.calls.empty());
}

}  // namespace

}  // namespace voronoi_test
