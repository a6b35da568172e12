// The exchange and validation family in both directions over a fake dialog:
// numbers with null values and precision, ranges with open and closed
// bounds, strings, path names, check states, item data of combo and list
// boxes, dates and times, and the quiet variant.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>

#include "platform/ui/exceptions.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/list_helpers.h"
#include "ui/controls/tests/keloview_texts.h"

namespace data_exchange_test {

using namespace Kelo;
using namespace kwin;
using kv_test::scripted_boxes;
using kv_test::text_of;

// Runs the exchange functions (DDX) and the checks (DDV) over a dialog made of maps, so that both
// directions can be tested without windows. One store with item data and a selection serves the
// fake combo and list boxes, and the fake dialog hands out its controls by id. The fixture offers
// two exchanges over the same dialog: load writes variables to controls, save reads them back and
// validates. A failed exchange throws, which the helpers turn into a bool, while scripted_boxes
// collects the messages that would have been shown. A date range check relies on the control
// exchanged just before it, so the order of those calls matters.
struct fake_box {
  std::vector<std::uintptr_t> data;
  int sel = -1;
  int count() const { return static_cast<int>(data.size()); }
  // An index out of range gives all bits set, which is the error value -1 that the real boxes
  // return.
  std::uintptr_t get(int i) const { return i >= 0 && i < count() ? data[static_cast<std::size_t>(i)] : ~std::uintptr_t(0); }
  // As with the real boxes, an index out of range clears the selection and returns -1.
  int select(int i) {
    sel = i >= 0 && i < count() ? i : -1;
    return sel;
  }
};

struct fake_combo : CComboBox {
  fake_box box;
  int GetCount() const override { return box.count(); }
  std::uintptr_t GetItemData(int i) const override { return box.get(i); }
  int GetCurSel() const override { return box.sel; }
  int SetCurSel(int i) override { return box.select(i); }
};

struct fake_list : CListBox {
  fake_box box;
  int GetCount() const override { return box.count(); }
  std::uintptr_t GetItemData(int i) const override { return box.get(i); }
  int GetCurSel() const override { return box.sel; }
  int SetCurSel(int i) override { return box.select(i); }
};

struct fake_picker : CDateTimeCtrl {
  SYSTEMTIME value;
  SYSTEMTIME range[2];
  UINT range_flags = 0;
  std::u16string format;
  bool GetTime(SYSTEMTIME& out) const override {
    out = value;
    return true;
  }
  bool SetTime(const SYSTEMTIME& v) override {
    value = v;
    return true;
  }
  // Copies just the bounds whose flag is set. The other entry keeps its earlier value, so a test
  // has to look at range_flags before it trusts range.
  bool SetRange(UINT flags, const SYSTEMTIME* b) override {
    range_flags = flags;
    if (flags & GDTR_MIN) range[0] = b[0];
    if (flags & GDTR_MAX) range[1] = b[1];
    return true;
  }
  bool SetFormat(const std::u16string& f) override {
    format = f;
    return true;
  }
};

// A control exists as soon as its id is a key in one of the maps, so a test creates one by
// assigning to it. Map entries stay where they are when others are added, which keeps pointers and
// references to the controls valid.
struct fake_dialog : exchange_controls {
  std::map<int, std::u16string> texts;
  std::map<int, int> checks, limits;
  std::map<int, fake_combo> combos;
  std::map<int, fake_list> lists;
  std::map<int, fake_picker> pickers;
  int focused = 0;
  bool selected_all = false;

  bool exists(int id) const override {
    return texts.count(id) || checks.count(id) || combos.count(id) || lists.count(id) || pickers.count(id);
  }
  HWND item(int) const override { return {}; }
  std::u16string text(int id) const override { return texts.count(id) ? texts.at(id) : std::u16string(); }
  void set_text(int id, const std::u16string& t) override { texts[id] = t; }
  int check(int id) const override { return checks.count(id) ? checks.at(id) : 0; }
  void set_check(int id, int s) override { checks[id] = s; }
  void limit_text(int id, int max) override { limits[id] = max; }
  void focus(int id, bool all) override {
    focused = id;
    selected_all = all;
  }
  // The count check comes first because operator[] would create the missing combo box. Null is the
  // answer both for an unknown id and for a control of another kind.
  CComboBox* combo_box(int id) override { return combos.count(id) ? &combos[id] : nullptr; }
  CListBox* list_box(int id) override { return lists.count(id) ? &lists[id] : nullptr; }
  CDateTimeCtrl* date_time(int id) override { return pickers.count(id) ? &pickers[id] : nullptr; }
};

// Runs f; true when it failed the exchange (the user exception).
template <class F>
bool fails(F&& f) {
  // These exceptions are thrown as pointers, and whoever catches one has to delete it. Other
  // exception types pass through, so a wrong kind of failure is not taken for a refused input.
  try {
    f();
  } catch (CUserException* e) {
    e->Delete();
    return true;
  }
  return false;
}

// True when the call itself was wrong, such as an id without a fitting control, as opposed to
// input the user could correct.
template <class F>
bool invalid_argument(F&& f) {
  try {
    f();
  } catch (CInvalidArgException* e) {
    e->Delete();
    return true;
  }
  return false;
}

class DataExchange : public testing::Test {
 protected:
  // The expected messages are read from the same texts as the shown ones, so nothing can be
  // compared until these are loaded.
  void SetUp() override { ASSERT_TRUE(kv_test::load_keloview_texts()); }
  // The flag gives the direction: false carries variables to the controls, true carries the
  // controls' contents to the variables.
  CDataExchange load{dialog, false};
  CDataExchange save{dialog, true};
  fake_dialog dialog;
};

TEST_F(DataExchange, NumberShowsItsPrecisionAndTheNullValueAsEmpty) {
  struct row {
    double value;
    int digits;
    double null;
    std::u16string shown;
  } rows[] = {
      {1.5, 3, -1, u"1.500"}, {1.25, -1, -1, u"1"}, {1.25, 0, -1, u"1"}, {-1, 2, -1, u""},
      {2.0, 600, -1, u"2." + std::u16string(512, u'0')},
  };
  // The old text shows that a null value really empties the control and does not just leave it
  // alone.
  dialog.texts[10] = u"old";
  for (const row& r : rows) {
    double v = r.value;
    // A digit count of -1 acts like 0, so 1.25 shows as "1". A count of 600 is cut to 512
    // decimals.
    DDX_Number(&load, 10, v, r.digits, r.null, false);
    EXPECT_EQ(dialog.texts[10], r.shown) << r.value << " digits " << r.digits;
  }
  // A NaN never equals the null value: it is shown, not emptied.
  double nan = std::numeric_limits<double>::quiet_NaN();
  DDX_Number(&load, 10, nan, 2, nan, false);
  EXPECT_FALSE(dialog.texts[10].empty());
}

TEST_F(DataExchange, NumberReadsLikeScanfAndRefusesNonNumbers) {
  scripted_boxes boxes;
  struct row {
    std::u16string text;
    bool required;
    bool ok;
    double expected;
  } rows[] = {
      {u"  12.5", false, true, 12.5}, {u"3e2 m", false, true, 300}, {u"-0.25", true, true, -0.25},
      {u"   ", false, true, -9999}, {u"", false, true, -9999}, {u"", true, false, 0},
      {u"abc", false, false, 0}, {u"\u3000", false, false, 0},
  };
  for (const row& r : rows) {
    dialog.texts[11] = r.text;
    // The 7 is a marker: a refused text must leave the variable as it was. Blank text is no error
    // unless a value is required, and stores the null value -9999. Text after a number is ignored,
    // so "3e2 m" reads as 300, but the wide blank U+3000 counts as neither blank nor number.
    double v = 7;
    const bool failed = fails([&] { DDX_Number(&save, 11, v, 2, -9999, r.required); });
    EXPECT_EQ(!failed, r.ok) << std::string(r.text.begin(), r.text.end());
    EXPECT_EQ(v, r.ok ? r.expected : 7);
  }
  // Three rows fail: the required empty text, "abc" and the wide blank. Each shows one message and
  // puts the focus back on the control with its text selected.
  ASSERT_EQ(boxes.shown.size(), 3u);
  EXPECT_EQ(boxes.shown[0].text, text_of(keloview_text::notANumber));
  EXPECT_EQ(boxes.shown[0].style, MB_ICONEXCLAMATION);
  EXPECT_EQ(dialog.focused, 11);
  EXPECT_TRUE(dialog.selected_all);
}

TEST_F(DataExchange, RangesWithOpenAndClosedBoundsAndNullValues) {
  using check = void (*)(CDataExchange*, const double&, double, double);
  using check_null = void (*)(CDataExchange*, const double&, double, double, double);
  // The pointer type picks the overloads without a null value, as each of these names also has a
  // version with one more argument.
  const check gtlt = DDV_GTLTDouble, gelt = DDV_GELTDouble, gtle = DDV_GTLEDouble, gele = DDV_GELEDouble;
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct row {
    check f;
    unsigned message;
    double v;
    bool passes;
  } rows[] = {
      {gtlt, keloview_text::rangeGTLT, 0, false}, {gtlt, keloview_text::rangeGTLT, 0.5, true},
      {gtlt, keloview_text::rangeGTLT, 1, false}, {gelt, keloview_text::rangeGELT, 0, true},
      {gelt, keloview_text::rangeGELT, 1, false}, {gtle, keloview_text::rangeGTLE, 0, false},
      {gtle, keloview_text::rangeGTLE, 1, true},  {gele, keloview_text::rangeGELE, 0, true},
      {gele, keloview_text::rangeGELE, 1, true},  {gele, keloview_text::rangeGELE, 1.0000001, false},
      {gele, keloview_text::rangeGELE, nan, false},
  };
  for (const row& r : rows) {
    // A fresh recorder for each row, so that the count of one message belongs to this row alone.
    scripted_boxes boxes;
    EXPECT_EQ(fails([&] { r.f(&save, r.v, 0, 1); }), !r.passes) << r.message << " " << r.v;
    // The same value passes when loading, since the checks act on input that is being saved.
    EXPECT_FALSE(fails([&] { r.f(&load, r.v, 0, 1); }));
    if (!r.passes) {
      ASSERT_EQ(boxes.shown.size(), 1u);
      const CKeloString expected = keloview_resources().formatString(r.message, u"0", u"1");
      EXPECT_EQ(boxes.shown[0].text, expected.GetString());
    }
  }
  // The bounds are written with 15 significant digits.
  {
    scripted_boxes boxes;
    EXPECT_TRUE(fails([&] { DDV_GELEDouble(&save, 5.0, 0.1, 2.0 / 3.0); }));
    // 2.0 / 3.0 is rounded at the fifteenth digit and ends in 7, while 0.1 is written without
    // trailing zeros.
    const CKeloString expected = keloview_resources().formatString(keloview_text::rangeGELE, u"0.1", u"0.666666666666667");
    EXPECT_EQ(boxes.shown.at(0).text, expected.GetString());
  }
  // A null value passes however far out of range it lies; a NaN null never matches.
  const check_null nulls[] = {DDV_GTLTDouble, DDV_GELTDouble, DDV_GTLEDouble, DDV_GELEDouble};
  scripted_boxes boxes;
  for (check_null f : nulls) {
    EXPECT_FALSE(fails([&] { f(&save, -9999, 0, 1, -9999); }));
    // A NaN compares unequal even to itself, so it is not recognised as the null value and then
    // fails the range.
    EXPECT_TRUE(fails([&] { f(&save, nan, 0, 1, nan); }));
    EXPECT_TRUE(fails([&] { f(&save, 2, 0, 1, -9999); }));
  }
}

TEST_F(DataExchange, StringChecksTrimAndNameTheField) {
  scripted_boxes boxes;
  dialog.texts[20] = u"Layer name::";
  // Field names come from the label's text, with the trailing colons taken off. An id without a
  // control gives an empty name, not an error.
  EXPECT_EQ(DDV_GetFieldName(&save, 20), u"Layer name");
  EXPECT_TRUE(DDV_GetFieldName(&save, 99).IsEmpty());

  CKeloString blanks(u"   \t ");
  // The unsigned argument is the id of the label that names the field; the overload used further
  // down takes the name itself. The string is trimmed in place before the check, so it ends up
  // empty even though the exchange fails.
  EXPECT_TRUE(fails([&] { DDV_NonWhiteString(&save, blanks, 20u); }));
  EXPECT_TRUE(blanks.IsEmpty());
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, keloview_resources().formatString(keloview_text::fieldIsEmpty, u"Layer name").GetString());

  EXPECT_TRUE(fails([&] { DDV_NonEmptyString(&save, CKeloString(), u"the title"); }));
  EXPECT_EQ(boxes.shown[1].text, keloview_resources().formatString(keloview_text::fieldIsEmpty, u"the title").GetString());
  EXPECT_TRUE(fails([&] { DDV_NonEmptyPathName(&save, pathname(), u"the folder"); }));
  EXPECT_FALSE(fails([&] { DDV_NonEmptyPathName(&save, pathname(u"/x"), 20u); }));
  CKeloString padded(u"  name  ");
  EXPECT_FALSE(fails([&] { DDV_NonWhiteString(&save, padded, u"x"); }));
  EXPECT_EQ(padded, u"name");
  // Loading checks nothing.
  CKeloString empty;
  EXPECT_FALSE(fails([&] { DDV_NonWhiteString(&load, empty, u"x"); }));
  EXPECT_EQ(boxes.shown.size(), 3u);

  CKeloString a(u"--a-b--"), b(u"*/a/*"), c(u"  a ");
  DDV_Trim(&save, a, u'-');
  DDV_Trim(&save, b, u"*/");
  DDV_Trim(&load, c);
  EXPECT_EQ(a, u"a-b");
  EXPECT_EQ(b, u"a");
  EXPECT_EQ(c, u"  a ");
  // The limit is set on the control when loading; a save leaves it alone.
  DDV_LimitText(&load, 21, 40);
  DDV_LimitText(&save, 22, 40);
  EXPECT_EQ(dialog.limits, (std::map<int, int>{{21, 40}}));
}

TEST_F(DataExchange, PathNamesResolveAgainstTheBase) {
  pathname value;
  // Saved paths use backslashes throughout; shown paths are as they are.
  dialog.texts[30] = u"  sub/dir/file.txt ";
  // The blanks are trimmed, the relative path is joined to the base, and the slashes are turned
  // around in the result.
  DDX_PathName(&save, 30, value, pathname(u"/data/base"), true);
  EXPECT_EQ(std::u16string(value.c_str()), u"\\data\\base\\sub\\dir\\file.txt") << to_utf8(value.string());
  dialog.texts[30] = u"/abs/x.txt";
  // An absolute path ignores the base. In the next case the base is empty, so the relative path
  // stays relative.
  DDX_PathName(&save, 30, value, pathname(u"/data/base"), false);
  EXPECT_EQ(std::u16string(value.c_str()), u"\\abs\\x.txt");
  dialog.texts[30] = u"rel/y";
  DDX_PathName(&save, 30, value, pathname(), false);
  EXPECT_EQ(std::u16string(value.c_str()), u"rel\\y");

  value = pathname(u"/data/base/sub/z.csv");
  // When loading, the last argument decides the form: true shows the path relative to the base,
  // false shows it in full.
  DDX_PathName(&load, 30, value, pathname(u"/data/base"), true);
  EXPECT_EQ(dialog.texts[30], u"sub/z.csv");
  DDX_PathName(&load, 30, value, pathname(u"/data/base"), false);
  EXPECT_EQ(dialog.texts[30], u"/data/base/sub/z.csv");
}

TEST_F(DataExchange, CheckStatesAsBools) {
  bool on = true;
  dialog.checks[40] = 0;
  DDX_Check(&load, 40, on);
  EXPECT_EQ(dialog.checks[40], 1);
  // State 2 is the undetermined one of a three-state box, and a bool can hold it just as true.
  for (int state : {0, 1, 2}) {
    dialog.checks[40] = state;
    DDX_Check(&save, 40, on);
    EXPECT_EQ(on, state != 0);
  }
}

TEST_F(DataExchange, ItemDataOfComboAndListBoxes) {
  // The second value needs more than 32 bits, which tells the pointer-sized functions from the
  // 32-bit ones.
  dialog.combos[50].box.data = {10, 0x1'0000'0020, 30};
  dialog.lists[51].box.data = {7, 8};
  dialog.combos[50].box.sel = 2;

  std::uintptr_t data = 0x1'0000'0020;
  EXPECT_TRUE(DDX_CBItemDataPtr(&load, 50, data));
  EXPECT_EQ(dialog.combos[50].box.sel, 1);
  data = 99;
  EXPECT_FALSE(DDX_CBItemDataPtr(&load, 50, data));
  EXPECT_EQ(dialog.combos[50].box.sel, 1) << "a value no entry carries keeps the selection";

  std::uint32_t small = 0;
  // The failed load before left entry 1 selected, so this reads 0x1'0000'0020 and keeps its low
  // half.
  EXPECT_TRUE(DDX_CBItemData(&save, 50, small));
  EXPECT_EQ(small, 0x20u) << "truncated to 32 bits";
  dialog.combos[50].box.sel = -1;
  small = 5;
  // Without a selection the call returns false and sets the variable to 0, so a caller cannot go
  // on with the old 5.
  EXPECT_FALSE(DDX_CBItemData(&save, 50, small));
  EXPECT_EQ(small, 0u);

  std::uint32_t item = 8;
  EXPECT_TRUE(DDX_LBItemData(&load, 51, item));
  EXPECT_EQ(dialog.lists[51].box.sel, 1);
  std::uintptr_t read = 0;
  EXPECT_TRUE(DDX_LBItemDataPtr(&save, 51, read));
  EXPECT_EQ(read, 8u);
  EXPECT_EQ(SelectByItemData(dialog.lists[51], 12345), -1);
  EXPECT_EQ(SelectByItemData(dialog.combos[50], 30), 2);

  // A missing control, or one of another kind, is an invalid argument.
  dialog.texts[52] = u"edit";
  // Id 53 does not exist at all, while 52 exists but is not a list box. Both are treated as an
  // error in the call, so no message goes to the user.
  EXPECT_TRUE(invalid_argument([&] { DDX_CBItemDataPtr(&load, 53, data); }));
  EXPECT_TRUE(invalid_argument([&] { DDX_LBItemData(&save, 52, item); }));
}

TEST_F(DataExchange, DatesInAZoneAndTheirRange) {
  // The zone is given as what must be added to local time to get UTC, hence the minus for a zone
  // nine hours ahead. 15:30 UTC on 31 March becomes 00:30 on 1 April, which also carries over the
  // day and the month.
  const milliseconds jst(-9 * 3600000LL);
  systime value(2024, 3, 31, 15, 30, 0, 0, milliseconds(0));  // 15:30 UTC
  fake_picker& picker = dialog.pickers[60];
  DDX_DateTimeCtrl(&load, 60, value, jst);
  EXPECT_EQ(picker.value.day, 1);
  EXPECT_EQ(picker.value.month, 4);
  EXPECT_EQ(picker.value.hour, 0);
  EXPECT_EQ(picker.value.minute, 30);

  picker.value.hour = 9;
  picker.value.minute = 0;
  picker.value.day = 2;
  systime read;
  // The way back subtracts the nine hours: 09:00 on 2 April in the control is 00:00 UTC on the
  // same day.
  DDX_DateTimeCtrl(&save, 60, read, jst);
  EXPECT_EQ(read.value(), systime(2024, 4, 2, 0, 0, 0, 0, milliseconds(0)).value());

  DDX_DTSetFormat(&load, 60, u"yyyy'/'MM");
  EXPECT_EQ(picker.format, u"yyyy'/'MM");

  // Loading a value inside the bounds sets the last control's range.
  const systime lo(2024, 1, 1, 0, 0, 0, 0, milliseconds(0)), hi(2024, 12, 31, 0, 0, 0, 0, milliseconds(0));
  // The range goes to the control of the last exchange, so the date is loaded again right before
  // the check.
  DDX_DateTimeCtrl(&load, 60, value, jst);
  DDV_MinMaxDateTime(&load, value, &lo, nullptr, jst);
  EXPECT_EQ(picker.range_flags, GDTR_MIN);
  // The bounds are converted to the zone as well, so midnight UTC arrives in the control as 9
  // o'clock.
  EXPECT_EQ(picker.range[0].hour, 9);
  DDV_MinMaxDateTime(&load, value, &lo, &hi, jst);
  EXPECT_EQ(picker.range_flags, GDTR_MIN | GDTR_MAX);
  picker.range_flags = 0;
  systime outside(2025, 1, 2);
  // When loading, a value beyond the bounds is no failure; the control just gets no range.
  DDV_MinMaxDateTime(&load, outside, &lo, &hi, jst);
  EXPECT_EQ(picker.range_flags, 0u);

  scripted_boxes boxes;
  // A null bound is open. The date lies after hi and fails against it, but passes when just lo is
  // given.
  EXPECT_TRUE(fails([&] { DDV_MinMaxDateTime(&save, outside, nullptr, &hi, jst); }));
  EXPECT_FALSE(fails([&] { DDV_MinMaxDateTime(&save, outside, &lo, nullptr, jst); }));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, text_of(keloview_text::dateOutOfRange));

  EXPECT_TRUE(invalid_argument([&] { DDX_DateTimeCtrl(&load, 61, value, jst); }));
  EXPECT_TRUE(invalid_argument([&] { DDX_DTSetFormat(&load, 61, u"y"); }));
  // A new exchange has no last control yet, so there is nothing to give the range to.
  CDataExchange fresh(dialog, false);
  EXPECT_TRUE(invalid_argument([&] { DDV_MinMaxDateTime(&fresh, value, &lo, &hi, jst); }));
}

TEST_F(DataExchange, QuietVariantFailsSilently) {
  struct row {
    std::u16string text;
    bool int_ok;
    int int_value;
    bool double_ok;
    double double_value;
  } rows[] = {
      {u" 12x", true, 12, true, 12}, {u"x", false, 0, false, 0}, {u"-3.75", true, -3, true, -3.75},
      {u"+4e1", true, 4, true, 40},
  };
  // The wrapper adds the quiet flag to an existing exchange, so both of these work in the
  // direction of save.
  CKeloDataExchangeEx quiet(&save, true), loud(&save, false);
  scripted_boxes boxes;
  for (const row& r : rows) {
    dialog.texts[70] = r.text;
    // -1 marks both variables as untouched, which is what a refused text has to leave behind. The
    // quiet parser takes the leading number and ignores the rest: "-3.75" gives the integer -3,
    // and "+4e1" gives the integer 4 but the double 40.
    int i = -1;
    double d = -1;
    EXPECT_EQ(!fails([&] { DDX_Text(quiet, 70u, i); }), r.int_ok);
    EXPECT_EQ(!fails([&] { DDX_Text(quiet, 70u, d, 2); }), r.double_ok);
    EXPECT_EQ(i, r.int_ok ? r.int_value : -1);
    EXPECT_EQ(d, r.double_ok ? r.double_value : -1);
  }
  EXPECT_TRUE(fails([&] { DDV_MinMaxInt(quiet, 11, 0, 10); }));
  EXPECT_TRUE(fails([&] { DDV_MinMaxDouble(quiet, -0.1, 0, 10); }));
  EXPECT_TRUE(boxes.shown.empty());

  // Not quiet: the class library's parsing (the whole text) and messages.
  dialog.texts[70] = u" 12x";
  int i = 0;
  // Here the x after the number is refused, where the quiet parser took 12 from the same text.
  // Blanks around the number are still accepted.
  EXPECT_TRUE(fails([&] { DDX_Text(loud, 70u, i); }));
  dialog.texts[70] = u" 12 ";
  EXPECT_FALSE(fails([&] { DDX_Text(loud, 70u, i); }));
  EXPECT_EQ(i, 12);
  EXPECT_TRUE(fails([&] { DDV_MinMaxInt(loud, 11, 0, 10); }));
  // One message comes from the refused " 12x", the second from the range check.
  ASSERT_EQ(boxes.shown.size(), 2u);
  EXPECT_EQ(boxes.shown[1].text, u"Please enter an integer between 0 and 10.");

  // Loading writes the number with the given decimals.
  dialog.texts[71] = dialog.texts[72] = u"";
  CKeloDataExchangeEx quiet_load(&load, true);
  double shown = 2.5;
  DDX_Text(quiet_load, 71u, shown, 2);
  EXPECT_EQ(dialog.texts[71], u"2.50");
  float f = 0.125f;
  DDX_Text(&load, 72, f, 1);
  EXPECT_EQ(dialog.texts[72], u"0.1");
}

}  // namespace data_exchange_test
