#pragma once
// The 2-D plane model: shallow-water flow on an unbounded grid of cells,
// computed on units of 32 x 32 cells that are created where water goes and
// removed where it has gone.

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

#include <tbb/partitioner.h>

#include "Flowcore.h"
#include "core/base_sim.h"
#include "plane/plane_kernels.h"
#include "plane/plane_unit.h"

class CCoordMesh2;
namespace PlaneTwoBCond {
class CBCond;
class CAngledBorder;
} // namespace PlaneTwoBCond

namespace PlaneTwo {

class CPlaneTwoWaterLevelGauge;

// Nine pointers into a new unit, in this order: glev (float), roughness
// (float), validS (byte), cellCode (byte), buildingRatio, gammaU, gammaV,
// environmental inflow rate per area (float, m/s, scratch), lossDepth.
using GroundDataCallback = ::PlaneGroundDataCallback;
using GroundDataAheadCallback = ::PlaneGroundDataAheadCallback;
using PrintLogSource = PrintLogCallback (*)();

struct UnitKeyHash {
    // FNV-1a over the key's eight little-endian bytes.
    size_t operator()(uint64_t key) const
    {
        uint64_t h = 14695981039346656037ull;
        for (int i = 0; i < 8; ++i) {
            h ^= (key >> (8 * i)) & 0xFF;
            h *= 1099511628211ull;
        }
        return (size_t)h;
    }
};

struct UnitDeleter {
    void operator()(CPlaneTwoSimUnit *u) const;
};
using UnitPtr = std::unique_ptr<CPlaneTwoSimUnit, UnitDeleter>;

struct SweptAwayEntry {
    uint64_t uid;
    int32_t cell;
    float depth, uMean, vMean;
};

class CPlaneTwoSim : public Flowcore::CBaseSim {
public:
    CPlaneTwoSim();
    ~CPlaneTwoSim() override;

    // CBaseSim
    int GetId() const override { return id; }
    void SetId(int newId) override { id = newId; }
    void SetTargetTime(double t) override;
    void Advance() override;
    double GetCurrentTime() const override { return time; }
    double GetStableDt() const override { return (double)dt; }
    void FinishStep() override;
    uint8_t GetKind() const override { return 22; }
    void SetDt(float x) override;

    void SetEquationMode(int32_t mode);
    void SetDxy(double dxNew, double dyNew);
    void SetDtRange(float max, float min) { dtMax = max; dtMin = min; }
    void Configurate();
    void SetCflMinStepsToZero(float steps);

    CPlaneTwoSimUnit *GetOrCreateUnit(uint64_t uid);
    // The plane position of the unit's cell 0 (its halo's lower-left corner),
    // as the ground callbacks get it.
    void UnitCorner(uint64_t uid, double *x0, double *y0) const;
    CPlaneTwoSimUnit *FindUnit(uint64_t uid) const;
    // The cell's unit (null when missing; nothing is created) and index.
    int32_t FindCell(int32_t i, int32_t j, CPlaneTwoSimUnit **unit) const;
    float GetCellDepth(int32_t i, int32_t j) const;
    float GetCellU(int32_t i, int32_t j) const;
    float GetCellV(int32_t i, int32_t j) const;
    uint8_t GetCellFlag(int32_t i, int32_t j) const;
    int32_t AddCellDischarge(int32_t i, int32_t j, float q);

    // Sources and cell edits.
    void SetQaVar(int32_t i, int32_t j, float q);
    void AddQaVar(int32_t i, int32_t j, float q);
    void SetPrecip(int32_t i, int32_t j, float mmPerHour);
    // cellsStamp: see FcPlane_SetPrecipCells.
    void SetPrecipCells(const int32_t *cells, int32_t count, float mmPerHour, uint64_t cellsStamp = 0);
    void SetQmEnv(int32_t i, int32_t j, float rate);
    void AddQmEnv(int32_t i, int32_t j, float rate);
    void EnableQaEnvMinus(bool flag);
    int32_t SetGroundLevel(int32_t i, int32_t j, float z);
    void SetDepth(int32_t i, int32_t j, float h);
    enum class CellFlag { S, U, V };
    void ActivateCell(int32_t i, int32_t j, uint8_t flag, CellFlag which);

    // Unit output.
    int32_t GetUnitNum() const { return (int32_t)units.size(); }
    // What the negative sources (sinks, drainage) took in accepted steps, m3;
    // units removed since keep their share.
    double SinkVolume() const;
    // What fixed water levels put into the plane so far (m3, negative when
    // they took out more).
    double FixedLevelVolume() const;
    double sinkVolumeRemoved = 0;
    bool SetFirstUnit();
    bool SetNextUnit();
    // The current unit of the output cursor; null when there is none or a
    // unit was created or removed since the cursor was set.
    CPlaneTwoSimUnit *OutputUnit() const
    {
        if (outputGeneration != unitGeneration || outputCursor == units.end())
            return nullptr;
        return outputCursor->second.get();
    }
    const float *OutputDep();
    const float *OutputU();
    const float *OutputV();

    // Boundary conditions and gauges.
    int32_t RegisterBCond(std::unique_ptr<PlaneTwoBCond::CBCond> bc);
    // Creates and touches the units that hold a cell next to a unit edge
    // as a halo copy (edge flags of the cell).
    void TouchEdgeNeighbours(uint64_t uid, uint8_t edgeFlags);
    int32_t AddAngledBorder(int32_t i, int32_t j, uint8_t faces);
    PlaneTwoBCond::CAngledBorder *FindAngledBorder(int32_t i, int32_t j, uint8_t faces) const;
    bool LinksDiagonals() const { return Corners(); }
    // The crossing of polylines with this plane's grid.
    CCoordMesh2 &Mesh();

    const PlaneKernelTable &KernelTable() const { return kernels; }
    // Units in map order (the order of every pass).
    std::vector<CPlaneTwoSimUnit *> UnitList() const;

    // Fields (named as the model record names them).
    std::unordered_map<uint64_t, UnitPtr, UnitKeyHash> units;
    std::unordered_map<uint64_t, UnitPtr, UnitKeyHash>::iterator outputCursor = units.end();
    int32_t outputIndex = 0;
    // Counts unit creations and removals, so a stale cursor is never followed.
    uint64_t unitGeneration = 0, outputGeneration = 0;
    // The unit of the last cell edit: sources are set cell by cell, in runs
    // of one unit, and a lookup per cell cost more than the step itself.
    uint64_t editUid = 0, editGeneration = 0;
    CPlaneTwoSimUnit *editUnit = nullptr;
    double dxD = 0, dyD = 0, invDxD = 0, invDyD = 0;
    GroundDataCallback groundDataCallback = nullptr;
    // Told, from the workers, of units about to be made (see Flowcore.h).
    GroundDataAheadCallback groundDataAheadCallback = nullptr;
    void *callbackUserData = nullptr;
    int id = 0;
    int32_t activeUnitCount = 0;
    double time = 0;
    double targetTime = 0;
    double timeOfStopCallingCalcEqMotAnyMore = (double)kFloatMax;
    float dt = 1.0f;
    float dtMax = 1.0f;
    float dtMin = 0.125f;
    float dtRequest = kFloatMax;
    float dx = 0, dy = 0;
    float speedMax = 10.0f;
    float depthValidMin = 0.001f;
    bool clipDepthOutput = true;
    float gammaValidMin = 0.1f;
    float coefDragBuilding = 0.383f;
    int32_t equationMode = 2;
    bool enableIndependentGammaXY = false;
    bool cellsChanged = false;
    bool stoppedEqMot = false;
    bool qaEnvMinus = false;
    bool enableBuildingSweptAwayIndex = false;
    bool logBuildingSweptAwayIndex = false;
    std::vector<SweptAwayEntry> sweptAwayLog;
    std::mutex logLock;
    PlaneKernelTable kernels;
    bool kernelsFilled = false;
    std::vector<std::unique_ptr<float[]>> outputBlocks; // blocks of 3 * 1024 floats
    // Where the swept-away messages go; the engine's print-log callback
    // when the model was made through the exported interface.
    PrintLogSource printLogSource = nullptr;
    // Set when the growth pass or a caller created a unit.
    bool unitsCreated = false;
    // Set when any unit's cellDischarge was written since FinishStep last
    // cleared them; without it FinishStep has nothing to clear.
    bool dischargeWritten = false;
    // In registration order; ids are indices.
    std::vector<std::unique_ptr<PlaneTwoBCond::CBCond>> bconds;
    std::vector<std::unique_ptr<CPlaneTwoWaterLevelGauge>> gauges;
    std::map<uint64_t, PlaneTwoBCond::CAngledBorder *> angledBorders;
    std::unique_ptr<CCoordMesh2> mesh;

private:
    std::vector<CPlaneTwoSimUnit *> stepList_;
    std::vector<CPlaneTwoSimUnit *> mapOrderList_;
    // The step list cut into tiles (see MapOrderList): the units tile after
    // tile, and where each tile begins, with one past the last.
    std::vector<CPlaneTwoSimUnit *> tileOrder_;
    std::vector<size_t> tileStart_;
    int32_t tileUnitsI_ = 8;
    std::vector<int32_t> tileAnswers_;
    std::vector<int32_t> tileActive_;
    // The threads the tiles ran on in the last sweep or commit; both loops
    // hand out tiles TileGrain() at a time, so that each meets the same ones.
    tbb::affinity_partitioner tileAffinity_;
    size_t TileGrain() const;
    uint64_t stepListGeneration_ = 0;
    bool stepListValid_ = false;
    // Counts stage sweeps; each sweep's progress values start above the last's.
    uint64_t sweepCount_ = 0;
    bool Corners() const { return (equationMode & 6) == 6; }
    CPlaneTwoSimUnit *UnitForEdit(int32_t i, int32_t j, int32_t *cell);
    // SetPrecipCells: its cells one run of one unit at a time, and the
    // marks of a unit that gets rain q (m3/s a cell).
    void SetPrecipCellsOneByOne(const int32_t *cells, int32_t count, float q);
    void MarkPrecipRun(CPlaneTwoSimUnit &u, float q);
    // A run of SetPrecipCells' list: its first cell, its unit. The runs are
    // found chunk by chunk, then joined, and end with one past the last cell.
    struct PrecipRun {
        size_t first;
        uint64_t uid;
        CPlaneTwoSimUnit *unit;
    };
    // Whether every run's unit exists; only then are the runs kept. When
    // some are missing, they are listed in the order the cells meet them,
    // each once, for the ground-ahead callback.
    bool FindPrecipRuns(const int32_t *cells, size_t n);
    std::vector<uint64_t> precipMissingUnits_;
    // Tells the ground-ahead callback of units[first, ...), a batch at a
    // time, in parallel; returns the end of the batch told.
    size_t TellGroundAhead(const std::vector<uint64_t> &uids, size_t first);
    // Whether any cell's value changed.
    bool WritePrecipRuns(const std::vector<PrecipRun> &runs, const int32_t *cells, float q);
    std::vector<std::vector<PrecipRun>> precipChunkRuns_;
    std::vector<PrecipRun> precipRuns_;
    // Areas whose rain was set last: their cells, rate (the bits of q), and
    // the source edits after that; their runs, found at unit generation
    // `generation`.
    struct PrecipArea {
        std::vector<int32_t> cells;
        uint64_t stamp = 0; // the caller's, 0 for none
        uint32_t rate = 0;
        uint64_t edits = 0, generation = 0;
        std::vector<PrecipRun> runs;
        std::vector<CPlaneTwoSimUnit *> units; // of the runs, each once
    };
    PrecipArea *FindPrecipArea(const int32_t *cells, size_t n, uint64_t stamp);
    void MarkPrecipRuns(const PrecipArea &area, float q);
    std::vector<PrecipArea> precipAreas_;
    size_t nextPrecipArea_ = 0;
    // Counts writes that may change a cell's qaVar (the unit generation
    // counts units made and removed).
    uint64_t qaVarEdits_ = 0;
    void SetQaEnvMinus(bool flag);
    void RemoveUnit(uint64_t uid);
    bool StepOnce();
    // The units row by row (south to north, west to east), kept between
    // steps and made again only when a unit was created or removed. The
    // parallel passes take units in this order, so a task's neighbours are
    // mostly the units just before and after it, whose edges are still in
    // cache when the halo exchange reads them.
    const std::vector<CPlaneTwoSimUnit *> &StepList();
    // The same units in map order, for the serial work whose order is the
    // map's (creating units next to wet edges).
    const std::vector<CPlaneTwoSimUnit *> &MapOrderList();
    // True when no enabled boundary condition changes the new state between
    // the depth update and the step check (fixed levels, angled borders).
    bool StepStateUntouchedByBConds() const;
    // Depth update, halo exchanges, face masks, momentum and step check of
    // one try of the step as one sweep over the tiles; the check's answer.
    // Only for a step whose boundary conditions leave the state alone and
    // whose list holds every unit.
    int32_t SweepStep();
    void BCondsBeforeStep();
    void ApplyFixedLevels();
    void PrintSweptAwayLog();
    float *OutputBuffer(int which);
};

// The building swept-away mark of one unit; returns the newly marked cells
// (in ascending order) when asked to.
void DetectBuildingSweptAway(CPlaneTwoSimUnit &u, bool log, std::vector<SweptAwayEntry> &entries);

} // namespace PlaneTwo
