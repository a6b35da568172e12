// The about box: the credit lines and their flags, their layout (gaps,
// indent, separators), scrolling within the range to the last line, the
// wheel only over the panel, the keys, the picture against a reviewed
// reference, and the modal run with its geometry.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/scrolbar.h>
#include <wx/uiaction.h>

#include <string>
#include <vector>

// Stands before the includes so that the headers below see it. The path is joined by literal
// concatenation, so KELO_GUI_TEST_DATA must be a string literal.
#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#include "platform/ui/canvas.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/dc.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window.h"
#include "ui/base/ui_config.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/framework/about_box.h"
#include "ui/framework/splash_wnd.h"
#include "ui/tests/scripted_dialogs.h"

namespace about_box_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

std::string u8(const CKeloString& s) { return to_utf8(std::u16string(s.GetString(), std::size_t(s.GetLength()))); }

// Flattens the entries to plain pairs, so a whole list is compared at once and a mismatch prints
// every line.
std::vector<std::pair<std::string, int>> lines_of(const about_credits& c) {
  std::vector<std::pair<std::string, int>> out;
  for (const auto& e : c.entries()) out.emplace_back(u8(e.text), e.flags);
  return out;
}

// Component notices as the standard plug-in adds them: a title, a body.
void add_notices(CKeloAboutBox& box, int count) {
  // Each round makes three entries: the heading and two body lines, since the run of line breaks
  // gives a gap and no empty lines. Six notices therefore make 18 entries.
  for (int i = 1; i <= count; ++i) {
    box.add_credit(from_utf8("Component " + std::to_string(i)), false);
    box.add_credit(u"Copyright (c) the authors.\r\n\r\n\r\nPermission is granted to use, copy and change this "
                   u"software, provided this notice is kept.",
                   true);
  }
}

// The lines of the picture: fixed, so the reference holds.
void fix_lines(CKeloAboutBox& box) { box.image().SetLines(u"Tarvel Version 3.4.11", u"Build 2026-01-15 (4f2a9c1)"); }

}  // namespace

TEST(AboutCredits, LinesAndFlagsOfAddedTexts) {
  using c = about_credits;
  // The plain numbers are the same flags added up: 1 is body_line, 2 blank_before and 4
  // heading_line, so 6 is a heading with a gap and 3 a body line with one. Only the first line of
  // a heading text gets the heading flags. Trailing breaks leave a single empty line, and an empty
  // text still gives one entry. The literal with the leading mark is split in two because the a
  // after it would be read as another hex digit.
  const struct {
    const char16_t* text;
    bool body;
    std::vector<std::pair<std::string, int>> lines;
  } rows[] = {
      {u"Title", false, {{"Title", c::heading_line | c::blank_before}}},
      {u"Title\nsecond", false, {{"Title", 6}, {"second", 0}}},
      {u"a\r\nb", true, {{"a", c::body_line}, {"b", c::body_line}}},
      // Several blank lines give one gap; marks and carriage returns go.
      {u"\xFEFF" u"a\r\n\r\n\r\n\r\nb", true, {{"a", 1}, {"b", c::body_line | c::blank_before}}},
      {u"a\n", true, {{"a", 1}, {"", 1}}},
      {u"a\n\n", true, {{"a", 1}, {"", 3}}},
      {u"", true, {{"", 1}}},
      {u"H\n\nx", false, {{"H", 6}, {"x", c::blank_before}}},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(to_utf8(r.text));
    about_credits credits;
    credits.add(r.text, r.body);
    EXPECT_EQ(lines_of(credits), r.lines);
  }
}

TEST(AboutCredits, LayoutGapsIndentAndSeparators) {
  about_credits credits;
  credits.add(u"First heading", false);
  credits.add(u"body one\nbody two\n\n\nafter a gap", true);
  credits.add(u"Second heading", false);
  CDC dc;
  const RECT area{4, 4, 380, 144};
  // layout measures with the device context, stores a rectangle in every entry and returns the
  // full height. The tops start at area.top while the lefts start at 0, so the two are not counted
  // from the same origin.
  const int total = credits.layout(dc, area);
  const auto& e = credits.entries();
  // Two headings and three body lines; the blank lines add no entry. This has to stop the test on
  // failure, as the indices below rely on it.
  ASSERT_EQ(e.size(), 5u);
  EXPECT_EQ(e[0].rect.top, area.top) << "no gap before the first entry";
  EXPECT_EQ(e[0].rect.left, 0);
  EXPECT_GT(e[0].rect.bottom, e[0].rect.top);
  EXPECT_EQ(e[1].rect.left, about_credits::body_indent);
  EXPECT_EQ(e[1].rect.top, e[0].rect.bottom + about_credits::line_gap);
  EXPECT_EQ(e[2].rect.top, e[1].rect.bottom + about_credits::line_gap);
  EXPECT_EQ(e[3].rect.top, e[2].rect.bottom + about_credits::blank_gap) << "one gap for the blank lines";
  // A heading has blank_before set as well, yet the space above it is heading_gap, not blank_gap.
  EXPECT_EQ(e[4].rect.top, e[3].rect.bottom + about_credits::heading_gap);
  EXPECT_EQ(e[4].rect.right, area.right - area.left);
  EXPECT_EQ(total, e[4].rect.bottom);

  // Separators: a light line 4 pixels above the second heading only.
  image_canvas out(400, 200);
  // Black all over, so an untouched pixel reads 0 and a separator stands out from it.
  out.FillSolidRect(0, 0, 400, 200, RGB(0, 0, 0));
  out.SetBkMode(TRANSPARENT);
  credits.draw(out, area, 0);
  // Drawing adds area.top to the stored rectangles and the separator sits 4 pixels higher. With
  // area.top at 4 the two cancel out, so the row read is e[4].rect.top itself.
  const int above = e[4].rect.top + area.top - 4;
  EXPECT_EQ(out.pixel(200, above), 0xC0C0C0u);
  EXPECT_EQ(out.pixel(200, e[0].rect.top + area.top - 4), 0u) << "none over the first entry";
}

TEST(AboutBoxGui, ScrollsWithinTheRangeToTheLastLine) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloAboutBox box;
  add_notices(box, 6);
  // The notices must be in before this call, as the heights and the scroll range are read from the
  // prepared list.
  box.prepare(15);
  const int line = uiConfig().UIMetrics().tmHeight;
  ASSERT_GT(box.total_height(), CKeloAboutBox::page) << "taller than the panel";
  // The extra 1 means that at the end position the page reaches one pixel past the total height.
  EXPECT_EQ(box.max_position(), box.total_height() + 1 - CKeloAboutBox::page);

  box.scroll(SB_LINEDOWN);
  EXPECT_EQ(box.position(), line);
  box.scroll(SB_PAGEDOWN);
  EXPECT_EQ(box.position(), line + CKeloAboutBox::page);
  // Going back by one line lands exactly on page only if the steps before were not cut off at the
  // end, so the list must be at least a line and a page longer than its range start; six notices
  // see to that.
  box.scroll(SB_LINEUP);
  EXPECT_EQ(box.position(), CKeloAboutBox::page);
  // A thumb position far out of range is held at the end, and the negative one further down at 0,
  // so the caller need not check it.
  box.scroll(SB_THUMBTRACK, 1000000);
  EXPECT_EQ(box.position(), box.max_position());
  box.scroll(SB_PAGEDOWN);
  EXPECT_EQ(box.position(), box.max_position()) << "never past the end";
  // The last line shows inside the 140-pixel text area then.
  const RECT last = box.credits().entries().back().rect;
  // 4 and 144 are the top and bottom of the text area, the same ones the layout test uses. Taking
  // the position off the stored rectangle gives where the line is drawn.
  EXPECT_LE(last.bottom - box.position(), 144);
  EXPECT_GE(last.top - box.position(), 4);
  box.scroll(SB_THUMBTRACK, -50);
  EXPECT_EQ(box.position(), 0);
  box.scroll(SB_PAGEUP);
  EXPECT_EQ(box.position(), 0);

  // A short list has nothing to scroll.
  CKeloAboutBox small;
  small.add_credit(u"Only", false);
  small.prepare(15);
  // For a list shorter than the page the range formula would go below zero, so the position has to
  // be held at 0.
  small.scroll(SB_PAGEDOWN);
  EXPECT_EQ(small.position(), 0);
}

TEST(AboutBoxGui, WheelScrollsOnlyOverThePanel) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloAboutBox box;
  add_notices(box, 6);
  box.prepare(15);
  const int line = uiConfig().UIMetrics().tmHeight;
  const RECT panel = CKeloAboutBox::panel_rect();
  const POINT inside{panel.left + 10, panel.top + 10};
  // A wheel event with no turn is refused even over the panel, so the result tells whether the box
  // used the event.
  EXPECT_FALSE(box.wheel(0, inside));
  EXPECT_FALSE(box.wheel(-120, POINT{panel.left + 10, panel.top - 1})) << "over the picture";
  // The right edge itself is already outside, while right - 1 and bottom - 1 below are the last
  // point inside.
  EXPECT_FALSE(box.wheel(-120, POINT{panel.right, panel.top + 10}));
  EXPECT_EQ(box.position(), 0);
  EXPECT_TRUE(box.wheel(-120, inside));
  // One notch of 120 moves three text lines, downwards when negative; the opposite notch brings it
  // back to 0.
  EXPECT_EQ(box.position(), 3 * line);
  EXPECT_TRUE(box.wheel(120, POINT{panel.right - 1, panel.bottom - 1}));
  EXPECT_EQ(box.position(), 0);
}

TEST(AboutBoxGui, PictureMatchesTheReviewedReference) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloAboutBox box;
  fix_lines(box);
  // The number and wording of the notices are part of both pictures, as are the fixed lines, so
  // changing any of them means new reference images.
  add_notices(box, 3);
  box.prepare(15);
  image_canvas top(CKeloAboutBox::client_width, CKeloAboutBox::client_height);
  box.render(top);
  EXPECT_TRUE(kv_test::matches_golden(top, KELO_GUI_TEST_DATA, "about_box_top", 2, 0.003));
  // The same box is drawn again at its end position, on a canvas of its own so that nothing of the
  // first picture can show through.
  box.set_position(box.max_position());
  image_canvas end(CKeloAboutBox::client_width, CKeloAboutBox::client_height);
  box.render(end);
  EXPECT_TRUE(kv_test::matches_golden(end, KELO_GUI_TEST_DATA, "about_box_end", 2, 0.003));
}

TEST(AboutBoxGui, ModalRunPlacesItsPartsAndTakesTheKeys) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloAboutBox box;
  add_notices(box, 6);
  kv_test::scripted_dialogs script;
  int position = -1;
  wxSize client, close;
  wxPoint closeAt, barAt;
  wxSize barSize;
  script.steps.push_back([&](wxDialog* window) {
    // The checks are queued, not run in the step, so they happen once the modal loop handles
    // events. The window pointer is captured by value because the step's parameter is gone by
    // then; the other locals may be captured by reference, as DoModal does not return before the
    // dialog ends.
    window->CallAfter([&, window] {
      client = window->GetClientSize();
      // A missing control leaves its values at their defaults, so the comparisons after DoModal
      // fail and the callback still reaches OnCancel. Without that call the modal loop would not
      // end.
      if (wxWindow* c = window->FindWindow(kwin::IDOK)) {
        closeAt = c->GetPosition();
        close = c->GetSize();
      }
      if (auto* bar = dynamic_cast<wxScrollBar*>(window->FindWindow(CKeloAboutBox::IDC_SCROLLBAR))) {
        barAt = bar->GetPosition();
        barSize = bar->GetSize();
      }
      // Page Down from the Close button goes to the scroll bar.
      wxKeyEvent key(wxEVT_CHAR_HOOK);
      // The key is handed straight to the dialog, so the test does not depend on the keyboard
      // focus or on simulated input.
      key.m_keyCode = WXK_PAGEDOWN;
      key.SetEventObject(window);
      window->ProcessWindowEvent(key);
      // Read before the dialog is cancelled, while the box is still open.
      position = box.position();
      box.OnCancel();
    });
    return wxID_NONE;
  });
  EXPECT_EQ(box.DoModal(), kwin::IDCANCEL);
  const int bar = GetSystemMetrics(SM_CXVSCROLL);
  EXPECT_EQ(client, wxSize(480, 360));
  EXPECT_EQ(closeAt, wxPoint(32, 320));
  EXPECT_LT(close.x, 120) << "the template's size";
  EXPECT_LT(close.y, 40);
  // The bar's width comes from the system, so its left edge is counted back from a fixed right
  // edge at 447.
  EXPECT_EQ(barAt, wxPoint(447 - bar, 129));
  EXPECT_EQ(barSize, wxSize(bar, 150));
  EXPECT_EQ(position, CKeloAboutBox::page);
}

}  // namespace about_box_gui_test
