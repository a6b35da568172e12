// Four-lane form of the lane kernels (128-bit registers, SSE4.1).
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "plane/plane_kernels.h"

namespace PlaneTwo {
namespace lanes_sse41 {
namespace {

constexpr int W = 4;
struct VF { __m128 v; };
struct VI { __m128i v; };
struct VM { __m128 v; };

inline VF Load(const float *p) { return {_mm_loadu_ps(p)}; }
inline void Store(float *p, VF a) { _mm_storeu_ps(p, a.v); }
inline VM LoadMask(const uint8_t *p)
{
    int32_t word;
    std::memcpy(&word, p, 4);
    __m128i x = _mm_cvtepu8_epi32(_mm_cvtsi32_si128(word));
    __m128i zero = _mm_cmpeq_epi32(x, _mm_setzero_si128());
    return {_mm_castsi128_ps(_mm_xor_si128(zero, _mm_set1_epi32(-1)))};
}
inline void StoreMask(uint8_t *p, VM m)
{
    // Lanes of all ones or zeros, narrowed to bytes and cut to 1 or 0.
    __m128i w = _mm_packs_epi32(_mm_castps_si128(m.v), _mm_setzero_si128());
    __m128i b = _mm_and_si128(_mm_packs_epi16(w, _mm_setzero_si128()), _mm_set1_epi8(1));
    int32_t word = _mm_cvtsi128_si32(b);
    std::memcpy(p, &word, 4);
}
inline VF Splat(float x) { return {_mm_set1_ps(x)}; }
inline VI SplatI(int32_t x) { return {_mm_set1_epi32(x)}; }
inline VF Select(VM m, VF a, VF b) { return {_mm_blendv_ps(b.v, a.v, m.v)}; }
inline VF Max(VF a, VF b) { return {_mm_max_ps(a.v, b.v)}; }
inline VF Min(VF a, VF b) { return {_mm_min_ps(a.v, b.v)}; }
inline VF Sqrt(VF a) { return {_mm_sqrt_ps(a.v)}; }
inline VI Bits(VF a) { return {_mm_castps_si128(a.v)}; }
inline VF FromBits(VI a) { return {_mm_castsi128_ps(a.v)}; }
inline VF ToFloat(VI a) { return {_mm_cvtepi32_ps(a.v)}; }
inline VI Trunc(VF a) { return {_mm_cvttps_epi32(a.v)}; }
inline VI SubI(VI a, VI b) { return {_mm_sub_epi32(a.v, b.v)}; }
inline VI SraI1(VI a) { return {_mm_srai_epi32(a.v, 1)}; }
inline VF Abs(VF a) { return {_mm_and_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF)))}; }
inline VF CopySign(VF mag, VF s)
{
    __m128 sign = _mm_castsi128_ps(_mm_set1_epi32(INT32_MIN));
    return {_mm_or_ps(_mm_andnot_ps(sign, mag.v), _mm_and_ps(sign, s.v))};
}
inline VF operator+(VF a, VF b) { return {_mm_add_ps(a.v, b.v)}; }
inline VF operator-(VF a, VF b) { return {_mm_sub_ps(a.v, b.v)}; }
inline VF operator*(VF a, VF b) { return {_mm_mul_ps(a.v, b.v)}; }
inline VF operator/(VF a, VF b) { return {_mm_div_ps(a.v, b.v)}; }
inline VM Gt(VF a, VF b) { return {_mm_cmpgt_ps(a.v, b.v)}; }
inline VM Lt(VF a, VF b) { return {_mm_cmplt_ps(a.v, b.v)}; }
inline VM Eq(VF a, VF b) { return {_mm_cmpeq_ps(a.v, b.v)}; }
inline VM operator&(VM a, VM b) { return {_mm_and_ps(a.v, b.v)}; }
inline VM operator|(VM a, VM b) { return {_mm_or_ps(a.v, b.v)}; }
inline VM Not(VM a) { return {_mm_xor_ps(a.v, _mm_castsi128_ps(_mm_set1_epi32(-1)))}; }
inline bool Any(VM a) { return _mm_movemask_ps(a.v) != 0; }
inline bool All(VM a) { return _mm_movemask_ps(a.v) == 0xF; }

#include "plane/plane_lane_kernels.inc"

} // namespace
} // namespace lanes_sse41

const LaneKernels &LaneKernelsSse41() { return lanes_sse41::MakeLaneKernels("sse4.1"); }

} // namespace PlaneTwo
