#pragma once
// Hydraulic structures between two sides: weir, sluice gate and intake. The
// owner fills one input record per side, calls Calc and reads the discharge
// (positive from the upper to the lower side) from the structure's own
// state records.

#include <cstdint>
#include <memory>

#include "core/structure_side_state.h"
#include "core/tsrecord.h"

struct FlowcoreStream;

namespace BldgZero {

using Flowcore::StructureSideState;

class CBaseHydraulicStructure {
public:
    virtual ~CBaseHydraulicStructure() = default;
    virtual uint8_t GetKind() const = 0;
    // Before the first step: sort and rewind owned time series.
    virtual void Prepare() {}
    virtual void Calc() = 0;
    // Evaluate owned time series at t.
    virtual void Update(double t) { (void)t; }
    virtual void SetUpperInput(const StructureSideState* s) { upperInput = s; }
    virtual void SetLowerInput(const StructureSideState* s) { lowerInput = s; }
    virtual StructureSideState* GetUpperState() { return &upperState; }
    virtual StructureSideState* GetLowerState() { return &lowerState; }
    // The two state records, upper then lower, 36 bytes each, no tag. Both
    // make the same calls: the stream's data callback decides the direction.
    virtual void SaveVar(FlowcoreStream& s);
    // False, the records unchanged, when the stream runs short.
    virtual bool LoadVar(FlowcoreStream& s);

    const StructureSideState* upperInput = nullptr;  // owned by the caller
    const StructureSideState* lowerInput = nullptr;
    StructureSideState upperState;
    StructureSideState lowerState;

protected:
    CBaseHydraulicStructure(uint16_t upperBits, uint16_t lowerBits);
};

// Result of the weir and sluice formulas, per metre of width.
struct FlowResult {
    float q = 0.0f;
    float coefficient = 0.0f;
    float head = 0.0f;
    int mode = 0;
};

// Weir formula: crest z, levels hu (upper) and hd (lower) with wet flags.
// Mode 0 no flow, 1 complete overflow, 2 submerged. A negative q flows
// toward the upper side.
FlowResult WeirFormula(float z, float hu, bool uwet, float hd, bool dwet, float cf, float cs);
// Sluice formula with gate lower edge e and coefficients c1 (free overflow)
// and c2, c3, c4 (gate). Modes: 0 none, 1 free weir, 2 submerged orifice,
// 3 free orifice, 4 submerged weir, 5 complete weir with downstream water.
FlowResult SluiceFormula(float z, float e, float hu, bool uwet, float hd, bool dwet,
                         float c1, float c2, float c3, float c4);

constexpr float kSluiceGateCoef1 = 3.3203917f;  // 0.75 * sqrt(19.6)
constexpr float kSluiceGateCoef2 = 2.2578661f;  // 0.51 * sqrt(19.6)
constexpr float kSluiceGateCoef3 = 3.4974792f;  // 0.79 * sqrt(19.6)

class CWeir : public CBaseHydraulicStructure {
public:
    CWeir();
    uint8_t GetKind() const override;
    void Calc() override;

    uint8_t enabled = 1;
    float width = 0.0f;
    float crestLevel = -3.40282347e38f;  // crest level setting
    float freeCoef = 1.55f;
    float submergedCoef = 4.03f;
    float multiplier = 1.0f;
    float effectiveCrest = 0.0f;
    float coefficient = 0.0f;
    float head = 0.0f;
    int flowMode = 0;

protected:
    // Inputs usable and effective crest found; false leaves the records.
    bool Ready();
    virtual FlowResult Formula(float crest) const;
    void Store(const FlowResult& r);
};

class CSluice : public CWeir {
public:
    CSluice();
    uint8_t GetKind() const override;
    void Calc() override;

    float openingHeight = -1.0f;  // closed until set
    float lowerEdge = -3.40282347e38f;
    float gateCoef[3] = {kSluiceGateCoef1, kSluiceGateCoef2, kSluiceGateCoef3};

protected:
    FlowResult Formula(float crest) const override;
};

class CIntake : public CBaseHydraulicStructure {
public:
    enum Rule : int {
        kRuleNone = 0,
        kRuleFixedRate = 1,
        kRuleFixedQuantity = 2,
        kRuleOfUpperDischarge = 3,
        kRuleOfUpperVolume = 4,
        kRuleOfUpperLevel = 5,
        kRuleOfTime = 6,
        kRuleRateOfUpperDischarge = 7,
    };

    CIntake();
    uint8_t GetKind() const override;
    void Calc() override;
    void Update(double t) override;
    // Sets the rule and loads a new table; nothing for null arrays or n 0.
    void SetTable(int rule, const float* keys, const float* values, int n);

    uint8_t enabled = 1;
    int rule = kRuleNone;
    float fixedRate = 0.0f;
    float fixedQuantity = 0.0f;
    float lowerLimit = 0.0f;
    float upperLimit = 3.40282347e38f;
    std::unique_ptr<Flowcore::CTsRecord> table;
    float exceptionalLevel = 3.40282347e38f;
};

}  // namespace BldgZero
