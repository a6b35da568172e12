/*
 * Inverts 4 x 4 matrices and builds the view and projection matrices, the latter two by
 * overwriting only some entries of mat4's default identity.
 */
#include "draw/gl_math.h"

namespace Kelo::draw {

bool invert(const mat4& a, mat4& out) {
  // Gauss-Jordan with partial pivoting on [a | I].
  double w[4][8];
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) {
      w[i][j] = a.m[i][j];
      w[i][j + 4] = i == j ? 1 : 0;
    }
  for (int c = 0; c < 4; ++c) {
    int pivot = c;
    for (int r = c + 1; r < 4; ++r)
      if (std::fabs(w[r][c]) > std::fabs(w[pivot][c])) pivot = r;
    // Negated so that a NaN pivot fails too; there is no tolerance, so a nearly singular matrix
    // still gets through.
    if (!(std::fabs(w[pivot][c]) > 0)) return false;
    if (pivot != c)
      for (int j = 0; j < 8; ++j) std::swap(w[c][j], w[pivot][j]);
    const double inv = 1 / w[c][c];
    for (int j = 0; j < 8; ++j) w[c][j] *= inv;
    for (int r = 0; r < 4; ++r) {
      if (r == c) continue;
      const double f = w[r][c];
      if (f == 0) continue;
      for (int j = 0; j < 8; ++j) w[r][j] -= f * w[c][j];
    }
  }
  // Written only after success: out keeps its value on failure and may be the same object as a.
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) out.m[i][j] = w[i][j + 4];
  return true;
}

mat4 look_at(const vec3& eye, const vec3& target, const vec3& up) {
  const vec3 f = normalized(target - eye);
  const vec3 s = normalized(cross(f, up));
  // Already of unit length, as s and f are perpendicular units; an up parallel to the look makes
  // both s and u zero.
  const vec3 u = cross(s, f);
  mat4 r;
  r.m[0][0] = s.x, r.m[0][1] = s.y, r.m[0][2] = s.z, r.m[0][3] = -dot(s, eye);
  r.m[1][0] = u.x, r.m[1][1] = u.y, r.m[1][2] = u.z, r.m[1][3] = -dot(u, eye);
  r.m[2][0] = -f.x, r.m[2][1] = -f.y, r.m[2][2] = -f.z, r.m[2][3] = dot(f, eye);
  return r;
}

mat4 perspective(double fovy_radians, double aspect, double near_clip, double far_clip) {
  const double f = 1 / std::tan(fovy_radians / 2);
  mat4 r;
  r.m[0][0] = f / aspect;
  r.m[1][1] = f;
  // With near 1 and far 3 these entries are -2 and -3: z = -1 gives -1 / 1 = -1, z = -3 gives 3 /
  // 3 = 1.
  r.m[2][2] = (far_clip + near_clip) / (near_clip - far_clip);
  r.m[2][3] = 2 * far_clip * near_clip / (near_clip - far_clip);
  r.m[3][2] = -1;
  r.m[3][3] = 0;
  return r;
}

}  // namespace Kelo::draw
