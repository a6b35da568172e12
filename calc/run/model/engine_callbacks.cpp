/*
 * Bridges the engine's plain function callbacks to C++ objects. Drawing, ground and precipitation
 * calls recover an IVelEngineClient from their user data and forward to it. The stream callbacks
 * take an open FILE or a VelStreamCompare instead, whose ok flag carries a mismatch over to later
 * calls. The cache sinks report failure by throwing. Streams and sinks work at the file's current
 * position, so calls must come in the order the bytes lie in the file.
 */
#include "calc/run/model/engine_callbacks.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>
#include <stdexcept>

#include "calc/run/services/calc_log.h"
#include "calc/run/sets/draw_recorder.h"
#include "kernel/foundation/log_echo.h"

namespace {

// The cast neither checks nor adjusts the pointer: user must have been made from an
// IVelEngineClient pointer, as VelDrawHandlers and VelEngineUser do, not from one to the
// implementing class.
IVelEngineClient& Client(void* user) { return *static_cast<IVelEngineClient*>(user); }
IVelEngineClient& Client(uint64_t user) { return *reinterpret_cast<IVelEngineClient*>(uintptr_t(user)); }

}  // namespace

// h{} zeroes the record first, so a member not assigned here is null. The client is stored, not
// owned, and must outlive the use of the handlers.
DrawHandlers VelDrawHandlers(IVelEngineClient* client) {
  DrawHandlers h{};
  h.userData = client;
  h.drawPoint = &OnDrawPoint;
  h.drawLine = &OnDrawLine;
  h.drawRect = &OnDrawRect;
  h.drawCrossedRect = &OnDrawFilledRect;
  h.flushBlock = &OnDrawFlush;
  h.clearAll = &OnDrawClear;
  h.clearPoints = &OnDrawClearPoints;
  h.clearLines = &OnDrawClearLines;
  h.selectTarget = &OnDrawSelectTarget;
  h.getCallerObject = &OnDrawGetContext;
  return h;
}

void OnDrawPoint(void* user, double x, double y, int32_t colour) {
  Client(user).DrawRecorder().AddPoint({x, y}, VelColor::FromEngine(colour));
}

void OnDrawLine(void* user, double x0, double y0, double x1, double y1, int32_t colour) {
  Client(user).DrawRecorder().AddLine({x0, y0}, {x1, y1}, VelColor::FromEngine(colour));
}

void OnDrawRect(void* user, double x0, double y0, double x1, double y1, int32_t colour) {
  Client(user).DrawRecorder().AddRect({x0, y0}, {x1, y1}, VelColor::FromEngine(colour), false);
}

void OnDrawFilledRect(void* user, double x0, double y0, double x1, double y1, int32_t colour) {
  Client(user).DrawRecorder().AddRect({x0, y0}, {x1, y1}, VelColor::FromEngine(colour), true);
}

void OnDrawFlush(void* user, int forced) { Client(user).DrawRecorder().AppendLogBlock(forced != 0); }
void OnDrawClear(void* user) { Client(user).DrawRecorder().ClearSelected(true, true); }
void OnDrawClearPoints(void* user) { Client(user).DrawRecorder().ClearSelected(true, false); }
void OnDrawClearLines(void* user) { Client(user).DrawRecorder().ClearSelected(false, true); }
int OnDrawSelectTarget(void* user, int target) { return Client(user).DrawRecorder().SelectTarget(target != 0) ? 1 : 0; }
void* OnDrawGetContext(void* user) { return const_cast<char*>(Client(user).DrawContext()); }

void VelEnginePrintLog(unsigned int priority, const char* format, ...) {
  // The engine's lines name its own cells and objects: the log keeps them,
  // the console shows what the run says in its own words.
  Kelo::log_echo_off quiet;
  va_list args;
  va_start(args, format);
  CalcLog().formatV(int(priority), format, args);
  va_end(args);
}

// The nine pointers are matched to the fields of VelPlaneGround by position alone, so reordering
// that struct would misdirect data without a compile error between fields of the same type.
void OnGetPlaneGroundData(void* user, double x, double y, void** record) {
  const VelPlaneGround ground{static_cast<float*>(record[0]),   static_cast<float*>(record[1]),
                              static_cast<uint8_t*>(record[2]), static_cast<uint8_t*>(record[3]),
                              static_cast<float*>(record[4]),   static_cast<float*>(record[5]),
                              static_cast<float*>(record[6]),   static_cast<float*>(record[7]),
                              static_cast<float*>(record[8])};
  Client(user).GetGroundData(x, y, ground);
}

void OnGetPlaneGroundDataAhead(void* user, double x, double y) { Client(user).PrepareGroundData(x, y); }

void OnGetTerrainGroundData(uint64_t user, double x, double y, TerrainGroundData* record) {
  Client(user).GetTerrainGroundData(x, y, *record);
}

double OnGetPrecipitation(uint64_t user, int32_t id) { return Client(user).PrecipitationRate(id); }

bool OnIsPrecipitationUpdated(uint64_t user) { return Client(user).TakePrecipitationUpdate(); }

int32_t OnGetCellPrecipitationId(uint64_t user, int32_t i, int32_t j) {
  return Client(user).CellPrecipitationId(i, j);
}

// Returns what fread delivered: at the end of the file the count falls below n, down to 0.
int64_t ReadStreamBytes(void* file, void* buffer, uint64_t n) {
  return int64_t(fread(buffer, 1, size_t(n), static_cast<FILE*>(file)));
}

int64_t WriteStreamBytes(void* file, void* data, uint64_t n) {
  return int64_t(fwrite(data, 1, size_t(n), static_cast<FILE*>(file)));
}

// Moves past n bytes by reading them in pieces: 10000 bytes go as 4096, 4096 and 1808. A short
// read clears state.ok, except for the "to the end" length. That length converts to -1 on return,
// the same value as a failure, so only state.ok tells the two apart.
int64_t SkipStreamBytes(void* user, void*, uint64_t n) {
  VelStreamCompare& state = *static_cast<VelStreamCompare*>(user);
  if (!state.ok) return -1;
  char scratch[4096];
  for (uint64_t left = n; left > 0;) {
    const size_t want = size_t(std::min<uint64_t>(left, sizeof scratch));
    const size_t got = fread(scratch, 1, want, state.file);
    left -= got;
    if (got == want) continue;
    // The end of the file: expected only for the "to the end" length.
    if (n == UINT64_MAX) return int64_t(n);
    state.ok = false;
    return -1;
  }
  return int64_t(n);
}

int64_t CompareStreamBytes(void* user, void* data, uint64_t n) {
  VelStreamCompare& state = *static_cast<VelStreamCompare*>(user);
  // A mismatch is final: once ok is false nothing more is read, since the file position no longer
  // matches the engine's data.
  if (!state.ok) return -1;
  const uint8_t* expected = static_cast<const uint8_t*>(data);
  uint8_t scratch[4096];
  bool match = true;
  for (uint64_t done = 0; done < n;) {
    const size_t want = size_t(std::min<uint64_t>(n - done, sizeof scratch));
    const size_t got = fread(scratch, 1, want, state.file);
    // The length is tested first, so memcmp never looks at scratch bytes that fread did not fill.
    if (got != want || std::memcmp(scratch, expected + done, got) != 0) {
      match = false;
      break;
    }
    done += got;
  }
  state.ok = match;
  return match ? int64_t(n) : -1;
}

// VelStreamGuard calls this even when connecting gave no stream, so null has to be accepted.
void DisconnectStream(FlowcoreStream* stream) {
  if (stream) FlowcoreStream_Disconnect(stream);
}

void CCompareCache::Write(const void* data, uint64_t n) {
  // The largest length marks the end of what the engine writes: nothing to
  // compare it with.
  if (n == 0 || n == UINT64_MAX) return;
  const uint8_t* expected = static_cast<const uint8_t*>(data);
  uint8_t scratch[4096];
  for (uint64_t done = 0; done < n;) {
    const size_t want = size_t(std::min<uint64_t>(n - done, sizeof scratch));
    const size_t got = fread(scratch, 1, want, m_file);
    // A file that ends early counts as different, just like one with other bytes.
    if (got != want || std::memcmp(scratch, expected + done, got) != 0)
      throw std::invalid_argument("cache differs");
    done += got;
  }
}

// A full count means stdio took the bytes; buffered ones can still fail at a later flush or close.
void CWriteCache::Write(const void* data, uint64_t n) {
  if (n == 0) return;
  if (fwrite(data, 1, size_t(n), m_file) != size_t(n)) throw std::invalid_argument("cache write failed");
}
