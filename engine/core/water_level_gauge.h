#pragma once
// A level-and-exchange handle of a model: a connection reads the level,
// depth and the largest discharge the model can give or take over the next
// step, and hands back one exchange discharge (m3/s, positive into the model).

#include <cstdint>

namespace Flowcore {

class CBaseWaterLevelGauge {
public:
    virtual ~CBaseWaterLevelGauge() = default;
    virtual void UpdateWaterLevel() = 0;
    virtual void AdvanceTo(double t) = 0;
    virtual void ClearDischarge() { exchangeDischarge = 0.0f; }
    // Stores the discharge, then applies it to the model.
    virtual void SetDischarge(float q)
    {
        exchangeDischarge = q;
        ApplyDischarge();
    }
    virtual void ApplyDischarge() = 0;

    double time = 0.0;          // time of the last AdvanceTo
    double previousTime = 0.0;
    double dt = 0.0;
    float inverseDt = 0.0f;     // 1/dt, or 0 when dt <= 0
    float groundLevel = 0.0f;
    float waterLevel = 0.0f;
    float depth = 0.0f;         // as of the last AdvanceTo
    float volume = 0.0f;        // storage gauges: the last volume given
    float modelValue = 0.0f;    // model-specific (plane gauges)
    uint8_t wet = 0;            // as of the last AdvanceTo
    float outflowLimit = 0.0f;  // most negative discharge the model can give (<= 0)
    float inflowLimit = 0.0f;   // largest discharge the model can take (>= 0)
    float exchangeDischarge = 0.0f;
};

}  // namespace Flowcore
