// Crossing of polylines with the plane grid.
#include "plane/mesh_crossing.h"

#include <algorithm>
#include <cmath>

namespace {

using Flag = CCoordMesh2::tagCrossFlg;

// Finds where polylines cross the lines of a rectangular grid and records which stretches of the
// cell faces they cover. SegmentCrossings computes the crossings of one segment, and CrossPolyline
// and ResampleLine sort them by distance and place them between the vertices. TracePolyline hands
// the flagged line to the cell walk, which calls back into MeshCrossing to pick faces and add
// intervals to them. The faces live in the mesh's two maps, so ClearCrossings must create these
// before the first trace; later traces add to the faces already there.
int32_t Floor(double v) { return (int32_t)std::floor(v); }

// The crossings of the segment a -> b (grid coordinates ga, gb), unsorted:
// vertical grid lines first, then horizontal ones, each in increasing k.
void SegmentCrossings(const CCoordMesh2 &mesh, CPoint2<double> a, CPoint2<double> b, int32_t seg,
                      std::vector<Flag> &out)
{
    const double gxa = a.x * mesh.invDx, gya = a.y * mesh.invDy;
    const double gxb = b.x * mesh.invDx, gyb = b.y * mesh.invDy;
    const int32_t L = Floor(gxa), K = Floor(gxb), J = Floor(gya), I = Floor(gyb);
    if (L != K) {
        const double s = (b.y - a.y) / (b.x - a.x);
        // The range is half open: a point exactly on a grid line belongs to the cell above it.
        // Going from 0.4 to 2.3 gives k = 1 and 2, from 0.5 to 1.0 gives k = 1, and from 1.0 on to
        // 1.5 gives nothing, so a line through a vertex is not crossed twice when the polyline
        // goes straight on.
        for (int32_t k = std::min(L, K) + 1; k <= std::max(L, K); ++k) {
            Flag f;
            f.kind = CCoordMesh2::kCrossX;
            f.dir = L < K ? CCoordMesh2::kIncreasing : CCoordMesh2::kDecreasing;
            f.k = k;
            f.gx = k;
            // Signed metres along x to the grid line. With dx = dy = 2, a = (1, 1) and b = (5, 3),
            // line k = 1 gives d = 1, gy = 1 * 0.5 / 2 + 0.5 = 0.75 and dist of about 1.118.
            const double d = (k - gxa) * mesh.dx;
            f.gy = d * s / mesh.dy + gya;
            f.dist = std::sqrt(d * d + (d * s) * (d * s));
            f.seg = seg;
            out.push_back(f);
        }
    }
    if (J != I) {
        // Differing floors imply differing y, so this never divides by zero; a vertical segment
        // just gives t = 0.
        const double t = (b.x - a.x) / (b.y - a.y);
        for (int32_t k = std::min(J, I) + 1; k <= std::max(J, I); ++k) {
            Flag f;
            f.kind = CCoordMesh2::kCrossY;
            f.dir = J < I ? CCoordMesh2::kIncreasing : CCoordMesh2::kDecreasing;
            f.k = k;
            f.gy = k;
            const double d = (k - gya) * mesh.dy;
            f.gx = d * t / mesh.dx + gxa;
            f.dist = std::sqrt(d * d + (d * t) * (d * t));
            f.seg = seg;
            out.push_back(f);
        }
    }
}

// Leaves dir, k and dist at 0 and owner at -1. The meaning of seg is the caller's: a point index
// in CrossPolyline, a record id in ResampleLine.
Flag VertexFlag(const CCoordMesh2 &mesh, CPoint2<double> p, int32_t seg)
{
    Flag f;
    f.kind = CCoordMesh2::kVertex;
    f.gx = p.x * mesh.invDx;
    f.gy = p.y * mesh.invDy;
    f.seg = seg;
    return f;
}

bool ByDist(const Flag &a, const Flag &b) { return a.dist < b.dist; }

} // namespace

int CCoordMesh2::CrossPolyline(const std::vector<CPoint2<double>> &points, std::vector<CPoint2<double>> &outPoints,
                               std::vector<tagCrossFlg> &outFlags, double tolerance) const
{
    const size_t n = points.size();
    if (n < 2)
        return 0;
    const size_t before = outFlags.size();
    std::vector<Flag> cross;
    for (size_t j = 0; j + 1 < n; ++j) {
        const CPoint2<double> a = points[j], b = points[j + 1];
        outPoints.push_back(a);
        outFlags.push_back(VertexFlag(*this, a, (int32_t)j));
        // Index of the segment's first crossing, as the start vertex has just been pushed.
        // Crossing m will land at count + m and the end vertex at count + M, which the owner
        // indices below rely on.
        const int32_t count = (int32_t)outFlags.size();
        cross.clear();
        SegmentCrossings(*this, a, b, (int32_t)j, cross);
        const int32_t M = (int32_t)cross.size();
        if (M == 0)
            continue;
        // For equal distances the stable sort keeps a vertical line's crossing ahead of a
        // horizontal one's.
        std::stable_sort(cross.begin(), cross.end(), ByDist);
        const double G = std::hypot(b.x - a.x, b.y - a.y);
        int32_t last = 0;
        for (int32_t m = 0; m < M; ++m) {
            Flag &f = cross[m];
            // Compares with the last crossing that stood alone, not with the direct predecessor,
            // so a chain of close crossings cannot drift. With tolerance 0.1 and distances 1.00,
            // 1.05 and 1.12, the second is owned by the first, while the third stands alone.
            if (m > 0 && f.dist - cross[last].dist < tolerance)
                f.owner = count + last;
            else if (f.dist < tolerance)
                f.owner = count;
            else if (G - f.dist < tolerance)
                f.owner = count + M;
            else
                last = m;
        }
        for (const Flag &f : cross) {
            outPoints.push_back({f.gx * dx, f.gy * dy});
            outFlags.push_back(f);
        }
    }
    // Each segment adds only its start vertex, so the final point is still due.
    outPoints.push_back(points[n - 1]);
    outFlags.push_back(VertexFlag(*this, points[n - 1], (int32_t)(n - 1)));
    return (int)(outFlags.size() - before) - (int)n;
}

std::unique_ptr<std::vector<CCoordMesh2::tagLinePoint>>
CCoordMesh2::ResampleLine(const std::vector<RiverLineRecord> &line, int type) const
{
    const size_t n = line.size();
    if (n < 2)
        return nullptr;
    auto out = std::make_unique<std::vector<tagLinePoint>>();
    auto vertex = [&](const RiverLineRecord &r) {
        tagLinePoint p;
        p.id = r.id;
        p.value = r.value;
        p.point = {r.x, r.y};
        p.flag = VertexFlag(*this, p.point, r.id);
        return p;
    };
    std::vector<Flag> cross;
    for (size_t s = 0; s + 1 < n; ++s) {
        const RiverLineRecord &a = line[s], &b = line[s + 1];
        out->push_back(vertex(a));
        const size_t start = out->size();
        cross.clear();
        SegmentCrossings(*this, {a.x, a.y}, {b.x, b.y}, 0, cross);
        // The start vertex (dist 0) sorts first: a stable sort of the
        // crossings alone keeps the same order.
        std::stable_sort(cross.begin(), cross.end(), ByDist);
        const double gxa = a.x * invDx, gya = a.y * invDy, gxb = b.x * invDx, gyb = b.y * invDy;
        for (Flag f : cross) {
            const RiverLineRecord *owner;
            if (type == 1) {
                owner = &a;
            } else if (type == 2) {
                owner = &b;
            } else {
                // Measures along the crossed axis, where the two ends are sure to differ. A
                // crossing exactly halfway goes to the start vertex.
                const double frac = f.kind == kCrossX ? (f.gx - gxa) / (gxb - gxa) : (f.gy - gya) / (gyb - gya);
                owner = frac > 0.5 ? &b : &a;
            }
            f.seg = owner->id;
            f.owner = -1;
            tagLinePoint p;
            p.id = owner->id;
            p.value = owner->value;
            p.point = {f.gx * dx, f.gy * dy};
            p.flag = f;
            out->push_back(p);
        }
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        const double slope = length > 0 ? (b.value - a.value) / length : 0.0;
        // Only the crossings of this segment are interpolated; vertices keep their own values.
        // From 10 to 14 over 8 m, a crossing at 2 m gets 11. The owner therefore decides the id,
        // not the value.
        for (size_t k = start; k < out->size(); ++k)
            (*out)[k].value = a.value + slope * (*out)[k].flag.dist;
    }
    out->push_back(vertex(line[n - 1]));
    return out;
}

// Emptying a map destroys its faces, so face pointers kept in earlier cell passes must not be used
// afterwards.
void CCoordMesh2::ClearCrossings()
{
    if (!verticalFaces)
        verticalFaces = std::make_unique<FaceMap>();
    else
        verticalFaces->clear();
    if (!horizontalFaces)
        horizontalFaces = std::make_unique<FaceMap>();
    else
        horizontalFaces->clear();
}

void CCoordMesh2::TracePolyline(const std::vector<CPoint2<double>> &points)
{
    std::vector<CPoint2<double>> pts;
    std::vector<tagCrossFlg> flags;
    CrossPolyline(points, pts, flags, (double)1e-6f);
    std::vector<tagCellPass> passes;
    // The flag accessor spells out its reference return type because the walk keeps references to
    // the flags; points may be returned by value.
    MeshPolylineCrossing(
        *this, [&](size_t k) { return pts[k]; }, [&](size_t k) -> tagCrossFlg & { return flags[k]; }, flags.size(),
        passes);
}

// ---------------------------------------------------------------------------
// Face intervals

void CCoordMesh2::tagCrossFace::Normalise()
{
    // The walk can mark a face full without giving it intervals; returning here keeps that mark
    // from being reset below.
    if (!hasIntervals)
        return;
    if (intervals.size() >= 2) {
        std::vector<std::pair<double, double>> merged;
        for (const auto &iv : intervals) {
            // Needs the intervals in ascending order. Gaps of up to 0.01 are closed: [0, 0.4] and
            // [0.405, 1] become [0, 1], which then counts as full.
            if (!merged.empty() && iv.first - merged.back().second <= 0.01)
                merged.back().second = std::max(merged.back().second, iv.second);
            else
                merged.push_back(iv);
        }
        intervals.swap(merged);
    }
    isFull = (intervals.size() == 1 && intervals[0].second - intervals[0].first > 0.99) ? 1 : 0;
}

void CCoordMesh2::tagCrossFace::AddInterval(double lo, double hi)
{
    // Drops slivers and reversed ranges, and a full face has nothing left to gain.
    if (hi - lo < (double)1e-6f || isFull)
        return;
    Normalise();
    if (isFull)
        return;
    hasIntervals = true;
    // Union with every stored interval it touches.
    std::vector<std::pair<double, double>> out;
    bool placed = false;
    // One pass keeps the list sorted and disjoint. Adding [0.1, 0.3] to [0, 0.2] and [0.5, 0.7]
    // widens the new range to [0, 0.3], which is stored just before [0.5, 0.7].
    for (const auto &iv : intervals) {
        if (iv.second < lo) {
            out.push_back(iv);
        } else if (iv.first > hi) {
            if (!placed)
                out.push_back({lo, hi}), placed = true;
            out.push_back(iv);
        } else {
            lo = std::min(lo, iv.first);
            hi = std::max(hi, iv.second);
        }
    }
    if (!placed)
        out.push_back({lo, hi});
    intervals.swap(out);
    Normalise();
}

// ---------------------------------------------------------------------------
// Walk operations

namespace MeshCrossing {

// The codes lie two bits apart, so Rot2 turns a direction a quarter counterclockwise and Rot4
// reverses it.
uint8_t DirectionCode(const CCoordMesh2::tagCrossFlg &f)
{
    if (f.kind == CCoordMesh2::kCrossX)
        return f.dir == CCoordMesh2::kDecreasing ? 1 : f.dir == CCoordMesh2::kIncreasing ? 16 : 0;
    if (f.kind == CCoordMesh2::kCrossY)
        return f.dir == CCoordMesh2::kDecreasing ? 4 : f.dir == CCoordMesh2::kIncreasing ? 64 : 0;
    return 0;
}

// Offsets count from the entry-left corner of the cell, hence the row of zeros. A face is named by
// its lower or left end: travelling +x from node (3, 3), the entry face is the vertical one at (3,
// 2).
FaceOffset GetFaceOffset(uint8_t c, int type)
{
    // Rows: entry, exit, left, right, entry-left, entry-right, exit-left,
    // exit-right; columns: travel -x, -y, +x, +y.
    static const FaceOffset table[8][4] = {
        {{0, 0, true}, {-1, 0, false}, {0, -1, true}, {0, 0, false}},
        {{-1, 0, true}, {-1, -1, false}, {1, -1, true}, {0, 1, false}},
        {{-1, 0, false}, {0, -1, true}, {0, 0, false}, {0, 0, true}},
        {{-1, 1, false}, {-1, -1, true}, {0, -1, false}, {1, 0, true}},
        {{0, 0, false}, {0, 0, false}, {0, 0, false}, {0, 0, false}},
        {{0, 1, false}, {-1, 0, false}, {0, -1, false}, {1, 0, false}},
        {{-1, 0, false}, {0, -1, false}, {1, 0, false}, {0, 1, false}},
        {{-1, 1, false}, {-1, -1, false}, {1, -1, false}, {1, 1, false}},
    };
    int row;
    switch (type) {
    case 2: row = 0; break;
    case 1: row = 1; break;
    case 8: row = 2; break;
    case 4: row = 3; break;
    case 10: row = 4; break;
    case 6: row = 5; break;
    case 9: row = 6; break;
    case 5: row = 7; break;
    default: return {0, 0, false};
    }
    int col;
    switch (c) {
    case 1: col = 0; break;
    case 4: col = 1; break;
    case 16: col = 2; break;
    case 64: col = 3; break;
    default: return {0, 0, false};
    }
    return table[row][col];
}

CCoordMesh2::tagCrossFace *GetOrCreateFace(CCoordMesh2 &mesh, uint8_t c, int32_t I, int32_t J, int faceType,
                                           uint8_t side)
{
    const FaceOffset o = GetFaceOffset(c, faceType);
    const int32_t fi = I + o.di, fj = J + o.dj;
    CCoordMesh2::FaceMap &map = o.isVertical ? *mesh.verticalFaces : *mesh.horizontalFaces;
    auto &slot = map[CCoordMesh2::FaceKey(fi, fj)];
    // An existing face comes back unchanged, so its side stays as the first caller set it.
    if (slot)
        return slot.get();
    const bool entryExit = faceType == 2 || faceType == 1;
    bool invert;
    // The side is given relative to travel, and opposite directions store opposite bits. Side 0 on
    // an entry face is stored as 1 when travelling +x and as 0 when travelling -x.
    switch (c) {
    case 64: invert = false; break;
    case 4: invert = true; break;
    case 1: invert = !entryExit; break;
    case 16: invert = entryExit; break;
    default: invert = true; break;
    }
    slot = std::make_unique<CCoordMesh2::tagCrossFace>();
    slot->i = fi;
    slot->j = fj;
    slot->isVertical = o.isVertical ? 1 : 0;
    slot->side = invert ? (uint8_t)(side ? 0 : 1) : side;
    return slot.get();
}

double AddCornerInterval(CCoordMesh2::tagCrossFace *face, uint8_t c, int32_t I, int32_t J, int faceType,
                         int cornerType, double gx, double gy)
{
    const FaceOffset corner = GetFaceOffset(c, cornerType);
    const bool vertical = GetFaceOffset(c, faceType).isVertical;
    // Intervals use absolute grid coordinates along the face. Entering in +x at gy = 2.4 with J =
    // 3, the entry-left corner gives [2.4, 3] and a length of 0.6, returned even if the face
    // ignores the interval.
    const double a = vertical ? gy : gx;
    const double b = vertical ? (double)(J + corner.dj) : (double)(I + corner.di);
    const double lo = std::min(a, b), hi = std::max(a, b);
    face->AddInterval(lo, hi);
    return hi - lo;
}

// For a line that leaves through its entry face: the stretch between both crossings is covered,
// without reaching a corner.
double AddSpanInterval(CCoordMesh2::tagCrossFace *face, uint8_t c, double ax, double ay, double bx, double by)
{
    const bool vertical = GetFaceOffset(c, 2).isVertical;
    const double a = vertical ? ay : ax, b = vertical ? by : bx;
    const double lo = std::min(a, b), hi = std::max(a, b);
    face->AddInterval(lo, hi);
    return hi - lo;
}

} // namespace MeshCrossing
