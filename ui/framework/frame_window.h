#pragma once
// The toolkit frame behind Kelo::CKeloFrameWnd: it turns the toolkit's
// events (commands and their state requests, menu loops and prompts,
// dropped files, closing and session end, idle time, enabling, moves and
// sizes, colour changes, the module queue's wake-up) into the frame
// object's calls. Internal to the framework.
#include <wx/frame.h>

namespace Kelo {

class CKeloFrameWnd;

class kelo_frame_window : public wxFrame {
 public:
  kelo_frame_window(CKeloFrameWnd& owner, wxWindow* parent, long style);
  ~kelo_frame_window() override;
  // The object goes first: the window stops calling it.
  void forget_owner() { m_owner = nullptr; }
  bool Enable(bool enable = true) override;
  // Thread-safe: queues the module queue's wake-up to the window.
  void queue_wake();
  // Prompts are the frame object's (menu highlight), not the toolkit's.
  void DoGiveHelp(const wxString&, bool) override {}

 private:
  void on_menu_open(wxMenuEvent& e);
  void make_checked_items_checkable(wxMenu* menu);
  // Runs the modules' menu hooks over the menu bar's menus.
  void prepare_menus();
  bool route_update_ui(wxUpdateUIEvent& e);
  bool ask_handlers(wxUpdateUIEvent& e);
  void on_menu_close(wxMenuEvent& e);
  void on_menu_highlight(wxMenuEvent& e);
  void on_close(wxCloseEvent& e);
  void on_query_end_session(wxCloseEvent& e);

  CKeloFrameWnd* m_owner;
  int m_menuDepth = 0;
  bool m_menusStale = true;  // the menu bar's menus want the modules' hooks before they open
};

}  // namespace Kelo
