// The main frame over the test plug-in: creation and the command line,
// commands from a synthesized menu event, a tool-bar click and a shortcut
// key, the state of items (inhibited, checked), prompts, the title at idle,
// the status bar's progress, dropped files, registered messages, the module
// queue's wake-up, timers, menu loops and closing.
#include <wx/aui/auibar.h>
#include <wx/menu.h>
#include <wx/statusbr.h>
#include <wx/uiaction.h>

#include <thread>

#include "frame_support.h"
#include "kernel/foundation/tests/scope_end.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/dock_manager.h"
#include "platform/ui/registered_message.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "ui/framework/frame_progress.h"

namespace frame_gui_test {

using namespace frame_test;
using Kelo::CKeloFrameWnd;

namespace {

// Makes one UTF-16 unit per character, so it suits texts within the basic plane, as all those in
// these tests are.
std::u16string text_of(const wxString& s) {
  std::u16string out;
  for (wxUniChar c : s) out.push_back(char16_t(c.GetValue()));
  return out;
}

std::u16string title_of(const wxFrame* w) { return text_of(w->GetTitle()); }

// Menus and bars carry commands shifted into the toolkit's id range.
int item_id(unsigned command) { return int(command - 40000 + 0x2000); }

}  // namespace

TEST_F(FrameTest, LoadingMakesViewAndStatusBarAndHandsOverTheCommandLine) {
  // Each argument becomes a record entry of its own, in the order of the list. The file name and
  // the option are passed on alike, as "arg " and the text.
  ASSERT_TRUE(load({u"flood.kpr", u"-x"}));
  EXPECT_TRUE(recorded(u"OnCreate"));
  EXPECT_TRUE(recorded(u"arg flood.kpr"));
  EXPECT_TRUE(recorded(u"arg -x"));
  EXPECT_EQ(modules.frame(), frame.get());
  EXPECT_EQ(Kelo::main_frame(), frame.get());
  EXPECT_EQ(frame->active_view_object(), &view->view);
  ASSERT_NE(view->window(), nullptr);
  EXPECT_EQ(view->window()->GetParent(), window());
  EXPECT_EQ(view->window()->GetId(), CKeloFrameWnd::view_id);
  ASSERT_NE(window()->GetStatusBar(), nullptr);
  EXPECT_EQ(window()->GetStatusBar()->GetFieldsCount(), 4);
  EXPECT_EQ(window()->GetStatusBar()->GetStatusText(0), "Ready");
  // The shortcut key the plug-in declared is the frame's.
  EXPECT_EQ(modules.Accels().size(), 1u);
}

TEST_F(FrameTest, ModulesRefusingTheCommandLineFailTheLoad) {
  EXPECT_FALSE(load({u"--refuse"}));
  // The argument did reach the plug-in, so the load failed at the refusal and not at an earlier
  // step.
  EXPECT_TRUE(recorded(u"arg --refuse"));
}

TEST_F(FrameTest, CommandsReachThePluginFromMenuEventsToolBarsAndShortcutKeys) {
  ASSERT_TRUE(load());
  // This is the command's own id; the toolkit's items carry item_id(run) instead. Command 40000
  // would become 0x2000, which is 8192, and 40005 would become 8197.
  const unsigned run = id(u"ProbeRun");

  // A menu event made by hand.
  wxCommandEvent menu(wxEVT_MENU, item_id(run));
  menu.SetEventObject(window());
  EXPECT_TRUE(window()->ProcessWindowEvent(menu));
  // Equal first and last positions rule out a second entry. They are also equal, both npos, when
  // there is no entry, so the next check is needed as well.
  EXPECT_EQ(record().find(u"run;"), record().rfind(u"run;")) << "once";
  EXPECT_TRUE(recorded(u"run"));
  // A command nobody has goes on to the toolkit.
  wxCommandEvent unknown(wxEVT_MENU, 39999);
  unknown.SetEventObject(window());
  // ProcessWindowEvent returns false when no handler took the event or when the ones that saw it
  // skipped it.
  EXPECT_FALSE(window()->ProcessWindowEvent(unknown));

  // A click on a tool-bar button, made by the input simulator.
  auto* bar = new wxAuiToolBar(window(), wxID_ANY, wxDefaultPosition, wxDefaultSize, wxAUI_TB_TEXT);
  bar->AddTool(item_id(run), "Run", wxNullBitmap);
  bar->Realize();
  frame->DockManager()->AddPane(bar, wxAuiPaneInfo().Name("probe").ToolbarPane().Top());
  // Panes added to the manager are laid out only by Update. The bar needs its place and size
  // before the button's rectangle can be turned into a screen position to click on.
  frame->DockManager()->Update();
  pump(100);
  const wxRect tool = bar->GetToolRect(item_id(run));
  ASSERT_FALSE(tool.IsEmpty());
  wxUIActionSimulator sim;
  // The menu event above has already left a "run;" in the record, so only what is appended after
  // this point can prove the click.
  const std::u16string before = record();
  // The tool's rectangle is in the bar's client coordinates while the simulator moves in screen
  // coordinates, hence the conversion. The aim is the button's centre.
  sim.MouseMove(bar->ClientToScreen(tool.GetPosition() + wxPoint(tool.width / 2, tool.height / 2)));
  pump(50);
  sim.MouseClick();
  EXPECT_TRUE(pump_until([&] { return record().size() > before.size(); }));
  EXPECT_EQ(record().substr(before.size()), u"run;");

  // The plug-in's shortcut key, Ctrl+R, typed into the view.
  view->window()->SetFocus();
  pump(50);
  const std::u16string beforeKey = record();
  sim.Char('r', wxMOD_CONTROL);
  EXPECT_TRUE(pump_until([&] { return record().size() > beforeKey.size(); }));
  EXPECT_EQ(record().substr(beforeKey.size()), u"run;");
}

TEST_F(FrameTest, AnInhibitedCommandIsDisabledOnMenusAndToolBarsWhateverItsHandlersSay) {
  ASSERT_TRUE(load());
  const unsigned run = id(u"ProbeRun"), inhibited = id(u"ProbeInhibited"), checked = id(u"ProbeChecked");
  auto* menu = new wxMenu;
  menu->Append(item_id(run), "Run");
  menu->Append(item_id(inhibited), "Inhibited");
  menu->AppendCheckItem(item_id(checked), "Checked");
  auto* menus = new wxMenuBar;
  menus->Append(menu, "Probe");
  window()->SetMenuBar(menus);
  // Asks for the state of each item at once instead of waiting for the menu to open. The menu
  // already hangs on the frame's menu bar, so the requests can reach the frame.
  menu->UpdateUI();
  EXPECT_TRUE(menus->IsEnabled(item_id(run)));
  EXPECT_FALSE(menus->IsEnabled(item_id(inhibited)));
  EXPECT_TRUE(menus->IsChecked(item_id(checked)));

  auto* bar = new wxAuiToolBar(window(), wxID_ANY);
  bar->AddTool(item_id(run), "Run", wxNullBitmap);
  bar->AddTool(item_id(inhibited), "Inhibited", wxNullBitmap);
  bar->Realize();
  frame->DockManager()->AddPane(bar, wxAuiPaneInfo().Name("probe").ToolbarPane().Top());
  frame->DockManager()->Update();
  // Tool bars ask for their buttons' states at idle time, so idle processing is driven by hand
  // until the button changes. A new button starts enabled, which makes the disabled state proof
  // that an update ran.
  EXPECT_TRUE(pump_until([&] {
    wxTheApp->ProcessIdle();
    return !bar->GetToolEnabled(item_id(inhibited));
  }));
  EXPECT_TRUE(bar->GetToolEnabled(item_id(run)));

  // A bar that is not a tool bar keeps what the handlers said.
  kwin::CCmdUI other(inhibited, view->window());
  EXPECT_TRUE(frame->OnCmdMsg(inhibited, CKeloFrameWnd::CN_UPDATE_COMMAND_UI, &other));
  // The state is optional: true here means that a handler enabled the command, which an untouched
  // request would not equal.
  EXPECT_EQ(other.enabled(), std::optional<bool>(true));
  // The inhibited command still runs when it comes as a command.
  EXPECT_TRUE(frame->OnCmdMsg(inhibited, CKeloFrameWnd::CN_COMMAND));
  EXPECT_TRUE(recorded(u"inhibited ran"));
}

TEST_F(FrameTest, PromptsComeFromGuidanceTextsOrTheFirstLineOfTheModulesText) {
  ASSERT_TRUE(load());
  const unsigned run = id(u"ProbeRun"), prompt = id(u"ProbePrompt");
  // Gives this command a guidance text, whereas the prompt of ProbePrompt is left to the module.
  // The rows below thus cover both sources, and ids with neither, which give an empty string.
  modules.FindCommandInfo(run)->guidanceText = u"Runs the probe";
  struct row {
    unsigned id;
    const char16_t* expected;
  };
  const row rows[] = {
      {run, u"Runs the probe"},
      {prompt, u"First line of the prompt"},
      {id(u"ProbeLock"), u""},
      {CKeloFrameWnd::idle_message_id, u"Ready"},
      {41999, u""},
      {100, u""},
  };
  for (const row& r : rows) EXPECT_EQ(std::u16string(frame->GetMessageString(r.id).GetString()), r.expected) << r.id;

  // Highlighting a menu item shows its prompt; leaving the items, the idle text.
  wxMenuEvent highlight(wxEVT_MENU_HIGHLIGHT, item_id(prompt));
  // The event carries the toolkit id, so the frame has to map it back to the command before it can
  // look up the prompt.
  window()->ProcessWindowEvent(highlight);
  EXPECT_EQ(window()->GetStatusBar()->GetStatusText(0), "First line of the prompt");
  wxMenuEvent away(wxEVT_MENU_HIGHLIGHT, wxID_NONE);
  window()->ProcessWindowEvent(away);
  EXPECT_EQ(window()->GetStatusBar()->GetStatusText(0), "Ready");
}

TEST_F(FrameTest, TheTitleFollowsTheDocumentAtTheNextIdleUpdate) {
  ASSERT_TRUE(load());
  frame->SetWindowTitle(u"Tarvel");
  EXPECT_EQ(title_of(window()), u"Tarvel") << "at once";
  // The name is only stored here and the title is rebuilt at the idle update, so several changes
  // in a row cost one rebuild.
  frame->SetDocumentName(u"flood.kpr");
  EXPECT_EQ(title_of(window()), u"Tarvel") << "not before idle";
  frame->OnIdleUpdateCmdUI();
  EXPECT_EQ(title_of(window()), u"Tarvel - flood.kpr");
  frame->UpdateModifiedMark(true);
  frame->OnIdleUpdateCmdUI();
  // The mark stands before the document's name and not before the application's title.
  EXPECT_EQ(title_of(window()), u"Tarvel - * flood.kpr");
  frame->ShowDocumentTitle(false);
  frame->OnIdleUpdateCmdUI();
  // The document is still named and marked as modified; hiding drops the separator, the mark and
  // the name together.
  EXPECT_EQ(title_of(window()), u"Tarvel");
  EXPECT_FALSE(frame->IsDocumentTitleVisible());
}

TEST_F(FrameTest, ProgressIsHalvedOntoItsStepsAndShownRightOfItsText) {
  ASSERT_TRUE(load());
  wxStatusBar* bar = window()->GetStatusBar();
  wxWindow* gauge = frame->status().progress().GetWxWindow();
  ASSERT_NE(gauge, nullptr);
  EXPECT_FALSE(gauge->IsShown());
  {
    Kelo::CKeloFrameProgress progress(u"Loading", 1000000, 1000);
    EXPECT_TRUE(progress.started());
    EXPECT_TRUE(gauge->IsShown());
    EXPECT_EQ(bar->GetStatusText(0), "Loading");
    // Starting values that no valid range has, so that a GetRange that wrote nothing would fail
    // the checks.
    int lo = -1, hi = -1;
    frame->status().progress().GetRange(lo, hi);
    EXPECT_EQ(lo, 0);
    // The range is halved until it fits into 1000 steps: 1000000 goes through 15625 and 1953 to
    // 976 after ten halvings, fractions dropped.
    EXPECT_EQ(hi, 976);
    EXPECT_GT(gauge->GetPosition().x, bar->GetTextExtent("Loading").x);
    EXPECT_EQ(gauge->GetSize(), wxSize(200, 10));
    EXPECT_TRUE(progress.SetPos(500000));
    // Positions are halved as often as the range was: 500000 divided by 1024 is 488.
    EXPECT_EQ(frame->status().progress().GetPos(), 488);
    EXPECT_EQ(progress.shown_pos(), 488);
    EXPECT_TRUE(progress.SetPos(5000000));
    EXPECT_EQ(progress.pos(), 1000000) << "clamped";
    // The position is limited to the range before it is halved, so the gauge ends exactly at its
    // upper limit.
    EXPECT_EQ(frame->status().progress().GetPos(), 976);
    // Handlers that run meanwhile see the progress text as the idle text.
    EXPECT_EQ(std::u16string(frame->GetMessageString(CKeloFrameWnd::idle_message_id).GetString()), u"Loading");
    // End hides the gauge but leaves the text, which belongs to the object until it is destroyed.
    // A second End has nothing left to do and says so by returning false.
    EXPECT_TRUE(progress.End());
    EXPECT_FALSE(gauge->IsShown());
    EXPECT_EQ(bar->GetStatusText(0), "Loading") << "still protected";
    EXPECT_FALSE(progress.End());
  }
  // Leaving the scope destroyed the progress object, and that is what brought the idle text back.
  EXPECT_EQ(bar->GetStatusText(0), "Ready");
}

TEST_F(FrameTest, DroppedFilesReachThePlugin) {
  ASSERT_TRUE(load());
  // The event takes ownership of the array and frees it with delete[], so it must come from new[]
  // and must not be freed here. The second name has a space, to show that names are not split.
  auto* files = new wxString[2]{"/data/levee.shp", "/data/a b.kml"};
  wxDropFilesEvent drop(wxEVT_DROP_FILES, 2, files);
  drop.SetEventObject(window());
  window()->ProcessWindowEvent(drop);
  EXPECT_TRUE(recorded(u"drop /data/levee.shp"));
  EXPECT_TRUE(recorded(u"drop /data/a b.kml"));
}

TEST_F(FrameTest, RegisteredMessagesGoToTheModulesThatAskedForThem) {
  ASSERT_TRUE(load());
  const kwin::UINT msg = kwin::RegisterWindowMessage(u"KeloFrameProbe");
  EXPECT_EQ(kwin::RegisterWindowMessage(u"KeloFrameProbe"), msg) << "same name, same id";
  // Registered messages have ids from 0xC000 up, clear of the system's and the windows' own
  // messages.
  EXPECT_GE(msg, 0xC000u);
  const kwin::HWND hwnd = frame->GetSafeHwnd();
  // SendMessage returns the module's answer, here 42 for 21. A message that no module asked for
  // gives 0, as below.
  EXPECT_EQ(kwin::SendMessage(hwnd, msg, 21, 0), 42);
  EXPECT_TRUE(recorded(u"registered 21"));
  const kwin::UINT other = kwin::RegisterWindowMessage(u"KeloFrameNobody");
  EXPECT_NE(other, msg);
  EXPECT_EQ(kwin::SendMessage(hwnd, other, 5, 0), 0);
  EXPECT_FALSE(recorded(u"registered 5"));
  EXPECT_TRUE(kwin::PostMessage(hwnd, msg, 8, 0));
  EXPECT_FALSE(recorded(u"registered 8")) << "posted: later";
  EXPECT_TRUE(pump_until([&] { return recorded(u"registered 8"); }));
}

TEST_F(FrameTest, MessagesPostedFromOtherThreadsWakeTheFrameOnce) {
  ASSERT_TRUE(load());
  // Loading may have woken the frame already, so the count is compared with this starting value.
  const std::uint64_t wakeUps = modules.wake_ups();
  std::thread poster([this] {
    for (unsigned m = 7; m <= 9; ++m) probe->PostModuleMessage(m, 0, 0);
  });
  // After the join all three messages are queued, and this thread has handled no events since.
  // That makes both checks below certain: nothing is delivered yet, and one wake-up serves the
  // whole queue.
  poster.join();
  EXPECT_FALSE(recorded(u"message 7")) << "delivered on the UI thread";
  EXPECT_EQ(modules.wake_ups(), wakeUps + 1);
  // The last message posted is the one to wait for; with the order kept, the other two have come
  // by then.
  EXPECT_TRUE(pump_until([&] { return recorded(u"message 9"); }));
  const std::u16string r = record();
  // A lost message would be found at npos, the largest position, so these comparisons fail for a
  // missing entry as well as for a wrong order.
  EXPECT_LT(r.find(u"message 7;"), r.find(u"message 8;"));
  EXPECT_LT(r.find(u"message 8;"), r.find(u"message 9;"));
}

TEST_F(FrameTest, TimersReachTheModuleThatOwnsThem) {
  kwin::manual_clock clock;
  kwin::set_ui_clock(&clock);
  // Declared after the clock and therefore destroyed before it, so the UI never keeps a pointer to
  // a clock that is gone, even if an assertion leaves the test early.
  kelo_test::at_scope_end system_clock([] { kwin::set_ui_clock(nullptr); });
  ASSERT_TRUE(load());
  const std::uint64_t timer = probe->set_timer(100);
  ASSERT_NE(timer, 0u);
  // Time moves only by this call, so the timer falls due exactly once, without any waiting.
  clock.advance(100);
  EXPECT_EQ(kwin::DispatchDueTimers(), 1);
  const std::string number = std::to_string(timer);
  EXPECT_TRUE(recorded(u"timer " + std::u16string(number.begin(), number.end())));
  // An id nobody owns is ignored.
  kwin::SendMessage(frame->GetSafeHwnd(), kwin::WM_TIMER, 999, 0);
  EXPECT_FALSE(recorded(u"timer 999"));
  probe->kill_timer(timer);
}

TEST_F(FrameTest, APlainMenuItemWhoseHandlerChecksItBecomesACheckItemWhenTheMenuOpens) {
  ASSERT_TRUE(load());
  const unsigned run = id(u"ProbeRun"), checked = id(u"ProbeChecked");
  auto* menu = new wxMenu;
  menu->Append(item_id(run), "Run");
  menu->Append(item_id(checked), "Checked\tCtrl+K", "the prompt");
  menu->AppendSeparator();
  auto* menus = new wxMenuBar;
  menus->Append(menu, "Probe");
  window()->SetMenuBar(menus);
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu), close(wxEVT_MENU_CLOSE, 0, menu);
  // The events are sent by hand because a really opened menu would block the test in its own loop.
  window()->ProcessWindowEvent(open);
  window()->ProcessWindowEvent(close);
  EXPECT_TRUE(recorded(u"menu of 3")) << "the modules' hooks see the opening menu";
  menu->UpdateUI();
  ASSERT_EQ(menu->GetMenuItemCount(), 3u);
  EXPECT_FALSE(menu->FindItemByPosition(0)->IsCheckable()) << "its handler sets no check";
  // Fetched only after the menu was opened, since the check item need not be the object appended
  // above. Its id, label with key, help text and position must all carry over.
  const wxMenuItem* item = menu->FindItemByPosition(1);
  EXPECT_EQ(item->GetId(), int(item_id(checked)));
  EXPECT_TRUE(item->IsCheckable());
  EXPECT_TRUE(item->IsChecked());
  EXPECT_EQ(item->GetItemLabel(), "Checked\tCtrl+K");
  EXPECT_EQ(item->GetHelp(), "the prompt");
  EXPECT_TRUE(menu->FindItemByPosition(2)->IsSeparator());
  // Opened again, nothing changes.
  window()->ProcessWindowEvent(open);
  window()->ProcessWindowEvent(close);
  // The same pointer shows that the item was not replaced a second time.
  EXPECT_EQ(menu->FindItemByPosition(1), item);
}

TEST_F(FrameTest, MenuLoopsHoldTheViewsDrawingAndIdleTimeReachesIt) {
  ASSERT_TRUE(load());
  auto* menu = new wxMenu;
  wxMenuEvent open(wxEVT_MENU_OPEN, 0, menu), inner(wxEVT_MENU_OPEN, 0, menu);
  wxMenuEvent innerClose(wxEVT_MENU_CLOSE, 0, menu), close(wxEVT_MENU_CLOSE, 0, menu);
  // The open menus count 1, 2, 1, 0. Drawing is held at the first opening and released at the last
  // closing, and the inner pair changes nothing.
  for (wxMenuEvent* e : {&open, &inner, &innerClose, &close}) window()->ProcessWindowEvent(*e);
  EXPECT_EQ(view->probe->calls, "off;on;") << "one loop for nested menus";
  // The menu was never attached to a menu bar, so it still belongs to the test.
  delete menu;
  const int idles = view->probe->idles;
  frame->OnIdleUpdateCmdUI();
  EXPECT_EQ(view->probe->idles, idles + 1);
}

TEST_F(FrameTest, ClosingAsksTheModulesAndARefusalKeepsTheFrame) {
  ASSERT_TRUE(load());
  wxCommandEvent lock(wxEVT_MENU, item_id(id(u"ProbeLock")));
  window()->ProcessWindowEvent(lock);
  // The lock command made the plug-in refuse, and Close returns false when the closing is vetoed.
  EXPECT_FALSE(window()->Close());
  // Top-level windows are destroyed with a delay, so a wrongly accepted close would show only
  // after events have run.
  pump(20);
  ASSERT_NE(frame->frame_window(), nullptr);
  EXPECT_TRUE(recorded(u"OnPreCommand"));
  EXPECT_TRUE(recorded(u"OnQueryTerminate"));
  EXPECT_FALSE(recorded(u"OnDestroy"));

  // The same command a second time lifts the refusal.
  window()->ProcessWindowEvent(lock);
  EXPECT_TRUE(window()->Close());
  // Close only schedules the destruction, so the frame's window pointer becomes null while events
  // are pumped.
  EXPECT_TRUE(pump_until([&] { return frame->frame_window() == nullptr; }));
  EXPECT_TRUE(recorded(u"OnDestroy"));
}

}  // namespace frame_gui_test
