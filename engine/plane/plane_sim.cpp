// The plane model: units, cells, sources, the time step and unit output.
#include "plane/plane_sim.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <unordered_set>

#include "core/parallel_grain.h"
#include "plane/mesh_crossing.h"
#include "plane/plane_approx.h"
#include "plane/plane_bcond.h"
#include "plane/plane_gauge.h"
#include "plane/plane_stage_sweep.h"
#include "plane/unit_memory.h"

namespace PlaneTwo {

// ---------------------------------------------------------------------------
// Unit record

CPlaneTwoSimUnit::CPlaneTwoSimUnit()
{
    curDep = flow[0], curQx = flow[1], curQy = flow[2], curU = flow[3], curV = flow[4];
    nextDep = flow[5], nextQx = flow[6], nextQy = flow[7], nextU = flow[8], nextV = flow[9];
    std::memset(flow, 0, sizeof flow);
    for (float *a : {wlev, glev, buildingRatio, qaVarPlus, qaVarMinus, qmEnvPlus, qmEnvMinus, cellsValue,
                     exchangeVolume, exchangeVolumeSum, sinkVolume, cellDischarge, lossDepth, lossDepthNext, dragU, dragV,
                     momFluxUU, momFluxUV, momFluxVU, momFluxVV})
        std::fill_n(a, kUnitSize, 0.0f);
    std::fill_n(roughness, kUnitSize, 0.03f);
    for (float *a : {gammaU, gammaV, invGammaU, invGammaV})
        std::fill_n(a, kUnitSize, 1.0f);
    std::fill_n(gn2U, kUnitSize, 0.008825985f);
    std::fill_n(gn2V, kUnitSize, 0.008825985f);
    for (uint8_t *a : {isSlopeUV, wetFlag, faceActiveU, faceActiveV})
        std::memset(a, 0, kUnitSize);
    for (uint8_t *a : {validS, validU, validV})
        std::memset(a, 1, kUnitSize);
    std::memset(cellCode, 7, kUnitSize);
    for (int c = 0; c < kUnitSize; ++c) {
        int col = c % 32, row = c / 32;
        interior[c] = (col >= 1 && col <= 30 && row >= 1 && row <= 30) ? 1 : 0;
    }
}

void CPlaneTwoSimUnit::SetDt(float x)
{
    dt = x;
    invDt = 1.0f / x;
    float cmax = ((0.9f * dx) * dy) / FastSqrt(dx * dx + dy * dy) / x;
    cflLimit = cmax * cmax;
    cflLimitGrow = cflLimit * 0.0625f;
}

alignas(64) const float kZeroCells[kUnitSize] = {};

namespace {
constexpr CellMask InteriorMask()
{
    CellMask m{};
    for (int c = 0; c < kUnitSize; ++c) {
        const int col = c % 32, row = c / 32;
        m.cells[c] = (col >= 1 && col <= 30 && row >= 1 && row <= 30) ? 1 : 0;
    }
    return m;
}
} // namespace

constinit const CellMask kInteriorCells = InteriorMask();

void CPlaneTwoSimUnit::MarkDischargeWritten()
{
    dischargeWritten = true;
    if (sim)
        sim->dischargeWritten = true;
}

void UnitDeleter::operator()(CPlaneTwoSimUnit *u) const
{
    if (!u)
        return;
    u->~CPlaneTwoSimUnit();
    FreeUnitMemory(u);
}

// ---------------------------------------------------------------------------
// Model set-up

CPlaneTwoSim::CPlaneTwoSim() = default;

CPlaneTwoSim::~CPlaneTwoSim()
{
    bconds.clear();
    gauges.clear();
    for (auto &[key, unit] : units)
        for (CPlaneTwoSimUnit *&n : unit->neighbours)
            n = nullptr;
    units.clear();
}

void CPlaneTwoSim::SetDxy(double dxNew, double dyNew)
{
    dxD = dxNew;
    dyD = dyNew;
    invDxD = 1.0 / dxNew;
    invDyD = 1.0 / dyNew;
    dx = (float)dxNew;
    dy = (float)dyNew;
}

void CPlaneTwoSim::SetDt(float x)
{
    dt = x;
    for (auto &[key, unit] : units)
        unit->SetDt(x);
}

void CPlaneTwoSim::SetEquationMode(int32_t mode)
{
    equationMode = (mode == 2 || mode == 6 || mode == 14) ? mode + 32 : mode;
    if (FillKernelTable(kernels, equationMode, qaEnvMinus))
        kernelsFilled = true;
}

void CPlaneTwoSim::Configurate()
{
    SetDt(dtMax);
    time = 0;
    SetEquationMode(equationMode);
}

void CPlaneTwoSim::SetCflMinStepsToZero(float steps)
{
    for (auto &[key, unit] : units) {
        unit->cflMinStepsToZero = steps;
        unit->cflMinStepsToZeroGrow = 2.0f * steps;
    }
}

void CPlaneTwoSim::SetQaEnvMinus(bool flag)
{
    if (qaEnvMinus == flag)
        return;
    qaEnvMinus = flag;
    SetEquationMode(equationMode);
}

std::vector<CPlaneTwoSimUnit *> CPlaneTwoSim::UnitList() const
{
    std::vector<CPlaneTwoSimUnit *> list;
    list.reserve(units.size());
    for (auto &[key, unit] : units)
        list.push_back(unit.get());
    return list;
}

// ---------------------------------------------------------------------------
// Units

namespace {

constexpr int kNeighbourOffset[kNeighbourCount][2] = {{-1, 0}, {1, 0}, {0, -1}, {0, 1},
                                                      {-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
constexpr int kOpposite[kNeighbourCount] = {kNbE, kNbW, kNbN, kNbS, kNbNE, kNbNW, kNbSE, kNbSW};

// Units told to the ground-ahead callback at once: enough to give every
// core a few (each takes a fraction of a millisecond), few enough that what
// the client keeps for them stays small however large the area.
constexpr size_t kGroundAheadUnits = 64;

} // namespace

void CPlaneTwoSim::UnitCorner(uint64_t uid, double *x0, double *y0) const
{
    *x0 = (UnitUidI(uid) * 30.0 - 1.0) * dxD;
    *y0 = (UnitUidJ(uid) * 30.0 - 1.0) * dyD;
}

CPlaneTwoSimUnit *CPlaneTwoSim::FindUnit(uint64_t uid) const
{
    auto it = units.find(uid);
    return it == units.end() ? nullptr : it->second.get();
}

CPlaneTwoSimUnit *CPlaneTwoSim::GetOrCreateUnit(uint64_t uid)
{
    if (CPlaneTwoSimUnit *found = FindUnit(uid)) {
        found->Rearm();
        return found;
    }
    const int32_t iu = UnitUidI(uid), ju = UnitUidJ(uid);
    const int links = Corners() ? kNeighbourCount : 4;
    CPlaneTwoSimUnit *near[kNeighbourCount] = {};
    for (int k = 0; k < links; ++k)
        near[k] = FindUnit(MakeUnitUid(iu + kNeighbourOffset[k][0], ju + kNeighbourOffset[k][1]));

    void *room = AllocateUnitMemory(sizeof(CPlaneTwoSimUnit), alignof(CPlaneTwoSimUnit));
    UnitPtr owned(new (room) CPlaneTwoSimUnit);
    CPlaneTwoSimUnit &u = *owned;
    u.sim = this;
    u.uid = uid;
    u.dx = dx;
    u.dy = dy;
    u.invDx = 1.0f / dx;
    u.invDy = 1.0f / dy;
    u.SetDt(dt);
    units.emplace(uid, std::move(owned));
    ++unitGeneration;

    alignas(32) float inflowRate[kUnitSize] = {};
    if (groundDataCallback) {
        void *record[9] = {u.glev, u.roughness, u.validS, u.cellCode, u.buildingRatio,
                           u.gammaU, u.gammaV, inflowRate, u.lossDepth};
        double x0, y0;
        UnitCorner(uid, &x0, &y0);
        groundDataCallback(callbackUserData, x0, y0, record);
    }
    u.speedMax = speedMax;
    u.depthValidMin = depthValidMin;
    std::memcpy(u.wlev, u.glev, sizeof u.wlev);

    bool anyValid = false;
    for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
        u.validU[c] = (u.validU[c] && u.validS[c] && u.validS[c - 1]) ? 1 : 0;
        u.validV[c] = (u.validV[c] && u.validS[c] && u.validS[c - 32]) ? 1 : 0;
        float nu = u.roughness[c] + u.roughness[c - 1], nv = u.roughness[c] + u.roughness[c - 32];
        u.gn2U[c] = 2.4516625f * (nu * nu);
        u.gn2V[c] = 2.4516625f * (nv * nv);
        anyValid = anyValid || u.validS[c] != 0;
    }
    if (!anyValid)
        u.flags |= kUnitNoValidCell;

    PrepareFaceCoefficients(u, enableIndependentGammaXY, gammaValidMin, coefDragBuilding);

    bool sink = false;
    const float area = dx * dy;
    const bool frozenFlags = (u.flags & kUnitNoValidCell) != 0;
    for (int c = 0; c < kUnitSize; ++c) {
        float r = inflowRate[c];
        if (r != 0.0f) {
            u.sourcesWritten = true;
            float q = r * area;
            u.qmEnvPlus[c] = q > 0.0f ? q : 0.0f;
            u.qmEnvMinus[c] = q < 0.0f ? q : 0.0f;
            if (r > 0.0f && !frozenFlags)
                u.flags = (uint8_t)((u.flags | kUnitKeepActive) & ~kUnitUntouched);
            if (r < 0.0f) {
                if (!frozenFlags)
                    u.flags &= (uint8_t)~kUnitUntouched;
                sink = true;
            }
        }
        if (u.lossDepth[c] > 0.0f) {
            if (!frozenFlags)
                u.flags &= (uint8_t)~kUnitUntouched;
            sink = true;
        }
    }
    if (sink && !qaEnvMinus)
        SetQaEnvMinus(true);

    for (int k = 0; k < links; ++k) {
        if (!near[k])
            continue;
        u.neighbours[k] = near[k];
        near[k]->neighbours[kOpposite[k]] = &u;
    }
    // The new unit fills its halo from its neighbours, and they fill the
    // sides that face it.
    const bool corners = Corners();
    CPlaneTwoSimUnit *group[1 + kNeighbourCount] = {&u};
    int members = 1;
    for (int k = 0; k < links; ++k)
        if (near[k])
            group[members++] = near[k];
    for (int phase = 0; phase < kHaloPhases; ++phase)
        for (int m = 0; m < members; ++m)
            ExchangeCurState(*group[m], phase, corners);
    for (int phase = 0; phase < kHaloPhases; ++phase)
        for (int m = 0; m < members; ++m)
            ExchangeStaticData(*group[m], phase, corners);
    for (int m = 0; m < members; ++m)
        group[m]->frictionFromRoughness = -1;
    unitsCreated = true;
    return &u;
}

double CPlaneTwoSim::SinkVolume() const
{
    double sum = sinkVolumeRemoved;
    for (const auto &entry : units)
        sum += entry.second->sinkVolumeSum;
    return sum;
}

double CPlaneTwoSim::FixedLevelVolume() const
{
    double sum = 0;
    for (const auto &bc : bconds)
        if (bc->GetKind() == PlaneTwoBCond::kFixedWaterLevel)
            sum += static_cast<const PlaneTwoBCond::CFixedWaterLevel &>(*bc).Volume();
    return sum;
}

void CPlaneTwoSim::RemoveUnit(uint64_t uid)
{
    auto it = units.find(uid);
    if (it == units.end())
        return;
    CPlaneTwoSimUnit &u = *it->second;
    sinkVolumeRemoved += u.sinkVolumeSum;
    for (int k = 0; k < kNeighbourCount; ++k)
        if (CPlaneTwoSimUnit *n = u.neighbours[k])
            n->neighbours[kOpposite[k]] = nullptr;
    units.erase(it);
    ++unitGeneration;
}

int32_t CPlaneTwoSim::FindCell(int32_t i, int32_t j, CPlaneTwoSimUnit **unit) const
{
    *unit = FindUnit(PlaneTwoUnitUid(i, j));
    return PlaneTwoCellIndexInUnit(i, j);
}

float CPlaneTwoSim::GetCellDepth(int32_t i, int32_t j) const
{
    CPlaneTwoSimUnit *u;
    int32_t c = FindCell(i, j, &u);
    return u ? u->curDep[c] : 0.0f;
}

float CPlaneTwoSim::GetCellU(int32_t i, int32_t j) const
{
    CPlaneTwoSimUnit *u;
    int32_t c = FindCell(i, j, &u);
    return u ? u->curU[c] : 0.0f;
}

float CPlaneTwoSim::GetCellV(int32_t i, int32_t j) const
{
    CPlaneTwoSimUnit *u;
    int32_t c = FindCell(i, j, &u);
    return u ? u->curV[c] : 0.0f;
}

uint8_t CPlaneTwoSim::GetCellFlag(int32_t i, int32_t j) const
{
    CPlaneTwoSimUnit *u;
    int32_t c = FindCell(i, j, &u);
    return u ? u->wetFlag[c] : 0;
}

// ---------------------------------------------------------------------------
// Sources and cell edits

CPlaneTwoSimUnit *CPlaneTwoSim::UnitForEdit(int32_t i, int32_t j, int32_t *cell)
{
    *cell = PlaneTwoCellIndexInUnit(i, j);
    const uint64_t uid = PlaneTwoUnitUid(i, j);
    // The same unit as the last edit, with no unit made or removed since:
    // what GetOrCreateUnit does for a unit it finds.
    if (editUnit && uid == editUid && editGeneration == unitGeneration) {
        editUnit->Rearm();
        return editUnit;
    }
    CPlaneTwoSimUnit *u = GetOrCreateUnit(uid);
    editUid = uid;
    editUnit = u;
    editGeneration = unitGeneration;
    return u;
}

int32_t CPlaneTwoSim::AddCellDischarge(int32_t i, int32_t j, float q)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    u->Touch();
    u->Rearm();
    u->MarkDischargeWritten();
    u->cellDischarge[c] += q;
    return c;
}

void CPlaneTwoSim::SetQaVar(int32_t i, int32_t j, float q)
{
    ++qaVarEdits_;
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    u->sourcesWritten = true;
    u->qaVarPlus[c] = q >= 0.0f ? q : 0.0f;
    if (q < 0.0f) {
        u->qaVarMinus[c] = q;
        SetQaEnvMinus(true);
    } else if (q == 0.0f) {
        // A reset clears the withdrawal too; otherwise a cell once given a
        // negative Qa could never be set back to no source.
        u->qaVarMinus[c] = 0.0f;
    }
    u->Touch();
    if (q > 0.0f)
        u->KeepActive();
}

void CPlaneTwoSim::AddQaVar(int32_t i, int32_t j, float q)
{
    ++qaVarEdits_;
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    u->sourcesWritten = true;
    u->qaVarPlus[c] += q > 0.0f ? q : 0.0f;
    u->qaVarMinus[c] += q < 0.0f ? q : 0.0f;
    if (u->qaVarMinus[c] != 0.0f)
        SetQaEnvMinus(true);
    u->Touch();
    if (u->qaVarPlus[c] > 0.0f)
        u->KeepActive();
}

void CPlaneTwoSim::SetPrecip(int32_t i, int32_t j, float mmPerHour)
{
    SetQaVar(i, j, (dx * mmPerHour) * (dy * 2.7777778e-7f));
}

void CPlaneTwoSim::SetPrecipCells(const int32_t *cells, int32_t count, float mmPerHour, uint64_t cellsStamp)
{
    // What SetPrecip cell by cell leaves. An area's rain is set again at
    // every advance, mostly as it was, on units that exist. The runs of
    // cells of one unit and their units are found in parallel, the units
    // are marked here in list order, and the cells are written in parallel
    // (each gets the same value, so the order of the writes changes
    // nothing). An area set again at the same rate, with no unit made or
    // removed and no source changed since, has its units marked only.
    // A unit still to be made sends the whole call down the serial path:
    // units are made only on this thread, and a new unit copies its
    // neighbours' sources into its halo, which must hold the cells written
    // before it.
    if (count <= 0)
        return;
    const float q = (dx * mmPerHour) * (dy * 2.7777778e-7f);
    const size_t n = (size_t)count;
    // An area met before, with no unit made or removed since, keeps its runs.
    PrecipArea *area = FindPrecipArea(cells, n, cellsStamp);
    if (area)
        area->stamp = cellsStamp;
    const bool runsKept = area && area->generation == unitGeneration;
    if (runsKept && area->rate == std::bit_cast<uint32_t>(q) && area->edits == qaVarEdits_) {
        MarkPrecipRuns(*area, q);
        return;
    }
    if (!runsKept) {
        if (!FindPrecipRuns(cells, n)) {
            ++qaVarEdits_;
            SetPrecipCellsOneByOne(cells, count, q);
            return;
        }
        if (!area) {
            constexpr size_t kAreasKept = 4;
            if (precipAreas_.size() < kAreasKept) {
                area = &precipAreas_.emplace_back();
            } else {
                area = &precipAreas_[nextPrecipArea_];
                nextPrecipArea_ = (nextPrecipArea_ + 1) % kAreasKept;
            }
            area->cells.assign(cells, cells + 2 * n);
            area->stamp = cellsStamp;
        }
        area->runs.swap(precipRuns_);
        area->units.clear();
        for (size_t r = 0; r + 1 < area->runs.size(); ++r)
            area->units.push_back(area->runs[r].unit);
        std::sort(area->units.begin(), area->units.end());
        area->units.erase(std::unique(area->units.begin(), area->units.end()), area->units.end());
        area->generation = unitGeneration;
    }
    MarkPrecipRuns(*area, q);
    if (WritePrecipRuns(area->runs, cells, q))
        ++qaVarEdits_;
    area->rate = std::bit_cast<uint32_t>(q);
    area->edits = qaVarEdits_;
}

CPlaneTwoSim::PrecipArea *CPlaneTwoSim::FindPrecipArea(const int32_t *cells, size_t n, uint64_t stamp)
{
    // A list the caller stamped is known by its stamp.
    if (stamp != 0)
        for (PrecipArea &a : precipAreas_)
            if (a.stamp == stamp && a.cells.size() == 2 * n)
                return &a;
    for (PrecipArea &a : precipAreas_) {
        if (a.cells.size() != 2 * n)
            continue;
        const size_t chunks = (n + Flowcore::kPlaneCellsPerTask - 1) / Flowcore::kPlaneCellsPerTask;
        const auto same = [&](size_t first, size_t last, bool equal) {
            const size_t begin = 2 * first * Flowcore::kPlaneCellsPerTask;
            const size_t end = std::min(2 * n, 2 * last * Flowcore::kPlaneCellsPerTask);
            return equal && std::equal(cells + begin, cells + end, a.cells.data() + begin);
        };
        if (Flowcore::ReduceChunks(chunks, 1, true, same, [](bool x, bool y) { return x && y; }))
            return &a;
    }
    return nullptr;
}

bool CPlaneTwoSim::FindPrecipRuns(const int32_t *cells, size_t n)
{
    const size_t chunks = (n + Flowcore::kPlaneCellsPerTask - 1) / Flowcore::kPlaneCellsPerTask;
    precipChunkRuns_.resize(std::max(precipChunkRuns_.size(), chunks));
    const auto findRuns = [&](size_t first, size_t last, bool found) {
        for (size_t c = first; c != last; ++c) {
            std::vector<PrecipRun> &runs = precipChunkRuns_[c];
            runs.clear();
            const size_t begin = c * Flowcore::kPlaneCellsPerTask;
            const size_t end = std::min(n, begin + Flowcore::kPlaneCellsPerTask);
            // The first interior cell of the unit of the cell before: a cell
            // outside it starts a run (unsigned, so no origin is too far).
            uint32_t i0 = 0, j0 = 0;
            bool inRun = begin != 0;
            if (inRun) {
                i0 = (uint32_t)(FloorDiv30(cells[2 * begin - 2]) * 30);
                j0 = (uint32_t)(FloorDiv30(cells[2 * begin - 1]) * 30);
            }
            for (size_t k = begin; k != end; ++k) {
                const int32_t i = cells[2 * k], j = cells[2 * k + 1];
                if (inRun && (uint32_t)i - i0 < 30u && (uint32_t)j - j0 < 30u)
                    continue;
                inRun = true;
                i0 = (uint32_t)(FloorDiv30(i) * 30);
                j0 = (uint32_t)(FloorDiv30(j) * 30);
                const uint64_t uid = PlaneTwoUnitUid(i, j);
                CPlaneTwoSimUnit *u = FindUnit(uid);
                found = found && u != nullptr;
                runs.push_back({k, uid, u});
            }
        }
        return found;
    };
    if (!Flowcore::ReduceChunks(chunks, 1, true, findRuns, [](bool a, bool b) { return a && b; })) {
        precipMissingUnits_.clear();
        if (groundDataAheadCallback) {
            std::unordered_set<uint64_t> listed;
            for (size_t c = 0; c != chunks; ++c)
                for (const PrecipRun &run : precipChunkRuns_[c])
                    if (!run.unit && listed.insert(run.uid).second)
                        precipMissingUnits_.push_back(run.uid);
        }
        return false;
    }
    precipRuns_.clear();
    for (size_t c = 0; c != chunks; ++c)
        precipRuns_.insert(precipRuns_.end(), precipChunkRuns_[c].begin(), precipChunkRuns_[c].end());
    precipRuns_.push_back({n, 0, nullptr}); // where the last run ends
    return true;
}

void CPlaneTwoSim::MarkPrecipRuns(const PrecipArea &area, float q)
{
    // What UnitForEdit does for a unit it finds, and the marks of its run,
    // leave the same whether done once or once per run of the unit: each
    // unit is marked once, and the last run's unit is the one edited last.
    for (CPlaneTwoSimUnit *u : area.units) {
        u->Rearm();
        MarkPrecipRun(*u, q);
    }
    const std::vector<PrecipRun> &runs = area.runs;
    if (runs.size() < 2)
        return;
    editUid = runs[runs.size() - 2].uid;
    editUnit = runs[runs.size() - 2].unit;
    editGeneration = unitGeneration;
}

bool CPlaneTwoSim::WritePrecipRuns(const std::vector<PrecipRun> &runs, const int32_t *cells, float q)
{
    const float plus = q >= 0.0f ? q : 0.0f, minus = q < 0.0f ? q : 0.0f;
    const bool setMinus = q <= 0.0f;
    // Compared as bits, so that 0 written over -0 counts as a change.
    const auto put = [](float &cell, float value) {
        std::atomic_ref<float> a(cell);
        if (std::bit_cast<uint32_t>(a.load(std::memory_order_relaxed)) == std::bit_cast<uint32_t>(value))
            return false;
        a.store(value, std::memory_order_relaxed);
        return true;
    };
    const auto write = [&runs, cells, plus, minus, setMinus, put](size_t first, size_t last, bool changed) {
        for (size_t r = first; r != last; ++r) {
            CPlaneTwoSimUnit &u = *runs[r].unit;
            float *const qaPlus = u.qaVarPlus, *const qaMinus = u.qaVarMinus;
            const int32_t i0 = u.Iu() * 30, j0 = u.Ju() * 30;
            for (size_t k = runs[r].first, end = runs[r + 1].first; k != end; ++k) {
                const int32_t c = cells[2 * k] - i0 + 33 + 32 * (cells[2 * k + 1] - j0);
                // A cell listed twice is written by whichever task meets it.
                changed = put(qaPlus[c], plus) || changed;
                if (setMinus)
                    changed = put(qaMinus[c], minus) || changed;
            }
        }
        return changed;
    };
    return Flowcore::ReduceChunks(runs.size() - 1, Flowcore::kPlaneCellRunsPerTask, false, write,
                                  [](bool a, bool b) { return a || b; });
}

void CPlaneTwoSim::MarkPrecipRun(CPlaneTwoSimUnit &u, float q)
{
    u.sourcesWritten = true;
    if (q < 0.0f)
        SetQaEnvMinus(true);
    u.Touch();
    if (q > 0.0f)
        u.KeepActive();
}

void CPlaneTwoSim::SetPrecipCellsOneByOne(const int32_t *cells, int32_t count, float q)
{
    // What SetQaVar leaves, one run of cells of one unit at a time: the
    // unit's marks once per run, the source of each cell. The units to be
    // made are told ahead a batch at a time, just before the first of the
    // batch is made (FindPrecipRuns listed them in the order met here).
    const std::vector<uint64_t> &missing = precipMissingUnits_;
    size_t made = 0, told = 0;
    for (int32_t k = 0; k < count;) {
        if (made < missing.size() && missing[made] == PlaneTwoUnitUid(cells[2 * k], cells[2 * k + 1])) {
            if (made == told)
                told = TellGroundAhead(missing, made);
            ++made;
        }
        int32_t c;
        CPlaneTwoSimUnit *u = UnitForEdit(cells[2 * k], cells[2 * k + 1], &c);
        const int32_t i0 = u->Iu() * 30, j0 = u->Ju() * 30;
        const int32_t first = k;
        for (; k < count; ++k) {
            const int32_t di = cells[2 * k] - i0, dj = cells[2 * k + 1] - j0;
            if ((uint32_t)di >= 30u || (uint32_t)dj >= 30u)
                break;
            c = di + 33 + 32 * dj;
            u->qaVarPlus[c] = q >= 0.0f ? q : 0.0f;
            if (q < 0.0f)
                u->qaVarMinus[c] = q;
            else if (q == 0.0f)
                u->qaVarMinus[c] = 0.0f;
        }
        // A second cell of the run would have found the unit and rearmed it.
        if (k - first > 1)
            u->Rearm();
        MarkPrecipRun(*u, q);
    }
    precipMissingUnits_.clear();
}

size_t CPlaneTwoSim::TellGroundAhead(const std::vector<uint64_t> &uids, size_t first)
{
    const size_t last = std::min(uids.size(), first + kGroundAheadUnits);
    if (!groundDataAheadCallback)
        return last;
    Flowcore::ForChunks(last - first, 1, [&](size_t begin, size_t end) {
        for (size_t k = begin; k != end; ++k) {
            double x0, y0;
            UnitCorner(uids[first + k], &x0, &y0);
            groundDataAheadCallback(callbackUserData, x0, y0);
        }
    });
    return last;
}

void CPlaneTwoSim::SetQmEnv(int32_t i, int32_t j, float rate)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    float q = dx * rate * dy;
    u->sourcesWritten = true;
    u->qmEnvPlus[c] = q >= 0.0f ? q : 0.0f;
    u->qmEnvMinus[c] = q <= 0.0f ? q : 0.0f;
    u->Touch();
    if (q > 0.0f)
        u->KeepActive();
    if (q < 0.0f)
        SetQaEnvMinus(true);
}

void CPlaneTwoSim::AddQmEnv(int32_t i, int32_t j, float rate)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    float q = dx * rate * dy;
    u->sourcesWritten = true;
    u->qmEnvPlus[c] += q > 0.0f ? q : 0.0f;
    u->qmEnvMinus[c] += q < 0.0f ? q : 0.0f;
    u->Touch();
    if (u->qmEnvPlus[c] > 0.0f)
        u->KeepActive();
    SetQaEnvMinus(u->qmEnvMinus[c] < 0.0f);
}

void CPlaneTwoSim::EnableQaEnvMinus(bool flag) { SetQaEnvMinus(flag); }

int32_t CPlaneTwoSim::SetGroundLevel(int32_t i, int32_t j, float z)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    u->glev[c] = z;
    u->Touch();
    return c;
}

void CPlaneTwoSim::SetDepth(int32_t i, int32_t j, float h)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    cellsChanged = true;
    u->curDep[c] = h;
}

void CPlaneTwoSim::ActivateCell(int32_t i, int32_t j, uint8_t flag, CellFlag which)
{
    int32_t c;
    CPlaneTwoSimUnit *u = UnitForEdit(i, j, &c);
    cellsChanged = true;
    if (flag != 0)
        u->flags &= (uint8_t)~kUnitNoValidCell;
    uint8_t *target = which == CellFlag::S ? u->validS : which == CellFlag::U ? u->validU : u->validV;
    target[c] = flag;
    if (flag == 0)
        u->Touch();
}

// ---------------------------------------------------------------------------
// Time step

CCoordMesh2 &CPlaneTwoSim::Mesh()
{
    if (!mesh)
        mesh = std::make_unique<CCoordMesh2>();
    mesh->SetDxy(dxD, dyD);
    return *mesh;
}

void CPlaneTwoSim::SetTargetTime(double t)
{
    targetTime = t;
    if (time == 0.0)
        for (auto &bc : bconds)
            bc->CheckCells();
}

void CPlaneTwoSim::FinishStep()
{
    // Only units whose cellDischarge was written hold anything to clear; a
    // unit that was not computed keeps its discharges, and its mark.
    if (dischargeWritten) {
        const std::vector<CPlaneTwoSimUnit *> &list = StepList();
        const auto body = [&](size_t begin, size_t end, bool kept) {
            for (size_t n = begin; n != end; ++n) {
                CPlaneTwoSimUnit &u = *list[n];
                if (!u.dischargeWritten)
                    continue;
                if (u.activity == kActivityComputed || u.computedThisStep) {
                    std::fill_n(u.cellDischarge, kUnitSize, 0.0f);
                    u.dischargeWritten = false;
                } else {
                    kept = true;
                }
            }
            return kept;
        };
        dischargeWritten = Flowcore::ReduceChunks(list.size(), Flowcore::kPlaneUnitsPerTask, false, body,
                                                  [](bool a, bool b) { return a || b; });
    }
    for (auto &bc : bconds)
        bc->FinishStep();
}

void CPlaneTwoSim::ApplyFixedLevels()
{
    for (auto &bc : bconds)
        if (bc->enabled && bc->GetKind() == PlaneTwoBCond::kFixedWaterLevel)
            static_cast<PlaneTwoBCond::CFixedWaterLevel &>(*bc).ApplyToNewState();
}

void CPlaneTwoSim::BCondsBeforeStep()
{
    for (auto &bc : bconds) {
        if (bc->HasTimeSeries())
            bc->UpdateTime((float)time);
        if (bc->GetKind() == PlaneTwoBCond::kFixedWaterLevel) {
            auto &fixed = static_cast<PlaneTwoBCond::CFixedWaterLevel &>(*bc);
            fixed.BeginTry();
            fixed.Interpolate(time);
        }
        if (bc->enabled)
            bc->BeforeStep();
    }
}

namespace {

template <class F>
void ForEachParallel(const std::vector<CPlaneTwoSimUnit *> &list, F f)
{
    Flowcore::ForChunks(list.size(), Flowcore::kPlaneUnitsPerTask, [&](size_t begin, size_t end) {
        for (size_t k = begin; k != end; ++k)
            f(*list[k]);
    });
}

// One pass when the list holds every unit of the plane; otherwise a unit
// left out would not refresh the halo cells the one pass reads past it, so
// the phases run in order.
template <class F>
void ExchangeAll(const std::vector<CPlaneTwoSimUnit *> &list, F exchange, bool wholePlane)
{
    if (wholePlane) {
        ForEachParallel(list, [&](CPlaneTwoSimUnit &u) { exchange(u, kHaloOnePass); });
        return;
    }
    for (int phase = 0; phase < kHaloPhases; ++phase)
        ForEachParallel(list, [&](CPlaneTwoSimUnit &u) { exchange(u, phase); });
}

bool DepthsFinite(const CPlaneTwoSimUnit &u)
{
    if (!u.computedThisStep)
        return true;
    for (int c = kFirstRowCell; c < kLastRowCell; ++c)
        if (u.interior[c] && !std::isfinite(u.nextDep[c]))
            return false;
    return true;
}

bool AnyInteriorWet(const float *dep)
{
    for (int row = 1; row <= 30; ++row)
        for (int col = 1; col <= 30; ++col)
            if (dep[row * 32 + col] > 0.0f)
                return true;
    return false;
}

} // namespace

void DetectBuildingSweptAway(CPlaneTwoSimUnit &u, bool log, std::vector<SweptAwayEntry> &entries)
{
    if (!u.IsComputed())
        return;
    const float *dep = u.curDep, *uu = u.curU, *vv = u.curV;
    for (int c = kFirstRowCell; c < kLastRowCell; ++c) {
        float h = dep[c];
        float uMean = (uu[c + 1] + uu[c]) * 0.5f;
        float vMean = (vv[c + 32] + vv[c]) * 0.5f;
        float v2 = uMean * uMean + vMean * vMean;
        bool meets = u.interior[c] != 0 && u.wetFlag[c] != 0 && (5.83f <= (h - 1.65f) * v2 || 35.76f <= h * v2);
        if (!meets || (u.isSlopeUV[c] & 4))
            continue;
        u.isSlopeUV[c] |= 4;
        if (log)
            entries.push_back({u.uid, c, h, uMean, vMean});
    }
}

void CPlaneTwoSim::PrintSweptAwayLog()
{
    // Units finish in any order; print in a fixed one.
    std::sort(sweptAwayLog.begin(), sweptAwayLog.end(), [](const SweptAwayEntry &a, const SweptAwayEntry &b) {
        return a.uid != b.uid ? a.uid < b.uid : a.cell < b.cell;
    });
    auto log = printLogSource ? printLogSource() : nullptr;
    if (log) {
        for (const SweptAwayEntry &e : sweptAwayLog) {
            int col = e.cell % 32, row = e.cell / 32;
            double x = ((double)UnitUidI(e.uid) * 30 + col - 1) * dxD;
            double y = ((double)UnitUidJ(e.uid) * 30 + row - 1) * dyD;
            log(5u, "Set dzoneFlag, t=%lf, x=%lf, y=%lf, depth=%f, uMean=%f, vMean=%f\n", time, x, y,
                (double)e.depth, (double)e.uMean, (double)e.vMean);
        }
    }
    sweptAwayLog.clear();
}

const std::vector<CPlaneTwoSimUnit *> &CPlaneTwoSim::MapOrderList()
{
    if (!stepListValid_ || stepListGeneration_ != unitGeneration || mapOrderList_.size() != units.size()) {
        mapOrderList_.clear();
        mapOrderList_.reserve(units.size());
        for (auto &[key, unit] : units)
            mapOrderList_.push_back(unit.get());
        stepList_ = mapOrderList_;
        std::sort(stepList_.begin(), stepList_.end(), [](const CPlaneTwoSimUnit *a, const CPlaneTwoSimUnit *b) {
            const int32_t ja = a->Ju(), jb = b->Ju();
            return ja != jb ? ja < jb : a->Iu() < b->Iu();
        });
        // Tiles (TileShapeFor), band by band from the south, west to east
        // within a band, each tile row by row: a task runs one tile, and the
        // stages of its units meet their data in cache as it walks the rows.
        const TileShape shape = TileShapeFor(stepList_.size());
        tileUnitsI_ = shape.i;
        const auto tileOf = [shape](const CPlaneTwoSimUnit *u) {
            const auto floorDiv = [](int32_t a, int32_t b) { return a >= 0 ? a / b : -((-(int64_t)a + b - 1) / b); };
            return std::pair<int64_t, int64_t>(floorDiv(u->Ju(), shape.j), floorDiv(u->Iu(), shape.i));
        };
        tileOrder_ = stepList_;
        std::stable_sort(tileOrder_.begin(), tileOrder_.end(),
                         [&](const CPlaneTwoSimUnit *a, const CPlaneTwoSimUnit *b) { return tileOf(a) < tileOf(b); });
        tileStart_.clear();
        for (size_t n = 0; n < tileOrder_.size(); ++n)
            if (n == 0 || tileOf(tileOrder_[n]) != tileOf(tileOrder_[n - 1]))
                tileStart_.push_back(n);
        tileStart_.push_back(tileOrder_.size());
        stepListGeneration_ = unitGeneration;
        stepListValid_ = true;
    }
    return mapOrderList_;
}

const std::vector<CPlaneTwoSimUnit *> &CPlaneTwoSim::StepList()
{
    MapOrderList();
    return stepList_;
}

bool CPlaneTwoSim::StepStateUntouchedByBConds() const
{
    for (auto &bc : bconds) {
        const int kind = bc->GetKind();
        if (kind == PlaneTwoBCond::kFixedWaterLevel || kind == PlaneTwoBCond::kAngledBorder)
            return false;
    }
    return true;
}

namespace {

// Whether the unit's new depths wet its interior, and which interior edges
// hold water that may spread into the next unit.
void ScanDepths(CPlaneTwoSimUnit &u)
{
    if (u.activity != kActivityComputed || (u.flags & kUnitNoValidCell)) {
        u.interiorWet = false;
        u.wetEdges = 0;
        return;
    }
    const float *dep = u.nextDep;
    const float lim = u.depthValidMin;
    uint8_t edges = 0;
    for (int t = 1; t <= 30; ++t) {
        edges |= dep[t * 32 + 1] > lim ? 1 : 0;
        edges |= dep[t * 32 + 30] > lim ? 2 : 0;
        edges |= dep[32 + t] > lim ? 4 : 0;
        edges |= dep[960 + t] > lim ? 8 : 0;
    }
    u.interiorWet = AnyInteriorWet(dep);
    u.wetEdges = edges;
}

// Edge bit, neighbour slot it spreads into, and the bit of that neighbour
// facing back.
constexpr struct {
    uint8_t bit;
    int slot;
    uint8_t facing;
} kGrowth[4] = {{1, kNbW, 2}, {2, kNbE, 1}, {4, kNbS, 8}, {8, kNbN, 4}};

template <class F>
bool AnyParallel(const std::vector<CPlaneTwoSimUnit *> &list, size_t grain, F f)
{
    const auto body = [&](size_t begin, size_t end, bool acc) {
        for (size_t n = begin; n != end; ++n)
            acc = f(n, *list[n]) || acc;
        return acc;
    };
    return Flowcore::ReduceChunks(list.size(), grain, false, body, [](bool a, bool b) { return a || b; });
}

} // namespace

namespace {

// The step-check answers of f over the list, joined.
template <class F>
int32_t CheckParallel(const std::vector<CPlaneTwoSimUnit *> &list, F f)
{
    const auto body = [&](size_t begin, size_t end, int32_t acc) {
        for (size_t n = begin; n != end; ++n)
            acc = CombineCheck(acc, f(*list[n]));
        return acc;
    };
    return Flowcore::ReduceChunks(list.size(), Flowcore::kPlaneUnitsPerTask, kCheckGrow, body, CombineCheck);
}

// The momentum (after its face mask where the mode joins them) and the
// interior part of the step check, in one pass where the kernels offer it.
int32_t MomentumAndInnerCheck(const PlaneKernelTable &k, CPlaneTwoSimUnit &u)
{
    if (k.momentumCheckInner)
        return k.momentumCheckInner(u);
    if (k.faceMaskMomentum)
        k.faceMaskMomentum(u);
    else
        k.momentum(u);
    return k.stepCheckInner(u);
}

} // namespace

size_t CPlaneTwoSim::TileGrain() const
{
    // A plane of a few units is swept by the calling thread: tiles in tasks
    // would mostly wait on each other's edge units.
    return tileOrder_.size() <= 2 * Flowcore::kPlaneUnitsPerTask ? tileStart_.size() - 1 : 1;
}

int32_t CPlaneTwoSim::SweepStep()
{
    const PlaneKernelTable &k = kernels;
    const bool fused = k.faceMaskMomentum != nullptr;
    // The momentum that reads fewer arrays for the same bits, unless the
    // reading form is asked for.
    const UnitCheck derived =
        GetMomentumInputs() == MomentumInputs::Derived ? k.momentumCheckInnerDerived : nullptr;
    const auto momentumAndCheck = [&](CPlaneTwoSimUnit &u) {
        return derived ? derived(u) : MomentumAndInnerCheck(k, u);
    };
    // The depth update row by row with that momentum: the unit works out
    // the new depths of its halo's south row and side columns itself, so the
    // momentum no longer waits for the state exchange and its rows' levels
    // are read while still in cache.
    const UnitCheck withDepth =
        derived && GetDepthPass() == DepthPass::WithMomentum ? k.depthMomentumCheckInnerDerived : nullptr;
    // Stage 1 is the depth update (with the momentum, where withDepth runs:
    // then stage 2 is all the exchanges and the halo check); every later
    // stage starts with a halo exchange of what the neighbours' stage before
    // it wrote.
    static constexpr bool kHalo[kMaxSweepStages + 1] = {false, false, true, true, true};
    const auto run = [&](CPlaneTwoSimUnit &u, int stage) -> int32_t {
        if (stage == 1) {
            u.computedThisStep = u.IsComputed();
            u.lossPending = false;
            u.nonFinite = false;
            const int32_t answer = withDepth ? withDepth(u) : (k.depthUpdate(u), kCheckGrow);
            ScanDepths(u);
            return answer;
        }
        if (withDepth) {
            ExchangeStateLeftByDepthPass(u);
            k.exchangeFaceMask(u, kHaloOnePass);
            k.exchangeFlux(u, kHaloOnePass);
            return k.stepCheckEdge(u);
        }
        if (fused) {
            if (stage == 2) {
                k.exchangeState(u, kHaloOnePass);
                return momentumAndCheck(u);
            }
            k.exchangeFaceMask(u, kHaloOnePass);
            k.exchangeFlux(u, kHaloOnePass);
            return k.stepCheckEdge(u);
        }
        switch (stage) {
        case 2:
            k.exchangeState(u, kHaloOnePass);
            k.faceMask(u);
            return kCheckGrow;
        case 3:
            k.exchangeFaceMask(u, kHaloOnePass);
            return momentumAndCheck(u);
        default:
            k.exchangeFlux(u, kHaloOnePass);
            return k.stepCheckEdge(u);
        }
    };
    const uint64_t base = ++sweepCount_ * kSweepBaseStride;
    StageSweep<const decltype(run)> sweep(base, withDepth ? 2 : fused ? 3 : 4, kHalo, run);
    const std::vector<CPlaneTwoSimUnit *> &order = tileOrder_;
    const std::vector<size_t> &start = tileStart_;
    // Each tile's answer in its own slot, joined after the loop.
    std::vector<int32_t> &answers = tileAnswers_;
    answers.assign(start.size() - 1, kCheckGrow);
    Flowcore::ForChunksAffine(start.size() - 1, TileGrain(), tileAffinity_, [&](size_t begin, size_t end) {
        for (size_t t = begin; t != end; ++t) {
            int32_t acc = kCheckGrow;
            // Units that need a stage another thread is running wait until
            // the rest of the tile is done, and are finished then.
            constexpr size_t kLaterMax = 128;
            CPlaneTwoSimUnit *later[kLaterMax];
            size_t laterCount = 0;
            for (size_t n = start[t]; n != start[t + 1]; ++n) {
                // The unit two rows up, whose depth update the next unit
                // pulls in: its record's first lines, before they are read.
                const size_t ahead = n + 1 + 2 * (size_t)tileUnitsI_;
                if (ahead < start[t + 1])
                    for (int line = 0; line < 3; ++line)
                        __builtin_prefetch(reinterpret_cast<const char *>(order[ahead]) + 64 * line);
                if (laterCount == kLaterMax)
                    sweep.Finish(*order[n], acc);
                else if (!sweep.TryFinish(*order[n], acc))
                    later[laterCount++] = order[n];
            }
            for (size_t k = 0; k != laterCount; ++k)
                sweep.Finish(*later[k], acc);
            answers[t] = acc;
        }
    });
    int32_t check = kCheckGrow;
    for (int32_t a : answers)
        check = CombineCheck(check, a);
    return check;
}

// One accepted step; throws an int code when dt would go below dtMin.
bool CPlaneTwoSim::StepOnce()
{
    // A copy: a boundary condition may create units during the step, and
    // those take part from the next step on.
    const std::vector<CPlaneTwoSimUnit *> list = StepList();
    const std::vector<CPlaneTwoSimUnit *> growthOrder = MapOrderList();
    if (!stoppedEqMot && time >= timeOfStopCallingCalcEqMotAnyMore) {
        stoppedEqMot = true;
        for (CPlaneTwoSimUnit *u : list)
            StopMomentum(*u);
    }
    const PlaneKernelTable &k = kernels;
    const bool wholePlane = list.size() == units.size();
    // Without boundary conditions that write the new state between the
    // passes, the depths are final after the depth update and the fluxes
    // after their exchange, so the passes that read them join earlier ones.
    const bool quiet = StepStateUntouchedByBConds();
    const bool foldCheck = quiet && wholePlane;
    int32_t check;
    bool nonFiniteStopped = false;
    const uint64_t generation = unitGeneration;
    for (;;) {
        BCondsBeforeStep();
        if (foldCheck && !stoppedEqMot && unitGeneration == generation) {
            check = SweepStep();
        } else {
            ForEachParallel(list, [&](CPlaneTwoSimUnit &u) {
                u.computedThisStep = u.IsComputed();
                u.lossPending = false;
                u.nonFinite = false;
                k.depthUpdate(u);
                if (quiet)
                    ScanDepths(u);
            });
            ExchangeAll(list, k.exchangeState, wholePlane);
            if (!stoppedEqMot)
                for (auto &bc : bconds)
                    if (bc->enabled)
                        bc->MidStep();
            if (!stoppedEqMot) {
                if (!k.faceMaskMomentum) {
                    ForEachParallel(list, [&](CPlaneTwoSimUnit &u) { k.faceMask(u); });
                    ExchangeAll(list, k.exchangeFaceMask, wholePlane);
                }
                if (foldCheck) {
                    // The interior part of the check right after the momentum,
                    // the halo part right after the unit's own halo exchange.
                    ForEachParallel(list, [&](CPlaneTwoSimUnit &u) { u.checkCode = MomentumAndInnerCheck(k, u); });
                    const bool withMask = k.faceMaskMomentum != nullptr;
                    check = CheckParallel(list, [&](CPlaneTwoSimUnit &u) {
                        if (withMask)
                            k.exchangeFaceMask(u, kHaloOnePass);
                        k.exchangeFlux(u, kHaloOnePass);
                        return CombineCheck(u.checkCode, k.stepCheckEdge(u));
                    });
                } else {
                    if (k.faceMaskMomentum) {
                        // One pass over the units and one exchange fewer.
                        ForEachParallel(list, [&](CPlaneTwoSimUnit &u) { k.faceMaskMomentum(u); });
                        ExchangeAll(
                            list,
                            [&](CPlaneTwoSimUnit &u, int phase) {
                                k.exchangeFaceMask(u, phase);
                                k.exchangeFlux(u, phase);
                            },
                            wholePlane);
                    } else {
                        ForEachParallel(list, [&](CPlaneTwoSimUnit &u) { k.momentum(u); });
                        ExchangeAll(list, k.exchangeFlux, wholePlane);
                    }
                    ApplyFixedLevels();
                    check = CheckParallel(list, [&](CPlaneTwoSimUnit &u) { return k.stepCheck(u); });
                }
            } else {
                ApplyFixedLevels();
                check = kCheckGrow;
                nonFiniteStopped = false;
                for (CPlaneTwoSimUnit *u : list)
                    nonFiniteStopped = nonFiniteStopped || !DepthsFinite(*u);
                if (nonFiniteStopped)
                    check = kCheckReject;
            }
        }
        if (check != kCheckReject) {
            for (auto &bc : bconds)
                if (bc->GetKind() == PlaneTwoBCond::kFixedWaterLevel)
                    static_cast<PlaneTwoBCond::CFixedWaterLevel &>(*bc).AcceptTry();
            break;
        }
        SetDt(dt * 0.5f);
        if (dtMin > dt) {
            bool nonFinite = nonFiniteStopped;
            if (!stoppedEqMot)
                for (CPlaneTwoSimUnit *u : list)
                    nonFinite = nonFinite || u->nonFinite;
            throw nonFinite ? 2 : 1;
        }
        sweptAwayLog.clear();
    }

    if (enableBuildingSweptAwayIndex) {
        const bool log = logBuildingSweptAwayIndex;
        ForEachParallel(list, [&](CPlaneTwoSimUnit &u) {
            std::vector<SweptAwayEntry> found;
            DetectBuildingSweptAway(u, log, found);
            if (found.empty())
                return;
            std::lock_guard<std::mutex> hold(logLock);
            sweptAwayLog.insert(sweptAwayLog.end(), found.begin(), found.end());
        });
        if (log)
            PrintSweptAwayLog();
        sweptAwayLog.clear();
    }

    // Activity: each unit looks at its own new depths and counts down when
    // its interior went dry. Growth then wakes or creates the units next to
    // wet interior edges, in list order; when every such unit already
    // exists and is linked, waking them is a matter of each unit looking at
    // its neighbours' edges, in parallel.
    // Where the sweep scanned the depths, each unit is a glance.
    const size_t activityGrain = quiet ? Flowcore::kPlaneUnitGlancesPerTask : Flowcore::kPlaneUnitsPerTask;
    const bool serialGrowth = AnyParallel(list, activityGrain, [&](size_t, CPlaneTwoSimUnit &u) {
        if (!quiet)
            ScanDepths(u);
        if (!u.interiorWet && !(u.flags & kUnitKeepActive)) {
            u.countdown = std::max(u.countdown - 1, 0);
            u.activity =
                (u.countdown == 0 && (u.flags & kUnitUntouched)) ? kActivityRemovable : kActivityIdle;
        }
        const uint8_t edges = u.wetEdges;
        if (!edges)
            return false;
        if (u.activity != kActivityComputed)
            return true;
        for (const auto &g : kGrowth)
            if ((edges & g.bit) && !u.neighbours[g.slot])
                return true;
        return false;
    }) || !wholePlane;
    unitsCreated = false;
    if (serialGrowth) {
        for (CPlaneTwoSimUnit *u : growthOrder) {
            const uint8_t edges = u->wetEdges;
            if (!edges || u->activity != kActivityComputed)
                continue;
            const int32_t iu = u->Iu(), ju = u->Ju();
            if (edges & 1)
                GetOrCreateUnit(MakeUnitUid(iu - 1, ju));
            if (edges & 2)
                GetOrCreateUnit(MakeUnitUid(iu + 1, ju));
            if (edges & 4)
                GetOrCreateUnit(MakeUnitUid(iu, ju - 1));
            if (edges & 8)
                GetOrCreateUnit(MakeUnitUid(iu, ju + 1));
        }
    }

    // A unit that computed this step and now rests still commits the step
    // (its water went to its neighbours), and its faces carry nothing while
    // it rests, on both time levels, so no neighbour keeps using a flow the
    // resting unit no longer balances.
    std::vector<uint8_t> removable(list.size(), 0);
    // A glance at each unit, but for the few that rest.
    const bool rested = AnyParallel(list, Flowcore::kPlaneUnitGlancesPerTask, [&](size_t n, CPlaneTwoSimUnit &u) {
        if (!serialGrowth) {
            for (const auto &g : kGrowth) {
                const CPlaneTwoSimUnit *from = u.neighbours[g.slot];
                if (from && (from->wetEdges & g.facing)) {
                    u.Rearm();
                    break;
                }
            }
        }
        removable[n] = !(u.flags & kUnitKeepActive) && u.countdown == 0 && (u.flags & kUnitUntouched) && u.pins == 0;
        if (!u.computedThisStep || u.activity == kActivityComputed)
            return false;
        std::memcpy(u.curDep, u.nextDep, sizeof(float) * kUnitSize);
        for (float *a : {u.curQx, u.curQy, u.curU, u.curV, u.nextQx, u.nextQy, u.nextU, u.nextV})
            std::fill_n(a, kUnitSize, 0.0f);
        return true;
    });
    if (rested && !stoppedEqMot)
        ExchangeAll(list, k.exchangeFlux, wholePlane);

    // Removal.
    for (size_t n = 0; n < list.size(); ++n)
        if (removable[n])
            RemoveUnit(list[n]->uid);

    const std::vector<CPlaneTwoSimUnit *> &live = StepList();
    // Tile by tile, each tile on the thread that swept it, whose caches
    // still hold its units' arrays (StepList renewed the tiles if units went).
    const std::vector<size_t> &start = tileStart_;
    std::vector<int32_t> &active = tileActive_;
    active.assign(start.size() - 1, 0);
    Flowcore::ForChunksAffine(start.size() - 1, TileGrain(), tileAffinity_, [&](size_t begin, size_t end) {
        for (size_t t = begin; t != end; ++t)
            for (size_t n = start[t]; n != start[t + 1]; ++n) {
                CommitStep(*tileOrder_[n]);
                active[t] += tileOrder_[n]->IsActiveForExchange() ? 1 : 0;
            }
    });
    activeUnitCount = 0;
    for (int32_t a : active)
        activeUnitCount += a;
    if (unitsCreated) {
        // New units copied their halos from time level n; bring them to the
        // level just committed.
        const bool corners = Corners();
        ExchangeAll(
            live, [corners](CPlaneTwoSimUnit &u, int phase) { ExchangeCurState(u, phase, corners); }, true);
    }

    time += (double)dt;
    if (check == kCheckGrow && 2.0f * dt <= dtMax)
        SetDt(2.0f * dt);
    return true;
}

void CPlaneTwoSim::Advance()
{
    if (!kernelsFilled)
        SetEquationMode(equationMode);
    if (!kernelsFilled) {
        for (auto &g : gauges)
            g->AdvanceTo(time);
        return;
    }
    if (dtRequest < dt && dtRequest >= dtMin)
        SetDt(dtRequest);
    if (cellsChanged) {
        cellsChanged = false;
        std::vector<CPlaneTwoSimUnit *> list = UnitList();
        const bool corners = Corners();
        ExchangeAll(
            list, [corners](CPlaneTwoSimUnit &u, int phase) { ExchangeStaticData(u, phase, corners); }, true);
        for (CPlaneTwoSimUnit *u : list)
            u->frictionFromRoughness = -1;
        ExchangeAll(
            list, [corners](CPlaneTwoSimUnit &u, int phase) { ExchangeCurState(u, phase, corners); }, true);
    }
    while (time < targetTime)
        StepOnce();
    for (auto &g : gauges)
        g->AdvanceTo(time);
}

// ---------------------------------------------------------------------------
// Unit output

bool CPlaneTwoSim::SetFirstUnit()
{
    if (units.empty())
        return false;
    outputCursor = units.begin();
    outputGeneration = unitGeneration;
    outputIndex = 0;
    while (outputBlocks.size() < units.size())
        outputBlocks.emplace_back(new float[3 * kUnitSize]);
    return true;
}

bool CPlaneTwoSim::SetNextUnit()
{
    if (!OutputUnit())
        return false;
    ++outputCursor;
    ++outputIndex;
    return outputCursor != units.end();
}

float *CPlaneTwoSim::OutputBuffer(int which) { return outputBlocks[outputIndex].get() + which * kUnitSize; }

const float *CPlaneTwoSim::OutputDep()
{
    CPlaneTwoSimUnit *u = OutputUnit();
    if (!u)
        return nullptr;
    if (!clipDepthOutput)
        return u->curDep;
    float *out = OutputBuffer(0);
    for (int c = 0; c < kUnitSize; ++c)
        out[c] = u->curDep[c] >= depthValidMin ? u->curDep[c] : 0.0f;
    return out;
}

const float *CPlaneTwoSim::OutputU()
{
    CPlaneTwoSimUnit *u = OutputUnit();
    if (!u)
        return nullptr;
    if (!clipDepthOutput)
        return u->curU;
    float *out = OutputBuffer(1);
    for (int c = 0; c < kUnitSize; ++c)
        out[c] = u->curDep[c] >= depthValidMin ? u->curU[c] : 0.0f;
    return out;
}

const float *CPlaneTwoSim::OutputV()
{
    CPlaneTwoSimUnit *u = OutputUnit();
    if (!u)
        return nullptr;
    if (!clipDepthOutput)
        return u->curV;
    float *out = OutputBuffer(2);
    for (int c = 0; c < kUnitSize; ++c)
        out[c] = u->curDep[c] >= depthValidMin ? u->curV[c] : 0.0f;
    return out;
}

} // namespace PlaneTwo
