// The log buffer: one-line texts, nesting through the current buffer, the
// message-box routing by icon, and what happens without a buffer.
#include "ui/controls/log_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "kernel/foundation/tests/scope_end.h"

namespace log_buffer_test {

using namespace Kelo;

namespace {

// One recorded call: the text and the style bits as the handler received them.
struct shown_box {
  std::u16string text;
  unsigned style;
};
std::vector<shown_box> g_boxes;
// Answers with IDRETRY because a real OK/Cancel box could not return it. When the test gets
// IDRETRY back, the value must have come from this handler.
int record_box(const char16_t* text, unsigned style) {
  g_boxes.push_back({text, style});
  return IDRETRY;
}

// Swaps record_box in for the object's lifetime. The destructor puts the earlier handler back even
// when a failed ASSERT leaves the test early. g_boxes is global, so it is emptied first to keep
// calls from an earlier test out of the counts.
struct box_recorder {
  box_recorder() {
    g_boxes.clear();
    m_old = set_message_box_handler(&record_box);
  }
  ~box_recorder() { set_message_box_handler(m_old); }
  message_box_handler m_old;
};

std::vector<CKeloLogBuffer::LogData> g_handed;
int g_handler_calls = 0;
void hand(const std::vector<CKeloLogBuffer::LogData>& entries) {
  g_handed = entries;
  ++g_handler_calls;
}

}  // namespace

// Every line feed turns into "; ", including one with nothing before or after it, so "\n" alone
// gives "; ". An empty text is still recorded as an entry.
TEST(LogBuffer, LineFeedsJoinWithSemicolons) {
  CKeloLogBuffer log;
  const struct {
    std::u16string in, out;
  } cases[] = {
      {u"one line", u"one line"},
      {u"first\nsecond\nthird", u"first; second; third"},
      {u"\n", u"; "},
      {u"trailing\n", u"trailing; "},
      {u"", u""},
  };
  for (const auto& c : cases) EXPECT_TRUE(log.Add(CKeloLogBuffer::log_warning, c.in));
  // The sizes must match before the loop below indexes Entries(), hence ASSERT and not EXPECT.
  ASSERT_EQ(log.Entries().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(log.Entries()[i].text, cases[i].out);
  EXPECT_TRUE(log.HasLogs());
  EXPECT_FALSE(log.HasErrors());
  log.Add(CKeloLogBuffer::log_error, CKeloString(u"bad"));
  EXPECT_TRUE(log.HasErrors());
  log.Clear();
  EXPECT_FALSE(log.HasLogs());
}

// The static calls go to the current buffer and return false when there is none.
TEST(LogBuffer, InnerBufferCollectsWhileItLives) {
  EXPECT_FALSE(CKeloLogBuffer::IsActive());
  EXPECT_FALSE(CKeloLogBuffer::Warning(u"nobody listens"));
  EXPECT_FALSE(CKeloLogBuffer::Error(u"nobody listens"));
  CKeloLogBuffer outer;
  EXPECT_TRUE(CKeloLogBuffer::Warning(u"w1"));
  {
    // Constructing a buffer makes it the current one; its destruction at the end of this block
    // makes outer current again.
    CKeloLogBuffer inner;
    EXPECT_EQ(CKeloLogBuffer::Current(), &inner);
    EXPECT_TRUE(CKeloLogBuffer::Error(u"e-inner"));
    EXPECT_TRUE(CKeloLogBuffer::Print(CKeloLogBuffer::log_warning, u"w-inner"));
    ASSERT_EQ(inner.Entries().size(), 2u);
    EXPECT_EQ(inner.Entries()[0].type, CKeloLogBuffer::log_error);
  }
  EXPECT_EQ(CKeloLogBuffer::Current(), &outer);
  EXPECT_TRUE(CKeloLogBuffer::Error(u"e-outer"));
  // Two entries, w1 and e-outer: what the inner buffer collected is not passed on to the outer
  // one.
  ASSERT_EQ(outer.Entries().size(), 2u);
  EXPECT_EQ(outer.Entries()[0].text, u"w1");
  EXPECT_EQ(outer.Entries()[1].text, u"e-outer");
}

TEST(LogBuffer, MessageBoxRecordsByIconOrShowsTheBox) {
  box_recorder boxes;
  // Without a buffer the box is shown and its answer returned.
  EXPECT_EQ(CKeloLogBuffer::MessageBoxW(u"shown", MB_ICONEXCLAMATION | MB_OKCANCEL), IDRETRY);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].text, u"shown");
  EXPECT_EQ(g_boxes[0].style, unsigned(MB_ICONEXCLAMATION | MB_OKCANCEL));

  // From here on a buffer is current, so the same call records an entry instead of showing a box.
  CKeloLogBuffer log;
  const struct {
    unsigned flags;
    CKeloLogBuffer::LogType type;
  } cases[] = {
      {MB_ICONERROR, CKeloLogBuffer::log_error},
      {MB_ICONERROR | MB_YESNO | MB_DEFBUTTON2, CKeloLogBuffer::log_error},
      {MB_ICONEXCLAMATION, CKeloLogBuffer::log_warning},
      {MB_ICONQUESTION, CKeloLogBuffer::log_warning},
      {MB_ICONINFORMATION, CKeloLogBuffer::log_warning},
      {MB_OK, CKeloLogBuffer::log_warning},
  };
  // The result -1 stands for "recorded, not asked" and matches no button id. Only the error icon
  // gives log_error; the button and default-button bits do not matter.
  for (const auto& c : cases) EXPECT_EQ(CKeloLogBuffer::MessageBoxW(u"a\nb", c.flags), -1);
  EXPECT_EQ(g_boxes.size(), 1u);
  ASSERT_EQ(log.Entries().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(log.Entries()[i].type, cases[i].type) << i;
    EXPECT_EQ(log.Entries()[i].text, u"a; b");
  }
}

TEST(LogBuffer, ShowMessageHandsEntriesToTheHandler) {
  CKeloLogBuffer log;
  g_handler_calls = 0;
  CKeloLogBuffer::MessageHandler old = CKeloLogBuffer::SetMessageHandler(&hand);
  // The handler is shared by all buffers, so it is restored even if the ASSERT below ends the test
  // early.
  kelo_test::at_scope_end restore_handler([old] { CKeloLogBuffer::SetMessageHandler(old); });
  EXPECT_EQ(old, nullptr);
  // Nothing to show: 1, and the handler is not called.
  EXPECT_EQ(log.ShowMessage(3), 1);
  EXPECT_EQ(g_handler_calls, 0);
  log.Add(CKeloLogBuffer::log_error, u"x");
  EXPECT_EQ(log.ShowMessage(2), 1);
  EXPECT_EQ(g_handler_calls, 1);
  ASSERT_EQ(g_handed.size(), 1u);
  EXPECT_EQ(g_handed[0].text, u"x");
  // Setting a handler returns the one it replaces.
  EXPECT_EQ(CKeloLogBuffer::SetMessageHandler(nullptr), &hand);
}

}  // namespace log_buffer_test
