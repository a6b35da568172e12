#pragma once
// The reason of a parse error in the user's language: the common faults of
// a document by the kernel's texts, anything else as libxml2 words it.
#include <libxml/xmlerror.h>

#include "kernel/foundation/kelo_string.h"

namespace Kelo::dom {

CKeloString parse_reason(const xmlError* error);

}  // namespace Kelo::dom
