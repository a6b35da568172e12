#pragma once
// Where the sun stands at a moment: the direction from the earth's centre
// to the sun in the view's earth-fixed frame (x to 0° E on the equator, z
// to the north pole), to about a tenth of a degree for this century.
#include "draw/gl_math.h"
#include "draw/kelodraw_export.h"
#include "kernel/foundation/systime.h"

namespace Kelo::draw {

KELODRAW_API vec3 sun_direction(const systime& utc);

}  // namespace Kelo::draw
