// Set-up of the plane-river connection: river lines, bank-line and face
// units, closed river ends and the plane cells under the river.
#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_set>

#include "conn/pr_conn.h"
#include "core/callbacks.h"
#include "plane/plane_sim.h"
#include "plane/plane_unit.h"
#include "river/river_sim.h"

namespace Flowcore {

using MeshCrossing::Rot2;
using MeshCrossing::Rot4;
using Rec = CCoordMesh2::RiverLineRecord;
using LinePoint = CCoordMesh2::tagLinePoint;

namespace {

// The four directions of travel are single bits: 64 is +y, 16 is +x, 4 is -y and 1 is -x, as the
// table in GetBankNeighbour shows. Moving them two bits down is a quarter turn to the right:
// RotM2(64) = 16, and RotM2(1) wraps round to 64.
uint8_t RotM2(uint8_t x) { return (uint8_t)((x >> 2) | (x << 6)); }

bool IsVertex(const LinePoint &p) { return p.flag.kind == CCoordMesh2::kVertex; }

// Face type of a cell entered travelling e at a and left travelling d at b.
int FaceType(uint8_t e, uint8_t d, CPoint2<double> a, CPoint2<double> b)
{
    // The line leaves by the side it came in on, so the two points tell which way it bent back.
    // Going 4 (-y), in at x = 7 and out at x = 3 is a bend to the right, type 6; in at 3 and out
    // at 7 is a bend to the left, type 10.
    if (Rot4(d) == e) {
        bool six;
        switch (e) {
        case 4: six = a.x >= b.x; break;
        case 64: six = a.x <= b.x; break;
        case 1: six = a.y <= b.y; break;
        case 16: six = a.y >= b.y; break;
        default: six = false; break;
        }
        return six ? 6 : 10;
    }
    if (Rot4(d) == Rot2(e))
        return 4;
    if (d == e)
        return 1;
    return 8;
}

struct Offset {
    int di, dj;
    bool made;
};

// Picks the plane cell a piece of bank faces, as an offset from the cell the bank runs through.
// Each row takes the plane to be on the right hand, so callers must walk the bank that way round.
// t is the middle of the piece as a share of the cell's stretch; it matters only where the plane
// lies on several sides.
Offset GetBankNeighbour(uint8_t e, int f, float t)
{
    struct Row {
        uint8_t e;
        // Steps to the right, ahead and to the left, then the diagonal cell behind on the right
        // and the cell straight behind. An e without a row, such as 0, makes no unit.
        int r[2], a[2], l[2], f4[2], f6[2];
    };
    static const Row rows[] = {
        {64, {1, 0}, {0, 1}, {-1, 0}, {1, -1}, {0, -1}},
        {1, {0, 1}, {-1, 0}, {0, -1}, {1, 1}, {1, 0}},
        {4, {-1, 0}, {0, -1}, {1, 0}, {-1, 1}, {0, 1}},
        {16, {0, -1}, {1, 0}, {0, 1}, {-1, -1}, {-1, 0}},
    };
    const Row *row = nullptr;
    for (const Row &r : rows)
        if (r.e == e)
            row = &r;
    if (!row)
        return {0, 0, false};
    switch (f) {
    case 1: return {row->r[0], row->r[1], true};
    case 4: return {row->f4[0], row->f4[1], true};
    case 6: return {row->f6[0], row->f6[1], false};
    // Round a left turn the first half of the stretch faces right and the second half ahead; round
    // a bend back to the left the thirds face right, ahead and left. A piece with t = 0.5
    // therefore goes right in type 8 but ahead in type 10.
    case 8: return t <= 0.5f ? Offset{row->r[0], row->r[1], true} : Offset{row->a[0], row->a[1], true};
    case 10: {
        const float third = 1.0f / 3.0f, twoThirds = 2.0f / 3.0f;
        if (t < third)
            return {row->r[0], row->r[1], true};
        if (t < twoThirds)
            return {row->a[0], row->a[1], true};
        return {row->l[0], row->l[1], true};
    }
    default: return {0, 0, false};
    }
}

} // namespace

// Lays out a line by river distance: a record for each point of line, the optional half-way
// points, grid points in between and an extension at either end. Point k of line belongs to
// river->distances[k], and the grid must be in rising order, since g runs through it once.
std::vector<Rec> CPRConn::BuildRiverLine(const std::vector<CPoint2<double>> &line, const std::vector<Rec> *grid,
                                         bool midpoints) const
{
    std::vector<Rec> out;
    const int n = (int)line.size();
    if (n == 0)
        return out;
    const std::vector<double> &s = river->distances;
    size_t g = 0;
    const size_t gn = grid ? grid->size() : 0;
    // Grid points ahead of the first section enter with id -1 and those past the last with n,
    // which tells them from real river cells. Any within 0.01 of the end section would double it
    // and stay out.
    for (; g < gn && (*grid)[g].value < s[0]; ++g)
        if (std::fabs((*grid)[g].value - s[0]) >= 0.01)
            out.push_back({-1, (*grid)[g].value, (*grid)[g].x, (*grid)[g].y});
    for (int k = 0; k + 1 < n; ++k) {
        out.push_back({k, s[k], line[k].x, line[k].y});
        const double mid = (s[k] + s[k + 1]) / 2;
        if (midpoints)
            out.push_back({k, mid, (line[k].x + line[k + 1].x) / 2, (line[k].y + line[k + 1].y) / 2});
        // A grid point takes the number of the nearer section: between sections at 0 and 100 a
        // point at 60 gets k + 1, and one at 50 gets k. A point exactly on section k is skipped,
        // because the section has its own record.
        for (; g < gn && (*grid)[g].value < s[k + 1]; ++g) {
            const Rec &r = (*grid)[g];
            if (r.value >= s[k] && r.value != s[k])
                out.push_back({r.value > mid ? k + 1 : k, r.value, r.x, r.y});
        }
    }
    out.push_back({n - 1, s[n - 1], line[n - 1].x, line[n - 1].y});
    for (; g < gn; ++g)
        if (std::fabs((*grid)[g].value - out.back().value) >= 0.01)
            out.push_back({n, (*grid)[g].value, (*grid)[g].x, (*grid)[g].y});
    std::stable_sort(out.begin(), out.end(), [](const Rec &a, const Rec &b) { return a.value < b.value; });

    // The ends are drawn out straight by two cell widths, so that BuildUnitsByBankLine has some
    // line beyond the end sections on which to look for a cell edge. With a at 0, b at 10 and ext
    // = 4 the new record has distance -4 and f = 1.4, measured from b.
    const double ext = 2 * plane->dxD;
    auto extend = [&](const Rec &a, const Rec &b) {
        Rec r = a;
        // Two records at one distance give no scale to extend by; the plain copy avoids a division
        // by zero.
        if (a.value == b.value)
            return r;
        r.value = a.value - b.value > 0 ? a.value + ext : a.value - ext;
        const double f = std::fabs(ext / (a.value - b.value)) + 1;
        r.x = (a.x - b.x) * f + b.x;
        r.y = (a.y - b.y) * f + b.y;
        return r;
    };
    if (out.size() >= 2) {
        const Rec head = extend(out[0], out[1]);
        const Rec tail = extend(out[out.size() - 1], out[out.size() - 2]);
        out.insert(out.begin(), head);
        out.push_back(tail);
    }

    // Drop points too close to a neighbour or to a section.
    double prev = out[0].value;
    double cur = s[0], prevSec = s[0];
    int sec = 0;
    for (size_t k = 1; k < out.size(); ++k) {
        Rec &r = out[k];
        // Moving on by one section per record is enough, because each section has a record of its
        // own in out.
        if (r.value > cur && sec < n - 1) {
            ++sec;
            prevSec = cur;
            cur = s[sec];
        }
        // Records on a section are kept whatever lies near them: the bank walk later looks up the
        // first and last distances by exact equality.
        if (r.value == cur)
            continue;
        if (r.value - prev < 0.01 || r.value - prevSec < 0.01 || std::fabs(cur - r.value) < 0.01)
            r.id = -2;
        // prev follows dropped points too, so a dense run is measured from point to point: of
        // 5.000, 5.006 and 5.012 only the first stays, though the third is 0.012 away from it.
        prev = r.value;
    }
    out.erase(std::remove_if(out.begin(), out.end(), [](const Rec &r) { return r.id == -2; }), out.end());
    return out;
}

// Makes the units for the stretch of bank inside one plane cell, R[0] to R[count], so R must hold
// count + 1 points. Past the span check the cell is closed and noted in bankCells even if no piece
// gives a unit. Pieces joined to the previous unit are not counted in the result.
int CPRConn::CreateBankCellUnits(uint8_t e, int f, int count, uint8_t side, const LinePoint *R)
{
    const float span = (float)std::fabs(R[count].value - R[0].value);
    if (span < 0.01f)
        return 0;
    const float invSpan = 1.0f / span;
    // The middle of the stretch lies inside the cell, whereas its end points can sit on an edge
    // and be floored into a neighbour.
    const int32_t i = (int32_t)std::floor((R[0].point.x + R[count].point.x) / 2 * plane->invDxD);
    const int32_t j = (int32_t)std::floor((R[0].point.y + R[count].point.y) / 2 * plane->invDyD);
    // Each bit is a direction in which the river area ends at this cell. Going 64 (+y) straight
    // through gives RotM2(64) = 16: the plane is at +x, and the row scan of FillRiverArea may end
    // a run here. Types 8 and 10 leave 0, so they bound no run unless another entry for the same
    // cell adds bits.
    uint8_t mask = 0;
    if (f == 1)
        mask = RotM2(e);
    else if (f == 4)
        mask = Rot4(e) | RotM2(e);
    else if (f == 6)
        mask = Rot4(e) | RotM2(e) | Rot2(e);
    bankCells.push_back({i, j, mask, (uint8_t)(side == 1 ? 4 : 8)});
    CloseCell(i, j);

    const int32_t n = river->CellCount();
    int made = 0;
    for (int k = 0; k < count; ++k) {
        const float len = (float)std::fabs(R[k + 1].value - R[k].value);
        if (len < 0.01f)
            continue;
        // A piece from 4 to 6 in a stretch from 0 to 10 gives t = 0.5. The absolute values are
        // needed because distances fall along the left bank, which is walked backwards.
        const float t = std::clamp(invSpan * (len / 2 + (float)std::fabs(R[k].value - R[0].value)), 0.0f, 1.0f);
        const Offset off = GetBankNeighbour(e, f, t);
        if (!off.made)
            continue;
        const int32_t pi = i + off.di, pj = j + off.dj;
        // Points beyond the river's ends can carry -1 or n; they count towards the end cells.
        const int32_t cellNo = std::clamp(R[k].id, 0, n - 1);
        // Successive pieces of one river cell and bank are joined into one longer unit while that
        // unit is out of the domain and the faced cell has code bit 8. Units in the domain are not
        // lengthened, since each exchanges with a plane cell of its own.
        if (!units.empty()) {
            CPRConnUnit &last = *units.back();
            int32_t c;
            PlaneTwo::CPlaneTwoSimUnit *pu = plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(pi, pj));
            c = PlaneTwo::PlaneTwoCellIndexInUnit(pi, pj);
            if (last.river == river && last.riverCell == cellNo && last.isRight == (side == 1 ? 1 : 0) &&
                !last.inDomain && (pu->cellCode[c] & 8)) {
                last.length += len;
                last.openLength = last.length;
                continue;
            }
        }
        const RiverOne::CRiverTraverse *sec = river->Section(cellNo);
        const RiverOne::MapPoint bp = !enableRiverWidth ? sec->GetCenterPoint()
                                              : (side == 0 ? sec->GetBankPoint1() : sec->GetBankPoint2());
        auto u = std::make_unique<CPRConnUnit>();
        // The start is the smaller distance of the piece: its far end on the left bank, walked
        // against the distances, and its near end on the right bank.
        u->Construct(*this, unitCounter++, cellNo, side == 1 ? 1 : 0, side == 0 ? R[k + 1].value : R[k].value, pi,
                     pj, len, off.di, off.dj, {bp.x, bp.y}, {pi * plane->dxD, pj * plane->dyD});
        if (sec->IsSideOverFlowThetaMode() != 0) {
            const float theta = sec->GetSideOverFlowTheta();
            if (off.di != 0 || off.dj != 0) {
                // SetFlowDirection reads passAngle, so the angle of the walk must be set before
                // the call. passFraction is the piece's share of the stretch, by which Exchange
                // weights what it adds to the borders: 2.5 out of 10 gives 0.25.
                u->passAngle =
                    (float)std::atan2(R[k + 1].point.y - R[k].point.y, R[k + 1].point.x - R[k].point.x);
                u->passFraction = invSpan * u->length;
                u->SetFlowDirection(theta);
                const double cx = (pi + 0.5) * plane->dxD, cy = (pj + 0.5) * plane->dyD;
                DrawLine(cx, cy, cx + u->dirX * 0.5 * plane->dxD, cy + u->dirY * 0.5 * plane->dyD, 0);
                DrawLine(bp.x, bp.y, bp.x + u->dirX * plane->dxD, bp.y + u->dirY * plane->dyD, 0);
            }
        }
        units.push_back(std::move(u));
        ++made;
    }
    return made;
}

// Walks one bank through the mesh and hands the stretch in each cell to CreateBankCellUnits.
// Reversing the left bank puts the plane on the right hand there as well, as GetBankNeighbour
// needs. Returns 0 too when resampling fails or an end section is not found on the line.
int CPRConn::BuildUnitsByBankLine(const std::vector<Rec> &line, uint8_t side)
{
    const size_t before = units.size();
    std::unique_ptr<std::vector<LinePoint>> pts;
    if (side == 1) {
        pts = plane->Mesh().ResampleLine(line, 2);
    } else {
        std::vector<Rec> rev(line.rbegin(), line.rend());
        pts = plane->Mesh().ResampleLine(rev, 1);
    }
    if (!pts || pts->size() < 2)
        return 0;
    const std::vector<LinePoint> &P = *pts;
    for (const LinePoint &p : P)
        DrawPoint(p.point.x, p.point.y, 0);
    const int32_t n = river->CellCount();
    double dFrom = river->distances[0], dTo = river->distances[(size_t)n - 1];
    if (side == 0)
        std::swap(dFrom, dTo);
    auto findValue = [&](double d) -> long {
        for (size_t k = 0; k < P.size(); ++k)
            if (P[k].value == d)
                return (long)k;
        return -1;
    };
    const long start = findValue(dFrom), end = findValue(dTo);
    if (start < 0 || end < 0 || end < start)
        return 0;
    // The type of a cell needs an entry and an exit, so where an end section is a vertex the walk
    // widens to the next crossing outside it. No unit reaches past start or end, as first and last
    // are cut to them below.
    long mStart = start, mEnd = end;
    if (IsVertex(P[(size_t)mStart])) {
        while (mStart > 0 && IsVertex(P[(size_t)mStart]))
            --mStart;
    }
    if (IsVertex(P[(size_t)mEnd])) {
        while (mEnd + 1 < (long)P.size() && IsVertex(P[(size_t)mEnd]))
            ++mEnd;
    }
    uint8_t e = MeshCrossing::DirectionCode(P[(size_t)mStart].flag);
    long prevCross = mStart;
    for (long r = start; r <= mEnd; ++r) {
        const LinePoint &p = P[(size_t)r];
        if (IsVertex(p))
            continue;
        const uint8_t d = MeshCrossing::DirectionCode(p.flag);
        if (r != prevCross) {
            const int f = FaceType(e, d, P[(size_t)prevCross].point, p.point);
            const long first = std::max(start, prevCross), last = std::min(end, r);
            if (last > first)
                CreateBankCellUnits(e, f, (int)(last - first), side, &P[(size_t)first]);
        }
        prevCross = r;
        e = d;
    }
    return (int)(units.size() - before);
}

// Serves a river taken as a line: its course is moved onto cell faces, each full face is shut, and
// a right and a left unit are set on the two cells it parts. Passes become shares, shares become
// stretches with one face and one river cell, and these become pairs of units. Returns the size of
// units, not the number added.
int CPRConn::BuildUnitsByFaces(const std::vector<Rec> &line)
{
    using Face = CCoordMesh2::tagCrossFace;
    CCoordMesh2 &mesh = plane->Mesh();
    auto pts = mesh.ResampleLine(line, 2);
    if (!pts || pts->size() < 2)
        return (int)units.size();
    std::vector<LinePoint> &P = *pts;
    mesh.ClearCrossings();
    std::vector<CCoordMesh2::tagCellPass> passes;
    MeshPolylineCrossing(
        mesh, [&](size_t k) { return P[k].point; }, [&](size_t k) -> CCoordMesh2::tagCrossFlg & { return P[k].flag; },
        P.size(), passes);

    const int32_t n = river->CellCount();
    const double d0 = n < 1 ? 0.0 : river->distances[0];
    const double dn = n < 1 ? 0.0 : river->distances[(size_t)n - 1];
    // With these starting values the loop over passes does nothing if no entry lies at or after
    // d0.
    size_t firstPass = passes.size(), lastPass = 0;
    for (size_t k = 0; k < passes.size(); ++k)
        if (P[passes[k].entry].value >= d0) {
            firstPass = k;
            break;
        }
    for (size_t k = passes.size(); k-- > 0;)
        if (P[passes[k].entry].value <= dn) {
            lastPass = k;
            break;
        }

    struct Share {
        int32_t id;
        double d, x, y;
        Face *face;
    };
    std::vector<Share> shares;
    for (size_t k = firstPass; k < passes.size() && k <= lastPass; ++k) {
        const CCoordMesh2::tagCellPass &pass = passes[k];
        size_t a = pass.entry, b = pass.exit;
        // Points with id -1 or n lie beyond the river, so the fractions below are taken between
        // the first and last points that belong to it.
        while (a < b && P[a].id == -1)
            ++a;
        while (b > a && P[b].id == n)
            --b;
        if (a == b)
            continue;
        const int nf = pass.face3 ? 3 : pass.face2 ? 2 : 1;
        const double len1 = pass.len1, len2 = pass.face2 ? pass.len2 : 0.0, len3 = pass.face3 ? pass.len3 : 0.0;
        const double total = len1 + len2 + len3;
        const double da = P[a].value, db = P[b].value;
        // Points are dealt out by the faces' lengths: with 6 and 4, a point at 0.5 of the way goes
        // to face1 (0.5 <= 0.6) and one at 0.7 to face2.
        for (size_t m = a + 1; m <= pass.exit; ++m) {
            const double frac = db != da ? (P[m].value - da) / (db - da) : 0.0;
            Face *face = pass.face1;
            if (nf == 2)
                face = frac <= len1 / total ? pass.face1 : pass.face2;
            else if (nf == 3)
                face = frac <= len1 / total ? pass.face1 : frac <= (len1 + len2) / total ? pass.face2 : pass.face3;
            shares.push_back({P[m].id, P[m].value, P[m].point.x, P[m].point.y, face});
        }
        // Adds a share where one face gives way to the next. Its id stays -1 until SToI finds the
        // river cell from the distance.
        auto at = [&](double f, Face *face) {
            shares.push_back({-1, da + f * (db - da), P[a].point.x + f * (P[b].point.x - P[a].point.x),
                              P[a].point.y + f * (P[b].point.y - P[a].point.y), face});
        };
        if (total > 0)
            at(len1 / total, pass.face1);
        if (pass.face2 && total > 0)
            at((len1 + len2) / total, pass.face2);
        if (pass.face3)
            at(1.0, pass.face3);
    }
    std::stable_sort(shares.begin(), shares.end(), [](const Share &l, const Share &r) { return l.d < r.d; });
    for (Share &r : shares)
        if (r.id < 0)
            r.id = river->SToI(r.d);
    // Only neighbours are compared, so the shares must be sorted first. The first share of each
    // run is kept, and its distance is where the stretch starts.
    std::vector<Share> kept;
    for (const Share &r : shares)
        if (kept.empty() || r.face != kept.back().face || r.id != kept.back().id)
            kept.push_back(r);

    std::vector<std::unique_ptr<CPRConnUnit>> made;
    // Right units count up from the smallest key and left units down from the largest. The sort
    // below thus puts the right bank first in river order and the left bank last in reverse, the
    // direction in which the bank lines are walked too; then the keys are renumbered from 0.
    int32_t rightKey = std::numeric_limits<int32_t>::min(), leftKey = std::numeric_limits<int32_t>::max();
    if (!kept.empty()) {
        double prevEnd = kept[0].d;
        for (size_t k = 0; k + 1 < kept.size(); ++k) {
            Face *face = kept[k].face;
            // prevEnd stays put for a skipped face, so its stretch goes to the next pair: with
            // entries at 0, 4, 6 and 10 and no full face at 4, the units run from 0 to 4 and from
            // 4 to 10.
            if (!face || !face->isFull)
                continue;
            plane->cellsChanged = true;
            int32_t c;
            PlaneTwo::CPlaneTwoSimUnit *pu = plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(face->i, face->j));
            c = PlaneTwo::PlaneTwoCellIndexInUnit(face->i, face->j);
            (face->isVertical ? pu->validU : pu->validV)[c] = 0;
            if (!(pu->flags & PlaneTwo::kUnitNoValidCell))
                pu->flags &= (uint8_t)~PlaneTwo::kUnitUntouched;
            const double fx = face->i * plane->dxD, fy = face->j * plane->dyD;
            DrawLine(fx, fy, face->isVertical ? fx : fx + plane->dxD, face->isVertical ? fy + plane->dyD : fy, 0);
            const int32_t cellNo = std::clamp(kept[k].id, 0, std::max(n - 1, 0));
            const RiverOne::MapPoint cp = river->Section(cellNo)->GetCenterPoint();
            for (int u = 1; u >= 0; --u) {
                // A vertical face (i, j) parts cells i - 1 and i, a horizontal one cells j - 1 and
                // j; index tells which of them is on which bank. Vertical with side 0 gives 3 for
                // the right unit, at i - 1, and 2 for the left one, at i.
                const int index = 4 * (face->side ? 1 : 0) + 2 * (face->isVertical ? 1 : 0) + u;
                int di = 0, dj = 0;
                if (index == 0 || index == 5)
                    dj = -1;
                else if (index == 3 || index == 6)
                    di = -1;
                const int32_t pi = face->i + di, pj = face->j + dj;
                auto unit = std::make_unique<CPRConnUnit>();
                unit->Construct(*this, u == 1 ? rightKey++ : leftKey--, cellNo, (uint8_t)u, prevEnd, pi, pj,
                                (float)(kept[k + 1].d - prevEnd), 0, 0, {cp.x, cp.y},
                                {pi * plane->dxD, pj * plane->dyD});
                made.push_back(std::move(unit));
            }
            prevEnd = kept[k + 1].d;
        }
    }
    for (auto &u : made)
        units.push_back(std::move(u));
    std::stable_sort(units.begin(), units.end(), [](const auto &l, const auto &r) { return l->key < r->key; });
    for (size_t k = 0; k < units.size(); ++k)
        units[k]->key = (int32_t)k;
    return (int)units.size();
}

// Closes the cells under the end cross-section, walked from bank point 2 to bank point 1, and
// notes them for FillRiverArea. end 1 is the first section, any other value the last.
void CPRConn::CloseRiverEnd(uint8_t end)
{
    const int32_t n = river->CellCount();
    const RiverOne::CRiverTraverse *sec = river->Section(end == 1 ? 0 : n - 1);
    const RiverOne::MapPoint b2 = sec->GetBankPoint2(), b1 = sec->GetBankPoint1();
    std::vector<CPoint2<double>> in{{b2.x, b2.y}, {b1.x, b1.y}}, out;
    std::vector<CCoordMesh2::tagCrossFlg> flags;
    const int count = plane->Mesh().CrossPolyline(in, out, flags, 1e-6);
    for (int k = 1; k < count; ++k) {
        const auto &fa = flags[(size_t)k - 1], &fb = flags[(size_t)k];
        const int32_t i = (int32_t)std::floor((fa.gx + fb.gx) / 2);
        const int32_t j = (int32_t)std::floor((fa.gy + fb.gy) / 2);
        uint8_t e = MeshCrossing::DirectionCode(fa), d = MeshCrossing::DirectionCode(fb);
        // On this walk the plane beyond the last section is on the right hand, but beyond the
        // first it is on the left. Turning both directions by half lets the same mask rules serve
        // both ends.
        if (end == 1) {
            e = Rot4(e);
            d = Rot4(d);
        }
        uint8_t mask;
        const auto &pa = out[(size_t)k - 1], &pb = out[(size_t)k];
        // Without a direction the cell's shape is unknown, so all four bits are set: 0x55 = 1 + 4
        // + 16 + 64.
        if (e == 0 || d == 0) {
            mask = 0x55;
        } else if (e == Rot4(d)) {
            const bool turn = (e == 4 && pb.x <= pa.x) || (e == 64 && pb.x >= pa.x) || (e == 1 && pb.y >= pa.y) ||
                              (e == 16 && pb.y <= pa.y);
            mask = turn ? (uint8_t)(RotM2(d) | Rot2(d) | Rot4(d)) : 0;
        } else if (Rot2(e) == Rot4(d)) {
            mask = RotM2(d) | Rot4(d);
        } else if (e == d) {
            mask = RotM2(d);
        } else {
            mask = 0;
        }
        CloseCell(i, j);
        // The scans pair only the bank bits 4 and 8, so an end cell bounds a run only where a bank
        // cell is merged with it.
        bankCells.push_back({i, j, mask, (uint8_t)(end == 1 ? 16 : 32)});
    }
}

// Takes the plane cells between the banks out of the plane: scans between facing bank cells give
// the seeds, and a flood spreads from them. Run it after the bank units and river ends have been
// set up, since it uses up bankCells.
void CPRConn::FillRiverArea()
{
    auto drawCell = [&](int32_t i, int32_t j) {
        const double x0 = i * plane->dxD, y0 = j * plane->dyD;
        DrawRect(x0, y0, x0 + plane->dxD, y0 + plane->dyD, 0);
        DrawCross(x0, y0, x0 + plane->dxD, y0 + plane->dyD);
    };
    // This may create a plane unit, so callers test inBox first and no units arise outside the
    // outline.
    auto valid = [&](int32_t i, int32_t j) {
        PlaneTwo::CPlaneTwoSimUnit *u = plane->GetOrCreateUnit(PlaneTwo::PlaneTwoUnitUid(i, j));
        return u->validS[PlaneTwo::PlaneTwoCellIndexInUnit(i, j)] == 1;
    };
    if (bankCells.empty())
        return;
    // The fill never leaves the river's own outline (its banks from the
    // first to the last section, widened by one cell): a gap in the closed
    // bank cells must not let it run over the plane. The outline is marked
    // piece by piece, each quad between two sections on the cells of its box.
    std::unordered_set<uint64_t> allowed;
    {
        const int32_t n = river->CellCount();
        const RiverOne::MapPoint *b2 = river->GetCellPoints(1);
        const RiverOne::MapPoint *b1 = river->GetCellPoints(2);
        // The margin is a cell's diagonal: cells of 10 by 10 give margin2 = 200 and a margin of
        // about 14.1.
        const double margin2 = plane->dxD * plane->dxD + plane->dyD * plane->dyD;
        const double margin = std::sqrt(margin2);
        // A single section has no quad, so the second condition runs once with c1 = c and marks
        // the line between its two banks.
        for (int32_t c = 0; c + 1 < n || (n == 1 && c == 0); ++c) {
            const int32_t c1 = std::min(c + 1, n - 1);
            const CPoint2<double> q[4] = {{b2[c].x, b2[c].y}, {b2[c1].x, b2[c1].y}, {b1[c1].x, b1[c1].y},
                                          {b1[c].x, b1[c].y}};
            double x0 = q[0].x, x1 = x0, y0 = q[0].y, y1 = y0;
            for (const auto &p : q) {
                x0 = std::min(x0, p.x);
                x1 = std::max(x1, p.x);
                y0 = std::min(y0, p.y);
                y1 = std::max(y1, p.y);
            }
            const int32_t i0 = (int32_t)std::floor((x0 - margin) * plane->invDxD);
            const int32_t i1 = (int32_t)std::floor((x1 + margin) * plane->invDxD);
            const int32_t j0 = (int32_t)std::floor((y0 - margin) * plane->invDyD);
            const int32_t j1 = (int32_t)std::floor((y1 + margin) * plane->invDyD);
            for (int32_t j = j0; j <= j1; ++j)
                for (int32_t i = i0; i <= i1; ++i) {
                    const double px = (i + 0.5) * plane->dxD, py = (j + 0.5) * plane->dyD;
                    bool inside = false;
                    double best = margin2 + 1;
                    for (size_t e = 0, f = 3; e < 4; f = e++) {
                        const CPoint2<double> &p = q[e], &r = q[f];
                        // Each edge crossed by a ray towards +x flips inside. The first test also
                        // rules out edges with p.y equal to r.y, so the division is never by zero.
                        if ((p.y > py) != (r.y > py) && px < (r.x - p.x) * (py - p.y) / (r.y - p.y) + p.x)
                            inside = !inside;
                        const double ex = r.x - p.x, ey = r.y - p.y, l2 = ex * ex + ey * ey;
                        const double t =
                            l2 > 0 ? std::clamp(((px - p.x) * ex + (py - p.y) * ey) / l2, 0.0, 1.0) : 0.0;
                        const double dx = p.x + t * ex - px, dy = p.y + t * ey - py;
                        best = std::min(best, dx * dx + dy * dy);
                    }
                    if (inside || best <= margin2)
                        allowed.insert(((uint64_t)(uint32_t)j << 32) | (uint32_t)i);
                }
        }
    }
    auto inBox = [&](int32_t i, int32_t j) {
        return allowed.count(((uint64_t)(uint32_t)j << 32) | (uint32_t)i) != 0;
    };

    // Sorts by row and leaves one entry per cell with masks and sides joined. The scans look at
    // neighbours in the list, so a double entry would come between two facing cells.
    auto sortMerge = [&]() {
        std::sort(bankCells.begin(), bankCells.end(), [](const PRBankCell &a, const PRBankCell &b) {
            const uint64_t ka = ((uint64_t)(uint32_t)a.j << 32) | (uint32_t)a.i;
            const uint64_t kb = ((uint64_t)(uint32_t)b.j << 32) | (uint32_t)b.i;
            return ka < kb;
        });
        std::vector<PRBankCell> merged;
        for (const PRBankCell &c : bankCells) {
            if (!merged.empty() && merged.back().i == c.i && merged.back().j == c.j) {
                merged.back().mask |= c.mask;
                merged.back().side |= c.side;
            } else {
                merged.push_back(c);
            }
        }
        bankCells = std::move(merged);
    };
    sortMerge();
    for (const PRBankCell &c : bankCells)
        drawCell(c.i, c.j);

    std::vector<std::pair<int32_t, int32_t>> fill;
    auto sides = [](uint8_t a, uint8_t b) { return ((a & 8) && (b & 4)) || ((a & 4) && (b & 8)); };
    // Row scan, then the column scan on swapped coordinates.
    for (int pass = 0; pass < 2; ++pass) {
        // The bits are -x and +x in the row scan, -y and +y in the column scan. A run goes from a
        // cell with the plane on its low side to the next entry with the plane on its high side,
        // if they are on opposite banks.
        const uint8_t lowBit = pass == 0 ? 1 : 4, highBit = pass == 0 ? 16 : 64;
        for (size_t k = 0; k + 1 < bankCells.size(); ++k) {
            const PRBankCell &a = bankCells[k], &b = bankCells[k + 1];
            if (a.j != b.j || !(a.mask & lowBit) || !(b.mask & highBit) || !sides(a.side, b.side))
                continue;
            for (int32_t x = a.i; x <= b.i; ++x) {
                const int32_t ci = pass == 0 ? x : a.j, cj = pass == 0 ? a.j : x;
                if (inBox(ci, cj) && valid(ci, cj)) {
                    CloseCell(ci, cj);
                    fill.emplace_back(ci, cj);
                }
            }
        }
        if (pass == 0) {
            for (PRBankCell &c : bankCells)
                std::swap(c.i, c.j);
            sortMerge();
        }
    }
    bankCells.clear();

    for (size_t k = 0; k < fill.size(); ++k) {
        // The pair is copied because emplace_back may move the vector's storage. A cell must stop
        // being valid once closed, or the flood would not end.
        const auto [i, j] = fill[k];
        static const int nb[4][2] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
        for (const auto &o : nb) {
            const int32_t ni = i + o[0], nj = j + o[1];
            if (inBox(ni, nj) && valid(ni, nj)) {
                CloseCell(ni, nj);
                fill.emplace_back(ni, nj);
            }
        }
    }
    for (const auto &[i, j] : fill)
        drawCell(i, j);
}

} // namespace Flowcore
