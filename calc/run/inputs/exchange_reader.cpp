// Reads a result set back for the alert log and the exchange files: the
// river cell rows of the extension file, the gauges' cells, then the river
// steps of every block from the reference time on.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "calc/conditions/diffusional_river.h"
#include "calc/conditions/project.h"
#include "calc/conditions/river_managers.h"
#include "calc/run/inputs/exchange_outputs.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_reader.h"

namespace {

// Fills the exchange context from a stored result set in three steps that depend on each other.
// ReadRiverCells collects the positions of each river's cells, CollectGaugeCells uses them to tie
// gauges to cells, and ReadBlocks walks the data file and passes each river step to EvaluateAlerts
// and to the gauges' series. The context remembers which cells have breached and how high each
// gauge has been, so an alert carries its first time only if the blocks come in ascending time.
// Any failed step ends the reading with false.
constexpr int32_t kRiverCellsKind = 1;
// Bytes of one cell row in the extension file; only the S in its first 8 bytes is used here.
constexpr int64_t kRiverCellRow = 72;
// Both a river record of the extension file and a river step of the data file start with a head of
// this size: the river id at byte 0, the cell count at byte 4.
constexpr int64_t kRiverHead = 12;
// Bytes that one wet unit takes in a block; ReadBlocks jumps over them to reach the river steps.
constexpr int64_t kPlaneUnitRecord = 15316;
// Marks an alert level without a threshold. It has to be tested for, since -9999 lies below
// ordinary water levels and would count as reached.
constexpr double kLevelNotSet = -9999;

using vel_log::Message;

// Where a set went wrong, beside the message that says what failed.
void Detail(const Kelo::pathname& file, const char16_t* what, int64_t where) {
  PrintLog(Kelo::syslog_error, u"%s: %s %I64d\n", VelShownPath(file).GetString(), what, where);
}

// The first valid river of the manager with this riverId names the alerts.
const CKeloString* RiverName(const CVelExchangeContext& ctx, int32_t riverId) {
  // Without a project or a river manager the result is null, and the alert keeps an empty river
  // name.
  auto* manager = ctx.project ? ctx.project->Folder().FindFirstManager<CVelDiffusionalRiverMgr>() : nullptr;
  if (!manager) return nullptr;
  for (CVelCondition* river : manager->Children()) {
    auto* d = dynamic_cast<CVelDiffusionalRiver*>(river);
    if (d && d->RiverId() == riverId) return &d->m_name.value;
  }
  return nullptr;
}

void AddAlert(CVelExchangeContext& ctx, int64_t rel, int32_t riverId, int32_t level, double from, double to) {
  VelAlertEntry entry;
  entry.offset = rel;
  entry.riverId = riverId;
  if (const CKeloString* name = RiverName(ctx, riverId)) entry.riverName = *name;
  entry.level = level;
  // Rounds to whole 100 m with ties to even: 12350 gives 123.5, then 124 and 12400, while 12250
  // gives 122.5, then 122 and 12200.
  entry.from = RoundHalfEven(from / 100) * 100;
  entry.to = RoundHalfEven(to / 100) * 100;
  ctx.alerts.push_back(std::move(entry));
}

// One river step at the data file's position; its cells must lie inside the
// file before anything is allocated for them.
bool ReadRiverStep(CVelLogReader& reader, VelRiverStep& step, std::vector<uint8_t>& bytes) {
  uint8_t head[kRiverHead];
  if (!reader.ReadData(head, sizeof head)) return false;
  step.riverId = VelBytes::GetI32(head);
  const int32_t n = VelBytes::GetI32(head + 4);
  const int64_t pos = reader.File(CVelLogFileSet::kData).Pos();
  // A cell takes 17 bytes: four floats and one code byte. The product is formed in 64 bits, so a
  // large damaged count cannot wrap round to a small one and pass.
  if (n < 0 || pos < 0 || int64_t(n) * 17 > reader.DataSize() - pos) return false;
  const size_t cells = size_t(n);
  bytes.resize(cells * 17);
  if (cells && !reader.ReadData(bytes.data(), bytes.size())) return false;
  // The values lie column by column, not cell by cell. With 10 cells the depths start at byte 0,
  // the levels at 40, the velocities at 80, the discharges at 120 and the codes at 160.
  auto floats = [&](std::vector<float>& out, size_t at) {
    out.resize(cells);
    const uint8_t* p = bytes.data() + at * cells * 4;
    // The file is little-endian, so a column can be copied whole on such a machine and is
    // converted value by value on others.
    if constexpr (std::endian::native == std::endian::little) {
      if (cells) std::memcpy(out.data(), p, cells * 4);
    } else {
      for (size_t k = 0; k < cells; ++k) out[k] = VelBytes::GetF32(p + 4 * k);
    }
  };
  floats(step.depth, 0);
  floats(step.level, 1);
  floats(step.velocity, 2);
  floats(step.discharge, 3);
  step.code.assign(bytes.data() + 16 * cells, bytes.data() + 17 * cells);
  return true;
}

bool ReadBlocks(CVelExchangeContext& ctx, CVelLogReader& reader, const Kelo::pathname& base, bool alerts,
                bool exchange) {
  // Used in messages only; base stands in when the reader has no path for the data file.
  const Kelo::pathname& dataFile = reader.FilePath(CVelLogFileSet::kData).empty() ? base
                                                                                  : reader.FilePath(CVelLogFileSet::kData);
  VelRiverStep step;
  std::vector<uint8_t> bytes;
  for (int32_t n = 0; n < reader.BlockCount(); ++n) {
    VelLog::BlockHeader header;
    if (!reader.SeekBlock(n) || !reader.ReadBlockHeader(header)) {
      Message(Kelo::syslog_error, VelMsg::readSimulationLogFailed);
      Detail(dataFile, u"cannot read the header of block", n);
      return false;
    }
    // Blocks are sought by number, so this one can be left right after its header.
    if (header.simTime < ctx.referenceTime) continue;
    // Unsigned subtraction, because a damaged time far from the reference would overflow a signed
    // one, which is undefined.
    const int64_t rel = int64_t(uint64_t(header.simTime) - uint64_t(ctx.referenceTime));
    CVelLogFile& data = reader.File(CVelLogFileSet::kData);
    const int64_t skip = int64_t(header.wetUnits) * kPlaneUnitRecord;
    // The negative counts are ruled out first, and the skip is compared with the bytes left before
    // the position moves. The tests after them rely on that order.
    bool ok = header.wetUnits >= 0 && header.riverSteps >= 0 && data.Pos() >= 0 &&
              skip <= reader.DataSize() - data.Pos() && data.SetPos(data.Pos() + skip);
    for (int32_t r = 0; ok && r < header.riverSteps; ++r) {
      if (!ReadRiverStep(reader, step, bytes)) {
        ok = false;
        break;
      }
      if (alerts) EvaluateAlerts(ctx, step, rel);
      if (!exchange) continue;
      // A step belongs to one river, so gauges are matched by id. A gauge whose cell lies past the
      // step's cells gets no sample from it.
      for (VelExchangeGauge& g : ctx.gauges)
        if (g.riverId == step.riverId && g.cell < step.Cells())
          g.series.push_back({rel, step.level[g.cell], step.discharge[g.cell]});
    }
    // Alerts and samples of the steps before the bad one stay in the context; the false result
    // tells the caller not to use them.
    if (!ok) {
      Message(Kelo::syslog_error, VelMsg::readSimulationLogFailed);
      Detail(dataFile, u"the counts of its header reach past the file in block", n);
      return false;
    }
  }
  return true;
}

}  // namespace

double RoundHalfEven(double x) {
  const double t = std::trunc(x);
  const double d = std::fabs(t - x);
  // The fraction is cut off first, then its size decides. 2.5 gives t = 2, which is even and
  // stays; 3.5 gives 3, which is odd and becomes 4; -1.5 gives -1 and becomes -2. Testing x == t
  // first also returns infinities unchanged.
  if (x == t || d < 0.5 || (d == 0.5 && std::fmod(t, 2.0) == 0)) return t;
  return x < 0 ? t - 1 : t + 1;
}

// Walks the records behind the extension header until one of kind 0 ends the list. Reaching the
// end of the file without that record counts as a failure.
bool ReadRiverCells(CVelExchangeContext& ctx, CVelLogReader& reader) {
  if (!reader.SeekExt(int64_t(VelLog::kExtHeaderSize))) return false;
  std::vector<uint8_t> rows;
  for (;;) {
    int32_t kind = 0, length = 0;
    if (!reader.ReadRecordHead(kind, length)) return false;
    if (kind == 0) return true;
    if (kind != kRiverCellsKind) {
      // Other kinds are passed over by their length, so they may stand between the river records.
      if (!reader.SeekExt(reader.ExtPos() + length)) return false;
      continue;
    }
    // The length must be the head plus whole rows: three rows make 12 + 216 = 228 bytes. The count
    // in the head is checked against it below.
    if (length < kRiverHead || (length - kRiverHead) % kRiverCellRow != 0) return false;
    const int64_t n = (length - kRiverHead) / kRiverCellRow;
    uint8_t head[kRiverHead];
    if (!reader.ReadExt(head, sizeof head)) return false;
    if (VelBytes::GetI32(head + 4) != n) return false;
    // A river without rows gets no entry in the map, so a set with nothing but such rivers is
    // treated as having no river data.
    if (n == 0) continue;
    rows.resize(size_t(n * kRiverCellRow));
    if (!reader.ReadExt(rows.data(), rows.size())) return false;
    // A later record of the same river replaces the rows of the earlier one.
    std::vector<double>& s = ctx.riverCells[VelBytes::GetI32(head)];
    s.resize(size_t(n));
    for (size_t k = 0; k < s.size(); ++k) s[k] = VelBytes::GetF64(rows.data() + k * kRiverCellRow);
  }
}

size_t VelGaugeCell(const std::vector<double>& s, double distance) {
  if (s.empty()) return 0;
  const double x = -distance;
  // S is the negative distance. For rows -300, -200, -100 and a distance of 180, x is -180 and k
  // is 2; -200 is 20 away and -100 is 80 away, so the result is 1. A tie goes to k, and places
  // beyond either end take the end cell.
  const size_t k = size_t(std::lower_bound(s.begin(), s.end(), x) - s.begin());
  if (k == 0) return 0;
  if (k >= s.size()) return s.size() - 1;
  return std::fabs(s[k - 1] - x) < std::fabs(s[k] - x) ? k - 1 : k;
}

// Needs the rows from ReadRiverCells. One gauge on a valid river without rows fails the whole
// reading, while a river without gauges needs no rows at all.
bool CollectGaugeCells(CVelExchangeContext& ctx) {
  auto* manager = ctx.project ? ctx.project->Folder().FindFirstManager<CVelDiffusionalRiverMgr>() : nullptr;
  if (!manager) {
    Message(Kelo::syslog_error, VelMsg::cannotGetWaterGaugeData);
    return false;
  }
  for (CVelCondition* river : manager->Children()) {
    auto* d = dynamic_cast<CVelDiffusionalRiver*>(river);
    if (!d || !d->IsValid()) continue;
    for (CVelCondition* item : d->m_waterGauges) {
      auto* gauge = static_cast<CVelWaterGauge*>(item);
      auto rows = ctx.riverCells.find(d->RiverId());
      if (rows == ctx.riverCells.end() || rows->second.empty()) {
        Message(Kelo::syslog_error, VelMsg::cannotGetWaterGaugeData);
        return false;
      }
      VelExchangeGauge entry;
      entry.river = d;
      entry.gauge = gauge;
      entry.riverId = d->RiverId();
      entry.cell = VelGaugeCell(rows->second, gauge->m_distance.value);
      ctx.gauges.push_back(std::move(entry));
    }
  }
  return true;
}

// Adds the alerts of one river step: first the newly breached stretches, then the gauges that rose
// to a higher level.
void EvaluateAlerts(CVelExchangeContext& ctx, const VelRiverStep& step, int64_t rel) {
  const size_t n = step.Cells();
  const int32_t id = step.riverId;
  // Breach runs: only cells with a row can be placed along the river.
  auto rows = ctx.riverCells.find(id);
  const size_t placed = rows == ctx.riverCells.end() ? 0 : std::min(n, rows->second.size());
  for (size_t i = 0; i < placed;) {
    if (step.code[i] == 0) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < placed && step.code[j] != 0) ++j;
    // Splits the run into stretches not yet reported. If cells 4 to 8 are breached and 6 was
    // reported earlier, this adds one alert for 4 to 5 and one for 7 to 8.
    for (size_t b = i; b < j;) {
      if (ctx.breachCells.count({id, b})) {
        ++b;
        continue;
      }
      size_t e = b;
      while (e < j && ctx.breachCells.insert({id, e}).second) ++e;
      const std::vector<double>& s = rows->second;
      // S ascends with the cell index, so the last cell of the stretch has the smallest distance
      // and gives the start.
      AddAlert(ctx, rel, id, kVelBreachLevel, -s[e - 1], -s[b]);
      b = e;
    }
    i = j;
  }

  for (VelExchangeGauge& g : ctx.gauges) {
    // A breached gauge is finished for good. The negated comparison passes over a dry cell and
    // also a depth that is not a number.
    if (g.riverId != id || g.level == kVelBreachLevel || g.cell >= n || !(step.depth[g.cell] > 0)) continue;
    if (step.code[g.cell] != 0) {
      // No alert is added here, because the breach loop has already reported this cell, now or in
      // an earlier step.
      g.level = kVelBreachLevel;
      continue;
    }
    int32_t k = -1;
    const auto& levels = g.gauge->m_alertLevel.value;
    // Tried from the highest down, so a jump from -1 to level 2 gives one alert for 2 and none for
    // 0 and 1.
    for (int32_t idx = 4; idx >= 0; --idx) {
      const double lv = levels[size_t(idx)];
      if (lv != kLevelNotSet && lv <= step.level[g.cell]) {
        k = idx;
        break;
      }
    }
    // Only a rise above the highest level so far is reported; falling and coming back to the same
    // level adds nothing.
    if (k > g.level) {
      g.level = k;
      AddAlert(ctx, rel, id, k, g.gauge->m_distance.value, g.gauge->m_distance.value);
    }
  }
}

bool ReadResultsForExchange(CVelExchangeContext& ctx, const Kelo::pathname& base, bool alerts, bool exchange) {
  CVelLogReader reader;
  int err = 0;
  if (!reader.Open(base, err)) {
    reader.Close();
    // An error number means that the set could not be opened; zero means that its format was not
    // accepted.
    Message(Kelo::syslog_error, err ? VelMsg::openSimulationLogFailed : VelMsg::invalidSimulationLogFormat,
            base.c_str());
    return false;
  }
  return ReadResultsForExchange(ctx, reader, base, alerts, exchange);
}

bool ReadResultsForExchange(CVelExchangeContext& ctx, CVelLogReader& reader, const Kelo::pathname& base, bool alerts,
                            bool exchange) {
  bool ok = ReadRiverCells(ctx, reader);
  if (!ok) {
    Message(Kelo::syslog_error, VelMsg::readRiverDataFailed);
    Detail(reader.FilePath(CVelLogFileSet::kExt).empty() ? base : reader.FilePath(CVelLogFileSet::kExt),
           u"a river record is cut short or inconsistent before byte", reader.ExtPos());
  } else if (ctx.riverCells.empty()) {
    Message(Kelo::syslog_warning, VelMsg::riverDataDoesNotExist);
    ok = false;
  }
  // The chain stops at the first failure, and the reader is closed below either way.
  ok = ok && CollectGaugeCells(ctx) && ReadBlocks(ctx, reader, base, alerts, exchange);
  reader.Close();
  return ok;
}
