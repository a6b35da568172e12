#pragma once
// Double-precision vectors and 4 x 4 matrices of the 3-D view. Matrices are
// row-major (m[row][column]) and act on column vectors; they go to GL as
// floats only once the large translations have been taken out.
#include "draw/kelodraw_export.h"
#include <array>
#include <cmath>

namespace Kelo::draw {

struct vec3 {
  double x = 0, y = 0, z = 0;
  friend vec3 operator+(const vec3& a, const vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
  friend vec3 operator-(const vec3& a, const vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
  friend vec3 operator*(const vec3& a, double s) { return {a.x * s, a.y * s, a.z * s}; }
  friend vec3 operator*(double s, const vec3& a) { return a * s; }
  friend vec3 operator-(const vec3& a) { return {-a.x, -a.y, -a.z}; }
};

inline double dot(const vec3& a, const vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline vec3 cross(const vec3& a, const vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline double length(const vec3& a) { return std::sqrt(dot(a, a)); }
inline vec3 normalized(const vec3& a) {
  const double l = length(a);
  return l > 0 ? a * (1 / l) : vec3{};
}

struct mat4 {
  double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

  friend mat4 operator*(const mat4& a, const mat4& b) {
    mat4 r;
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) {
        double s = 0;
        for (int k = 0; k < 4; ++k) s += a.m[i][k] * b.m[k][j];
        r.m[i][j] = s;
      }
    return r;
  }
  // (x, y, z, w) times the matrix, as a column vector.
  std::array<double, 4> apply(double x, double y, double z, double w) const {
    std::array<double, 4> r{};
    for (int i = 0; i < 4; ++i) r[size_t(i)] = m[i][0] * x + m[i][1] * y + m[i][2] * z + m[i][3] * w;
    return r;
  }
  static mat4 translation(const vec3& t) {
    mat4 r;
    r.m[0][3] = t.x;
    r.m[1][3] = t.y;
    r.m[2][3] = t.z;
    return r;
  }
  // Column-major floats for glUniformMatrix4fv.
  std::array<float, 16> to_gl() const {
    std::array<float, 16> r{};
    for (int c = 0; c < 4; ++c)
      for (int rr = 0; rr < 4; ++rr) r[size_t(c * 4 + rr)] = float(m[rr][c]);
    return r;
  }
};

// False when the matrix is singular.
KELODRAW_API bool invert(const mat4& a, mat4& out);

// A right-handed view matrix: the eye at the origin looking down -z.
KELODRAW_API mat4 look_at(const vec3& eye, const vec3& target, const vec3& up);
// GL's clip space: depth -1 at near, +1 at far.
KELODRAW_API mat4 perspective(double fovy_radians, double aspect, double near_clip, double far_clip);

}  // namespace Kelo::draw
