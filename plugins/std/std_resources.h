#pragma once
// The std plug-in's resource texts ("std.res.xml"): one process-wide
// manager over the plug-in's id table, chained with the other modules'
// managers when first asked for.
#include <cstddef>
#include <string>

#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/resource_mgr.h"

namespace std_plugin {

const Kelo::resource_mgr& resources();

// A text as the dialogs' controls take it.
inline std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

}  // namespace std_plugin
