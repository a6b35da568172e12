// The controller and handler bases on the recording view: capture around a
// cancel question, view rectangle tests, guidance and information panels,
// resource texts, command routing and the cursor refresh.
#include <gtest/gtest.h>

#include "map_test_view.h"

namespace kelo_map_test {

namespace view_controller_test {
namespace {

using Kelo::point2i;

// Drives the base class from mouse input: the left button takes the capture, the right button asks
// to end the tool. The tests use "rdown" to finish a running controller, which works unless its
// handler refuses the cancel.
class probe_controller : public Kelo::CKeloController {
 public:
  explicit probe_controller(Kelo::CKeloModule& m) : CKeloController(m) {}
  int set_cursor_calls = 0;

 protected:
  bool OnLButtonDown(std::uint32_t, point2i) override {
    set_capture();
    return true;
  }
  bool OnRButtonDown(std::uint32_t, point2i) override {
    // This leads to the handler's query_cancel_controller; when the handler refuses, the
    // controller goes on running.
    terminate(true, false);
    return true;
  }
  bool OnSetCursor(Kelo::view_window*, std::uint32_t hit, std::uint32_t message) override {
    // Counts only the expected arguments, so a count of 1 also proves which hit code and message
    // arrived.
    if (hit == 1 && message == Kelo::wm::MOUSEMOVE) ++set_cursor_calls;
    return true;
  }
};

// Notes whether the view was captured at the moment of the question, then answers as the test has
// set. view must be set before the controller can be cancelled, as it is used unchecked.
class asking_handler : public lambda_handler {
 public:
  using lambda_handler::lambda_handler;
  Kelo::draw::recording_glview* view = nullptr;
  // Mutable because the question is a const method.
  mutable std::vector<bool> captured_when_asked;
  bool answer = false;
  bool query_cancel_controller() const override {
    captured_when_asked.push_back(view->captured);
    return answer;
  }
};

TEST(ViewController, RectangleTestsAndClamping) {
  map_env env;
  probe_controller c(env.module);
  env.view->view_rect = {10, 20, 110, 220};
  struct row {
    point2i in;
    bool inside;
    point2i clamped;
  };
  // The right and bottom edges are outside the rectangle, so (109, 219) is inside and (110, 100)
  // is not. Clamping goes to the edge itself: (500, 100) becomes (110, 100), and (50, 300) becomes
  // (50, 220).
  const row rows[] = {
      {{10, 20}, true, {10, 20}},    {{109, 219}, true, {109, 219}}, {{110, 100}, false, {110, 100}},
      {{500, 100}, false, {110, 100}}, {{-5, -5}, false, {10, 20}},  {{50, 300}, false, {50, 220}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.in.x << "," << r.in.y);
    EXPECT_EQ(c.pt_in_view(r.in), r.inside);
    point2i p = r.in;
    ASSERT_TRUE(c.clamp_to_view(p));
    EXPECT_EQ(p.x, r.clamped.x);
    EXPECT_EQ(p.y, r.clamped.y);
  }
  // A clamped point right of the view lies on its edge, outside it.
  point2i right{1000, 50};
  ASSERT_TRUE(c.clamp_to_view(right));
  EXPECT_FALSE(c.pt_in_view(right));
  // No rectangle, or an empty one: nothing is inside and nothing clamps.
  env.view->view_rect = {10, 20, 10, 220};
  // Left and right are both 10 here, so the rectangle has no width; a failed clamp must leave the
  // point untouched.
  point2i p{5, 5};
  EXPECT_FALSE(c.clamp_to_view(p));
  EXPECT_EQ(p.x, 5);
  // Now the view reports that it has no rectangle at all.
  env.view->view_rect_answer = false;
  EXPECT_FALSE(c.pt_in_view({50, 50}));
  EXPECT_FALSE(c.clamp_to_view(p));
}

TEST(ViewController, CaptureIsReleasedWhileTheHandlerIsAsked) {
  struct row {
    bool release_works;
    bool captured_after;
  };
  // When the release worked, a refused cancel must give the capture back to the controller. When
  // the view reports a failed release, the capture is not taken again and both sides end up
  // without it.
  for (const row r : {row{true, true}, row{false, false}}) {
    SCOPED_TRACE(r.release_works);
    map_env env;
    env.view->release_answer = r.release_works;
    // Points to the controller on the handler's stack while it runs. It is set back to null once
    // start returns, so the test can tell from outside that the tool ended.
    probe_controller* running = nullptr;
    auto* h = new asking_handler(env.module, [&](lambda_handler& self) {
      probe_controller c(env.module);
      running = &c;
      self.start(c);
      running = nullptr;
    });
    h->view = env.view.get();
    ASSERT_TRUE(env.handlers.start(h));
    env.window.pump();
    env.run("down 100,100");
    ASSERT_TRUE(running);
    EXPECT_TRUE(running->has_capture());
    env.run("rdown 100,100");  // the handler refuses the cancel
    ASSERT_TRUE(running);
    // Asked exactly once, and the view was already without the capture at that time.
    EXPECT_EQ(h->captured_when_asked, std::vector<bool>{false});
    EXPECT_EQ(running->has_capture(), r.captured_after);
    EXPECT_EQ(env.view->captured, r.captured_after);
    // With the cancel now allowed, the same click ends the controller.
    h->answer = true;
    env.run("rdown 100,100");
    EXPECT_EQ(running, nullptr);
    EXPECT_FALSE(env.view->captured);  // released when it ended
  }
}

TEST(ViewController, ReleaseWithoutCaptureDoesNotCallTheView) {
  map_env env;
  probe_controller c(env.module);
  // Drops what the setup logged, so a release_capture entry found below could only come from the
  // call under test.
  env.view->log.clear();
  EXPECT_FALSE(c.release_capture());
  EXPECT_FALSE(c.has_capture());
  EXPECT_TRUE(env.view->log.named("release_capture").empty());
}

TEST(ViewController, GuidanceOfHandlerAndControllerOnPanelZero) {
  struct row {
    const char16_t* handler_text;
    const char16_t* controller_text;
    const char* panel;
  };
  // The two texts are joined by a line break only when both are there; a single one stands without
  // an empty line.
  const row rows[] = {
      {u"Pick a river", u"Click a point", "Pick a river\nClick a point"},
      {u"Pick a river", u"", "Pick a river"},
      {u"", u"Click a point", "Click a point"},
      {u"", u"", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.panel);
    map_env env;
    env.start([&](lambda_handler& h) {
      h.set_guidance(CKeloString(r.handler_text));
      probe_controller c(env.module);
      c.set_guidance(CKeloString(r.controller_text));
      h.start(c);
    });
    EXPECT_EQ(env.panel(0), r.panel);
    // Cleared while the tool still runs, so the clear_panel_text found afterwards belongs to its
    // ending.
    env.view->log.clear();
    env.run("rdown 5,5");
    // The tool ended: the panel is cleared.
    EXPECT_EQ(env.panel(0), "");
    EXPECT_FALSE(env.view->log.named("clear_panel_text").empty());
  }
}

TEST(ViewController, InformationOnPanelOneAndTextsFromResources) {
  static const Kelo::string_resource table[] = {{4701, u"%d of %s"}, {4702, u"Information"}};
  // Only the address matters: it is the key under which the texts are added and, at the end of the
  // test, removed again.
  static const int module_token = 0;
  Kelo::add_string_resources(&module_token, table, 2);
  map_env env;
  probe_controller* running = nullptr;
  env.start([&](lambda_handler& h) {
    probe_controller c(env.module);
    running = &c;
    // The arguments fill the resource text "%d of %s", giving "3 of five".
    c.set_guidance(4701u, 3, u"five");
    h.start(c);
    running = nullptr;
  });
  EXPECT_EQ(env.panel(0), "3 of five");
  ASSERT_TRUE(running);
  running->show_information(4702u);
  EXPECT_EQ(env.panel(1), "Information");
  running->hide_information();
  EXPECT_EQ(env.panel(1), "");
  running->set_guidance(4799u);  // no such text: empty
  EXPECT_EQ(env.panel(0), "");
  // Must arrive in OnSetCursor with hit 1 and a mouse move, or the probe does not count it.
  running->CallOnSetCursor();
  EXPECT_EQ(running->set_cursor_calls, 1);
  // Ends the tool before its texts are removed.
  env.run("rdown 5,5");
  Kelo::remove_string_resources(&module_token);
}

TEST(ViewController, GuidanceBeforeTheViewIsBoundChangesNothing) {
  // A manager without a view: both calls must simply return.
  Kelo::CKeloHandlerMgr unbound;
  unbound.update_guidance();
  unbound.hide_information();
  EXPECT_FALSE(unbound.view());
}

TEST(ViewController, CommandsGoToTheRunningHandlerFirst) {
  map_env env;
  EXPECT_FALSE(env.handlers.OnCmdMsg(1, 0));  // no handler runs
  lambda_handler* running = nullptr;
  env.start([&](lambda_handler& h) {
    running = &h;
    probe_controller c(env.module);
    h.start(c);
  });
  ASSERT_TRUE(running);
  EXPECT_TRUE(env.handlers.OnCmdMsg(1, 0));
  EXPECT_FALSE(env.handlers.OnCmdMsg(2, 0));
  // Both commands were offered to the handler, though it accepted only the first; a command it
  // declines comes back false from the manager.
  EXPECT_EQ(running->commands, (std::vector<unsigned>{1, 2}));
  env.run("rdown 5,5");
}

TEST(ViewController, KernelHandlerCommandsGoStraightToTheManager) {
  // Derives from the kernel's handler directly, so it has none of the command methods that
  // lambda_handler has.
  struct plain_handler : Kelo::handler {
    Kelo::CKeloModule* module = nullptr;
    void handler_main() override {
      probe_controller c(*module);
      start(c);
    }
  };
  map_env env;
  auto* h = new plain_handler;
  h->module = &env.module;
  // A kernel handler that is not the UI's is never offered the command.
  ASSERT_TRUE(env.handlers.start(h));
  env.window.pump();
  ASSERT_EQ(env.handlers.active_handler(), h);
  // The same command 1 that a running lambda_handler accepts in the test before is not handled
  // here.
  EXPECT_FALSE(env.handlers.OnCmdMsg(1, 0));
  env.run("rdown 5,5");
  EXPECT_EQ(env.handlers.active_handler(), nullptr);
}

}  // namespace
}  // namespace view_controller_test

}  // namespace kelo_map_test
