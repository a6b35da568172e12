#pragma once
// The std plug-in's resource texts ("std.res.xml"): one process-wide
// manager over the plug-in's id table, chained with the other modules'
// managers when first asked for.
#include "kernel/xml/resource_mgr.h"

namespace std_plugin {

const Kelo::resource_mgr& resources();

}  // namespace std_plugin
