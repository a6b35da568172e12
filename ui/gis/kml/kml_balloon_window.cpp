/*
 * Shows a balloon page in a borderless rounded window, with a second, triangular window as its
 * foot. CBalloonDialog::Open closes the previous balloon, takes charge of the page file and
 * creates the frame, whose load measures the page, places the window and shows it. The frame draws
 * the close box, moves and resizes by mouse, and asks the dialog to close it. Dialog and frame
 * point at each other: whichever goes first cuts the tie, and window_gone deletes the page file.
 * Clicked links run through OnLink, to the handler first and then to the shell.
 */
#include "ui/gis/kml/kml_balloon_window.h"

#include <wx/dcclient.h>
#include <wx/display.h>
#include <wx/filename.h>
#include <wx/file.h>
#include <wx/filesys.h>
#include <wx/frame.h>
#include <wx/html/htmlcell.h>
#include <wx/html/htmlwin.h>
#include <wx/html/winpars.h>
#include <wx/region.h>
#include <wx/timer.h>

#include <cmath>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"
#include "ui/gis/kml/kml_balloon.h"
#include "ui/gis/kml/kml_balloon_layout.h"

namespace Kelo {
namespace {

constexpr unsigned k_window_exclamation = 0x30;  // MB_ICONEXCLAMATION
constexpr int k_window_corner = 20;               // rounded corners of 20 x 20
constexpr int k_close_check_ms = 250;

// Undoes the packing in Kml::show_balloon, which has red in the low byte.
wxColour colour_of(uint32_t colorref) {
  return wxColour(colorref & 0xFF, (colorref >> 8) & 0xFF, (colorref >> 16) & 0xFF);
}

CKeloString kelo_text(const wxString& s) { return from_utf8(s.utf8_str().data()); }

// Whether the address names nothing outside this machine: a file or a
// relative reference.
bool is_local(const wxString& url) {
  const int colon = url.Find(':');
  if (colon == wxNOT_FOUND) return true;
  const int stop = url.find_first_of("/?#");
  // A colon behind a slash, question mark or hash is part of a path, not the end of a scheme:
  // "images/a:b.png" is relative.
  if (stop != int(wxString::npos) && stop < colon) return true;
  return url.Left(colon).Lower() == "file";
}

// A rectangle with its corners cut by quarter ellipses of the given size.
wxRegion rounded_region(int w, int h, int d) {
  std::vector<wxPoint> pts;
  const double r = d / 2.0;
  auto arc = [&](double cx, double cy, double from) {
    // Seven points per corner, 15 degrees apart. The four arcs follow each other clockwise on the
    // screen, so that joining all points in order also draws the straight sides. With w 200 and d
    // 20 the first arc runs from 190, 0 to 200, 10.
    for (int k = 0; k <= 6; ++k) {
      const double a = (from + 90.0 * k / 6) * M_PI / 180;
      pts.emplace_back(int(std::lround(cx + r * std::cos(a))), int(std::lround(cy + r * std::sin(a))));
    }
  };
  arc(w - r, r, 270);
  arc(w - r, h - r, 0);
  arc(r, h - r, 90);
  arc(r, r, 180);
  return wxRegion(pts.size(), pts.data());
}

}  // namespace

// The balloon's own windows, named as the frame holds them.
namespace balloon_windows {

// The triangular pointer: its own shaped window of the balloon's colour.
class foot_window : public wxFrame {
 public:
  foot_window(wxWindow* owner, const wxColour& colour)
      : wxFrame(owner, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(1, 1),
                wxFRAME_SHAPED | wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT) {
    SetBackgroundColour(colour);
    Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
      wxPaintDC dc(this);
      dc.SetBackground(wxBrush(GetBackgroundColour()));
      dc.Clear();
    });
  }
  void set_points(const std::array<kwin::POINT, 3>& p) {
    // Called on every move and resize; without this test an unchanged foot would be hidden and
    // shown again each time.
    if (shown && p == points) return;
    points = p;
    shown = true;
    int left = p[0].x, top = p[0].y, right = p[0].x, bottom = p[0].y;
    for (const auto& q : p) {
      left = std::min(left, q.x);
      top = std::min(top, q.y);
      right = std::max(right, q.x);
      bottom = std::max(bottom, q.y);
    }
    wxPoint local[3];
    // A window's shape is given in its own coordinates, so the screen points are shifted by the
    // top left corner of their bounding box.
    for (int i = 0; i < 3; ++i) local[i] = wxPoint(p[i].x - left, p[i].y - top);
    Hide();
    // A flat triangle has no width or height, so each is kept at 1 or more.
    SetSize(left, top, std::max(right - left, 1), std::max(bottom - top, 1));
    SetShape(wxRegion(3, local));
    // The foot must not take the focus: it is a top-level window of its own, and
    // close_when_elsewhere would close the balloon for it.
    ShowWithoutActivating();
  }
  void clear() {
    shown = false;
    Hide();
  }
  std::array<kwin::POINT, 3> points{};
  bool shown = false;
};

// The view's own headings H4 and H6 are slanted, which Japanese text never
// is and a browser does not do: these are bold and upright, in the view's
// sizes for them.
class upright_headings : public wxHtmlWinTagHandler {
 public:
  wxString GetSupportedTags() override { return "H4,H6"; }
  bool HandleTag(const wxHtmlTag& tag) override {
    wxHtmlWinParser& p = *m_WParser;
    // The parser's whole font state is kept here and put back after the heading, so that headings
    // inside other formatting do not disturb it.
    const int size = p.GetFontSize(), bold = p.GetFontBold(), italic = p.GetFontItalic(),
              underlined = p.GetFontUnderlined(), fixed = p.GetFontFixed(), align = p.GetAlign();
    p.SetFontSize(tag.GetName() == "H4" ? 5 : 4);
    p.SetFontBold(true);
    p.SetFontItalic(false);
    p.SetFontUnderlined(false);
    p.SetFontFixed(false);
    wxHtmlContainerCell* c = p.GetContainer();
    // A container that already holds something is closed first, so the heading starts on a line of
    // its own.
    if (c->GetFirstChild()) {
      p.CloseContainer();
      p.OpenContainer();
      c = p.GetContainer();
    }
    c->SetAlign(tag);
    // A font cell sets the font for the cells after it; changing the parser's state alone would
    // not alter what is drawn.
    c->InsertCell(new wxHtmlFontCell(p.CreateCurrentFont()));
    c->SetIndent(p.GetCharHeight(), wxHTML_INDENT_TOP);
    p.SetAlign(c->GetAlignHor());
    ParseInner(tag);
    p.SetFontSize(size);
    p.SetFontBold(bold);
    p.SetFontItalic(italic);
    p.SetFontUnderlined(underlined);
    p.SetFontFixed(fixed);
    p.SetAlign(align);
    // Brings the earlier font back for the text that follows. Without this cell it would be drawn
    // in the heading's font.
    p.GetContainer()->InsertCell(new wxHtmlFontCell(p.CreateCurrentFont()));
    p.CloseContainer();
    p.OpenContainer();
    p.GetContainer()->SetIndent(p.GetCharHeight(), wxHTML_INDENT_TOP);
    // True tells the parser that the inner content has been parsed here already.
    return true;
  }
};

// The page: links go to the balloon; nothing is fetched from the web.
class page_view : public wxHtmlWindow {
 public:
  page_view(wxWindow* parent, CBalloonDialog* owner)
      : wxHtmlWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxHW_SCROLLBAR_AUTO | wxBORDER_NONE),
        m_owner(owner) {
    SetBorders(4);
    // Added after the view's own, so it is the one the tags meet.
    GetParser()->AddTagHandler(new upright_headings);
  }
  void OnLinkClicked(const wxHtmlLinkInfo& link) override {
    // The dialog clears m_owner when it lets the window go, so a click that still arrives before
    // deletion does nothing.
    if (m_owner) m_owner->OnLink(kelo_text(link.GetHref()).GetString());
  }
  wxHtmlOpeningStatus OnHTMLOpeningURL(wxHtmlURLType, const wxString& url, wxString*) const override {
    return is_local(url) ? wxHTML_OPEN : wxHTML_BLOCK;
  }
  // Shows the page file. This view reads no style sheets, so the page's
  // colours go onto a body element; relative images resolve beside the file.
  bool show(const pathname& page, const wxColour& text, const wxColour& background) {
    wxFile file;
    const wxString name(page.native().c_str(), wxConvUTF8);
    wxString content;
    if (!file.Open(name) || !file.ReadAll(&content, wxConvUTF8)) return false;
    m_FS->ChangePathTo(wxFileSystem::FileNameToURL(wxFileName(name)));
    const wxString body = wxString::Format("<body text=\"%s\" bgcolor=\"%s\">", text.GetAsString(wxC2S_HTML_SYNTAX),
                                           background.GetAsString(wxC2S_HTML_SYNTAX));
    // balloon_page writes its head before the balloon's text, so the first match is the page's
    // own. The 7 is the length of the end tag.
    const int head_end = content.Find("</head>");
    if (head_end != wxNOT_FOUND)
      content.insert(size_t(head_end) + 7, body);
    else
      content = body + content;
    SetHTMLBackgroundColour(background);
    return SetPage(content);
  }
  CBalloonDialog* m_owner;
};

}  // namespace balloon_windows

// Lives on the heap and is deleted by wxWidgets after Destroy, which may be later than the dialog
// drops it. In that time owner is null, and whatever uses it has to test it first.
struct CBalloonDialog::frame : public wxFrame {
  frame(CBalloonDialog* owner_, wxWindow* parent, kwin::POINT anchor_, bool at_point_, const wxColour& colour)
      : wxFrame(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxSize(200, 100),
                wxFRAME_SHAPED | wxBORDER_NONE | wxFRAME_NO_TASKBAR | wxFRAME_FLOAT_ON_PARENT),
        owner(owner_), anchor(anchor_), at_point(at_point_), close_timer(this) {
    SetBackgroundColour(colour);
    // on_paint fills the whole window itself, so no separate erasing is wanted.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    foot = new balloon_windows::foot_window(this, colour);  // goes with the balloon
    html = new balloon_windows::page_view(this, owner);
    html->SetBackgroundColour(colour);
    Bind(wxEVT_PAINT, &frame::on_paint, this);
    Bind(wxEVT_SIZE, &frame::on_size, this);
    // The foot is a window of its own and does not move along with this one.
    Bind(wxEVT_MOVE, [this](wxMoveEvent& e) {
      update_foot();
      e.Skip();
    });
    Bind(wxEVT_LEFT_DOWN, &frame::on_left_down, this);
    Bind(wxEVT_LEFT_UP, &frame::on_left_up, this);
    Bind(wxEVT_MOTION, &frame::on_motion, this);
    // wxWidgets requires a window that captures the mouse to handle the loss of it.
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) { cancel_mode(); });
    // The hook sees keys before the page view, which has the focus, so Escape works there too;
    // other keys are passed on.
    Bind(wxEVT_CHAR_HOOK, [this](wxKeyEvent& e) {
      if (e.GetKeyCode() == WXK_ESCAPE)
        close();
      else
        e.Skip();
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
      if (e.GetActive()) was_active = true;
      // Put off until the event is done, when the focus has had the chance to reach its new
      // window.
      if (!e.GetActive()) CallAfter([this] { close_when_elsewhere(); });
      e.Skip();
    });
    Bind(wxEVT_TIMER, [this](wxTimerEvent&) { close_when_elsewhere(); });
    // The timer repeats the check, because close_when_elsewhere does nothing when no window of the
    // program has the focus at that moment.
    close_timer.Start(k_close_check_ms);
  }

  ~frame() override {
    close_timer.Stop();
    if (HasCapture()) ReleaseMouse();
    // The owner is still set when the frame goes without the dialog's doing, for instance together
    // with its parent. The dialog must then forget its pointer and delete the page.
    if (owner) owner->window_gone();
  }

  bool load(const pathname& page, const wxColour& text) {
    if (!html->show(page, text, GetBackgroundColour())) return false;
    wxHtmlContainerCell* cell = html->GetInternalRepresentation();
    if (!cell) return false;
    // The natural width: laid out as wide as a balloon may be, the widest line.
    cell->Layout(1024);
    int natural = cell->GetMaxTotalWidth();
    // An empty page has no width of its own, so it gets 200.
    if (natural < 1) natural = 200;
    // Height depends on width, so the size is found in two rounds: this call, with no height,
    // settles the width, the page is laid out to fit it, and the next call adds the height that
    // came out.
    const kwin::SIZE size0 = balloon::window_size(natural, 0);
    cell->Layout(size0.cx - balloon::frame_width);
    const kwin::SIZE size = balloon::window_size(natural, cell->GetHeight());
    // The balloon is kept to the display that holds the anchor; an anchor on none of them falls
    // back to the first.
    int index = wxDisplay::GetFromPoint(wxPoint(anchor.x, anchor.y));
    if (index == wxNOT_FOUND) index = 0;
    const wxRect area = wxDisplay(unsigned(index)).GetClientArea();
    const kwin::RECT work{area.x, area.y, area.x + area.width, area.y + area.height};
    const kwin::RECT r = balloon::place(anchor, size, work);
    // update_foot does nothing before this point, so events during construction draw no foot at a
    // provisional place.
    placed = true;
    SetSize(r.left, r.top, r.right - r.left, r.bottom - r.top);
    layout_children();
    Show();
    Raise();
    html->SetFocus();
    update_foot();
    return true;
  }

  kwin::RECT rect() const {
    const wxRect r = GetScreenRect();
    return {r.x, r.y, r.x + r.width, r.y + r.height};
  }

  void layout_children() {
    const wxSize s = GetSize();
    if (s.x <= 0 || s.y <= 0) return;
    // A shape does not grow with its window, so it is cut anew for each size.
    SetShape(rounded_region(s.x, s.y, k_window_corner));
    html->SetSize(balloon::side_margin, balloon::header_height, std::max(s.x - balloon::frame_width, 1),
                  std::max(s.y - balloon::frame_height, 1));
    // The close box is placed by the window's width, so the header strip is repainted after a
    // resize.
    RefreshRect(wxRect(0, 0, s.x, balloon::header_height));
  }

  void update_foot() {
    // Size and move events may arrive before the foot exists.
    if (!foot || !placed) return;
    std::array<kwin::POINT, 3> points;
    // The foot is hidden when the balloon belongs to no point, and also when foot_points finds no
    // triangle for the present position.
    if (at_point && balloon::foot_points(rect(), anchor, points))
      foot->set_points(points);
    else
      foot->clear();
  }

  void on_size(wxSizeEvent& e) {
    const wxSize s = e.GetSize();
    if (s.x == 0 || s.y == 0) {
      if (foot) foot->clear();
      return;
    }
    layout_children();
    update_foot();
  }

  wxRect close_rect() const {
    const kwin::RECT b = balloon::close_box(GetClientSize().x);
    return wxRect(b.left, b.top, b.right - b.left, b.bottom - b.top);
  }

  void on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    dc.SetBackground(wxBrush(GetBackgroundColour()));
    dc.Clear();
    const wxRect box = close_rect();
    const wxColour silver(0xC0, 0xC0, 0xC0), gray(0x80, 0x80, 0x80);
    // Under the pointer the box looks raised, light at the top left and dark at the bottom right;
    // pressed, the two colours change places and it looks sunk.
    if (hot) {
      const wxColour& top_left = pressed ? gray : silver;
      const wxColour& bottom_right = pressed ? silver : gray;
      dc.SetPen(wxPen(top_left));
      dc.DrawLine(box.GetLeft(), box.GetBottom(), box.GetLeft(), box.GetTop());
      dc.DrawLine(box.GetLeft(), box.GetTop(), box.GetRight(), box.GetTop());
      dc.SetPen(wxPen(bottom_right));
      dc.DrawLine(box.GetRight(), box.GetTop(), box.GetRight(), box.GetBottom());
      // A line leaves out its end point, so it runs one further to cover the corner.
      dc.DrawLine(box.GetRight(), box.GetBottom(), box.GetLeft() - 1, box.GetBottom());
    }
    const int l = box.GetLeft(), t = box.GetTop(), r = box.GetRight(), b = box.GetBottom();
    // Draws the cross from the four corners inwards, each gray dot with a silver one below it. In
    // a box with edges 0 and 10 the columns are 3 and 7, 4 and 6, then 5, where the strokes meet.
    for (int k = 3; k <= 5; ++k) {
      const wxPoint corners[] = {{l + k, t + k}, {r - k, t + k}, {l + k, b - k}, {r - k, b - k}};
      for (const wxPoint& p : corners) {
        dc.SetPen(wxPen(gray));
        dc.DrawPoint(p);
        dc.SetPen(wxPen(silver));
        dc.DrawPoint(p.x, p.y + 1);
      }
    }
  }

  void set_hot(bool value) {
    if (hot == value) return;
    hot = value;
    const wxRect box = close_rect();
    Refresh(false, &box);
  }

  void on_left_down(wxMouseEvent& e) {
    const wxPoint at = e.GetPosition();
    if (close_rect().Contains(at)) {
      if (!HasCapture()) CaptureMouse();
      pressed = true;
      set_hot(true);
      const wxRect box = close_rect();
      // set_hot repaints only on a change. With the pointer already over the box it does nothing,
      // and the pressed look would not appear.
      Refresh(false, &box);
      return;
    }
    const wxPoint screen = ClientToScreen(at);
    drag_hit = balloon::hit_test(rect(), kwin::POINT{screen.x, screen.y});
    if (drag_hit == balloon::hit_client) {
      // Zero stands for no drag, and on_motion relies on it.
      drag_hit = 0;
      return;
    }
    drag_from = screen;
    // Each motion is worked out from this starting rectangle, not from the last one, so a drag
    // that ran into the size limit comes back exactly with the pointer.
    drag_rect = GetScreenRect();
    if (!HasCapture()) CaptureMouse();
  }

  void on_motion(wxMouseEvent& e) {
    const wxPoint at = e.GetPosition();
    if (drag_hit && e.LeftIsDown()) {
      // Screen coordinates are needed because the window itself moves under the pointer during a
      // drag.
      const wxPoint screen = ClientToScreen(at);
      const int dx = screen.x - drag_from.x, dy = screen.y - drag_from.y;
      wxRect r = drag_rect;
      using namespace balloon;
      if (drag_hit == hit_caption) {
        r.Offset(dx, dy);
      } else {
        const bool left = drag_hit == hit_left || drag_hit == hit_top_left || drag_hit == hit_bottom_left;
        const bool right = drag_hit == hit_right || drag_hit == hit_top_right || drag_hit == hit_bottom_right;
        const bool top = drag_hit == hit_top || drag_hit == hit_top_left || drag_hit == hit_top_right;
        const bool bottom = drag_hit == hit_bottom || drag_hit == hit_bottom_left || drag_hit == hit_bottom_right;
        // SetLeft shifts the rectangle and keeps its width, so the width is then set to hold the
        // right edge still. From left 100 and width 200 the right edge is 299; 30 to the right
        // gives left 130 and width 299 - 130 + 1 = 170. The top edge works likewise.
        if (left) r.SetLeft(std::min(r.GetLeft() + dx, r.GetRight() - 60)), r.SetWidth(drag_rect.GetRight() - r.GetLeft() + 1);
        if (right) r.SetWidth(std::max(drag_rect.width + dx, 60));
        if (top) r.SetTop(std::min(r.GetTop() + dy, r.GetBottom() - 60)), r.SetHeight(drag_rect.GetBottom() - r.GetTop() + 1);
        if (bottom) r.SetHeight(std::max(drag_rect.height + dy, 60));
      }
      SetSize(r);
      return;
    }
    if (pressed || close_rect().Contains(at)) {
      if (close_rect().Contains(at)) {
        // Captured while merely hovering, so that the motion that leaves the box is seen even
        // outside the window and the highlight goes off.
        if (!HasCapture()) CaptureMouse();
        set_hot(true);
      } else {
        set_hot(false);
        // A press keeps the capture outside the box, so that the release still arrives here and
        // ends it.
        if (!pressed && HasCapture()) ReleaseMouse();
      }
    } else if (hot) {
      set_hot(false);
      if (HasCapture()) ReleaseMouse();
    }
  }

  void on_left_up(wxMouseEvent& e) {
    if (HasCapture()) ReleaseMouse();
    drag_hit = 0;
    if (pressed) {
      // Letting go outside the box cancels the press. The state is reset before close, which hides
      // the frame and hands it over for deletion.
      const bool inside = close_rect().Contains(e.GetPosition());
      pressed = false;
      set_hot(false);
      if (inside) close();
    }
  }

  // The capture is already lost when this runs, so only the state is reset and nothing is
  // released.
  void cancel_mode() {
    drag_hit = 0;
    pressed = false;
    set_hot(false);
  }

  // Another window of this program took the focus: the balloon goes.
  // Windows of other programs leave it.
  void close_when_elsewhere() {
    // Until the balloon has had the focus once, nothing has moved it away.
    if (!owner || !was_active) return;
    wxWindow* focus = wxWindow::FindFocus();
    // FindFocus knows only windows of this program, so null means the focus is in another program
    // or nowhere, and the balloon stays.
    if (!focus) return;
    // The focus usually sits in the page view inside, so top-level windows are compared.
    if (wxGetTopLevelParent(focus) == this) return;
    close();
  }

  void close() {
    // Closing goes through the dialog, which cuts the pointers on both sides and deletes the page
    // file.
    if (owner) owner->Destroy();
  }

  CBalloonDialog* owner;
  // In screen coordinates, and kept so that the foot still points there after the balloon is
  // moved.
  kwin::POINT anchor;
  bool at_point;
  wxTimer close_timer;
  balloon_windows::page_view* html = nullptr;
  balloon_windows::foot_window* foot = nullptr;
  bool placed = false;
  bool was_active = false;
  bool hot = false;
  bool pressed = false;
  // The hit code of the edge or caption being dragged, 0 when there is no drag.
  int drag_hit = 0;
  wxPoint drag_from;
  wxRect drag_rect;
};

CBalloonDialog::CBalloonDialog() = default;

CBalloonDialog::~CBalloonDialog() { Destroy(); }

bool CBalloonDialog::Open(kwin::HWND view, const pathname& page, kwin::POINT anchor, bool at_point,
                          KML::KMLFileHandler* handler, uint32_t background, uint32_t text) {
  // Must come before m_page is set: it deletes the file m_page names, which would otherwise be the
  // new page.
  Destroy();
  m_page = page;
  m_handler = handler;
  m_frame = new frame(this, kwin::window_of(view), anchor, at_point, colour_of(background));
  if (!m_frame->load(page, colour_of(text))) {
    // Removes the half-made frame and the page file as well, so the caller has nothing to clean
    // up.
    Destroy();
    return false;
  }
  return true;
}

void CBalloonDialog::Destroy() {
  if (m_frame) {
    frame* f = m_frame;
    // Cleared before the frame is given up, because its destructor may run only after a new
    // balloon is open. It would then call window_gone and wipe the new frame's pointer and page.
    f->owner = nullptr;
    f->html->m_owner = nullptr;
    f->Hide();
    f->Destroy();
    m_frame = nullptr;
  }
  window_gone();
}

// Reached from Destroy and from the frame's destructor. A second call finds the page name empty
// and does nothing.
void CBalloonDialog::window_gone() {
  m_frame = nullptr;
  if (!m_page.empty()) {
    m_page.delete_file();
    m_page.clear();
  }
}

bool CBalloonDialog::HasWindow() const { return m_frame != nullptr; }

wxWindow* CBalloonDialog::Window() const { return m_frame; }

kwin::RECT CBalloonDialog::WindowRect() const { return m_frame ? m_frame->rect() : kwin::RECT{}; }

bool CBalloonDialog::FootPoints(std::array<kwin::POINT, 3>& points) const {
  // False leaves the caller's points as they were.
  if (!m_frame || !m_frame->foot || !m_frame->foot->shown) return false;
  points = m_frame->foot->points;
  return true;
}

void CBalloonDialog::OnLink(const char16_t* url) {
  if (!url || !*url) return;
  try {
    // True from the handler means it dealt with the link; false, an exception or no handler passes
    // it on to the shell.
    if (m_handler && m_handler->OnKmlLink(url)) return;
  } catch (...) {
    // A failing handler leaves the link to the shell.
  }
  // The balloon may be gone by the time the browser ends: the answer holds
  // the link only.
  const CKeloString link(url);
  KeloShellOpenAsync(url, [link](std::intptr_t result) {
    // Results above 32 count as success; anything else is reported with the link and the reason.
    if (result > 32) return;
    CKeloString message;
    message.Format(u"%s\n%s", link.GetString(), KeloSEErrorMessage(result).GetString());
    KeloMessageBox(message.GetString(), k_window_exclamation);
  });
}

}  // namespace Kelo
