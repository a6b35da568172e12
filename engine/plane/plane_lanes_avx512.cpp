// Sixteen-lane form of the lane kernels (512-bit registers, AVX-512 F, BW,
// VL and DQ). Lane masks live in mask registers: keeping, dropping and
// choosing lanes are masked moves, and the byte flags the kernels read test
// straight into a mask.
#include <cstdint>
#include <cstring>
#include <immintrin.h>

#include "plane/plane_kernels.h"

namespace PlaneTwo {
namespace lanes_avx512 {
namespace {

constexpr int W = 16;
struct VF { __m512 v; };
struct VI { __m512i v; };
struct VM { __mmask16 v; };

inline VF Load(const float *p) { return {_mm512_loadu_ps(p)}; }
inline void Store(float *p, VF a) { _mm512_storeu_ps(p, a.v); }
inline __m128i LoadBytes(const uint8_t *p) { return _mm_loadu_si128(reinterpret_cast<const __m128i *>(p)); }
inline VM LoadZeroMask(const uint8_t *p)
{
    const __m128i x = LoadBytes(p);
    return {_mm_testn_epi8_mask(x, x)};
}
inline VM LoadMask(const uint8_t *p)
{
    const __m128i x = LoadBytes(p);
    return {_mm_test_epi8_mask(x, x)};
}
inline void StoreMask(uint8_t *p, VM m)
{
    _mm_storeu_si128(reinterpret_cast<__m128i *>(p), _mm_maskz_set1_epi8(m.v, 1));
}
inline VF Splat(float x) { return {_mm512_set1_ps(x)}; }
inline VI SplatI(int32_t x) { return {_mm512_set1_epi32(x)}; }
inline VF Select(VM m, VF a, VF b) { return {_mm512_mask_blend_ps(m.v, b.v, a.v)}; }
// A lane left out becomes +0, as the and of the narrower forms leaves it.
inline VF Keep(VM m, VF a) { return {_mm512_maskz_mov_ps(m.v, a.v)}; }
inline VF Drop(VM m, VF a) { return {_mm512_maskz_mov_ps(_knot_mask16(m.v), a.v)}; }
inline VF Max(VF a, VF b) { return {_mm512_max_ps(a.v, b.v)}; }
inline VF Min(VF a, VF b) { return {_mm512_min_ps(a.v, b.v)}; }
inline VF Sqrt(VF a) { return {_mm512_sqrt_ps(a.v)}; }
inline VI Bits(VF a) { return {_mm512_castps_si512(a.v)}; }
inline VF FromBits(VI a) { return {_mm512_castsi512_ps(a.v)}; }
inline VF ToFloat(VI a) { return {_mm512_cvtepi32_ps(a.v)}; }
inline VI Trunc(VF a) { return {_mm512_cvttps_epi32(a.v)}; }
inline VI SubI(VI a, VI b) { return {_mm512_sub_epi32(a.v, b.v)}; }
inline VI SraI1(VI a) { return {_mm512_srai_epi32(a.v, 1)}; }
inline VF Abs(VF a) { return {_mm512_and_ps(a.v, _mm512_castsi512_ps(_mm512_set1_epi32(0x7FFFFFFF)))}; }
inline VF CopySign(VF mag, VF s)
{
    // Bits of mag where the sign mask is 0, of s where it is 1.
    const __m512i sign = _mm512_set1_epi32(INT32_MIN);
    return {_mm512_castsi512_ps(
        _mm512_ternarylogic_epi32(sign, _mm512_castps_si512(s.v), _mm512_castps_si512(mag.v), 0xCA))};
}
inline VF operator+(VF a, VF b) { return {_mm512_add_ps(a.v, b.v)}; }
inline VF operator-(VF a, VF b) { return {_mm512_sub_ps(a.v, b.v)}; }
inline VF operator*(VF a, VF b) { return {_mm512_mul_ps(a.v, b.v)}; }
inline VF operator/(VF a, VF b) { return {_mm512_div_ps(a.v, b.v)}; }
inline VM Gt(VF a, VF b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_GT_OQ)}; }
inline VM Lt(VF a, VF b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_LT_OQ)}; }
inline VM Eq(VF a, VF b) { return {_mm512_cmp_ps_mask(a.v, b.v, _CMP_EQ_OQ)}; }
inline VM operator&(VM a, VM b) { return {_kand_mask16(a.v, b.v)}; }
inline VM operator|(VM a, VM b) { return {_kor_mask16(a.v, b.v)}; }
inline VM Not(VM a) { return {_knot_mask16(a.v)}; }
inline bool Any(VM a) { return a.v != 0; }
inline bool All(VM a) { return a.v == 0xFFFF; }

#include "plane/plane_lane_kernels.inc"

} // namespace
} // namespace lanes_avx512

const LaneKernels &LaneKernelsAvx512() { return lanes_avx512::MakeLaneKernels("avx512"); }

} // namespace PlaneTwo
