#include "ui/framework/toolbar_mgr.h"

#include <wx/aui/framemanager.h>
#include <wx/gdicmn.h>

#include <algorithm>
#include <optional>

#include "kernel/foundation/syslog.h"
#include "platform/ui/dockable_pane.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "ui/base/menu_ids.h"
#include "ui/framework/menu_loader.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_images.h"

namespace Kelo {

namespace {

wxString wx_text(const CKeloString& text) { return wxString::FromUTF8(to_utf8(text)); }

// What the hosted control tells its parent window: its notifications go to
// the modules under the command's id; anything else as to a plain window.
class notify_link : public kwin::CWnd {
 public:
  notify_link(CKeloModuleMgr& mgr, unsigned command) : m_mgr(mgr), m_command(command) {}
  ~notify_link() override { Detach(); }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    if (msg == kwin::WM_NOTIFY && lParam) {
      kwin::LRESULT result = 0;
      m_mgr.OnCmdNotify(m_command, reinterpret_cast<kwin::NMHDR*>(lParam), result);
      return result;
    }
    return kwin::DefWindowProc(GetSafeHwnd(), msg, wParam, lParam);
  }

 private:
  CKeloModuleMgr& m_mgr;
  unsigned m_command;
};

// The tool bar's window for a hosted item: the item makes its own windows
// inside it, update-UI events of the command reach the item through it and
// the item's notifications reach the modules.
class cmd_item_host : public wxControl {
 public:
  cmd_item_host(wxWindow* parent, int id, const wxSize& size, std::shared_ptr<CKeloCustomCmdItem> item,
                CKeloModuleMgr& mgr)
      : wxControl(parent, id, wxDefaultPosition, size, wxBORDER_NONE),
        m_item(std::move(item)),
        m_link(mgr, command_of_toolkit_id(id)) {
    m_link.Attach(this);
    SetMinSize(size);
    Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
      const wxSize s = GetClientSize();
      m_item->SetRect(kwin::RECT{0, 0, s.x, s.y});
      e.Skip();
    });
  }
  bool Enable(bool enable = true) override {
    const bool changed = wxControl::Enable(enable);
    if (changed) m_item->Enable(enable);
    return changed;
  }
  CKeloCustomCmdItem* item() const { return m_item.get(); }
  bool AcceptsFocus() const override { return false; }

 protected:
  void DoUpdateWindowUI(wxUpdateUIEvent& event) override {
    if (event.GetSetEnabled()) Enable(event.GetEnabled());
    if (event.GetSetChecked()) m_item->SetCheck(event.GetChecked());
  }
  wxSize DoGetBestSize() const override { return GetMinSize(); }

 private:
  std::shared_ptr<CKeloCustomCmdItem> m_item;
  notify_link m_link;
};

// The bar as one of the frame's panes, so that the tool-bar dialog lists,
// shows and hides it; it goes with the bar's window.
class toolbar_pane : public kwin::CBasePane {
 public:
  // The window is the bar's, destroyed by the toolkit.
  ~toolbar_pane() override { Detach(); }
  void PostNcDestroy() override { delete this; }
};

}  // namespace

toolbar_alignment parse_toolbar_align(const CKeloString& text) {
  CKeloString align = text;
  align.Trim();
  toolbar_alignment a;
  if (align == u"bottom" || align == u"bottomLeft") a.style = toolbar_style_bottom;
  a.leftAligned = align == u"topLeft" || align == u"bottomLeft";
  return a;
}

// ---- the bar ----

CKeloToolBar::CKeloToolBar(wxWindow* parent, CKeloModuleMgr& mgr, const toolbar_alignment& alignment)
    : CKeloToolBar(parent, mgr, alignment, wxAUI_TB_DEFAULT_STYLE | wxAUI_TB_HORZ_LAYOUT, wxID_ANY) {}

CKeloToolBar::CKeloToolBar(wxWindow* parent, CKeloModuleMgr& mgr, const toolbar_alignment& alignment, long style,
                           int id)
    : wxAuiToolBar(parent, id, wxDefaultPosition, wxDefaultSize, style), m_mgr(mgr), m_alignment(alignment) {
  Bind(wxEVT_AUITOOLBAR_TOOL_DROPDOWN, &CKeloToolBar::on_drop_down, this);
  Bind(wxEVT_TOOL, &CKeloToolBar::on_tool, this);
  Bind(wxEVT_UPDATE_UI, &CKeloToolBar::on_update_ui, this);
}

CKeloToolBar::~CKeloToolBar() = default;

CKeloString CKeloToolBar::tooltip_text(unsigned command) const {
  if (command < command_registry::first_command_id) return CKeloString();
  const KeloCommandInfo* info = m_mgr.FindCommandInfo(command);
  if (!info) return CKeloString();
  if (!info->caption.IsEmpty()) return info->caption;
  return info->name ? CKeloString(info->name) : CKeloString();
}

void CKeloToolBar::AddItems(const std::vector<CKeloCustomToolBarItem>& items) {
  const wxSize bitmapSize = GetToolBitmapSize();
  // The classic default button: the image and a frame around it.
  const kwin::SIZE defaultButton{bitmapSize.x + 7, bitmapSize.y + 6};
  for (const CKeloCustomToolBarItem& item : items) {
    if (item.is_separator()) {
      if (item.separatorWidth > 0)
        AddSpacer(item.separatorWidth);
      else
        AddSeparator();
      continue;
    }
    const unsigned command = item.command->id;
    const int id = toolkit_id_of_command(command);
    if (item.control) {
      const kwin::SIZE size = item.control->ItemSize(defaultButton);
      auto* host = new cmd_item_host(this, id, wxSize(std::max(size.cx, 1), std::max(size.cy, 1)), item.control, m_mgr);
      const kwin::RECT rect{0, 0, size.cx, size.cy};
      if (!item.control->CreateItem(rect, kwin::handle_of(host), unsigned(id))) {
        KeloSysLog(syslog_warning, u"tool bar: the control of \"%s\" could not be created\n",
                   item.command->name ? item.command->name : u"");
      }
      item.control->SetRect(rect);
      AddControl(host);
      continue;
    }
    // The button's text is the command name when it has a caption (tool
    // tips say the caption).
    const CKeloString label =
        item.command->caption.IsEmpty() || !item.command->name ? CKeloString() : CKeloString(item.command->name);
    wxBitmap image = command_images().get(command);
    if (!image.IsOk()) image = wxBitmap(bitmapSize.x, bitmapSize.y);
    // Every button can show a check: the command's update handler sets it,
    // as it does for menu items (a click alone does not, see on_tool). The
    // toolkit gives drop-downs to plain buttons only; theirs is kept by
    // on_update_ui.
    const bool dropDown = !item.menu.empty();
    AddTool(id, wx_text(label), image, wxNullBitmap, dropDown ? wxITEM_NORMAL : wxITEM_CHECK,
            wx_text(tooltip_text(command)), wxString(), nullptr);
    m_images[command] = command;
    if (dropDown) {
      SetToolDropDown(id, true);
      m_menus[command] = make_shared_menu(item.menu);
    }
  }
  Realize();
}

std::vector<CKeloCustomCmdItem*> CKeloToolBar::custom_items() const {
  std::vector<CKeloCustomCmdItem*> out;
  for (size_t i = 0; i < GetToolCount(); ++i) {
    wxAuiToolBarItem* tool = FindToolByIndex(int(i));
    if (auto* host = tool ? dynamic_cast<cmd_item_host*>(tool->GetWindow()) : nullptr) out.push_back(host->item());
  }
  return out;
}

wxWindow* CKeloToolBar::item_host(unsigned command) const {
  const int id = toolkit_id_of_command(command);
  for (size_t i = 0; i < GetToolCount(); ++i) {
    wxAuiToolBarItem* tool = FindToolByIndex(int(i));
    if (tool && tool->GetId() == id && dynamic_cast<cmd_item_host*>(tool->GetWindow())) return tool->GetWindow();
  }
  return nullptr;
}

CKeloCustomCmdItem* CKeloToolBar::custom_item(unsigned command) const {
  auto* host = dynamic_cast<cmd_item_host*>(item_host(command));
  return host ? host->item() : nullptr;
}

const CKeloMenu* CKeloToolBar::drop_down(unsigned command) const {
  const auto it = m_menus.find(command);
  return it == m_menus.end() ? nullptr : &it->second;
}

unsigned CKeloToolBar::shown_image(unsigned command) const {
  const auto it = m_images.find(command);
  return it == m_images.end() ? 0 : it->second;
}

bool CKeloToolBar::set_shown_image(unsigned command, unsigned imageCommand) {
  const auto it = m_images.find(command);
  if (it == m_images.end()) return false;
  if (it->second == imageCommand) return true;
  const wxBitmap image = command_images().get(imageCommand);
  if (!image.IsOk()) return false;
  it->second = imageCommand;
  SetToolBitmap(toolkit_id_of_command(command), image);
  Refresh();
  Update();
  return true;
}

void CKeloToolBar::on_tool(wxCommandEvent& event) {
  // The toolkit flips a check button's state on the click; the state is
  // the update handler's, so the click's flip is taken back before the
  // command runs.
  wxAuiToolBarItem* tool = event.GetEventObject() == this ? FindTool(event.GetId()) : nullptr;
  if (tool && tool->GetKind() == wxITEM_CHECK) {
    const int state = tool->GetState();
    tool->SetState(event.IsChecked() ? state & ~wxAUI_BUTTON_STATE_CHECKED : state | wxAUI_BUTTON_STATE_CHECKED);
    Refresh(false);
  }
  event.Skip();
}

void CKeloToolBar::on_update_ui(wxUpdateUIEvent& event) {
  wxAuiToolBarItem* tool = event.GetEventObject() == this ? FindTool(event.GetId()) : nullptr;
  // A button stays lit when the pointer left while the program was busy
  // with the click: the toolkit then takes the leave for the end of a grab
  // and drops it. The pointer's place, asked while the bar is idle, puts
  // that right.
  if (tool && (tool->GetState() & wxAUI_BUTTON_STATE_HOVER) && !GetScreenRect().Contains(wxGetMousePosition()))
    SetHoverItem(nullptr);
  if (!tool || tool->GetKind() != wxITEM_NORMAL || !tool->HasDropDown() || !GetParent()) {
    event.Skip();
    return;
  }
  // The toolkit shows the check of check items only: the handlers are asked
  // here (the event goes on to the frame as it would) and a plain button's
  // check is kept in its state.
  if (!GetParent()->GetEventHandler()->ProcessEvent(event) || !event.GetSetChecked()) return;
  const int state = tool->GetState();
  const int shown = event.GetChecked() ? state | wxAUI_BUTTON_STATE_CHECKED : state & ~wxAUI_BUTTON_STATE_CHECKED;
  if (shown == state) return;
  tool->SetState(shown);
  RefreshRect(GetToolRect(tool->GetId()), false);
}

void CKeloToolBar::on_drop_down(wxAuiToolBarEvent& event) {
  const CKeloMenu* menu = drop_down(command_of_toolkit_id(event.GetId()));
  if (!event.IsDropDownClicked() || !menu || !*menu) {
    event.Skip();
    return;
  }
  SetToolSticky(event.GetId(), true);
  const wxRect rect = GetToolRect(event.GetId());
  // Held while shown: the menu's items send their commands from this bar up
  // to the frame.
  const CKeloMenu hold = *menu;
  PopupMenu(hold.hMenu(), rect.GetBottomLeft());
  SetToolSticky(event.GetId(), false);
}

// ---- the manager ----

CKeloCustomToolBarMgr::~CKeloCustomToolBarMgr() {
  for (CKeloToolBar* bar : m_bars) bar->Unbind(wxEVT_DESTROY, &CKeloCustomToolBarMgr::on_bar_destroyed, this);
}

void CKeloCustomToolBarMgr::on_bar_destroyed(wxWindowDestroyEvent& event) {
  if (auto* bar = dynamic_cast<CKeloToolBar*>(event.GetEventObject()))
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
  event.Skip();
}

bool CKeloCustomToolBarMgr::Create(wxWindow& frame, wxAuiManager& aui, CKeloModuleMgr& mgr, const CKeloString& caption,
                                   const std::vector<CKeloCustomToolBarItem>& items,
                                   const toolbar_alignment& alignment) {
  if (items.empty()) return false;
  auto* bar = new CKeloToolBar(&frame, mgr, alignment);
  bar->SetName(wx_text(caption));
  bar->SetLabel(wx_text(caption));
  bar->AddItems(items);
  wxAuiPaneInfo pane;
  pane.Name(wxString::Format("toolbar%zu", m_bars.size() + 1))
      .Caption(wx_text(caption))
      .ToolbarPane()
      .Layer(10)
      .Gripper(true);
  if (alignment.bottom())
    pane.Bottom();
  else
    pane.Top();
  if (!aui.AddPane(bar, pane)) {
    bar->Destroy();
    return false;
  }
  auto* listed = new toolbar_pane;
  if (listed->AddToDock(bar, std::u16string(caption.GetString(), std::size_t(caption.GetLength())), true))
    bar->m_pane = listed;
  else
    delete listed;
  bar->Bind(wxEVT_DESTROY, &CKeloCustomToolBarMgr::on_bar_destroyed, this);
  m_bars.push_back(bar);
  return true;
}

bool CKeloCustomToolBarMgr::load_toolbars(wxWindow& frame, wxAuiManager& aui, CKeloModuleMgr& mgr,
                                          const xml::CConfiguration& menus, const xml::CConfiguration& captions) {
  const dom::node_list list = menus ? menus.selectNodes(u"toolBars", u"toolBar") : dom::node_list();
  if (!list) return false;
  xml::CConfigMenuLoader loader(mgr, menus, captions, nullptr);
  for (const dom::node& element : list.nodes()) {
    try {
      const dom::attribute_map attributes = element.attributes();
      const CKeloString caption = loader.LoadCaption(attributes, u"toolBarCaptions");
      std::optional<CKeloString> align = xml::getAttributeText(attributes, u"align");
      const toolbar_alignment alignment = parse_toolbar_align(align ? *align : CKeloString());
      std::vector<CKeloCustomToolBarItem> items;
      if (loader.LoadToolBar(element, items)) {
        Create(frame, aui, mgr, caption, items, alignment);
      } else {
        KeloSysLog(syslog_warning, u"menu configuration: %s: a tool bar without items is not made\n",
                   xml::describe_element(element).GetString());
      }
    } catch (const dom::dom_error& e) {
      KeloSysLog(syslog_error, u"load_toolbars: %s\n", e.text().GetString());
    }
  }
  return true;
}

void CKeloCustomToolBarMgr::LayoutBars(wxAuiManager& aui, int width) {
  for (const unsigned style : {toolbar_style_top, toolbar_style_bottom}) {
    std::vector<std::pair<CKeloToolBar*, int>> placed;  // bar, row
    int row = 0, rowWidth = 0;
    for (CKeloToolBar* bar : m_bars) {
      if (bar->alignment().style != style) continue;
      const int w = bar->GetBestSize().x;
      if (placed.empty()) {
        rowWidth = w;
      } else if (bar->left_aligned() || rowWidth + w >= width) {
        ++row;
        rowWidth = w;
      } else {
        rowWidth += w;
      }
      placed.emplace_back(bar, row);
    }
    int position = 0, lastRow = -1;
    for (const auto& [bar, r] : placed) {
      position = r == lastRow ? position + 1 : 0;
      lastRow = r;
      wxAuiPaneInfo& pane = aui.GetPane(bar);
      if (!pane.IsOk()) continue;
      // Rows grow away from the edge on top, towards it at the bottom, so a
      // new row is always below the one before.
      pane.Row(style == toolbar_style_top ? r : row - r).Position(position);
      pane.floating_pos = wxDefaultPosition;
    }
  }
}

CKeloToolBar* CKeloCustomToolBarMgr::bar_of(const wxObject* object) const {
  for (CKeloToolBar* bar : m_bars)
    if (bar == object) return bar;
  return nullptr;
}

bool CKeloCustomToolBarMgr::UpdateToolBarImage(wxUpdateUIEvent& event, unsigned imageCommand) {
  CKeloToolBar* bar = bar_of(event.GetEventObject());
  if (!bar || !bar->FindTool(event.GetId())) return false;
  bar->set_shown_image(command_of_toolkit_id(event.GetId()), imageCommand);
  return true;
}

CKeloCustomCmdItem* CKeloCustomToolBarMgr::GetCustomCmdItem(wxUpdateUIEvent& event) const {
  wxObject* object = event.GetEventObject();
  if (auto* host = dynamic_cast<cmd_item_host*>(object)) {
    for (CKeloToolBar* bar : m_bars)
      if (host->GetParent() == bar) return host->item();
    return nullptr;
  }
  CKeloToolBar* bar = bar_of(object);
  return bar ? bar->custom_item(command_of_toolkit_id(event.GetId())) : nullptr;
}

// ---- enumerator ----

CKeloCustomCmdItemEnumerator::CKeloCustomCmdItemEnumerator(const CKeloCustomToolBarMgr& mgr, unsigned command)
    : m_mgr(mgr), m_command(command) {}

CKeloCustomCmdItem* CKeloCustomCmdItemEnumerator::GetNext() {
  const auto& bars = m_mgr.Bars();
  while (m_bar < bars.size()) {
    CKeloToolBar* bar = bars[m_bar];
    while (++m_tool < int(bar->GetToolCount())) {
      wxAuiToolBarItem* tool = bar->FindToolByIndex(m_tool);
      if (!tool || tool->GetId() != toolkit_id_of_command(m_command)) continue;
      if (auto* host = dynamic_cast<cmd_item_host*>(tool->GetWindow())) return host->item();
    }
    ++m_bar;
    m_tool = -1;
  }
  return nullptr;
}

}  // namespace Kelo
