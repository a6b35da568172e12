// Portable form of the lane kernels: plain per-lane float arithmetic that
// rounds exactly as the vector forms do.
#include <cstdint>
#include <cstring>

#include "plane/plane_approx.h"
#include "plane/plane_kernels.h"

namespace PlaneTwo {
namespace lanes_portable {
namespace {

// Four-lane vectors, integers and masks are plain arrays here, and each operation is a loop over
// the lanes. The kernels included further down are written only against these names, so the same
// kernel text compiles for this form and for the register forms. Every edge case (NaN, signed
// zero, integer wrap) therefore has to come out as the vector instruction gives it, or the forms
// stop agreeing bit for bit.
constexpr int W = 4;
struct VF { float v[W]; };
struct VI { int32_t v[W]; };
struct VM { bool v[W]; };

// Repeats only the one statement that follows it; the return after it runs once.
#define LANES for (int l = 0; l < W; ++l)
inline VF Load(const float *p) { VF r; LANES r.v[l] = p[l]; return r; }
inline void Store(float *p, VF a) { LANES p[l] = a.v[l]; }
inline VM LoadMask(const uint8_t *p) { VM r; LANES r.v[l] = p[l] != 0; return r; }
inline VM LoadZeroMask(const uint8_t *p) { VM r; LANES r.v[l] = p[l] == 0; return r; }
inline void StoreMask(uint8_t *p, VM m) { LANES p[l] = m.v[l] ? 1 : 0; }
inline VF Splat(float x) { VF r; LANES r.v[l] = x; return r; }
inline VI SplatI(int32_t x) { VI r; LANES r.v[l] = x; return r; }
inline VF Select(VM m, VF a, VF b) { VF r; LANES r.v[l] = m.v[l] ? a.v[l] : b.v[l]; return r; }
// Choosing +0 rather than multiplying by 0 matters: a dropped -3 would leave -0, and a dropped NaN
// would stay NaN.
inline VF Keep(VM m, VF a) { VF r; LANES r.v[l] = m.v[l] ? a.v[l] : 0.0f; return r; }
inline VF Drop(VM m, VF a) { VF r; LANES r.v[l] = m.v[l] ? 0.0f : a.v[l]; return r; }
// The operand order is part of the result, as in maxps: b wins when the comparison fails, so
// Max(NaN, 2) is 2 but Max(2, NaN) is NaN, and Max(+0, -0) is -0.
inline VF Max(VF a, VF b) { VF r; LANES r.v[l] = a.v[l] > b.v[l] ? a.v[l] : b.v[l]; return r; }
inline VF Min(VF a, VF b) { VF r; LANES r.v[l] = a.v[l] < b.v[l] ? a.v[l] : b.v[l]; return r; }
inline VF Sqrt(VF a) { VF r; LANES r.v[l] = __builtin_sqrtf(a.v[l]); return r; }
inline VI Bits(VF a) { VI r; LANES r.v[l] = FloatBits(a.v[l]); return r; }
inline VF FromBits(VI a) { VF r; LANES r.v[l] = BitsFloat(a.v[l]); return r; }
inline VF ToFloat(VI a) { VF r; LANES r.v[l] = (float)a.v[l]; return r; }
inline VI Trunc(VF a) { VI r; LANES r.v[l] = TruncToInt(a.v[l]); return r; }
inline VI SubI(VI a, VI b) { VI r; LANES r.v[l] = WrapSub(a.v[l], b.v[l]); return r; }
// Rounds down, unlike a division by 2: -3 gives -2, not -1.
inline VI SraI1(VI a) { VI r; LANES r.v[l] = a.v[l] >> 1; return r; }
inline VF Abs(VF a) { VF r; LANES r.v[l] = BitsFloat(FloatBits(a.v[l]) & 0x7FFFFFFF); return r; }
inline VF CopySign(VF mag, VF s)
{
    VF r;
    // Works on the sign bit, so -0 counts as negative: 2.5 with -0 gives -2.5.
    LANES r.v[l] = BitsFloat((FloatBits(mag.v[l]) & 0x7FFFFFFF) | (FloatBits(s.v[l]) & INT32_MIN));
    return r;
}
inline VF operator+(VF a, VF b) { VF r; LANES r.v[l] = a.v[l] + b.v[l]; return r; }
inline VF operator-(VF a, VF b) { VF r; LANES r.v[l] = a.v[l] - b.v[l]; return r; }
inline VF operator*(VF a, VF b) { VF r; LANES r.v[l] = a.v[l] * b.v[l]; return r; }
inline VF operator/(VF a, VF b) { VF r; LANES r.v[l] = a.v[l] / b.v[l]; return r; }
// False when either side is NaN, so Not(Gt(a, b)) is true there and does not mean a <= b.
inline VM Gt(VF a, VF b) { VM r; LANES r.v[l] = a.v[l] > b.v[l]; return r; }
inline VM Lt(VF a, VF b) { VM r; LANES r.v[l] = a.v[l] < b.v[l]; return r; }
inline VM Eq(VF a, VF b) { VM r; LANES r.v[l] = a.v[l] == b.v[l]; return r; }
inline VM operator&(VM a, VM b) { VM r; LANES r.v[l] = a.v[l] && b.v[l]; return r; }
inline VM operator|(VM a, VM b) { VM r; LANES r.v[l] = a.v[l] || b.v[l]; return r; }
inline VM Not(VM a) { VM r; LANES r.v[l] = !a.v[l]; return r; }
inline bool Any(VM a) { bool r = false; LANES r = r || a.v[l]; return r; }
inline bool All(VM a) { bool r = true; LANES r = r && a.v[l]; return r; }
#undef LANES

#include "plane/plane_lane_kernels.inc"

} // namespace
} // namespace lanes_portable

const LaneKernels &LaneKernelsPortable() { return lanes_portable::MakeLaneKernels("portable"); }

} // namespace PlaneTwo
