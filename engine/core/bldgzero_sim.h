#pragma once
// The zero-dimensional storage model: one water volume changed by the
// discharges exchanged through its water-level gauges.

#include <cstdint>
#include <memory>
#include <vector>

#include "core/base_sim.h"
#include "core/tsrecord.h"
#include "core/water_level_gauge.h"

namespace BldgZero {

class CBldgZeroSim;

class CBldgZeroWaterLevelGauge : public Flowcore::CBaseWaterLevelGauge {
public:
    enum Mode : int { kModeNone = 0, kModePrismatic = 1, kModeTable = 2 };

    explicit CBldgZeroWaterLevelGauge(CBldgZeroSim* owner) : owner(owner) {}

    void UpdateWaterLevel() override;
    void AdvanceTo(double t) override;
    void ClearDischarge() override;
    void SetDischarge(float q) override;
    void ApplyDischarge() override;

    void SetGroundLevel(float z);
    void SetBottomArea(float area);
    // Nothing for null arrays or a count of 0.
    void SetVolumeWaterLevelTable(const float* volumes, const float* levels, int n);
    // The water level for a volume under the current mode (the volume is
    // clamped at 0 first); mode 0 keeps the last level.
    void SetVolume(float v);

    int mode = kModeNone;
    std::unique_ptr<Flowcore::CTsRecordExtrap> table;  // volume -> level
    float bottomArea = 0.0f;
    float inverseBottomArea = 0.0f;
    float maxVolume = 0.0f;
    float groundLevelTop = 0.0f;
    uint8_t hasCeiling = 1;
    float inflowPart = 0.0f;
    float outflowPart = 0.0f;
    CBldgZeroSim* owner;
};

class CBldgZeroSim : public Flowcore::CBaseSim {
public:
    int GetId() const override { return id; }
    void SetId(int v) override { id = v; }
    void SetTargetTime(double t) override { targetTime = t; }
    void Advance() override;
    double GetCurrentTime() const override { return currentTime; }
    double GetStableDt() const override { return dt; }
    void FinishStep() override;
    uint8_t GetKind() const override;
    // Own time step (the common step the controller hands to planes does
    // not concern storages).
    void SetDt(float v) override { dt = v; }

    void SetWaterVolume(double v);
    int AddWaterLevelGauge();
    CBldgZeroWaterLevelGauge* GetWaterLevelGauge(int index) const;
    void Configurate();

    int id = 0;
    double currentTime = 0.0;
    double targetTime = 0.0;
    float dt = 1.0f;
    double waterVolume = 0.0;
    float exchangeRate = 0.0f;       // exchange since the last FinishStep (m3/s)
    float cumulativeChange = 0.0f;   // all volume changes since creation
    uint8_t hasCeiling = 1;
    float reportedInflow = 0.0f;
    float inflowAccumulator = 0.0f;
    float reportedOutflow = 0.0f;
    float outflowAccumulator = 0.0f;
    float pendingVolume = 0.0f;      // handed over by a connection, spread over the next step
    // Catching up with exchange that changed while the storage stood ahead
    // of the controller (see Advance).
    double lastTargetTime = 0.0;     // start of the controller's current interval
    float steppedExchangeRate = 0.0f; // exchange the last own step assumed to hold on
    double heldVolume = 0.0;         // volume still owed to the storage
    std::vector<std::unique_ptr<CBldgZeroWaterLevelGauge>> gauges;
};

}  // namespace BldgZero
