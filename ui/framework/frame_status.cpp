/*
 * Keeps the main frame's message and idle texts and shows them, the key indicators and a progress
 * gauge in a toolkit status bar. Text changes are stored first and reach the bar only if it
 * exists; create then shows the message stored so far. CKeloProtectIdleMessage saves the idle text
 * and protection flag of the main frame's status on entry and writes them back on exit, and
 * UpdateIdleMessage obeys that flag.
 */
#include "ui/framework/frame_status.h"

#include <wx/frame.h>
#include <wx/gauge.h>
#include <wx/statusbr.h>
#include <wx/utils.h>

#include "ui/framework/frame_wnd.h"

namespace Kelo {

namespace {

wxString to_wx(const CKeloString& text) {
  wxString s;
  const char16_t* p = text.GetString();
  for (int i = 0; i < text.GetLength(); ++i) {
    unsigned c = p[i];
    // A surrogate pair joins into one character and ++i skips its second half: D83D DE00 gives
    // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. An unpaired half is passed on as it is.
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.GetLength() && p[i + 1] >= 0xDC00 && p[i + 1] < 0xE000)
      c = 0x10000 + ((c - 0xD800) << 10) + (p[++i] - 0xDC00);
    s += wxUniChar(c);
  }
  return s;
}

// The panes: the message, then the caps, num and scroll indicators.
constexpr int pane_count = 4;
const wxString indicator_texts[] = {"CAP", "NUM", "SCRL"};
const wxKeyCode indicator_keys[] = {WXK_CAPITAL, WXK_NUMLOCK, WXK_SCROLL};
constexpr int progress_width = 200, progress_height = 10, progress_gap = 16;

}  // namespace

frame_status::frame_status() : m_idleText(u"Ready") {}

frame_status::~frame_status() = default;

wxStatusBar* frame_status::bar() const { return dynamic_cast<wxStatusBar*>(kwin::window_of(m_bar)); }

bool frame_status::create(wxFrame* frame) {
  if (!frame) return false;
  wxStatusBar* bar = frame->CreateStatusBar(pane_count, wxSTB_DEFAULT_STYLE, CKeloFrameWnd::status_bar_id);
  if (!bar) return false;
  // A width of -1 lets the message pane take what the fixed panes leave. Pane i shows indicator i
  // - 1, as pane 0 is the message.
  int widths[pane_count] = {-1, 0, 0, 0};
  for (int i = 1; i < pane_count; ++i) widths[i] = bar->GetTextExtent(indicator_texts[i - 1]).x + 12;
  bar->SetStatusWidths(pane_count, widths);
  m_bar = kwin::handle_of(bar);
  auto* gauge = new wxGauge(bar, 0, 100, wxPoint(0, 0), wxSize(progress_width, progress_height),
                            wxGA_HORIZONTAL | wxGA_SMOOTH);
  gauge->Hide();
  m_progress.Attach(gauge);
  m_progress.SetRange(0, 100);
  m_progress.SetStep(10);
  bar->SetStatusText(to_wx(m_message), 0);
  return true;
}

void frame_status::SetMessageText(const CKeloString& text) {
  m_message = text;
  if (wxStatusBar* b = bar()) b->SetStatusText(to_wx(text), 0);
}

void frame_status::UpdateIdleMessage() {
  if (!m_protected) SetMessageText(m_idleText);
}

void frame_status::update_indicators() {
  wxStatusBar* b = bar();
  if (!b) return;
  for (int i = 1; i < pane_count; ++i) {
    const wxString text = wxGetKeyState(indicator_keys[i - 1]) ? indicator_texts[i - 1] : wxString();
    // This runs at idle time, so a pane is written only when its text differs, which avoids
    // needless repaints.
    if (b->GetStatusText(i) != text) b->SetStatusText(text, i);
  }
}

bool frame_status::progress_shown() const {
  const wxWindow* gauge = m_progress.GetWxWindow();
  return gauge && gauge->IsShown();
}

bool frame_status::ProgressBegin(const CKeloString& text, int range) {
  wxWindow* gauge = m_progress.GetWxWindow();
  wxStatusBar* b = bar();
  if (!gauge || !b) return false;
  // Right of the text, in the middle of the message pane.
  wxRect pane;
  b->GetFieldRect(0, pane);
  const int x = b->GetTextExtent(to_wx(text)).x + progress_gap;
  // Centred on the pane's height: y 2 and height 20 give 2 + 10 - 5 = 7.
  gauge->SetSize(x, pane.y + pane.height / 2 - progress_height / 2, progress_width, progress_height);
  // Range and position are reset while the gauge is still hidden, so the last run's position does
  // not show.
  m_progress.SetRange(0, range);
  m_progress.SetPos(0);
  gauge->Show();
  gauge->Update();
  SetMessageText(text);
  return true;
}

bool frame_status::ProgressEnd() {
  wxWindow* gauge = m_progress.GetWxWindow();
  if (!gauge) return false;
  gauge->Hide();
  // Within a protecting scope this changes nothing, and the progress text stays until the
  // outermost scope ends.
  UpdateIdleMessage();
  return true;
}

bool frame_status::ProgressSetPos(int pos) {
  if (!m_progress) return false;
  m_progress.SetPos(pos);
  return true;
}

bool frame_status::ProgressSetRange(int range) {
  if (!m_progress) return false;
  m_progress.SetRange(0, range);
  m_progress.SetPos(0);
  if (wxWindow* gauge = m_progress.GetWxWindow()) gauge->Update();
  return true;
}

CKeloProtectIdleMessage::CKeloProtectIdleMessage(const char16_t*) {
  if (CKeloFrameWnd* frame = main_frame()) {
    m_savedText = frame->status().idle_text();
    m_savedProtected = frame->status().idle_protected();
    frame->status().set_idle_protected(true);
  }
}

CKeloProtectIdleMessage::~CKeloProtectIdleMessage() {
  CKeloFrameWnd* frame = main_frame();
  if (!frame) return;
  frame_status& status = frame->status();
  // An idle text set inside the scope is replaced here, so it lasts no longer than the scope.
  status.set_idle_text(m_savedText);
  status.set_idle_protected(m_savedProtected);
  if (!m_savedProtected) status.SetMessageText(m_savedText);
}

void CKeloProtectIdleMessage::SetIdleText(const CKeloString& text) {
  if (CKeloFrameWnd* frame = main_frame()) frame->status().set_idle_text(text);
}

}  // namespace Kelo
