#pragma once
// The state request of one command's menu item or tool-bar button: the
// command's id, the bar the item sits on (null for a menu item), and the
// enable, check and text answers that handlers give. Over a toolkit update
// event the answers go straight to the item.
#include <optional>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/win_types.h"

class wxUpdateUIEvent;
class wxWindow;

namespace kwin {

class KWIN_API CCmdUI {
 public:
  CCmdUI() = default;
  CCmdUI(UINT id, wxWindow* other) : m_nID(id), m_pOther(other) {}
  // The request of a toolkit update event: the id is the event's, the other
  // window is the bar that sent it (null for a menu).
  explicit CCmdUI(wxUpdateUIEvent& event);
  virtual ~CCmdUI() = default;
  CCmdUI(const CCmdUI&) = delete;
  CCmdUI& operator=(const CCmdUI&) = delete;

  virtual void Enable(bool on = true);
  // 0 clear, 1 checked, 2 indeterminate (shown as checked).
  virtual void SetCheck(int check = 1);
  virtual void SetText(const std::u16string& text);

  // Whether the other window is a tool bar.
  bool OtherIsToolBar() const;
  // The toolkit event behind the request; null for one made by hand.
  wxUpdateUIEvent* event() const { return m_event; }

  // The answers given so far; empty when nobody answered.
  std::optional<bool> enabled() const { return m_enabled; }
  std::optional<int> checked() const { return m_checked; }

  UINT m_nID = 0;
  wxWindow* m_pOther = nullptr;

 private:
  wxUpdateUIEvent* m_event = nullptr;
  std::optional<bool> m_enabled;
  std::optional<int> m_checked;
};

}  // namespace kwin
