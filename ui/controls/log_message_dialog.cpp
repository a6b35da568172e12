/*
 * Shows the entries of a log buffer in a virtual list: OnInitDialog gives the list only a row
 * count, and WindowProc supplies text and icon when the list asks for a row. The list receives
 * pointers into the buffer's strings, so the buffer must outlive the dialog and stay unchanged
 * while it is shown. OnInitDialog also turns the button mask into captions and m_results, from
 * which OnCommand takes the value that ends the dialog.
 */
#include "ui/controls/log_message_dialog.h"

#include <wx/window.h>

#include <algorithm>
#include <unordered_map>
#include <utility>
#include <vector>

#include "platform/ui/dc.h"
#include "platform/ui/window_ops.h"
#include "ui/base/app_identity.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dialog_keys.h"
#include "ui/controls/log_buffer.h"

namespace Kelo {

using namespace kwin;

namespace {

std::u16string std16(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

// Ties one bit of the button mask to its caption's text id and to the dialog result.
struct button_row {
  UINT bit;
  unsigned text;
  int result;
};
// Walked in this order: the first used bit takes the first button.
constexpr button_row button_table[] = {
    {CKeloLogBuffer::button_ignore, CLogMessageDialog::text_ignore, IDIGNORE},
    {CKeloLogBuffer::button_ok, CLogMessageDialog::text_ok, IDOK},
};

}  // namespace

const CKeloLayoutMgr::LayoutData CLogMessageDialog::m_layoutData[] = {
    {IDC_LIST, 15},
    {IDC_BUTTON1, 10},
    {IDC_BUTTON2, 10},
    {CKeloLayoutMgr::END_ID, 0},
};
const CKeloLayoutMgr::LayoutInfo CLogMessageDialog::m_layoutInfo = {m_layoutData, &CKeloDialog::m_layoutInfo};

// A mask of 0 is replaced by button_ok; otherwise no row of button_table would match and both
// buttons would be hidden.
CLogMessageDialog::CLogMessageDialog(CKeloLogBuffer* buffer, UINT buttons, wxWindow* parent)
    : CKeloDialog(IDD, parent, true), m_buttons(buttons ? buttons : CKeloLogBuffer::button_ok), m_buffer(buffer) {}

CLogMessageDialog::~CLogMessageDialog() = default;

const CKeloLayoutMgr::LayoutInfo& CLogMessageDialog::GetLayoutInfo() const { return m_layoutInfo; }

void CLogMessageDialog::DoDataExchange(CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  // The list is attached only while it has no window, so a repeated data exchange does not
  // subclass it twice.
  if (!m_list.GetSafeHwnd() || !m_list) m_list.SubclassDlgItem(IDC_LIST, *this);
}

int CLogMessageDialog::WidestText(CDC& dc, const CKeloLogBuffer& buffer) {
  // Measuring every text costs too much for long logs. The sum of cached
  // per-character advances is within a little of each text's width, so the
  // texts are measured widest estimate first until no later one can be
  // wider (at most a few hundred; beyond that the estimate stands).
  std::unordered_map<char16_t, int> advance;
  const auto& entries = buffer.Entries();
  std::vector<std::pair<int, std::size_t>> order(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    int w = 0;
    for (char16_t c : entries[i].text) {
      auto it = advance.find(c);
      // Each distinct character is measured once and then read from the map, so the cost depends
      // on the characters in use, not on the length of the log.
      if (it == advance.end()) it = advance.emplace(c, dc.GetTextExtent(std::u16string(1, c)).cx).first;
      w += it->second;
    }
    order[i] = {w, i};
  }
  std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
  constexpr std::size_t max_measured = 256;
  int widest = 0;
  for (std::size_t k = 0; k < order.size(); ++k) {
    // The margin is 2 percent plus 4 pixels. An estimate of 300 gives 10, so once some text has
    // measured 320, 310 < 320 ends the search; later estimates are no larger, so they could not
    // pass either.
    const int margin = order[k].first / 50 + 4;
    if (order[k].first + margin < widest) break;
    if (k == max_measured) return std::max(widest, order[k].first + margin);
    widest = std::max(widest, static_cast<int>(dc.GetTextExtent(entries[order[k].second].text).cx));
  }
  return widest;
}

bool CLogMessageDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  resource_mgr& res = keloview_resources();
  int next = 0;
  // With both bits set, Ignore takes IDC_BUTTON1 and OK takes IDC_BUTTON2; with button_ok alone,
  // OK moves up to IDC_BUTTON1.
  for (const button_row& row : button_table) {
    if (!(m_buttons & row.bit) || next >= 2) continue;
    SetDlgItemText(static_cast<int>(IDC_BUTTON1) + next, std16(res.getString(row.text)));
    m_results[next] = row.result;
    ++next;
  }
  // A result still at -1 marks a button that no row claimed.
  for (int i = 0; i < 2; ++i)
    if (m_results[i] == -1)
      if (wxWindow* w = window_of(GetDlgItem(static_cast<int>(IDC_BUTTON1) + i))) w->Hide();
  // The last button filled becomes the default, so with both in use it is OK, not Ignore.
  if (next > 0) SetDefaultButton(GetSafeHwnd(), IDC_BUTTON1 + static_cast<UINT>(next - 1));
  SetWindowText(KeloAppName());

  if (!m_list) m_list.SubclassDlgItem(IDC_LIST, *this);
  m_list.SetExtendedStyle(LVS_EX_DOUBLEBUFFER | LVS_EX_INFOTIP | LVS_EX_FULLROWSELECT | LVS_EX_GRIDLINES);
  const RECT client = m_list.GetClientRect();
  m_list.InsertColumn(0, u"", LVCFMT_LEFT, client.width(), 0);
  m_list.SetImageList(&KeloAppSmallIcons(), LVSIL_SMALL);
  const int count = m_buffer ? static_cast<int>(m_buffer->Entries().size()) : 0;
  m_list.SetItemCount(count);

  int width = client.width();
  if (m_buffer && count > 0) {
    CDC dc;
    if (const CFont* f = m_list.GetFont()) dc.SelectObject(const_cast<CFont*>(f));
    // The icon's offset counts with the text, so that short messages keep
    // the column at the list's width (no horizontal scrolling).
    int text = WidestText(dc, *m_buffer) + 8;
    RECT label;
    // The label's left edge is relative to the visible area; adding the scroll position turns it
    // into the offset from the start of the row.
    if (m_list.GetItemRect(0, &label, LVIR_LABEL)) text += label.left + m_list.GetScrollPosX();
    width = std::max(text, client.width());
  }
  m_list.SetColumnWidth(0, width);
  return true;
}

bool CLogMessageDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const unsigned id = LOWORD(wParam);
  // This relies on the two button ids being consecutive: 3124 and 3125 become indexes 0 and 1 of
  // m_results.
  if (id >= IDC_BUTTON1 && id <= IDC_BUTTON2) {
    const int result = m_results[id - IDC_BUTTON1];
    if (result != -1) EndDialog(result);
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

LRESULT CLogMessageDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_NOTIFY && lParam) {
    auto* h = reinterpret_cast<NMHDR*>(lParam);
    if (h->idFrom == IDC_LIST && h->code == LVN_GETDISPINFOW) {
      auto* d = reinterpret_cast<NMLVDISPINFO*>(h);
      // A row outside the buffer gets no data, and the notification still counts as answered.
      if (m_buffer && d->item.iItem >= 0 && static_cast<std::size_t>(d->item.iItem) < m_buffer->Entries().size()) {
        const CKeloLogBuffer::LogData& e = m_buffer->Entries()[static_cast<std::size_t>(d->item.iItem)];
        if (d->item.mask & LVIF_TEXT) d->item.pszText = e.text.c_str();
        if (d->item.mask & LVIF_IMAGE) {
          // log_info has the same value as log_warning, so warnings get their icon from the second
          // branch.
          if (e.type == CKeloLogBuffer::log_error) d->item.iImage = app_icon_log_error;
          else if (e.type == CKeloLogBuffer::log_info) d->item.iImage = app_icon_log_info;
        }
      }
      return 0;
    }
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace Kelo
