// River records of the simulation log set (see river_records.h).
#include "calc/run/rivers/river_records.h"

#include <algorithm>
#include <cfloat>
#include <cstring>

#include "calc/run/rivers/sim_river.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

namespace {

// Elevation of the first point of the type; DBL_MAX without one.
double BankElevation(const std::vector<VelProfilePoint>& points, int32_t type, int64_t& index) {
  // The index stays -1 when no point has the type, which lets the caller tell a missing bank from
  // one at point 0.
  index = -1;
  for (size_t k = 0; k < points.size(); ++k)
    if (points[k].type == type) {
      index = int64_t(k);
      return points[k].elevation;
    }
  return DBL_MAX;
}

// The lowest elevation over [from, to], the first of equal values.
double LowestElevation(const std::vector<VelProfilePoint>& points, size_t from, size_t to) {
  double lowest = DBL_MAX;
  // An empty list, or a range whose start lies past its end, never enters the loop and gives
  // DBL_MAX.
  for (size_t k = from; k <= to && k < points.size(); ++k) lowest = std::min(lowest, points[k].elevation);
  return lowest;
}

}  // namespace

bool VelWriteRiverCells(CVelLogWriter& writer, int32_t riverId, RiverOne::CRiverOneSim* river,
                        const std::vector<RiverSectionEntry>& sections) {
  const int32_t cells = river ? FcRiver_GetCellNum(river) : 0;
  // The smaller of the two counts is used, so neither the engine's positions nor the sections are
  // read past their end. A null river gives a record with a head and no rows.
  const size_t n = std::min(size_t(std::max(cells, 0)), sections.size());
  const double* s = n ? FcRiver_GetOgs(river) : nullptr;
  std::vector<uint8_t> bytes(12 + kRiverCellRowSize * n);
  VelBytes::PutI32(bytes.data(), riverId);
  VelBytes::PutI32(bytes.data() + 4, int32_t(n));
  VelBytes::PutI32(bytes.data() + 8, 0);
  for (size_t i = 0; i < n; ++i) {
    // With three sections at distances 0, 100 and 200, row 0 takes the section at 200 and row 2
    // the one at 0.
    const RiverSectionEntry& entry = sections[n - 1 - i];
    const std::vector<VelProfilePoint>& points = entry.line->Points();
    int64_t left = -1, right = -1;
    const double leftElevation = BankElevation(points, 1, left);
    const double rightElevation = BankElevation(points, 2, right);
    // A missing left bank starts the span at the first point, and a missing right bank ends it at
    // the last.
    const size_t from = left < 0 ? 0 : size_t(left);
    const size_t to = right < 0 ? (points.empty() ? 0 : points.size() - 1) : size_t(right);
    // The order of these values is the row layout. Nine doubles of 8 bytes make the 72 of
    // kRiverCellRowSize, so a new value needs the constant and the loop below changed too.
    const double values[9] = {s[i],
                              leftElevation,
                              rightElevation,
                              LowestElevation(points, from, to),
                              LowestElevation(points, 0, points.empty() ? 0 : points.size() - 1),
                              entry.left.lat,
                              entry.left.lon,
                              entry.right.lat,
                              entry.right.lon};
    uint8_t* row = bytes.data() + 12 + kRiverCellRowSize * i;
    for (int k = 0; k < 9; ++k) VelBytes::PutF64(row + 8 * k, values[k]);
  }
  return writer.WriteRecord(kRiverCellsRecord, bytes.data(), bytes.size());
}

bool VelWriteBankLines(CVelLogWriter& writer, int32_t riverId, const std::array<std::vector<BankPoint>, 2>& banks) {
  const size_t total = banks[0].size() + banks[1].size();
  std::vector<uint8_t> bytes(12 + kBankRowSize * total);
  VelBytes::PutI32(bytes.data(), riverId);
  // Only the left count is stored; the right one follows from the record's size. Two left and
  // three right points make 12 + 5 * 24 = 132 bytes.
  VelBytes::PutI32(bytes.data() + 4, int32_t(banks[0].size()));
  VelBytes::PutI32(bytes.data() + 8, 0);
  uint8_t* row = bytes.data() + 12;
  for (const std::vector<BankPoint>& side : banks)
    for (const BankPoint& p : side) {
      VelBytes::PutF64(row, p.s);
      VelBytes::PutF64(row + 8, p.point.lat);
      VelBytes::PutF64(row + 16, p.point.lon);
      row += kBankRowSize;
    }
  return writer.WriteRecord(kBankLinesRecord, bytes.data(), bytes.size());
}

bool VelWriteRiverStep(CVelLogWriter& writer, int32_t riverId, RiverOne::CRiverOneSim* river, const float* depth,
                       const float* level) {
  const int32_t cells = river ? FcRiver_GetCellNum(river) : 0;
  const size_t n = size_t(std::max(cells, 0));
  // One write per river from a buffer kept between steps: the block is
  // assembled in place, each engine array copied as soon as it is handed
  // out (the float getters share one buffer).
  thread_local std::vector<uint8_t> bytes;
  // Each cell takes four floats and one code byte, 17 in all. Ten cells make 182 bytes, with the
  // float blocks at 12, 52, 92 and 132 and the codes at 172.
  bytes.resize(12 + 17 * n);
  VelBytes::PutI32(bytes.data(), riverId);
  VelBytes::PutI32(bytes.data() + 4, int32_t(n));
  VelBytes::PutI32(bytes.data() + 8, 0);
  // Without cells the head alone is written and the river, which may be null, is not touched.
  if (n) {
    uint8_t* p = bytes.data() + 12;
    // An array given by the caller must hold at least n values, one per engine cell.
    VelBytes::PutF32Array(p, depth ? depth : FcRiver_GetDep(river), n);
    VelBytes::PutF32Array(p + 4 * n, level ? level : FcRiver_GetWlev(river), n);
    VelBytes::PutF32Array(p + 8 * n, FcRiver_GetU(river), n);
    VelBytes::PutF32Array(p + 12 * n, FcRiver_GetQ(river), n);
    const uint8_t* codes = FcRiver_GetDepthCode(river);
    // The shift drops bits 0 and 1 and the mask keeps the next two: a code of 9 (binary 1001) is
    // stored as 2.
    for (size_t k = 0; k < n; ++k) p[16 * n + k] = uint8_t((codes[k] >> 2) & 3);
  }
  return writer.WriteData(bytes.data(), bytes.size());
}
