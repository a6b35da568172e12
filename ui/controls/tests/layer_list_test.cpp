// The layer list as its own accessor, without a window: rows for listed
// entries only, the answers per field, the edits and what they refuse.
#include "ui/controls/layer_list_ctrl.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace layer_list_test {

using namespace Kelo;

namespace {

// Three entries numbered 1 to 3 that differ only in number and in the middle one's flags, so a
// changed field in a test stands out.
std::vector<layer_entry> sample_entries() {
  std::vector<layer_entry> v(3);
  for (std::size_t i = 0; i < v.size(); ++i) {
    v[i].no = static_cast<std::uint32_t>(i + 1);
    v[i].flags = layer_defined | layer_visible;
    v[i].scaleMin = 1000;
    v[i].scaleMax = 25000;
    v[i].fontType = 3;
    v[i].set_name(u"road");
    v[i].fill_style = {0, 7, {10, 20, 30, 255}};
  }
  v[1].flags = layer_visible;  // not listed
  return v;
}

using Item = CKeloItemListAccessor::ItemPtr;

}  // namespace

// Asks one listed row about every column from a table of expected answers, then checks the answers
// that are not text.
TEST(LayerList, ColumnsAndAnswersAsATable) {
  CKeloLayerListCtrl list(nullptr);
  std::vector<layer_entry> entries = sample_entries();
  list.SetupColumns();
  // The list works on the caller's vector and later edits show up in it, so the vector has to
  // outlive the list's use of it.
  list.SetLayerEntries(&entries);  // no window: rows are not inserted
  ASSERT_EQ(list.GetColumnCount(), 10);
  // The count includes the unlisted middle entry: there are 3 items, yet index 1 gives null, so a
  // loop over the count must check each pointer.
  EXPECT_EQ(list.GetItemCount(), 3);
  EXPECT_NE(list.GetItemPtr(0), nullptr);
  EXPECT_EQ(list.GetItemPtr(1), nullptr) << "not listed";
  EXPECT_EQ(list.GetItemPtr(3), nullptr);
  Item* e0 = list.GetItemPtr(0);
  struct row {
    int column;
    KeloItemListColumnType kind;
    bool editable, multiple;
    const char16_t* text;
  } rows[] = {
      {0, KILCT_CHECKBOX, true, true, nullptr},  {1, KILCT_TEXT, false, false, u"1"},
      {2, KILCT_TEXT, true, false, u"road"},     {3, KILCT_LINESTYLE, true, true, nullptr},
      {4, KILCT_COLOR, true, true, nullptr},     {5, KILCT_FONT, true, true, nullptr},
      {6, KILCT_TEXT, true, true, u"1000"},      {7, KILCT_TEXT, true, true, u"25000"},
      {8, KILCT_CHECKBOX, true, true, nullptr},  {9, KILCT_CHECKBOX, true, true, nullptr},
      {10, KILCT_NONE, true, true, nullptr},
  };
  // Row 10 is one past the last of the ten columns: it has no kind and no text, yet still answers
  // true to both editable questions.
  for (const row& r : rows) {
    EXPECT_EQ(list.GetColumnType(r.column), r.kind) << r.column;
    EXPECT_EQ(list.IsEditable(r.column), r.editable) << r.column;
    EXPECT_EQ(list.IsMultipleEditable(r.column), r.multiple) << r.column;
    const char16_t* t = list.GetText(e0, r.column);
    if (r.text) {
      // ASSERT rather than EXPECT, because building a u16string from a null pointer in the next
      // check is undefined.
      ASSERT_NE(t, nullptr) << r.column;
      EXPECT_EQ(std::u16string(t), r.text) << r.column;
    } else {
      EXPECT_EQ(t, nullptr) << r.column;
    }
  }
  EXPECT_TRUE(list.GetCheck(e0, 0));
  EXPECT_FALSE(list.GetCheck(e0, 8));
  EXPECT_EQ(list.GetFont(e0, 5), 3);
  // Column 2 is not the font column, so it answers 10 and not the entry's own font 3.
  EXPECT_EQ(list.GetFont(e0, 2), 10);
  EXPECT_EQ(list.GetFillStyle(e0, 4).code2, 7);
  // Addresses are compared: a column of another kind must return the shared empty style itself,
  // not a copy that is equal to it.
  EXPECT_EQ(&list.GetFillStyle(e0, 3), &CKeloItemListAccessor::m_emptyFillStyle);
  EXPECT_EQ(&list.GetLineStyle(e0, 4), &CKeloItemListAccessor::m_emptyLineStyle);
  EXPECT_EQ(list.GetStylePickerMode(3), 14);
  EXPECT_EQ(list.GetMarkerType(e0, 3), 11);
  EXPECT_GT(list.GetSpinRange(6).minimum, list.GetSpinRange(6).maximum) << "no spin";
  EXPECT_EQ(CKeloLayerListCtrl::GetFlagBit(CKeloLayerListCtrl::field_flag3), 8u);
  // A field that is not a flag has no bit, which is told by 0.
  EXPECT_EQ(CKeloLayerListCtrl::GetFlagBit(CKeloLayerListCtrl::field_name), 0u);
  EXPECT_EQ(list.GetSelectedRangeString(), u"");
}

// Each setter returns true only when the stored value really changed, so most edits here are made
// twice: the second, equal one must return false.
TEST(LayerList, EditsStoreAndRefuse) {
  CKeloLayerListCtrl list(nullptr);
  std::vector<layer_entry> entries = sample_entries();
  list.SetupColumns();
  list.SetLayerEntries(&entries);
  // Index 2 is the third entry, so each edit through e is checked in entries[2].
  Item* e = list.GetItemPtr(2);
  // Scale values: blanks around are fine, letters are refused.
  EXPECT_TRUE(list.SetText(e, 6, u"  25 "));
  EXPECT_EQ(entries[2].scaleMin, 25);
  // The first call stored 25 from the text with blanks, so this is the same number and no change.
  EXPECT_FALSE(list.SetText(e, 6, u"25"));
  EXPECT_FALSE(list.SetText(e, 7, u"25a"));
  EXPECT_EQ(entries[2].scaleMax, 25000);
  EXPECT_FALSE(list.SetText(e, 1, u"7")) << "the number is not editable";
  // Names beyond 72 characters are cut.
  const std::u16string long_name(80, u'n');
  EXPECT_TRUE(list.SetText(e, 2, long_name.c_str()));
  EXPECT_EQ(std::u16string(entries[2].name), std::u16string(72, u'n'));
  // The cut comes before the comparison: the first 72 of the 80 characters equal the stored name,
  // so nothing changes.
  EXPECT_FALSE(list.SetText(e, 2, long_name.substr(0, 72).c_str()));
  // The fill colour keeps the entry's pattern.
  EXPECT_TRUE(list.SetFillStyle(e, 4, {1, 40, {1, 2, 3, 4}}));
  EXPECT_EQ(entries[2].fill_style.code1, 1);
  // The request carried pattern 40, but the entry keeps its 7; only code1 and the colour are taken
  // over.
  EXPECT_EQ(entries[2].fill_style.code2, 7);
  EXPECT_EQ(entries[2].fill_style.color.blue, 3);
  // code1 and the colour already match the stored ones and pattern 3 is dropped, so nothing is
  // left to change.
  EXPECT_FALSE(list.SetFillStyle(e, 4, {1, 3, {1, 2, 3, 4}})) << "a pattern alone is no change";
  // Column 3 holds the line style and refuses a fill style.
  EXPECT_FALSE(list.SetFillStyle(e, 3, {0, 0, {9, 9, 9, 9}}));
  // Line style, font and the flags.
  const shape_line_style line{2, 3, {9, 8, 7, 255}};
  EXPECT_TRUE(list.SetLineStyle(e, 3, line));
  EXPECT_FALSE(list.SetLineStyle(e, 3, line));
  EXPECT_EQ(entries[2].line_style.code2, 3);
  EXPECT_TRUE(list.SetFont(e, 5, 4));
  EXPECT_FALSE(list.SetFont(e, 5, 4));
  EXPECT_TRUE(list.SetCheck(e, 9, true));
  // Column 9 is stored as the flag of value 8, the bit GetFlagBit gives for field_flag3; column 0
  // below clears the flag of value 1.
  EXPECT_EQ(entries[2].flags & 8u, 8u);
  EXPECT_FALSE(list.SetCheck(e, 9, true));
  EXPECT_TRUE(list.SetCheck(e, 0, false));
  EXPECT_EQ(entries[2].flags & 1u, 0u);
  // The name column has no flag behind it, so a check is refused.
  EXPECT_FALSE(list.SetCheck(e, 2, true));
  // A null item is refused by the setter and answered with null by the getter, so the null
  // GetItemPtr gives for an unlisted row can be passed straight on.
  EXPECT_FALSE(list.SetText(nullptr, 2, u"x"));
  EXPECT_EQ(list.GetText(nullptr, 2), nullptr);
}

}  // namespace layer_list_test
