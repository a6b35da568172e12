// Exported functions of the levee breach model.
#include <algorithm>

#include "Flowcore.h"
#include "conn/pr_conn.h"
#include "core/ctrl.h"
#include "levee/levee_sim.h"
#include "river/river_sim.h"

#include "conn/river_river_conn.h"

using LeveeOne::CBreach;
using LeveeOne::CLeveeOneSim;

namespace {

// The floats are read as consecutive time and value pairs, so count is the number of points, not
// of floats: {0, 50, 600, 80} with count 2 is 50 at time 0 and 80 at time 600. The cast relies on
// TsPoint being laid out as just such a pair.
std::unique_ptr<Flowcore::CTsRecord> LoadSeries(const float *pairs, int count)
{
    auto ts = std::make_unique<Flowcore::CTsRecord>();
    // The sign is tested before the cast, because a negative count turned into size_t would be
    // huge. A null array or a count below 1 gives a series with no points, not a null pointer.
    ts->Load(reinterpret_cast<const Flowcore::TsPoint *>(pairs), count > 0 && pairs ? (size_t)count : 0);
    return ts;
}

// Distance and levee span of a river cell, the cell clamped to the river.
void CellPlace(const RiverOne::CRiverOneSim &river, int cell, double &distance, double &span)
{
    // Both results are zeroed first, so the early return leaves defined values. A zero span then
    // keeps the place out of the zone tests in AddBreach.
    distance = span = 0;
    const int n = river.CellCount();
    if (n < 1 || river.distances.empty())
        return;
    cell = std::clamp(cell, 0, n - 1);
    distance = river.distances[(size_t)cell];
    if (const RiverOne::CRiverTraverse *s = river.Section(cell))
        span = s->GetLeveeSpan();
}

// Confluences of this river with others, from the controller's river-river
// connections.
void ScanConfluences(Flowcore::CCtrl &ctrl, CLeveeOneSim &sim)
{
    const RiverOne::CRiverOneSim *river = sim.River();
    for (Flowcore::CBaseConn *c : ctrl.conns) {
        // The kind has to be checked before the static_cast below, which does no check of its own.
        if (!c || c->GetKind() != Flowcore::kKindRRConn)
            continue;
        const Flowcore::CRRConnUnit *u = static_cast<Flowcore::CRRConn *>(c)->unit.get();
        if (!u || !u->mainRiver || !u->secondRiver)
            continue;
        // As main river this river can collect many zones, one per connection; as second river it
        // fills the single ownConfluence.
        if (u->mainRiver == river) {
            LeveeOne::ConfluenceZone z{};
            CellPlace(*u->mainRiver, u->mainCell, z.mainPosition, z.mainSpan);
            CellPlace(*u->secondRiver, u->secondCell, z.tributaryPosition, z.tributarySpan);
            sim.confluenceZones.push_back(z);
        } else if (u->secondRiver == river) {
            LeveeOne::OwnConfluence &o = sim.ownConfluence;
            CellPlace(*u->secondRiver, u->secondCell, o.tributaryPosition, o.tributarySpan);
            CellPlace(*u->mainRiver, u->mainCell, o.mainPosition, o.mainSpan);
        }
    }
}

} // namespace

// Returns null when there is no connection or it has no river yet. The confluences are read once,
// here, so river-river connections must be made before this call, and breaches added after it.
FLOWCORE_API CLeveeOneSim *FcRiver_CreateLeveeOneSim(Flowcore::CCtrl *ctrl, Flowcore::CPRConn *conn, int side)
{
    if (!conn || !conn->river)
        return nullptr;
    auto sim = std::make_unique<CLeveeOneSim>(conn, (uint8_t)side);
    ScanConfluences(*ctrl, *sim);
    return ctrl->RegisterSim(std::move(sim));
}

// The sim keeps ownership of the breach; the pointer stays valid as more are added, since the list
// holds unique_ptrs.
FLOWCORE_API CBreach *FcLeveeOneSim_AddBreach(CLeveeOneSim *sim, double distance) { return sim->AddBreach(distance); }
FLOWCORE_API void FcLeveeOneSim_Configurate(CLeveeOneSim *sim) { sim->Configurate(); }

// Also raises maxLength to the longest value in the series, 80 for values 50 and 80. Register
// claims that whole extent when the breach triggers, so the series must be set before then.
FLOWCORE_API void FcLeveeOneBreach_SetBreachLengthTs(CBreach *b, const float *pairs, int count)
{
    b->lengthSeries = LoadSeries(pairs, count);
    for (const Flowcore::TsPoint &p : b->lengthSeries->points)
        b->maxLength = std::max(b->maxLength, (double)p.v);
}

FLOWCORE_API void FcLeveeOneBreach_SetBreachedLeveeGlevTs(CBreach *b, const float *pairs, int count)
{
    b->leveeGlevSeries = LoadSeries(pairs, count);
}

// Once this series is set, Update takes the discharge from it, capped by riverQ, in place of the
// weir formula.
FLOWCORE_API void FcLeveeOneBreach_SetBreachQaTs(CBreach *b, const float *pairs, int count)
{
    b->qaSeries = LoadSeries(pairs, count);
}

FLOWCORE_API void FcLeveeOneBreach_SetBreachingRiverWlev(CBreach *b, float z) { b->breachingRiverWlev = z; }

FLOWCORE_API void FcLeveeOneBreach_SetSideOverFlowCoef(CBreach *b, float coefficient, float angle)
{
    b->sideOverflowCoef = coefficient;
    // Degrees to radians: 90 becomes 1.5707963.
    b->flowAngle = angle * 0.017453292f;
}

FLOWCORE_API void FcLeveeOneBreach_SetOnewayRToP(CBreach *b, int flag) { b->onewayRToP = (uint8_t)flag; }
// Limits which side may open the breach, while onewayRToP above limits the flow once it is open.
FLOWCORE_API void FcLeveeOneBreach_SetBreachingOnewayRToP(CBreach *b, int flag)
{
    b->breachingOnewayRToP = (uint8_t)flag;
}

FLOWCORE_API void FcLeveeOneBreach_SetPlaneGlev(CBreach *b, float z)
{
    b->planeGlev = z;
    b->planeGlevSet = 1;
}

FLOWCORE_API bool FcLeveeOneBreach_CalcPwriEqIsConfluenceZone(CBreach *b) { return b->computedConfluenceZone != 0; }
// Written to a field of its own, so the value worked out by AddBreach and returned by the getter
// above stays as it was.
FLOWCORE_API void FcLeveeOneBreach_SetPwriEqIsConfluenceZone(CBreach *b, int flag)
{
    b->confluenceZone = (uint8_t)flag;
}
FLOWCORE_API bool FcLeveeOneBreach_GetIsBreachedAndActive(CBreach *b) { return b->IsBreachedAndActive(); }
FLOWCORE_API double FcLeveeOneBreach_GetCurrentBreachLength(CBreach *b) { return b->currentLength; }
// Negative when water runs from the plane to the river. A length of 100 m at 1.55 per metre gives
// 155.
FLOWCORE_API double FcLeveeOneBreach_GetBreachQa(CBreach *b) { return b->currentLength * b->qPerMetre; }
FLOWCORE_API float FcLeveeOneBreach_GetCurrentBreachedLeveeGlev(CBreach *b) { return b->breachedLeveeGlev; }
FLOWCORE_API float FcLeveeOneBreach_GetCurrentRiverWlev(CBreach *b) { return b->riverWlev; }
FLOWCORE_API float FcLeveeOneBreach_GetRiverBedGlev(CBreach *b) { return b->riverBed; }
FLOWCORE_API float FcLeveeOneBreach_GetCurrentPlaneWlev(CBreach *b) { return b->planeWlev; }
FLOWCORE_API float FcLeveeOneBreach_GetPlaneGlev(CBreach *b) { return b->planeGlev; }
