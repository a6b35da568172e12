// The main frame's window-title forms, the halving of a progress range onto
// its steps, and nested idle-message scopes, on a frame without a window
// (the status texts are kept without one).
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "ui/framework/frame_progress.h"
#include "ui/framework/frame_status.h"
#include "ui/framework/frame_title.h"
#include "ui/framework/frame_wnd.h"

namespace frame_scopes_test {

using namespace Kelo;

namespace {

std::u16string str(const CKeloString& s) { return s.GetString(); }

}  // namespace

// Rows three to five each take away one condition: the document hidden, its name empty, or its
// part not wanted. Any one of them drops the dash, the star and the name together, even with
// modified set.
TEST(FrameTitle, WindowTextForms) {
  struct row {
    const char16_t* document;
    bool modified, visible, add;
    const char16_t* expected;
  };
  const row rows[] = {
      {u"flood.kpr", false, true, true, u"Tarvel - flood.kpr"},
      {u"flood.kpr", true, true, true, u"Tarvel - * flood.kpr"},
      {u"flood.kpr", true, false, true, u"Tarvel"},
      {u"", true, true, true, u"Tarvel"},
      {u"flood.kpr", true, true, false, u"Tarvel"},
  };
  for (const row& r : rows)
    EXPECT_EQ(str(FrameWindowText(u"Tarvel", r.document, r.modified, r.visible, r.add)), r.expected)
        << str(CKeloString(r.document)).size() << r.modified << r.visible << r.add;
}

TEST(FrameTitle, OnlyChangesMarkTheTitleForUpdate) {
  frame_title t;
  t.set_title(u"Tarvel");
  // The application title alone leaves no update pending; only the document name, its modified
  // mark and its visibility are expected to do so.
  EXPECT_FALSE(t.update_pending());
  t.set_document(u"a.kpr");
  EXPECT_TRUE(t.update_pending());
  t.clear_pending();
  // The same name again, then the values a new frame_title must start with (not modified, document
  // shown). If either default changed, the call would count as a change and the check below would
  // fail.
  t.set_document(u"a.kpr");
  t.set_modified(false);
  t.show_document(true);
  EXPECT_FALSE(t.update_pending()) << "nothing changed";
  t.set_modified(true);
  EXPECT_TRUE(t.update_pending());
  t.clear_pending();
  t.show_document(false);
  EXPECT_TRUE(t.update_pending());
  // The document is still named and modified here, but hiding it wins even though text is asked
  // for with true.
  EXPECT_EQ(str(t.text(true)), u"Tarvel");
}

TEST(FrameProgress, RangesAreHalvedUntilTheyFitTheStepLimit) {
  struct row {
    int64_t maximum;
    int limit;
    int upper, shift;
    int64_t pos;
    int shown;
  };
  // The limit picks the shift: 1000000 >> 9 is 1953, still over 1000, and >> 10 is 976, so the
  // shift is 10 and position 500000 shows as 488. A limit of zero or less halves until nothing is
  // left, which takes 20 steps as 1000000 is below 2^20. A maximum equal to the limit is not
  // halved, a negative one counts as 0, and position 2000000, which would give 1953, is held at
  // 976.
  const row rows[] = {
      {1000000, 1000, 976, 10, 500000, 488},
      {1000000, 0, 0, 20, 500000, 0},
      {1000000, -3, 0, 20, 999999, 0},
      {500, 1000, 500, 0, 250, 250},
      {1000, 1000, 1000, 0, 1000, 1000},
      {1001, 1000, 500, 1, 1001, 500},
      {-10, 100, 0, 0, 5, 0},
      {1000000, 1000, 976, 10, 2000000, 976},
  };
  // Constructing the frame is what makes main_frame() return it, and no window is needed for that.
  // It must outlive every progress object in the loop.
  CKeloFrameWnd frame;
  ASSERT_EQ(main_frame(), &frame);
  for (const row& r : rows) {
    CKeloFrameProgress progress;
    // Start succeeds because there is a frame, while started() stays false; the range is worked
    // out all the same, which lets the arithmetic be tested without a status bar.
    EXPECT_TRUE(progress.Start(u"Loading", r.maximum, r.limit));
    EXPECT_FALSE(progress.started()) << "no status bar to show it in";
    EXPECT_EQ(progress.range().Upper(), r.upper) << r.maximum << " " << r.limit;
    EXPECT_EQ(progress.range().Shift(), r.shift) << r.maximum << " " << r.limit;
    EXPECT_EQ(progress.range().GetValue(r.pos), r.shown) << r.maximum << " " << r.limit << " " << r.pos;
  }
}

TEST(FrameProgress, WithoutAFrameNothingStartsButTheRequestIsKept) {
  // This holds only while no frame is alive, so a frame must unregister itself when it is
  // destroyed and no test here may leave one behind.
  ASSERT_EQ(main_frame(), nullptr);
  CKeloFrameProgress progress;
  EXPECT_FALSE(progress.Start(u"Loading", 100, 10));
  EXPECT_FALSE(progress.SetRange(4096, 500));
  EXPECT_FALSE(progress.SetPos(200));
  EXPECT_FALSE(progress.End());
  // The later SetRange replaces the 100 and 10 given to Start, so a failed call still overwrites
  // what was kept before it.
  EXPECT_EQ(progress.length(), 4096);
  EXPECT_EQ(progress.steps(), 500);
  EXPECT_EQ(progress.pos(), 200);
}

TEST(FrameStatus, NestedIdleMessageScopesRestoreInReverseAndOnlyTheOutermostShowsTheText) {
  CKeloFrameWnd frame;
  frame_status& status = frame.status();
  status.set_idle_text(u"Ready");
  status.SetMessageText(u"Busy");

  // Optionals let the table begin a scope with emplace and end it with reset at a chosen step,
  // which plain block scopes could not do. Inner is declared last, so it would also be destroyed
  // first.
  std::optional<CKeloProtectIdleMessage> outer, inner;
  // Each step, then the idle text, the protection and the message pane.
  struct step {
    const char* what;
    std::function<void()> act;
    const char16_t* idle;
    bool isProtected;
    const char16_t* message;
  };
  // The steps build on each other and must run in this order. The message pane keeps Busy through
  // every inner step, the idle update and the end of the inner scope; ending the outer scope both
  // restores Ready and puts it in the pane, without waiting for the next idle update.
  const step steps[] = {
      {"outer begins", [&] { outer.emplace(); }, u"Ready", true, u"Busy"},
      {"outer sets", [&] { outer->SetIdleText(u"Outer"); }, u"Outer", true, u"Busy"},
      {"inner begins", [&] { inner.emplace(); }, u"Outer", true, u"Busy"},
      {"inner sets", [&] { inner->SetIdleText(u"Inner"); }, u"Inner", true, u"Busy"},
      {"idle update", [&] { frame.UpdateIdleMessage(); }, u"Inner", true, u"Busy"},
      {"inner ends", [&] { inner.reset(); }, u"Outer", true, u"Busy"},
      {"outer ends", [&] { outer.reset(); }, u"Ready", false, u"Ready"},
      {"idle update", [&] { frame.UpdateIdleMessage(); }, u"Ready", false, u"Ready"},
  };
  for (const step& s : steps) {
    s.act();
    EXPECT_EQ(str(status.idle_text()), s.idle) << s.what;
    EXPECT_EQ(status.idle_protected(), s.isProtected) << s.what;
    EXPECT_EQ(str(status.message_text()), s.message) << s.what;
  }
}

}  // namespace frame_scopes_test
