#pragma once
// Kelo::CKeloCustomCmdItem: the base of tool-bar command items that host one
// window (a slider, a value field). The tool-bar manager makes an item by
// its class name from the tool-bar description, then calls InitItem,
// ItemSize, CreateItem and SetRect. Item classes register a factory under
// their name (KELO_REGISTER_CMD_ITEM).
#include <memory>
#include <string>

#include "kernel/dom/dom.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"

namespace Kelo {

// What the tool bar knows of the command an item stands for.
struct command_info {
  kwin::UINT id = 0;
  std::u16string name;
  std::u16string caption;
};

class KELOVIEW_API CKeloCustomCmdItem {
 public:
  virtual ~CKeloCustomCmdItem();
  // The attributes of the command's element in the tool-bar description.
  virtual bool InitItem(const command_info& info, const dom::attribute_map& attributes) = 0;
  virtual kwin::SIZE ItemSize(const kwin::SIZE& available) = 0;
  virtual bool CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) = 0;
  virtual void Enable(bool enable) { (void)enable; }
  virtual void SetCheck(bool check) { (void)check; }
  virtual void SetRect(const kwin::RECT& rect) = 0;

 protected:
  // Moves a hosted window to the rectangle and repaints it at once.
  static void MoveHostedWindow(kwin::HWND window, const kwin::RECT& rect);
};

using cmd_item_factory = std::unique_ptr<CKeloCustomCmdItem> (*)();

// False when the name is taken already.
KELOVIEW_API bool RegisterCmdItemClass(const std::u16string& className, cmd_item_factory factory);
// Null for a name nobody registered.
KELOVIEW_API std::unique_ptr<CKeloCustomCmdItem> CreateCmdItem(const std::u16string& className);

}  // namespace Kelo

// At namespace scope in the item's source file.
#define KELO_REGISTER_CMD_ITEM(Class)                                                                   \
  namespace {                                                                                            \
  const bool kelo_cmd_item_registered_##Class = ::Kelo::RegisterCmdItemClass(                           \
      u"" #Class, []() -> std::unique_ptr<::Kelo::CKeloCustomCmdItem> { return std::make_unique<Class>(); }); \
  }
