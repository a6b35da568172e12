#include "kernel/imaging/image_codec.h"

namespace Kelo {

bool decode_tiff(const image_source&, image_buffer&, int) { return false; }

}  // namespace Kelo
