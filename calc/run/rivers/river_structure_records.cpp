// Records of a diffusional river's structures (see river_structure_records.h).
#include "calc/run/rivers/river_structure_records.h"

#include <algorithm>
#include <climits>

#include "calc/run/rivers/river_records.h"
#include "calc/run/sets/log_bytes.h"

// Expects bank in ascending S, because the binary search relies on that order. When the result is
// false, out is left as the caller had it.
bool PlaceOnBank(const std::vector<VelBankSample>& bank, double s, Kelo::latlon& out) {
  // The range test is negated as a whole so that a NaN s, which fails both comparisons, is refused
  // too.
  if (bank.empty() || !(s >= bank.front().s && s <= bank.back().s)) return false;
  auto it = std::lower_bound(bank.begin(), bank.end(), s, [](const VelBankSample& p, double v) { return p.s < v; });
  // An exact hit is returned without interpolation. Past this point a sample exists before it,
  // with a.s < s < b.s, so the division below never has a zero divisor.
  if (it == bank.begin() || it->s == s) {
    out = it->position;
    return true;
  }
  const VelBankSample& a = *(it - 1);
  const VelBankSample& b = *it;
  // With a.s = -200, b.s = -100 and s = -150, t is 0.5 and the position is the midpoint of the two
  // samples.
  const double t = (s - a.s) / (b.s - a.s);
  out = Kelo::latlon(a.position.lat + t * (b.position.lat - a.position.lat),
                     a.position.lon + t * (b.position.lon - a.position.lon));
  return true;
}

void AppendBreachRows(int32_t riverId, const std::vector<BreachRecord>& breaches,
                      const std::vector<VelBankSample>& left, const std::vector<VelBankSample>& right,
                      std::vector<uint8_t>& out) {
  VelBytes::Appender a(out);
  a.I32(riverId);
  // Each row takes 33 bytes: three doubles, two floats and the side byte.
  for (const BreachRecord& b : breaches) {
    Kelo::latlon at(0, 0);
    // Bank lines are keyed by minus the river distance, so a breach at distance 1500 is looked up
    // at S = -1500. One that falls off its line keeps its row with position (0, 0), so rows still
    // match the breach list one for one.
    if (!PlaceOnBank(b.side ? right : left, -b.distance, at)) at = Kelo::latlon(0, 0);
    a.F64(at.lat);
    a.F64(at.lon);
    a.F64(b.distance);
    a.F32(FcLeveeOneBreach_GetRiverBedGlev(b.breach));
    a.F32(FcLeveeOneBreach_GetPlaneGlev(b.breach));
    a.U8(b.side);
  }
}

void AppendPumpIds(int32_t riverId, const std::vector<PumpRecord>& pumps, std::vector<uint8_t>& out) {
  VelBytes::Appender a(out);
  a.I32(riverId);
  for (const PumpRecord& p : pumps) a.I32(p.id);
}

void AppendWeirRows(int32_t riverId, const std::vector<WeirRecord>& weirs, std::vector<uint8_t>& out) {
  VelBytes::Appender a(out);
  a.I32(riverId);
  // A row is 12 bytes, so two weirs give 28 with the leading river id.
  for (const WeirRecord& w : weirs) {
    a.I32(w.id);
    a.F64(w.distance);
  }
}

bool WriteStructureRecords(CVelLogWriter& writer, int32_t riverId, const std::vector<BreachRecord>& breaches,
                           const std::vector<PumpRecord>& pumps, const std::vector<WeirRecord>& weirs,
                           const std::vector<VelBankSample>& left, const std::vector<VelBankSample>& right) {
  // One buffer serves all three records, so it is cleared before each later one; otherwise a
  // record would begin with the rows of the previous kind. A failed write returns at once and the
  // remaining kinds are not written.
  std::vector<uint8_t> bytes;
  if (!breaches.empty()) {
    AppendBreachRows(riverId, breaches, left, right, bytes);
    if (!writer.WriteRecord(kBreachesRecord, bytes.data(), bytes.size())) return false;
  }
  if (!pumps.empty()) {
    bytes.clear();
    AppendPumpIds(riverId, pumps, bytes);
    if (!writer.WriteRecord(kPumpsRecord, bytes.data(), bytes.size())) return false;
  }
  if (!weirs.empty()) {
    bytes.clear();
    AppendWeirRows(riverId, weirs, bytes);
    if (!writer.WriteRecord(kMovableWeirsRecord, bytes.data(), bytes.size())) return false;
  }
  return true;
}

void AppendBreachStep(const std::vector<BreachRecord>& breaches, std::vector<uint8_t>& out) {
  VelBytes::Appender a(out);
  // Rows follow the order of the breach list and carry no id, so a reader can match them only by
  // position with the static record.
  for (const BreachRecord& b : breaches) {
    const double q = FcLeveeOneBreach_GetBreachQa(b.breach);
    // A length of -1 marks a breach that is inactive or carries no flow. A live breach reports 0
    // or more, since a negative engine length is raised to 0 and cannot be taken for the marker.
    double length = -1.0;
    if (FcLeveeOneBreach_GetIsBreachedAndActive(b.breach) && q != 0)
      length = std::max(FcLeveeOneBreach_GetCurrentBreachLength(b.breach), 0.0);
    a.F64(length);
    a.F64(q);
    a.F32(FcLeveeOneBreach_GetCurrentRiverWlev(b.breach));
    a.F32(FcLeveeOneBreach_GetCurrentPlaneWlev(b.breach));
    a.F32(FcLeveeOneBreach_GetCurrentBreachedLeveeGlev(b.breach));
  }
}

void AppendPumpStep(const std::vector<PumpRecord>& pumps, std::vector<uint8_t>& out) {
  VelBytes::Appender a(out);
  for (const PumpRecord& p : pumps) {
    // Each branch below adds five floats to this status, which keeps every pump at 24 bytes
    // whatever it is tied to. A storage takes precedence over a river connection.
    a.I32(p.pump ? FcBldgZeroDrainagePump_GetStatus(p.pump) : 0);
    if (p.storage) {
      a.F32(FcBldgZeroSim_GetDischargeIn(p.storage));
      // A gauge that was not made reports 0 for both its level and its depth.
      a.F32(p.planeGauge ? FcPlaneTwoWaterLevelGauge_GetWaterLevel(p.planeGauge) : 0.0f);
      a.F32(p.planeGauge ? FcPlaneTwoWaterLevelGauge_GetWaterDepth(p.planeGauge) : 0.0f);
      a.F32(p.storageGauge ? FcBldgZeroWaterLevelGauge_GetWaterLevel(p.storageGauge) : 0.0f);
      a.F32(p.storageGauge ? FcBldgZeroWaterLevelGauge_GetWaterDepth(p.storageGauge) : 0.0f);
    } else if (p.riverConnection) {
      a.F32(FcRRConn_GetCurrentConnQa(p.riverConnection));
      a.F32(FcRRConn_GetRiver1CurrentWaterLevel(p.riverConnection));
      a.F32(FcRRConn_GetRiver1CurrentDepth(p.riverConnection));
      a.F32(FcRRConn_GetRiver0CurrentWaterLevel(p.riverConnection));
      a.F32(FcRRConn_GetRiver0CurrentDepth(p.riverConnection));
    } else {
      // A pump with neither target still fills its five slots, so the pumps after it stay at their
      // expected offsets.
      for (int k = 0; k < 5; ++k) a.F32(0);
    }
  }
}

void AppendWeirStep(const std::vector<WeirRecord>& weirs, std::vector<uint8_t>& out) {
  VelBytes::Appender a(out);
  for (const WeirRecord& w : weirs) a.F32(FcRiverBCondMovableWeir_GetElevation(w.weir));
}
