#pragma once
// Levee breaches of one bank of one river. A breach opens when the water
// rises above its breaching level, then widens and lowers by time series
// counted from the moment it opened. The plane-river connection of the same
// river and bank feeds each breach with both water levels and takes its
// extent and discharge per metre into its exchange.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "core/base_sim.h"
#include "core/kinds.h"
#include "core/tsrecord.h"

namespace Flowcore {
class CPRConn;
}
namespace RiverOne {
class CRiverOneSim;
}

namespace LeveeOne {

// Broad-crested weir between the river (upper side) and the plane (lower
// side), per metre of crest; negative when the plane is higher.
double BreachWeir(double crest, double riverLevel, bool riverWet, double planeLevel, bool planeWet);

class CBreach {
public:
    // True when the breach is asked to open.
    bool Triggers() const;
    // One update: opening, shape from the series, discharge per metre.
    void Update();
    bool IsBreachedAndActive() const { return breached == 1 || qPerMetre != 0.0; }

    uint8_t confluenceZone = 0;
    uint8_t computedConfluenceZone = 0;
    double distance = 0;
    float breachingRiverWlev = 0;
    float sideOverflowCoef = 1.0f;
    float flowAngle = 3.14159265f;
    uint8_t breached = 0;
    std::unique_ptr<Flowcore::CTsRecord> qaSeries;
    std::unique_ptr<Flowcore::CTsRecord> lengthSeries;
    std::unique_ptr<Flowcore::CTsRecord> leveeGlevSeries;
    double qPerMetre = 0;
    double currentLength = 0;
    double maxLength = 0;
    float breachedLeveeGlev = 0;
    float riverBed = 0;
    float riverWlev = 0;
    uint8_t riverWet = 0;
    float riverQ = 0;
    float planeGlev = 0;
    float planeWlev = 0;
    uint8_t planeWet = 0;
    double elapsed = 0;
    double flowingTime = 0;
    double timeStep = 1.0;
    double from = 0, to = 0;
    double leveeSpan = 0;
    double leveeHeight = 0;
    uint8_t onewayRToP = 0;
    uint8_t breachingOnewayRToP = 0;
    uint8_t enabled = 1;
    uint8_t rangeRegistered = 0;
    uint8_t planeGlevSet = 0;
};

struct ConfluenceZone {
    double mainPosition, mainSpan, tributaryPosition, tributarySpan;
};

// Where this river itself joins a main river.
struct OwnConfluence {
    double tributaryPosition = 0, tributarySpan = 0, mainPosition = 0, mainSpan = 0;
};

struct LeveeBinding {
    Flowcore::CPRConn *conn = nullptr;
    uint8_t right = 0;
};

class CLeveeOneSim : public Flowcore::CBaseSim {
public:
    // The river is that of the connection, which must have one.
    CLeveeOneSim(Flowcore::CPRConn *conn, uint8_t right);

    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    void SetTargetTime(double t) override { targetTime = t; }
    void Advance() override;
    double GetCurrentTime() const override { return currentTime; }
    double GetStableDt() const override { return (double)dt; }
    void FinishStep() override {}
    uint8_t GetKind() const override { return Flowcore::kKindLeveeSim; }

    CBreach *AddBreach(double x);
    void Configurate();
    bool IsRight() const { return binding.right != 0; }
    RiverOne::CRiverOneSim *River() const;

    int id = -1;
    double currentTime = 0, targetTime = 0;
    float dt = 1.0f;
    std::vector<std::unique_ptr<CBreach>> breaches;
    std::vector<std::pair<double, double>> openRanges; // disjoint, ascending
    std::vector<ConfluenceZone> confluenceZones;
    OwnConfluence ownConfluence;
    double firstDistance = 0, lastDistance = 0;
    LeveeBinding binding;

private:
    // Enters the breach's full extent in the open ranges, or swallows it.
    void Register(CBreach &b);
};

} // namespace LeveeOne
