#pragma once
// What the map tools ask of the desktop besides the view: the refusal
// sound, the mouse cursor and the library's numbered texts. One seam, so
// tests count beeps, see cursors and read text ids without a display.
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/cursor.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API map_tool_services {
 public:
  virtual ~map_tool_services();
  // The sound of a refused step (the toolkit's bell).
  virtual void beep();
  // Shows the cursor over the view until the next change.
  virtual void set_cursor(kwin::HCURSOR cursor);
  // The UI library's text with that id and key.
  virtual CKeloString text(unsigned id, const char16_t* key);
};

// The services in use; never null.
KELOVIEW_API map_tool_services& tool_services();
// Replaces them (null restores the desktop's); returns the previous ones.
KELOVIEW_API map_tool_services* set_tool_services(map_tool_services* services);

// One of the library's numbered texts, read through the services in use.
struct tool_text_ref {
  unsigned id;
  const char16_t* key;
};
inline CKeloString tool_text(const tool_text_ref& t) { return tool_services().text(t.id, t.key); }

}  // namespace Kelo
