/*
 * Gives a 32-bit DIB surface alpha, reduces it by whole factors and blends it onto another
 * context. create must succeed first, since the pixel methods work through m_bits and give up
 * while it is null. They flush GDI before they touch the words, then pick AVX2, SSE2 or plain
 * loops by processor, factor and alpha, all following the same arithmetic. blt builds on the keyed
 * fill_alpha, so it rewrites this surface's own pixels before blending.
 */
#include "ui/controls/drawing_surfaces.h"

#include <immintrin.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace Kelo {

using namespace kwin;

namespace {

// Premultiplying 8 pixels a step (exact alphas only: channel * alpha / 255
// in integers); returns how many pixels were done.
__attribute__((target("avx2"))) int premultiply_avx2(std::uint32_t* row, int count, std::uint8_t alpha, bool keyed,
                                                     std::uint32_t key) {
  const __m256i zero = _mm256_setzero_si256();
  // The zero in every fourth lane wipes the pixel's old top byte, so the new alpha can simply be
  // ORed in afterwards.
  const __m256i mul = _mm256_setr_epi16(alpha, alpha, alpha, 0, alpha, alpha, alpha, 0, alpha, alpha, alpha, 0, alpha,
                                        alpha, alpha, 0);
  const __m256i magic = _mm256_set1_epi16(static_cast<short>(0x8081));
  const __m256i colour_mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i alpha_bits = _mm256_set1_epi32(static_cast<int>(std::uint32_t(alpha) << 24));
  const __m256i key8 = _mm256_set1_epi32(static_cast<int>(key));
  int x = 0;
  for (; x + 8 <= count; x += 8) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + x));
    // v / 255 as (v * 0x8081) >> 23, exact for v <= 65025.
    __m256i lo = _mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), mul);
    __m256i hi = _mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), mul);
    // mulhi keeps the upper 16 bits of the product, a shift by 16, and 7 more make 23. For channel
    // 200 and alpha 128: 25600 * 0x8081 >> 16 is 12850, and 12850 >> 7 is 100, as 25600 / 255
    // truncates to.
    lo = _mm256_srli_epi16(_mm256_mulhi_epu16(lo, magic), 7);
    hi = _mm256_srli_epi16(_mm256_mulhi_epu16(hi, magic), 7);
    // Unpack and pack both work inside each 128-bit half, so the pixels come back in their first
    // order.
    __m256i out = _mm256_or_si256(_mm256_packus_epi16(lo, hi), alpha_bits);
    if (keyed) {
      const __m256i colour = _mm256_and_si256(p, colour_mask);
      // A key pixel takes its bare colour, whose top byte is zero, in place of the scaled value.
      out = _mm256_blendv_epi8(out, colour, _mm256_cmpeq_epi32(colour, key8));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + x), out);
  }
  return x;
}

// Block sums of one output row for factors that are multiples of 8 (up to
// 16): 8 pixels a step in 16-bit lanes; a non-key pixel counts 1 in its
// alpha lane. Writes B, G, R, count per output pixel.
__attribute__((target("avx2"))) void shrink_row_avx2(const std::uint32_t* first_row, int stride, int f, int outputs,
                                                     std::uint32_t key, std::uint32_t* sums) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour_mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i counted = _mm256_set1_epi32(0x01000000);
  const __m256i key8 = _mm256_set1_epi32(static_cast<int>(key));
  for (int x = 0; x < outputs; ++x) {
    __m256i acc = zero;
    for (int k = 0; k < f; ++k) {
      const std::uint32_t* block = first_row + std::size_t(k) * stride + std::size_t(x) * f;
      for (int i = 0; i < f; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(block + i));
        const __m256i colour = _mm256_and_si256(p, colour_mask);
        // The andnot clears a key pixel completely, colour and count bit alike, so it adds nothing
        // to any sum.
        const __m256i m = _mm256_andnot_si256(_mm256_cmpeq_epi32(colour, key8), _mm256_or_si256(colour, counted));
        // Each step adds two pixels to each of the four lane groups. At factor 16 a group gathers
        // 64 pixels, at most 64 x 255 = 16320, which fits in 16 bits.
        acc = _mm256_add_epi16(acc, _mm256_add_epi16(_mm256_unpacklo_epi8(m, zero), _mm256_unpackhi_epi8(m, zero)));
      }
    }
    alignas(32) std::uint16_t lane[16];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lane), acc);
    // Folds the four groups into one set of B, G, R and count.
    for (int c = 0; c < 4; ++c) sums[4 * x + c] = lane[c] + lane[c + 4] + lane[c + 8] + lane[c + 12];
  }
}

// Factor 4: two output pixels a step, written out (sums / 16 as shifts).
__attribute__((target("avx2"))) void shrink4_row_avx2(const std::uint32_t* first_row, int stride, int outputs,
                                                      std::uint32_t key, std::uint8_t alpha, std::uint32_t* out) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i colour_mask = _mm256_set1_epi32(0x00FFFFFF);
  const __m256i counted = _mm256_set1_epi32(0x01000000);
  const __m256i key8 = _mm256_set1_epi32(static_cast<int>(key));
  // The count lane becomes count x alpha (at most 16 x 255).
  const __m256i weights = _mm256_setr_epi16(1, 1, 1, alpha, 1, 1, 1, alpha, 1, 1, 1, alpha, 1, 1, 1, alpha);
  int x = 0;
  for (; x + 2 <= outputs; x += 2) {
    __m256i acc = zero;
    for (int k = 0; k < 4; ++k) {
      // These eight pixels are one row of blocks x and x + 1, one block in each 128-bit half.
      const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(first_row + std::size_t(k) * stride + 4 * x));
      const __m256i colour = _mm256_and_si256(p, colour_mask);
      const __m256i m = _mm256_andnot_si256(_mm256_cmpeq_epi32(colour, key8), _mm256_or_si256(colour, counted));
      acc = _mm256_add_epi16(acc, _mm256_add_epi16(_mm256_unpacklo_epi8(m, zero), _mm256_unpackhi_epi8(m, zero)));
    }
    // Each 128-bit lane holds one block as two pixel pairs: fold, weigh, divide, pack.
    acc = _mm256_add_epi16(acc, _mm256_srli_si256(acc, 8));
    // With 12 of 16 pixels counted and alpha 255, the last lane is 12 * 255 = 3060, and 3060 >> 4
    // gives alpha 191. The colour lanes have weight 1 and are only divided.
    acc = _mm256_srli_epi16(_mm256_mullo_epi16(acc, weights), 4);
    const __m256i packed = _mm256_packus_epi16(acc, acc);
    out[x] = static_cast<std::uint32_t>(_mm256_extract_epi32(packed, 0));
    out[x + 1] = static_cast<std::uint32_t>(_mm256_extract_epi32(packed, 4));
  }
  // An odd number of outputs leaves one pixel for here. Adding alpha per counted pixel gives the
  // same count x alpha as the vector path.
  for (; x < outputs; ++x) {
    std::uint32_t s[4] = {0, 0, 0, 0};
    for (int k = 0; k < 4; ++k)
      for (int i = 0; i < 4; ++i) {
        const std::uint32_t p = first_row[std::size_t(k) * stride + 4 * x + i];
        if ((p & 0xFFFFFFu) == key) continue;
        s[0] += p & 0xFF, s[1] += (p >> 8) & 0xFF, s[2] += (p >> 16) & 0xFF, s[3] += alpha;
      }
    out[x] = ((s[3] >> 4) << 24) | ((s[2] >> 4) << 16) | ((s[1] >> 4) << 8) | (s[0] >> 4);
  }
}

// The functions compiled for AVX2 may run only after this answers true; on a processor without it
// their instructions would fault. The answer is looked up once.
bool has_avx2() {
  static const bool yes = __builtin_cpu_supports("avx2");
  return yes;
}

}  // namespace

bool CKeloAlphaDC::create(SIZE size) {
  // Bits are dropped before anything can fail, so after a false return the pixel methods do
  // nothing.
  CKeloScreenDC::destroy();
  m_bits = nullptr;
  if (!CreateCompatibleDC(nullptr)) return false;
  BITMAPINFO info{};
  info.bmiHeader.biSize = 40;
  info.bmiHeader.biWidth = std::max(size.cx, 1);
  // A positive height makes a bottom-up DIB, the row order the pixel loops rely on.
  info.bmiHeader.biHeight = std::max(size.cy, 1);
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HBITMAP dib = CreateDIBSection(GetSafeHdc(), &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!dib) return false;
  if (!m_bitmap.Attach(dib)) {
    // The bitmap object did not take the handle over, so it must be deleted here.
    DeleteObject(dib);
    return false;
  }
  // Keeps the size as asked, even 0, while the DIB has at least one pixel. The fills and shrink
  // test this size and do nothing for an empty surface.
  m_size = size;
  m_previous = SelectObject(&m_bitmap);
  m_bits = static_cast<std::uint32_t*>(bits);
  return true;
}

void CKeloAlphaDC::destroy() {
  CKeloScreenDC::destroy();
  m_bits = nullptr;
}

// Expects bits and a rectangle already clipped to the surface, because rows are indexed unchecked.
// Colours are scaled in place, so a second pass scales them again: with alpha 128, a channel of
// 200 becomes 100, then 50.
void CKeloAlphaDC::premultiply(std::uint8_t alpha, const RECT& rect, bool keyed, std::uint32_t key) {
  // The rule, per channel: trunc(channel * (alpha / 255.0)) in double precision.
  std::uint8_t scale[256];
  const double factor = alpha / 255.0;
  bool exact = true;  // the rule equals channel * alpha / 255 in integers
  for (int c = 0; c < 256; ++c) {
    scale[c] = static_cast<std::uint8_t>(c * factor);
    // A product that should be a whole number may land just below it in double precision and
    // truncate one lower. One such difference sends the whole alpha to the table instead of the
    // integer vector code.
    exact = exact && scale[c] == c * alpha / 255;
  }
  const std::uint32_t a = std::uint32_t(alpha) << 24;
  // Width and rows must be clamped just as in create. Rows of 32-bit pixels need no padding, so
  // the width is also the stride.
  const int width = std::max(m_size.cx, 1);
  const int rows = std::max(m_size.cy, 1);
  auto one = [&](std::uint32_t p) {
    if (keyed && (p & 0xFFFFFFu) == key) return p & 0xFFFFFFu;
    return a | (std::uint32_t(scale[(p >> 16) & 0xFF]) << 16) | (std::uint32_t(scale[(p >> 8) & 0xFF]) << 8) |
           scale[p & 0xFF];
  };
  const __m128i zero = _mm_setzero_si128();
  const __m128i mul = _mm_set_epi16(0, alpha, alpha, alpha, 0, alpha, alpha, alpha);
  const __m128i magic = _mm_set1_epi16(static_cast<short>(0x8081));
  const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
  const __m128i alpha_bits = _mm_set1_epi32(static_cast<int>(a));
  const __m128i key4 = _mm_set1_epi32(static_cast<int>(key));
  for (int y = rect.top; y < rect.bottom; ++y) {
    // y counts from the top but the bottom row is stored first: with 10 rows, y = 0 is stored row
    // 9.
    std::uint32_t* row = m_bits + std::size_t(rows - 1 - y) * width;
    int x = rect.left;
    // Four pixels a step, then the rest one by one.
    if (exact && has_avx2()) x += premultiply_avx2(row + x, rect.right - x, alpha, keyed, key);
    if (exact) {
      // Takes over where the AVX2 step stopped, or does the row from its start without AVX2. A
      // span of 13 pixels goes as 8, 4 and 1.
      for (; x + 4 <= rect.right; x += 4) {
        const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + x));
        // c * alpha / 255 as (v * 0x8081) >> 23, exact for v <= 65025.
        __m128i lo = _mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), mul);
        __m128i hi = _mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), mul);
        lo = _mm_srli_epi16(_mm_mulhi_epu16(lo, magic), 7);
        hi = _mm_srli_epi16(_mm_mulhi_epu16(hi, magic), 7);
        __m128i out = _mm_or_si128(_mm_packus_epi16(lo, hi), alpha_bits);
        if (keyed) {
          const __m128i colour = _mm_and_si128(p, colour_mask);
          const __m128i is_key = _mm_cmpeq_epi32(colour, key4);
          // Selects by mask: the bare colour where the key matched, the scaled pixel elsewhere.
          out = _mm_or_si128(_mm_and_si128(is_key, colour), _mm_andnot_si128(is_key, out));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row + x), out);
      }
    } else {
      for (; x + 4 <= rect.right; x += 4) {
        const std::uint32_t p0 = row[x], p1 = row[x + 1], p2 = row[x + 2], p3 = row[x + 3];
        row[x] = one(p0);
        row[x + 1] = one(p1);
        row[x + 2] = one(p2);
        row[x + 3] = one(p3);
      }
    }
    for (; x < rect.right; ++x) row[x] = one(row[x]);
  }
}

namespace {

// A COLORREF has red in its low byte, a DIB word has blue there, so the two are swapped:
// 0x000000FF becomes 0x00FF0000.
std::uint32_t key_pixel(COLORREF key) { return (GetRValue(key) << 16) | (GetGValue(key) << 8) | GetBValue(key); }

}  // namespace

void CKeloAlphaDC::fill_alpha(std::uint8_t alpha) {
  if (!m_bits) return;
  // GDI may still hold batched drawing, which has to reach the DIB before its words are read
  // directly.
  GdiFlush();
  if (m_size.cx <= 0 || m_size.cy <= 0) return;
  premultiply(alpha, {0, 0, m_size.cx, m_size.cy}, false, 0);
}

void CKeloAlphaDC::fill_alpha(std::uint8_t alpha, COLORREF key) {
  if (!m_bits) return;
  GdiFlush();
  if (m_size.cx <= 0 || m_size.cy <= 0) return;
  premultiply(alpha, {0, 0, m_size.cx, m_size.cy}, true, key_pixel(key));
}

void CKeloAlphaDC::fill_alpha(std::uint8_t alpha, const RECT& rect) {
  if (!m_bits) return;
  GdiFlush();
  // Clipping keeps premultiply inside the DIB: on a surface 10 wide, a span from -5 to 20 becomes
  // 0 to 10.
  const RECT r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, m_size.cx),
               std::min(rect.bottom, m_size.cy)};
  if (r.right <= r.left || r.bottom <= r.top) return;
  premultiply(alpha, r, false, 0);
}

bool CKeloAlphaDC::fill_alpha(std::uint8_t alpha, COLORREF key, const RECT& rect) {
  if (!m_bits) return false;
  GdiFlush();
  const RECT r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, m_size.cx),
               std::min(rect.bottom, m_size.cy)};
  // False tells blt that there is nothing to blend.
  if (r.right <= r.left || r.bottom <= r.top) return false;
  premultiply(alpha, r, true, key_pixel(key));
  return true;
}

bool CKeloAlphaDC::shrink(CKeloAlphaDC& destination, std::uint8_t alpha, std::uint32_t key) const {
  if (!m_bits || !destination.m_bits) return false;
  const SIZE ds = destination.m_size;
  // A destination or source of no pixels defines no block.
  if (ds.cx <= 0 || ds.cy <= 0 || m_size.cx <= 0 || m_size.cy <= 0) return false;
  const int fx = m_size.cx / ds.cx, fy = m_size.cy / ds.cy;
  // Only whole square blocks are accepted. 100 x 60 into 25 x 15 gives factor 4; a destination
  // larger than the source gives 0 and is refused, as is any remainder.
  if (fx != fy || fx == 0 || m_size.cx % ds.cx != 0 || m_size.cy % ds.cy != 0) return false;
  GdiFlush();
  const int f = fx;
  const std::uint32_t area = std::uint32_t(f) * f;
  key &= 0xFFFFFFu;
  // Areas of factors 1, 2, 4, 8 and 16 divide by shifting.
  const int shift = (area & (area - 1)) == 0 ? __builtin_ctz(area) : -1;
  // Divides by the whole block, not by the counted pixels, so colours are weighted by coverage. At
  // factor 2 with three counted pixels of channel 200 and alpha 255, the channel is 600 >> 2 = 150
  // and the alpha 765 >> 2 = 191.
  auto write = [&](std::uint32_t* out, std::uint32_t b, std::uint32_t g, std::uint32_t r, std::uint32_t count) {
    const std::uint32_t a = count * alpha;
    if (shift >= 0) *out = ((a >> shift) << 24) | ((r >> shift) << 16) | ((g >> shift) << 8) | (b >> shift);
    else *out = ((a / area) << 24) | ((r / area) << 16) | ((g / area) << 8) | (b / area);
  };
  // Takes factors 4, 8 and 16; the upper bound keeps the 16-bit sums from overflowing.
  if (has_avx2() && (f == 4 || (f % 8 == 0 && f <= 16))) {
    std::vector<std::uint32_t> sums(std::size_t(ds.cx) * 4);
    for (int y = 0; y < ds.cy; ++y) {
      // Both surfaces store the bottom row first, so no flip is needed: at factor 4, output row 2
      // reads source rows 8 to 11.
      const std::uint32_t* first = m_bits + std::size_t(f) * y * m_size.cx;
      std::uint32_t* out = destination.m_bits + std::size_t(y) * ds.cx;
      if (f == 4) {
        shrink4_row_avx2(first, m_size.cx, ds.cx, key, alpha, out);
        continue;
      }
      shrink_row_avx2(first, m_size.cx, f, ds.cx, key, sums.data());
      for (int x = 0; x < ds.cx; ++x) write(out + x, sums[4 * x], sums[4 * x + 1], sums[4 * x + 2], sums[4 * x + 3]);
    }
    return true;
  }
  // Factor 2 needs a source width divisible by 4, since a width of 6 would leave two pixels unread
  // by the steps of four. Factors 4, 8, 12 and 16 divide evenly by the step. Everything else goes
  // to the plain loop below.
  if ((f == 2 && m_size.cx % 4 == 0) || (f % 4 == 0 && f <= 16)) {
    // Blocks summed four pixels a step in 16-bit lanes (at most 128 x 255
    // per lane); a non-key pixel adds 1 to its alpha lane, counting it.
    const __m128i zero = _mm_setzero_si128();
    const __m128i colour_mask = _mm_set1_epi32(0x00FFFFFF);
    const __m128i counted = _mm_set1_epi32(0x01000000);
    const __m128i key4 = _mm_set1_epi32(static_cast<int>(key));
    struct lanes {
      __m128i v;
    };
    std::vector<lanes> acc(std::size_t(ds.cx));
    for (int y = 0; y < ds.cy; ++y) {
      std::fill(acc.begin(), acc.end(), lanes{zero});
      for (int k = 0; k < f; ++k) {
        const std::uint32_t* row = m_bits + std::size_t(f * y + k) * m_size.cx;
        for (int i = 0; i + 4 <= m_size.cx; i += 4) {
          const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
          const __m128i colour = _mm_and_si128(p, colour_mask);
          const __m128i m = _mm_andnot_si128(_mm_cmpeq_epi32(colour, key4), _mm_or_si128(colour, counted));
          const __m128i lo = _mm_unpacklo_epi8(m, zero), hi = _mm_unpackhi_epi8(m, zero);
          if (f == 2) {
            // Four pixels cover two blocks here: at i = 4 the low half belongs to output 2 and the
            // high half to output 3.
            acc[i / 2].v = _mm_add_epi16(acc[i / 2].v, lo);
            acc[i / 2 + 1].v = _mm_add_epi16(acc[i / 2 + 1].v, hi);
          } else {
            // With the factor a multiple of 4, all four pixels lie in one block.
            acc[i / f].v = _mm_add_epi16(acc[i / f].v, _mm_add_epi16(lo, hi));
          }
        }
      }
      std::uint32_t* out = destination.m_bits + std::size_t(y) * ds.cx;
      for (int x = 0; x < ds.cx; ++x) {
        alignas(16) std::uint16_t sum[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(sum), acc[x].v);
        write(out + x, sum[0] + sum[4], sum[1] + sum[5], sum[2] + sum[6], sum[3] + sum[7]);
      }
    }
    return true;
  }
  // Sums of 32 bits replace the 16-bit lanes, so this loop also takes factors above 16 and those
  // that do not fit the vector steps, such as 3.
  std::vector<std::uint32_t> sums(std::size_t(ds.cx) * 4);
  for (int y = 0; y < ds.cy; ++y) {
    std::fill(sums.begin(), sums.end(), 0);
    for (int k = 0; k < f; ++k) {
      const std::uint32_t* row = m_bits + std::size_t(f * y + k) * m_size.cx;
      for (int x = 0; x < ds.cx; ++x) {
        std::uint32_t* s = &sums[std::size_t(x) * 4];
        const std::uint32_t* block = row + std::size_t(x) * f;
        for (int i = 0; i < f; ++i) {
          const std::uint32_t p = block[i];
          if ((p & 0xFFFFFFu) == key) continue;
          s[0] += p & 0xFF;
          s[1] += (p >> 8) & 0xFF;
          s[2] += (p >> 16) & 0xFF;
          s[3] += 1;
        }
      }
    }
    std::uint32_t* out = destination.m_bits + std::size_t(y) * ds.cx;
    for (int x = 0; x < ds.cx; ++x) {
      const std::uint32_t* s = &sums[std::size_t(x) * 4];
      write(out + x, s[0], s[1], s[2], s[3]);
    }
  }
  return true;
}

void CKeloAlphaDC::blt(canvas& destination, const RECT& rect, COLORREF key, std::uint8_t alpha,
                       std::uint8_t constant_alpha) {
  const RECT r{std::max(rect.left, 0), std::max(rect.top, 0), std::min(rect.right, m_size.cx),
               std::min(rect.bottom, m_size.cy)};
  // Premultiplies in place, so each call scales the surface's pixels again; redraw the surface
  // before blending it anew.
  if (!fill_alpha(alpha, key, r)) return;
  // AC_SRC_ALPHA makes AlphaBlend read the source colours as premultiplied, which is why the fill
  // has to come first. The constant alpha then scales the whole source on top.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, constant_alpha, AC_SRC_ALPHA};
  destination.AlphaBlend(r.left, r.top, r.right - r.left, r.bottom - r.top, this, r.left, r.top, r.right - r.left,
                         r.bottom - r.top, blend);
}

}  // namespace Kelo
