#include "platform/ui/dialog.h"

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/combobox.h>
#include <wx/dcscreen.h>
#include <wx/dialog.h>
#include <wx/gauge.h>
#include <wx/listbox.h>
#include <wx/panel.h>
#include <wx/radiobut.h>
#include <wx/statbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <type_traits>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/syslog.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/font_roles.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/date_time_ctrl.h"
#include "platform/ui/exceptions.h"
#include "platform/ui/wx_text.h"
#include "platform/ui/list_ctrl.h"
#include "platform/ui/message_box.h"
#include "platform/ui/refusal_tip.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/tab_ctrl.h"
#include "platform/ui/tree_ctrl.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"

namespace kwin {

namespace {

using kwin::to_wx;

// Template texts mark the mnemonic with '&' as the toolkit does.
wxString title_of(const sz_or_ord& title) { return title.is_ordinal ? wxString() : to_wx(title.text); }

bool class_is(const sz_or_ord& cls, WORD ordinal, const char16_t* name) {
  if (cls.is_ordinal) return cls.ordinal == ordinal;
  const std::u16string& t = cls.text;
  std::size_t i = 0;
  for (; i < t.size() && name[i]; ++i) {
    char16_t a = t[i], b = name[i];
    if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
    if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
    if (a != b) return false;
  }
  return i == t.size() && !name[i];
}

// What a dialog object needs of its window, top-level or child.
class dialog_link {
 public:
  virtual ~dialog_link() = default;
  virtual void bind_events() = 0;
  virtual void detach_owner() = 0;
};

// The toolkit window of a dialog object; its events become the object's
// messages. A template with WS_CHILD gives a child window (a panel) inside
// its parent, a pane's or another dialog's.
template <class Base>
class dialog_window_of : public Base, public dialog_link {
 public:
  explicit dialog_window_of(CDialog* owner) : m_owner(owner) {}
  using Base::Bind;
  using Base::FindWindow;

  void bind_events() override {
    Bind(wxEVT_BUTTON, &dialog_window_of::on_clicked, this);
    Bind(wxEVT_CHECKBOX, &dialog_window_of::on_clicked, this);
    Bind(wxEVT_RADIOBUTTON, &dialog_window_of::on_clicked, this);
    Bind(wxEVT_TEXT, [this](wxCommandEvent& e) { command(e, EN_CHANGE); });
    Bind(wxEVT_COMBOBOX, [this](wxCommandEvent& e) { command(e, CBN_SELCHANGE); });
    Bind(wxEVT_LISTBOX, [this](wxCommandEvent& e) { command(e, LBN_SELCHANGE); });
    Bind(wxEVT_CHAR_HOOK, &dialog_window_of::on_char_hook, this);
    Bind(wxEVT_CLOSE_WINDOW, [this](wxCloseEvent& e) {
      if (e.CanVeto()) e.Veto();
      send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    });
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      send(WM_WINDOWPOSCHANGED, 0, 0);
      e.Skip();
    });
    Bind(wxEVT_ACTIVATE, [this](wxActivateEvent& e) {
      send(WM_ACTIVATE, e.GetActive() ? WA_ACTIVE : WA_INACTIVE, 0);
      e.Skip();
    });
  }

  void detach_owner() override { m_owner = nullptr; }

 private:
  LRESULT send(UINT msg, WPARAM w, LPARAM l) { return m_owner ? m_owner->WindowProc(msg, w, l) : 0; }

  void command(wxCommandEvent& e, UINT code) {
    auto* source = dynamic_cast<wxWindow*>(e.GetEventObject());
    if (!source || source == this) return e.Skip();
    // A control with an object of its own hears its notification first;
    // when it handles it, the parent does not.
    if (CWnd* control = object_of(handle_of(source)))
      if (control->WindowProc(OCM_COMMAND, MAKEWPARAM(static_cast<unsigned>(e.GetId()), code),
                              static_cast<LPARAM>(handle_of(source).value)))
        return;
    send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(e.GetId()), code),
         static_cast<LPARAM>(handle_of(source).value));
  }

  void on_clicked(wxCommandEvent& e) { command(e, BN_CLICKED); }

  // The window asked about keys: the edit field of our combo box answers as
  // the combo box (an open list takes Enter and Escape).
  static HWND key_target(wxWindow* focus) {
    const HWND h = handle_of(focus);
    if (wxWindow* p = focus->GetParent()) {
      const HWND combo = handle_of(p);
      if (IsComboWindow(combo) && GetComboEdit(combo) == h) return combo;
    }
    return h;
  }

  void on_char_hook(wxKeyEvent& e) {
    const int key = e.GetKeyCode();
    // Enter right after a field refused a key answers the refusal: it would
    // take the field's text as the user never meant it.
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && RefusalTipShown()) {
      if (wxWindow* focus = wxWindow::FindFocus(); focus && RefusalTipShown(handle_of(focus))) {
        HideRefusalTip();
        return;
      }
    }
    // A control that wants every key (an in-place editor) takes Enter and Esc itself.
    if (wxWindow* focus = wxWindow::FindFocus(); focus && focus != this && (GetDlgCode(key_target(focus)) & DLGC_WANTALLKEYS)) {
      e.Skip();
      return;
    }
    if (key == WXK_ESCAPE) {
      // A page inside another dialog (a tab's page, a settings page) leaves
      // Escape to the dialog that holds it, which cancels as a whole; the
      // page's own cancel would only hide the page.
      if (is_page()) return e.Skip();
      send(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
      return;
    }
    if ((key == WXK_RETURN || key == WXK_NUMPAD_ENTER) && m_owner) {
      // A multi-line edit takes Enter itself.
      auto* text = dynamic_cast<wxTextCtrl*>(wxWindow::FindFocus());
      if (!(text && text->IsMultiLine())) {
        const int id = m_owner->DefaultButtonId();
        wxWindow* button = FindWindow(id);
        if (!button || button->IsEnabled()) send(WM_COMMAND, MAKEWPARAM(static_cast<unsigned>(id), BN_CLICKED), 0);
        return;
      }
    }
    e.Skip();
  }

  bool is_page() {
    if constexpr (std::is_same_v<Base, wxPanel>)
      return dynamic_cast<dialog_link*>(wxGetTopLevelParent(this)) != nullptr;
    else
      return false;
  }

  CDialog* m_owner;
};

long dialog_style(DWORD style) {
  long s = wxTAB_TRAVERSAL;
  if ((style & WS_CAPTION) == WS_CAPTION) s |= wxCAPTION;
  if (style & WS_SYSMENU) s |= wxSYSTEM_MENU | wxCLOSE_BOX;
  if (style & WS_THICKFRAME) s |= wxRESIZE_BORDER;
  return s;
}

wxWindow* make_control(wxWindow* parent, const dialog_item& item, const wxRect& r) {
  const DWORD style = item.style;
  const wxString text = title_of(item.title);
  const int id = static_cast<int>(item.id == 0xFFFF ? static_cast<std::uint32_t>(wxID_ANY) : item.id);
  const wxPoint pos = r.GetPosition();
  const wxSize size = r.GetSize();
  const auto& cls = item.window_class;
  if (class_is(cls, CLASS_BUTTON, u"Button")) {
    switch (style & BS_TYPEMASK) {
      case BS_CHECKBOX:
      case BS_AUTOCHECKBOX: return new wxCheckBox(parent, id, text, pos, size);
      case BS_3STATE:
      case BS_AUTO3STATE: return new wxCheckBox(parent, id, text, pos, size, wxCHK_3STATE | wxCHK_ALLOW_3RD_STATE_FOR_USER);
      case BS_RADIOBUTTON:
      case BS_AUTORADIOBUTTON: return new wxRadioButton(parent, id, text, pos, size, (style & WS_GROUP) ? wxRB_GROUP : 0);
      case BS_GROUPBOX: return new wxStaticBox(parent, id, text, pos, size);
      default: {
        auto* b = new wxButton(parent, id, text, pos, size, wxBU_EXACTFIT);
        if ((style & BS_TYPEMASK) == BS_DEFPUSHBUTTON) b->SetDefault();
        return b;
      }
    }
  }
  if (class_is(cls, CLASS_EDIT, u"Edit")) {
    long s = 0;
    if (style & ES_MULTILINE) s |= wxTE_MULTILINE;
    if (style & ES_PASSWORD) s |= wxTE_PASSWORD;
    if (style & ES_READONLY) s |= wxTE_READONLY;
    if ((style & 3) == ES_RIGHT) s |= wxTE_RIGHT;
    if ((style & 3) == ES_CENTER) s |= wxTE_CENTER;
    return new wxTextCtrl(parent, id, text, pos, size, s);
  }
  if (class_is(cls, CLASS_STATIC, u"Static")) {
    long s = wxST_NO_AUTORESIZE;
    if ((style & SS_TYPEMASK) == SS_CENTER) s |= wxALIGN_CENTER_HORIZONTAL;
    if ((style & SS_TYPEMASK) == SS_RIGHT) s |= wxALIGN_RIGHT;
    // A text too long for its place shows "..." where it is cut: a path in
    // its middle, so that the file's own name stays readable.
    constexpr DWORD ellipsis_mask = 0xC000, path_ellipsis = 0x8000;
    if ((style & ellipsis_mask) == path_ellipsis) s |= wxST_ELLIPSIZE_MIDDLE;
    else if (style & ellipsis_mask) s |= wxST_ELLIPSIZE_END;
    return new wxStaticText(parent, id, (style & SS_TYPEMASK) == SS_ICON ? wxString() : text, pos, size, s);
  }
  if (class_is(cls, CLASS_LISTBOX, u"ListBox")) {
    long s = (style & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) ? wxLB_EXTENDED : wxLB_SINGLE;
    if (style & LBS_SORT) s |= wxLB_SORT;
    return new wxListBox(parent, id, pos, size, 0, nullptr, s);
  }
  if (class_is(cls, CLASS_COMBOBOX, u"ComboBox")) {
    long s = (style & CBS_TYPEMASK) == CBS_DROPDOWNLIST ? wxCB_READONLY : (style & CBS_TYPEMASK) == CBS_SIMPLE ? wxCB_SIMPLE : 0;
    if (style & CBS_SORT) s |= wxCB_SORT;
    // A drop-down's template height includes its list; the box itself is one line.
    return new wxComboBox(parent, id, text, pos, wxSize(size.x, -1), 0, nullptr, s);
  }
  if (class_is(cls, 0, u"msctls_progress32")) return new wxGauge(parent, id, 100, pos, size);
  if (class_is(cls, 0, u"SysDateTimePick32"))
    return CreateDateTimePicker(parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, style);
  if (class_is(cls, 0, combo_window_class))
    return CreateComboWindow(parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, style);
  if (class_is(cls, 0, u"msctls_updown32"))
    return CreateSpinButton(parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, style);
  if (class_is(cls, 0, u"SysTabControl32"))
    return CreateTabControl(parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, style);
  if (class_is(cls, 0, u"SysListView32"))
    return CreateListView(parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, style);
  if (class_is(cls, 0, u"SysTreeView32"))
    return CreateTreeView(parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, style);
  if (!cls.is_ordinal && IsRegisteredClass(cls.text))
    return CreateCustomWindow(cls.text, parent, id, RECT{pos.x, pos.y, pos.x + size.x, pos.y + size.y}, WS_VISIBLE);
  // A class the platform does not know keeps its place as an empty window.
  Kelo::KeloSysLog(Kelo::syslog_warning, "dialog control %u: unknown window class, left empty\n", item.id);
  return new wxWindow(parent, id, pos, size);
}

}  // namespace

wxWindow* ModalOwner() {
  const auto usable = [](wxWindow* w) { return w && w->IsShown() && !w->IsBeingDeleted() ? w : nullptr; };
  if (wxWindow* active = usable(wxGetTopLevelParent(wxGetActiveWindow()))) return active;
  return wxTheApp ? usable(wxTheApp->GetTopWindow()) : nullptr;
}

wxWindow* CreateControlWindow(wxWindow* parent, const dialog_item& item, const RECT& r) {
  return make_control(parent, item, wxRect(r.left, r.top, std::max(r.width(), 0), std::max(r.height(), 0)));
}

wxFont TemplateFont(const dialog_template& t) {
  if (!t.font) return wxFont(wxFontInfo(9).FaceName(SANS_FAMILY));
  const dialog_font& f = *t.font;
  wxFontInfo info(f.point_size ? f.point_size : 9);
  info.FaceName(resolve_face(f.face));
  if (f.weight >= 600) info.Bold();
  if (f.italic) info.Italic();
  return wxFont(info);
}

SIZE FontBaseUnits(const wxFont& font) {
  wxScreenDC dc;
  dc.SetFont(font);
  wxCoord w = 0, h = 0;
  dc.GetTextExtent("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz", &w, &h);
  return {(w / 26 + 1) / 2, dc.GetCharHeight()};
}

CDialog::CDialog(const char16_t* templateName, wxWindow* parent) : m_pParentWnd(parent) {
  if (templateName) m_templateText = templateName;
}

CDialog::~CDialog() { DestroyWindow(); }

RECT CDialog::MapDialogRect(const RECT& r) const {
  return {MulDiv(r.left, m_baseUnits.cx, 4), MulDiv(r.top, m_baseUnits.cy, 8), MulDiv(r.right, m_baseUnits.cx, 4),
          MulDiv(r.bottom, m_baseUnits.cy, 8)};
}

int CDialog::DefaultButtonId() const {
  if (m_defId) return m_defId;
  for (const dialog_item& item : m_template.items)
    if (class_is(item.window_class, CLASS_BUTTON, u"Button") && (item.style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
      return static_cast<int>(item.id);
  return IDOK;
}

bool CDialog::Build(const std::uint8_t* data, std::size_t size, wxWindow* parent, bool modal) {
  DestroyWindow();
  std::string reason;
  dialog_template t;
  if (!parse_template(data, size, t, &reason)) {
    Kelo::KeloSysLog(Kelo::syslog_error, "dialog template not usable: %s\n", reason.c_str());
    return false;
  }
  m_template = std::move(t);
  m_defId = 0;
  const wxFont font = TemplateFont(m_template);
  m_baseUnits = FontBaseUnits(font);
  wxWindow* w = nullptr;
  dialog_link* link = nullptr;
  const bool child = !modal && parent && (CreationStyle(m_template.style) & WS_CHILD);
  if (child) {
    auto* panel = new dialog_window_of<wxPanel>(this);
    if (!panel->Create(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxTAB_TRAVERSAL)) {
      delete panel;
      return false;
    }
    panel->SetLabel(to_wx(m_template.title));
    w = panel;
    link = panel;
  } else {
    if (!parent && modal) parent = ModalOwner();
    auto* dialog = new dialog_window_of<wxDialog>(this);
    if (!dialog->Create(parent, wxID_ANY, to_wx(m_template.title), wxDefaultPosition, wxDefaultSize,
                        // Without an owner the toolkit would adopt its top window as one.
                        dialog_style(CreationStyle(m_template.style)) | (parent ? 0 : wxDIALOG_NO_PARENT))) {
      delete dialog;
      return false;
    }
    w = dialog;
    link = dialog;
  }
  Attach(w);
  SetWindowStyleBits(m_hWnd, m_template.style & ~WS_VISIBLE, m_template.ex_style);
  w->SetFont(font);
  const RECT client = MapDialogRect({0, 0, m_template.cx, m_template.cy});
  w->SetClientSize(std::max(client.right, 0), std::max(client.bottom, 0));
  wxWindow* previous = nullptr;
  for (const dialog_item& item : m_template.items) {
    const RECT r = MapDialogRect({item.x, item.y, item.x + item.cx, item.y + item.cy});
    wxWindow* c = make_control(w, item, wxRect(r.left, r.top, std::max(r.width(), 0), std::max(r.height(), 0)));
    c->SetFont(font);
    // The template's rectangle holds even where the toolkit would size the control itself.
    if (!class_is(item.window_class, CLASS_COMBOBOX, u"ComboBox") && !IsComboWindow(handle_of(c))) c->SetSize(r.left, r.top, r.width(), r.height());
    if (class_is(item.window_class, 0, u"msctls_updown32")) AttachSpinToBuddy(c, previous, item.style);
    previous = c;
    SetWindowStyleBits(handle_of(c), item.style & ~(WS_VISIBLE | WS_DISABLED), item.ex_style);
    if (item.style & WS_DISABLED) c->Disable();
    if (!(item.style & WS_VISIBLE)) c->Hide();
  }
  if (child)
    w->Move(MapDialogRect({m_template.x, m_template.y, m_template.x, m_template.y}).left,
            MapDialogRect({m_template.x, m_template.y, m_template.x, m_template.y}).top);
  else
    w->CentreOnParent();
  m_modal = modal;
  m_ending = false;
  link->bind_events();
  // A true answer asks for the focus on the first control that takes it.
  if (SendMessage(WM_INITDIALOG, 0, 0) && GetWxWindow()) {
    for (wxWindow* c : w->GetChildren())
      if (c->IsShown() && c->IsEnabled() && c->CanAcceptFocus()) {
        c->SetFocus();
        break;
      }
  }
  if (!GetWxWindow()) return false;
  ApplyMinTrackSize();
  return true;
}

void CDialog::ApplyMinTrackSize() {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  MINMAXINFO mmi{};
  SendMessage(WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
  if (mmi.ptMinTrackSize.x > 0 || mmi.ptMinTrackSize.y > 0)
    w->SetMinSize(wxSize(mmi.ptMinTrackSize.x, mmi.ptMinTrackSize.y));
}

bool CDialog::CreateIndirect(const std::uint8_t* data, std::size_t size, wxWindow* parent) {
  if (!Build(data, size, parent, false)) return false;
  if (m_template.style & WS_VISIBLE) GetWxWindow()->Show();
  return true;
}

bool CDialog::CreateFromId(unsigned id, wxWindow* parent) {
  const void* module = find_resource_module(id, RT_DIALOG);
  const Kelo::binary_resource res(module, id, RT_DIALOG);
  if (!module || !res) {
    Kelo::KeloSysLog(Kelo::syslog_error, "Cannot load dialog template with IDD 0x%04X.\n", id);
    return false;
  }
  return CreateIndirect(res.data(), static_cast<std::size_t>(res.size()), parent);
}

bool CDialog::Create(const char16_t* name, wxWindow* parent) {
  const auto as_int = reinterpret_cast<std::uintptr_t>(name);
  if (IS_INTRESOURCE(as_int)) return CreateFromId(static_cast<unsigned>(as_int), parent);
  Kelo::KeloSysLog(Kelo::syslog_error, "dialog templates are found by number only\n");
  return false;
}

bool CDialog::DestroyWindow() {
  wxWindow* w = GetWxWindow();
  if (!w) return false;
  if (auto* d = dynamic_cast<dialog_link*>(w)) d->detach_owner();
  Detach();
  // A window of the dialog holding the mouse (an open popup) lets it go now:
  // the dialog is deleted later, and a window that captures the mouse before
  // then would keep the deleted one on the toolkit's capture stack.
  for (wxWindow* held = wxWindow::GetCapture(); held; held = wxWindow::GetCapture()) {
    wxWindow* p = held;
    while (p && p != w) p = p->GetParent();
    if (!p) break;
    held->ReleaseMouse();
  }
  w->Destroy();
  return true;
}

std::intptr_t CDialog::DoModal() {
  std::vector<std::uint8_t> bytes = m_hDialogTemplate;
  if (bytes.empty()) {
    const unsigned id = IS_INTRESOURCE(m_lpszTemplateName) ? static_cast<unsigned>(m_lpszTemplateName) : 0;
    const void* module = id ? find_resource_module(id, RT_DIALOG) : nullptr;
    const Kelo::binary_resource res(module, id, RT_DIALOG);
    if (!res) {
      Kelo::KeloSysLog(Kelo::syslog_error, "Cannot load dialog template with IDD 0x%04X.\n", id);
      return -1;
    }
    bytes.assign(res.data(), res.data() + res.size());
  }
  // Set before the window is built: a dialog ended in its initialisation
  // keeps the result it ended with.
  m_nModalResult = -1;
  if (!Build(bytes.data(), bytes.size(), m_pParentWnd, true)) return -1;
  auto* w = static_cast<wxDialog*>(GetWxWindow());
  if (m_ending) {
    // Ended during its initialisation: never shown.
    DestroyWindow();
    m_modal = false;
    return m_nModalResult;
  }
  // A run ended before the loop got to this call (a timer, a posted close)
  // leaves it queued on the window, which outlives the run until idle time:
  // it must not reach this object then.
  const auto running = std::make_shared<bool>(true);
  w->CallAfter([this, running] {
    if (*running) ContinueModal();
  });
  // A window manager may place a new window by a rule of its own (the
  // screen's top-left corner) rather than where the dialog put itself
  // (centred on its owner, or where its own code moved it): the first place
  // it reports on showing is put right once.
  const wxRect placed = w->GetRect();
  const auto pending = std::make_shared<bool>(true);
  w->Bind(wxEVT_MOVE, [w, placed, pending](wxMoveEvent& e) {
    e.Skip();
    if (!*pending) return;
    *pending = false;
    if (w->GetPosition() == placed.GetPosition()) return;
    w->CallAfter([w, placed] {
      if (w->IsShown() && !w->IsBeingDeleted()) w->Move(placed.GetPosition());
    });
  });
  w->ShowModal();
  *running = false;
  m_modal = false;
  DestroyWindow();
  return m_nModalResult;
}

void CDialog::EndDialog(int result) {
  m_nModalResult = result;
  m_ending = true;
  auto* w = dynamic_cast<wxDialog*>(GetWxWindow());
  if (!w) return;
  if (m_modal && w->IsModal())
    w->EndModal(result);
  else if (!m_modal)
    w->Hide();
}

bool CDialog::OnInitDialog() {
  UpdateData(false);
  return true;
}

bool CDialog::UpdateData(bool saveAndValidate) {
  if (!GetWxWindow()) return false;
  CDataExchange dx(this, saveAndValidate);
  try {
    DoDataExchange(&dx);
  } catch (CUserException* e) {
    e->Delete();
    return false;
  }
  return true;
}

bool CDialog::OnCommand(WPARAM wParam, LPARAM) {
  if (HIWORD(wParam) != BN_CLICKED) return false;
  switch (LOWORD(wParam)) {
    case IDOK: OnOK(); return true;
    case IDCANCEL: OnCancel(); return true;
    default: return false;
  }
}

LRESULT CDialog::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_INITDIALOG: return OnInitDialog() ? 1 : 0;
    case WM_COMMAND: return OnCommand(wParam, lParam) ? 1 : 0;
    case DM_GETDEFID: return static_cast<LRESULT>(MAKEWPARAM(static_cast<unsigned>(DefaultButtonId()), DC_HASDEFID));
    case DM_SETDEFID: m_defId = static_cast<int>(wParam & 0xFFFF); return 1;
    case WM_NEXTDLGCTL: {
      // wParam: the previous control instead of the next (lParam 0).
      const HWND next = GetNextDlgTabItem(m_hWnd, GetFocus(), wParam != 0);
      if (next) kwin::SetFocus(next);
      return 0;
    }
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace kwin
