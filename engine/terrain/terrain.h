#pragma once
// The channel-network terrain: an unbounded raster loaded unit by unit through
// the caller's ground-data callbacks, analysed around the drains into
// channels and catchments.

#include "Flowcore.h"
#include "terrain/channel_records.h"
#include "terrain/dyn_ddm_plane.h"
#include "terrain/terrain_grid.h"
#include "terrain/terrain_worker_pool.h"

#include <array>
#include <cfloat>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

namespace ChannelNet {

class CTerrain;
class CTerrainUnit;
using TerrainUid = TDynDdmPlaneUid<32, 2>;

// Callback types: (user data, unit origin x0, y0, out) writing 1024 values.
using TerrainCallback = FcTerrainCallback;

using TerrainGroundDataCallback = FcTerrainGroundDataCallback;

class CTerrainUnit : public TDynDdmPlaneUnit<CTerrainUnit, TerrainUid, 2> {
public:
    CTerrainUnit();

    // Marks pits and fills every depression that stays inside the owned cells.
    virtual void ResolveLocalDepressions();

    void ComputeSteepestDirs(int p);
    void MarkPits();

    bool IsActive() const { return countdown == 2; }

    // Gives the unit work: its countdown is 2 and the terrain lists it among
    // the units that may be active.
    void Activate();

    // The fields every wave reads of every listed unit come first, close
    // together; the cell arrays follow.
    uint8_t* currentBuf;
    int countdown = 2;
    // Listed in the terrain's liveUnits.
    bool listed = false;
    // Pass of the analysis that last took the unit into a work list; lets a
    // list skip repeats without sorting.
    uint64_t passStamp = 0;
    uint8_t* curBuf;
    uint8_t* nextBuf;
    std::vector<int> curList, nextList, reseedList, pitList;
    // Cells the unit wrote in the current wave of the network passes, owned
    // or halo, repeats allowed: only these cross the seams afterwards.
    std::vector<int> written;
    bool anisotropic = false;
    float nsWeight = 1.0f;
    float diagWeight = 0.70710677f;
    float truncationLevel = -FLT_MAX;
    float watershedGlevError = 300.0f;

    std::array<uint8_t, kUnitSize> valid;
    std::array<int32_t, kUnitSize> precipId;
    std::array<float, kUnitSize> effPrecipRate;
    std::array<float, kUnitSize> ebot;
    std::array<uint8_t, kUnitSize> isSoil;
    std::array<float, kUnitSize> glev;
    std::array<float, kUnitSize> reachLevel;
    std::array<float, kUnitSize> slope;
    std::array<uint16_t, kUnitSize> cellFlags;
    std::array<uint8_t, kUnitSize> inflowDirs;
    std::array<uint8_t, kUnitSize> flowDir;
    std::array<uint8_t, kUnitSize> steepestDirs;
    std::array<uint8_t, kUnitSize> tracedDirs;
    std::array<int32_t, kUnitSize> pendingInflows;
    std::array<int32_t, kUnitSize> drainIndex;
    std::array<int32_t, kUnitSize> depressionId;
    std::array<int32_t, kUnitSize> channelId;
    std::array<int32_t, kUnitSize> channelCell;
    std::array<int32_t, kUnitSize> catchmentId;
    std::array<int32_t, kUnitSize> upstreamCellNum;
    std::array<int32_t, kUnitSize> catchmentCellNum;
    std::array<int32_t, kUnitSize> flowLength;

    std::array<uint8_t, kUnitSize> buffers[2];
    // Scratch of the depression search: the cell's entry in the layer being
    // built, -1 when none.
    std::array<int32_t, kUnitSize> layerSlot;

    uint64_t key = 0;
    CTerrain* terrain = nullptr;
    int maxCatchmentCellNum = 400;
    float dx = 1.0f, invDx = 1.0f, dy = 1.0f, invDy = 1.0f;
    int animationMode = 1;
};

// Work record of the depression search that crosses units.
struct DepressionSearch {
    struct Entry {
        CTerrainUnit* unit;
        int cell;
        float level;
        // Taken over from the remembered depression with all eight neighbours
        // in it: they are all queued with it, so expanding finds nothing.
        uint8_t interior;
    };
    struct DirEntry {
        CTerrainUnit* unit;
        int cell;
        uint8_t dirs;
    };

    DepressionSearch();

    int Queue(CTerrainUnit* unit, int cell, float level);
    bool Expand();
    void ExpandCell(const Entry& entry);
    void Fill();
    void Reset(CTerrainUnit* unit, int cell, int depressionCounter);

    int32_t id = 0;
    float level = 0.0f;
    float reachLevel = 0.0f;
    bool needUnit = false;
    bool done = false;
    uint64_t missingKey = 0;
    std::vector<Entry> store;
    std::vector<int> higher; // min-heap of store indices by level
    std::vector<int> levelList;
    std::vector<int> outlets;
    std::vector<DirEntry> dirList;
    int32_t previousId = -1;
    std::vector<Entry> remembered;
    bool hasRemembered = false;
    size_t resumeAt = 0; // level-list entry to expand first in the next Expand
    // Cells written by all fills so far; a cell re-filled with a merged
    // depression counts again, so beside the grid size this shows the
    // repeated work.
    uint64_t filledCellTotal = 0;
};

class CTerrain : public TDynDdmPlane<CTerrainUnit, TerrainUid> {
public:
    CTerrain();
    ~CTerrain() override;
    CTerrain(const CTerrain&) = delete;
    CTerrain& operator=(const CTerrain&) = delete;

    CTerrainUnit* GetOrCreateUnit(uint64_t key) override;
    void ConfigureUnit(uint64_t key, CTerrainUnit& unit) override;
    void LoadUnit(uint64_t key, CTerrainUnit& unit) override;
    void SyncUnitHalo(CTerrainUnit& unit) override;

    void SetResol(double resol);
    bool EnableAnisotropicCell(bool enable, double ratio);
    int SetDrain(double x, double y, bool buildNetwork);

    // Runs the analysis; false when the caller's keep-running byte became 0.
    bool Configurate(const uint8_t* keepRunning);

    bool StopRequested() const { return keepRunning && *keepRunning == 0; }

    // Network operations used while the channels and catchments are built.
    int ReserveCatchments(int n);
    int NewChannel(int cellCount, int drain);
    void NewCatchment(int catchmentId, int cellCount);
    void AddChannelCell(int channelId, const CTerrainUnit& unit, int cell);
    void AddCatchmentCell(int catchmentId, const CTerrainUnit& unit, int cell);
    void LinkChannel(int channelId, int target, int targetCell, int value);
    void LinkCatchment(int catchmentId, int target, int targetCell, int value);
    void FinishChannel(int channelId);

    const uint8_t* keepRunning = nullptr;
    uint64_t callbackUserData = 0;
    TerrainCallback getValid = nullptr;
    TerrainCallback getPrecipId = nullptr;
    TerrainCallback getGlev = nullptr;
    TerrainCallback getEbot = nullptr;
    TerrainCallback getIsSoil = nullptr;
    TerrainCallback getEffPrecipRate = nullptr;
    TerrainGroundDataCallback getGroundData = nullptr;
    std::unique_ptr<TerrainResolution> resolution;
    bool anisotropicCell = false;
    double cellRatio = 1.0;
    float nsWeight = 1.0f;
    float diagWeight = 0.70710677f;
    std::vector<std::unique_ptr<CDrain>> drains;
    std::vector<std::unique_ptr<CChannel>> channels;
    std::vector<std::unique_ptr<CCatchment>> catchments;
    int depressionCounter = 0;
    // Units created since the analysis last listed them, in creation order.
    std::vector<CTerrainUnit*> createdUnits;
    // Every unit whose countdown is above 0, in no order; units whose
    // countdown ran down to 0 leave it at the next activity update.
    std::vector<CTerrainUnit*> liveUnits;
    std::unique_ptr<DepressionSearch> depressionSearch;
    // Work counts of the last analysis: synchronised waves, and units listed
    // summed over the waves (each pays its halo exchanges and front scans).
    // Counter of the analysis passes that stamp the units they take.
    uint64_t passCounter = 0;
    uint64_t waveCount = 0;
    uint64_t unitWaveCount = 0;
    float minSlopeGrad = 0.005f;
    bool truncateByDrainGlev = false;
    int maxCatchmentCellNum = 400;
    float watershedGlevError = 300.0f;
    float truncationLevel = -FLT_MAX;
    float defaultEbot = 0.7f;
    uint8_t defaultIsSoil = 1;
    float defaultEffPrecipRate = 1.0f;
    int animationMode = 1;
    TerrainWorkerPool workers;
};

inline void CTerrainUnit::Activate()
{
    countdown = 2;
    if (!listed && terrain) {
        listed = true;
        terrain->liveUnits.push_back(this);
    }
}

// Lets the watershed grow to owned cell n of unit u, reached at level x
// (from a neighbour's ground level or from a filled depression).
void AcceptReachedCell(CTerrainUnit& u, int n, float x);

// Finds the owned cell one step from owned cell p of unit u along direction
// k, crossing into a neighbouring unit when needed. Returns false when that
// unit is not loaded; di, dj then give the missing unit's offset.
inline bool StepToOwnedNeighbour(CTerrainUnit& u, int p, int k, CTerrainUnit*& nu, int& np, int& di, int& dj)
{
    const int c = LocalCol(p) + kDirDi[k], r = LocalRow(p) + kDirDj[k];
    di = c < 2 ? -1 : (c > 29 ? 1 : 0);
    dj = r < 2 ? -1 : (r > 29 ? 1 : 0);
    if (di == 0 && dj == 0) {
        nu = &u;
        np = r * 32 + c;
        return true;
    }
    nu = u.nb[NeighbourSlot(di, dj)];
    np = (r - 28 * dj) * 32 + (c - 28 * di);
    return nu != nullptr;
}

// True when all eight neighbours of owned cell p are owned cells of its unit.
inline bool HasNeighboursInUnit(int p)
{
    return static_cast<unsigned>(LocalCol(p) - 3) < 26u && static_cast<unsigned>(LocalRow(p) - 3) < 26u;
}

// What the runoff model takes over from an analysed terrain.
struct TerrainHandOver {
    TerrainResolution resolution;
    std::vector<std::unique_ptr<CDrain>> drains;
    std::vector<std::unique_ptr<CCatchment>> catchments;
    std::vector<std::unique_ptr<CChannel>> channels;
};

// Moves the drains, catchments and channels out of the terrain; the terrain
// keeps its units and settings.
TerrainHandOver TakeNetwork(CTerrain& terrain);

} // namespace ChannelNet
