#pragma once
// Completion of an edit's text while the user types: the toolkit's text
// completion over a source of ours. The file-system source offers the
// entries of the folder named so far whose names begin with the typed rest
// (folders with a trailing separator); relative texts complete under a
// working folder when one is set.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

namespace kwin {

class KWIN_API completion_source {
 public:
  virtual ~completion_source();
  virtual std::vector<std::u16string> complete(const std::u16string& typed) = 0;
};

class KWIN_API filesystem_completion : public completion_source {
 public:
  // Relative texts complete under the folder; an empty folder offers none.
  void set_working_folder(const std::u16string& folder) { m_folder = folder; }
  const std::u16string& working_folder() const { return m_folder; }
  std::vector<std::u16string> complete(const std::u16string& typed) override;

 private:
  std::u16string m_folder;
};

// False when the window is not an edit.
KWIN_API bool SetTextCompletion(HWND edit, std::shared_ptr<completion_source> source);
// Key presses of the window reach its object first as WM_KEYDOWN with the
// virtual key (Tab, Enter, Esc, arrows) and KEYDATA_SHIFT in the key data
// while Shift is held; a nonzero answer consumes them.
constexpr LPARAM KEYDATA_SHIFT = LPARAM(1) << 32;
KWIN_API void RouteKeysToObject(HWND hwnd);

}  // namespace kwin
