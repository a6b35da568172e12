// River model data: units and their halo copies, the cell grid built from the
// sections, configuration, cell operations, boundary-condition registration,
// output gathering and the state record.

#include "river_sim.h"

#include <algorithm>
#include <cstring>

#include "core/callbacks.h"
#include "core/stream.h"
#include "river_bcond.h"
#include "river_reach_span.h"
#include "river_structures.h"

namespace RiverOne {

using Flowcore::kFloatMax;

float CRiverOneSim::cflMinSteps = -kFloatMax;
float CRiverOneSim::cflMinSteps2 = -kFloatMax;

namespace {

// Only the owned locals 1 to 126 count, so a section seen through halo slot 0 or 127 does not give
// this unit alternate outputs.
bool UnitHasHqSection(const CRiverOneSimUnit& u) {
  for (int j = 1; j <= kUnitCells; ++j)
    if (u.sections[j] && u.sections[j]->HasHqTable()) return true;
  return false;
}

}  // namespace

// ---- unit

CRiverOneSimUnit::CRiverOneSimUnit(float depthMin, float areaMin)
    : depthValidMin(depthMin), areaValidMin(areaMin) {
  std::fill(std::begin(depthCode), std::end(depthCode), uint8_t{1});
}

// Local 1 appears in the previous unit as slot 127, and local 126 in the next unit as slot 0. For
// inner locals, and at the open ends of the chain, the result is null and mirror is left unset.
CRiverOneSimUnit* CRiverOneSimUnit::HaloOf(int j, int& mirror) const {
  if (j == 1 && prev) {
    mirror = kUnitSlots - 1;
    return prev;
  }
  if (j == kUnitCells && next) {
    mirror = 0;
    return next;
  }
  return nullptr;
}

// Copies only the fixed data of the two border cells, not their water state, so a state stored in
// local 126 before the next unit exists does not reach that unit's slot 0.
void CRiverOneSimUnit::Link(CRiverOneSimUnit* previous) {
  prev = previous;
  previous->next = this;
  auto copy = [](CRiverOneSimUnit& to, int tj, const CRiverOneSimUnit& from, int fj) {
    to.realCell[tj] = from.realCell[fj];
    to.faceFlag[tj] = from.faceFlag[fj];
    to.sections[tj] = from.sections[fj];
    to.distance[tj] = from.distance[fj];
    to.bed[tj] = from.bed[fj];
  };
  copy(*this, 0, *previous, kUnitCells);
  copy(*previous, kUnitSlots - 1, *this, 1);
}

void CRiverOneSimUnit::AttachSection(int j, CRiverTraverse* section) {
  AtSlot(CellRef{this, j}, [section](CRiverOneSimUnit& u, int k) {
    u.sections[k] = section;
    u.distance[k] = static_cast<float>(section->GetDistance());
    u.bed[k] = section->GetBedElevation();
  });
}

// Reads the result back from the section object, so the caller must have just set an area or a
// depth on that same section. The code and overflow flag are overwritten whichever state set is
// stored.
void CRiverOneSimUnit::StoreSectionState(RiverStateSet& s, int j, unsigned char code) {
  const CRiverTraverse* sec = sections[j];
  const float a = sec->GetArea(), h = sec->GetDepth(), H = sec->GetWaterLevel(),
              k = sec->GetFrictionCoef();
  const uint8_t over = (code & kCodeAboveTable) ? 1 : 0;
  const uint8_t wet = Wet(h, a) ? 1 : 0;
  // Each unit has its own cur and nxt pointers, so the choice is kept as a flag and resolved again
  // in the neighbour; writing through s there would hit the wrong unit's arrays.
  const bool isCurrent = &s == cur;
  AtSlot(CellRef{this, j}, [&](CRiverOneSimUnit& u, int m) {
    RiverStateSet& t = isCurrent ? *u.cur : *u.nxt;
    u.depthCode[m] = code;
    u.overflow[m] = over;
    t.A[m] = a;
    t.h[m] = h;
    t.H[m] = H;
    t.K[m] = k;
    t.W[m] = wet;
  });
}

void CRiverOneSimUnit::SetCellByArea(int j, float area) {
  StoreSectionState(*nxt, j, sections[j]->SetArea(area));
}

void CRiverOneSimUnit::SetCellByDepth(int j, float depth, bool current) {
  StoreSectionState(current ? *cur : *nxt, j, sections[j]->SetDepth(depth));
}

// The discharge must already be in the current set: 12 m3/s through the 4 m2 that the depth gives
// makes 3 m/s. A cell with zero area gets velocity zero instead of a division by zero.
void CRiverOneSimUnit::SetCellDepthAndVelocity(int j, float depth) {
  SetCellByDepth(j, depth, true);
  const float u = cur->A[j] > 0.0f ? cur->Q[j] / cur->A[j] : 0.0f;
  AtSlot(CellRef{this, j}, [u](CRiverOneSimUnit& v, int m) { v.cur->U[m] = u; });
}

// The limit is the speed that covers 0.85 of a face length in one step, kept squared. A 20 m face
// and a 10 s step give 1.7 m/s, stored as 2.89; the doubling limit is a sixteenth of that square,
// so a quarter of the speed.
void CRiverOneSimUnit::SetDt(float newDt) {
  dt = newDt;
  for (int j = 0; j < kUnitSlots; ++j) {
    if (!faceFlag[j]) continue;
    const float s = 0.85f * faceLength[j] / newDt;
    criticalSpeed2[j] = s * s;
    doublingSpeed2[j] = criticalSpeed2[j] * 0.0625f;
  }
}

// ---- river

CRiverOneSim::CRiverOneSim() {
  // The builder keeps pointers to this river's own tables, so the object must stay at one address;
  // a copied builder would point into another river.
  builder.mainLine = &mainLine;
  builder.sideLine2 = &sideLine2;
  builder.sideLine1 = &sideLine1;
}

CRiverOneSim::~CRiverOneSim() = default;

// The shift by one puts ghost cell -1 at local 1 of the first unit: cell 0 is local 2, cell 124 is
// local 126, and cell 125 opens the second unit. A non-null unit does not prove a real cell,
// because ghosts are found too.
CellRef CRiverOneSim::Cell(int c) const {
  if (c < -1) return {};
  const size_t k = static_cast<size_t>((c + 1) / kUnitCells);
  if (k >= units.size()) return {};
  return {units[k].get(), (c + 1) % kUnitCells + 1};
}

// Adds at most one unit, so cells must be asked for without skipping a whole unit, or the index
// would run past the list. Units are held by pointer, so earlier references survive its growth.
CellRef CRiverOneSim::GetOrCreateUnit(int c) {
  const size_t k = static_cast<size_t>((c + 1) / kUnitCells);
  if (k == units.size()) {
    units.push_back(std::make_unique<CRiverOneSimUnit>(depthValidMin, areaValidMin));
    units.back()->index = k;
    if (k > 0) units[k]->Link(units[k - 1].get());
  }
  return {units[k].get(), (c + 1) % kUnitCells + 1};
}

bool CRiverOneSim::FinishLgTr() {
  // The cells exist already: a second build would append them again.
  if (n_ > 0) return true;
  builder.BuildSections();
  builder.RefineToDxMax(dxMax);
  const int count = static_cast<int>(builder.sections.size());
  for (int i = 0; i < count; ++i) {
    CRiverTraverse* s = builder.sections[i].get();
    const CellRef r = GetOrCreateUnit(i);
    AtSlot(r, [](CRiverOneSimUnit& u, int m) { u.faceFlag[m] = u.realCell[m] = 1; });
    // This slot carries a face even if no cell follows, which gives N cells N + 1 faces. Making
    // its unit now also lets the state stored below reach the next unit's halo slot when cell i is
    // local 126.
    const CellRef rn = GetOrCreateUnit(i + 1);
    AtSlot(rn, [](CRiverOneSimUnit& u, int m) { u.faceFlag[m] = 1; });
    r.unit->AttachSection(r.j, s);
    centres.push_back(s->GetCenterPoint());
    distances.push_back(s->GetDistance());
    ++n_;
    r.unit->SetCellByDepth(r.j, 0.0f, true);
  }
  if (count == 0) return true;
  // The ghosts, one before the first cell and two after the last, borrow the end sections, so
  // their bed and distance equal those of the end cells. They are not marked real.
  const CellRef ghostUp = GetOrCreateUnit(-1);
  ghostUp.unit->AttachSection(ghostUp.j, builder.sections.front().get());
  for (int c : {n_, n_ + 1}) {
    const CellRef g = GetOrCreateUnit(c);
    g.unit->AttachSection(g.j, builder.sections.back().get());
  }
  return true;
}

bool CRiverOneSim::Configurate() {
  // Refuse what cannot run: without a positive largest step the river would
  // never advance, and an inlet without a series would pour in the largest float.
  if (!(dtMax > 0.0f)) {
    Flowcore::Log("River %d: the largest time step is not set or not positive (%g); not configured\n",
                  riverId, static_cast<double>(dtMax));
    return configured_ = false;
  }
  // The end faces take their length from the nearest pair of cells, which needs two distances.
  if (n_ < 2) {
    Flowcore::Log("River %d: %d cells, at least 2 are needed; not configured\n", riverId, n_);
    return configured_ = false;
  }
  for (const auto& b : bconds) {
    if (b->GetKind() == kBcInletQ && b->series.points.empty()) {
      Flowcore::Log("River %d: the inlet at cell %d has no discharge series; not configured\n",
                    riverId, b->cell);
      return configured_ = false;
    }
  }

  const std::vector<double>& s = distances;
  const int N = n_;
  for (int c = 0; c < N; ++c) {
    // A cell reaches halfway to each neighbour and stops at its own distance at the river's ends.
    // Distances 0, 10 and 30 give lengths 5, 15 and 10, which add up to the full 30.
    const double upper = c + 1 >= N ? s[c] : (s[c] + s[c + 1]) / 2;
    const double lower = c <= 0 ? s[0] : (s[c - 1] + s[c]) / 2;
    const float lc = static_cast<float>(upper - lower);
    AtSlot(Cell(c), [lc](CRiverOneSimUnit& u, int m) { u.cellLength[m] = lc; });
  }
  AtSlot(Cell(N), [](CRiverOneSimUnit& u, int m) { u.cellLength[m] = 0.0f; });
  // Face c lies between cells c - 1 and c; the two end faces reuse the nearest inner spacing.
  // Distances 0, 10 and 30 give faces of 10, 10, 20 and 20.
  for (int c = 0; c <= N; ++c) {
    double lf;
    if (c == 0)
      lf = s[1] - s[0];
    else if (c == N)
      lf = s[N - 1] - s[N - 2];
    else
      lf = s[c] - s[c - 1];
    const float f = static_cast<float>(lf);
    AtSlot(Cell(c), [f](CRiverOneSimUnit& u, int m) { u.faceLength[m] = f; });
  }

  SetDt(dtMax);

  for (auto& up : units) {
    CRiverOneSimUnit& u = *up;
    for (int j = 0; j < kUnitSlots; ++j) {
      // Slots without a face or a cell get a reciprocal of zero, which avoids dividing by their
      // zero length.
      u.invFaceLength[j] = u.faceFlag[j] ? 1.0f / u.faceLength[j] : 0.0f;
      u.invCellLength[j] = u.realCell[j] ? 1.0f / u.cellLength[j] : 0.0f;
    }
    if (UnitHasHqSection(u) && !u.alt) {
      u.alt = std::make_unique<RiverAltOutputs>();
      std::memcpy(u.alt->code, u.depthCode, kUnitSlots);
      std::memcpy(u.alt->overflow, u.overflow, kUnitSlots);
      std::memcpy(u.alt->depth, u.cur->h, sizeof u.alt->depth);
      std::memcpy(u.alt->level, u.cur->H, sizeof u.alt->level);
    }
    u.SetDt(dt);
  }

  // Makes the halo slots equal to their owners. It reads locals 1 and 126 and writes 0 and 127, so
  // the order of the units does not matter.
  for (size_t k = 1; k < units.size(); ++k) {
    CRiverOneSimUnit& u = *units[k];
    CRiverOneSimUnit& p = *units[k - 1];
    auto exchange = [](CRiverOneSimUnit& to, int tj, const CRiverOneSimUnit& from, int fj) {
      to.bed[tj] = from.bed[fj];
      to.distance[tj] = from.distance[fj];
      to.cellLength[tj] = from.cellLength[fj];
      to.invCellLength[tj] = from.invCellLength[fj];
      to.faceLength[tj] = from.faceLength[fj];
      to.invFaceLength[tj] = from.invFaceLength[fj];
      to.realCell[tj] = from.realCell[fj];
      to.faceFlag[tj] = from.faceFlag[fj];
      to.sections[tj] = from.sections[fj];
    };
    exchange(u, 0, p, kUnitCells);
    exchange(p, kUnitSlots - 1, u, 1);
  }

  for (auto& b : bconds) b->Prepare(0);

  outputRanges.clear();
  const CellRef last = Cell(N - 1);
  for (auto& up : units) {
    // Local 1 of the first unit is ghost cell -1, so that range starts at 2. Stopping at the last
    // real cell leaves out a unit that holds ghosts alone: 125 cells give the single range 2 to
    // 126.
    const bool isFirst = up.get() == units.front().get();
    const bool isLast = up.get() == last.unit;
    outputRanges.push_back({up.get(), isFirst ? 2 : 1, isLast ? last.j : kUnitCells});
    if (isLast) break;
  }
  // The ranges cover N cells in total, so these buffers fit a full gather. The float outputs share
  // floatOut, so a caller must use or copy one result before asking for the next.
  floatOut.assign(static_cast<size_t>(N), 0.0f);
  overflowOut.assign(static_cast<size_t>(N), 0);
  depthCodeOut.assign(static_cast<size_t>(N), 0);
  configured_ = true;
  return true;
}

void CRiverOneSim::SetDt(float newDt) {
  dt = newDt;
  for (auto& u : units) u->SetDt(newDt);
}

// Picks the nearest cell, a tie going to the higher one: among 0, 10 and 30, position 19 gives
// cell 1 and 20 gives cell 2. The early returns clamp positions outside the river and ensure that
// distances[i + 1] exists.
int CRiverOneSim::SToI(double s) const {
  if (distances.empty() || s < distances.front()) return 0;
  if (s >= distances.back()) return n_ - 1;
  const auto it = std::upper_bound(distances.begin(), distances.end(), s);
  const int i = static_cast<int>(it - distances.begin()) - 1;
  return s - distances[i] >= distances[i + 1] - s ? i + 1 : i;
}

void CRiverOneSim::AddExchangeDischarge(CRiverOneSimUnit* u, int j, float q) {
  AtSlot(CellRef{u, j}, [q](CRiverOneSimUnit& v, int m) { v.exchange[m] += q; });
}

void CRiverOneSim::AddExchangeDischarge(int c, float q) {
  const CellRef r = Cell(c);
  if (r.unit) AddExchangeDischarge(r.unit, r.j, q);
}

void CRiverOneSim::AddExchangeVolume(CRiverOneSimUnit* u, int j, float v) {
  if (v == 0.0f) return;
  AtSlot(CellRef{u, j}, [v](CRiverOneSimUnit& w, int m) { w.exchangeHeld[m] += v; });
  exchangeHeld_ = true;
}

// Counts owned locals only; adding the halo slots would count border cells twice.
double CRiverOneSim::HeldVolume() const {
  double v = 0.0;
  for (const auto& u : units)
    for (int j = 1; j <= kUnitCells; ++j)
      if (u->realCell[j]) v += u->exchangeHeld[j];
  return v;
}

double CRiverOneSim::OutflowVolume() const {
  double v = freeEndVolume_;
  for (const auto& b : bconds) {
    // A confluence whose flow a pump station forces is that station's to count.
    const int k = b->GetKind();
    if ((k == kBcConfluence || k == kBcEstuary) && static_cast<const CConfluence&>(*b).type == 3) continue;
    if (b->cell == n_ - 1) v += b->outVolume;
  }
  return v;
}

// Kind 1 selects bank 2 and kind 2 bank 1; other values give the centres. The bank lists are
// filled on first use and the returned array stays the river's.
const MapPoint* CRiverOneSim::GetCellPoints(int kind) {
  if (kind != 1 && kind != 2) return centres.data();
  std::vector<MapPoint>& cache = kind == 1 ? bank2Cache : bank1Cache;
  if (cache.empty()) {
    for (int c = 0; c < n_; ++c) {
      const CRiverTraverse& s = *builder.sections[c];
      cache.push_back(kind == 1 ? s.GetBankPoint2() : s.GetBankPoint1());
    }
  }
  return cache.data();
}

// ---- boundary conditions

int CRiverOneSim::RegisterBCond(std::unique_ptr<CBCond> b, int cell, const float* pairs,
                                int count) {
  // Attaching outside the real cells would leave references to cells that
  // have no unit; such a condition is refused.
  if (cell < 0 || cell >= n_) {
    Flowcore::Log("River %d: boundary condition of kind %d at cell %d outside 0..%d refused\n",
                  riverId, b->GetKind(), cell, n_ - 1);
    return -1;
  }
  const int kind = b->GetKind();
  if (kind == kBcInletQ && configured_ && (!pairs || count <= 0)) {
    Flowcore::Log("River %d: the inlet at cell %d has no discharge series; refused\n", riverId,
                  cell);
    return -1;
  }
  b->river = this;
  b->cell = cell;
  b->alpha = steadyAlpha;
  b->id = static_cast<int>(bconds.size());
  if (b->HasTimeSeries() && pairs) {
    for (int k = 0; k < count; ++k) {
      b->series.Append(pairs[2 * k], pairs[2 * k + 1]);
      if (kind == kBcLateral && pairs[2 * k + 1] < 0.0f) lateralOutflow = 1;
    }
  }
  b->Prepare(0);
  // A cell holds at most one condition that is not lateral, while lateral ones pile up. The
  // newcomer takes the old one's place and id, so ids still match positions in bconds; the old
  // object is destroyed, so plain pointers to it become invalid.
  if (kind != kBcLateral) {
    for (auto& old : bconds) {
      if (old->cell == cell && old->GetKind() != kBcLateral) {
        b->id = old->id;
        old = std::move(b);
        return old->id;
      }
    }
  }
  bconds.push_back(std::move(b));
  return bconds.back()->id;
}

int CRiverOneSim::AddBCondInlet(int cell, int kind, const float* pairs, int count) {
  std::unique_ptr<CBCond> b;
  switch (kind) {
    case kBcInletQ: b = std::make_unique<CInletQTs>(); break;
    case kBcCriticalOutlet: b = std::make_unique<CSemiperU>(); break;
    case kBcClosed: b = std::make_unique<CClosed>(); break;
    case kBcConfluence: b = std::make_unique<CConfluence>(); break;
    case kBcEstuary: b = std::make_unique<CEstuary>(); break;
    case kBcLateral: b = std::make_unique<CInletQaTs>(); break;
    case kBcWeir: b = std::make_unique<CWeir>(); break;
    case kBcSluice: b = std::make_unique<CSluice>(); break;
    case kBcIntake: b = std::make_unique<CIntake>(); break;
    case kBcMovableWeir: b = std::make_unique<CMovableWeir>(); break;
    default: return -1;
  }
  return RegisterBCond(std::move(b), cell, pairs, count);
}

int CRiverOneSim::FindEstuary(int cell) const {
  for (size_t k = 0; k < bconds.size(); ++k)
    if (bconds[k]->cell == cell && bconds[k]->GetKind() == kBcEstuary) return static_cast<int>(k);
  return -1;
}

// ---- outputs

float* CRiverOneSim::GatherFloat(int which) {
  float* out = floatOut.data();
  for (const OutputRange& r : outputRanges) {
    const CRiverOneSimUnit& u = *r.unit;
    const float* src = nullptr;
    switch (which) {
      case kOutA: src = u.cur->A; break;
      case kOutQ: src = u.cur->Q; break;
      case kOutU: src = u.cur->U; break;
      // Level and depth come from the alternate outputs where the unit has them; the other
      // quantities have no alternate form.
      case kOutWlev: src = u.alt ? u.alt->level : u.cur->H; break;
      case kOutDep: src = u.alt ? u.alt->depth : u.cur->h; break;
      default: src = u.bed; break;
    }
    const int n = r.last - r.first + 1;
    std::memcpy(out, src + r.first, sizeof(float) * static_cast<size_t>(n));
    out += n;
  }
  return floatOut.data();
}

uint8_t* CRiverOneSim::GatherOverflow() {
  uint8_t* out = overflowOut.data();
  for (const OutputRange& r : outputRanges) {
    const uint8_t* src = r.unit->alt ? r.unit->alt->overflow : r.unit->overflow;
    const int n = r.last - r.first + 1;
    std::memcpy(out, src + r.first, static_cast<size_t>(n));
    out += n;
  }
  return overflowOut.data();
}

uint8_t* CRiverOneSim::GetDepthCode() {
  uint8_t* out = depthCodeOut.data();
  for (const OutputRange& r : outputRanges) {
    const uint8_t* src = r.unit->alt ? r.unit->alt->code : r.unit->depthCode;
    const int n = r.last - r.first + 1;
    std::memcpy(out, src + r.first, static_cast<size_t>(n));
    out += n;
  }
  return depthCodeOut.data();
}

// ---- state record

void CRiverOneSim::SaveVar(FlowcoreStream& s) {
  Flowcore::StreamWriter w(s);
  w.Tag(7);
  w.F64(currentTime);
  w.F32(dt);
  for (auto& up : units) {
    CRiverOneSimUnit& u = *up;
    w.Tag(8);
    w.F32(u.dt);
    // Whole arrays are written, halo slots included, so loading needs no exchange between units.
    // The order of fields must match LoadWholeRecord.
    for (const float* a : {u.cur->Q, u.cur->U, u.cur->h, u.cur->A, u.cur->H, u.cur->K})
      w.F32Array(a, kUnitSlots);
    w.U8Array(u.depthCode, kUnitSlots);
    w.F32Array(u.lateral, kUnitSlots);
    w.F32Array(u.exchange, kUnitSlots);
  }
  for (auto& b : bconds) b->SaveVar(s);
}

// The river's shape fixes the record's size: it is read whole first, so a
// record that runs short leaves the river as it was.
bool CRiverOneSim::LoadVar(FlowcoreStream& s) {
  const uint64_t size = Flowcore::SavedSize(
      [](void* river, FlowcoreStream& out) { static_cast<CRiverOneSim*>(river)->SaveVar(out); }, this);
  Flowcore::StreamReader r(s);
  std::vector<uint8_t> record;
  if (!r.U8Vector(record, size)) {
    Flowcore::Log("River %d state not loaded: %s of a %llu-byte record\n", id_, r.Error().c_str(),
                  static_cast<unsigned long long>(size));
    return false;
  }
  Flowcore::MemoryStream whole(record.data(), record.size());
  LoadWholeRecord(whole.Stream());
  return true;
}

void CRiverOneSim::LoadWholeRecord(FlowcoreStream& s) {
  Flowcore::StreamReader r(s);
  r.Tag();
  currentTime = r.F64();
  dt = r.F32();
  for (auto& up : units) {
    CRiverOneSimUnit& u = *up;
    r.Tag();
    u.dt = r.F32();
    for (float* a : {u.cur->Q, u.cur->U, u.cur->h, u.cur->A, u.cur->H, u.cur->K})
      r.F32Array(a, kUnitSlots);
    r.U8Array(u.depthCode, kUnitSlots);
    r.F32Array(u.lateral, kUnitSlots);
    r.F32Array(u.exchange, kUnitSlots);
    for (int j = 0; j < kUnitSlots; ++j) {
      // The overflow and wet flags are not in the record; they are rebuilt from the code, depth
      // and area just read.
      u.overflow[j] = (u.depthCode[j] & kCodeAboveTable) ? 1 : 0;
      u.cur->W[j] = u.Wet(u.cur->h[j], u.cur->A[j]) ? 1 : 0;
    }
    u.SetDt(u.dt);
  }
  for (auto& b : bconds) b->LoadVar(s);
  // The clock restarts at zero whatever time was saved; the value is still read above to keep the
  // stream in step.
  currentTime = 0.0;
}

}  // namespace RiverOne
