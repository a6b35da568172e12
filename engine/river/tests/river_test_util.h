#pragma once
// Builders for test rivers: prismatic rectangular channels on a straight
// line, made through the exported functions.

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "Flowcore.h"
#include "core/ctrl.h"
#include "river/river_sim.h"

namespace RiverOne::test {

inline constexpr double kG = 9.80665;

struct Channel {
  int cells = 20;
  double dx = 50.0;
  float slope = 0.001f;
  float width = 10.0f;
  float wall = 6.0f;  // bank height above the bed
  float n = 0.03f;
  float z0 = 100.0f;  // bed of cell 0
  float depthStep = 0.02f;
};

inline float BedAt(const Channel& ch, int i) {
  return ch.z0 - ch.slope * static_cast<float>(i * ch.dx);
}

// A river with the channel's sections, finished but not configured.
inline CRiverOneSim* MakeRiver(Flowcore::CCtrl* ctrl, const Channel& ch, float dtMax,
                               float dtMin = 1e-3f) {
  CRiverOneSim* river = FcRiver_Create(ctrl);
  FcRiver_SetDtRange(river, dtMax, dtMin);
  const double length = (ch.cells - 1) * ch.dx;
  FcRiver_AddLg(river, 0.0, 0.0, 0.0);
  FcRiver_AddLg(river, length, length, 0.0);
  for (int i = 0; i < ch.cells; ++i) {
    const float z = BedAt(ch, i);
    const float pts[] = {0.0f, z + ch.wall, 0.0f, z, ch.width, z, ch.width, z + ch.wall};
    FcRiver_AddTr(river, i * ch.dx, ch.n, pts, 8, ch.depthStep);
  }
  FcRiver_FinishLgTr(river);
  return river;
}

// Manning normal depth of a wide rectangle, solved in double.
inline double NormalDepth(double q, double b, double n, double s) {
  double lo = 1e-6, hi = 100.0;
  for (int k = 0; k < 200; ++k) {
    const double y = 0.5 * (lo + hi);
    const double a = b * y, r = a / (b + 2 * y);
    const double qy = a * std::pow(r, 2.0 / 3.0) * std::sqrt(s) / n;
    (qy < q ? lo : hi) = y;
  }
  return 0.5 * (lo + hi);
}

// Collects everything a stream writes; replays it when loading.
struct ByteSink {
  std::vector<uint8_t> bytes;
  size_t readPos = 0;
  static int64_t Write(void* user, void* buf, uint64_t n) {
    auto* s = static_cast<ByteSink*>(user);
    const auto* p = static_cast<const uint8_t*>(buf);
    s->bytes.insert(s->bytes.end(), p, p + n);
    return static_cast<int64_t>(n);
  }
  static int64_t Read(void* user, void* buf, uint64_t n) {
    auto* s = static_cast<ByteSink*>(user);
    const uint64_t left = s->bytes.size() - s->readPos;
    const uint64_t k = n < left ? n : left;
    if (k) std::memcpy(buf, s->bytes.data() + s->readPos, k);
    s->readPos += k;
    return static_cast<int64_t>(k);
  }
};

inline std::vector<uint8_t> SaveBytes(CRiverOneSim* river) {
  ByteSink sink;
  FlowcoreStream* s = FlowcoreStream_Connect(&sink, &ByteSink::Write, nullptr);
  FcRiver_SaveVar(river, s);
  FlowcoreStream_Disconnect(s);
  return sink.bytes;
}

inline void LoadBytes(CRiverOneSim* river, const std::vector<uint8_t>& bytes) {
  ByteSink sink{bytes, 0};
  FlowcoreStream* s = FlowcoreStream_Connect(&sink, &ByteSink::Read, nullptr);
  FcRiver_LoadVar(river, s);
  FlowcoreStream_Disconnect(s);
}

}  // namespace RiverOne::test
