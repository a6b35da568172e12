#pragma once
// The log records of a diffusional river's structures: the static records
// of its breaches (kind 15), pumps (kind 13) and movable weirs (kind 16), and
// their per-step blocks.
#include <cstdint>
#include <vector>

#include "calc/run/rivers/drainage_pumps.h"
#include "calc/run/rivers/river_breaches.h"
#include "calc/run/rivers/river_inflows_weirs.h"
#include "calc/run/sets/log_writer.h"
#include "kernel/geo/latlon.h"

// A point of a bank line with its S (minus its river distance).
struct VelBankSample {
  double s = 0;
  Kelo::latlon position;
};

// The position at S on a bank line sorted by S, interpolated between the two
// points around it; false when S lies outside the line (or it is empty).
bool PlaceOnBank(const std::vector<VelBankSample>& bank, double s, Kelo::latlon& out);

// Record payloads, the river id first.
void AppendBreachRows(int32_t riverId, const std::vector<BreachRecord>& breaches,
                      const std::vector<VelBankSample>& left, const std::vector<VelBankSample>& right,
                      std::vector<uint8_t>& out);
void AppendPumpIds(int32_t riverId, const std::vector<PumpRecord>& pumps, std::vector<uint8_t>& out);
void AppendWeirRows(int32_t riverId, const std::vector<WeirRecord>& weirs, std::vector<uint8_t>& out);

// Kinds 15, 13 and 16 in that order, each only when it has rows.
bool WriteStructureRecords(CVelLogWriter& writer, int32_t riverId, const std::vector<BreachRecord>& breaches,
                           const std::vector<PumpRecord>& pumps, const std::vector<WeirRecord>& weirs,
                           const std::vector<VelBankSample>& left, const std::vector<VelBankSample>& right);

// Step blocks: 28 bytes per breach, 24 per pump, 4 per weir.
void AppendBreachStep(const std::vector<BreachRecord>& breaches, std::vector<uint8_t>& out);
void AppendPumpStep(const std::vector<PumpRecord>& pumps, std::vector<uint8_t>& out);
void AppendWeirStep(const std::vector<WeirRecord>& weirs, std::vector<uint8_t>& out);
