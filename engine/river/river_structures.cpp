// River structures: a weir, sluice, intake or movable weir at the face of
// its cell. The wrapped storage structure computes the discharge from the
// two river sides; a weir or sluice in submerged flow gets a local momentum
// equation through the flow section above its crest instead.

#include "river_structures.h"

#include <algorithm>
#include <cmath>

#include "core/stream.h"

namespace RiverOne {

namespace {

// Serves both directions: the callback gets the encoded record, and whatever the buffer holds
// afterwards is decoded back. On loading that is how the stored values reach rec.
void ExchangeSide(FlowcoreStream& s, Flowcore::StructureSideState& rec) {
  uint8_t buf[Flowcore::StructureSideState::kEncodedSize];
  rec.Encode(buf);
  s.data(s.userData, buf, sizeof buf);
  rec.Decode(buf);
}

// Writes to the new state. At phase 2 this replaces what the momentum phase computed for the face,
// and the stability check then sees the replaced values.
void SetNewFace(const CellRef& r, float q, float u) {
  AtSlot(r, [q, u](CRiverOneSimUnit& v, int m) {
    v.nxt->Q[m] = q;
    v.nxt->U[m] = u;
  });
}

constexpr uint16_t kWeirSideBits = 0x105;

}  // namespace

// ---- common

void CBaseHydraulicStructure::SaveVar(FlowcoreStream& s) {
  structure->SaveVar(s);
  ExchangeSide(s, upperInput);
  ExchangeSide(s, lowerInput);
}

// Must go through the structure, the upper side and the lower side in the same order as SaveVar,
// since nothing here labels the records.
void CBaseHydraulicStructure::LoadVar(FlowcoreStream& s) {
  structure->LoadVar(s);
  ExchangeSide(s, upperInput);
  ExchangeSide(s, lowerInput);
}

// The structure is given the addresses of the two member records. Apply later only rewrites their
// fields before Calc and does not hand them over again, so the records must stay where they are.
void CBaseHydraulicStructure::PrepareInputs(uint16_t upperBits, uint16_t lowerBits) {
  const float zu = previous.unit->bed[previous.j];
  upperInput.waterLevel = upperInput.groundLevel = zu;
  upperInput.wet = 0;
  upperInput.bits = upperBits;
  structure->SetUpperInput(&upperInput);
  const float zl = at.unit->bed[at.j];
  lowerInput.waterLevel = lowerInput.groundLevel = zl;
  lowerInput.wet = 0;
  lowerInput.bits = lowerBits;
  structure->SetLowerInput(&lowerInput);
}

// ---- weir and sluice

CWeir::CWeir() : CWeir(std::make_unique<BldgZero::CWeir>()) {}

// Lets a derived class supply its own structure. Weir() casts it without a check, so it must be a
// BldgZero::CWeir or derived from one.
CWeir::CWeir(std::unique_ptr<BldgZero::CBaseHydraulicStructure> s) { structure = std::move(s); }

CSluice::CSluice() : CWeir(std::make_unique<BldgZero::CSluice>()) {
  auto& g = static_cast<BldgZero::CSluice&>(*structure);
  g.openingHeight = -1.0f;
  g.lowerEdge = g.crestLevel;
  g.gateCoef[0] = BldgZero::kSluiceGateCoef1;
  g.gateCoef[1] = BldgZero::kSluiceGateCoef2;
  g.gateCoef[2] = BldgZero::kSluiceGateCoef3;
}

// Leaves the crest at the bed, which keeps the weir out of action until SetHeight is called; a
// crest set before Prepare is lost.
void CWeir::Prepare(int unused) {
  CBCond::Prepare(unused);
  PrepareInputs(kWeirSideBits, kWeirSideBits);
  bedElevation = at.unit->bed[at.j];
  structure->Prepare();
  crestElevation = bedElevation;
  if (Weir().crestLevel != bedElevation) SetHeight(bedElevation);
}

// Takes an elevation, not a height above the bed. The area and perimeter below the crest are
// stored so that submerged flow can subtract them, and they must change whenever the crest does.
void CWeir::SetHeight(float crest) {
  crestElevation = crest;
  Weir().crestLevel = crest;
  const CRiverTraverse& s = *at.unit->sections[at.j];
  const float depth = crest - s.GetBedElevation();
  crestArea = s.GetAreaAtDepth(depth);
  crestPerimeter = s.GetPerimeterAtDepth(depth);
}

// Phase 0 keeps the old velocity and discharge of the own, previous and next faces for the
// momentum equation of phase 2. Phase 1 does nothing.
void CWeir::Apply(int phase) {
  if (phase == 0) {
    const RiverStateSet& o = *at.unit->cur;
    const RiverStateSet& p = *previous.unit->cur;
    const RiverStateSet& n = *next.unit->cur;
    uOwn = o.U[at.j];
    qOwn = o.Q[at.j];
    uPrev = p.U[previous.j];
    qPrev = p.Q[previous.j];
    uNext = n.U[next.j];
    qNext = n.Q[next.j];
    return;
  }
  if (phase != 2) return;
  const RiverStateSet& po = *previous.unit->nxt;
  const RiverStateSet& no = *at.unit->nxt;
  upperInput.waterLevel = po.H[previous.j];
  upperInput.wet = po.W[previous.j];
  lowerInput.waterLevel = no.H[at.j];
  lowerInput.wet = no.W[at.j];
  // A crest at the bed leaves the face to the ordinary momentum equation.
  if (!(bedElevation < crestElevation)) return;
  structure->Calc();
  BldgZero::CWeir& w = Weir();
  flowMode = w.flowMode;
  // Outside mode 2 the structure's result is used directly, with its coefficient stored as the
  // face velocity.
  if (flowMode != 2) {
    SetNewFace(at, w.lowerState.discharge, w.lowerState.coefficient);
    return;
  }
  // The structure's crest may differ from the one the stored area and perimeter belong to, so they
  // are brought up to date before use.
  if (w.crestLevel != crestElevation) SetHeight(w.crestLevel);
  const CRiverOneSimUnit& u = *at.unit;
  const CRiverTraverse& s = *u.sections[at.j];
  const float h = no.h[at.j];
  // Only the part of the section above the crest carries flow, and the crest itself becomes its
  // floor. In a rectangular channel 10 wide and 3 deep, with a crest 1 high and 10 wide, the area
  // is 30 - 10 = 20 and the perimeter 16 + 10 - 12 = 14.
  const float ae = s.GetAreaAtDepth(h) - crestArea;
  const float pe = s.GetPerimeterAtDepth(h) + w.width - crestPerimeter;
  const float n = s.GetRoughness();
  // Manning friction with the hydraulic radius ae / pe. It enters the denominator below, as in
  // PhaseMomentum, so friction damps the discharge without turning its sign.
  const float t = std::pow(ae / pe, -4.0f / 3.0f) * n * n;
  // Negative when the level falls downstream, which raises the discharge once it is subtracted.
  const float P = kGravity * ae * (no.H[at.j] - po.H[previous.j]) * u.invFaceLength[at.j];
  const float M = qOwn > 0.0f
                      ? (qOwn * uOwn - qPrev * uPrev) * u.invFaceLength[at.j]
                      : (qNext * uNext - qPrev * uPrev) * next.unit->invFaceLength[next.j];
  const float dt = u.dt;
  const float q = (qOwn - (M + P) * dt) / (1.0f + std::fabs(uOwn) * dt * t * kGravity);
  SetNewFace(at, q, q / ae);
}

// ---- movable weir

void CMovableWeir::Prepare(int unused) {
  // The base class resets the crest to the bed, and both action levels follow it there. Action
  // depths therefore have to be set after Prepare.
  CWeir::Prepare(unused);
  lowerActionLevel = upperActionLevel = bedElevation;
  SetHeight(crestElevation);
}

void CMovableWeir::SetActionWaterDepth(float lower, float upper) {
  lowerActionLevel = bedElevation + lower;
  upperActionLevel = bedElevation + upper;
  SetHeight(crestElevation);
}

// Moves the crest to its full height at once, without regard to the raising speed.
void CMovableWeir::SetUsualHeight(float h) {
  usualHeight = h;
  SetHeight(bedElevation + h);
}

void CMovableWeir::Apply(int phase) {
  if (phase == 0) {
    const CRiverOneSimUnit& pu = *previous.unit;
    const float level = pu.alt ? pu.alt->level[previous.j] : pu.cur->H[previous.j];
    const float top = bedElevation + usualHeight;
    // Between the action levels a moving crest keeps its state until it reaches the bed or the
    // top. With the bed at 10, a usual height of 2 and action levels 11 and 13, a level of 13.5
    // starts lowering; at 12.5 lowering goes on until the crest is at 10, and only a level below
    // 11 raises it again.
    if (level > upperActionLevel)
      state = 1;
    else if (level < lowerActionLevel)
      state = 2;
    else if (crestElevation <= bedElevation)
      state = 0;
    else if (crestElevation >= top)
      state = 3;
    const float dt = pu.dt;
    float d = 0.0f;
    if (state == 1) d = -std::min(dt * loweringSpeed, level - bedElevation);
    if (state == 2) d = std::min(top - level, dt * raisingSpeed);
    // Holds the crest between bed and top. A usual height of 0 pins it to the bed, so the weir
    // never acts.
    const float crest = std::min(std::max(bedElevation, crestElevation + d), top);
    Weir().crestLevel = crest;
    SetHeight(crest);
  }
  // The base class runs after the move, so phase 2 of this sub-step works with the new crest.
  CWeir::Apply(phase);
}

// ---- intake

CIntake::CIntake() { structure = std::make_unique<BldgZero::CIntake>(); }

// The river fills every side value an intake rule reads, so the upper
// input offers whatever the current rule needs. The rule may be set or
// changed after Prepare, hence this is asked again before every Calc.
uint16_t CIntake::UpperBitsForRule() {
  // The three discharge rules share one validity bit; a rule not listed marks no upper value as
  // valid.
  switch (Intake().rule) {
    case BldgZero::CIntake::kRuleFixedRate:
    case BldgZero::CIntake::kRuleOfUpperDischarge:
    case BldgZero::CIntake::kRuleRateOfUpperDischarge: return Flowcore::kSideDischargeValid;
    case BldgZero::CIntake::kRuleOfUpperVolume: return Flowcore::kSideVolumeValid;
    case BldgZero::CIntake::kRuleOfUpperLevel: return Flowcore::kSideLevelValid;
    default: return 0;
  }
}

void CIntake::Prepare(int unused) {
  CBCond::Prepare(unused);
  PrepareInputs(UpperBitsForRule(), 0);
  structure->Prepare();
}

void CIntake::Apply(int phase) {
  if (phase == 0 || phase == 2) upperInput.bits = UpperBitsForRule();
  if (phase == 0) {
    const RiverStateSet& c = *at.unit->cur;
    // Before continuity the upper input describes the intake's own cell. The volume is length
    // times area, so 50 long with an area of 20 gives 1000.
    upperInput.sideDischarge = c.Q[at.j];
    upperInput.sideVolume = at.unit->cellLength[at.j] * c.A[at.j];
    upperInput.waterLevel = c.H[at.j];
    structure->Calc();
    const float q = structure->lowerState.discharge;
    const float dt = at.unit->dt;
    const float limited = std::min(q / dt, q);
    // Written to the current state because the continuity phase reads this face from there, as
    // outflow of the previous cell and inflow of this one.
    AtSlot(at, [limited](CRiverOneSimUnit& v, int m) { v.cur->Q[m] = limited; });
    return;
  }
  if (phase != 2) return;
  const RiverStateSet& po = *previous.unit->nxt;
  const RiverStateSet& no = *at.unit->nxt;
  // Only levels and wet flags are renewed, with the upper level now from the previous cell. Side
  // discharge and volume still hold their phase 0 values.
  upperInput.waterLevel = po.H[previous.j];
  upperInput.wet = po.W[previous.j];
  lowerInput.waterLevel = no.H[at.j];
  lowerInput.wet = no.W[at.j];
  structure->Calc();
  SetNewFace(at, structure->lowerState.discharge, structure->lowerState.coefficient);
}

}  // namespace RiverOne
