#pragma once
// Kelo::CKeloItemListCtrl: an owner-drawn report list whose rows are opaque
// items of a host model and whose columns have kinds (text, line style, fill
// style, colour, font, check box, point marker). Cells are drawn as small
// swatches or texts; a click on a cell of a selected row edits it in place
// (a text editor with an optional spin button, the style pickers, the colour
// picker, check boxes by toggling), on every selected row where the column
// allows it. An accessor supplies rows, kinds and values and takes the
// changes; an event sink hears of changed values and of selection changes.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/foundation/value_types.h"
#include "kernel/xml/resource_mgr.h"
#include "kernel/xml/xml_value_forms.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/spin_ctrl.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/keloview_export.h"

namespace Kelo {

enum KeloItemListColumnType : int {
  KILCT_NONE = 0,
  KILCT_TEXT = 1,
  KILCT_LINESTYLE = 2,
  KILCT_FILLSTYLE = 3,
  KILCT_COLOR = 4,
  KILCT_FONT = 5,
  KILCT_CHECKBOX = 6,
  KILCT_MARKER = 7,
};

template <class T>
struct CValueRange {
  T minimum;
  T maximum;
};

// The marker the accessor answers for "no marker".
constexpr int item_list_no_marker = 11;

class KELOVIEW_API CKeloItemListAccessor {
 public:
  // The accessor's opaque row type; rows are passed as pointers to it.
  struct ItemPtr;
  // Style picker modes.
  enum : int { pick_line_alpha = 1, pick_line_none = 2, pick_color_alpha = 4, pick_color_none = 8 };

  virtual int GetColumnCount() const = 0;
  virtual int GetItemCount() const = 0;
  virtual ItemPtr* GetItemPtr(int index) const = 0;
  virtual void SetupEditCtrl(CKeloEditCtrl& edit, int column) const;
  virtual KeloItemListColumnType GetColumnType(int column);
  virtual bool IsEditable(int column) const;
  virtual bool IsMultipleEditable(int column) const;
  virtual int GetStylePickerMode(int column) const;
  virtual unsigned GetAcceptableMarkers(int column) const;
  virtual CValueRange<int> GetSpinRange(int column);
  virtual const char16_t* GetText(ItemPtr* item, int column) const;
  virtual bool SetText(ItemPtr* item, int column, const char16_t* text) const;
  virtual const shape_line_style& GetLineStyle(ItemPtr* item, int column) const;
  virtual bool SetLineStyle(ItemPtr* item, int column, const shape_line_style& style) const;
  virtual const shape_fill_style& GetFillStyle(ItemPtr* item, int column) const;
  virtual bool SetFillStyle(ItemPtr* item, int column, const shape_fill_style& style) const;
  virtual font_type GetFont(ItemPtr* item, int column);
  virtual bool SetFont(ItemPtr* item, int column, font_type font) const;
  virtual bool GetCheck(ItemPtr* item, int column) const;
  virtual bool SetCheck(ItemPtr* item, int column, bool check) const;
  virtual int GetMarkerType(ItemPtr* item, int column);
  virtual bool SetMarkerType(ItemPtr* item, int column, int marker) const;

  static const shape_line_style m_emptyLineStyle;
  static const shape_fill_style m_emptyFillStyle;

 protected:
  ~CKeloItemListAccessor() = default;
};

class KELOVIEW_API IKeloItemListCtrlEvent {
 public:
  virtual void OnItemsModified(kwin::UINT controlId, bool modified) = 0;
  virtual void OnSelectionChanged(kwin::UINT controlId) = 0;

 protected:
  ~IKeloItemListCtrlEvent() = default;
};

class KELOVIEW_API IKeloLayerListCtrlEvent : public IKeloItemListCtrlEvent {
 protected:
  ~IKeloLayerListCtrlEvent() = default;
};

class CKeloItemListCtrl;

class KELOVIEW_API CKeloItemListEditCtrl : public CKeloEditCtrl {
 public:
  CKeloItemListEditCtrl(int row, int column) : m_row(row), m_column(column) {}
  ~CKeloItemListEditCtrl() override;
  int Row() const { return m_row; }
  int Column() const { return m_column; }
  bool EscapePressed() const { return m_escape; }
  void SetEscapePressed(bool on) { m_escape = on; }
  kwin::CSpinButtonCtrl& Spin() { return m_spin; }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

 private:
  void report_and_close();
  int m_row;
  int m_column;
  bool m_escape = false;
  bool m_closed = false;
  kwin::CSpinButtonCtrl m_spin;
};

class KELOVIEW_API CKeloItemListCtrl : public kwin::CListCtrl {
 public:
  enum : int { editor_id = 1000, spin_id = 1001, selection_timer = 1, selection_delay_ms = 200 };

  // The list's header: a press on it first commits an open cell editor.
  class KELOVIEW_API CItemListHeaderCtrl : public kwin::CHeaderCtrl {
   public:
    explicit CItemListHeaderCtrl(CKeloItemListCtrl* list) : m_list(list) {}
    kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

   private:
    CKeloItemListCtrl* m_list;
  };

  CKeloItemListCtrl(const CKeloItemListAccessor* accessor, IKeloItemListCtrlEvent* events);
  ~CKeloItemListCtrl() override;

  void InitItems(resource_mgr& mgr, kwin::UINT id);
  void InitItems(const char16_t* definition);
  int CountSelectedItems() const;
  void ClearSelectedItems(int except);
  // The open text editor; null when none.
  CKeloItemListEditCtrl* Editor() const { return m_editor; }
  // Closes an open editor, applying its text.
  void CloseEditor();

  void DrawItem(kwin::DRAWITEMSTRUCT* dis) override;
  bool OnReflectedNotify(kwin::NMHDR* header, kwin::LRESULT* result) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;
  void PreSubclassWindow() override;

  // Used by the editor when it reports.
  void EditorClosed(CKeloItemListEditCtrl* editor);

 protected:
  const CKeloItemListAccessor* accessor() const { return m_accessor; }

 private:
  using ItemPtr = CKeloItemListAccessor::ItemPtr;
  CKeloItemListAccessor& mutable_accessor() const { return const_cast<CKeloItemListAccessor&>(*m_accessor); }
  void InsertItems();
  int HitTestEx(kwin::POINT point, int* column, kwin::RECT* cell) const;
  CKeloItemListEditCtrl* BeginEditLabel(int row, int column, kwin::POINT click);
  ItemPtr* GetSelectedItemPtr(int row) const;
  void DrawCell(kwin::canvas& dc, int row, int column, const kwin::RECT& cell, ItemPtr* item, int format);
  bool ApplyEdit(const std::function<bool(ItemPtr*)>& change);
  void ApplyEditText(const char16_t* text, int row, int column);
  void Click(kwin::UINT keys, kwin::POINT point);
  void OnClickCheckBox(int row, int column);
  void OnClickLineStyle(int row, int column, const kwin::RECT& cell);
  void OnClickFillStyle(int row, int column, const kwin::RECT& cell);
  void OnClickColor(int row, int column, const kwin::RECT& cell);
  void OnClickFont(int row, int column, const kwin::RECT& cell);
  void OnClickMarker(int row, int column, const kwin::RECT& cell);

  const CKeloItemListAccessor* m_accessor;
  IKeloItemListCtrlEvent* m_events;
  kwin::CFont m_boldFont;
  bool m_boldMade = false;
  CItemListHeaderCtrl m_header{this};
  CKeloItemListEditCtrl* m_editor = nullptr;
};

}  // namespace Kelo
