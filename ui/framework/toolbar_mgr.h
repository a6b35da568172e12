#pragma once
// The frame's tool bars from the menu configuration.
//
// What the main frame calls, once the modules have registered their command
// images (command_images()):
//
//   CKeloCustomToolBarMgr& bars = ...;        // a member of the frame
//   bars.load_toolbars(*frame, aui, mgr, app.menuConfig(), app.globalRes());
//   bars.LayoutBars(aui, frame->GetClientSize().x);   // rows by width
//   aui.Update();
//
// Each "toolBar" element under "toolBars" becomes a CKeloToolBar (a
// wxAuiToolBar docked as a tool-bar pane of the frame's wxAuiManager, on top
// or at the bottom by its "align"). Buttons carry the commands of the
// registry as toolkit ids (menu_ids.h), so a click arrives at the frame as
// wxEVT_TOOL (= wxEVT_MENU) with toolkit_id_of_command(command); a button
// with a drop-down shows its menu from the arrow. Commands
// whose registration names a control class are hosted controls, made by that
// class name (RegisterCmdItemClass) and sized by the item.
//
// States go through update-UI events with the command id, which reach the
// frame: Enable(false) disables the button, or the hosted control (its
// item's Enable); Check reaches the item's SetCheck. In an update handler,
// GetCustomCmdItem gives the hosted item being updated and
// UpdateToolBarImage shows another command's image on the button.
#include <map>
#include <memory>
#include <vector>

#include <wx/aui/auibar.h>

#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/configuration.h"
#include "ui/framework/menu_handle.h"
#include "ui/framework/toolbar_item.h"
#include "ui/keloview_export.h"

class wxAuiManager;
namespace kwin {
class CBasePane;
}
class wxUpdateUIEvent;
class wxWindowDestroyEvent;

namespace Kelo {

class CKeloModuleMgr;

// The classic docking style bits of a bar: top with a border below, bottom
// with a border above.
constexpr unsigned toolbar_style_top = 0x2800, toolbar_style_bottom = 0x8200;

// "align": "bottom" and "bottomLeft" dock at the bottom, anything else on
// top; "topLeft" and "bottomLeft" start a new row at the left edge. Exact,
// case-sensitive values after trimming.
struct toolbar_alignment {
  unsigned style = toolbar_style_top;
  bool leftAligned = false;
  bool bottom() const { return style == toolbar_style_bottom; }
};
KELOVIEW_API toolbar_alignment parse_toolbar_align(const CKeloString& align);

class KELOVIEW_API CKeloToolBar : public wxAuiToolBar {
 public:
  CKeloToolBar(wxWindow* parent, CKeloModuleMgr& mgr, const toolbar_alignment& alignment);
  ~CKeloToolBar() override;

  // Adds the entries as buttons, gaps, separators and hosted controls.
  void AddItems(const std::vector<CKeloCustomToolBarItem>& items);
  const toolbar_alignment& alignment() const { return m_alignment; }
  bool left_aligned() const { return m_alignment.leftAligned; }
  CKeloModuleMgr& mgr() const { return m_mgr; }
  // Commands are registry ids; the tools carry toolkit_id_of_command.
  // The hosted items in tool order, and the one of a command (first match).
  std::vector<CKeloCustomCmdItem*> custom_items() const;
  CKeloCustomCmdItem* custom_item(unsigned command) const;
  // The hosted window of a command's item (the tool bar's control), or null.
  wxWindow* item_host(unsigned command) const;
  const CKeloMenu* drop_down(unsigned command) const;
  // The command whose image the button shows now (its own unless changed).
  unsigned shown_image(unsigned command) const;
  bool set_shown_image(unsigned command, unsigned imageCommand);
  // Tool tip of a command: its caption, else its name; empty for others.
  CKeloString tooltip_text(unsigned command) const;
  // The bar as a pane of the frame (shown, hidden, listed by the tool-bar
  // dialog); null until the manager docked it.
  kwin::CBasePane* pane() const { return m_pane; }

 protected:
  // A bar of the toolkit's style (bars inside dialogs draw and lie
  // differently).
  CKeloToolBar(wxWindow* parent, CKeloModuleMgr& mgr, const toolbar_alignment& alignment, long style, int id);

 private:
  void on_drop_down(wxAuiToolBarEvent& event);
  void on_tool(wxCommandEvent& event);

  friend class CKeloCustomToolBarMgr;

  CKeloModuleMgr& m_mgr;
  toolbar_alignment m_alignment;
  kwin::CBasePane* m_pane = nullptr;
  std::map<unsigned, CKeloMenu> m_menus;
  std::map<unsigned, unsigned> m_images;
};

class KELOVIEW_API CKeloCustomToolBarMgr {
 public:
  CKeloCustomToolBarMgr() = default;
  ~CKeloCustomToolBarMgr();
  CKeloCustomToolBarMgr(const CKeloCustomToolBarMgr&) = delete;
  CKeloCustomToolBarMgr& operator=(const CKeloCustomToolBarMgr&) = delete;

  // Every "toolBar" of "toolBars" (caption from "toolBarCaptions"); a bar
  // without entries is not made. False when the configuration has no list.
  bool load_toolbars(wxWindow& frame, wxAuiManager& aui, CKeloModuleMgr& mgr, const xml::CConfiguration& menus,
                     const xml::CConfiguration& captions);
  // One bar of the entries, docked in the frame's manager; false (nothing
  // made) without entries.
  bool Create(wxWindow& frame, wxAuiManager& aui, CKeloModuleMgr& mgr, const CKeloString& caption,
              const std::vector<CKeloCustomToolBarItem>& items, const toolbar_alignment& alignment);
  // Rows of bars for a frame of that width: the top bars, then the bottom
  // ones. A bar starts a new row when it is left-aligned or would pass the
  // width. Call the manager's Update afterwards.
  void LayoutBars(wxAuiManager& aui, int width);
  const std::vector<CKeloToolBar*>& Bars() const { return m_bars; }

  // In an update-UI handler: shows the image of another command on the
  // button being updated; false when the event is not of one of these bars.
  bool UpdateToolBarImage(wxUpdateUIEvent& event, unsigned imageCommand);
  // The hosted item being updated, or null.
  CKeloCustomCmdItem* GetCustomCmdItem(wxUpdateUIEvent& event) const;

 private:
  CKeloToolBar* bar_of(const wxObject* object) const;
  void on_bar_destroyed(wxWindowDestroyEvent& event);
  // The bars are windows of the frame and go with it; the list forgets a bar
  // when its window is destroyed.
  std::vector<CKeloToolBar*> m_bars;
};

// Visits the hosted items of one command over every bar, in order (a module
// that puts one control command on several bars updates each).
class KELOVIEW_API CKeloCustomCmdItemEnumerator {
 public:
  CKeloCustomCmdItemEnumerator(const CKeloCustomToolBarMgr& mgr, unsigned command);
  CKeloCustomCmdItem* GetNext();

 private:
  const CKeloCustomToolBarMgr& m_mgr;
  unsigned m_command;
  std::size_t m_bar = 0;
  int m_tool = -1;
};

}  // namespace Kelo
