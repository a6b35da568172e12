#include "ui/gis/kml/kml_random_color.h"

#include <atomic>

namespace Kelo::KML {
namespace {

// The runtime's linear congruential generator, seeded with 1 as rand is.
std::atomic<uint32_t> g_state{1};

}  // namespace

int random_color_draw() {
  uint32_t state = g_state.load(std::memory_order_relaxed);
  uint32_t next;
  do next = state * 214013u + 2531011u;
  while (!g_state.compare_exchange_weak(state, next, std::memory_order_relaxed));
  return int((next >> 16) & 0x7fff);
}

void seed_random_colors(uint32_t seed) { g_state.store(seed, std::memory_order_relaxed); }

}  // namespace Kelo::KML
