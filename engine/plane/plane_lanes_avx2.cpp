// Eight-lane form of the lane kernels (256-bit registers, AVX2).
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "plane/plane_kernels.h"

namespace PlaneTwo {
namespace lanes_avx2 {
namespace {

constexpr int W = 8;
struct VF { __m256 v; };
struct VI { __m256i v; };
struct VM { __m256 v; };

inline VF Load(const float *p) { return {_mm256_loadu_ps(p)}; }
inline void Store(float *p, VF a) { _mm256_storeu_ps(p, a.v); }
inline VM LoadZeroMask(const uint8_t *p)
{
    __m256i x = _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i *>(p)));
    return {_mm256_castsi256_ps(_mm256_cmpeq_epi32(x, _mm256_setzero_si256()))};
}
inline VM LoadMask(const uint8_t *p)
{
    return {_mm256_castsi256_ps(_mm256_xor_si256(_mm256_castps_si256(LoadZeroMask(p).v), _mm256_set1_epi32(-1)))};
}
inline void StoreMask(uint8_t *p, VM m)
{
    // Lanes of all ones or zeros, narrowed to bytes and cut to 1 or 0.
    __m256i x = _mm256_castps_si256(m.v);
    __m128i w = _mm_packs_epi32(_mm256_castsi256_si128(x), _mm256_extracti128_si256(x, 1));
    __m128i b = _mm_and_si128(_mm_packs_epi16(w, _mm_setzero_si128()), _mm_set1_epi8(1));
    _mm_storel_epi64(reinterpret_cast<__m128i *>(p), b);
}
inline VF Splat(float x) { return {_mm256_set1_ps(x)}; }
inline VI SplatI(int32_t x) { return {_mm256_set1_epi32(x)}; }
// The compiler turns the blend intrinsic into a sign test and a blend, not
// knowing that every lane of a mask is all ones or all zeros.
inline VF Select(VM m, VF a, VF b)
{
    VF r;
    asm("vblendvps %3, %2, %1, %0" : "=x"(r.v) : "x"(b.v), "x"(a.v), "x"(m.v));
    return r;
}
// A mask's lanes are all ones or all zeros: keeping or dropping a lane is a
// bitwise and, which leaves +0 where the lane goes.
inline VF Keep(VM m, VF a) { return {_mm256_and_ps(m.v, a.v)}; }
inline VF Drop(VM m, VF a) { return {_mm256_andnot_ps(m.v, a.v)}; }
inline VF Max(VF a, VF b) { return {_mm256_max_ps(a.v, b.v)}; }
inline VF Min(VF a, VF b) { return {_mm256_min_ps(a.v, b.v)}; }
inline VF Sqrt(VF a) { return {_mm256_sqrt_ps(a.v)}; }
inline VI Bits(VF a) { return {_mm256_castps_si256(a.v)}; }
inline VF FromBits(VI a) { return {_mm256_castsi256_ps(a.v)}; }
inline VF ToFloat(VI a) { return {_mm256_cvtepi32_ps(a.v)}; }
inline VI Trunc(VF a) { return {_mm256_cvttps_epi32(a.v)}; }
inline VI SubI(VI a, VI b) { return {_mm256_sub_epi32(a.v, b.v)}; }
inline VI SraI1(VI a) { return {_mm256_srai_epi32(a.v, 1)}; }
inline VF Abs(VF a) { return {_mm256_and_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF)))}; }
inline VF CopySign(VF mag, VF s)
{
    __m256 sign = _mm256_castsi256_ps(_mm256_set1_epi32(INT32_MIN));
    return {_mm256_or_ps(_mm256_andnot_ps(sign, mag.v), _mm256_and_ps(sign, s.v))};
}
inline VF operator+(VF a, VF b) { return {_mm256_add_ps(a.v, b.v)}; }
inline VF operator-(VF a, VF b) { return {_mm256_sub_ps(a.v, b.v)}; }
inline VF operator*(VF a, VF b) { return {_mm256_mul_ps(a.v, b.v)}; }
inline VF operator/(VF a, VF b) { return {_mm256_div_ps(a.v, b.v)}; }
inline VM Gt(VF a, VF b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_GT_OQ)}; }
inline VM Lt(VF a, VF b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_LT_OQ)}; }
inline VM Eq(VF a, VF b) { return {_mm256_cmp_ps(a.v, b.v, _CMP_EQ_OQ)}; }
inline VM operator&(VM a, VM b) { return {_mm256_and_ps(a.v, b.v)}; }
inline VM operator|(VM a, VM b) { return {_mm256_or_ps(a.v, b.v)}; }
inline VM Not(VM a) { return {_mm256_xor_ps(a.v, _mm256_castsi256_ps(_mm256_set1_epi32(-1)))}; }
inline bool Any(VM a) { return _mm256_movemask_ps(a.v) != 0; }
inline bool All(VM a) { return _mm256_movemask_ps(a.v) == 0xFF; }

#include "plane/plane_lane_kernels.inc"

} // namespace
} // namespace lanes_avx2

const LaneKernels &LaneKernelsAvx2() { return lanes_avx2::MakeLaneKernels("avx2"); }

} // namespace PlaneTwo
