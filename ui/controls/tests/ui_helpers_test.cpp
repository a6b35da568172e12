// Exceptions as texts and message boxes, the cancel exception, the save
// prompts, time spans in words, and texts fitted to a width.
#include <gtest/gtest.h>

#include <cstdlib>

#include "ui/base/cancel_exception.h"
#include "ui/controls/tests/keloview_texts.h"
#include "ui/controls/ui_helpers.h"

namespace ui_helpers_test {

using namespace Kelo;
using namespace kwin;
using kv_test::scripted_boxes;

namespace {

// Counts its destructions in the caller's variable, which therefore has to outlive the exception.
// That shows whether a helper deleted an exception it was handed.
struct counted_exception : CKeloSimpleException {
  counted_exception(const CKeloString& m, int* deaths) : CKeloSimpleException(m, 1), m_deaths(deaths) {}
  ~counted_exception() override { ++*m_deaths; }
  int* m_deaths;
};

// Every character 7 pixels wide, "W" 30.
struct fixed_dc : CDC {
  // Fixed widths make the expected cuts computable by hand; the wide "W" covers a first character
  // that does not fit by itself.
  SIZE GetTextExtent(const char16_t* text, int count) const override {
    int w = 0;
    for (int i = 0; i < count; ++i) w += text[i] == u'W' ? 30 : 7;
    return {w, 12};
  }
};

// Copies by the stored length instead of looking for a terminator.
std::u16string str(const CKeloString& s) { return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength())); }

}  // namespace

TEST(UiHelpers, ExceptionTextsBoundedAndDefaulted) {
  CKeloSimpleException e(CKeloString(u"abcdefgh"), 0);
  char16_t buffer[16];
  UINT help = 7;
  // The size includes the terminator, so 5 leaves room for four characters. The help value is
  // overwritten with 0.
  EXPECT_NE(e.GetErrorMessage(buffer, 5, &help), 0);
  EXPECT_EQ(std::u16string(buffer), u"abcd");
  EXPECT_EQ(help, 0u);
  EXPECT_EQ(e.GetErrorMessage(nullptr, 5), 0);
  EXPECT_EQ(e.GetErrorMessage(buffer, 0), 0);
  CKeloSimpleException empty(CKeloString(), 0);
  buffer[0] = u'x';
  // An empty message reports failure but still ends the buffer at its start, so no old text is
  // left in it.
  EXPECT_EQ(empty.GetErrorMessage(buffer, 16), 0);
  EXPECT_EQ(buffer[0], 0);

  // The default text stands in for a missing exception, a missing buffer and an empty message
  // alike. The last argument keeps the exception; it has to be true for those on the stack here,
  // because false deletes the object.
  EXPECT_EQ(std::u16string(GetExceptionMessage(nullptr, buffer, 16, false)), u"Unknown error");
  EXPECT_EQ(std::u16string(GetExceptionMessage(&e, nullptr, 16, true)), u"Unknown error");
  EXPECT_EQ(std::u16string(GetExceptionMessage(&empty, buffer, 16, true)), u"Unknown error");
  EXPECT_EQ(GetExceptionMessage(&e, buffer, 16, true), buffer);
  EXPECT_EQ(std::u16string(buffer), u"abcdefgh");

  int deaths = 0;
  auto* owned = new counted_exception(CKeloString(u"disk full"), &deaths);
  EXPECT_EQ(std::u16string(GetExceptionMessage(owned, buffer, 16, false)), u"disk full");
  EXPECT_EQ(deaths, 1) << "deleted unless kept";

  scripted_boxes boxes;
  // The report takes the exception over and deletes it, which brings the count to 2. A null
  // exception still shows a box, with the default text.
  ReportExceptionMessage(new counted_exception(CKeloString(u"no way"), &deaths), false);
  ReportExceptionMessage(nullptr, false);
  EXPECT_EQ(deaths, 2);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, u"no way");
  EXPECT_EQ(boxes.shown[0].style, 48u);
  EXPECT_EQ(boxes.shown[1].text, u"Unknown error");
}

TEST(UiHelpers, CancelIsOneSharedException) {
  CException* caught[2] = {};
  for (CException*& slot : caught) {
    try {
      KeloThrowCancelException();
    } catch (CException* e) {
      slot = e;
      // Catchers call Delete as they would for any exception, and the shared object has to survive
      // that: the second round throws it again, and it is used once more below.
      e->Delete();
    }
  }
  EXPECT_EQ(caught[0], caught[1]);
  EXPECT_EQ(caught[0], static_cast<CException*>(&KeloCancelException()));
  EXPECT_NE(dynamic_cast<CKeloCancelException*>(caught[0]), nullptr);
  // It carries no message, so whoever catches it shows nothing.
  char16_t buffer[64] = u"x";
  EXPECT_EQ(KeloCancelException().GetErrorMessage(buffer, 64), 0);
  EXPECT_EQ(buffer[0], u'\0');
}

TEST(UiHelpers, SavePromptsAndFilterComeFromTheTexts) {
  // The prompts are compared with the loaded texts, so the test stops here if loading fails.
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // The scripted boxes answer IDNO, and both prompts hand that answer back to the caller.
  scripted_boxes boxes(Kelo::IDNO);
  EXPECT_EQ(QuerySaveValues(MB_YESNOCANCEL | MB_ICONQUESTION), Kelo::IDNO);
  EXPECT_EQ(QuerySaveChanges(MB_YESNO), Kelo::IDNO);
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[0].text, kv_test::text_of(keloview_text::querySaveValues));
  EXPECT_EQ(boxes.shown[0].style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
  EXPECT_EQ(boxes.shown[1].text, kv_test::text_of(keloview_text::querySaveChanges));
  EXPECT_NE(str(GetKmlFilterString()).find(u"*.kmz"), std::u16string::npos);
}

TEST(UiHelpers, TimeSpansInWords) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  // Parts that are zero are left out. With -1 for the milliseconds the seconds are whole;
  // otherwise they get up to three decimals, with closing zeros cut down to one: 50 ms gives 3.05
  // and 0 ms gives 3.0.
  struct row {
    int h, m, s, ms;
    std::u16string text;
  } rows[] = {
      {0, 0, 0, 0, u""},          {1, 0, 5, -1, u"1 h 5 s"},     {0, 2, 0, 0, u"2 min"},
      {0, 0, 3, 50, u"3.05 s"},   {0, 0, 3, 500, u"3.5 s"},      {0, 0, 3, 0, u"3.0 s"},
      {0, 0, 3, 5, u"3.005 s"},   {4, 5, 6, 7, u"4 h 5 min 6.007 s"}, {-1, 0, 0, -1, u"-1 h"},
  };
  for (const row& r : rows) EXPECT_EQ(str(to_time_string(r.h, r.m, r.s, r.ms)), r.text) << r.h << r.m << r.s;
  EXPECT_EQ(str(to_time_string(milliseconds(3723500))), u"1 h 2 min 3.5 s");
  // Below one second the seconds part is zero and is left out, milliseconds included.
  EXPECT_EQ(str(to_time_string(milliseconds(999))), u"");
  // Each part carries the sign: -61000 ms splits into -1 min and -1 s.
  EXPECT_EQ(str(to_time_string(milliseconds(-61000))), u"-1 min -1.0 s");

  const char* tz = std::getenv("TZ");
  // The value is copied because setenv may invalidate the pointer that getenv returned.
  const std::string saved = tz ? tz : "";
  // The time of day is read in local time, so the zone is fixed to UTC to make 11045 seconds read
  // 3:04:05 on every machine. The old zone is put back below, each time with tzset to make the
  // change take effect.
  setenv("TZ", "UTC", 1);
  tzset();
  EXPECT_EQ(str(to_time_string(CTime{3 * 3600 + 4 * 60 + 5})), u"3 h 4 min 5 s");
  if (tz) setenv("TZ", saved.c_str(), 1); else unsetenv("TZ");
  tzset();
}

TEST(UiHelpers, AbbreviateToAWidth) {
  fixed_dc dc;
  CKeloAbbreviateString fit(dc);
  EXPECT_EQ(fit.EllipsisWidth(), 21);
  // A text is left alone only if it is narrower than the width. Otherwise the dots take 21 pixels
  // and whole characters fill the rest: at 55 there are 34 left, enough for four characters, and
  // at 56 there are 35, enough for five.
  struct row {
    std::u16string text;
    int width;
    std::u16string out;
  } rows[] = {
      {u"abc", 22, u"abc"},          // narrower than the width
      {u"abc", 21, u""},             // exactly as wide is abbreviated; no room beside "..."
      {u"abcdefgh", 49, u"abcd..."}, // 49 - 21 = 28: four characters
      {u"abcdefgh", 55, u"abcd..."},
      {u"abcdefgh", 56, u"abcde..."},
      {u"Wabc", 40, u"..."},         // even the first character does not fit
      {u"", 5, u""},
  };
  for (const row& r : rows) EXPECT_EQ(str(fit.Abbreviate(CKeloString(std::u16string_view(r.text)), r.width)), r.out) << r.width;

  // Counts the leading characters that fit whole. Here an exact fit counts, so 21 pixels hold all
  // three, and 20 hold two.
  EXPECT_EQ(CalcPointIndex(dc, u"", 100), 0);
  EXPECT_EQ(CalcPointIndex(dc, u"Wa", 29), 0);
  EXPECT_EQ(CalcPointIndex(dc, u"abc", 21), 3);
  EXPECT_EQ(CalcPointIndex(dc, u"abc", 1000), 3);
  EXPECT_EQ(CalcPointIndex(dc, u"abcd", 20), 2);
}

TEST(UiHelpers, AbbreviatedTextFitsInARealFont) {
  // The cast picks the window constructor, since a bare nullptr names no type.
  CKeloAbbreviateString fit(static_cast<CWnd*>(nullptr));
  CDC dc;
  const CKeloString text(u"Flood depth at the river mouth (maximum)");
  const int whole = dc.GetTextExtent(text.GetString(), text.GetLength()).cx;
  ASSERT_GT(whole, 100);
  // Only the first width exceeds the text and returns it unchanged. The last leaves a single pixel
  // beside the dots.
  for (int width : {whole + 1, whole, whole / 2, 40, fit.EllipsisWidth() + 1}) {
    const CKeloString out = fit.Abbreviate(text, width);
    EXPECT_LE(dc.GetTextExtent(out.GetString(), out.GetLength()).cx, width) << width;
    // Takes the last three characters; the length check keeps the start from going negative for
    // shorter results.
    const std::u16string tail = str(out).substr(out.GetLength() >= 3 ? static_cast<std::size_t>(out.GetLength() - 3) : 0);
    EXPECT_EQ(width > whole ? str(out) : tail, width > whole ? str(text) : u"...");
  }
  EXPECT_TRUE(fit.Abbreviate(text, fit.EllipsisWidth()).IsEmpty());
  // A window that is gone cannot give its font.
  CWnd dead;
  try {
    // Braces are needed: with parentheses the line would declare a reference named dead instead of
    // building an object.
    CKeloAbbreviateString{&dead};
    ADD_FAILURE() << "a window that is gone throws";
  } catch (CResourceException* e) {
    e->Delete();
  }
}

}  // namespace ui_helpers_test
