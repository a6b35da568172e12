#pragma once
// Result sets for the exchange outputs, written through the log writer: the
// river cell records of the extension file and blocks of river steps, plus
// a project of diffusional rivers and gauges read from its XML.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "calc/conditions/project.h"
#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"
#include "kernel/dom/dom.h"
#include "kernel/foundation/systime.h"

namespace exchange_test {

struct StepData {
  int32_t riverId = 0;
  std::vector<float> depth, level, velocity, discharge;
  std::vector<uint8_t> code;
};

struct BlockData {
  int64_t time = 0;
  int32_t wetUnits = 0;
  std::vector<StepData> steps;
};

// A kind-1 record: header {riverId, n, 0} and n rows of 72 bytes whose first
// field is S.
inline std::vector<uint8_t> RiverCellsRecord(int32_t riverId, const std::vector<double>& s) {
  std::vector<uint8_t> out;
  VelBytes::Appender a(out);
  a.I32(riverId);
  a.I32(int32_t(s.size()));
  a.I32(0);
  for (double v : s) {
    a.F64(v);
    for (int k = 0; k < 4; ++k) a.F64(1.7976931348623157e308);
    for (int k = 0; k < 4; ++k) a.F64(0.6 + 0.001 * k);
  }
  return out;
}

inline std::vector<uint8_t> StepBytes(const StepData& s) {
  std::vector<uint8_t> out;
  VelBytes::Appender a(out);
  a.I32(s.riverId);
  a.I32(int32_t(s.depth.size()));
  a.I32(0);
  for (const auto* v : {&s.depth, &s.level, &s.velocity, &s.discharge})
    for (float f : *v) a.F32(f);
  a.Bytes(s.code.data(), s.code.size());
  return out;
}

using RecordList = std::vector<std::pair<int32_t, std::vector<uint8_t>>>;

// A plane-river record that readers of the river cells must skip, then the
// river cell records and the end record.
inline RecordList RiverRecords(const std::map<int32_t, std::vector<double>>& rivers) {
  RecordList out;
  out.push_back({9, std::vector<uint8_t>{3, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 7, 0, 0, 0}});
  for (const auto& [id, s] : rivers) out.push_back({1, RiverCellsRecord(id, s)});
  out.push_back({0, {}});
  return out;
}

// Writes a result set at base: the extension records, then the blocks.
inline bool WriteExchangeSet(const Kelo::pathname& base, const RecordList& records,
                             const std::vector<BlockData>& blocks) {
  CVelLogWriter writer;
  VelLog::RunDescriptor run;
  run.meshSize = 10;
  run.logInterval = 600;
  int err = 0;
  if (!writer.Create(base, run, VelLog::kResultSet, err)) return false;
  bool ok = true;
  for (const auto& [kind, bytes] : records) ok = ok && writer.WriteRecord(kind, bytes.data(), bytes.size());
  const std::vector<uint8_t> unit(15316, 0);
  for (const BlockData& b : blocks) {
    const int64_t at = writer.BeginBlock();
    VelLog::BlockHeader h;
    h.simTime = b.time;
    h.wetUnits = b.wetUnits;
    h.riverSteps = int32_t(b.steps.size());
    ok = ok && writer.WriteBlockHeader(h);
    for (int32_t k = 0; k < b.wetUnits; ++k) ok = ok && writer.WriteData(unit.data(), unit.size());
    for (const StepData& s : b.steps) {
      const std::vector<uint8_t> bytes = StepBytes(s);
      ok = ok && writer.WriteData(bytes.data(), bytes.size());
    }
    ok = ok && writer.EndBlock(at);
  }
  return writer.Close() && ok;
}

inline std::unique_ptr<CVelProject> LoadProject(const std::string& conditions, const std::string& rootAttrs = "") {
  auto project = std::make_unique<CVelProject>(nullptr);
  const std::string text = "<Tidewell" + rootAttrs + "><conditions>" + conditions + "</conditions></Tidewell>";
  Kelo::dom::document doc = Kelo::dom::document::create();
  EXPECT_TRUE(doc.load_memory(text.data(), text.size()));
  EXPECT_TRUE(project->Load(doc));
  return project;
}

// Japan's local time for the test, TZ and the process bias restored after.
class TokyoTime {
 public:
  TokyoTime() : m_bias(Kelo::systime::g_timezone) {
    if (const char* tz = getenv("TZ")) m_tz = tz, m_had = true;
    setenv("TZ", "Asia/Tokyo", 1);
    tzset();
    Kelo::systime::reset_timezone();
  }
  ~TokyoTime() {
    if (m_had)
      setenv("TZ", m_tz.c_str(), 1);
    else
      unsetenv("TZ");
    tzset();
    Kelo::systime::g_timezone = m_bias;
  }

 private:
  Kelo::milliseconds m_bias;
  std::string m_tz;
  bool m_had = false;
};

// Kernel time of a Unix second.
inline int64_t FromUnix(int64_t seconds) { return Kelo::systime::unix_epoch + seconds * 1000; }

}  // namespace exchange_test
