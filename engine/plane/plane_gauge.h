#pragma once
// The plane's water-level gauge: reads the level, depth and flow speed of
// one cell and hands discharge back to it, or spreads an exchange rate over
// the wet cells of a list.

#include <cstdint>
#include <vector>

#include "core/water_level_gauge.h"

namespace PlaneTwo {

class CPlaneTwoSim;

class CPlaneTwoWaterLevelGauge : public Flowcore::CBaseWaterLevelGauge {
public:
    // A cell of a multi-cell gauge, held by unit key: the unit is looked up
    // at every use, so a removed unit is never followed.
    struct CellEntry {
        uint64_t uid;
        int32_t index;
    };

    CPlaneTwoWaterLevelGauge(CPlaneTwoSim *plane, int32_t i, int32_t j) : plane(plane), i(i), j(j) {}

    void UpdateWaterLevel() override;
    void AdvanceTo(double t) override;
    void ApplyDischarge() override;
    void SetCellsValue(float x);

    CPlaneTwoSim *plane;
    int32_t i, j;
    float cellArea = 0;
    std::vector<CellEntry> cells;
    float lastCellsValue = 0;
    bool multiCell = false;
    double connectionTime = 0;
};

// Creates a gauge on cell (i, j), owned by the plane, and binds it.
CPlaneTwoWaterLevelGauge *CreateWaterLevelGauge(CPlaneTwoSim &plane, int32_t i, int32_t j);

} // namespace PlaneTwo
