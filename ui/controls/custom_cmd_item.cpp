/*
 * Keeps a table from class names to factories, so that command items can be made by name, and
 * offers items a helper to move their window. Registration and creation share the table under one
 * mutex.
 */
#include "ui/controls/custom_cmd_item.h"

#include <map>
#include <mutex>

#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include <wx/window.h>

namespace Kelo {

namespace {

struct registry {
  std::mutex lock;
  std::map<std::u16string, cmd_item_factory> factories;
};

// Built on first use, because items register from static initialisers, whose order across source
// files is not fixed.
registry& items() {
  static registry r;
  return r;
}

}  // namespace

CKeloCustomCmdItem::~CKeloCustomCmdItem() = default;

void CKeloCustomCmdItem::MoveHostedWindow(kwin::HWND window, const kwin::RECT& rect) {
  wxWindow* w = kwin::window_of(window);
  if (!w) return;
  w->SetSize(rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top);
  kwin::InvalidateRect(window, nullptr, true);
  kwin::UpdateWindow(window);
}

bool RegisterCmdItemClass(const std::u16string& className, cmd_item_factory factory) {
  registry& r = items();
  std::lock_guard<std::mutex> guard(r.lock);
  // A second registration leaves the first factory in place.
  return factory && r.factories.emplace(className, factory).second;
}

std::unique_ptr<CKeloCustomCmdItem> CreateCmdItem(const std::u16string& className) {
  registry& r = items();
  cmd_item_factory factory = nullptr;
  {
    // The lock ends before the factory runs, so a factory may itself use the table without
    // deadlock.
    std::lock_guard<std::mutex> guard(r.lock);
    const auto it = r.factories.find(className);
    if (it != r.factories.end()) factory = it->second;
  }
  return factory ? factory() : nullptr;
}

}  // namespace Kelo
