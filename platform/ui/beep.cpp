/*
 * Sounds the warning beep by calling the installed hook if there is one and wxBell otherwise, and
 * reports success either way.
 */
#include "platform/ui/beep.h"

#include <wx/utils.h>

namespace kwin {

namespace {
std::function<void(UINT)>& hook() {
  static std::function<void(UINT)> h;
  return h;
}
}  // namespace

bool MessageBeep(UINT type) {
  if (hook())
    hook()(type);
  else
    wxBell();
  return true;
}

std::function<void(UINT)> set_beep_hook(std::function<void(UINT)> h) {
  std::function<void(UINT)> previous = std::move(hook());
  hook() = std::move(h);
  return previous;
}

}  // namespace kwin
