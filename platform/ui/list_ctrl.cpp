#include "platform/ui/list_ctrl.h"

#include <wx/dcbuffer.h>
#include <wx/window.h>

#include "platform/ui/system_metrics.h"

namespace kwin {

namespace {

wxColour colour(COLORREF c) { return wxColour(GetRValue(c), GetGValue(c), GetBValue(c)); }

wxString to_wx(const std::u16string& s) {
  wxString out;
  for (char16_t c : s) out += wxUniChar(static_cast<unsigned>(c));
  return out;
}

class list_view_window : public wxWindow {
 public:
  list_view_window(wxWindow* parent, int id, const RECT& r, DWORD style)
      : wxWindow(parent, id, wxPoint(r.left, r.top), wxSize(r.width(), r.height()),
                 wxFULL_REPAINT_ON_RESIZE | wxWANTS_CHARS | wxBORDER_THEME),
        m_style(style) {
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    Bind(wxEVT_PAINT, &list_view_window::on_paint, this);
    Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
      e.Skip();
      for (std::size_t i = 0; i < items.size(); ++i)
        if (check_box(i).Contains(e.GetPosition())) {
          item_checks[i] = !item_checks[i];
          Refresh(false);
          break;
        }
    });
  }

  std::vector<list_column> columns;
  std::vector<std::u16string> items;
  // Kept beside the items, index for index.
  std::vector<std::uintptr_t> item_data;
  std::vector<bool> item_checks;
  DWORD ex_style = 0;

  void insert_extras(std::size_t at) {
    item_data.resize(items.size() - 1, 0);
    item_checks.resize(items.size() - 1, false);
    item_data.insert(item_data.begin() + static_cast<std::ptrdiff_t>(at), 0);
    item_checks.insert(item_checks.begin() + static_cast<std::ptrdiff_t>(at), false);
  }

  int row_height() const { return GetCharHeight() + 4; }

  // Empty without check boxes.
  wxRect check_box(std::size_t i) const {
    if (!(ex_style & LVS_EX_CHECKBOXES)) return {};
    const int rh = row_height();
    const int y = header_height() + static_cast<int>(i) * rh;
    return wxRect(4, y + (rh - 13) / 2, 13, 13);
  }

 private:
  int header_height() const {
    if ((m_style & LVS_TYPEMASK) != LVS_REPORT || (m_style & LVS_NOCOLUMNHEADER)) return 0;
    return GetCharHeight() + 6;
  }

  void on_paint(wxPaintEvent&) {
    wxAutoBufferedPaintDC dc(this);
    dc.SetFont(GetFont());
    const wxSize size = GetClientSize();
    dc.SetBrush(wxBrush(colour(GetSysColor(COLOR_WINDOW))));
    dc.SetPen(*wxTRANSPARENT_PEN);
    dc.DrawRectangle(0, 0, size.x, size.y);
    const int hh = header_height();
    const int row_height = GetCharHeight() + 4;
    if (hh) {
      dc.SetBrush(wxBrush(colour(GetSysColor(COLOR_BTNFACE))));
      dc.DrawRectangle(0, 0, size.x, hh);
      dc.SetPen(wxPen(colour(GetSysColor(COLOR_BTNSHADOW))));
      dc.DrawLine(0, hh - 1, size.x, hh - 1);
    }
    dc.SetTextForeground(colour(GetSysColor(COLOR_BTNTEXT)));
    int x = 0;
    for (const list_column& c : columns) {
      const wxRect cell(x + 6, 0, c.width - 12, hh);
      if (hh) {
        const int align = c.format == LVCFMT_RIGHT ? wxALIGN_RIGHT : c.format == LVCFMT_CENTER ? wxALIGN_CENTER_HORIZONTAL : wxALIGN_LEFT;
        dc.SetClippingRegion(x, 0, c.width, hh);
        dc.DrawLabel(to_wx(c.title), cell, align | wxALIGN_CENTER_VERTICAL);
        dc.DestroyClippingRegion();
        dc.DrawLine(x + c.width - 1, 2, x + c.width - 1, hh - 3);
      }
      x += c.width;
    }
    dc.SetTextForeground(colour(GetSysColor(COLOR_WINDOWTEXT)));
    const int first_width = columns.empty() ? size.x : columns.front().width;
    const bool boxes = (ex_style & LVS_EX_CHECKBOXES) != 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
      const int y = hh + static_cast<int>(i) * row_height;
      dc.SetClippingRegion(0, y, first_width, row_height);
      if (boxes) {
        const wxRect box = check_box(i);
        dc.SetPen(wxPen(colour(GetSysColor(COLOR_BTNSHADOW))));
        dc.SetBrush(wxBrush(colour(GetSysColor(COLOR_WINDOW))));
        dc.DrawRectangle(box);
        if (i < item_checks.size() && item_checks[i]) {
          dc.SetPen(wxPen(colour(GetSysColor(COLOR_WINDOWTEXT)), 2));
          dc.DrawLine(box.x + 3, box.y + 6, box.x + 5, box.y + 9);
          dc.DrawLine(box.x + 5, box.y + 9, box.x + 10, box.y + 3);
        }
      }
      dc.DrawText(to_wx(items[i]), boxes ? 22 : 6, y + 2);
      dc.DestroyClippingRegion();
    }
  }

  DWORD m_style;
};

list_view_window* view_of(const CWnd& w) { return dynamic_cast<list_view_window*>(w.GetWxWindow()); }

}  // namespace

wxWindow* CreateListView(wxWindow* parent, int id, const RECT& rect, DWORD style) {
  return new list_view_window(parent, id, rect, style);
}

int CListCtrl::InsertColumn(int col, const std::u16string& title, int format, int width, int subItem) {
  list_view_window* v = view_of(*this);
  if (!v || col < 0) return -1;
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(col), v->columns.size());
  v->columns.insert(v->columns.begin() + static_cast<std::ptrdiff_t>(at), list_column{title, format, width, subItem});
  v->Refresh(false);
  return static_cast<int>(at);
}

int CListCtrl::GetColumnCount() const {
  const list_view_window* v = view_of(*this);
  return v ? static_cast<int>(v->columns.size()) : 0;
}

bool CListCtrl::GetColumn(int col, list_column& out) const {
  const list_view_window* v = view_of(*this);
  if (!v || col < 0 || static_cast<std::size_t>(col) >= v->columns.size()) return false;
  out = v->columns[static_cast<std::size_t>(col)];
  return true;
}

int CListCtrl::InsertItem(int item, const std::u16string& text) {
  list_view_window* v = view_of(*this);
  if (!v || item < 0) return -1;
  const std::size_t at = std::min<std::size_t>(static_cast<std::size_t>(item), v->items.size());
  v->items.insert(v->items.begin() + static_cast<std::ptrdiff_t>(at), text);
  v->insert_extras(at);
  v->Refresh(false);
  return static_cast<int>(at);
}

std::u16string CListCtrl::GetItemText(int item) const {
  const list_view_window* v = view_of(*this);
  if (!v || item < 0 || static_cast<std::size_t>(item) >= v->items.size()) return {};
  return v->items[static_cast<std::size_t>(item)];
}

bool CListCtrl::SetItemData(int item, std::uintptr_t data) {
  list_view_window* v = view_of(*this);
  if (!v || item < 0 || static_cast<std::size_t>(item) >= v->item_data.size()) return false;
  v->item_data[static_cast<std::size_t>(item)] = data;
  return true;
}

std::uintptr_t CListCtrl::GetItemData(int item) const {
  const list_view_window* v = view_of(*this);
  if (!v || item < 0 || static_cast<std::size_t>(item) >= v->item_data.size()) return 0;
  return v->item_data[static_cast<std::size_t>(item)];
}

DWORD CListCtrl::SetExtendedStyle(DWORD exStyle) {
  list_view_window* v = view_of(*this);
  if (!v) return 0;
  const DWORD previous = v->ex_style;
  v->ex_style = exStyle;
  v->Refresh(false);
  return previous;
}

DWORD CListCtrl::GetExtendedStyle() const {
  const list_view_window* v = view_of(*this);
  return v ? v->ex_style : 0;
}

bool CListCtrl::SetCheck(int item, bool checked) {
  list_view_window* v = view_of(*this);
  if (!v || item < 0 || static_cast<std::size_t>(item) >= v->item_checks.size()) return false;
  v->item_checks[static_cast<std::size_t>(item)] = checked;
  v->Refresh(false);
  return true;
}

bool CListCtrl::GetCheck(int item) const {
  const list_view_window* v = view_of(*this);
  if (!v || item < 0 || static_cast<std::size_t>(item) >= v->item_checks.size()) return false;
  return v->item_checks[static_cast<std::size_t>(item)];
}

bool CListCtrl::GetCheckBoxRect(int item, RECT& out) const {
  const list_view_window* v = view_of(*this);
  if (!v || item < 0 || static_cast<std::size_t>(item) >= v->items.size()) return false;
  const wxRect r = v->check_box(static_cast<std::size_t>(item));
  if (r.IsEmpty()) return false;
  out = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
  return true;
}

int CListCtrl::GetItemCount() const {
  const list_view_window* v = view_of(*this);
  return v ? static_cast<int>(v->items.size()) : 0;
}

bool CListCtrl::SubclassDlgItem(int id, const CWnd& parent) {
  wxWindow* w = window_of(parent.GetDlgItem(id));
  if (!dynamic_cast<list_view_window*>(w)) return false;
  Attach(w);
  return true;
}

}  // namespace kwin
