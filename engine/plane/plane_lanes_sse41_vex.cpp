// The four-lane form again, compiled for processors with AVX: the same
// 128-bit operations in the three-operand encoding, which spares the
// register copies the two-operand one needs. Same lanes, same bits.
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "plane/plane_kernels.h"

namespace PlaneTwo {
namespace lanes_sse41_vex {
namespace {

#include "plane/plane_lanes_128.inc"

} // namespace
} // namespace lanes_sse41_vex

const LaneKernels &LaneKernelsSse41Vex() { return lanes_sse41_vex::MakeLaneKernels("sse4.1 (avx encoding)"); }

} // namespace PlaneTwo
