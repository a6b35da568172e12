#pragma once
// The records of the channel network: drains placed by the caller, and the
// channels and catchments the terrain analysis builds for them. The terrain
// owns them until it hands them over to the runoff model.

#include <cstdint>
#include <vector>

namespace ChannelNet {

// Cell size of the raster the network was built on; the two spare doubles
// stay 0.
struct TerrainResolution {
    double dx = 0.0;
    double invDx = 0.0;
    double dy = 0.0;
    double invDy = 0.0;
    double spare0 = 0.0;
    double spare1 = 0.0;
};

struct CDrain {
    int32_t index = 0;
    double x = 0.0;
    double y = 0.0;
    int32_t i = 0;
    int32_t j = 0;
    bool buildNetwork = false;
    int32_t mergedInto = -1;
    CDrain* groupDrain = nullptr;
    uint64_t mergedCount = 0;
    int32_t upstreamCellNum = -1;
    float outletQa = 0.0f;
    std::vector<int32_t> channelIds;
};

// A chain of cells filled from its downstream end: the terrain decrements
// fillPosition for every cell it adds, so the cells in use are
// fillPosition..cellCount-1 once the channel is finished.
class CChannel {
public:
    CChannel(int id, int cellCount);

    int id;
    float dt = 1.0f, invDt = 1.0f;
    float cellArea = 0.0f, invCellArea = 0.0f;
    float flowLength = 0.0f, invFlowLength = 0.0f;
    float flowWidth = 0.0f, invFlowWidth = 0.0f;
    std::vector<float> exchange;
    std::vector<float> inflow;
    float outflow = 0.0f;
    // Outflow of the attempt being computed; it becomes outflow only when the
    // runoff model accepts the sub-step, so a rejected attempt hands on nothing.
    float nextOutflow = 0.0f;
    int downChannelId = -1;
    int saveOffset = -1;
    int downChannelSeq = -1;
    int downChannelI = 0, downChannelJ = 0;
    float* target = nullptr;
    int equationMode = 1;
    float dm = 0.037f, da = 0.081f, ka = 0.065f, beta = 6.0f, n = 0.1f;
    // Derived three-layer terms, allocated the first time that mode is used.
    std::vector<float> vm, vmDm, va;
    float invDm = 0.0f;
    std::vector<float> alpha;
    float invBeta = 0.0f, kaOverBeta = 0.0f;
    uint8_t tracer = 0;
    std::vector<float> depth, discharge, celerity;
    std::vector<float> nextDepth, nextDischarge, nextCelerity;
    int usedCellNum = 0;
    std::vector<int32_t> i, j;
    std::vector<float> ebot;
    std::vector<uint8_t> isSoil;
    std::vector<float> slope;
    std::vector<float> surfaceCoef;
    std::vector<int32_t> upstreamCellNum;
    int lastCell = -1, firstCell = -1;
    float celerityLimit = 0.0f, celerityLimitQuarter = 0.0f;
    int fillPosition;
    int cellCount;
};

struct CatchmentCell {
    int32_t i = 0;
    int32_t j = 0;
    int32_t precipId = -1;
    float effPrecipRate = 0.0f;
};

// Cells whose rain runs off straight into one channel cell or one drain.
class CCatchment {
public:
    CCatchment(int id, int capacity);

    int id;
    int downChannelId = -1;
    int saveOffset = -1;
    int downChannelSeq = -1;
    int downI = 0, downJ = 0;
    float* target = nullptr;
    uint64_t callbackUserData = 0;
    double (*precipCallback)(uint64_t userData, int32_t precipId) = nullptr;
    float cellArea = 0.0f;
    float invTotalArea = 0.0f;
    std::vector<CatchmentCell> cells;
    int capacity;
    int lastIndex = -1;
    int cellNum = 0;
    // Distinct (precipId, effPrecipRate) pairs of the cells in use, in the
    // order they first occur, with the number of cells of each.
    std::vector<CatchmentCell> groups;
    std::vector<int32_t> groupCounts;
    float runoff = 0.0f;
    std::vector<int32_t> i, j, cellDownI, cellDownJ;
    std::vector<int32_t> precipId;
    std::vector<int32_t> upstreamCellNum;
    std::vector<float> effPrecipRate;
    std::vector<uint8_t> flowDir;
    float sumpDischarge = 0.0f;
    float exchange = 0.0f;
};

} // namespace ChannelNet
