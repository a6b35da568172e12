#pragma once
// Namespaces in scope at an element of the document object model.
#include "kernel/foundation/kelo_string.h"
#include "kernel/kelobase_export.h"
#include "kernel/dom/dom.h"

namespace Kelo::dom {

// The namespace name a prefix has at the element, declared on it or on an
// ancestor; false when the prefix is not declared there (or for a node that
// is no element).
KELOBASE_API bool lookup_namespace(const node& element, const CKeloString& prefix, CKeloString& uri);

}  // namespace Kelo::dom
