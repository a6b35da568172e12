#pragma once
// Bracketed root search over a residual function of a depth, shared by the
// conjugate depth of a section and the river's steady-flow start.

#include <functional>

namespace RiverOne {

struct RootResult {
  // 0 found; 1 / -1 no sign change, the residual shrinks towards hi / lo;
  // -2 residual not finite; 3 no convergence within the step limit.
  int status = 0;
  float value = 0.0f;
};

using Residual = std::function<float(float)>;

RootResult Bisect(const Residual& f, float lo, float hi, float tol);
// Steps upward from `start` by `step` until a bracket holds a root, up to 100.
RootResult Bracket(const Residual& f, float start, float step, float tol);

}  // namespace RiverOne
