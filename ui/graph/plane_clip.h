#pragma once
// Plane segment clipping and the nearest point of a segment, in double
// precision, for drawing and hit-testing series.
#include "kernel/foundation/value_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Clips the segment (min = start, max = end) to the box in place, the
// edges in the order left, bottom, right, top; false when nothing remains.
// A segment that only touches an edge from outside is rejected.
KELOVIEW_API bool clip_segment(rect_2<double>& segment, const rect_2<double>& box);
// The point of the segment nearest to q and its distance.
KELOVIEW_API double segment_nearest(const point_2<double>& p0, const point_2<double>& p1, const point_2<double>& q,
                                    point_2<double>& nearest);

}  // namespace Kelo
