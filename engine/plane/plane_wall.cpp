// Plane walls: closed cell faces along a polyline, overtopped by a weir law.
#include <algorithm>
#include <cmath>

#include "core/callbacks.h"
#include "plane/mesh_crossing.h"
#include "plane/plane_bcond.h"
#include "plane/plane_sim.h"

namespace PlaneTwoBCond {

using namespace PlaneTwo;

void CWall::Prepare()
{
    unit->Touch();
    reach = isVertical ? ReachOf(cell, diagonal) : ReachOf(cell, true);
    // The face lies on the west (vertical) or south side of the cell. The cell is an interior one,
    // so the index stays inside the unit and at most reaches the halo.
    otherCell = isVertical ? cell - 1 : cell - 32;
    // A crest below the ground on either side would let water pass under the bed, so the highest
    // of the three counts.
    effectiveCrest = std::max({crest, unit->glev[cell], unit->glev[otherCell]});
}

// Disabling stops the overtopping only; the face itself stays closed, as CloseFace cleared its
// valid flag.
void CWall::CheckCells()
{
    if (!unit->validS[cell] || !unit->validS[otherCell])
        enabled = false;
}

void CWall::BeforeStep()
{
    const float etaC = unit->wlev[cell], etaO = unit->wlev[otherCell];
    const bool cellHigher = etaC > etaO;
    const float hi = std::max(etaC, etaO), lo = std::min(etaC, etaO);
    const uint8_t hiWet = unit->wetFlag[cellHigher ? cell : otherCell];
    const uint8_t loWet = unit->wetFlag[cellHigher ? otherCell : cell];
    const float z = effectiveCrest;
    // Past this point h1 is above zero and hi is above lo, which keeps both square roots below
    // real.
    if (z >= hi || !hiWet || hi == lo)
        return;
    const float h1 = hi - z;
    // Negative when the lower level is under the crest; the test below then picks free flow.
    const float h2 = loWet ? lo - z : 0.0f;
    float coef, head;
    // Drowned flow once h2 reaches two thirds of h1, free flow below that; the two laws give
    // nearly the same rate at the switch. With h1 = 1, h2 = 0.5 is free and gives 1.55, while h2 =
    // 0.84 is drowned and gives 4.03 * 0.4 * 0.84, about 1.35.
    if (1.5f * h2 >= h1) {
        coef = 4.03f * std::sqrt(h1 - h2);
        head = h2;
    } else {
        coef = 1.55f * std::sqrt(h1);
        head = h1;
    }
    if (!cellHigher)
        coef = -coef;
    const float q = -(head * coef);
    if (q == 0.0f)
        return;
    SetCell(*unit, cell, isVertical ? Array::CurU : Array::CurV, coef, reach);
    SetCell(*unit, cell, isVertical ? Array::CurQx : Array::CurQy, q, reach);
}

namespace {

// Closes the U (vertical) or V face of cell (i, j) with a wall; nothing when
// the face is closed already.
void CloseFace(CPlaneTwoSim &plane, int32_t i, int32_t j, bool vertical, float crest, bool touchEdges)
{
    CPlaneTwoSimUnit *u = plane.GetOrCreateUnit(PlaneTwoUnitUid(i, j));
    const int32_t c = PlaneTwoCellIndexInUnit(i, j);
    // A reference into the unit's array, so clearing it below closes the face itself.
    uint8_t &valid = vertical ? u->validU[c] : u->validV[c];
    // The first wall on a face wins: a later one is dropped along with its crest.
    if (valid == 0)
        return;
    plane.cellsChanged = true;
    valid = 0;
    u->Touch();
    auto wall = std::make_unique<CWall>();
    wall->i = i;
    wall->j = j;
    wall->isVertical = vertical;
    wall->crest = crest;
    wall->diagonal = plane.LinksDiagonals();
    plane.RegisterBCond(std::move(wall));
    const double x0 = i * plane.dxD, y0 = j * plane.dyD;
    if (vertical)
        Flowcore::DrawLine(x0, y0, x0, (j + 1) * plane.dyD, 0x505050);
    else
        Flowcore::DrawLine(x0, y0, (i + 1) * plane.dxD, y0, 0x505050);
    if (touchEdges)
        plane.TouchEdgeNeighbours(u->uid, PlaneTwoEdgeFlags(c));
}

// v is in cells. Both ends of the fraction are tested because a node may come out just below its
// whole number, as 2.999995 does.
bool OnNode(double v)
{
    const double f = v - std::floor(v);
    return f < 1e-5 || f > 0.99999;
}

// Rounds halves up, also for negative values; truncating 2.999995 would give node 2 instead of 3.
int32_t NearestNode(double v)
{
    const double fl = std::floor(v);
    return (int32_t)fl + (v - fl >= 0.5 ? 1 : 0);
}

} // namespace

// Points are x, y, crest height triples. The result is the number of boundary conditions the plane
// now holds, not the index of a wall.
int32_t AddWall(CPlaneTwoSim &plane, const double *points, int32_t count)
{
    CCoordMesh2 &mesh = plane.Mesh();
    // Creates the face maps on first use; the loop over them below dereferences both.
    if (!mesh.verticalFaces)
        mesh.ClearCrossings();
    if (!points || count <= 0)
        return (int32_t)plane.bconds.size();
    bool nodes = true;
    for (int32_t k = 0; k < count; ++k)
        nodes = nodes && OnNode(points[3 * k] * plane.invDxD) && OnNode(points[3 * k + 1] * plane.invDyD);

    // With every point on a node the faces are known without tracing. Each segment closes one
    // face, so successive points are expected to be neighbouring nodes.
    if (nodes) {
        for (int32_t k = 0; k + 1 < count; ++k) {
            const int32_t i0 = NearestNode(points[3 * k] * plane.invDxD);
            const int32_t j0 = NearestNode(points[3 * k + 1] * plane.invDyD);
            const int32_t i1 = NearestNode(points[3 * k + 3] * plane.invDxD);
            const int32_t j1 = NearestNode(points[3 * k + 4] * plane.invDyD);
            // A repeated node names no face.
            if (i0 == i1 && j0 == j1)
                continue;
            // The height of the segment's first point holds for the whole face.
            const float crest = (float)points[3 * k + 2];
            // A face is named by its lower node, so direction does not matter: j from 5 to 4
            // closes face 4.
            if (j0 != j1)
                CloseFace(plane, i0, std::min(j0, j1), true, crest, false);
            else
                CloseFace(plane, std::min(i0, i1), j0, false, crest, false);
        }
        return (int32_t)plane.bconds.size();
    }

    std::vector<CPoint2<double>> line(count);
    for (int32_t k = 0; k < count; ++k)
        line[k] = {points[3 * k], points[3 * k + 1]};
    mesh.TracePolyline(line);
    for (CCoordMesh2::FaceMap *map : {mesh.verticalFaces.get(), mesh.horizontalFaces.get()}) {
        for (auto &[key, face] : *map) {
            // The maps outlive this call and may hold faces of earlier lines. Only faces the line
            // covers fully and that are still marked new get a wall.
            if (!face->isFull || !face->isNew)
                continue;
            // Cleared so that the next AddWall on this mesh does not take the face again.
            face->isNew = 0;
            const int32_t e = face->seg;
            float crest;
            // The upper bound matters because the height of point e + 1 is read as well.
            if (e >= 0 && e + 1 < count) {
                const double zE = points[3 * e + 2], zN = points[3 * e + 5];
                const double len = std::hypot(points[3 * e + 3] - points[3 * e], points[3 * e + 4] - points[3 * e + 1]);
                // Linear between the heights of the segment's two ends: 2 and 4 over a length of
                // 10, with dist 2.5, give 2.5. A segment of no length takes its first height,
                // avoiding a division by zero.
                crest = (float)(len > 0 ? zE + (zN - zE) * face->dist / len : zE);
            } else {
                // A face another user of the mesh left behind.
                crest = (float)points[3 * std::clamp(e, 0, count - 1) + 2];
            }
            CloseFace(plane, face->i, face->j, face->isVertical != 0, crest, true);
        }
    }
    return (int32_t)plane.bconds.size();
}

} // namespace PlaneTwoBCond
