/*
 * Fills map pixels by going backwards: surface pixel to plane point, through the inverse
 * projection to latitude and longitude, then to a point of the world image, which is sampled
 * bilinearly. To spare inverse projections, the surface is worked in small blocks that are
 * interpolated from their corners where a test at the centre permits it, and computed pixel by
 * pixel elsewhere. Lines take a separate path: they are turned into great-circle points in
 * latitude and longitude, without touching pixels.
 */
#include "ui/map/index_map_render.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "kernel/imaging/image_buffer.h"
#include "ui/map/sphere_interpolate.h"

namespace Kelo {

namespace {

// A full block that passes the test needs five exact positions, four corners and the centre,
// instead of 64.
constexpr int block = 8;
// The largest miss of a block's interpolated image point at its centre
// before the block goes pixel by pixel: a quarter of an image pixel, or of
// a map pixel where one map pixel spans several of the image's.
constexpr double block_tolerance = 0.25;

inline const std::uint8_t* pixel_or_null(const bgr_raster& image, int i, int j) {
  if (i == -1) i = 0;
  if (j == -1) j = 0;
  if (i == image.width) i = image.width - 1;
  if (j == image.height) j = image.height - 1;
  if (i < 0 || j < 0 || i >= image.width || j >= image.height) return nullptr;
  return image.row(j) + std::int64_t(i) * image.bytes_per_pixel;
}

inline void sample(const bgr_raster& image, double a, double b, std::uint8_t* out) {
  // Floor, not truncation, keeps the fractions positive left of the image: a = -0.25 gives i = -1
  // and fx = 192.
  const double fi = std::floor(a), fj = std::floor(b);
  const int i = int(fi), j = int(fj);
  const int fx = int((a - fi) * 256), fy = int((b - fj) * 256);
  const int bpp = image.bytes_per_pixel;
  const std::uint8_t *p00, *p10, *p01, *p11;
  // With the whole 2 x 2 neighbourhood inside, the pointers can be stepped directly; a negative
  // stride works too.
  if (i >= 0 && j >= 0 && i + 1 < image.width && j + 1 < image.height) {
    p00 = image.row(j) + std::int64_t(i) * bpp;
    p10 = p00 + bpp;
    p01 = p00 + image.stride;
    p11 = p01 + bpp;
  } else {
    static const std::uint8_t black[4] = {0, 0, 0, 0};
    auto at = [&](int x, int y) {
      const std::uint8_t* p = pixel_or_null(image, x, y);
      return p ? p : black;
    };
    p00 = at(i, j), p10 = at(i + 1, j), p01 = at(i, j + 1), p11 = at(i + 1, j + 1);
  }
  // The four weights add up to 256 * 256, hence the shift by 16. With a = 10.25, fx is 64 and gx
  // 192: between values 100 and 200, and fy = 0, the result is (64 * 200 + 192 * 100) * 256 >> 16
  // = 125. A fourth byte in the target is left as it was.
  const int gx = 256 - fx, gy = 256 - fy;
  for (int c = 0; c < 3; ++c)
    out[c] = std::uint8_t((fy * (fx * p11[c] + gx * p01[c]) + gy * (fx * p10[c] + gx * p00[c])) >> 16);
}

// Plate carree of the world image, inlined: the image point of a position.
struct world_points {
  const proj_latlon source;
  double half_w, half_h;
  explicit world_points(const bgr_raster& world)
      : source(world.width / 2, world.height / 2, {0}), half_w(world.width / 2), half_h(world.height / 2) {}
  // On false, a and b are not set; the plane point has no place on the earth or in the image.
  bool at(const proj_map& map, const point_2<double>& plane, double& a, double& b) const {
    latlon p;
    point_2<double> uv;
    if (!map.xy2bl(plane, p) || !source.bl2xy(p, uv)) return false;
    a = half_w + uv.x;
    b = half_h + uv.y;
    return true;
  }
};

// The plane point of a surface pixel, y counted from the bottom.
inline point_2<double> plane_of_surface(const index_map_layout& l, int x, int y) {
  // Each half is truncated separately, as in index_map_layout. With a client width of 400, a
  // canvas of 1024 and an offset of 512, pixel 200 gives 200 + 512 - 200 - 512 = 0, the plane
  // origin.
  return {double(x + l.offset_x - l.client_width / 2 - l.canvas_width / 2),
          double(y + l.offset_y - l.client_height / 2 - l.canvas_height / 2)};
}

void exact_rows(const bgr_raster& world, const bgr_raster& surface, const proj_map& map, const index_map_layout& l,
                const world_points& wp, int x0, int y0, int x1, int y1) {
  // The rectangle must already be clipped to the surface; nothing here checks it.
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* out = surface.row(y) + std::int64_t(x0) * surface.bytes_per_pixel;
    for (int x = x0; x < x1; ++x, out += surface.bytes_per_pixel) {
      double a, b;
      if (wp.at(map, plane_of_surface(l, x, y), a, b)) {
        sample(world, a, b, out);
      } else {
        out[0] = out[1] = out[2] = 0;
      }
    }
  }
}

// May leave an empty or inverted rectangle, for which the callers' loops do not run.
void clip(const bgr_raster& surface, int& x0, int& y0, int& x1, int& y1) {
  x0 = std::max(x0, 0), y0 = std::max(y0, 0);
  x1 = std::min(x1, surface.width), y1 = std::min(y1, surface.height);
}

}  // namespace

bgr_raster raster_of(const image_buffer& image) {
  bgr_raster r;
  const int bits = image.bit_count();
  if (image.empty() || (bits != 24 && bits != 32) || image.width() <= 0 || image.height() == 0) return r;
  const auto* data = image.pixels();
  if (!data) return r;
  // One raster type serves both source and target, so constness is dropped here; a raster of an
  // image that must not change may only be read.
  r.bits = const_cast<std::uint8_t*>(data);
  r.width = image.width();
  r.height = std::abs(image.height());
  r.stride = image.scanline_bytes();
  r.bytes_per_pixel = bits / 8;
  if (image.height() < 0) {
    // Rows stored from the top: walk them backwards.
    r.bits += (r.height - 1) * r.stride;
    r.stride = -r.stride;
  }
  return r;
}

void bilinear_sample(const bgr_raster& image, double a, double b, std::uint8_t out[3]) { sample(image, a, b, out); }

void reproject_exact(const bgr_raster& world, const bgr_raster& surface, const proj_map& map,
                     const index_map_layout& layout, int x0, int y0, int x1, int y1) {
  clip(surface, x0, y0, x1, y1);
  if (!world || !surface) return;
  const world_points wp(world);
  exact_rows(world, surface, map, layout, wp, x0, y0, x1, y1);
}

void reproject(const bgr_raster& world, const bgr_raster& surface, const proj_map& map,
               const index_map_layout& layout, int x0, int y0, int x1, int y1) {
  clip(surface, x0, y0, x1, y1);
  if (!world || !surface) return;
  const world_points wp(world);
  // Corners on either side of the image's seam lie almost a full width apart. In an image 2048
  // wide, a = 2040 and a = 5 differ by 2035, above the limit of 1024, and interpolating between
  // them would smear the whole world across the block.
  const double wrap_limit = world.width / 2.0;
  for (int by = y0; by < y1; by += block) {
    const int ey = std::min(by + block, y1);
    for (int bx = x0; bx < x1; bx += block) {
      const int ex = std::min(bx + block, x1);
      const int w = ex - bx, h = ey - by;
      // Image points at the corners: 0 (bx, by), 1 (ex-1, by), 2 (bx, ey-1), 3 (ex-1, ey-1).
      double a[4], b[4];
      latlon p[4];
      // A strip one pixel wide or high, left over at the rectangle's edge, goes pixel by pixel:
      // the interpolation divides by w - 1 and h - 1.
      bool smooth = w > 1 && h > 1;
      for (int k = 0; smooth && k < 4; ++k) {
        const point_2<double> plane = plane_of_surface(layout, k & 1 ? ex - 1 : bx, k & 2 ? ey - 1 : by);
        point_2<double> uv;
        smooth = map.xy2bl(plane, p[k]) && wp.source.bl2xy(p[k], uv);
        a[k] = wp.half_w + uv.x;
        b[k] = wp.half_h + uv.y;
      }
      if (smooth) {
        // Not across the image's seam or an interruption of the map.
        for (int k = 1; smooth && k < 4; ++k) smooth = std::fabs(a[k] - a[0]) < wrap_limit;
        // Tests the block's four sides and one diagonal.
        smooth = smooth && !map.is_interrupted(p[0], p[1]) && !map.is_interrupted(p[2], p[3]) &&
                 !map.is_interrupted(p[0], p[2]) && !map.is_interrupted(p[1], p[3]) &&
                 !map.is_interrupted(p[0], p[3]);
      }
      if (smooth) {
        // The interpolated centre must land where the exact one does.
        const int cx = bx + w / 2, cy = by + h / 2;
        // The tested pixel is not exactly halfway: for w = 8 it is the fifth column, so tx is 4/7.
        const double tx = double(cx - bx) / (w - 1), ty = double(cy - by) / (h - 1);
        double ca, cb;
        smooth = wp.at(map, plane_of_surface(layout, cx, cy), ca, cb);
        if (smooth) {
          const double ia = (a[0] * (1 - tx) + a[1] * tx) * (1 - ty) + (a[2] * (1 - tx) + a[3] * tx) * ty;
          const double ib = (b[0] * (1 - tx) + b[1] * tx) * (1 - ty) + (b[2] * (1 - tx) + b[3] * tx) * ty;
          // Roughly the image pixels per map pixel. Corners 28 image pixels apart over 7 steps
          // give a span of 4 and a tolerance of 1; at a span below 1 the tolerance stays 0.25.
          const double span = std::max({std::fabs(a[1] - a[0]), std::fabs(b[1] - b[0]), std::fabs(a[2] - a[0]),
                                        std::fabs(b[2] - b[0])}) /
                              std::max(w - 1, h - 1);
          const double tolerance = block_tolerance * std::max(1.0, span);
          smooth = std::fabs(ia - ca) < tolerance && std::fabs(ib - cb) < tolerance;
        }
      }
      if (!smooth) {
        exact_rows(world, surface, map, layout, wp, bx, by, ex, ey);
        continue;
      }
      const double inv_w = 1.0 / (w - 1), inv_h = 1.0 / (h - 1);
      // Interpolates down the left and right edges, then steps across the row; this is the same
      // bilinear form that was tested at the centre. Pixels here are not tested for being off the
      // earth.
      for (int y = by; y < ey; ++y) {
        const double t = (y - by) * inv_h;
        const double la = a[0] + (a[2] - a[0]) * t, lb = b[0] + (b[2] - b[0]) * t;
        const double ra = a[1] + (a[3] - a[1]) * t, rb = b[1] + (b[3] - b[1]) * t;
        const double da = (ra - la) * inv_w, db = (rb - lb) * inv_w;
        std::uint8_t* out = surface.row(y) + std::int64_t(bx) * surface.bytes_per_pixel;
        for (int i = 0; i < w; ++i, out += surface.bytes_per_pixel) sample(world, la + da * i, lb + db * i, out);
      }
    }
  }
}

// out must not be the same object as line, because it is cleared before line is copied. An open
// line of a single point has no segment and yields an empty result with true.
bool densify_line(const latlon_line_t& line, bool closed, latlon_line_t& out) {
  out.clear();
  latlon_line_t points = line;
  if (closed && !points.empty()) points.push_back(points.front());
  for (const latlon& p : points) {
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) return false;
  }
  std::vector<point_3<double>> arc;
  for (size_t i = 1; i < points.size(); ++i) sphere_arc_points(earth_sphere(), points[i - 1], points[i], arc);
  out.reserve(arc.size());
  for (const point_3<double>& q : arc) {
    // Dividing by the length makes the result independent of the sphere's radius. A zero vector
    // gives NaN, which the check below turns into a failure.
    const double r = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
    const latlon p{std::asin(q.z / r), std::atan2(q.y, q.x)};
    if (!std::isfinite(p.lat) || !std::isfinite(p.lon)) {
      out.clear();
      return false;
    }
    out.push_back({p.lat, proj_map::adjust_lambda({p.lon}).value});
  }
  return true;
}

}  // namespace Kelo
