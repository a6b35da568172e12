// Weir, sluice gate and intake.

#include "core/hydraulic_structure.h"

#include <algorithm>
#include <cmath>

#include "Flowcore.h"
#include "core/callbacks.h"
#include "core/kinds.h"
#include "core/stream.h"

namespace BldgZero {

namespace {

// Weirs, sluices and intakes turn the states of their two neighbouring sides into a discharge
// written to their own upper and lower records. Weir and sluice share the same readiness check and
// result storage and differ in the formula, which works per unit width and knows nothing of the
// structure. The intake instead follows a rule, often through a lookup table, and limits the
// outcome. Calc returns without storing when a required input is absent, so the records then keep
// their previous values. The side records are also what is saved and restored.
constexpr uint16_t kLevelGroundWet = Flowcore::kSideLevelValid | Flowcore::kSideGroundValid |
                                     Flowcore::kSideWetValid;

// Every requested bit must be present; a request of 0 therefore always passes.
bool Has(const StructureSideState* s, uint16_t bits)
{
    return (s->bits & bits) == bits;
}

// Both directions hand the same 36-byte buffers to the data callback: a
// writing callback consumes the encoded records, a reading one refills them.
void ExchangeRecord(FlowcoreStream& s, StructureSideState& rec)
{
    uint8_t buf[StructureSideState::kEncodedSize];
    rec.Encode(buf);
    s.data(s.userData, buf, sizeof buf);
    rec.Decode(buf);
}

}  // namespace

CBaseHydraulicStructure::CBaseHydraulicStructure(uint16_t upperBits, uint16_t lowerBits)
{
    upperState.bits = upperBits;
    lowerState.bits = lowerBits;
}

// The upper record goes first, and LoadVar relies on the same order.
void CBaseHydraulicStructure::SaveVar(FlowcoreStream& s)
{
    ExchangeRecord(s, upperState);
    ExchangeRecord(s, lowerState);
}

bool CBaseHydraulicStructure::LoadVar(FlowcoreStream& s)
{
    // The same calls as SaveVar, but the records change only when the
    // callback filled both whole: a short read leaves the structure as it was.
    uint8_t upper[StructureSideState::kEncodedSize];
    uint8_t lower[StructureSideState::kEncodedSize];
    // Encoding first gives the callback the current records, so a callback that leaves the bytes
    // alone leads to the same state being decoded again.
    upperState.Encode(upper);
    lowerState.Encode(lower);
    for (uint8_t* buf : {upper, lower}) {
        const int64_t got = s.data(s.userData, buf, StructureSideState::kEncodedSize);
        // The signed comparison also rejects a negative return value.
        if (got < static_cast<int64_t>(StructureSideState::kEncodedSize)) {
            Flowcore::Log("Structure state not loaded: the state data ends inside a %d-byte record\n",
                          static_cast<int>(StructureSideState::kEncodedSize));
            return false;
        }
    }
    upperState.Decode(upper);
    lowerState.Decode(lower);
    return true;
}

// Discharge per unit width over a crest at z, positive from upper to lower. The higher side drives
// the flow, and the coefficients change sign when that is the lower side. The returned coefficient
// already contains the square root, so q is simply coefficient times head.
FlowResult WeirFormula(float z, float hu, bool uwet, float hd, bool dwet, float cf, float cs)
{
    FlowResult r;
    const bool upperHigher = hu > hd;
    if (!upperHigher) {
        cf = -cf;
        cs = -cs;
    }
    const float hi = std::max(hu, hd);
    const float lo = std::min(hu, hd);
    const bool hiWet = upperHigher ? uwet : dwet;
    const bool loWet = upperHigher ? dwet : uwet;
    // Past this test h1 is positive, which the square roots below need. A dry higher side or equal
    // levels give the default result.
    if (z >= hi || !hiWet || hi == lo)
        return r;
    const float h1 = hi - z;
    // A dry low side counts as zero depth whatever its level says. A wet one below the crest gives
    // a negative depth, which leads to free flow.
    const float h2 = loWet ? lo - z : 0.0f;
    // Submerged once the low depth reaches two thirds of the high one. With h1 = 1.0, h2 = 0.8
    // gives 1.2 >= 1.0 and q = cs * sqrt(0.2) * 0.8, while h2 = 0.5 gives 0.75 and free flow with
    // q = cf.
    if (1.5f * h2 >= h1) {
        r.mode = 2;
        r.coefficient = cs * std::sqrt(h1 - h2);
        r.head = h2;
    } else {
        r.mode = 1;
        r.coefficient = cf * std::sqrt(h1);
        r.head = h1;
    }
    r.q = r.coefficient * r.head;
    return r;
}

// Adds a gate with lower edge e to the weir case, again per unit width and with the sign taken
// from the higher side. Coefficient c1 serves free weir flow, c2 and c3 the submerged and free
// orifice, and c4 both weir flows with downstream water.
FlowResult SluiceFormula(float z, float e, float hu, bool uwet, float hd, bool dwet,
                         float c1, float c2, float c3, float c4)
{
    FlowResult r;
    const bool upperHigher = hu > hd;
    if (!upperHigher) {
        c1 = -c1;
        c2 = -c2;
        c3 = -c3;
        c4 = -c4;
    }
    const float hi = std::max(hu, hd);
    const float lo = std::min(hu, hd);
    const bool hiWet = upperHigher ? uwet : dwet;
    const bool loWet = upperHigher ? dwet : uwet;
    // Written as negations so that a NaN edge or crest also ends here without flow.
    if (!(e > z) || !(z < hi) || !hiWet || hi == lo)
        return r;
    const float h1 = hi - z;
    const float h2 = loWet ? lo - z : 0.0f;
    const float g = e - z;
    // The tests run in order, and each relies on the earlier ones having failed. With an opening g
    // = 1, the depths (h1, h2) = (2, 1.2) give mode 2, (2, 0.5) mode 3, (1.2, 0.9) mode 4, (1.2,
    // 0.5) mode 5 and (1.2, 0) mode 1. Orifice modes use the opening as head, weir modes a water
    // depth.
    if (h2 >= g) {
        r.mode = 2;  // submerged orifice
        r.coefficient = c2 * std::sqrt(h1 - h2);
        r.head = g;
    } else if (h1 >= 1.5f * g) {
        r.mode = 3;  // free orifice
        r.coefficient = c3 * std::sqrt(h1);
        r.head = g;
    } else if (h1 < 1.5f * h2) {
        r.mode = 4;  // submerged weir flow
        r.coefficient = c4 * std::sqrt(h1 - h2);
        r.head = h2;
    } else if (h2 > 0.0f) {
        r.mode = 5;  // complete weir flow with downstream water
        // This is mode 4 evaluated at h2 = 2/3 of h1, so the discharge does not jump where the two
        // modes meet. For h1 = 1.2 the root is taken of 0.4 and the head is 0.8.
        r.coefficient = c4 * std::sqrt(h1 / 3.0f);
        r.head = (2.0f / 3.0f) * h1;
    } else {
        r.mode = 1;  // free weir flow
        r.coefficient = c1 * std::sqrt(h1);
        r.head = h1;
    }
    r.q = r.coefficient * r.head;
    return r;
}

// ---- weir

CWeir::CWeir() : CBaseHydraulicStructure(0x018, 0x018) {}

uint8_t CWeir::GetKind() const
{
    return Flowcore::kKindWeir;
}

// Besides checking, this refreshes effectiveCrest, so it must run before Formula is given that
// value.
bool CWeir::Ready()
{
    if (!enabled || !upperInput || !lowerInput)
        return false;
    if (!Has(upperInput, kLevelGroundWet) || !Has(lowerInput, kLevelGroundWet))
        return false;
    // The ground of either side can raise the crest: grounds 1.2 and 0.8 with an own crest of 1.0
    // give 1.2.
    effectiveCrest = std::max({upperInput->groundLevel, lowerInput->groundLevel, crestLevel});
    return true;
}

FlowResult CWeir::Formula(float crest) const
{
    return WeirFormula(crest, upperInput->waterLevel, upperInput->wet != 0, lowerInput->waterLevel,
                       lowerInput->wet != 0, freeCoef, submergedCoef);
}

void CWeir::Store(const FlowResult& r)
{
    // Width and multiplier enter only the discharge; the stored coefficient and head stay those of
    // the formula.
    const float q = r.q * multiplier * width;
    for (StructureSideState* s : {&upperState, &lowerState}) {
        s->discharge = q;
        s->coefficient = r.coefficient;
        s->depth = r.head;
    }
    coefficient = r.coefficient;
    head = r.head;
    flowMode = r.mode;
}

void CWeir::Calc()
{
    if (Ready())
        Store(Formula(effectiveCrest));
}

// ---- sluice

CSluice::CSluice()
{
    // The edge is a derived value, so whatever changes crest or opening must recompute it, as the
    // setters below do.
    lowerEdge = crestLevel + openingHeight;
}

uint8_t CSluice::GetKind() const
{
    return Flowcore::kKindSluice;
}

FlowResult CSluice::Formula(float crest) const
{
    // The edge follows the sluice's own crest, while the crest passed in may be raised by the
    // ground. Ground at 1.6 above an edge at 1.5 closes the opening.
    return SluiceFormula(crest, lowerEdge, upperInput->waterLevel, upperInput->wet != 0, lowerInput->waterLevel,
                         lowerInput->wet != 0, freeCoef, gateCoef[0], gateCoef[1], gateCoef[2]);
}

void CSluice::Calc()
{
    // A gate whose opening was never set (or set to nothing) calculates nothing.
    if (!(openingHeight >= 0.0f))
        return;
    if (Ready())
        Store(Formula(effectiveCrest));
}

// ---- intake

CIntake::CIntake() : CBaseHydraulicStructure(0x010, 0x010) {}

uint8_t CIntake::GetKind() const
{
    return Flowcore::kKindIntake;
}

namespace {

// Names the upper-side value a rule reads. Fixed quantity and time read none and so require no
// bits.
uint16_t RequiredBits(int rule)
{
    switch (rule) {
    case CIntake::kRuleFixedRate:
    case CIntake::kRuleOfUpperDischarge:
    case CIntake::kRuleRateOfUpperDischarge:
        return Flowcore::kSideDischargeValid;
    case CIntake::kRuleOfUpperVolume:
        return Flowcore::kSideVolumeValid;
    case CIntake::kRuleOfUpperLevel:
        return Flowcore::kSideLevelValid;
    default:
        return 0;
    }
}

}  // namespace

void CIntake::SetTable(int newRule, const float* keys, const float* values, int n)
{
    if (!keys || !values || n <= 0)
        return;
    // Set only after the input check, so a rejected table leaves the previous rule and table
    // working together.
    rule = newRule;
    if (newRule == kRuleOfUpperDischarge || newRule == kRuleOfUpperLevel)
        table = std::make_unique<Flowcore::CTsRecordExtrap>();
    else
        table = std::make_unique<Flowcore::CTsRecord>();
    table->Load(keys, values, static_cast<size_t>(n));
}

void CIntake::Update(double t)
{
    // Needed for the time rule, whose value Calc reads without a lookup. For the other table rules
    // Calc looks up its own key and replaces this value.
    if (table)
        table->Update(static_cast<float>(t));
}

void CIntake::Calc()
{
    if (!enabled || !upperInput || !lowerInput)
        return;
    if (!Has(upperInput, RequiredBits(rule)))
        return;
    const StructureSideState& up = *upperInput;
    auto tableAt = [this](float x) {
        if (!table)
            return 0.0f;
        table->Update(x);
        return table->value;
    };
    float q = 0.0f;
    // At or above this level the whole upper side discharge is taken in place of the rule's
    // result, though the limits below still apply.
    if (up.waterLevel >= exceptionalLevel) {
        q = up.sideDischarge;
    } else {
        switch (rule) {
        case kRuleFixedRate: q = fixedRate * up.sideDischarge; break;
        case kRuleFixedQuantity: q = fixedQuantity; break;
        case kRuleOfUpperDischarge: q = tableAt(up.sideDischarge); break;
        case kRuleOfUpperVolume: q = tableAt(up.sideVolume); break;
        case kRuleOfUpperLevel: q = tableAt(up.waterLevel); break;
        case kRuleOfTime: q = table ? table->value : 0.0f; break;
        // The table gives a fraction here: discharge 20 with a table value of 0.25 takes 5.
        case kRuleRateOfUpperDischarge: q = tableAt(up.sideDischarge) * up.sideDischarge; break;
        default: q = 0.0f; break;
        }
    }
    // The upper limit is applied last and wins if the limits cross: lower 5 and upper 3 give 3.
    q = std::min(std::max(q, lowerLimit), upperLimit);
    upperState.discharge = q;
    lowerState.discharge = q;
}

}  // namespace BldgZero

using BldgZero::CIntake;
using BldgZero::CSluice;
using BldgZero::CWeir;

FLOWCORE_API void FcBldgZeroWeir_SetWidth(CWeir* weir, float width)
{
    weir->width = width;
}

FLOWCORE_API void FcBldgZeroWeir_SetGroundLevel(CWeir* weir, float z)
{
    // Takes effect at the next Calc, when Ready derives the effective crest again.
    weir->crestLevel = z;
}

FLOWCORE_API void FcBldgZeroWeir_SetCoef(CWeir* weir, float c1, float c2, float c3)
{
    weir->freeCoef = c1;
    weir->submergedCoef = c2;
    weir->multiplier = c3;
}

FLOWCORE_API void FcBldgZeroSluice_SetWidth(CSluice* sluice, float width)
{
    sluice->width = width;
}

FLOWCORE_API void FcBldgZeroSluice_SetHeight(CSluice* sluice, float h)
{
    if (h > 0.0f) {
        sluice->openingHeight = h;
        sluice->lowerEdge = sluice->crestLevel + h;
    } else {
        // A zero opening would pass the check in CSluice::Calc, so the gate is disabled
        // explicitly. Negative and NaN heights end here too.
        sluice->enabled = 0;
        sluice->openingHeight = 0.0f;
        sluice->lowerEdge = sluice->crestLevel;
    }
}

FLOWCORE_API void FcBldgZeroSluice_SetGroundLevel(CSluice* sluice, float z)
{
    sluice->crestLevel = z;
    // Moves the gate with its crest and keeps the opening, so height and ground level can be set
    // in either order.
    sluice->lowerEdge = z + sluice->openingHeight;
}

FLOWCORE_API void FcBldgZeroSluice_SetCoef(CSluice* sluice, float c1, float c2, float c3, float c4, float c5)
{
    sluice->freeCoef = c1;
    sluice->gateCoef[0] = c2;
    sluice->gateCoef[1] = c3;
    sluice->gateCoef[2] = c4;
    sluice->multiplier = c5;
}

FLOWCORE_API void FcBldgZeroIntake_SetFixedRate(CIntake* intake, float rate)
{
    intake->fixedRate = rate;
    // Each rule setter also selects its rule, so the last accepted one decides; an existing table
    // is kept but not consulted.
    intake->rule = CIntake::kRuleFixedRate;
}

FLOWCORE_API void FcBldgZeroIntake_SetFixedQuantity(CIntake* intake, float q)
{
    intake->fixedQuantity = q;
    intake->rule = CIntake::kRuleFixedQuantity;
}

FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfUpperDischarge(CIntake* intake, const float* keys,
                                                               const float* values, int count)
{
    intake->SetTable(CIntake::kRuleOfUpperDischarge, keys, values, count);
}

FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfUpperWaterVolume(CIntake* intake, const float* keys,
                                                                 const float* values, int count)
{
    intake->SetTable(CIntake::kRuleOfUpperVolume, keys, values, count);
}

FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfUpperWaterLevel(CIntake* intake, const float* keys,
                                                                const float* values, int count)
{
    intake->SetTable(CIntake::kRuleOfUpperLevel, keys, values, count);
}

FLOWCORE_API void FcBldgZeroIntake_SetFunctionOfTime(CIntake* intake, const float* keys, const float* values,
                                                     int count)
{
    intake->SetTable(CIntake::kRuleOfTime, keys, values, count);
}

FLOWCORE_API void FcBldgZeroIntake_SetRateFunctionOfUpperDischarge(CIntake* intake, const float* keys,
                                                                   const float* values, int count)
{
    intake->SetTable(CIntake::kRuleRateOfUpperDischarge, keys, values, count);
}

FLOWCORE_API void FcBldgZeroIntake_SetWaterLevelOfExceptionalOperation(CIntake* intake, float z)
{
    intake->exceptionalLevel = z;
}

FLOWCORE_API void FcBldgZeroIntake_SetUpperLimitDischarge(CIntake* intake, float q)
{
    intake->upperLimit = q;
}

FLOWCORE_API void FcBldgZeroIntake_SetLowerLimitDischarge(CIntake* intake, float q)
{
    intake->lowerLimit = q;
}
