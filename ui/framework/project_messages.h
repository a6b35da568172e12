#pragma once
// Messages of the project model: the library's texts by id, shown through
// the process message-box handler.
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/message_box.h"
#include "ui/base/keloview_resources.h"

namespace Kelo::project_detail {

template <class... Args>
int ShowProjectMessage(unsigned id, unsigned style, Args... args) {
  CKeloString text = keloview_resources().formatString(id, static_cast<const char16_t*>(args)...);
  return KeloMessageBox(text, style);
}

template <class... Args>
bool AskProjectQuestion(unsigned id, Args... args) {
  return ShowProjectMessage(id, MB_YESNO | MB_ICONQUESTION, args...) == IDYES;
}

}  // namespace Kelo::project_detail
