// Domain boundaries (see domain_boundary.h).
#include "calc/conditions/domain_boundary.h"

#include "calc/conditions/coord_lists.h"
#include "calc/conditions/project.h"
#include "calc/run/model/simulation.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/messages.h"
#include "kernel/foundation/syslog.h"

namespace {

// Feeds the edge of the present domain with values interpolated from the log set of an earlier
// calculation. Prepare opens and checks the set, turns the polygon into boundary records and
// registers the usable ones with the plane. Appear then sends the first block, and ApplyInputs
// sends a further one each time the run reaches the time of the last block sent. Records and
// samples share one index, and the flags left after preparation decide which values a record gets.
const VelColor kFixedCellColor{0xFF, 0x00, 0x00, 0x80};  // 0x800000FF
const VelColor kFaceColor{0x00, 0xFF, 0x00, 0xC0};       // 0xC000FF00

// Only records the exit code and logs the message with the path; the caller must still return
// false.
void Fail(int32_t exitCode, unsigned message, const CKeloString& path) {
  SetExitCode(exitCode);
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(message, path.GetString()).GetString());
}

// The source names a log set inside the source folder: no absolute path and
// no parent-folder step.
bool IsUsableSetName(const CKeloString& name) {
  const std::u16string text(name.GetString());
  if (text.empty() || text[0] == u'/' || text[0] == u'\\') return false;
  size_t start = 0;
  // Runs one step past the last character so that the final component is tested too. Whole
  // components are compared: "a/../b" is refused at its second one, while "run..1" passes.
  for (size_t k = 0; k <= text.size(); ++k) {
    if (k == text.size() || text[k] == u'/' || text[k] == u'\\') {
      if (text.compare(start, k - start, u"..") == 0) return false;
      start = k + 1;
    }
  }
  return true;
}

enum Value { kLevelValue, kDepthValue, kUValue, kVValue };

}  // namespace

void CVelDomainBoundary::Exchange(CVelXmlContext& ctx) {
  auto attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeBoolAttribute(ctx, attrs, m_valid);
  ExchangeStringAttribute(ctx, attrs, m_lineStyle);
  ExchangeCoordList2(ctx, m_pts.name, m_pts.value);
  ExchangeStringAttribute(ctx, attrs, m_source);
}

bool CVelDomainBoundary::Prepare(CVelSimulation& sim) {
  // An invalid boundary is no error: it is left without records and the run goes on.
  if (!IsValid()) return true;
  Kelo::pathname path;
  const CVelCalcSettings* settings = Project()->Settings();
  if (settings) path = settings->sourceLogFolder;
  path.append_component(m_source.value.GetString(), u'/');
  const CKeloString shown = VelShownPath(path);
  int err = 0;
  // The name is tested first, so a refused name is not opened; both cases end with the same
  // message.
  if (!IsUsableSetName(m_source.value) || !m_reader.Open(path, err)) {
    m_reader.Close();
    Fail(exitOpenSourceLog, VelMsg::openLogFailed, shown);
    return false;
  }
  // Both calculations must use latitude and longitude, or neither; projection type 1 counts as
  // latitude and longitude here.
  if (m_reader.IsLatLon() != (sim.Proj().GetType() == 1)) {
    Fail(exitCoordModeMismatch, VelMsg::coordModeMismatch, shown);
    return false;
  }
  const Kelo::latlon origin = sim.Proj().GetOrigin();
  // Compared exactly, without tolerance. Only cell sizes are handed on when the records are built,
  // not an offset between two origins, so the origins must agree.
  if (m_reader.Run().originLat != origin.lat || m_reader.Run().originLon != origin.lon) {
    Fail(exitCoordOriginMismatch, VelMsg::coordOriginMismatch, shown);
    return false;
  }
  PrintLogFileOnly(Kelo::syslog_info, u"open %s\n", shown.GetString());
  // Must come before the initial values, which are filled into the records made here.
  if (!SetUpBoundary(sim)) return false;
  if (!ReadInitialValues(sim)) {
    Fail(exitReadSourceLog, VelMsg::readLogFileFailed, shown);
    return false;
  }
  return true;
}

bool CVelDomainBoundary::SetUpBoundary(CVelSimulation& sim) {
  VelCellList cells;
  VelCellRange range;
  if (!sim.RasterizePolygon(m_pts.value, cells, &range, this)) return false;
  // The boundary's masks take a byte per cell of the range and its margin.
  const int64_t box = (int64_t(range.i1) - range.i0 + 7) * (int64_t(range.j1) - range.j0 + 7);
  // Tested before the masks are built. With i0 = 0 and i1 = 9 a side counts 9 - 0 + 7 = 16, so a
  // square range of that size gives 256; the 64-bit arithmetic keeps large ranges from
  // overflowing.
  if (box > kVelMaxPolygonCells) {
    sim.LogTooManyCells(this, kVelMaxPolygonCells);
    return false;
  }
  sim.DrawCellOutline(cells, sim.outlineColors[3]);  // the domain colour
  const double size = double(m_reader.CellSize());
  const Projection::PlanePoint source = sim.Proj().ToPlaneSize({size, size});
  VelBoundaryMask mask;
  BuildBoundaryRecords(cells, range, sim.dx, sim.dy, source.x, source.y, m_records, mask);
  m_samples.assign(m_records.size(), Sample{});
  sim.domainMask.i0 = mask.i0, sim.domainMask.j0 = mask.j0;
  sim.domainMask.i1 = mask.i1, sim.domainMask.j1 = mask.j1;
  sim.domainMask.bits = std::move(mask.bits);
  sim.domainMask.stride = mask.stride;

  // Drawn from the geometry alone: flags that ReadInitialValues clears later still show here.
  for (const VelBoundaryRecord& rec : m_records) {
    const double x0 = rec.i * sim.dx, y0 = rec.j * sim.dy;
    if (rec.flags & VelBoundaryRecord::kLevel)
      sim.recorder.AddRect({x0, y0}, {x0 + sim.dx, y0 + sim.dy}, kFixedCellColor, true);
    if (rec.flags & VelBoundaryRecord::kUFace) sim.recorder.AddLine({x0, y0}, {x0, y0 + sim.dy}, kFaceColor);
    if (rec.flags & VelBoundaryRecord::kVFace) sim.recorder.AddLine({x0, y0}, {x0 + sim.dx, y0}, kFaceColor);
  }
  return true;
}

bool CVelDomainBoundary::ReadInitialValues(CVelSimulation& sim) {
  if (!m_ground.Scan(m_reader)) return false;
  // Both limits are exclusive, and a NaN fails the comparisons as well.
  auto usable = [](float b) { return b > kVelNoElevation && b < 100000.0f; };
  for (VelBoundaryRecord& rec : m_records) {
    if (rec.flags & VelBoundaryRecord::kLevel) {
      if (usable(m_ground.Elevation(rec.f, rec.e))) {
        const VelStencil& s = rec.centre;
        const float corners[4] = {m_ground.Elevation(s.c, s.r), m_ground.Elevation(s.c + 1, s.r),
                                  m_ground.Elevation(s.c, s.r + 1), m_ground.Elevation(s.c + 1, s.r + 1)};
        uint8_t mask = 0;
        // Bit 0 of k steps one column and bit 1 one row, the same order as in Interpolate. If only
        // corners 0 and 3 are usable, the mask is 1 + 8 = 9.
        for (int k = 0; k < 4; ++k)
          if (usable(corners[k])) mask |= uint8_t(1 << k);
        rec.centre.mask = mask;
        rec.startLevel = CornerInterpolate(s.fx, s.fy, corners, mask);
      } else {
        rec.centre.mask = 0;
        rec.startLevel = kVelNoElevation;
      }
    }
    const uint8_t flags[4] = {m_ground.Flags(rec.f, rec.e), m_ground.Flags(rec.f + 1, rec.e),
                              m_ground.Flags(rec.f, rec.e + 1), m_ground.Flags(rec.f + 1, rec.e + 1)};
    uint8_t level = 0, u = 0, v = 0;
    for (int k = 0; k < 4; ++k) {
      if (flags[k] & 1) level |= uint8_t(1 << k);
      if (flags[k] & 2) u |= uint8_t(1 << k);
      if (flags[k] & 4) v |= uint8_t(1 << k);
    }
    // A corner stays only if its ground is usable and its level flag is set: 9 & 3 leaves 1.
    rec.centre.mask &= level;
    rec.u.mask = u;
    rec.v.mask = v;
    if (rec.centre.mask == 0) rec.flags &= uint8_t(~VelBoundaryRecord::kLevel);
    if (rec.u.mask == 0) rec.flags &= uint8_t(~VelBoundaryRecord::kUFace);
    if (rec.v.mask == 0) rec.flags &= uint8_t(~VelBoundaryRecord::kVFace);
    // A record that lost all its flags gets no engine boundary; LoadNextBlock skips it by the same
    // test and so does not use its index.
    if (rec.flags)
      rec.engineIndex = sim.planeCalls->AddBCondFixedWaterLevel(sim.plane, rec.i, rec.j, rec.startLevel, rec.flags, 0);
  }
  return true;
}

void CVelDomainBoundary::Appear(CVelSimulation& sim) {
  m_blockIndex = 0;
  LoadNextBlock(sim);
}

void CVelDomainBoundary::ApplyInputs(CVelSimulation& sim, double seconds) {
  // Loads at most one block per call. With blocks at 0, 600 and 1200 s, Appear sends the first,
  // reaching 0 s sends the second and reaching 600 s the third, so samples run ahead of the run.
  if (m_blockIndex >= 0 && seconds >= m_blockTime) LoadNextBlock(sim);
}

float CVelDomainBoundary::Interpolate(const VelStencil& s, int which) const {
  float corners[4] = {0, 0, 0, 0};
  uint8_t mask = s.mask;
  for (int k = 0; k < 4; ++k) {
    if (!(mask & (1 << k))) continue;
    int32_t entry = 0;
    const VelResultTile* tile = m_block.Find(int64_t(s.c) + (k & 1), int64_t(s.r) + (k >> 1), entry);
    if (!tile) {
      // A corner absent from the block is taken out of the interpolation rather than counted as
      // zero.
      mask &= uint8_t(~(1 << k));
      continue;
    }
    switch (which) {
      case kLevelValue: corners[k] = tile->level[size_t(entry)]; break;
      case kDepthValue: corners[k] = tile->depth[size_t(entry)]; break;
      // The two discharge components alternate: entry 5 has u at index 10 and v at 11.
      case kUValue: corners[k] = tile->discharge[size_t(2 * entry)]; break;
      default: corners[k] = tile->discharge[size_t(2 * entry + 1)]; break;
    }
  }
  return CornerInterpolate(s.fx, s.fy, corners, mask);
}

void CVelDomainBoundary::LoadNextBlock(CVelSimulation& sim) {
  int32_t k = m_blockIndex;
  // Cleared first, so a failed read leaves -1 and ApplyInputs asks for no more blocks.
  m_blockIndex = -1;
  bool repeat = false;
  // Past the end, the last block is sent once more, one second later. With 3 blocks, index 3 reads
  // block 2 again and returns to 3; the next call finds m_repeat set and stops at -1.
  if (k == m_reader.BlockCount()) {
    if (m_repeat) return;
    m_repeat = repeat = true;
    k = m_reader.BlockCount() - 1;
  }
  VelLog::BlockHeader header;
  if (!m_reader.SeekBlock(k) || !m_reader.ReadBlockHeader(header)) return;
  if (!m_block.Read(m_reader, header.wetUnits)) return;
  // Milliseconds to seconds since the source's start: a difference of 90000 gives 90.0, or 91.0
  // for the repeat.
  const double time = double(header.simTime - m_reader.StartTime()) / 1000.0 + (repeat ? 1.0 : 0.0);
  for (size_t n = 0; n < m_records.size(); ++n) {
    const VelBoundaryRecord& rec = m_records[n];
    if (!rec.flags) continue;
    Sample& s = m_samples[n];
    const bool level = rec.flags & VelBoundaryRecord::kLevel;
    s.time = time;
    s.level = level ? Interpolate(rec.centre, kLevelValue) : 0.0f;
    s.depth = level ? Interpolate(rec.centre, kDepthValue) : 0.0f;
    s.u = rec.flags & VelBoundaryRecord::kUFace ? Interpolate(rec.u, kUValue) : 0.0f;
    s.v = rec.flags & VelBoundaryRecord::kVFace ? Interpolate(rec.v, kVValue) : 0.0f;
    s.sent = true;
    sim.planeCalls->UpdateBCondFixedWaterLevel(sim.plane, rec.engineIndex, time, s.level, s.depth, s.u, s.v);
  }
  m_blockIndex = k + 1;
  m_blockTime = time;
}
