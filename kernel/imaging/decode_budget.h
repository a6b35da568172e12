#pragma once
// What one image decode may take, checked against the header before anything
// is allocated: a few bytes of header must not ask for gigabytes. Pixels of
// the decoded image, and bytes of it (and of the decoder's own buffers); 0 in
// a field is no limit of that kind. The budget holds for every decode in the
// process (image_buffer::load, and so every tile and icon), on top of the
// calling thread's pixel limit; images made with create are no decodes and
// are not bound by it.
#include <cstdint>

#include "kernel/kelobase_export.h"

namespace Kelo {

struct image_decode_budget {
  uint64_t pixels;
  uint64_t bytes;
};
inline constexpr image_decode_budget default_image_decode_budget{100'000'000, uint64_t(1) << 30};

KELOBASE_API void set_image_decode_budget(const image_decode_budget& budget) noexcept;
KELOBASE_API image_decode_budget get_image_decode_budget() noexcept;

}  // namespace Kelo
