#pragma once
// Window messages registered by name: the same name gives the same id for
// the life of the process, ids count up from 0xC000 and end at 0xFFFF.
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

namespace kwin {

constexpr UINT first_registered_message = 0xC000, last_registered_message = 0xFFFF;

// 0 for an empty name or when every id is taken. Any thread.
KWIN_API UINT RegisterWindowMessage(const std::u16string& name);
inline bool IsRegisteredMessage(UINT msg) { return msg >= first_registered_message && msg <= last_registered_message; }

// What a window learns when it was moved or sized.
struct WINDOWPOS {
  HWND hwnd;
  HWND hwndInsertAfter;
  int x = 0, y = 0, cx = 0, cy = 0;
  UINT flags = 0;
};

}  // namespace kwin
