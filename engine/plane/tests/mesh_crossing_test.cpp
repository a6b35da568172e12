// Crossing of polylines with the grid: flagged crossings, the cell walk and
// the face intervals.
#include <gtest/gtest.h>

#include <vector>

#include "plane/mesh_crossing.h"

namespace mesh_crossing_test {

namespace {

using Flag = CCoordMesh2::tagCrossFlg;
using Face = CCoordMesh2::tagCrossFace;
using Pts = std::vector<CPoint2<double>>;

struct Walked {
    Pts pts;
    std::vector<Flag> flags;
    std::vector<CCoordMesh2::tagCellPass> passes;
};

Walked Walk(CCoordMesh2 &mesh, const Pts &line, double tol = 1e-6)
{
    Walked w;
    mesh.CrossPolyline(line, w.pts, w.flags, tol);
    if (!mesh.verticalFaces)
        mesh.ClearCrossings();
    MeshPolylineCrossing(
        mesh, [&](size_t k) { return w.pts[k]; }, [&](size_t k) -> Flag & { return w.flags[k]; }, w.flags.size(),
        w.passes);
    return w;
}

Face *FaceAt(CCoordMesh2 &mesh, bool vertical, int32_t i, int32_t j)
{
    auto &map = vertical ? *mesh.verticalFaces : *mesh.horizontalFaces;
    auto it = map.find(CCoordMesh2::FaceKey(i, j));
    return it == map.end() ? nullptr : it->second.get();
}

TEST(MeshCrossing, CornerCrossingListAndWalk)
{
    // Through the grid corner (1, 1): the vertical-line crossing comes first
    // and the horizontal one coincides with it.
    CCoordMesh2 mesh(1.0, 1.0);
    Walked w = Walk(mesh, {{0.5, 0.5}, {1.5, 1.5}});
    ASSERT_EQ(w.flags.size(), 4u);
    const struct {
        uint8_t kind, dir;
        int32_t k;
        double gx, gy;
        int32_t owner;
    } want[] = {{1, 0, 0, 0.5, 0.5, -1}, {2, 0x40, 1, 1, 1, -1}, {4, 0x40, 1, 1, 1, 1}, {1, 0, 0, 1.5, 1.5, -1}};
    for (size_t n = 0; n < 4; ++n) {
        SCOPED_TRACE(n);
        EXPECT_EQ(w.flags[n].kind, want[n].kind);
        EXPECT_EQ(w.flags[n].dir, want[n].dir);
        EXPECT_EQ(w.flags[n].k, want[n].k);
        EXPECT_DOUBLE_EQ(w.flags[n].gx, want[n].gx);
        EXPECT_DOUBLE_EQ(w.flags[n].gy, want[n].gy);
        EXPECT_EQ(w.flags[n].owner, want[n].owner);
    }
    EXPECT_NEAR(w.flags[1].dist, std::sqrt(0.5), 1e-12);
    // The end cells are never passed, and the corner is one crossing.
    EXPECT_TRUE(w.passes.empty());
    EXPECT_TRUE(mesh.verticalFaces->empty());
}

TEST(MeshCrossing, UTurnAtAVertexOnAGridLine)
{
    // The line reaches x = 1 exactly at a vertex and turns back: one
    // crossing in each segment at the same point, walked as a U-turn of
    // length 0 that still creates the face.
    CCoordMesh2 mesh(2.0, 2.0);
    Walked w = Walk(mesh, {{1.0, 1.0}, {2.0, 1.0}, {1.0, 1.6}});
    ASSERT_EQ(w.flags.size(), 5u);
    EXPECT_EQ(w.flags[1].kind, 2);
    EXPECT_EQ(w.flags[1].dir, 0x40);
    EXPECT_EQ(w.flags[1].owner, 2); // at the end of its segment: the next vertex
    EXPECT_EQ(w.flags[3].kind, 2);
    EXPECT_EQ(w.flags[3].dir, 0x80);
    EXPECT_EQ(w.flags[3].owner, 3); // at the start of its segment: itself
    ASSERT_EQ(w.passes.size(), 1u);
    const auto &p = w.passes[0];
    EXPECT_EQ(p.entry, 1u);
    EXPECT_EQ(p.exit, 3u);
    ASSERT_NE(p.face1, nullptr);
    EXPECT_EQ(p.face2, nullptr);
    EXPECT_EQ(p.len1, 0.0);
    Face *f = FaceAt(mesh, true, 1, 0);
    ASSERT_EQ(f, p.face1);
    EXPECT_FALSE(f->hasIntervals);
    EXPECT_EQ(f->isFull, 0);
}

TEST(MeshCrossing, CellCasesTraceTheSmallerSide)
{
    struct Case {
        const char *name;
        Pts line;
        // Expected faces: vertical?, i, j, interval lo, hi (hi < 0: full, no list)
        struct F {
            bool vertical;
            int32_t i, j;
            double lo, hi;
            uint8_t side;
        };
        std::vector<F> faces;
    } cases[] = {
        // Straight along +x below the middle: traced along the bottom face.
        {"straight low", {{0.5, 0.3}, {2.5, 0.3}},
         {{true, 1, 0, 0.0, 0.3, 0}, {true, 2, 0, 0.0, 0.3, 1}, {false, 1, 0, -1, -1, 1}}},
        // Exactly half the cell on the left: the right face is used.
        {"straight half", {{0.5, 0.5}, {2.5, 0.5}},
         {{true, 1, 0, 0.0, 0.5, 0}, {true, 2, 0, 0.0, 0.5, 1}, {false, 1, 0, -1, -1, 1}}},
        // Straight along +x above the middle: traced along the top face.
        {"straight high", {{0.5, 0.8}, {2.5, 0.8}},
         {{true, 1, 0, 0.8, 1.0, 1}, {true, 2, 0, 0.8, 1.0, 0}, {false, 1, 1, -1, -1, 1}}},
        // +x then +y: a left turn through the entry-left corner (1, 1).
        {"left turn", {{0.5, 0.5}, {1.5, 0.5}, {1.5, 1.5}}, {{true, 1, 0, 0.5, 1.0, 1}, {false, 1, 1, 1.0, 1.5, 1}}},
        // +x then -y: a right turn through the entry-right corner (1, 0).
        {"right turn", {{0.5, 0.5}, {1.5, 0.5}, {1.5, -0.5}}, {{true, 1, 0, 0.0, 0.5, 0}, {false, 1, 0, 1.0, 1.5, 1}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        CCoordMesh2 mesh(1.0, 1.0);
        Walk(mesh, c.line);
        EXPECT_EQ(mesh.verticalFaces->size() + mesh.horizontalFaces->size(), c.faces.size());
        for (const auto &want : c.faces) {
            Face *f = FaceAt(mesh, want.vertical, want.i, want.j);
            ASSERT_NE(f, nullptr) << want.vertical << " " << want.i << "," << want.j;
            EXPECT_EQ(f->side, want.side) << want.i << "," << want.j;
            if (want.hi < 0) {
                EXPECT_EQ(f->isFull, 1);
                EXPECT_FALSE(f->hasIntervals);
                continue;
            }
            ASSERT_EQ(f->intervals.size(), 1u);
            EXPECT_NEAR(f->intervals[0].first, want.lo, 1e-12);
            EXPECT_NEAR(f->intervals[0].second, want.hi, 1e-12);
        }
    }
}

TEST(MeshCrossing, SegmentInsideOneCellGivesNothing)
{
    CCoordMesh2 mesh(10.0, 10.0);
    Pts pts;
    std::vector<Flag> flags;
    EXPECT_EQ(mesh.CrossPolyline({{1, 1}, {9, 9}, {2, 8}}, pts, flags, 0.0), 0);
    EXPECT_EQ(flags.size(), 3u);
    EXPECT_EQ(mesh.CrossPolyline({{1, 1}}, pts, flags, 0.0), 0);
    EXPECT_EQ(flags.size(), 3u);
}

TEST(MeshCrossing, CrossingsSortedByDistanceInRealMetres)
{
    // Cells of 2 x 1 m: the line crosses y = 1 at 1.5 m, x = 2 at 2.375 m,
    // y = 2 at 3.167 m, y = 3 at 4.833 m and x = 4 at 4.875 m.
    CCoordMesh2 mesh(2.0, 1.0);
    Pts pts;
    std::vector<Flag> flags;
    EXPECT_EQ(mesh.CrossPolyline({{0.1, 0.1}, {4.1, 3.1}}, pts, flags, 1e-6), 5);
    ASSERT_EQ(flags.size(), 7u);
    const uint8_t kinds[] = {1, 4, 2, 4, 4, 2, 1};
    for (size_t n = 0; n < 7; ++n)
        EXPECT_EQ(flags[n].kind, kinds[n]) << n;
    EXPECT_NEAR(flags[1].dist, 1.5, 1e-12);
    EXPECT_NEAR(flags[5].dist, 4.875, 1e-12);
    for (size_t n = 2; n < 6; ++n)
        EXPECT_LT(flags[n - 1].dist, flags[n].dist);
    EXPECT_NEAR(pts[2].x, 2.0, 1e-12);
    EXPECT_NEAR(pts[2].y, 0.1 + 1.9 * 0.75, 1e-12);
}

TEST(MeshCrossing, FaceIntervals)
{
    struct Case {
        const char *name;
        std::vector<std::pair<double, double>> add;
        std::vector<std::pair<double, double>> want;
        uint8_t full;
    } cases[] = {
        {"small gap merges", {{0.2, 0.5}, {0.505, 0.9}}, {{0.2, 0.9}}, 0},
        {"full above 0.99", {{0.0, 0.995}}, {{0.0, 0.995}}, 1},
        {"0.99 is not full", {{0.0, 0.99}}, {{0.0, 0.99}}, 0},
        {"disjoint stay sorted", {{0.6, 0.7}, {0.1, 0.2}}, {{0.1, 0.2}, {0.6, 0.7}}, 0},
        {"overlap and bridge", {{0.1, 0.3}, {0.5, 0.7}, {0.25, 0.55}}, {{0.1, 0.7}}, 0},
        {"contained is absorbed", {{0.1, 0.8}, {0.2, 0.3}}, {{0.1, 0.8}}, 0},
        {"too short ignored", {{0.4, 0.4 + 1e-7}}, {}, 0},
        {"added to a full face ignored", {{0.0, 1.0}, {1.2, 1.5}}, {{0.0, 1.0}}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Face f;
        for (auto [lo, hi] : c.add)
            f.AddInterval(lo, hi);
        EXPECT_EQ(f.intervals, c.want);
        EXPECT_EQ(f.isFull, c.full);
    }
}

TEST(MeshCrossing, FirstSideWinsAndClearEmptiesMaps)
{
    CCoordMesh2 mesh(1.0, 1.0);
    Walk(mesh, {{0.5, 0.3}, {2.5, 0.3}});
    // The same cell passed the other way round keeps its first side bits.
    Walk(mesh, {{2.5, 0.3}, {0.5, 0.3}});
    EXPECT_EQ(FaceAt(mesh, true, 1, 0)->side, 0);
    EXPECT_EQ(FaceAt(mesh, false, 1, 0)->side, 1);
    mesh.ClearCrossings();
    EXPECT_TRUE(mesh.verticalFaces->empty());
    EXPECT_TRUE(mesh.horizontalFaces->empty());
}

TEST(MeshCrossing, ResampleAttributesCrossingsToVertices)
{
    CCoordMesh2 mesh(1.0, 1.0);
    std::vector<CCoordMesh2::RiverLineRecord> line = {{7, 10.0, 0.5, 0.5}, {8, 20.0, 3.5, 0.5}};
    struct Case {
        int type;
        int32_t ids[2];
    } cases[] = {{1, {7, 7}}, {2, {8, 8}}, {0, {7, 8}}};
    for (const Case &c : cases) {
        auto out = mesh.ResampleLine(line, c.type);
        ASSERT_TRUE(out);
        ASSERT_EQ(out->size(), 5u);
        EXPECT_EQ((*out)[0].id, 7);
        EXPECT_EQ((*out)[4].id, 8);
        // Crossings at x = 1, 2, 3: the middle one is the segment's middle.
        EXPECT_EQ((*out)[1].id, c.ids[0]) << c.type;
        EXPECT_EQ((*out)[3].id, c.ids[1]) << c.type;
        EXPECT_EQ((*out)[1].flag.seg, c.ids[0]);
        EXPECT_NEAR((*out)[1].value, 10.0 + 10.0 / 6.0, 1e-12);
        EXPECT_NEAR((*out)[2].value, 15.0, 1e-12);
    }
    EXPECT_FALSE(mesh.ResampleLine({line[0]}, 0));
}

} // namespace

}  // namespace mesh_crossing_test
