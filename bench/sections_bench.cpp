// River cross-section lookups: the depth of a flow area and the conveyance
// A R^(2/3) of a depth, read from the section table, beside the same answers
// computed directly from the section's points.

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

#include "river/sections/root_solvers.h"
#include "river/sections/section_table.h"
#include "river/sections/traverse.h"

namespace {

using RiverOne::CalcWettedGeometry;
using RiverOne::CRiverTraverseArbitrary;

// A natural-looking channel of 41 points, 60 m wide and 6 m deep.
std::vector<float> ChannelPoints() {
  std::vector<float> pts;
  for (int i = 0; i <= 40; ++i) {
    const float x = static_cast<float>(i) * 1.5f;
    // u runs from -1 to 1 across the channel, so the parabola is 6 high at both banks and 0 in the
    // middle. The sine adds ripples of up to 0.3.
    const float u = (x - 30.0f) / 30.0f;
    pts.push_back(x);
    pts.push_back(6.0f * u * u + 0.3f * std::sin(static_cast<float>(i)));
  }
  return pts;
}

// The direct side of the comparison: keeps the points, the step along each segment and the lowest
// level, and works out the geometry afresh on each call.
struct Direct {
  std::vector<float> pts, dx, dz;
  float bed = 0.0f;
  explicit Direct(const std::vector<float>& p) : pts(p) {
    const int n = static_cast<int>(pts.size() / 2);
    bed = pts[1];
    // The ripples can put the lowest point away from the middle, so all points are searched.
    for (int k = 0; k < n; ++k) bed = std::min(bed, pts[2 * k + 1]);
    for (int k = 0; k + 1 < n; ++k) {
      dx.push_back(pts[2 * k + 2] - pts[2 * k]);
      dz.push_back(pts[2 * k + 3] - pts[2 * k + 1]);
    }
  }
  // Depth is measured from the lowest point, while the geometry call wants a level. Its last
  // argument counts points, whereas Create below takes the number of floats.
  RiverOne::WettedGeometry At(float depth) const {
    return CalcWettedGeometry(bed + depth, pts.data(), dx.data(), dz.data(), nullptr,
                              static_cast<int>(pts.size() / 2));
  }
  // Bisection on the level to 0.1 mm, the table's own resolution and better.
  float DepthOfArea(float area) const {
    // Assumes that area grows with depth and that the answer lies between 0 and 8; the depths used
    // here stay within 0.5 and 4.5. Getting from 8 to below 0.0001 takes 17 halvings, so 17 full
    // geometry calculations per lookup.
    float lo = 0.0f, hi = 8.0f;
    while (hi - lo > 1e-4f) {
      const float mid = 0.5f * (lo + hi);
      (At(mid).area < area ? lo : hi) = mid;
    }
    return 0.5f * (lo + hi);
  }
};

// Depths a river cell passes through from step to step: small changes.
std::vector<float> Depths() {
  std::vector<float> d;
  // Neighbouring depths differ by at most about 0.02. The length must remain a power of two, as
  // the benchmarks wrap their index with & 1023; that wrap makes one larger jump, from about 1.06
  // back to 2.5.
  for (int i = 0; i < 1024; ++i) d.push_back(2.5f + 2.0f * std::sin(i * 0.01f));
  return d;
}

void BM_TableDepthFromArea(benchmark::State& state) {
  const std::vector<float> pts = ChannelPoints();
  auto s = CRiverTraverseArbitrary::Create(0, 0.03f, pts.data(), static_cast<int>(pts.size()),
                                           0.01f);
  // The section has to be prepared before its areas or its table are read.
  s->Prepare();
  std::vector<float> areas;
  // Areas come from the table itself, outside the timed loop, so each lookup inverts a value the
  // table produced.
  for (float d : Depths()) areas.push_back(s->GetAreaAtDepth(d));
  size_t i = 0;
  for (auto _ : state) {
    s->SetArea(areas[i++ & 1023]);
    benchmark::DoNotOptimize(s->GetDepth());
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DirectDepthFromArea(benchmark::State& state) {
  const Direct g(ChannelPoints());
  std::vector<float> areas;
  for (float d : Depths()) areas.push_back(g.At(d).area);
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(g.DepthOfArea(areas[i++ & 1023]));
  state.SetItemsProcessed(state.iterations());
}

void BM_TableConveyanceFromDepth(benchmark::State& state) {
  const std::vector<float> pts = ChannelPoints();
  auto s = CRiverTraverseArbitrary::Create(0, 0.03f, pts.data(), static_cast<int>(pts.size()),
                                           0.01f);
  s->Prepare();
  const RiverOne::SectionTable& t = *s->Table();
  const std::vector<float> depths = Depths();
  size_t i = 0;
  int row = 0;
  for (auto _ : state) {
    const RiverOne::TablePos p = t.FindDepth(depths[i++ & 1023], row);
    // The row found is handed to the next lookup as its starting point, which suits depths that
    // change little from one to the next.
    row = p.row;
    // R^(2/3) is the cube root of R squared: an area of 10 and a radius of 8 give 10 * cbrt(64) =
    // 40.
    benchmark::DoNotOptimize(t.AreaAt(p) * std::cbrt(t.RadiusAt(p) * t.RadiusAt(p)));
  }
  state.SetItemsProcessed(state.iterations());
}

void BM_DirectConveyanceFromDepth(benchmark::State& state) {
  const Direct g(ChannelPoints());
  const std::vector<float> depths = Depths();
  size_t i = 0;
  for (auto _ : state) {
    const RiverOne::WettedGeometry w = g.At(depths[i++ & 1023]);
    // The hydraulic radius is area over wetted perimeter. The depths never fall below 0.5, so the
    // perimeter is not zero.
    const float r = w.area / w.perimeter;
    benchmark::DoNotOptimize(w.area * std::cbrt(r * r));
  }
  state.SetItemsProcessed(state.iterations());
}

BENCHMARK(BM_TableDepthFromArea);
BENCHMARK(BM_DirectDepthFromArea);
BENCHMARK(BM_TableConveyanceFromDepth);
BENCHMARK(BM_DirectConveyanceFromDepth);

}  // namespace

BENCHMARK_MAIN();
