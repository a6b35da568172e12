// The 3-D view window over the drawing library's recording view: the
// settings record before and after creation for each "noGLFrameBuffer"
// value, the colours and data world handed over, a failed creation (boxes
// 12 and 13, no window left), keys with Alt that a module takes or leaves to
// the menu, sizes, menu loops, popup menus and the blurred overlay.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/menu.h>

#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw/fake/recording_glview.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/xml/configuration.h"
#include "kernel/xml/controller.h"
#include "kernel/xml/handler.h"
#include "platform/ui/message_box.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/base/ui_config.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/view_disabler.h"
#include "ui/framework/view_wnd.h"
#include "ui/tests/scripted_dialogs.h"

namespace view_wnd_gui_test {

using namespace Kelo;

namespace {

// The factory function receives only the handler manager, so the recording view reaches next_view
// through this pointer. It is set only while a fake_factory exists and is null otherwise.
draw::recording_glview* g_next_view = nullptr;
glview_ptr next_view(handler_manager*) { return glview_ptr(g_next_view); }

// Views made in the scope are the recording view given.
class fake_factory {
 public:
  // The initializer swaps the factory in and keeps the old one. The destructor puts that one back
  // before it clears the pointer, so next_view is not installed while the pointer is null. Use one
  // scope at a time: an inner one would leave the pointer null for the outer.
  explicit fake_factory(draw::recording_glview& view) : m_previous(CKeloView::set_view_factory(&next_view)) {
    g_next_view = &view;
  }
  ~fake_factory() {
    CKeloView::set_view_factory(m_previous);
    g_next_view = nullptr;
  }

 private:
  CKeloView::view_factory m_previous;
};

// Stands in for a library that yields no view object; the caller gets an empty pointer.
glview_ptr no_view(handler_manager*) { return glview_ptr(); }

// Takes the keys it is told to, down and up, plain or with Alt.
class key_module : public CKeloModule {
 public:
  key_module(CKeloModuleMgr& mgr) : CKeloModule(u"keys", mgr) {}
  std::vector<std::string> seen;
  // The key code that is reported as handled. The default 0 matches none of the letters the tests
  // send, so a fresh module records keys and takes nothing.
  unsigned takes = 0;
  void OnKeyDown(unsigned key, unsigned, unsigned, bool& handled) override { note("down", key, handled); }
  void OnKeyUp(unsigned key, unsigned, unsigned, bool& handled) override { note("up", key, handled); }
  void OnSysKeyDown(unsigned key, unsigned, unsigned, bool& handled) override { note("sysdown", key, handled); }
  void OnSysKeyUp(unsigned key, unsigned, unsigned, bool& handled) override { note("sysup", key, handled); }
  // Sizes go into the same list as keys, so a test that compares the whole list clears it after
  // the window has been created.
  void OnViewSize(unsigned type, int w, int h) override {
    seen.push_back("size " + std::to_string(type) + " " + std::to_string(w) + " " + std::to_string(h));
  }

 private:
  // Records the key first and decides second, so keys that are left alone show up in the list too.
  // The flag is only ever raised, never lowered. With takes at 'X', an Alt press of X adds
  // "sysdown X" and sets handled; Y adds "sysdown Y" and leaves the flag as it came.
  void note(const char* what, unsigned key, bool& handled) {
    seen.push_back(std::string(what) + " " + char(key));
    if (key == takes) handled = true;
  }
};

// The assertion returns from this helper only. A document that fails to load marks the test as
// failed, but the test's next lines still run.
void load(xml::CConfiguration& conf, const std::string& text) {
  xbuffer b;
  b.append(text.data(), text.size());
  ASSERT_TRUE(conf.loadDocument(b, nullptr, u"configuration"));
}

// A frame with a view window over a recording view.
struct view_fixture {
  std::unique_ptr<wxFrame> frame{new wxFrame(nullptr, wxID_ANY, "view", wxDefaultPosition, wxSize(400, 300))};
  // Counted: the fixture keeps it past the view window.
  intrusive_ptr<draw::recording_glview> held{new draw::recording_glview};
  // Members are initialised in the order they are declared, so held must stay above this
  // reference, and modules above keys, whose constructor takes the manager.
  draw::recording_glview& fake = *held;
  CKeloModuleMgr modules;
  key_module* keys = new key_module(modules);
  xml::CConfiguration config;
  std::unique_ptr<CKeloView> view;

  view_fixture() { modules.add_module(keys); }
  // The view goes first, while the frame its window sits in and the modules and configuration it
  // was given still exist. A wxFrame is ended with Destroy() rather than delete, and wxWidgets
  // defers the actual deletion, so the event loop is run briefly before the next test starts.
  ~view_fixture() {
    view.reset();
    frame.release()->Destroy();
    kv_gui::pump(10);
  }
  // The fake factory is needed only while the CKeloView constructor runs, because that is where
  // the view object is obtained. The environment is set before Create, which is the step that
  // hands it to the drawing view. The result is Create's own, so callers can test failures with
  // it.
  bool create() {
    {
      fake_factory factory(fake);
      view = std::make_unique<CKeloView>();
    }
    view_environment env;
    env.modules = &modules;
    env.config = &config;
    // These three addresses point at nothing. They are only passed along and compared, so nothing
    // on the way may dereference them. They differ from each other so that two swapped arguments
    // would show.
    env.datasets = reinterpret_cast<dataset_manager_interface*>(0x1000);
    env.layers = reinterpret_cast<layer_manager_impl*>(0x2000);
    env.notify = reinterpret_cast<world_notify_handler*>(0x3000);
    view->set_environment(env);
    frame->Show();
    return view->Create(kwin::handle_of(frame.get()), kwin::RECT{0, 0, 320, 240}, 4501);
  }
};

// Every byte of the record has a value of its own before the view runs.
view3d_settings seeded_settings() {
  view3d_settings s;
  // The sum is cut to a byte: index 0 gives 0x91, index 1 gives 0x98, and index 0x18 gives 313 -
  // 256 = 0x39. Because 7 is odd, no value repeats within 256 bytes, so a byte that was moved or
  // overwritten stands out.
  for (std::size_t i = 0; i < view3d_settings::size; ++i) s.bytes[i] = static_cast<std::uint8_t>(0x91 + 7 * i);
  return s;
}

using record = std::array<std::uint8_t, view3d_settings::size>;
// Copies the raw bytes into a std::array, which compares by value and which gtest can print when a
// comparison fails.
record bytes_of(const view3d_settings& s) {
  record r;
  std::copy(std::begin(s.bytes), std::end(s.bytes), r.begin());
  return r;
}

// The recording view keeps one copy of the record from the moment of creation and one that goes on
// changing. Both expected records start from the seed and are patched only where a write is due,
// so a stray write to another byte fails the test.
TEST(ViewWindow, SettingsRecordBeforeAndAfterCreation) {
  struct row {
    const char* name;
    const char* setting;  // the "settings" element's child, or none
    std::uint8_t flags_before;
  };
  // Only an explicit "false" sets the 8 in the flags. Leaving the element out gives the same
  // result as "true".
  const row rows[] = {{"absent", "", 0},
                      {"true", "<noGLFrameBuffer>true</noGLFrameBuffer>", 0},
                      {"false", "<noGLFrameBuffer>false</noGLFrameBuffer>", 8}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    view_fixture f;
    load(f.config, std::string("<configuration><settings>") + r.setting + "</settings></configuration>");
    // Must come before create(), which reads this record, changes it and writes it back.
    f.fake.settings = seeded_settings();
    const record seeded = bytes_of(f.fake.settings);
    ASSERT_TRUE(f.create());
    ASSERT_EQ(f.fake.log.named("create").size(), 1u);

    // Before: only the flags word changed.
    record before = seeded;
    // The word is stored low byte first and is replaced as a whole. The seed has 39 40 47 4E at
    // 0x18; the "false" row must turn that into 08 00 00 00, with no seeded bit left over.
    const std::uint8_t flags[4] = {r.flags_before, 0, 0, 0};
    std::copy(flags, flags + 4, before.begin() + 0x18);
    EXPECT_EQ(bytes_of(f.fake.settings_at_create), before);

    // After: the fields of the table, every other byte as read.
    record after = seeded;
    // Overwrites just the bytes listed. Shorter lists are deliberate: two bytes at 0x04 mean that
    // 0x06 and 0x07 must still hold their seeds, 0xBB and 0xC2.
    auto put = [&after](std::size_t offset, std::initializer_list<std::uint8_t> bytes) {
      std::copy(bytes.begin(), bytes.end(), after.begin() + std::ptrdiff_t(offset));
    };
    put(0x00, {0x7A, 0xC3, 0x30, 0x00});
    put(0x04, {0x00, 0x00});
    put(0x08, {0x0C, 0x00, 0x0D, 0x00});
    put(0x0C, {0x0F, 0x00, 0x01, 0x01});
    put(0x10, {0xF4, 0x01, 0x17, 0x0A});
    put(0x14, {0x00});
    // The same in all three rows: the 8 that the "false" row had at creation is gone afterwards.
    put(0x18, {64, 0, 0, 0});
    put(0x20, {0, 0, 0, 0, 0, 0x88, 0xC3, 0x40});  // 10000.0
    put(0x28, {0, 0, 0, 0, 0, 0x40, 0x7F, 0x40});  // 500.0
    put(0x30, {0xCD, 0xCC, 0x4C, 0x3F});           // 0.8f
    put(0x34, {1});
    EXPECT_EQ(bytes_of(f.fake.settings), after);
  }
}

TEST(ViewWindow, CreationGetsTheWindowDataWorldAndPanelColours) {
  view_fixture f;
  // The configuration is shared by the whole process, so the old colours are kept and put back for
  // the tests that follow.
  const auto old_panel = uiConfig().panel_color(), old_text = uiConfig().panel_text_color();
  uiConfig().set_panel_color({255, 0, 51, 102});
  uiConfig().set_panel_text_color({1, 2, 3, 255});
  ASSERT_TRUE(f.create());
  // Restored before the checks below, so those also show that the colours were taken over during
  // creation and not looked up later.
  uiConfig().set_panel_color(old_panel);
  uiConfig().set_panel_text_color(old_text);
  EXPECT_EQ(f.fake.window, f.view->GetWxWindow());
  EXPECT_EQ(f.fake.datasets, reinterpret_cast<dataset_manager_interface*>(0x1000));
  EXPECT_EQ(f.fake.layers, reinterpret_cast<layer_manager_impl*>(0x2000));
  EXPECT_EQ(f.fake.notify, reinterpret_cast<world_notify_handler*>(0x3000));
  const view3d_colors defaults;
  // Each byte is divided by 255: 51 becomes 0.2 and 102 becomes 0.4. The components differ within
  // each colour, so a changed order would be noticed.
  const float panel[4] = {1.0f, 0.0f, 0.2f, 0.4f}, text[4] = {1 / 255.0f, 2 / 255.0f, 3 / 255.0f, 1.0f};
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(f.fake.colors.panel[i], panel[i]);
    EXPECT_FLOAT_EQ(f.fake.colors.panel_text[i], text[i]);
    // Only the two panel colours come from the configuration; background and overlay line keep the
    // values of a default view3d_colors.
    EXPECT_EQ(f.fake.colors.background[i], defaults.background[i]);
    EXPECT_EQ(f.fake.colors.overlay_line[i], defaults.overlay_line[i]);
  }
  EXPECT_EQ(f.view->view3d(), f.held.get());
  EXPECT_EQ(f.view->handler_mgr().window(), f.view->GetSafeHwnd());
  EXPECT_EQ(f.view->handler_mgr().view().get(), f.held.get());
  EXPECT_NE(kwin::GetWindowExStyle(f.view->GetSafeHwnd()) & kwin::WS_EX_CLIENTEDGE, 0u);
}

TEST(ViewWindow, FailedCreationShowsTheReasonAndLeavesNoWindow) {
  struct row {
    const char* name;
    bool too_old;
    unsigned text;
  };
  const row rows[] = {{"no graphics library", false, keloview_text::viewNoOpenGL},
                      {"graphics library too old", true, keloview_text::viewOpenGLTooOld}};
  // Sends the library's message boxes through the toolkit, where scripted_dialogs can record them.
  // The handler is global, so the guard on the next line restores it even when an assertion leaves
  // the test early.
  const message_box_handler previous = set_message_box_handler(&kwin::ToolkitMessageBox);
  kelo_test::at_scope_end restore_handler([previous] { set_message_box_handler(previous); });
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // Made anew for each row, so that the count of one box below belongs to this attempt alone.
    kv_test::scripted_dialogs dialogs;
    view_fixture f;
    f.fake.create_answer = false;
    f.fake.too_old_answer = r.too_old;
    EXPECT_FALSE(f.create());
    EXPECT_FALSE(f.view->GetSafeHwnd());
    // The window made for the attempt must also be gone from its parent, not just from the view's
    // own handle.
    EXPECT_TRUE(f.frame->GetChildren().empty());
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    const CKeloString expected = keloview_resources().getString(r.text);
    EXPECT_EQ(dialogs.boxes[0].text, std::u16string(expected.GetString(), expected.GetLength()));
    EXPECT_NE(dialogs.boxes[0].style & wxICON_ERROR, 0);
    // The settings were written for the attempt; nothing after it.
    EXPECT_EQ(f.fake.settings.flags(), 0u);
  }
}

TEST(ViewWindow, NoViewObjectFailsWithoutABox) {
  kv_test::scripted_dialogs dialogs;
  // Supplies only the frame and the clean-up. Its create() is not used, since that would install
  // the recording view.
  view_fixture f;
  // A library that makes no view object: the creation fails at once.
  const CKeloView::view_factory previous = CKeloView::set_view_factory(&no_view);
  f.view = std::make_unique<CKeloView>();
  CKeloView::set_view_factory(previous);
  ASSERT_EQ(f.view->view3d(), nullptr);
  f.frame->Show();
  EXPECT_FALSE(f.view->Create(kwin::handle_of(f.frame.get()), kwin::RECT{0, 0, 100, 100}, 1));
  EXPECT_FALSE(f.view->GetSafeHwnd());
  EXPECT_TRUE(dialogs.boxes.empty());
}

// A key event as the toolkit delivers it to the view window.
bool toolkit_key(wxWindow* w, wxEventType type, int code, bool alt) {
  // The event goes straight to the window's handler, so the test needs neither keyboard focus nor
  // real input. A new event is not skipped, so a true result means that some handler called
  // Skip().
  wxKeyEvent e(type);
  e.m_keyCode = code;
  e.m_altDown = alt;
  e.SetEventObject(w);
  e.SetId(w->GetId());
  w->GetEventHandler()->ProcessEvent(e);
  // A skipped key goes on to the toolkit: with Alt held, to the menu.
  return e.GetSkipped();
}

TEST(ViewWindow, AltKeysGoToTheModulesBeforeTheMenu) {
  view_fixture f;
  ASSERT_TRUE(f.create());
  f.keys->takes = 'X';
  wxWindow* w = f.view->GetWxWindow();
  struct row {
    int code;
    bool alt;
    bool reaches_toolkit;
    const char* seen_down;
    const char* seen_up;
  };
  // Alt decides which pair of module calls is made, and taking the key decides whether the toolkit
  // sees it. The four rows cover each combination of the two.
  const row rows[] = {
      {'X', true, false, "sysdown X", "sysup X"},  // a module takes it: no menu
      {'Y', true, true, "sysdown Y", "sysup Y"},   // nobody does: the menu opens
      {'X', false, false, "down X", "up X"},
      {'Y', false, true, "down Y", "up Y"},
  };
  for (const row& r : rows) {
    f.keys->seen.clear();
    EXPECT_EQ(toolkit_key(w, wxEVT_KEY_DOWN, r.code, r.alt), r.reaches_toolkit) << char(r.code) << " " << r.alt;
    EXPECT_EQ(toolkit_key(w, wxEVT_KEY_UP, r.code, r.alt), r.reaches_toolkit) << char(r.code) << " " << r.alt;
    EXPECT_EQ(f.keys->seen, (std::vector<std::string>{r.seen_down, r.seen_up}));
  }
  // The messages themselves: repeat count and flags reach the modules.
  f.keys->seen.clear();
  // Sent as a message, the answer is the return value: 1 when a module took the key, 0 when none
  // did. Both keys are recorded either way.
  EXPECT_EQ(f.view->SendMessage(CKeloView::WM_SYSKEYDOWN, 'X', kwin::MAKELPARAM(1, 0x2000)), 1);
  EXPECT_EQ(f.view->SendMessage(CKeloView::WM_SYSKEYDOWN, 'Q', kwin::MAKELPARAM(1, 0x2000)), 0);
  EXPECT_EQ(f.keys->seen, (std::vector<std::string>{"sysdown X", "sysdown Q"}));
}

TEST(ViewWindow, SizesAndMenuLoopsArePassedOn) {
  view_fixture f;
  ASSERT_TRUE(f.create());
  f.keys->seen.clear();
  // Width travels in the low word and height in the high word, and the module must get them in
  // that order.
  f.view->SendMessage(CKeloView::WM_SIZE, 0, kwin::MAKELPARAM(640, 480));
  EXPECT_EQ(f.keys->seen, std::vector<std::string>{"size 0 640 480"});
  f.fake.log.clear();
  f.view->SendMessage(CKeloView::WM_ENTERMENULOOP, 0, 0);
  f.view->SendMessage(CKeloView::WM_EXITMENULOOP, 0, 0);
  const auto loops = f.fake.log.named("menu_loop");
  ASSERT_EQ(loops.size(), 2u);
  // Entering a menu loop is passed on as 0 and leaving it as 1.
  EXPECT_EQ(loops[0].args, "0");
  EXPECT_EQ(loops[1].args, "1");
  EXPECT_FALSE(f.view->OnCmdMsg(4501, 0));
}

// Counts clicks until the button comes up, then ends.
class click_controller : public controller {
 public:
  // Has to be set before the controller is started, since every callback here writes through it.
  std::vector<std::string>* seen = nullptr;
  bool OnLButtonDown(std::uint32_t, point2i p) override {
    seen->push_back("down " + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
  bool OnLButtonUp(std::uint32_t, point2i) override {
    seen->push_back("up");
    // Ending this way makes start() return true in the handler, which then records "ended".
    terminate(false, false);
    return true;
  }
  bool OnTimer(std::uint64_t id) override {
    seen->push_back("timer " + std::to_string(id));
    // Stops the timer at its first tick. Further ticks would add entries and break the exact lists
    // the test compares.
    kill_timer(id);
    return true;
  }
  void OnPostStart() override {
    seen->push_back("post start");
    set_timer(77, 1);
  }
};

class click_handler : public handler {
 public:
  explicit click_handler(std::vector<std::string>& seen) : m_seen(seen) {}

 protected:
  // start() returns only once the controller has ended, yet the test carries on in the meantime.
  // The handler is suspended with the controller alive on its stack, and resumes when the button
  // comes up.
  void handler_main() override {
    click_controller c;
    c.seen = &m_seen;
    m_seen.push_back(start(c) ? "ended" : "canceled");
  }

 private:
  // A reference to the test's own list, which must outlive the handler.
  std::vector<std::string>& m_seen;
};

TEST(ViewWindow, ControllersGetTheWindowsMessagesThroughTheHandlerManager) {
  view_fixture f;
  ASSERT_TRUE(f.create());
  std::vector<std::string> seen;
  ASSERT_TRUE(f.view->handler_mgr().start(new click_handler(seen)));
  // The post-start message and the controller's timer come through the window.
  ASSERT_TRUE(kv_gui::pump_until([&] { return seen.size() >= 2; }));
  EXPECT_EQ(seen, (std::vector<std::string>{"post start", "timer 77"}));
  f.keys->seen.clear();
  // SendMessage returns after the window has dealt with the message, so no pumping is needed here.
  // By the time the button-up call returns, the handler has resumed and added "ended".
  f.view->SendMessage(kwin::WM_LBUTTONDOWN, kwin::MK_LBUTTON, kwin::MAKELPARAM(5, 6));
  f.view->SendMessage(kwin::WM_LBUTTONUP, 0, kwin::MAKELPARAM(5, 6));
  EXPECT_EQ(seen, (std::vector<std::string>{"post start", "timer 77", "down 5,6", "up", "ended"}));
  EXPECT_EQ(f.view->handler_mgr().active_handler(), nullptr);
  // With no controller running, keys go to the modules again.
  f.view->SendMessage(CKeloView::WM_KEYDOWN, 'K', 1);
  EXPECT_EQ(f.keys->seen, std::vector<std::string>{"down K"});
}

class recording_menus : public view_popup_menus {
 public:
  std::vector<std::string> calls;
  bool show_answer = true;
  unsigned chosen = 0;
  bool show(wxWindow* owner, wxMenu& menu, kwin::POINT screen, bool right) override {
    note("show", owner, menu, screen, right);
    return show_answer;
  }
  unsigned track(wxWindow* owner, wxMenu& menu, kwin::POINT screen, bool right) override {
    note("track", owner, menu, screen, right);
    return chosen;
  }
  // Set by the test before the first popup; entries then end in "owner" or "other" depending on
  // whether the same window was passed.
  wxWindow* expected_owner = nullptr;

 private:
  // Writes an entry as call, point, right flag as 0 or 1, number of items and owner, for example
  // "show 110,70 1 1 owner".
  void note(const char* what, wxWindow* owner, wxMenu& menu, kwin::POINT p, bool right) {
    calls.push_back(std::string(what) + " " + std::to_string(p.x) + "," + std::to_string(p.y) + " " +
                    std::to_string(int(right)) + " " + std::to_string(menu.GetMenuItemCount()) +
                    (owner == expected_owner ? " owner" : " other"));
  }
};

TEST(ViewWindow, PopupMenusAtScreenPoints) {
  view_fixture f;
  ASSERT_TRUE(f.create());
  recording_menus menus;
  menus.expected_owner = f.view->GetWxWindow();
  f.view->set_popup_menus(&menus);
  const kwin::POINT origin = kwin::ClientToScreen(f.view->GetSafeHwnd(), {0, 0});
  // The view takes client points and must pass on screen points. Working from the window's real
  // origin keeps the test independent of where the frame is placed: with an origin of 100,50 the
  // expected point is 110,70.
  const std::string at = std::to_string(origin.x + 10) + "," + std::to_string(origin.y + 20);

  auto menu = std::make_unique<wxMenu>();
  menu->Append(4501, "one");
  EXPECT_TRUE(f.view->ShowPopupMenu(menu, {10, 20}, true));
  EXPECT_EQ(menu, nullptr);  // freed with the popup
  std::unique_ptr<wxMenu> none;
  // A null menu is refused before the popup interface is called, which is why the list at the end
  // has no entry for it.
  EXPECT_FALSE(f.view->ShowPopupMenu(none, {10, 20}, false));

  menus.show_answer = false;
  menu = std::make_unique<wxMenu>();
  // The pointer is passed by reference and emptied only when the popup was shown. This menu has no
  // items, hence the 0 in its entry.
  EXPECT_FALSE(f.view->ShowPopupMenu(menu, {10, 20}, false));
  EXPECT_NE(menu, nullptr);  // still the caller's

  menus.chosen = 4501;
  wxMenu tracked;
  tracked.Append(4501, "one");
  tracked.Append(4502, "two");
  // Tracking takes a plain pointer and leaves the menu with the caller, so a menu on the stack is
  // fine. The result is the chosen command, or 0 when there is no menu.
  EXPECT_EQ(f.view->TrackPopupMenu(&tracked, {10, 20}, false), 4501u);
  EXPECT_EQ(f.view->TrackPopupMenu(nullptr, {10, 20}, false), 0u);
  EXPECT_EQ(menus.calls, (std::vector<std::string>{"show " + at + " 1 1 owner", "show " + at + " 0 0 owner",
                                                   "track " + at + " 0 2 owner"}));
  // menus is declared after the fixture and so is destroyed first; the view must let go of it
  // before that.
  f.view->set_popup_menus(nullptr);
}

TEST(ViewDisabler, SnapshotBlurInAndOut) {
  view_fixture f;
  ASSERT_TRUE(f.create());
  kv_gui::pump(20);
  // One colour with its own alpha (bytes 10 20 30 7F).
  f.fake.render_colour = 0x7F302010;
  CKeloViewDisablerWnd disabler;
  ASSERT_TRUE(disabler.Create(*f.view));
  const kwin::RECT client = f.view->GetClientRect();
  ASSERT_GT(client.width(), 0);
  EXPECT_EQ(f.fake.log.named("render").back().args,
            std::to_string(client.width()) + " " + std::to_string(client.height()) + " 96");
  EXPECT_EQ(disabler.GetDlgCtrlID(), CKeloViewDisablerWnd::window_id);
  // Creating the overlay only takes the snapshot; it stays hidden until BlurIn.
  EXPECT_FALSE(disabler.IsWindowVisible());
  const auto* snap = static_cast<const std::uint8_t*>(disabler.snapshot().bits());
  EXPECT_EQ(snap[0], 0x10);
  EXPECT_EQ(snap[3], 0x7F);
  // Four bytes a pixel with no padding between rows, so one memcmp covers the whole picture.
  const std::size_t bytes = std::size_t(client.width()) * client.height() * 4;
  EXPECT_EQ(std::memcmp(disabler.image().bits(), snap, bytes), 0);

  disabler.BlurIn();
  EXPECT_TRUE(disabler.IsWindowVisible());
  // Checked straight after the call with no pumping, so the blur has to reach its full radius
  // before BlurIn returns. BlurOut likewise ends at 1, already hidden.
  EXPECT_EQ(disabler.radius(), 64);
  // One colour blurred stays that colour; alpha is kept.
  EXPECT_EQ(std::memcmp(disabler.image().bits(), snap, bytes), 0);
  disabler.BlurOut();
  EXPECT_FALSE(disabler.IsWindowVisible());
  EXPECT_EQ(disabler.radius(), 1);
  // Hidden: blurring out again returns at once.
  disabler.BlurOut();
  EXPECT_EQ(disabler.radius(), 1);
}

}  // namespace

}  // namespace view_wnd_gui_test
