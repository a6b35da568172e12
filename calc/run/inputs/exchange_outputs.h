#pragma once
// The outputs a forecast run derives from its result set: the alert log
// (when each gauge first reaches each alert level, where levees breach) and
// the river-exchange files (per gauge the rainfall, water level and discharge
// at and after the reference time, plus "common.dat").
#include <cstdint>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"

class CVelProject;
class CVelCondition;
class CVelWaterGauge;
class CVelLogReader;

// One sample of a gauge's series: time from the reference time (ms), the
// water level and the discharge of the gauge's cell.
struct VelGaugeSample {
  int64_t offset = 0;
  float level = 0;
  float discharge = 0;
};

struct VelExchangeGauge {
  CVelCondition* river = nullptr;
  CVelWaterGauge* gauge = nullptr;
  int32_t riverId = -1;
  size_t cell = 0;
  int32_t level = -1;  // the highest alert level reached; 5 once the cell breached
  std::vector<VelGaugeSample> series;
};

struct VelAlertEntry {
  int64_t offset = 0;  // ms from the reference time
  int32_t riverId = 0;
  CKeloString riverName;
  int32_t level = 0;  // 0 to 4, 5 for a breach
  double from = 0;    // metres along the river, rounded to whole 100 m
  double to = 0;
};

// The level of an alert entry that reports a breach.
inline constexpr int32_t kVelBreachLevel = 5;

struct CVelExchangeContext {
  CVelProject* project = nullptr;
  int64_t referenceTime = 0;
  // riverId -> S of each cell row (the negative distance along the river).
  std::map<int32_t, std::vector<double>> riverCells;
  std::vector<VelExchangeGauge> gauges;
  std::set<std::pair<int32_t, size_t>> breachCells;
  std::vector<VelAlertEntry> alerts;
};

// Nearest integer, ties to the even one.
double RoundHalfEven(double x);

// Reads the result set at base back into the context; false (logged) when it
// cannot be opened or read, or has no river data for the gauges.
bool ReadResultsForExchange(CVelExchangeContext& ctx, const Kelo::pathname& base, bool alerts, bool exchange);
// The same over a set already opened (the entry point of bytes); closes it.
bool ReadResultsForExchange(CVelExchangeContext& ctx, CVelLogReader& reader, const Kelo::pathname& base, bool alerts,
                            bool exchange);

// The parts of the reading, for the tests.
bool ReadRiverCells(CVelExchangeContext& ctx, CVelLogReader& reader);
bool CollectGaugeCells(CVelExchangeContext& ctx);
// The cell of a gauge at distance on rows of ascending S.
size_t VelGaugeCell(const std::vector<double>& s, double distance);

// One river step of a block: its cells' values.
struct VelRiverStep {
  int32_t riverId = 0;
  std::vector<float> depth, level, velocity, discharge;
  std::vector<uint8_t> code;
  size_t Cells() const { return depth.size(); }
};
void EvaluateAlerts(CVelExchangeContext& ctx, const VelRiverStep& step, int64_t rel);

bool WriteAlertLog(CVelExchangeContext& ctx, const Kelo::pathname& path);
bool WriteExchangeFiles(CVelExchangeContext& ctx, const Kelo::pathname& folder);
bool WriteGaugeExchangeFiles(VelExchangeGauge& entry, const Kelo::pathname& folder, int64_t referenceTime);

// The step after a run: reads the result set and writes the alert log and
// the exchange files that are asked for (an empty path: not asked).
void VelWriteExchangeOutputs(CVelProject& project, const Kelo::pathname& resultBase, const Kelo::pathname& alertFile,
                             const Kelo::pathname& exchangeFolder);
