#pragma once
// The drop-down list box of booleans, selectable integers and lists: a
// small window over the value cell showing the chosen entry beside a drop
// button, and the list that drops below it (above it when the screen ends).
// While the list is open the box keeps the focus and hands its keys to the
// list, which is a popup that never takes the focus on this platform.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "ui/keloview_export.h"

class wxWindow;

namespace Kelo {

class CKeloPropertyCtrl;
class CKeloPropertyComboValue;
class CKeloPropertyComboBox;

class KELOVIEW_API CKeloPropertyComboBoxList {
 public:
  static constexpr int max_rows = 10;
  ~CKeloPropertyComboBoxList();
  // boxScreen: the box's client rectangle in screen coordinates.
  bool Create(const kwin::RECT& boxScreen, int preselect, int count, int maxRows, int widest, int entryHeight,
              CKeloPropertyComboBox* box);
  void Close();
  bool IsOpen() const { return m_open; }
  kwin::HWND GetSafeHwnd() const;
  // Keys while open; true when handled.
  bool OnKeyDown(kwin::UINT key);
  void OnLButtonDown(kwin::POINT client);
  void OnMouseMove(kwin::POINT client);
  void SetHot(int index);
  void SetTop(int top);
  int hot() const { return m_hot; }
  int top() const { return m_top; }
  int visible_rows() const { return m_rows; }
  bool has_scroll_bar() const { return m_rows < m_count; }
  kwin::RECT screen_rect() const { return m_screen; }
  void paint(kwin::canvas& dc) const;

 private:
  void choose(int index);
  void redraw();

  CKeloPropertyComboBox* m_box = nullptr;
  wxWindow* m_window = nullptr;
  int m_count = 0, m_height = 0, m_top = 0, m_hot = -1, m_rows = 0, m_width = 0;
  kwin::RECT m_screen;
  bool m_open = false;
};

class KELOVIEW_API CKeloPropertyComboBox : public kwin::CWnd {
 public:
  static const char16_t* const window_class_name;
  static constexpr kwin::UINT WM_LIST_CLOSED = kwin::WM_APP + 1, WM_LIST_CHOSEN = kwin::WM_APP + 2;

  CKeloPropertyComboBox(CKeloPropertyCtrl& grid, CKeloPropertyComboValue& value);
  ~CKeloPropertyComboBox() override;
  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  int AddString(const std::u16string& text, std::int64_t data);
  int GetCurSel() const { return m_selected; }
  bool SetCurSel(int index);
  std::int64_t GetItemData(int index) const;
  int GetCount() const { return static_cast<int>(m_entries.size()); }
  const std::u16string& GetText(int index) const { return m_entries[static_cast<std::size_t>(index)].text; }
  bool IsDescendants(kwin::HWND window) const;
  CKeloPropertyComboBoxList& list() { return m_list; }
  // Opens the list (nothing when it is open), index preselected.
  void OpenList(int preselect);
  const kwin::LOGFONTW& font() const;

  virtual void DrawItem(kwin::canvas& dc, int index, const kwin::RECT& rect, int indent) const;
  // A 13-pixel drop button at the right of rect; rect's right edge then
  // moves left past it.
  static void DoPaint(kwin::canvas& dc, kwin::RECT& rect, bool pressed);

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  struct entry {
    std::u16string text;
    std::int64_t data;
  };
  void measure();

  CKeloPropertyCtrl* m_grid;
  CKeloPropertyComboValue* m_value;
  CKeloPropertyComboBoxList m_list;
  std::vector<entry> m_entries;
  int m_widest = -1;
  int m_entryHeight = 0;
  int m_selected = -1;
  kwin::LOGFONTW m_font;
};

}  // namespace Kelo
