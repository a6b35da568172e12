#pragma once
// Collects the figures drawn during a run (points and lines in latitude and
// longitude) and writes them into the log sets: as static records before the
// loop, at the end of each result block, and as throttled live blocks of the
// drawing set that the launcher reads while the run goes on.
#include <cstdint>
#include <functional>
#include <vector>

#include "calc/conditions/projection.h"
#include "kernel/foundation/ex_lock.h"

class CVelLogWriter;

struct VelColor {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  // An engine colour 0x00BBGGRR, opaque.
  static VelColor FromEngine(int32_t bgr) {
    const uint32_t v = uint32_t(bgr);
    return {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), 255};
  }
  bool operator==(const VelColor&) const = default;
};

struct VelDrawPoint {
  Kelo::latlon p;
  VelColor color;
};
struct VelDrawLine {
  Kelo::latlon p, q;
  VelColor color;
};

struct VelDrawBuffer {
  std::vector<VelDrawPoint> points;
  std::vector<VelDrawLine> lines;
  bool empty() const { return points.empty() && lines.empty(); }
};

// Millisecond tick of the monotonic clock, wrapping at 2^32.
uint32_t VelTickCount();

class CVelDrawRecorder {
 public:
  static constexpr size_t kPointRecordSize = 20;
  static constexpr size_t kLineRecordSize = 36;
  // A list stays below 4 GiB of records.
  static constexpr size_t kMaxPoints = 214748364;
  static constexpr size_t kMaxLines = 119304647;
  static constexpr uint32_t kLiveInterval = 100;  // ms between unforced live blocks

  using TickSource = std::function<uint32_t()>;

  CVelDrawRecorder(const Projection::IProjection& projection, CVelLogWriter& drawingWriter,
                   TickSource tick = VelTickCount);
  CVelDrawRecorder(const CVelDrawRecorder&) = delete;
  CVelDrawRecorder& operator=(const CVelDrawRecorder&) = delete;

  // false: the step buffer (true); true: the live buffer when the drawing
  // set is open (true), else nothing is selected (false).
  bool SelectTarget(bool live);
  void AddPoint(const Projection::PlanePoint& p, VelColor color);
  void AddLatLonPoint(const Kelo::latlon& p, VelColor color);
  void AddLine(const Projection::PlanePoint& p, const Projection::PlanePoint& q, VelColor color);
  // The outline C0-C1-C2-C3-C0; filled adds the diagonals C0-C2 and C1-C3.
  void AddRect(const Projection::PlanePoint& p1, const Projection::PlanePoint& p2, VelColor color, bool filled);
  // Empties the selected buffer's points and/or lines; nothing without one.
  void ClearSelected(bool points, bool lines);
  // Writes the live buffer as one drawing-set block: at most one per 100 ms
  // unless forced.
  void AppendLogBlock(bool forced);

  Kelo::ex_lock::object& Lock() { return m_lock; }
  VelDrawBuffer& StepBuffer() { return m_step; }
  VelDrawBuffer& LiveBuffer() { return m_live; }
  // The selected buffer (null when none).
  const VelDrawBuffer* Selected() const { return m_selected; }
  uint32_t LastBlockTick() const { return m_lastTick; }

 private:
  friend bool WriteDrawRecords(CVelDrawRecorder& recorder, CVelLogWriter& writer, VelDrawBuffer& buffer);
  Kelo::latlon ToLatLon(const Projection::PlanePoint& p) const { return m_projection.ToLatLon(p); }
  void PushLine(const Kelo::latlon& p, const Kelo::latlon& q, VelColor color);

  const Projection::IProjection& m_projection;
  CVelLogWriter& m_drawing;
  Kelo::ex_lock::object m_lock;
  VelDrawBuffer m_step;
  VelDrawBuffer m_live;
  VelDrawBuffer* m_selected;
  TickSource m_tick;
  uint32_t m_lastTick;
};

// Writes the buffer's point records, then its line records, to the writer's
// data file and empties the buffer; true when both were written whole.
bool WriteDrawRecords(CVelDrawRecorder& recorder, CVelLogWriter& writer, VelDrawBuffer& buffer);
// Writes the step buffer as extension records (kind 2 points, kind 3 lines).
bool WriteStaticDrawings(CVelDrawRecorder& recorder, CVelLogWriter& resultWriter);
