#pragma once
// Crossing of polylines with the plane grid: every point where a polyline
// crosses a grid line is inserted and flagged, then the flagged line is
// walked cell by cell and traced onto the cell faces it runs along. Faces
// live in two ordered maps (faces on vertical and on horizontal grid lines)
// that several polylines may add to.

#include <cmath>
#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

template <class T>
struct CPoint2 {
    T x = 0, y = 0;
};

class CCoordMesh2 {
public:
    enum FlagKind : uint8_t { kVertex = 1, kCrossX = 2, kCrossY = 4 };
    enum FlagDir : uint8_t { kIncreasing = 0x40, kDecreasing = 0x80 };

    struct tagCrossFlg {
        uint8_t kind = kVertex;
        uint8_t dir = 0;
        int32_t k = 0;        // crossed grid line; 0 for a vertex
        double gx = 0, gy = 0;
        double dist = 0;      // metres from the segment's start vertex
        int32_t seg = 0;
        int32_t owner = -1;   // index of the flag this crossing coincides with
    };

    struct tagCrossFace {
        int32_t i = 0, j = 0;
        uint8_t isVertical = 0;
        uint8_t isNew = 1;
        uint8_t isFull = 0;
        int32_t seg = 0;
        double gx = 0, gy = 0, dist = 0;
        uint8_t side = 0;
        bool hasIntervals = false;
        std::vector<std::pair<double, double>> intervals; // sorted, disjoint

        void AddInterval(double lo, double hi);
        void Normalise();
    };

    struct tagCellPass {
        uint64_t entry = 0, exit = 0;
        tagCrossFace *face1 = nullptr, *face2 = nullptr, *face3 = nullptr;
        double len1 = 0, len2 = 0, len3 = 0;
    };

    struct RiverLineRecord {
        int32_t id;
        double value;
        double x, y;
    };

    struct tagLinePoint {
        int32_t id = 0;
        double value = 0;
        CPoint2<double> point;
        tagCrossFlg flag;
    };

    using FaceMap = std::map<uint64_t, std::unique_ptr<tagCrossFace>>;

    CCoordMesh2(double dxNew = 1, double dyNew = 1) { SetDxy(dxNew, dyNew); }
    void SetDxy(double dxNew, double dyNew)
    {
        dx = dxNew;
        invDx = 1.0 / dxNew;
        dy = dyNew;
        invDy = 1.0 / dyNew;
    }

    // Appends the points with every grid crossing inserted, and one flag per
    // output point; returns the number of points added.
    int CrossPolyline(const std::vector<CPoint2<double>> &points, std::vector<CPoint2<double>> &outPoints,
                      std::vector<tagCrossFlg> &outFlags, double tolerance) const;
    // The crossings of a river line, each attributed to one vertex; null
    // for a line of fewer than 2 points.
    std::unique_ptr<std::vector<tagLinePoint>> ResampleLine(const std::vector<RiverLineRecord> &line,
                                                            int type) const;
    // Creates the face maps, or empties them.
    void ClearCrossings();
    // Crosses and walks the polyline; only the face maps keep the outcome.
    void TracePolyline(const std::vector<CPoint2<double>> &points);

    static uint64_t FaceKey(int32_t i, int32_t j) { return ((uint64_t)(uint32_t)i << 32) | (uint32_t)j; }

    double dx = 1, invDx = 1, dy = 1, invDy = 1;
    std::unique_ptr<FaceMap> verticalFaces;
    std::unique_ptr<FaceMap> horizontalFaces;
};

namespace MeshCrossing {

// Direction code of a flag: 1 toward -x, 4 toward -y, 16 toward +x, 64 toward +y, else 0.
uint8_t DirectionCode(const CCoordMesh2::tagCrossFlg &f);
inline uint8_t Rot2(uint8_t x) { return (uint8_t)((x << 2) | (x >> 6)); }
inline uint8_t Rot4(uint8_t x) { return (uint8_t)((x << 4) | (x >> 4)); }

struct FaceOffset {
    int di, dj;
    bool isVertical;
};
// Face types: 2 entry, 1 exit, 4 right, 8 left; corner types 10 entry-left,
// 6 entry-right, 9 exit-left, 5 exit-right; all relative to travel c.
FaceOffset GetFaceOffset(uint8_t c, int type);
CCoordMesh2::tagCrossFace *GetOrCreateFace(CCoordMesh2 &mesh, uint8_t c, int32_t I, int32_t J, int faceType,
                                           uint8_t side);
double AddCornerInterval(CCoordMesh2::tagCrossFace *face, uint8_t c, int32_t I, int32_t J, int faceType,
                         int cornerType, double gx, double gy);
double AddSpanInterval(CCoordMesh2::tagCrossFace *face, uint8_t c, double ax, double ay, double bx, double by);
// One cell pass: entered at crossing prev travelling cPrev, left at i travelling d.
template <class PointAt, class FlagAt>
void HandleCell(CCoordMesh2 &mesh, PointAt &point, FlagAt &flag, size_t prev, uint8_t cPrev, size_t i, uint8_t d,
                std::vector<CCoordMesh2::tagCellPass> &passes);

} // namespace MeshCrossing

// Walks a flagged polyline of count points cell by cell; point(index) gives a
// CPoint2<double>, flag(index) a reference to its tagCrossFlg. The face maps
// must exist.
template <class PointAt, class FlagAt>
void MeshPolylineCrossing(CCoordMesh2 &mesh, PointAt point, FlagAt flag, size_t count,
                          std::vector<CCoordMesh2::tagCellPass> &passes)
{
    if (count < 2)
        return;
    size_t prev = 0;
    uint8_t cPrev = MeshCrossing::DirectionCode(flag(0));
    for (size_t i = 0; i + 1 < count; ++i) {
        const CCoordMesh2::tagCrossFlg &f = flag(i);
        if (f.kind == CCoordMesh2::kVertex)
            continue;
        if (f.owner != -1 && (f.owner == flag(prev).owner || (size_t)f.owner == prev))
            continue;
        const uint8_t d = MeshCrossing::DirectionCode(f);
        if (prev != 0)
            MeshCrossing::HandleCell(mesh, point, flag, prev, cPrev, i, d, passes);
        prev = i;
        cPrev = d;
    }
}

template <class PointAt, class FlagAt>
void MeshCrossing::HandleCell(CCoordMesh2 &mesh, PointAt &point, FlagAt &flag, size_t prev, uint8_t cPrev, size_t i,
                              uint8_t d, std::vector<CCoordMesh2::tagCellPass> &passes)
{
    using Face = CCoordMesh2::tagCrossFace;
    const CCoordMesh2::tagCrossFlg &fp = flag(prev);
    const CCoordMesh2::tagCrossFlg &fi = flag(i);
    int32_t I, J;
    if (fp.kind == CCoordMesh2::kCrossX) {
        I = fp.k;
        J = (int32_t)std::floor(fp.gy) + (cPrev == 16 ? 1 : 0);
    } else {
        I = (int32_t)std::floor(fp.gx) + (cPrev == 4 ? 1 : 0);
        J = fp.k;
    }
    const CPoint2<double> pp = point(prev), pi = point(i);

    int f;
    if (Rot4(d) == cPrev) {
        bool six;
        switch (cPrev) {
        case 4: six = pp.x >= pi.x; break;
        case 64: six = pp.x <= pi.x; break;
        case 1: six = pp.y <= pi.y; break;
        case 16: six = pp.y >= pi.y; break;
        default: six = false; break;
        }
        f = six ? 6 : 10;
    } else if (Rot4(d) == Rot2(cPrev)) {
        f = 4;
    } else if (d == cPrev) {
        f = 1;
    } else {
        f = 8;
    }

    CCoordMesh2::tagCellPass pass;
    pass.entry = prev;
    pass.exit = i;
    Face *face2From = nullptr;
    switch (f) {
    case 8:
        pass.face1 = GetOrCreateFace(mesh, cPrev, I, J, 2, 0);
        pass.len1 = AddCornerInterval(pass.face1, cPrev, I, J, 2, 10, fp.gx, fp.gy);
        pass.face2 = GetOrCreateFace(mesh, cPrev, I, J, 8, 1);
        pass.len2 = AddCornerInterval(pass.face2, cPrev, I, J, 8, 10, fi.gx, fi.gy);
        break;
    case 4:
        pass.face1 = GetOrCreateFace(mesh, cPrev, I, J, 2, 1);
        pass.len1 = AddCornerInterval(pass.face1, cPrev, I, J, 2, 6, fp.gx, fp.gy);
        pass.face2 = GetOrCreateFace(mesh, cPrev, I, J, 4, 1);
        pass.len2 = AddCornerInterval(pass.face2, cPrev, I, J, 4, 6, fi.gx, fi.gy);
        break;
    case 1: {
        // Area of the cell left of the line, in grid units.
        double area = 0;
        for (size_t m = prev; m < i; ++m) {
            const CCoordMesh2::tagCrossFlg &a = flag(m), &b = flag(m + 1);
            switch (cPrev) {
            case 64: area += (b.gy - a.gy) * ((a.gx - I) + (b.gx - I)) * 0.5; break;
            case 16: area += (b.gx - a.gx) * ((b.gy - J) + (a.gy - J)) * -0.5; break;
            case 4: area += (a.gy - b.gy) * ((b.gx - I) + (a.gx - I)) * -0.5; break;
            case 1: area += (a.gx - b.gx) * ((a.gy - J) + (b.gy - J)) * 0.5; break;
            default: break;
            }
        }
        if (area < 0.5) {
            pass.face1 = GetOrCreateFace(mesh, cPrev, I, J, 2, 0);
            pass.len1 = AddCornerInterval(pass.face1, cPrev, I, J, 2, 10, fp.gx, fp.gy);
            pass.face2 = GetOrCreateFace(mesh, cPrev, I, J, 8, 1);
            pass.face3 = GetOrCreateFace(mesh, cPrev, I, J, 1, 1);
            pass.len3 = AddCornerInterval(pass.face3, cPrev, I, J, 1, 9, fi.gx, fi.gy);
        } else {
            pass.face1 = GetOrCreateFace(mesh, cPrev, I, J, 2, 1);
            pass.len1 = AddCornerInterval(pass.face1, cPrev, I, J, 2, 6, fp.gx, fp.gy);
            pass.face2 = GetOrCreateFace(mesh, cPrev, I, J, 4, 1);
            pass.face3 = GetOrCreateFace(mesh, cPrev, I, J, 1, 0);
            pass.len3 = AddCornerInterval(pass.face3, cPrev, I, J, 1, 5, fi.gx, fi.gy);
        }
        pass.face2->isFull = 1;
        pass.len2 = 1.0;
        face2From = pass.face2;
        break;
    }
    default: // 6 and 10: the line leaves through its entry face
        pass.face1 = GetOrCreateFace(mesh, cPrev, I, J, 2, f == 6 ? 1 : 0);
        pass.len1 = AddSpanInterval(pass.face1, cPrev, fp.gx, fp.gy, fi.gx, fi.gy);
        break;
    }
    auto stamp = [](Face *face, const CCoordMesh2::tagCrossFlg &from) {
        face->seg = from.seg;
        face->gx = from.gx;
        face->gy = from.gy;
        face->dist = from.dist;
    };
    stamp(pass.face1, fp);
    if (pass.face2)
        stamp(pass.face2, face2From ? fp : fi);
    if (pass.face3)
        stamp(pass.face3, fi);
    passes.push_back(pass);
}
