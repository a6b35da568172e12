/*
 * Collects drawn points and lines in memory and writes them to the logs as fixed-size binary
 * records. SelectTarget directs the Add calls to the step buffer or the live buffer;
 * AppendLogBlock writes the live one as a block of the drawing log, and WriteStaticDrawings puts
 * the step one into extension records of the result log. Both writers swap the buffer out before
 * encoding it. The public methods share one lock, which is taken again in nested calls and so has
 * to be re-entrant.
 */
#include "calc/run/sets/draw_recorder.h"

#include <time.h>

#include <algorithm>
#include <new>

#include "calc/run/sets/log_bytes.h"
#include "calc/run/sets/log_writer.h"

namespace {

constexpr size_t kChunkRecords = 2048;

// Fills 20 bytes: latitude at 0, longitude at 8, four colour bytes from 16. Readers of the log
// depend on this layout.
void EncodePoint(uint8_t* out, const VelDrawPoint& d) {
  VelBytes::PutF64(out, d.p.lat);
  VelBytes::PutF64(out + 8, d.p.lon);
  out[16] = d.color.r;
  out[17] = d.color.g;
  out[18] = d.color.b;
  out[19] = d.color.a;
}

void EncodeLine(uint8_t* out, const VelDrawLine& d) {
  VelBytes::PutF64(out, d.p.lat);
  VelBytes::PutF64(out + 8, d.p.lon);
  VelBytes::PutF64(out + 16, d.q.lat);
  VelBytes::PutF64(out + 24, d.q.lon);
  out[32] = d.color.r;
  out[33] = d.color.g;
  out[34] = d.color.b;
  out[35] = d.color.a;
}

// Encodes records in chunks and hands each chunk to `put`.
template <class Record, class Encode, class Put>
bool PutRecords(const std::vector<Record>& records, size_t recordSize, Encode encode, Put put) {
  std::vector<uint8_t> chunk;
  // Room for one full chunk, or less when there are fewer records. 5000 records go out as 2048,
  // 2048 and 904; an empty list calls put not once and counts as success.
  chunk.resize(std::min(records.size(), kChunkRecords) * recordSize);
  for (size_t i = 0; i < records.size();) {
    const size_t n = std::min(records.size() - i, kChunkRecords);
    for (size_t k = 0; k < n; ++k) encode(chunk.data() + k * recordSize, records[i + k]);
    if (!put(chunk.data(), n * recordSize)) return false;
    i += n;
  }
  return true;
}

// Into the data file (a block's drawing), or into the open extension record.
auto ToFile(CVelLogFile& file) {
  // A short write counts as failure.
  return [&file](const uint8_t* bytes, size_t size) { return file.Write(bytes, size) == size; };
}
auto ToRecord(CVelLogWriter& writer) {
  return [&writer](const uint8_t* bytes, size_t size) { return writer.AddRecordBytes(bytes, size); };
}

template <class Put>
bool PutPoints(const std::vector<VelDrawPoint>& points, Put put) {
  return PutRecords(points, CVelDrawRecorder::kPointRecordSize, EncodePoint, put);
}
template <class Put>
bool PutLines(const std::vector<VelDrawLine>& lines, Put put) {
  return PutRecords(lines, CVelDrawRecorder::kLineRecordSize, EncodeLine, put);
}

}  // namespace

uint32_t VelTickCount() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  // Milliseconds cut to 32 bits wrap after about 49.7 days, so ticks may only be compared by their
  // unsigned difference.
  return uint32_t(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

CVelDrawRecorder::CVelDrawRecorder(const Projection::IProjection& projection, CVelLogWriter& drawingWriter,
                                   TickSource tick)
    : m_projection(projection), m_drawing(drawingWriter), m_selected(&m_step), m_tick(std::move(tick)) {
  m_lastTick = m_tick();
}

bool CVelDrawRecorder::SelectTarget(bool live) {
  Kelo::ex_lock guard(m_lock);
  if (!live) {
    m_selected = &m_step;
    return true;
  }
  // With the drawing log closed the target becomes null, and the Add calls drop their input until
  // a target is selected again.
  m_selected = m_drawing.IsOpen() ? &m_live : nullptr;
  return m_selected != nullptr;
}

void CVelDrawRecorder::AddPoint(const Projection::PlanePoint& p, VelColor color) {
  Kelo::ex_lock guard(m_lock);
  if (!m_selected) return;
  AddLatLonPoint(ToLatLon(p), color);
}

void CVelDrawRecorder::AddLatLonPoint(const Kelo::latlon& p, VelColor color) {
  Kelo::ex_lock guard(m_lock);
  // Beyond the limit, or when memory runs out, the point is dropped and the run goes on; a failed
  // push_back leaves the vector as it was.
  if (!m_selected || m_selected->points.size() >= kMaxPoints) return;
  try {
    m_selected->points.push_back({p, color});
  } catch (const std::bad_alloc&) {
  }
}

// The caller holds the lock and has checked that m_selected is not null.
void CVelDrawRecorder::PushLine(const Kelo::latlon& p, const Kelo::latlon& q, VelColor color) {
  if (m_selected->lines.size() >= kMaxLines) return;
  try {
    m_selected->lines.push_back({p, q, color});
  } catch (const std::bad_alloc&) {
  }
}

void CVelDrawRecorder::AddLine(const Projection::PlanePoint& p, const Projection::PlanePoint& q, VelColor color) {
  Kelo::ex_lock guard(m_lock);
  if (!m_selected) return;
  PushLine(ToLatLon(p), ToLatLon(q), color);
}

void CVelDrawRecorder::AddRect(const Projection::PlanePoint& p1, const Projection::PlanePoint& p2, VelColor color,
                               bool filled) {
  Kelo::ex_lock guard(m_lock);
  if (!m_selected) return;
  const size_t lines = filled ? 6 : 4;
  // Room for the whole rectangle is checked first, so the limit never leaves one half drawn. A
  // filled one takes 6 lines: four sides and the two diagonals.
  if (m_selected->lines.size() > kMaxLines - lines) return;
  const Kelo::latlon c0 = ToLatLon(p1), c1 = ToLatLon({p2.x, p1.y}), c2 = ToLatLon(p2), c3 = ToLatLon({p1.x, p2.y});
  PushLine(c0, c1, color);
  PushLine(c1, c2, color);
  PushLine(c2, c3, color);
  PushLine(c3, c0, color);
  if (!filled) return;
  PushLine(c0, c2, color);
  PushLine(c1, c3, color);
}

void CVelDrawRecorder::ClearSelected(bool points, bool lines) {
  Kelo::ex_lock guard(m_lock);
  if (!m_selected) return;
  if (points) m_selected->points.clear();
  if (lines) m_selected->lines.clear();
}

void CVelDrawRecorder::AppendLogBlock(bool forced) {
  Kelo::ex_lock guard(m_lock);
  if (!m_drawing.IsOpen() || m_live.empty()) return;
  // The unsigned difference survives a wrap: from 4294967290 to 10 it is 16. The live buffer is
  // kept for a later call.
  if (!forced && uint32_t(m_tick() - m_lastTick) < kLiveInterval) return;

  const int64_t position = m_drawing.BeginBlock();
  VelLog::BlockHeader header;
  // The counts are taken before WriteDrawRecords empties the buffer; the lock held throughout
  // keeps them equal to the records that follow.
  header.drawPoints = int32_t(m_live.points.size());
  header.drawLines = int32_t(m_live.lines.size());
  header.throttled = forced ? 0 : 1;
  if (!m_drawing.WriteBlockHeader(header)) return;
  if (!WriteDrawRecords(*this, m_drawing, m_live)) return;
  m_drawing.EndBlock(position);
}

bool WriteDrawRecords(CVelDrawRecorder& recorder, CVelLogWriter& writer, VelDrawBuffer& buffer) {
  Kelo::ex_lock guard(recorder.Lock());
  // Restarts the interval that AppendLogBlock measures.
  recorder.m_lastTick = recorder.m_tick();
  VelDrawBuffer taken;
  // The buffer is empty from here on even if writing fails, so no record is written twice.
  std::swap(taken, buffer);
  return PutPoints(taken.points, ToFile(writer.Data())) && PutLines(taken.lines, ToFile(writer.Data()));
}

bool WriteStaticDrawings(CVelDrawRecorder& recorder, CVelLogWriter& resultWriter) {
  Kelo::ex_lock guard(recorder.Lock());
  VelDrawBuffer taken;
  std::swap(taken, recorder.StepBuffer());
  if (!taken.points.empty()) {
    // The record's length is announced before its bytes: 100 points of 20 bytes give 2000. Points
    // go into record type 2 and lines into type 3, and an empty list writes no record.
    const size_t length = taken.points.size() * CVelDrawRecorder::kPointRecordSize;
    if (!resultWriter.BeginRecord(2, int32_t(length)) || !PutPoints(taken.points, ToRecord(resultWriter))) return false;
  }
  if (!taken.lines.empty()) {
    const size_t length = taken.lines.size() * CVelDrawRecorder::kLineRecordSize;
    if (!resultWriter.BeginRecord(3, int32_t(length)) || !PutLines(taken.lines, ToRecord(resultWriter))) return false;
  }
  return true;
}
