#pragma once
// A drainage pump station: a pump, a gravity sluice beside it and an overflow
// weir, switched by the water levels of its two sides, with failure levels
// at which the pump or the sluice breaks for good.

#include <cstdint>
#include <memory>

#include "core/hydraulic_structure.h"
#include "core/tsrecord.h"

namespace BldgZero {

class CDrainagePump : public CBaseHydraulicStructure {
public:
    enum Status : uint8_t {
        kOutOfService = 0,      // pump broken
        kPumpStopped = 1,       // by the stopping level
        kSluiceClosed = 2,
        kPumping = 3,
        kSluiceOpen = 4,
        kSluiceBroken = 5,
        kWeirFlowing = 6,
        kPumpingNoCell = 8,     // set by the storage-plane connection
        kSluiceOpenNoFlow = 9,
        kWeirNoFlow = 10,
    };
    enum State : uint8_t { kStatePump = 0, kStateSluice = 1, kStateWeir = 3 };

    CDrainagePump();
    uint8_t GetKind() const override;
    void Prepare() override;
    void Calc() override;
    void Update(double t) override;

    void SetMode(uint8_t m);
    // Frees the previous series and appends the (time, value) pairs as
    // given; Prepare sorts them.
    void SetPumpDischargeSeries(const float* pairs, int n);
    void SetSluiceOpenRateSeries(const float* pairs, int n);
    void SetSluiceHeight(float h) { sluiceHeight = h; sluiceEffectiveHeight = h; }
    // The series' current value when there is one, else the maximum.
    float PumpingDischarge() const;

    uint8_t status = kPumping;
    uint8_t operationRule = 0;
    uint8_t operatingState = kStatePump;
    uint8_t mode = 0;
    float pumpDischargeMax = 0.0f;
    std::unique_ptr<Flowcore::CTsRecord> pumpDischargeSeries;
    float pumpStoppingLevel = 0.0f;
    float pumpBreakingLevel = 0.0f;
    std::unique_ptr<Flowcore::CTsRecord> sluiceOpenRateSeries;
    float sluiceStoppingLevel = 0.0f;
    float sluiceClosingLevel = 3.40282347e38f;
    float sluiceOpeningLevel = -3.40282347e38f;
    float sluiceBreakingLevel = 0.0f;
    float sluiceWidth = 0.0f;
    float sluiceHeight = 0.0f;
    float sluiceEffectiveHeight = 0.0f;
    float sluiceGroundLevel = 0.0f;
    float sluiceDischargeLowerBound = 0.0f;
    uint8_t sluiceOneWay = 1;
    uint8_t pumpBroken = 0;
    uint8_t sluiceBroken = 0;
    float weirWidth = 0.0f;
    float weirGroundLevel = 0.0f;
    uint8_t groundLevelMode = 1;  // non-zero: own ground level is the crest

private:
    void SelectStatus();
    void CalcDischarge();
};

}  // namespace BldgZero
