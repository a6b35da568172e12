#pragma once
// The plane-river connection: water crosses between one river and the plane
// through many small units, each joining one river cell to one plane cell
// along one bank, and through at most two terminal cells beyond the river's
// ends. Where the river has width, the plane cells under it are taken out
// of the plane. Levee breaches attached per bank force a breach discharge
// through the units they cover.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_conn.h"
#include "plane/mesh_crossing.h"

namespace RiverOne {
class CRiverOneSim;
class CRiverOneSimUnit;
} // namespace RiverOne
namespace PlaneTwo {
class CPlaneTwoSim;
struct CPlaneTwoSimUnit;
} // namespace PlaneTwo
namespace PlaneTwoBCond {
class CAngledBorder;
}
namespace LeveeOne {
class CLeveeOneSim;
class CBreach;
} // namespace LeveeOne

namespace Flowcore {

class CPRConn;

// What the plane cells can still give to the river in the coming step
// (m3/s), by cell: the breach units sharing a cell share its water.
struct PRPlaneDraws {
    struct Left {
        int32_t i, j;
        float rate;
    };
    std::vector<Left> left;
    float *Find(int32_t i, int32_t j);
    void Clear() { left.clear(); }
};

// The weir between a river level hr and a plane level hp over crest: c is
// the signed coefficient (positive from the river) and h the head it
// multiplies; both 0 without flow. 1.5 h2 >= h1 is submerged flow.
void PRWeir(float hr, float hp, bool riverWet, bool planeWet, float crest, float &c, float &h);

class CPRConnUnit {
public:
    void Construct(CPRConn &conn, int32_t key, int32_t riverCell, uint8_t isRight, double startDistance,
                   int32_t i, int32_t j, float length, int32_t offI, int32_t offJ, CPoint2<double> bankPoint,
                   CPoint2<double> cellCorner);
    void Exchange();
    // A breach-forced unit: the breach's rate over the open length, from the
    // river or back to it. Water the plane cell does not hold for the coming
    // step is not taken from it, nor given to the river.
    void ExchangeBreach(PRPlaneDraws &draws);
    // What the unit's plane cell holds, spread over the plane's next step
    // (m3/s); 0 for a cell the plane has no unit or no valid cell for.
    float PlaneSupplyRate() const;
    void SetFlowDirection(float theta);
    // The plane unit holding the unit's cell: the plane may remove and
    // recreate its units between steps, so it is looked up again whenever
    // the plane made or removed one since the last look.
    PlaneTwo::CPlaneTwoSimUnit *PlaneUnit() const;
    mutable const PlaneTwo::CPlaneTwoSim *planeUnitSeenOn = nullptr;
    mutable uint64_t planeUnitSeenGeneration = 0;
    mutable PlaneTwo::CPlaneTwoSimUnit *planeUnitSeen = nullptr;

    int32_t key = 0;
    float length = 0;
    RiverOne::CRiverOneSim *river = nullptr;
    int32_t riverCell = 0;
    float riverBed = 0;
    uint8_t sideBit = 0;
    float leveeLevel = 0;
    double startDistance = 0;
    PlaneTwo::CPlaneTwoSim *plane = nullptr;
    int32_t planeI = 0, planeJ = 0;
    int32_t planeCell = 0;
    float planeGlev = 0;
    float crestLevel = 0;
    float discharge = 0;
    float openLength = 0;
    float breachRate = 0;
    double sumQa = 0;
    float overflowCoef = 1.0f;
    PlaneTwoBCond::CAngledBorder *borderX = nullptr;
    PlaneTwoBCond::CAngledBorder *borderY = nullptr;
    float passFraction = 0;
    float dirX = 0, dirY = 0;
    float passAngle = 0;
    int8_t offsetI = 0, offsetJ = 0;
    CPoint2<double> bankPoint;
    CPoint2<double> cellCorner;
    uint8_t enabled = 1;
    uint8_t active = 0;
    uint8_t isRight = 0;
    uint8_t oneway = 1;
    uint8_t overflowSectionMode = 0;
    uint8_t breachForced = 0;
    uint8_t inDomain = 0;
};

class CPRConnUnitTerminalCell {
public:
    void Construct(CPRConn &conn, int32_t riverCell, int32_t i, int32_t j, uint8_t axis);
    void Exchange();

    RiverOne::CRiverOneSim *river = nullptr;
    int32_t riverCell = 0;
    float riverBed = 0;
    int32_t beyondCell = 0, innerCell = 0, secondInnerCell = 0; // river cell numbers (-1 or N beyond)
    uint8_t crossesUnits = 0;
    float sign = 1.0f;
    PlaneTwo::CPlaneTwoSim *plane = nullptr;
    int32_t planeI = 0, planeJ = 0;
    float faceWidth = 0;
    float planeGlev = 0;
    float sumQa = 0;
    float sumQa2 = 0;
    // Discharge handed to the plane by the last Apply (m3/s, river to plane).
    float discharge = 0;
    float crestLevel = 0;
    uint8_t enabled = 1;
};

struct PRSideEntry {
    double start;
    CPRConnUnit *unit;
    int32_t key;
};
using PRSideUnitList = std::vector<PRSideEntry>;

struct PRBreachLink {
    LeveeOne::CBreach *breach = nullptr;
    uint8_t lastOpen = 0;
    double lastFrom = 0, lastTo = 0;
    int32_t firstIndex = 0, lastIndex = 0;
    CPRConnUnit *breachUnit = nullptr;
    int32_t breachUnitIndex = 0;
    float lastRate = 0;
};

struct PRLeveeAttachment {
    LeveeOne::CLeveeOneSim *levee = nullptr;
    std::unique_ptr<std::vector<PRBreachLink>> links;
    std::unique_ptr<PRSideUnitList> sideUnits;
};

struct PRBankCell {
    int32_t i, j;
    uint8_t mask;
    uint8_t side;
};

struct PRTerminalSpec {
    uint8_t enabled = 0;
    int32_t i = 0, j = 0;
    uint8_t axis = 0;
};

struct PRRiverCellEntry {
    int32_t cell;
    size_t first;
    int32_t count;
};
struct PRPlaneCellEntry {
    uint64_t unitUid; // the plane unit's key, never its address
    int32_t cell;
    int32_t i, j;
    size_t first;
    int32_t count;
};

class CPRConn : public CBaseConn {
public:
    CPRConn();
    ~CPRConn() override;
    void Apply() override;
    bool SetSims(CBaseSim *sim0, CBaseSim *sim1) override;
    void Configurate() override;
    void AdvanceTo(double t) override;
    uint8_t GetKind() const override;
    void SetId(int v) override { id = v; }
    int GetId() const override { return id; }
    int GetSim0Id() const override;
    int GetSim1Id() const override;

    void SetExpressionOfRiverLine(int32_t e);
    // False unless the model is a levee model.
    bool AddLeveeOneSim(CBaseSim *model);
    bool ConfigurateWithLeveeOneSim(LeveeOne::CLeveeOneSim *levee);

    // Set-up pieces.
    void CloseCell(int32_t i, int32_t j);
    std::unique_ptr<PRSideUnitList> GetSideUnits(uint8_t side) const;
    static int FindSideUnit(const PRSideUnitList *list, double distance, int hint);
    void CreateTerminalCell(uint8_t end, int32_t i, int32_t j, uint8_t axis);
    std::vector<CCoordMesh2::RiverLineRecord> BuildRiverLine(const std::vector<CPoint2<double>> &line,
                                                             const std::vector<CCoordMesh2::RiverLineRecord> *grid,
                                                             bool midpoints) const;
    int BuildUnitsByBankLine(const std::vector<CCoordMesh2::RiverLineRecord> &line, uint8_t side);
    int CreateBankCellUnits(uint8_t e, int f, int count, uint8_t side, const CCoordMesh2::tagLinePoint *r);
    int BuildUnitsByFaces(const std::vector<CCoordMesh2::RiverLineRecord> &line);
    void CloseRiverEnd(uint8_t end);
    void FillRiverArea();
    void ApplyOverflowSection(const PRSideUnitList *list, double from, double to, uint8_t mode);

    // Exchange pieces.
    void RebuildActiveUnits();
    void BuildUnitIndexes();
    void ProcessBreaches(PRLeveeAttachment &a);

    int id = 0;
    RiverOne::CRiverOneSim *river = nullptr;
    PlaneTwo::CPlaneTwoSim *plane = nullptr;
    std::vector<std::unique_ptr<CPRConnUnit>> units;
    uint8_t onewayRToP = 1;
    uint8_t enableRiverWidth = 0;
    int32_t expressionOfRiverLine = 0;
    int32_t riverConnectionMode = 0;
    int32_t sideOverFlowCoefThetaMode = 0;
    uint8_t enable = 1;
    size_t unitCursor = 0;
    std::vector<CPRConnUnit *> activeUnits;
    PRPlaneDraws planeDraws; // per Apply
    std::vector<PRRiverCellEntry> riverCellIndex;
    std::vector<PRPlaneCellEntry> planeCellIndex;
    // The plane units of planeCellIndex, found again once the plane made or
    // removed units.
    std::vector<PlaneTwo::CPlaneTwoSimUnit *> planeCellUnits;
    const PlaneTwo::CPlaneTwoSim *planeCellUnitsOn = nullptr;
    uint64_t planeCellUnitsGeneration = 0;
    std::vector<CPRConnUnit *> indexStorage;
    double linkUpdateInterval = 0;
    double lastLinkUpdate = 0;
    uint8_t started = 0;
    double time = 0;
    PRLeveeAttachment leveeRight;
    PRLeveeAttachment leveeLeft;
    std::vector<PRBankCell> bankCells;
    uint8_t lateralRight = 1;
    uint8_t lateralLeft = 1;
    PRTerminalSpec terminalFirst;
    PRTerminalSpec terminalLast;
    int32_t terminalCount = 0;
    std::unique_ptr<CPRConnUnitTerminalCell> terminals[2];
    int32_t unitCounter = 0;
};

} // namespace Flowcore
