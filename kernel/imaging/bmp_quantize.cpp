// Reduction of a 24-bit bitmap to 256 colours with the quantisers of the JPEG
// decoder's colour-mapped output, so that a picture gets the palette and the
// indices that decoder gives it: a fixed colour cube (no, ordered or
// Floyd-Steinberg dither), or a median-cut map chosen from a histogram (no or
// Floyd-Steinberg dither) with a cached inverse map.
#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "kernel/imaging/bmp_io.h"

namespace Kelo {

namespace {

constexpr int k_wanted = 256;

struct colour_map {
  int count = 0;
  unsigned char rgb[256][3] = {};
};

// Rows of the source from the top of the picture, as red, green, blue.
class source_rows {
 public:
  explicit source_rows(const bmp_io& bmp) : m_bmp(bmp), m_row(3 * static_cast<size_t>(bmp.width())) {}
  const unsigned char* row(int i) {
    const unsigned char* src =
        m_bmp.bits() + static_cast<uint64_t>(m_bmp.scanline_bytes()) * static_cast<uint64_t>(m_bmp.height() - 1 - i);
    for (size_t x = 0; x < m_row.size(); x += 3) {
      m_row[x] = src[x + 2];
      m_row[x + 1] = src[x + 1];
      m_row[x + 2] = src[x];
    }
    return m_row.data();
  }

 private:
  const bmp_io& m_bmp;
  std::vector<unsigned char> m_row;
};

unsigned char* out_row(bmp_io& out, int i) {
  return out.bits() + static_cast<uint64_t>(out.scanline_bytes()) * static_cast<uint64_t>(out.height() - 1 - i);
}

// Errors are kept in sixteenths; an arithmetic shift rounds toward minus
// infinity, so adding 8 rounds either sign.
inline int round_error(int sixteenths) { return (sixteenths + 8) >> 4; }
inline int clamp_sample(int v) { return v < 0 ? 0 : v > 255 ? 255 : v; }

// Floyd-Steinberg spreading of one component's error `e` at a column:
// 7/16 ahead (returned), 3/16 behind below, 5/16 below, 1/16 ahead below.
struct fs_state {
  int below = 0;       // error for the pixel below the current one (1/16 share pending)
  int below_prev = 0;  // accumulated error for the pixel below the previous one
};
inline int spread(int e, fs_state& s, int& behind_below) {
  behind_below = s.below_prev + 3 * e;
  s.below_prev = s.below + 5 * e;
  s.below = e;
  return 7 * e;
}

// ---- one pass: the colour cube -------------------------------------------------

struct colour_cube {
  std::array<int, 3> levels{};
  colour_map map;
  int index[3][256 * 3] = {};  // component value -> map contribution, padded by 255 each side
  const int* at(int c) const { return index[c] + 255; }
};

void build_cube(colour_cube& cube) {
  // The largest cube that fits, then green, red and blue raised while it fits.
  int root = 1;
  while ((root + 1) * (root + 1) * (root + 1) <= k_wanted) ++root;
  std::array<int, 3>& n = cube.levels;
  n = {root, root, root};
  int total = root * root * root;
  for (bool changed = true; changed;) {
    changed = false;
    for (int c : {1, 0, 2}) {
      const int next = total / n[c] * (n[c] + 1);
      if (next > k_wanted) break;
      ++n[c];
      total = next;
      changed = true;
    }
  }
  cube.map.count = total;
  int block = total;
  for (int c = 0; c < 3; ++c) {
    const int top = n[c] - 1;
    const int spacing = block / n[c];
    for (int j = 0; j < n[c]; ++j) {
      const int value = (j * 255 + top / 2) / top;  // 0 and 255 always among the levels
      for (int start = j * spacing; start < total; start += block)
        for (int k = 0; k < spacing; ++k) cube.map.rgb[start + k][c] = static_cast<unsigned char>(value);
    }
    // Breakpoints halfway between the levels.
    int* idx = cube.index[c] + 255;
    int level = 0, limit = (255 + top) / (2 * top);
    for (int v = 0; v <= 255; ++v) {
      while (v > limit) {
        ++level;
        limit = ((2 * level + 1) * 255 + top) / (2 * top);
      }
      idx[v] = level * spacing;
    }
    for (int v = 1; v <= 255; ++v) {
      idx[-v] = idx[0];
      idx[255 + v] = idx[255];
    }
    block = spacing;
  }
}

// Bayer's 16 x 16 fill order: each bit pair of the column and row adds
// 2 (x xor y) + x at its own weight, the lowest bits weighing most.
int bayer(int row, int col) {
  int v = 0;
  for (int b = 0; b < 4; ++b) {
    const int x = (col >> b) & 1, y = (row >> b) & 1;
    v |= (((x ^ y) << 1) | x) << (6 - 2 * b);
  }
  return v;
}

void quantize_cube(const bmp_io& src, bmp_io& out, int dither, colour_map& map) {
  colour_cube cube;
  build_cube(cube);
  const int w = src.width(), h = src.height();
  source_rows rows(src);
  // Ordered dither per component: (255 - 2 f) / 512 of one level's spacing,
  // truncated toward zero.
  int odither[3][16][16];
  for (int c = 0; c < 3; ++c) {
    const long den = 2L * 256 * (cube.levels[c] - 1);
    for (int j = 0; j < 16; ++j)
      for (int k = 0; k < 16; ++k) {
        const long num = (255L - 2 * bayer(j, k)) * 255;
        odither[c][j][k] = static_cast<int>(num < 0 ? -((-num) / den) : num / den);
      }
  }
  const size_t columns = static_cast<size_t>(w) + 2;
  std::vector<int> errors(dither == 2 ? 3 * columns : 0, 0);
  bool right_to_left = false;
  for (int i = 0; i < h; ++i) {
    const unsigned char* in = rows.row(i);
    unsigned char* dst = out_row(out, i);
    if (dither == 0) {
      for (int x = 0; x < w; ++x)
        dst[x] = static_cast<unsigned char>(cube.at(0)[in[3 * x]] + cube.at(1)[in[3 * x + 1]] + cube.at(2)[in[3 * x + 2]]);
      continue;
    }
    if (dither == 1) {
      const int r = i & 15;
      for (int x = 0; x < w; ++x) {
        const int k = x & 15;
        dst[x] = static_cast<unsigned char>(cube.at(0)[in[3 * x] + odither[0][r][k]] +
                                            cube.at(1)[in[3 * x + 1] + odither[1][r][k]] +
                                            cube.at(2)[in[3 * x + 2] + odither[2][r][k]]);
      }
      continue;
    }
    // Floyd-Steinberg, each component on its own (the cube is orthogonal);
    // errors[c][col + 1] holds the next row's error for a passed column.
    std::memset(dst, 0, static_cast<size_t>(w));
    const int dir = right_to_left ? -1 : 1;
    for (int c = 0; c < 3; ++c) {
      int* err = errors.data() + c * columns;
      size_t at = right_to_left ? static_cast<size_t>(w) + 1 : 0;  // entry of the previous column
      int x = right_to_left ? w - 1 : 0;
      int cur = 0;
      fs_state s;
      for (int n = 0; n < w; ++n, x += dir) {
        cur = clamp_sample(round_error(cur + err[at + dir]) + in[3 * x + c]);
        const int code = cube.at(c)[cur];
        dst[x] = static_cast<unsigned char>(dst[x] + code);
        cur = spread(cur - cube.map.rgb[code][c], s, err[at]);
        at += dir;
      }
      err[at] = s.below_prev;
    }
    right_to_left = !right_to_left;
  }
  map = cube.map;
}

// ---- two passes: histogram, median cut, inverse map ------------------------------

// Histogram cells: 5 bits of red, 6 of green, 5 of blue; distances weigh
// red 2, green 3, blue 1.
constexpr int k_shift[3] = {3, 2, 3};
constexpr int k_scale[3] = {2, 3, 1};
constexpr int k_cells[3] = {32, 64, 32};

class histogram {
 public:
  histogram() : m_cells(32 * 64 * 32, 0) {}
  uint16_t& at(int c0, int c1, int c2) { return m_cells[(static_cast<size_t>(c0) * 64 + c1) * 32 + c2]; }
  void add(const unsigned char* p) {
    uint16_t& cell = at(p[0] >> 3, p[1] >> 2, p[2] >> 3);
    if (cell != 0xFFFF) ++cell;
  }
  void clear() { std::fill(m_cells.begin(), m_cells.end(), 0); }

 private:
  std::vector<uint16_t> m_cells;
};

struct box {
  int lo[3], hi[3];
  long volume;
  long colours;  // occupied cells
};

bool occupied_slice(histogram& hist, const box& b, int axis, int v) {
  int lo[3] = {b.lo[0], b.lo[1], b.lo[2]}, hi[3] = {b.hi[0], b.hi[1], b.hi[2]};
  lo[axis] = hi[axis] = v;
  for (int c0 = lo[0]; c0 <= hi[0]; ++c0)
    for (int c1 = lo[1]; c1 <= hi[1]; ++c1)
      for (int c2 = lo[2]; c2 <= hi[2]; ++c2)
        if (hist.at(c0, c1, c2)) return true;
  return false;
}

// Shrinks the box to its occupied cells, then sets its volume (a scaled
// 2-norm, zero when it cannot be split) and its count of occupied cells.
void update_box(histogram& hist, box& b) {
  for (int axis = 0; axis < 3; ++axis) {
    if (b.hi[axis] > b.lo[axis])
      for (int v = b.lo[axis]; v <= b.hi[axis]; ++v)
        if (occupied_slice(hist, b, axis, v)) {
          b.lo[axis] = v;
          break;
        }
    if (b.hi[axis] > b.lo[axis])
      for (int v = b.hi[axis]; v >= b.lo[axis]; --v)
        if (occupied_slice(hist, b, axis, v)) {
          b.hi[axis] = v;
          break;
        }
  }
  b.volume = 0;
  for (int axis = 0; axis < 3; ++axis) {
    const long d = static_cast<long>((b.hi[axis] - b.lo[axis]) << k_shift[axis]) * k_scale[axis];
    b.volume += d * d;
  }
  long count = 0;
  for (int c0 = b.lo[0]; c0 <= b.hi[0]; ++c0)
    for (int c1 = b.lo[1]; c1 <= b.hi[1]; ++c1)
      for (int c2 = b.lo[2]; c2 <= b.hi[2]; ++c2)
        if (hist.at(c0, c1, c2)) ++count;
  b.colours = count;
}

void select_colours(histogram& hist, colour_map& map) {
  std::vector<box> boxes(k_wanted);
  boxes[0] = box{{0, 0, 0}, {31, 63, 31}, 0, 0};
  update_box(hist, boxes[0]);
  int n = 1;
  while (n < k_wanted) {
    // The most populous splittable box for the first half, then the largest.
    box* pick = nullptr;
    long best = 0;
    for (int i = 0; i < n; ++i) {
      const long key = n * 2 <= k_wanted ? boxes[i].colours : boxes[i].volume;
      if (key > best && boxes[i].volume > 0) {
        best = key;
        pick = &boxes[i];
      }
    }
    if (!pick) break;
    box& b2 = boxes[n];
    b2 = *pick;
    // The longest scaled axis; ties prefer green, then red, then blue.
    int len[3];
    for (int a = 0; a < 3; ++a) len[a] = ((pick->hi[a] - pick->lo[a]) << k_shift[a]) * k_scale[a];
    int axis = 1, longest = len[1];
    if (len[0] > longest) {
      longest = len[0];
      axis = 0;
    }
    if (len[2] > longest) axis = 2;
    const int mid = (pick->hi[axis] + pick->lo[axis]) / 2;
    pick->hi[axis] = mid;
    b2.lo[axis] = mid + 1;
    update_box(hist, *pick);
    update_box(hist, b2);
    ++n;
  }
  // Each box's colour: the mean of its cells' centres weighted by pixels.
  for (int i = 0; i < n; ++i) {
    const box& b = boxes[i];
    long total = 0, sum[3] = {0, 0, 0};
    for (int c0 = b.lo[0]; c0 <= b.hi[0]; ++c0)
      for (int c1 = b.lo[1]; c1 <= b.hi[1]; ++c1)
        for (int c2 = b.lo[2]; c2 <= b.hi[2]; ++c2)
          if (const long count = hist.at(c0, c1, c2)) {
            total += count;
            const int cell[3] = {c0, c1, c2};
            for (int a = 0; a < 3; ++a) sum[a] += ((cell[a] << k_shift[a]) + ((1 << k_shift[a]) >> 1)) * count;
          }
    for (int a = 0; a < 3; ++a) map.rgb[i][a] = static_cast<unsigned char>((sum[a] + (total >> 1)) / total);
  }
  map.count = n;
}

// The histogram becomes a cache of the nearest map entry (plus one) of each
// cell's centre; ties go to the lower entry.
int nearest(histogram& cache, const colour_map& map, int c0, int c1, int c2) {
  uint16_t& cell = cache.at(c0, c1, c2);
  if (cell == 0) {
    const int centre[3] = {(c0 << 3) + 4, (c1 << 2) + 2, (c2 << 3) + 4};
    long best = 0x7FFFFFFF;
    int pick = 0;
    for (int i = 0; i < map.count; ++i) {
      long d = 0;
      for (int a = 0; a < 3; ++a) {
        const long diff = static_cast<long>(centre[a] - map.rgb[i][a]) * k_scale[a];
        d += diff * diff;
      }
      if (d < best) {
        best = d;
        pick = i;
      }
    }
    cell = static_cast<uint16_t>(pick + 1);
  }
  return cell - 1;
}

// Errors applied to a pixel: 1:1 up to 16, 1:2 up to 48, then held at 32.
std::array<int, 511> error_limits() {
  std::array<int, 511> t{};
  int* mid = t.data() + 255;
  int in = 0, out = 0;
  for (; in < 16; ++in, ++out) mid[in] = out, mid[-in] = -out;
  for (; in < 48; ++in, out += (in & 1) ? 0 : 1) mid[in] = out, mid[-in] = -out;
  for (; in <= 255; ++in) mid[in] = out, mid[-in] = -out;
  return t;
}

void quantize_median_cut(const bmp_io& src, bmp_io& out, bool dither, colour_map& map) {
  const int w = src.width(), h = src.height();
  source_rows rows(src);
  histogram hist;
  for (int i = 0; i < h; ++i) {
    const unsigned char* in = rows.row(i);
    for (int x = 0; x < w; ++x) hist.add(in + 3 * x);
  }
  select_colours(hist, map);
  hist.clear();
  if (!dither) {
    for (int i = 0; i < h; ++i) {
      const unsigned char* in = rows.row(i);
      unsigned char* dst = out_row(out, i);
      for (int x = 0; x < w; ++x)
        dst[x] = static_cast<unsigned char>(nearest(hist, map, in[3 * x] >> 3, in[3 * x + 1] >> 2, in[3 * x + 2] >> 3));
    }
    return;
  }
  const std::array<int, 511> limits = error_limits();
  const int* limit = limits.data() + 255;
  std::vector<int> errors(3 * (static_cast<size_t>(w) + 2), 0);
  bool right_to_left = false;
  for (int i = 0; i < h; ++i) {
    const unsigned char* in = rows.row(i);
    unsigned char* dst = out_row(out, i);
    const int dir = right_to_left ? -1 : 1;
    size_t at = right_to_left ? 3 * (static_cast<size_t>(w) + 1) : 0;
    int x = right_to_left ? w - 1 : 0;
    int cur[3] = {0, 0, 0};
    fs_state s[3];
    for (int n = 0; n < w; ++n, x += dir) {
      for (int a = 0; a < 3; ++a)
        cur[a] = clamp_sample(limit[round_error(cur[a] + errors[at + 3 * dir + a])] + in[3 * x + a]);
      const int code = nearest(hist, map, cur[0] >> 3, cur[1] >> 2, cur[2] >> 3);
      dst[x] = static_cast<unsigned char>(code);
      for (int a = 0; a < 3; ++a) cur[a] = spread(cur[a] - map.rgb[code][a], s[a], errors[at + a]);
      at += 3 * dir;
    }
    for (int a = 0; a < 3; ++a) errors[at + a] = s[a].below_prev;
    right_to_left = !right_to_left;
  }
}

}  // namespace

bool bmp_io::quantize(bmp_io& out, int mode) const {
  if (!m_bits || m_bi.bit_count() != 24) return false;
  if (!out.create_index(m_width, m_height, nullptr, 256)) return false;
  colour_map map;
  switch (mode) {
    case quantize_1pass:
    case quantize_1pass_ordered:
    case quantize_1pass_fs:
      quantize_cube(*this, out, mode, map);
      break;
    case quantize_2pass:
    case quantize_2pass_fs:
      quantize_median_cut(*this, out, mode == quantize_2pass_fs, map);
      break;
    default:
      return false;
  }
  const int entries = map.count < out.palette_size() ? map.count : out.palette_size();
  for (int i = 0; i < entries; ++i) {
    unsigned char* e = out.palette() + 4 * i;
    e[0] = map.rgb[i][2];
    e[1] = map.rgb[i][1];
    e[2] = map.rgb[i][0];
    e[3] = 0;
  }
  return true;
}

}  // namespace Kelo
