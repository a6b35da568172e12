#pragma once
// Standard controls in the library's flat look: a thin frame in the window
// colour that turns into the highlight frame while the mouse is over the
// control or it has the focus. Kelo::CKeloFlatComboBox (an owner-drawn combo
// box with its own frame and drop button; hovering its edit field counts),
// Kelo::CKeloFlatEditCtrl and Kelo::CKeloFlatSpinButtonCtrl (which highlight
// together when linked as buddies) and Kelo::CKeloFlatStatic (text on the
// face colour, grey when disabled). Colours come from the UI system
// configuration at drawing time.
#include <cstdint>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/item_boxes.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/std_controls.h"
#include "ui/controls/control_templates.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/keloview_export.h"

namespace Kelo {

using kwin::COLORREF;

// The colours of the flat look, read from the UI system configuration.
struct KELOVIEW_API flat_colors {
  COLORREF face, shadow, window, text, gray_text, highlight_frame, hover_text, hover_back, pressed_back;
  static flat_colors current();
};

using kwin::CBN_CLOSEUP;
using kwin::CBN_DROPDOWN;
using kwin::CBS_HASSTRINGS;
using kwin::CBS_OWNERDRAWFIXED;
using kwin::CBS_OWNERDRAWVARIABLE;
using kwin::MEASUREITEMSTRUCT;
using kwin::ODS_COMBOBOXEDIT;
using kwin::ODT_COMBOBOX;
constexpr kwin::DWORD SS_LEFTNOWORDWRAP = 0xC, SS_OWNERDRAW = 0xD, SS_EDITCONTROL = 0x2000, SS_ENDELLIPSIS = 0x4000,
                      SS_PATHELLIPSIS = 0x8000, SS_WORDELLIPSIS = 0xC000, SS_ELLIPSISMASK = 0xC000;

class CKeloFlatComboBox;

// The combo box's edit field: its hover and focus highlight the combo box.
class KELOVIEW_API CKeloFlatComboEdit : public CKeloFlatControl_Base<CKeloEditCtrl> {
 public:
  explicit CKeloFlatComboEdit(CKeloFlatComboBox& owner) : m_owner(owner) {}
  bool OnStateChange(std::uint32_t clear, std::uint32_t set) override;

 private:
  CKeloFlatComboBox& m_owner;
};

class KELOVIEW_API CKeloFlatComboBox : public CKeloCtrl_Base<CKeloFlatControl<kwin::CComboBox>> {
 public:
  CKeloFlatComboBox() : CKeloFlatComboBox(false) {}
  explicit CKeloFlatComboBox(bool keepEdit) : m_keepEdit(keepEdit), m_edit(*this) {}

  CKeloEditCtrl& GetEditCtrl() { return m_edit; }
  bool is_dropped() const { return m_dropped; }
  bool is_highlighted() const { return m_dropped || flat_state() != 0; }

  static void measureItem(kwin::HWND window, MEASUREITEMSTRUCT& mis);
  // The frame, the field and the drop button over the client rectangle.
  void paint_frame(kwin::canvas& dc, const kwin::RECT& client);
  // One item: the selection field (edit_field) or a row of the open list.
  // text: the item's string (none for item -1).
  void DrawItem(kwin::canvas& dc, const kwin::RECT& item, const std::u16string& text, bool selected, bool disabled,
                bool edit_field);
  void MeasureItem(MEASUREITEMSTRUCT& mis);
  int CompareItem() const { return 0; }

  bool PreCreateWindow(kwin::CREATESTRUCT& cs) override;
  // Binds the dialog's combo box: a combo box of ours takes its place with
  // the template's style, items and text.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void OnInitOnce() override;
  void drawButton(kwin::canvas& dc, const kwin::RECT& r, bool highlighted);

 private:
  bool m_dropped = false;
  bool m_keepEdit;
  CKeloFlatComboEdit m_edit;
  kwin::CBrush m_brush;
  COLORREF m_brushColor = 0xFFFFFFFF;
};

class CKeloFlatSpinButtonCtrl;

class KELOVIEW_API CKeloFlatEditCtrl : public CKeloFlatControl<CKeloEditCtrl> {
 public:
  CKeloFlatEditCtrl() = default;
  ~CKeloFlatEditCtrl() override;
  void SetBuddySpin(CKeloFlatSpinButtonCtrl* spin);
  CKeloFlatSpinButtonCtrl* GetBuddySpin() const { return m_spin; }
  void OnFrameChanged();
  bool OnStateChange(std::uint32_t clear, std::uint32_t set) override;
  // The border colour of the frame as it would be painted now.
  COLORREF border_color() const;
  // The non-client frame: the window rectangle's border and the ring up to
  // the client rectangle (both relative to the window's corner).
  void paint_frame(kwin::canvas& dc, const kwin::RECT& window, const kwin::RECT& client) const;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 protected:
  void OnInitOnce() override;
  void FrameChanged();

 private:
  friend class CKeloFlatSpinButtonCtrl;
  CKeloFlatSpinButtonCtrl* m_spin = nullptr;
  bool m_linking = false;
};

class KELOVIEW_API CKeloFlatSpinButtonCtrl : public CKeloFlatControl<kwin::CSpinButtonCtrl> {
 public:
  CKeloFlatSpinButtonCtrl() = default;
  ~CKeloFlatSpinButtonCtrl() override;
  void SetBuddyEdit(CKeloFlatEditCtrl* edit);
  CKeloFlatEditCtrl* GetBuddyEdit() const { return m_edit; }
  void OnFrameChanged();
  bool OnStateChange(std::uint32_t clear, std::uint32_t set) override;
  // Paints the spin button over its client rectangle; pressed: 0 none, 1 the
  // first half, 2 the second.
  void paint(kwin::canvas& dc, const kwin::RECT& client, int pressed) const;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  void PreSubclassWindow() override;

 protected:
  void FrameChanged();

 private:
  friend class CKeloFlatEditCtrl;
  CKeloFlatEditCtrl* m_edit = nullptr;
  bool m_linking = false;
};

class KELOVIEW_API CKeloFlatStatic : public kwin::CStatic {
 public:
  CKeloFlatStatic() = default;
  ~CKeloFlatStatic() override;
  // The text format for a remembered static type and the window style.
  static kwin::UINT format_flags(kwin::DWORD type, kwin::DWORD style);
  kwin::DWORD static_type() const { return m_type; }
  bool is_owner_drawn() const { return m_ownerDrawn; }
  // Binds the dialog's static: a window of ours takes its place, drawn here.
  bool SubclassDlgItem(int id, const kwin::CWnd& parent);
  void DrawItem(kwin::canvas& dc, const kwin::RECT& r);
  void PreSubclassWindow() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  static const char16_t* const window_class_name;

 private:
  kwin::DWORD m_type = 0;
  bool m_ownerDrawn = false;
};

}  // namespace Kelo
