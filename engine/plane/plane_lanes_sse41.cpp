// Four-lane form of the lane kernels (128-bit registers, SSE4.1).
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "plane/plane_kernels.h"

namespace PlaneTwo {
namespace lanes_sse41 {
namespace {

#include "plane/plane_lanes_128.inc"

} // namespace
} // namespace lanes_sse41

const LaneKernels &LaneKernelsSse41() { return lanes_sse41::MakeLaneKernels("sse4.1"); }

} // namespace PlaneTwo
