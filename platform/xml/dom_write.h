#pragma once
// A document's indented text written straight into a stream: the text
// document::to_indented_utf8 gives, without its declaration and its final
// line break, never held whole in memory.
#include <cstdio>

#include "platform/xml/dom.h"

namespace Kelo::dom {

// False when the serialiser or a write failed; the caller still flushes and
// closes the stream, and checks both.
KELOBASE_API bool write_indented_utf8(const document& doc, std::FILE* out);

}  // namespace Kelo::dom
