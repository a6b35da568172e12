/*
 * Lays out, paints and runs a popup that picks a colour from numbered items. item_rect places each
 * item, and hit testing, painting and partial repaints all rest on it, so clicks and picture
 * agree. The caller sets the colour, the optional parts and the custom array before on_initdialog,
 * which finds the matching item and creates the slider. The mouse handlers then track the hot and
 * pressed items, and a release on the item that was pressed settles the result.
 */
#include "ui/graph/color_picker_dialog.h"

#include <wx/colordlg.h>
#include <wx/window.h>

#include <cstdio>

#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/resource_text.h"
#include "ui/graph/color_picker_colors.h"

using namespace kwin;

namespace Kelo {

namespace {

struct palette_entry {
  unsigned r, g, b;
  const char16_t* key;
};

// The index is the item number. White has to be in here: on_initdialog finds it in the palette and
// so never looks for it among the custom slots, where it means a free one.
constexpr palette_entry palette[40] = {
    {0, 0, 0, u"colorBlack"},           {153, 51, 0, u"colorBrown"},         {51, 51, 0, u"colorOlive"},
    {0, 51, 0, u"colorDarkGreen"},      {0, 51, 102, u"colorDarkTeal"},      {0, 0, 128, u"colorDarkBlue"},
    {51, 51, 153, u"colorIndigo"},      {51, 51, 51, u"colorGray80"},        {128, 0, 0, u"colorDarkRed"},
    {255, 102, 0, u"colorOrange"},      {128, 128, 0, u"colorDarkYellow"},   {0, 128, 0, u"colorGreen"},
    {0, 128, 128, u"colorTeal"},        {0, 0, 255, u"colorBlue"},           {102, 102, 153, u"colorBlueGray"},
    {128, 128, 128, u"colorGray50"},    {255, 0, 0, u"colorRed"},            {255, 153, 0, u"colorLightOrange"},
    {153, 204, 0, u"colorLime"},        {51, 153, 102, u"colorSeaGreen"},    {51, 204, 204, u"colorAqua"},
    {51, 102, 255, u"colorLightBlue"},  {128, 0, 128, u"colorViolet"},       {150, 150, 150, u"colorGray40"},
    {255, 0, 255, u"colorPink"},        {255, 204, 0, u"colorGold"},         {255, 255, 0, u"colorYellow"},
    {0, 255, 0, u"colorBrightGreen"},   {0, 255, 255, u"colorTurquoise"},    {0, 204, 255, u"colorSkyBlue"},
    {153, 51, 102, u"colorPlum"},       {192, 192, 192, u"colorGray25"},     {255, 153, 204, u"colorRose"},
    {255, 204, 153, u"colorTan"},       {255, 255, 153, u"colorLightYellow"}, {204, 255, 204, u"colorLightGreen"},
    {204, 255, 255, u"colorLightTurquoise"}, {153, 204, 255, u"colorPaleBlue"}, {204, 153, 255, u"colorLavender"},
    {255, 255, 255, u"colorWhite"},
};

constexpr COLORREF FREE_SLOT = 0xFFFFFF;
// RGB leaves the top byte zero, so this can't equal a colour built by it, white (0x00FFFFFF)
// included.
constexpr COLORREF NO_COLOR = 0xFFFFFFFF;

std::u16string text_of(const char16_t* key) { return keloview_text_by_key(key); }

std::u16string ascii(const char* s) { return std::u16string(s, s + std::char_traits<char>::length(s)); }

// Per channel, half and half, the fraction dropped.
COLORREF mix_colors(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

RECT shrink(RECT r, int by) { return {r.left + by, r.top + by, r.right - by, r.bottom - by}; }

// Right and bottom edges are outside, so neighbours don't overlap: x = 22 ends the first column (4
// to 22) and belongs to the second.
bool inside(const RECT& r, const POINT& p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

// (100 - t) x 2.55 rounded half up, in integers: in doubles 2.55 is a hair
// short and 50 % would give 127, so alpha 128 would not come back as 128.
int alpha_of(int transparency) { return ((100 - transparency) * 255 + 50) / 100; }

}  // namespace

COLORREF palette_color(int item) {
  if (item < 0 || item >= 40) return NO_COLOR;
  return RGB(palette[item].r, palette[item].g, palette[item].b);
}

const char16_t* palette_color_key(int item) { return item >= 0 && item < 40 ? palette[item].key : nullptr; }

std::u16string get_color_name(COLORREF color, std::u16string& out) {
  for (int i = 0; i < 40; ++i)
    if (palette_color(i) == color) return out = text_of(palette[i].key);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%u, %u, %u", GetRValue(color), GetGValue(color), GetBValue(color));
  return out = ascii(buf);
}

// The pointer aims at the shared array, not at a copy. Setting m_custColors to null before
// on_initdialog drops the custom rows.
CKeloColorPickerDialog::CKeloColorPickerDialog(const POINT& at, wxWindow* owner)
    : CKeloPropertyPanel(at, owner), m_custColors(CKeloColorPicker::m_cust_colors) {}

CKeloColorPickerDialog::CKeloColorPickerDialog(const RECT& rect, wxWindow* owner, int alignment)
    : CKeloPropertyPanel(rect, alignment, owner), m_custColors(CKeloColorPicker::m_cust_colors) {}

// The body runs before m_slider and the base panel are destroyed, so the slider is already
// detached by then.
CKeloColorPickerDialog::~CKeloColorPickerDialog() { m_slider.Detach(); }

// Cells are 18 pixels square behind a margin of 4, eight to a row. Item 10 is column 2, row 1:
// left 2 * 18 + 4 = 40, top 22. A no-selection button takes the top row and moves the rest down by
// 18. An unknown item gets an empty rectangle, which contains no point.
RECT CKeloColorPickerDialog::item_rect(int item) const {
  const int shift = m_hasNoSelect ? 18 : 0;
  RECT r;
  if (item >= 0 && item < 40) {
    const int left = (item % 8) * 18 + 4, top = (item / 8) * 18 + 4;
    r = {left, top, left + 18, top + 18};
  } else if (item == COLOR_ITEM_OTHER) {
    r = {4, 94, 148, 112};
  } else if (item >= COLOR_ITEM_CUSTOM && item < COLOR_ITEM_CUSTOM + 16) {
    // Item 41 falls in row 6, top 112, right below the other-colour button; item 49 starts row 7,
    // top 130.
    const int left = ((item - 41) % 8) * 18 + 4, top = ((item - 41) / 8 + 6) * 18 + 4;
    r = {left, top, left + 18, top + 18};
  } else if (item == COLOR_ITEM_NO_SELECT) {
    return {4, 4, 148, 22};
  } else if (item == COLOR_ITEM_SLIDER) {
    // The integer division counts the custom rows: 57 items give 18 / 8 = 2 and top 166, 41 items
    // give 0 and top 130. Both leave 18 pixels above for the label.
    const int top = (m_itemCount - 39) / 8 * 18 + 130;
    r = {4, top, 148, top + 18};
  } else {
    return {};
  }
  r.top += shift;
  r.bottom += shift;
  return r;
}

// Custom cells can be hit only once on_initdialog has raised m_itemCount to 57; -1 stands for no
// item, as on the margin.
int CKeloColorPickerDialog::hit_test(const POINT& p) const {
  for (int i = 0; i < m_itemCount; ++i)
    if (inside(item_rect(i), p)) return i;
  if (m_hasNoSelect && inside(item_rect(COLOR_ITEM_NO_SELECT), p)) return COLOR_ITEM_NO_SELECT;
  if (m_hasSlider && inside(item_rect(COLOR_ITEM_SLIDER), p)) return COLOR_ITEM_SLIDER;
  return -1;
}

// The other-colour button ends at 112, and a margin of 4 makes 116. The extras are two custom rows
// (36), the no-selection row (18), and label, slider and margin (40). It tests m_custColors
// because m_itemCount may not be raised yet.
SIZE CKeloColorPickerDialog::calc_win_size() {
  const int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  int height = 116 + fy;
  if (m_custColors) height += 36;
  if (m_hasNoSelect) height += 18;
  if (m_hasSlider) height += 40;
  return {152 + 2 * fx, height};
}

COLORREF CKeloColorPickerDialog::item_color(int item) const {
  if (item >= 0 && item < 40) return palette_color(item);
  if (item >= COLOR_ITEM_CUSTOM && item < COLOR_ITEM_CUSTOM + 16 && m_custColors) return m_custColors[item - 41];
  return NO_COLOR;
}

// Searches the palette, then the custom slots, then takes a free slot; each loop stops once
// m_selected is set. If other colours fill all 16 slots, nothing is selected and m_color still
// holds the colour.
void CKeloColorPickerDialog::on_initdialog() {
  const COLORREF wanted = RGB(m_color.r, m_color.g, m_color.b);
  m_selected = -1;
  if (m_hasNoSelect && m_noSelection) {
    m_selected = COLOR_ITEM_NO_SELECT;
  } else {
    for (int i = 0; i < 40 && m_selected < 0; ++i)
      if (palette_color(i) == wanted) m_selected = i;
    if (m_selected < 0 && m_custColors) {
      for (int i = 0; i < 16 && m_selected < 0; ++i)
        if (m_custColors[i] == wanted) m_selected = COLOR_ITEM_CUSTOM + i;
      // Not remembered yet: it takes the first free slot, if any.
      for (int i = 0; i < 16 && m_selected < 0; ++i)
        if (m_custColors[i] == FREE_SLOT) {
          m_custColors[i] = wanted;
          m_selected = COLOR_ITEM_CUSTOM + i;
        }
    }
  }
  // Must precede the slider's creation, whose rectangle depends on the item count.
  if (m_custColors) m_itemCount = 57;
  if (m_hasSlider) {
    // Alpha to a rounded percentage: 128 gives about 50.7 after adding 0.5, cut to 50, so the
    // transparency is 50.
    m_transparency = 100 - static_cast<int>(m_color.a * 0.39215686274509803 + 0.5);
    m_initialTransparency = m_transparency;
    if (surface() && m_slider.create(item_rect(COLOR_ITEM_SLIDER), surface(), COLOR_SLIDER_ID)) {
      m_slider.set_gripper_count(1);
      m_slider.set_all_range(0, 100);
      m_slider.set_range(0, 0, 100, 1);
      m_slider.set_pos(0, m_transparency);
      m_slider.set_back_color(GetSysColor(COLOR_MENU));
    }
  }
}

// Accepts -1 for no item, so callers can pass old and new states unchecked.
void CKeloColorPickerDialog::repaint(int item) {
  if (item < 0 || !surface()) return;
  const RECT r = item_rect(item);
  invalidate(&r);
}

void CKeloColorPickerDialog::on_lbuttondown(UINT flags, const POINT& point) {
  const int item = hit_test(point);
  if (item == COLOR_ITEM_SLIDER) {
    if (m_slider.GetSafeHwnd()) {
      const RECT r = item_rect(COLOR_ITEM_SLIDER);
      // The point is made relative to the slider's corner, and the mask keeps each coordinate
      // within its 16 bits.
      m_slider.SendMessage(WM_LBUTTONDOWN, flags, MAKELPARAM(static_cast<unsigned>(point.x - r.left) & 0xFFFF,
                                                             static_cast<unsigned>(point.y - r.top) & 0xFFFF));
    }
    return;
  }
  // m_pressedOn keeps where the press began until the release; m_pressed is what is drawn as
  // pressed and follows the pointer.
  m_pressedOn = item;
  if (item != m_pressed) {
    const int old = m_pressed;
    m_pressed = item;
    repaint(old);
    repaint(item);
  }
}

void CKeloColorPickerDialog::on_mousemove(UINT, const POINT& point) {
  const int item = hit_test(point);
  if (item != m_hot) {
    const int old = m_hot;
    m_hot = item;
    repaint(old);
    repaint(item);
    show_tooltip(item);
  }
  // Dragging off the item where the press began, say 5, sets m_pressed to -1; coming back sets it
  // to 5 again.
  const int pressed = (m_pressedOn >= 0 && item == m_pressedOn) ? item : -1;
  if (m_pressedOn >= 0 && pressed != m_pressed) {
    const int old = m_pressed;
    m_pressed = pressed;
    repaint(old);
    repaint(pressed);
  }
}

// A click counts only if the release hits the item the press began on. The press state is cleared
// either way, and before the system colour dialog opens, so no button stays drawn as pressed
// behind it.
void CKeloColorPickerDialog::on_lbuttonup(UINT, const POINT& point) {
  const int item = hit_test(point);
  const int previous = m_selected;
  const bool released_on_press = item >= 0 && item == m_pressedOn;
  if (released_on_press) {
    m_selected = item == COLOR_ITEM_OTHER ? -1 : item;
    repaint(previous);
  }
  const int old_pressed = m_pressed;
  m_pressed = -1;
  m_pressedOn = -1;
  repaint(old_pressed);
  if (!released_on_press || item == COLOR_ITEM_SLIDER) return;
  m_noSelection = false;
  COLORREF chosen = NO_COLOR;
  if (item == COLOR_ITEM_OTHER) {
    // Uses previous because m_selected is already -1 here; if that item has no colour, the dialog
    // starts from m_color.
    COLORREF c = item_color(previous);
    if (c == NO_COLOR) c = RGB(m_color.r, m_color.g, m_color.b);
    if (!choose_other_color(c)) {
      m_selected = previous;
      repaint(previous);
      return;
    }
    chosen = c;
  } else if (item == COLOR_ITEM_NO_SELECT) {
    // chosen stays NO_COLOR, so m_color keeps its old value beside the flag.
    m_noSelection = true;
  } else {
    chosen = item_color(item);
  }
  if (chosen != NO_COLOR) {
    m_color.r = static_cast<std::uint8_t>(GetRValue(chosen));
    m_color.g = static_cast<std::uint8_t>(GetGValue(chosen));
    m_color.b = static_cast<std::uint8_t>(GetBValue(chosen));
    m_color.a = static_cast<std::uint8_t>(m_hasSlider ? alpha_of(m_transparency) : 255);
  }
  end(IDOK);
}

// Compares percentages because several alphas share one: 127 and 128 both show as 50 and would
// come back as 128. An untouched slider thus leaves m_color.a exactly as given.
void CKeloColorPickerDialog::lbuttondown_end(UINT, const POINT&) {
  if (m_hasSlider && m_transparency != m_initialTransparency) {
    m_color.a = static_cast<std::uint8_t>(alpha_of(m_transparency));
    end(IDOK);
  } else {
    end(IDCANCEL);
  }
}

void CKeloColorPickerDialog::OnCancel() {
  m_result = IDCANCEL;
  CKeloPropertyPanel::OnCancel();
}

void CKeloColorPickerDialog::end(int result) {
  m_result = result;
  // Without a window, only the result is recorded.
  if (GetWxWindow()) EndDialog(result);
}

void CKeloColorPickerDialog::on_slider_changed(int gripper, int position) {
  if (gripper != 0) return;
  m_transparency = position;
  const RECT label = item_rect(COLOR_ITEM_SLIDER);
  // Only the right half of the label row, where the percentage is drawn, needs repainting.
  const RECT right{76, label.top - 18, 148, label.top};
  invalidate(&right);
}

LRESULT CKeloColorPickerDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The slider's moves, handed on by the surface it lives on.
  if (msg == WM_NOTIFY) {
    const auto* h = reinterpret_cast<const NMHDR*>(lParam);
    if (h && h->idFrom == static_cast<std::uintptr_t>(COLOR_SLIDER_ID)) {
      if (h->code == CKeloSliderCtrl::notify_changed) {
        const auto* rec = reinterpret_cast<const NMKELOSLIDER*>(lParam);
        on_slider_changed(static_cast<int>(rec->gripper), rec->position);
      }
      // Other codes from the slider end here too and don't reach the base class.
      return 0;
    }
  }
  return CKeloPropertyPanel::WindowProc(msg, wParam, lParam);
}

// The custom slots are handed to the dialog and read back only after OK, so a cancel leaves both
// the array and color unchanged.
bool CKeloColorPickerDialog::choose_other_color(COLORREF& color) {
  wxColourData data;
  data.SetChooseFull(true);
  data.SetColour(wxColour(GetRValue(color), GetGValue(color), GetBValue(color)));
  if (m_custColors)
    for (int i = 0; i < 16; ++i)
      data.SetCustomColour(i, wxColour(GetRValue(m_custColors[i]), GetGValue(m_custColors[i]), GetBValue(m_custColors[i])));
  wxColourDialog dialog(GetWxWindow(), &data);
  if (dialog.ShowModal() != wxID_OK) return false;
  const wxColourData& out = dialog.GetColourData();
  if (m_custColors)
    for (int i = 0; i < 16; ++i) {
      const wxColour c = out.GetCustomColour(i);
      if (c.IsOk()) m_custColors[i] = RGB(c.Red(), c.Green(), c.Blue());
    }
  const wxColour c = out.GetColour();
  color = RGB(c.Red(), c.Green(), c.Blue());
  return true;
}

// The toolkit's own tooltip over the surface, as the standard tooltip
// control shows a tool's text.
void CKeloColorPickerDialog::show_tooltip(int item) {
  wxWindow* s = window_of(surface());
  if (!s) return;
  const std::u16string text = tooltip_text(item);
  if (text.empty()) {
    // Without this, the text of the item just left would stay.
    s->UnsetToolTip();
    return;
  }
  wxString wx;
  for (char16_t c : text) wx += wxUniChar(static_cast<unsigned>(c));
  s->SetToolTip(wx);
}

std::u16string CKeloColorPickerDialog::tooltip_text(int item) const {
  if (item >= 0 && item < 40) return text_of(palette[item].key);
  if (item == COLOR_ITEM_OTHER) return text_of(u"anotherColor");
  if (item >= COLOR_ITEM_CUSTOM && item < m_itemCount) return text_of(u"recentColor");
  if (item == COLOR_ITEM_NO_SELECT) return text_of(u"noSelect");
  return {};
}

void CKeloColorPickerDialog::draw_button(CDC& dc, int item) const {
  const RECT r = item_rect(item);
  const bool selected = m_selected == item, pressed = m_pressed == item, hot = m_hot == item;
  // Menu-button look: filled when checked or pressed, highlighted when hot.
  if (selected || pressed) {
    dc.FillSolidRect(r, GetSysColor(pressed ? COLOR_BTNSHADOW : COLOR_BTNFACE));
    dc.Draw3dRect(r, GetSysColor(COLOR_BTNSHADOW), GetSysColor(COLOR_BTNHIGHLIGHT));
  }
  if (hot) {
    // One pixel in, so the edge of a selected or pressed button stays visible.
    dc.FillSolidRect(shrink(r, 1), GetSysColor(COLOR_MENUHILIGHT));
    dc.SetTextColor(GetSysColor(COLOR_HIGHLIGHTTEXT));
  } else {
    dc.SetTextColor(GetSysColor(COLOR_MENUTEXT));
  }
  dc.SetBkMode(TRANSPARENT);
  RECT text = r;
  dc.DrawText(text_of(item == COLOR_ITEM_OTHER ? u"anotherColor" : u"noSelect"), &text,
              DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CKeloColorPickerDialog::draw_cell(CDC& dc, int item) const {
  RECT r = shrink(item_rect(item), 1);
  const COLORREF highlight = GetSysColor(COLOR_MENUHILIGHT);
  // Each call paints a ring and shrinks r, so whatever follows goes inside it. From the 16 pixels
  // left of the cell, a selected one is filled 12 wide, any other 14.
  auto frame = [&](COLORREF c) {
    CBrush brush;
    brush.CreateSolidBrush(c);
    dc.FrameRect(r, &brush);
    r = shrink(r, 1);
  };
  if (m_selected == item) {
    const bool hot = m_hot == item;
    // Read as 0x00BBGGRR, the outer ring is red 239, green 72, blue 16. When hot, both rings are
    // blended with the highlight, so the cell shows both states.
    frame(hot ? mix_colors(0x1048EF, highlight) : 0x1048EF);
    frame(hot ? mix_colors(0x94E2E1, highlight) : 0x94E2E1);
  } else if (m_hot == item) {
    frame(highlight);
  } else {
    frame(GetSysColor(COLOR_BTNSHADOW));
  }
  const COLORREF c = item_color(item);
  if (c != NO_COLOR) dc.FillSolidRect(r, c);
}

void CKeloColorPickerDialog::on_paint(CDC& dc) {
  if (m_hasNoSelect) draw_button(dc, COLOR_ITEM_NO_SELECT);
  for (int i = 0; i < m_itemCount; ++i) {
    if (i == COLOR_ITEM_OTHER)
      draw_button(dc, i);
    else
      draw_cell(dc, i);
  }
  if (m_hasSlider) {
    const RECT slider = item_rect(COLOR_ITEM_SLIDER);
    // Caption and percentage share the row above the slider, aligned left and right.
    RECT label{4, slider.top - 18, 148, slider.top};
    dc.SetTextColor(GetSysColor(COLOR_BTNTEXT));
    dc.SetBkMode(TRANSPARENT);
    dc.DrawText(text_of(u"transparency"), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    char buf[16];
    std::snprintf(buf, sizeof buf, "%d%%", m_transparency);
    label = {4, slider.top - 18, 148, slider.top};
    dc.DrawText(ascii(buf), &label, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
  }
}

}  // namespace Kelo
