#pragma once
// Toolkit events that belong to a window object rather than to its window.
// A dialog object lets its window go when it ends (the window is deleted
// later, at idle time, and may still hear the window manager meanwhile) and
// the object itself may be gone by then: a handler bound here runs only
// while the object still holds the handle it was bound with.
#include <wx/event.h>

#include "platform/ui/window.h"

namespace kwin {

template <class Object, class Event, class Handler>
void BindToObject(wxEvtHandler& source, const wxEventTypeTag<Event>& type, const Object& owner, Handler handler) {
  source.Bind(type, [hwnd = owner.GetSafeHwnd(), handler](Event& e) {
    e.Skip();
    if (auto* object = dynamic_cast<Object*>(object_of(hwnd))) handler(*object, e);
  });
}

}  // namespace kwin
