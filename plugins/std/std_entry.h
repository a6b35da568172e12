#pragma once
// The plug-in library's module handle: its pictures are registered under it.

namespace std_plugin {

const void* module_handle();

}  // namespace std_plugin
