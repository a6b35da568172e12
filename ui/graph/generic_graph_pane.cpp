/*
 * Builds a dockable pane that pairs a graph with a property grid and ties both to the settings
 * item. Create makes the dialog; OnInitDialog binds the controls, hands the item to the grid and
 * posts WM_DELAYED_INIT, whose handler places the splitters and then calls the item's OnInit. The
 * pane holds the item by a counted pointer, while the item points back with a raw one that the
 * pane's destructor clears. Mouse handlers on the dialog drag the splitters, and m_dragging
 * carries the active one from press to release. Print draws the same graph control into a printer
 * context.
 */
#include "ui/graph/generic_graph_pane.h"

#include <wx/app.h>
#include <wx/cmndata.h>
#include <wx/event.h>
#include <wx/window.h>

#include <algorithm>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/app_services.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/cursors.h"
#include "ui/controls/print_dc.h"
#include "ui/controls/print_dialogs.h"
#include "ui/controls/print_texts.h"

namespace Kelo {

using namespace kwin;

CKeloGenericGraphPropertyImpl::~CKeloGenericGraphPropertyImpl() = default;

// The pointer is raw because the pane owns its graph as a member; the test covers a control built
// with a null pane.
void CKeloGenericGraphCtrl::OnChangeScrollPos(gobject_axis& axis) {
  if (m_pane) m_pane->OnChangeScrollPos(axis);
}
void CKeloGenericGraphCtrl::OnClick(UINT flags, POINT point) {
  if (m_pane) m_pane->OnGraphClicked(flags, point);
}
void CKeloGenericGraphCtrl::OnDisplayToolTip(graph_tooltip_info& info) {
  if (m_pane) m_pane->OnDisplayToolTip(info);
}
void CKeloGenericGraphCtrl::OnSelectedChanged(gobject_graph& graph) {
  if (m_pane) m_pane->OnSelectedChanged(graph);
}

bool print_graph_page(CKeloGraphCtrl& graph, CKeloPrintDC& dc, const CKeloString& document, const CKeloString& title) {
  // Once the document has started, each later exit ends it: failures pass true to EndDoc, the
  // normal path returns EndDoc's own result.
  if (!dc.StartDocW(document)) return false;
  if (!dc.StartPage()) {
    dc.EndDoc(true);
    return false;
  }
  const print_device_caps caps = dc.device_caps();
  // The offset is the unprintable margin on one side and is taken off twice: a page 5000 wide with
  // an offset of 100 leaves 4800.
  const SIZE size{caps.physical_width - 2 * caps.physical_offset_x, caps.physical_height - 2 * caps.physical_offset_y};
  graph.DrawDC(dc, caps.logpixelsx > 0 ? caps.logpixelsx : 96, size, title.GetString(), 200, true, nullptr);
  if (!dc.EndPage()) {
    dc.EndDoc(true);
    return false;
  }
  return dc.EndDoc();
}

namespace {

// The pane's layout: the graph stretches, the grid keeps its width at the
// right, the buttons stay in the lower right corner.
const CKeloLayoutMgr::LayoutData pane_layout[] = {
    {CKeloGenericGraphPane::IDC_GRAPH, 0xf}, {CKeloGenericGraphPane::IDC_PRINT, 0xa},
    {CKeloGenericGraphPane::IDC_CUSTOM, 0xa}, {CKeloGenericGraphPane::IDC_GRID, 0xe},
    {2, 0xa},                                 {CKeloLayoutMgr::END_ID, 0},
};

RECT client_rect_of(HWND parent, HWND child) {
  CWnd view;
  // One corner is converted and the size added: a child at screen 500, 300 under a client origin
  // of 480, 250 starts at 20, 50.
  view.UseHandle(child);
  const RECT screen = view.GetWindowRect();
  const POINT tl = ScreenToClient(parent, {screen.left, screen.top});
  return RECT{tl.x, tl.y, tl.x + screen.width(), tl.y + screen.height()};
}

}  // namespace

CKeloGenericGraphPane::CKeloGenericGraphPane(CKeloModule& module, const intrusive_ptr<CKeloPropertyItemImpl>& item)
    : CKeloPaneDialog(module, true), m_graph(this, nullptr), m_item(item) {
  // A null item, or one of another class, makes the cast yield null; the pane then works without
  // the back link.
  if (auto* own = dynamic_cast<CKeloGenericGraphPropertyImpl*>(m_item.get())) own->set_pane(this);
}

CKeloGenericGraphPane::~CKeloGenericGraphPane() {
  // Other references can keep the item alive after the pane, so its raw pointer back is cleared
  // here.
  if (auto* own = dynamic_cast<CKeloGenericGraphPropertyImpl*>(m_item.get())) own->set_pane(nullptr);
  // Members are destroyed in reverse order of declaration, so m_item is released before m_grid
  // goes; the grid is detached from the item first.
  if (m_grid.GetWxWindow()) m_grid.SetProperty(nullptr);
}

// Stores the choice for Create to read. The module is tested for null there, and the texts are
// what the base class receives.
void CKeloGenericGraphPane::SetTemplate(const void* module, unsigned template_id, const ControlIds& ids,
                                        const resource_mgr* texts) {
  m_template_module = module;
  m_template_id = template_id;
  m_template_texts = texts;
  m_ids = ids;
}

// The position and offsets stay 0 until init_splits finds both controls. A std::list keeps its
// elements in place, which m_dragging relies on as it points at one.
void CKeloGenericGraphPane::AddVerticalSplit(unsigned left_id, unsigned right_id, int min_left, int min_right) {
  vertical_split_info s;
  s.left_id = left_id;
  s.right_id = right_id;
  s.min_left = min_left;
  s.min_right = min_right;
  m_splits.push_back(s);
}

bool CKeloGenericGraphPane::Create(const wchar_t* caption, const CImageList& images, int image) {
  if (!Create(caption)) return false;
  // The icon needs an existing window, so it follows Create; an image list without that icon still
  // leaves a successful pane.
  if (HICON icon = images.GetIcon(image)) SendMessage(WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(icon));
  return true;
}

bool CKeloGenericGraphPane::Create(const wchar_t* caption) {
  // Pane styles: aligned bottom with a top border; a child that floats in
  // a frame of several panes; regular tabs; float, close, resize, auto-hide.
  constexpr DWORD style = 0x8200, extra = 0x56000040, tabbed = 0x20, pane_style = 15;
  // A caller's template needs both a module and an id. Otherwise both are reset before the
  // built-in dialog is made, because OnInitDialog reads m_template_id to decide whether to lay out
  // the custom button.
  if (m_template_module && m_template_id != unsigned(-1))
    return CKeloPaneDialog::Create(m_template_texts, caption, m_template_id, true, style, extra, tabbed, pane_style) !=
           0;
  m_template_module = nullptr;
  m_template_id = unsigned(-1);
  return CKeloPaneDialog::Create(&keloview_resources(), caption, IDD, true, style, extra, tabbed, pane_style) != 0;
}

void CKeloGenericGraphPane::DoDataExchange(CDataExchange*) {
  // The controls are bound once, when the dialog is made.
  CDialog& d = Dialog();
  // Binding happens while a control has no window yet, so a repeated call changes nothing. For the
  // grid and the two buttons an id of 0 means absent and is skipped.
  if (!m_graph.GetWxWindow()) m_graph.SubclassDlgItem(static_cast<int>(m_ids.graph), d);
  if (m_ids.grid && !m_grid.GetWxWindow()) m_grid.SubclassDlgItem(static_cast<int>(m_ids.grid), d);
  if (m_ids.print && !m_print.GetSafeHwnd()) m_print.UseHandle(d.GetDlgItem(static_cast<int>(m_ids.print)));
  if (m_ids.custom && !m_custom.GetSafeHwnd()) m_custom.UseHandle(d.GetDlgItem(static_cast<int>(m_ids.custom)));
}

bool CKeloGenericGraphPane::OnInitDialog() {
  DoDataExchange(nullptr);
  if (auto* own = dynamic_cast<CKeloGenericGraphPropertyImpl*>(m_item.get())) own->set_pane(this);
  if (m_ids.grid && m_grid.GetWxWindow()) {
    m_grid.set_margin(2, 4, 0, 2);
    m_grid.SetProperty(m_item);
  }
  // With a caller's template the custom button keeps the place and caption that template gives it.
  if (m_template_id == unsigned(-1)) layout_custom_button();
  if (wxWindow* w = Dialog().GetWxWindow()) {
    // Button and motion events do not propagate from child windows, so until the mouse is captured
    // these handlers see the dialog's bare surface, such as the gap between two controls.
    w->Bind(wxEVT_LEFT_DOWN, &CKeloGenericGraphPane::on_mouse, this);
    w->Bind(wxEVT_LEFT_UP, &CKeloGenericGraphPane::on_mouse, this);
    w->Bind(wxEVT_MOTION, &CKeloGenericGraphPane::on_mouse, this);
    w->Bind(wxEVT_SET_CURSOR, &CKeloGenericGraphPane::on_set_cursor, this);
  }
  Dialog().PostMessage(WM_DELAYED_INIT, 0, 0);
  return true;
}

const CKeloLayoutMgr::LayoutInfo& CKeloGenericGraphPane::GetLayoutInfo() const {
  static const CKeloLayoutMgr::LayoutInfo info = {pane_layout, &CKeloPaneDialog::GetLayoutInfo()};
  return info;
}

void CKeloGenericGraphPane::OnDelayedInit() {
  // Splits are placed before the item's OnInit runs, so an override there finds them ready.
  init_splits();
  if (auto* own = dynamic_cast<CKeloGenericGraphPropertyImpl*>(m_item.get())) own->OnInit();
}

LRESULT CKeloGenericGraphPane::DialogProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_DELAYED_INIT: OnDelayedInit(); return 0;
    case WM_COMMAND:
      if (OnCommand(wParam, lParam)) return 1;
      break;
    case WM_CONTEXTMENU: return 0;
    case WM_WINDOWPOSCHANGED: {
      // The base class handles the change first; the splits are then measured from where the
      // controls stand afterwards.
      const LRESULT r = CKeloPaneDialog::DialogProc(msg, wParam, lParam);
      init_splits();
      return r;
    }
    default: break;
  }
  return CKeloPaneDialog::DialogProc(msg, wParam, lParam);
}

// The id is tested before the comparison so that an absent control, with id 0, cannot match a
// wParam of 0. Returning true keeps the message from the base class.
bool CKeloGenericGraphPane::OnCommand(WPARAM wParam, LPARAM) {
  // The whole word: only a click (notification 0) counts.
  if (m_ids.custom && wParam == m_ids.custom) {
    OnCustomButton();
    return true;
  }
  if (m_ids.print && wParam == m_ids.print) {
    Print();
    return true;
  }
  return false;
}

// The caller's flag is dropped: the base class gets false and so is not told to disable controls
// that lack a handler.
void CKeloGenericGraphPane::OnUpdateCmdUI(CWnd* frame, bool) { CKeloPaneDialog::OnUpdateCmdUI(frame, false); }

namespace {

// Deletes a pane with the objects the toolkit puts off until its events are
// over: at its next idle time, and on the way out as well, where a queued
// call would be dropped unrun (a pane still open when the program ends).
class pane_deleter : public wxObject {
 public:
  explicit pane_deleter(CKeloGenericGraphPane* pane) : m_pane(pane) {}
  // Deletion sits in the destructor, so the pane goes whichever way the toolkit disposes of this
  // object.
  ~pane_deleter() override { delete m_pane; }

 private:
  CKeloGenericGraphPane* m_pane;
};

}  // namespace

void CKeloGenericGraphPane::PostNcDestroy() {
  // The base class runs while the object is certainly alive; after the branch below no member may
  // be touched. The pane must have been made with new.
  CKeloPaneDialog::PostNcDestroy();
  // The window is being torn down around this call: the object goes once
  // the toolkit is done with it.
  if (wxTheApp)
    wxTheApp->ScheduleForDestruction(new pane_deleter(this));
  else
    delete this;
}

void CKeloGenericGraphPane::Print() {
  // A4 landscape unless a printer was chosen before. The toolkit's print
  // dialog runs inside the job, as for the map: what the user chooses there
  // (a printer, or a file) is where the page goes; a job sent on after a
  // dialog of its own loses that choice.
  wxPrintDialogData data(KeloAppServices().PrinterData(9, 2));
  // The graph fills a single page, so a selection or page range has nothing to choose from.
  data.EnableSelection(false);
  data.EnablePageNumbers(false);
  const CKeloString document = CKeloPrintDC::GetUntitledString();
  bool drawn = false, told = false;
  // Clears an older error, so that a cancel code found after the job belongs to this job.
  set_last_error(0);
  const bool sent = run_print_job(
      data, document,
      [&](CKeloPrintDC& dc) {
        CKeloPrintingDialog printing;
        printing.title = document;
        printing.Create(dc, wxTheApp ? wxTheApp->GetTopWindow() : nullptr);
        drawn = print_graph_page(m_graph, dc, document, CKeloString());
        // The print context shows its own text when it goes.
        told = dc.HasErrors();
        m_graph.Refresh();
        printing.DestroyWindow();
      },
      true, GetWxWindow());
  // Silent when the page went out or the print context has already reported its error, and below
  // when the user cancelled. A job that was sent but not drawn, with no error reported, still gets
  // the message.
  if ((sent && drawn) || told) return;
  if (!sent && get_last_error() == error_cancelled) return;
  KeloMessageBox(tool_text(print_text::endDocFailed).GetString(), MB_ICONEXCLAMATION);
}

void CKeloGenericGraphPane::layout_custom_button() {
  if (!m_custom.GetSafeHwnd() || !window_of(m_custom.GetSafeHwnd())) return;
  const CKeloString caption = CustomButtonCaption();
  if (caption.IsEmpty()) {
    ShowWindow(m_custom.GetSafeHwnd(), SW_HIDE);
    return;
  }
  const HWND self = Dialog().GetSafeHwnd();
  const RECT button = client_rect_of(self, m_custom.GetSafeHwnd());
  // Without a print button the empty rectangle has width 0 and sets no minimum.
  const RECT print = m_print.GetSafeHwnd() ? client_rect_of(self, m_print.GetSafeHwnd()) : RECT{};
  // Without a grid the left limit is the button's own left edge, so the button cannot widen: a
  // wanted left of 250 for a button at 300 goes back to 300.
  const RECT grid = m_grid.GetWxWindow() ? client_rect_of(self, m_grid.GetSafeHwnd()) : RECT{button.left, 0, 0, 0};
  int text_width = 0;
  if (wxWindow* w = window_of(m_custom.GetSafeHwnd())) {
    wxString text;
    for (int i = 0; i < caption.GetLength(); ++i) text += wxUniChar(unsigned(caption[i]));
    text_width = w->GetTextExtent(text).x;
  }
  const RECT r = custom_button_rect(button, print, grid, text_width);
  MoveWindow(m_custom.GetSafeHwnd(), r, true);
  m_custom.SetWindowText(std::u16string(caption.GetString(), caption.GetLength()));
  ShowWindow(m_custom.GetSafeHwnd(), SW_SHOW);
}

void CKeloGenericGraphPane::init_splits() {
  const HWND self = Dialog().GetSafeHwnd();
  for (auto it = m_splits.begin(); it != m_splits.end();) {
    const HWND left = Dialog().GetDlgItem(static_cast<int>(it->left_id));
    const HWND right = Dialog().GetDlgItem(static_cast<int>(it->right_id));
    if (!left || !right) {
      // The drag pointer refers to the list element itself and must be cleared before erase
      // destroys it.
      if (m_dragging == &*it) m_dragging = nullptr;
      it = m_splits.erase(it);
      continue;
    }
    place_split(*it, client_rect_of(self, left), client_rect_of(self, right));
    ++it;
  }
}

void CKeloGenericGraphPane::on_set_cursor(wxSetCursorEvent& e) {
  // During a drag the split cursor stays even when the pointer is more than 5 pixels from the
  // split, as happens once a minimum width stops it.
  const bool over = m_dragging || hit_split(m_splits, e.GetX());
  if (const wxCursor* c = ToolkitCursor(over ? LoadSplitHorz() : nullptr)) {
    e.SetCursor(*c);
    return;
  }
  e.Skip();
}

void CKeloGenericGraphPane::on_mouse(wxMouseEvent& e) {
  wxWindow* w = Dialog().GetWxWindow();
  if (!w) return e.Skip();
  if (e.LeftDown()) {
    if (!m_dragging)
      if (vertical_split_info* s = hit_split(m_splits, e.GetX())) {
        m_dragging = s;
        // Capture keeps motion and the release coming to the dialog while the pointer is over a
        // child control or outside the window.
        w->CaptureMouse();
        return;
      }
  } else if (e.Dragging() && m_dragging) {
    const HWND self = Dialog().GetSafeHwnd();
    const HWND left = Dialog().GetDlgItem(static_cast<int>(m_dragging->left_id));
    const HWND right = Dialog().GetDlgItem(static_cast<int>(m_dragging->right_id));
    if (left && right) {
      RECT l = client_rect_of(self, left), r = client_rect_of(self, right);
      // Both rectangles are read afresh at each motion. With edges at 200 and 206 the split is 203
      // with offsets -3 and 3, so a drag to 250 gives edges 247 and 253. A refused position moves
      // neither control, and the drag goes on.
      if (drag_split(*m_dragging, e.GetX(), l, r)) {
        MoveWindow(left, l, true);
        MoveWindow(right, r, true);
      }
    }
    return;
  } else if (e.LeftUp() && m_dragging) {
    m_dragging = nullptr;
    // ReleaseMouse asserts when the window does not hold the capture, which can be lost before the
    // button goes up.
    if (w->HasCapture()) w->ReleaseMouse();
    return;
  }
  e.Skip();
}

}  // namespace Kelo
