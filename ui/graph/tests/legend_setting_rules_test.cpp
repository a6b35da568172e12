// The legend setting dialog's rules without a window: the enabling table,
// the names of new and copied patterns, the item checks, the pattern
// editor's list entries, and the legend pattern file written and read back,
// refused when it is not a usable pattern, and never lost on a failed write.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>
#include <sstream>
#include <string>

#include "kernel/dom/dom.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "ui/base/keloview_resources.h"
#include "ui/graph/legend_setting_rules.h"
#include "ui/graph/tests/legend_test_util.h"

namespace legend_setting_rules_test {

using namespace Kelo;
using namespace legend_test;

namespace {

// Binary mode keeps the bytes as they are on disk, which the checks on the XML header and the old
// content compare. A file that can't be opened gives an empty string rather than an exception, so
// a missing file shows up as a failed comparison.
std::string read_all(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a legend whose patterns differ by name alone; each has the single value "0", so nothing
// but the names can decide the results below. Names are pushed in the given order and repeats are
// not filtered.
CLegendValue named(std::initializer_list<const char16_t*> names) {
  CLegendValue v;
  for (const char16_t* n : names) v.patterns().push_back(color_pattern(n, 1, 0, false));
  return v;
}

// The flags as a short text: N C E D a e d X I information interpolation.
std::string flags(const legend_setting_enables& e) {
  // The order of this list fixes what each position in the expected texts means. For example
  // "00001001010" has ones at positions 4, 7 and 9, counted from 0: add item, export and
  // information. Moving a flag here means rewriting the whole table.
  std::string s;
  for (bool b : {e.new_pattern, e.copy_pattern, e.change_pattern, e.delete_pattern, e.add_item, e.edit_item,
                 e.delete_item, e.export_pattern, e.import_pattern, e.information, e.interpolation})
    s += b ? '1' : '0';
  return s;
}

}  // namespace

// Neighbouring rows differ in few inputs, so a failure points to one rule. Without fields only
// interpolation can stay on, because it follows the pattern. From ten patterns on, new, copy and
// import go off, while nine still allow them. Edit and delete of an item need both a selected row
// and a non-empty list.
TEST(LegendSettingRules, EnablingFollowsFieldsPatternCountRowsAndOperations) {
  // The two patterns differ in boundary and interpolation, which decides the last flag. They must
  // outlive the table, since its rows keep the plain pointers that get() returns.
  const legend_pattern_ptr interpolating = color_pattern(u"depth", 3, 1, true);
  const legend_pattern_ptr exact = color_pattern(u"codes", 3, 0, false);
  const struct {
    const char* what;
    int tabs;
    bool fields, tab, row;
    int rows;
    // The operation bits switch off single buttons but not the information flag: with 0 the result
    // is "00000000010", so information stays on as long as there are fields and a selected
    // pattern.
    std::uint32_t ops;
    const CLegendPatternImpl* pattern;
    const char* expected;  // N C E D a e d X I info interp
  } rows[] = {
      {"no fields: nothing", 3, false, true, true, 3, legend_op_default, exact.get(), "00000000000"},
      {"no fields, interpolating pattern", 3, false, true, true, 3, legend_op_default, interpolating.get(),
       "00000000001"},
      {"no patterns yet", 0, true, false, false, 0, legend_op_default, nullptr, "10000000100"},
      {"a pattern, no row", 2, true, true, false, 3, legend_op_default, exact.get(), "11111001110"},
      {"a pattern and a row", 2, true, true, true, 3, legend_op_default, exact.get(), "11111111110"},
      {"row selected but list empty", 2, true, true, true, 0, legend_op_default, exact.get(), "11111001110"},
      {"nine patterns", 9, true, true, true, 3, legend_op_default, interpolating.get(), "11111111111"},
      {"ten patterns: no new, copy, import", 10, true, true, true, 3, legend_op_default, exact.get(),
       "00111111010"},
      {"no operations", 2, true, true, true, 3, 0, exact.get(), "00000000010"},
      {"only add and export", 2, true, true, true, 3, legend_op_add_item | legend_op_export, exact.get(),
       "00001001010"},
      {"edit without value editing", 2, true, true, true, 3, legend_op_edit_item, exact.get(), "00000100010"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    legend_setting_state s;
    s.tabs = r.tabs;
    s.has_fields = r.fields;
    s.tab_selected = r.tab;
    s.row_selected = r.row;
    s.rows = r.rows;
    s.operations = r.ops;
    s.pattern = r.pattern;
    // Comparing the whole text makes a failure print both strings, and the position of the
    // differing digit names the wrong flag.
    EXPECT_EQ(flags(legend_setting_enabling(s)), r.expected);
  }
}

// The arguments are the pattern kind, the value type and the boundary. Each refused call changes
// just one argument of the first accepted one: boundary 0 means exact values with nothing between
// them, kind 1 is a line pattern, and text or character values have no numeric range.
TEST(LegendSettingRules, InterpolationAppliesToNumericColourRanges) {
  EXPECT_TRUE(legend_interpolation_applies(0, legend_value_double, 1));
  EXPECT_TRUE(legend_interpolation_applies(0, legend_value_uint8, 2));
  EXPECT_FALSE(legend_interpolation_applies(0, legend_value_double, 0));
  EXPECT_FALSE(legend_interpolation_applies(1, legend_value_double, 1));
  EXPECT_FALSE(legend_interpolation_applies(0, legend_value_string, 1));
  EXPECT_FALSE(legend_interpolation_applies(0, legend_value_char, 1));
}

// A new pattern takes the plain base name if it is free, otherwise the lowest free number from 2
// up, so "New" and "New(3)" give "New(2)". A copy counts on from the number in its own name
// instead.
TEST(LegendSettingRules, NewAndCopiedPatternNames) {
  EXPECT_EQ(legend_new_pattern_name(named({u"a"}), u"New"), CKeloString(u"New"));
  EXPECT_EQ(legend_new_pattern_name(named({u"New", u"New(2)"}), u"New"), CKeloString(u"New(3)"));
  EXPECT_EQ(legend_new_pattern_name(named({u"New", u"New(3)"}), u"New"), CKeloString(u"New(2)"));
  const struct {
    // Braces in the table initialise these lists directly, so the arrays behind them live as long
    // as the table does. A list returned from a helper function would not have that lifetime.
    std::initializer_list<const char16_t*> legend;
    const char16_t* name;
    // Taken numbers are skipped: copying "Rain(7)" beside "Rain(8)" gives "Rain(9)". Empty
    // parentheses count as 0, so "A()" becomes "A(1)". When the text in parentheses is no number,
    // or adding one would leave the counter's range, as with 2147483647, the name is kept whole
    // and "(2)" is appended.
    const char16_t* copy;
  } rows[] = {
      {{u"Rain(7)"}, u"Rain(7)", u"Rain(8)"},
      {{u"Rain(7)", u"Rain(8)"}, u"Rain(7)", u"Rain(9)"},
      {{u"Rain"}, u"Rain", u"Rain(2)"},
      {{u"A(x)"}, u"A(x)", u"A(x)(2)"},
      {{u"A()"}, u"A()", u"A(1)"},
      {{u"A(x)(2)"}, u"A(x)(2)", u"A(x)(3)"},
      {{u"B( 4)"}, u"B( 4)", u"B(5)"},         // blanks before the number are read
      {{u"B(+4)"}, u"B(+4)", u"B(5)"},         // so is a sign
      {{u"B(-1)"}, u"B(-1)", u"B(-1)(2)"},     // wraps far beyond the counter's range
      {{u"B(2147483647)"}, u"B(2147483647)", u"B(2147483647)(2)"},
      {{u"B(99999999999999999999)"}, u"B(99999999999999999999)", u"B(99999999999999999999)(2)"},
      {{u"B(4) "}, u"B(4) ", u"B(4) (2)"},     // no closing parenthesis at the end
      {{u"()"}, u"()", u"()(2)"},               // two characters only
  };
  for (const auto& r : rows) {
    CLegendValue v = named(r.legend);
    EXPECT_EQ(legend_copy_pattern_name(v, r.name), CKeloString(r.copy)) << to_utf8(CKeloString(r.name));
  }
  // The lookup is case-sensitive: it passes over "x" to reach "X", and gives a null pointer when
  // only "x" is there.
  EXPECT_EQ(legend_find_pattern(named({u"x", u"X"}), u"X")->get_name(), CKeloString(u"X"));
  EXPECT_FALSE(legend_find_pattern(named({u"x"}), u"X"));
}

// The checks run from an empty text through the format and range of the value to duplicates, and
// the result is the text id of the message to show, or 0 when the item may be stored.
TEST(LegendSettingRules, ItemChecksInOrder) {
  // Every pattern made here ends with a plus infinity item, even one with an empty value list. The
  // rows that choose plus infinity rely on it to meet an existing item, and minus infinity stays
  // free because none is added.
  auto typed = [](KeloLegendValueType type, std::initializer_list<const char16_t*> values) {
    legend_pattern_ptr p(new CLegendPatternImpl);
    p->set_value_type(type);
    for (const char16_t* v : values) p->append(v, u"", color_4<unsigned char>{1, 2, 3, 255}, 0);
    p->append(u"", u"", color_4<unsigned char>{1, 2, 3, 255}, 1);  // plus infinity
    return p;
  };
  // These owners stay in scope for the whole test because the table stores only the plain
  // pointers.
  const legend_pattern_ptr u8 = typed(legend_value_uint8, {u"10", u"20"});
  const legend_pattern_ptr i8 = typed(legend_value_int8, {});
  const legend_pattern_ptr dbl = typed(legend_value_double, {u"1.5"});
  const legend_pattern_ptr flt = typed(legend_value_float, {});
  const legend_pattern_ptr txt = typed(legend_value_string, {u"forest"});
  const unsigned empty = keloview_text::legendItemValueEmpty, wrong = keloview_text::legendItemValueInvalid,
                 dup = keloview_text::legendItemDuplicate;
  const struct {
    const char* what;
    const CLegendPatternImpl* pattern;
    // 0 chooses plus infinity, 1 a plain value and 2 minus infinity. The text is required and
    // checked only for 1, which is why an empty text passes with 2.
    int radio;
    // The limits depend on the value type: 1e39 fits a double but is beyond a float's largest
    // value of about 3.4e38, and 1e400 is beyond a double's 1.8e308. A text pattern takes any
    // non-empty text that is not yet in the list.
    const char16_t* text;
    bool editing;
    const char16_t* previous;
    // With the previous text this tells which item is being edited, so that it is not counted as
    // its own duplicate. Class 1 is plus infinity: editing that item with radio 0 passes although
    // the text says "99", since an infinity is compared by class. A plain "20" turned into plus
    // infinity meets the existing one and is refused.
    int previous_class;
    unsigned expected;
  } rows[] = {
      {"empty value", u8.get(), 1, u"", false, u"", 0, empty},
      {"empty is fine for an infinity", u8.get(), 2, u"", false, u"", 0, 0},
      {"256 for unsigned 8-bit", u8.get(), 1, u"256", false, u"", 0, wrong},
      {"-1 for unsigned 8-bit", u8.get(), 1, u"-1", false, u"", 0, wrong},
      {"255 for unsigned 8-bit", u8.get(), 1, u"255", false, u"", 0, 0},
      {"-1 for signed 8-bit", i8.get(), 1, u"-1", false, u"", 0, 0},
      {"-129 for signed 8-bit", i8.get(), 1, u"-129", false, u"", 0, wrong},
      {"letters for a double", dbl.get(), 1, u"abc", false, u"", 0, wrong},
      {"nan for a double", dbl.get(), 1, u"nan", false, u"", 0, wrong},
      {"1e400 for a double", dbl.get(), 1, u"1e400", false, u"", 0, wrong},
      {"1e39 for a float", flt.get(), 1, u"1e39", false, u"", 0, wrong},
      {"-2.5e3 for a float", flt.get(), 1, u"-2.5e3", false, u"", 0, 0},
      {"any text for a text pattern", txt.get(), 1, u"anything at all", false, u"", 0, 0},
      {"new duplicate value", u8.get(), 1, u"20", false, u"", 0, dup},
      {"new duplicate text", txt.get(), 1, u"forest", false, u"", 0, dup},
      {"new second plus infinity", u8.get(), 0, u"", false, u"", 0, dup},
      {"new minus infinity", u8.get(), 2, u"", false, u"", 0, 0},
      {"edit keeps its own value", u8.get(), 1, u"20", true, u"20", 0, 0},
      {"edit moves onto another value", u8.get(), 1, u"10", true, u"20", 0, dup},
      {"edit turns a value into the existing plus infinity", u8.get(), 0, u"20", true, u"20", 0, dup},
      {"edit of the plus infinity with other text", u8.get(), 0, u"99", true, u"", 1, 0},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    legend_item_input in;
    in.pattern = r.pattern;
    in.radio = r.radio;
    in.text = r.text;
    in.editing = r.editing;
    in.previous_text = r.previous;
    in.previous_class = r.previous_class;
    EXPECT_EQ(legend_check_item(in), r.expected);
  }
}

TEST(LegendSettingRules, PatternEditorChoices) {
  // Reduces the choices to their data numbers, so that the checks cover which entries are offered
  // and in what order, without depending on the shown texts.
  auto datas = [](const std::vector<legend_choice>& c) {
    std::vector<int> out;
    for (const auto& x : c) out.push_back(x.data);
    return out;
  };
  // The argument is a bit mask in which bit k offers kind k: 7 is 1 + 2 + 4 and gives all three
  // kinds, while 6 is 2 + 4 and leaves out kind 0.
  EXPECT_EQ(datas(legend_kind_choices(7)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(datas(legend_kind_choices(1)), (std::vector<int>{0}));
  EXPECT_EQ(datas(legend_kind_choices(6)), (std::vector<int>{1, 2}));
  // Range boundaries are withheld from text and character values only when the first argument is
  // true; when it is false, a string type still gets all three.
  EXPECT_EQ(datas(legend_boundary_choices(false, legend_value_string)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(datas(legend_boundary_choices(true, legend_value_double)), (std::vector<int>{0, 1, 2}));
  EXPECT_EQ(datas(legend_boundary_choices(true, legend_value_string)), (std::vector<int>{0}));
  EXPECT_EQ(datas(legend_boundary_choices(true, legend_value_char)), (std::vector<int>{0}));
  const legend_field_names fields{{legend_value_double, u"depth"}, {legend_value_string, u"name"},
                                  {legend_value_double, u"height"}};
  // With false the value type is ignored and all three fields are offered. With true only fields
  // of the given type remain, in their old order, so "depth" and "height" are left and "height"
  // has index 1.
  EXPECT_EQ(legend_field_choices(fields, false, legend_value_none).size(), 3u);
  const auto own = legend_field_choices(fields, true, legend_value_double);
  ASSERT_EQ(own.size(), 2u);
  EXPECT_EQ(own[1].text, CKeloString(u"height"));
  EXPECT_EQ(legend_choice_index(own, CKeloString(u"height")), 1);
  // An absent entry gives 0, the same as the first entry, so that a list always has something to
  // select. A caller can't tell the two cases apart from the index.
  EXPECT_EQ(legend_choice_index(own, CKeloString(u"missing")), 0);
  EXPECT_EQ(legend_choice_index(legend_kind_choices(6), 2), 1);
  EXPECT_EQ(legend_choice_index(legend_kind_choices(6), 0), 0);
}

TEST(LegendPatternFile, ExportThenImportGivesAnEqualPattern) {
  kelo_test::temp_tree tree;
  // This pattern puts the harder content through the file: a name outside ASCII, both infinities
  // with empty values, and a colour with alpha 128. It has 4 + 2 = 6 items.
  legend_pattern_ptr elevation = color_pattern(u"標高", 4, 1, true);
  elevation->append(u"", u"above", color_4<unsigned char>{9, 9, 9, 255}, 1);
  elevation->append(u"", u"below", color_4<unsigned char>{8, 8, 8, 128}, -1);
  // The three kinds go to the same path in turn, so the second and third rounds also replace an
  // existing file.
  for (const legend_pattern_ptr& p : {elevation, line_pattern(), fill_pattern()}) {
    SCOPED_TRACE(to_utf8(p->get_name()));
    const std::string file = tree.at("p.legend");
    write_legend_pattern_file(*p, tree.path("p.legend"));
    const std::string bytes = read_all(file);
    EXPECT_EQ(bytes.find("<?xml version=\"1.0\" encoding=\"UTF-8\""), 0u) << bytes.substr(0, 60);
    std::string why;
    const legend_pattern_ptr back = read_legend_pattern_file(tree.path("p.legend"), &why);
    // Must stop the test here, because the following checks dereference the result.
    ASSERT_TRUE(back) << why;
    EXPECT_TRUE(back->equals(*p, false));
    EXPECT_EQ(back->get_name(), p->get_name());
    EXPECT_EQ(back->size(), p->size());
  }
  // The temporary file next to the target must be gone once the exports have succeeded.
  EXPECT_FALSE(std::filesystem::exists(tree.at("p.legend.tmp")));
}

TEST(LegendPatternFile, BadFilesAreRefused) {
  const std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  // The name comes first and takes exactly 8 characters, name="p". The Shift_JIS row cuts them off
  // with substr(8) to put its own name there, so a longer name or another order here breaks that
  // row.
  const std::string attrs =
      "name=\"p\" style=\"0\" valueType=\"10\" unit=\"m\" fieldName=\"e\" boundary=\"1\" interpolation=\"true\"";
  // Only the value and its class vary; the styles are valid, so a refused file is refused for what
  // its row changes.
  auto item = [](const std::string& value, int cls = 0) {
    return "<item value=\"" + value +
           "\" displayText=\"\" lineStyle=\"0,1,255,0,0,255\" fillStyle=\"0,0,255,0,0,255\" valueClass=\"" +
           std::to_string(cls) + "\"/>";
  };
  // The values 0 to 9999 are all different, which leaves the number of items as the only reason
  // for refusal.
  std::string many = head + "<legendPattern " + attrs + ">";
  for (int i = 0; i < 10000; ++i) many += item(std::to_string(i));
  many += "</legendPattern>";
  // Shift_JIS bytes of "標高" in the name.
  const std::string sjis = "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<legendPattern name=\"\x95\x57\x8d\x82\"" +
                           attrs.substr(8) + ">" + item("1") + "</legendPattern>";
  // Each row spoils one thing in a file that would otherwise read. Values are compared as numbers,
  // so "1" and "1.0" count as repeated. Infinity has to be given by the value class: the text
  // "inf" is refused, and "nan" is refused even with the unknown class 5.
  const struct {
    const char* what;
    std::string bytes;
    // A fragment that must occur in the message, so a file refused for some other reason fails the
    // row.
    const char* reason;
  } rows[] = {
      {"not XML", "this is not a legend", "not XML"},
      {"empty", "", "not XML"},
      {"cut short", head + "<legendPattern " + attrs + "><item", "not XML"},
      {"root is legend", head + "<legend active=\"0\"><legendPattern " + attrs + "/></legend>", "root"},
      {"missing valueType", head + "<legendPattern name=\"p\" style=\"0\" unit=\"\" fieldName=\"\" boundary=\"1\" "
                                   "interpolation=\"true\"/>", "attribute"},
      {"unknown style", head + "<legendPattern name=\"p\" style=\"7\" valueType=\"10\" unit=\"\" fieldName=\"\" "
                               "boundary=\"1\" interpolation=\"true\"/>", "style"},
      {"unknown value type", head + "<legendPattern name=\"p\" style=\"0\" valueType=\"99\" unit=\"\" "
                                    "fieldName=\"\" boundary=\"1\" interpolation=\"true\"/>", "value type"},
      {"Shift_JIS", sjis, "UTF-8"},
      {"NaN value", head + "<legendPattern " + attrs + ">" + item("1") + item("nan") + "</legendPattern>", "finite"},
      {"NaN value of an unknown class", head + "<legendPattern " + attrs + ">" + item("nan", 5) + "</legendPattern>",
       "finite"},
      {"infinite value", head + "<legendPattern " + attrs + ">" + item("inf") + "</legendPattern>", "finite"},
      {"huge value", head + "<legendPattern " + attrs + ">" + item("1e400") + "</legendPattern>", "finite"},
      {"item without a style", head + "<legendPattern " + attrs + "><item value=\"1\" displayText=\"\" "
                                      "valueClass=\"0\"/></legendPattern>", "incomplete"},
      {"repeated value", head + "<legendPattern " + attrs + ">" + item("1") + item("1.0") + "</legendPattern>", "repeated"},
      {"10,000 items", many, "more than 4096 items"},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    std::string why;
    EXPECT_FALSE(read_legend_pattern(r.bytes.data(), r.bytes.size(), &why));
    EXPECT_NE(why.find(r.reason), std::string::npos) << why;
  }
  // The well-formed neighbour of those rows reads.
  const std::string good = head + "<legendPattern " + attrs + ">" + item("1") + item("2") + item("", 1) +
                           "<!-- kept apart -->" + item("", -1) + "</legendPattern>";
  std::string why;
  const legend_pattern_ptr p = read_legend_pattern(good.data(), good.size(), &why);
  ASSERT_TRUE(p) << why;
  // Two values and two infinities make four; the XML comment between the items is skipped and not
  // counted.
  EXPECT_EQ(p->size(), 4u);
}

TEST(LegendPatternFile, FailedWriteKeepsTheOldFileAndSaysWhy) {
  kelo_test::temp_tree tree;
  tree.file("old.legend", "the old pattern file");
  // With 200 items the output is far longer than the 64 bytes allowed below, so the write can't
  // finish.
  const legend_pattern_ptr p = color_pattern(u"depth", 200, 1, true);
  // A file size limit makes the write fail part way, even for root.
  rlimit before{};
  getrlimit(RLIMIT_FSIZE, &before);
  // By default this signal ends the process when a write passes the size limit. Ignoring it makes
  // the write return an error, which the writer can then report.
  auto* old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = before;
  // Only the soft limit is lowered; the hard limit stays, so the old value can be set again
  // without special rights.
  small.rlim_cur = 64;
  setrlimit(RLIMIT_FSIZE, &small);
  bool raised = false;
  // Caught by hand so that the message can be checked for the file name and the limit is put back
  // afterwards.
  try {
    write_legend_pattern_file(*p, tree.path("old.legend"));
  } catch (const dom::dom_error& e) {
    raised = true;
    EXPECT_NE(std::string(e.what()).find("old.legend"), std::string::npos) << e.what();
  }
  // The limit goes back before the signal handler does. In the other order, a write past 64 bytes
  // in between could end the test process.
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, old_handler);
  EXPECT_TRUE(raised);
  EXPECT_EQ(read_all(tree.at("old.legend")), "the old pattern file");
  // A folder that does not exist.
  EXPECT_THROW(write_legend_pattern_file(*p, tree.path("missing/new.legend")), dom::dom_error);
}

}  // namespace legend_setting_rules_test
