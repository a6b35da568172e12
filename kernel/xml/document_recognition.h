#pragma once
// Tells whether a file is an XML document of a given kind by the qualified
// name of its root element, reading no further than that start tag.

#include "kernel/foundation/pathname.h"
#include "kernel/kelobase_export.h"

namespace Kelo::xml {

// True when the root element's qualified name equals root exactly (case and
// prefix included). Unreadable files and text that is not XML up to the root
// give false; whatever follows the root's start tag is never read.
KELOBASE_API bool isRecognizedDocument(const pathname& path, const char16_t* root);

}  // namespace Kelo::xml
