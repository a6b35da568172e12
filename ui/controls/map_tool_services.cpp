#include "ui/controls/map_tool_services.h"

#include <wx/cursor.h>
#include <wx/utils.h>

#include "ui/base/keloview_resources.h"

namespace Kelo {

map_tool_services::~map_tool_services() = default;

void map_tool_services::beep() { wxBell(); }

void map_tool_services::set_cursor(kwin::HCURSOR cursor) {
  if (const wxCursor* c = kwin::ToolkitCursor(cursor)) wxSetCursor(*c);
}

CKeloString map_tool_services::text(unsigned, const char16_t* key) {
  // By key: the library's id table gives some of these ids to other texts.
  return keloview_resources().getString(CKeloString(key));
}

namespace {
map_tool_services g_desktop;
map_tool_services* g_services = &g_desktop;
}  // namespace

map_tool_services& tool_services() { return *g_services; }

map_tool_services* set_tool_services(map_tool_services* services) {
  map_tool_services* previous = g_services;
  g_services = services ? services : &g_desktop;
  return previous;
}

}  // namespace Kelo
