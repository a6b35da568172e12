#pragma once
// Tool panes: a docking pane that stacks small dialogs, the sections, in a
// scrolling column, each under a caption of its own. A section is expanded
// (caption and dialog), minimised (caption only) or closed (not shown); a
// double click on its caption toggles it and closable sections show a close
// button. CKeloEditIntToolDialog is a ready-made section editing integers
// with spin buttons.
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/spin_ctrl.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/kelo_dialog.h"
#include "ui/controls/kelo_pane.h"
#include "ui/controls/tool_pane_layout.h"

class wxScrollBar;

namespace kwin {
class canvas;
}

namespace Kelo {

class CKeloToolPane;
class CKeloToolPaneImpl;

// Posted to the tool pane: lay the sections out (wParam non-zero: also fit
// the floating frame); posted to the inner window: bring the focused control
// into view.
constexpr kwin::UINT WM_KELO_TOOLPANE_LAYOUT = kwin::WM_APP + 100;

class KELOVIEW_API CKeloToolPaneDialog : public CKeloDialog {
 public:
  enum PaneDialogState : int { closed = tool_pane::closed, expanded = tool_pane::expanded, minimized = tool_pane::minimized };

  CKeloToolPaneDialog();
  ~CKeloToolPaneDialog() override;

  // Each section makes its window as a child of the inner window, normally
  // through Create(id, mgr, parent).
  virtual bool CreatePaneDialog(wxWindow* parent) = 0;
  virtual bool AllowClose() const { return true; }
  virtual void CancelEdit(unsigned ctrlId) { (void)ctrlId; }
  virtual void EndEdit(unsigned ctrlId, bool cancelOnError) {
    (void)ctrlId;
    (void)cancelOnError;
  }

  int Create(unsigned id, wxWindow* parent) { return Create(id, nullptr, parent); }
  int Create(unsigned id, const resource_mgr* mgr, wxWindow* parent) { return CKeloDialog::Create(id, mgr, parent); }
  int Create(const char16_t* name, const resource_mgr* mgr, wxWindow* parent) override;

  void Show(bool fitFrame);
  void Close();
  void Minimize();
  void SetState(PaneDialogState state, bool fitFrame);
  PaneDialogState State() const { return m_state; }
  const kwin::SIZE& OriginalSize() const { return m_originalSize; }
  // Applied as the window text at creation when not empty.
  void SetTitle(const std::u16string& title) { m_title = title; }
  const std::u16string& Title() const { return m_title; }

 protected:
  CKeloToolPane* ToolPane() const;
  void OnEnKillFocusEdit(unsigned id) { EndEdit(id, true); }
  virtual void OnShowDialog(bool firstShow) { (void)firstShow; }
  virtual void OnCloseDialog() {}
  void OnOK() override;
  void OnCancel() override;
  kwin::DWORD CreationStyle(kwin::DWORD style) const override;

 private:
  friend class CKeloToolPaneImpl;
  friend class CKeloToolPane;
  void PostLayout(bool fitFrame);
  // Caption double click: the state toggles without posting.
  void Toggle();

  std::u16string m_title;
  PaneDialogState m_state = closed;
  kwin::SIZE m_originalSize;
};

// The inner window of a tool pane: draws the captions, places the sections
// and scrolls them.
class KELOVIEW_API CKeloToolPaneImpl : public kwin::CWnd {
 public:
  CKeloToolPaneImpl();
  ~CKeloToolPaneImpl() override;

  bool Create(kwin::CWnd& pane);
  std::vector<CKeloToolPaneDialog*>& Sections() { return m_sections; }
  int CaptionHeight() const { return m_captionHeight; }
  int ScrollPos() const { return m_scrollPos; }
  int MouseState() const { return m_mouseState; }
  // The client height and width the sections are placed in (without the
  // scroll bar).
  kwin::SIZE ViewSize() const;
  std::vector<tool_pane::section_geometry> Geometry() const;
  kwin::SIZE MeasureContent() const { return tool_pane::measure(Geometry(), m_captionHeight); }
  // Lays the sections out at p; when scrolling, an unchanged position does nothing.
  void Layout(int p, bool scrolling);
  // Scrolls the focused control of a section into view.
  void EnsureFocusVisible();
  void OnOK();
  void OnCancel();
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  // Draws the captions of the sections at scroll position p on a canvas of
  // the view's size; hot is the section whose close button is hot or pressed.
  struct caption_item {
    tool_pane::section_geometry geometry;
    std::u16string text;
  };
  static void DrawCaptions(kwin::canvas& dc, kwin::SIZE view, const std::vector<caption_item>& items,
                           int captionHeight, int p, int mouseState, int hot);

  static constexpr int hover_bit = 0x1, press_bit = 0x2, captured_bit = 0x1000;
  static const tool_pane::button_metrics& ButtonMetrics();

 private:
  void OnMouse(kwin::UINT msg, kwin::POINT pt);
  void UpdateCapture(bool buttonEvent, bool captureBefore);
  int IndexOf(const CKeloToolPaneDialog* section) const;

  std::vector<CKeloToolPaneDialog*> m_sections;
  int m_captionHeight;
  int m_scrollPos = 0;
  int m_mouseState = 0;
  int m_hot = -1;
  wxScrollBar* m_scrollBar = nullptr;
};

class KELOVIEW_API CKeloToolPane : public CKeloDockablePane {
 public:
  explicit CKeloToolPane(CKeloModule& module);
  ~CKeloToolPane() override;

  // Call before the pane window is made; the pane does not own the section.
  bool AddDialog(CKeloToolPaneDialog* section);
  void PaneDialogLayout(bool fitFrame);
  void EnsurePaneDialog();
  CKeloToolPaneImpl& Impl() { return *m_impl; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void OnDelayShow(bool fitFrame);

 private:
  std::unique_ptr<CKeloToolPaneImpl> m_impl;
};

// A section editing integers, each in an edit with a spin button.
class KELOVIEW_API CKeloEditIntToolDialog : public CKeloToolPaneDialog {
 public:
  struct EditInfo {
    CKeloEditCtrl edit;
    kwin::CSpinButtonCtrl spin;
    unsigned editId = 0;
    unsigned spinId = 0;
    int minValue = 0;
    int maxValue = 0;
    int value = 0;
  };

  CKeloEditIntToolDialog(EditInfo* items, int count);
  void SetValue(int index, int value);
  void SetRange(int index, int minValue, int maxValue);
  int GetValue(int index) const;
  bool AllowClose() const override { return false; }
  void CancelEdit(unsigned ctrlId) override;
  void EndEdit(unsigned ctrlId, bool cancelOnError) override;

 protected:
  virtual void NotifyChanged(int index) { (void)index; }
  void DoDataExchange(kwin::CDataExchange* dx) override;
  void OnVScroll(unsigned code, int pos, kwin::HWND scrollBar);
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  int FindItem(unsigned id) const;
  void ApplyRange(EditInfo& item);

  EditInfo* m_items;
  int m_count;
};

namespace edit_int {
// A decimal int; false for an empty, unparsable or out-of-int text.
KELOVIEW_API bool parse_value(const std::u16string& text, int& out);
// The edit's integer digit limit: max(calc_digits10(max), calc_digits10(min)) - 1, at least 0.
KELOVIEW_API int digit_limit(int minValue, int maxValue);
}  // namespace edit_int

}  // namespace Kelo
