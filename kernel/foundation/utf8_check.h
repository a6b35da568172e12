#pragma once
// Whether bytes of outside text are UTF-8: text files come without a byte
// order mark as often as with one, and either in UTF-8 or in the content
// code page.
#include <string_view>

#include "kernel/kelobase_export.h"

namespace Kelo {

// True when every byte belongs to a well-formed UTF-8 sequence (no overlong
// forms, surrogates or values past U+10FFFF). With `cut_at_end` the bytes
// are the head of a longer text: a sequence the end cuts short still counts.
KELOBASE_API bool holds_utf8(std::string_view bytes, bool cut_at_end = false) noexcept;

}  // namespace Kelo
