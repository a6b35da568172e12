// Rewriting dialog templates from the XML dialog resources: both binary
// forms on byte fixtures made here, the lookup rules, values outside the
// forms, and truncated templates.
#include "ui/controls/kelo_dialog_template.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/win_types.h"
#include "ui/controls/dialog_loader.h"
#include "ui/controls/tests/resource_fixture.h"

namespace dialog_template_test {

using namespace Kelo;
using namespace kwin;
using kv_test::resource_texts;

namespace {

// Every control gets the same style, position 7,8 and size 50 by 14, so a test that expects x 7 or
// cx 50 is checking that the rewrite left that value alone.
dialog_item item(std::uint32_t id, sz_or_ord cls, sz_or_ord title, std::vector<std::uint8_t> data = {}) {
  dialog_item i;
  i.id = id;
  i.style = WS_CHILD | WS_VISIBLE;
  i.x = 7;
  i.y = 8;
  i.cx = 50;
  i.cy = 14;
  i.window_class = std::move(cls);
  i.title = std::move(title);
  i.creation_data = std::move(data);
  return i;
}

// Tests address the controls by index, so their order is fixed: 0 is OK, 1 is Cancel, 2 is the
// static with an ordinal title, 3 is the edit. New controls belong at the end.
dialog_template sample(bool extended, bool with_font) {
  dialog_template t;
  t.extended = extended;
  t.help_id = extended ? 77 : 0;
  t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | (with_font ? DS_SHELLFONT : 0);
  t.ex_style = WS_EX_DLGMODALFRAME;
  t.x = 1;
  t.y = 2;
  t.cx = 200;
  t.cy = 100;
  t.title = u"Plain";
  // Weight 700, italic 1 and charset 128 differ from the 400, 0 and 1 that a classic template
  // reads back with, so a test can tell a kept value from one filled in.
  if (with_font) t.font = dialog_font{8, 700, 1, 128, u"MS Shell Dlg"};
  t.items.push_back(item(IDOK, sz_or_ord::of(CLASS_BUTTON), sz_or_ord::of(u"OK")));
  // Three bytes of creation data leave the next item off a four-byte boundary, so the items after
  // this one are found only if padding is written and skipped correctly.
  t.items.push_back(item(IDCANCEL, sz_or_ord::of(CLASS_BUTTON), sz_or_ord::of(u"Cancel"), {1, 2, 3}));
  // The uint16_t cast makes this title an ordinal instead of a string. Ordinal and string titles
  // have different lengths in the bytes, which the replacement test relies on.
  t.items.push_back(item(1003, sz_or_ord::of(CLASS_STATIC), sz_or_ord::of(std::uint16_t(101))));
  t.items.push_back(item(1001, sz_or_ord::of(u"Edit"), sz_or_ord::of(u""), {9, 8, 7, 6}));
  // The classic item layout has no help id, so a nonzero one would be lost in the bytes and break
  // comparisons with the source.
  if (!extended)
    for (auto& i : t.items) i.help_id = 0;
  return t;
}

// When ok is false, t stays default constructed. A test that compares t without looking at ok
// therefore sees an empty title, not an old one.
struct rewritten {
  bool ok = false;
  dialog_template t;
};

// Serializes the source, runs it through Load and parses the result, so tests compare structures
// instead of offsets. The default id 100 is the dialog that the XML calls 'sample'.
rewritten rewrite(const resource_texts& res, const dialog_template& source, unsigned id = 100) {
  const std::vector<std::uint8_t> bytes = serialize_template(source);
  CKeloDialogTemplate tmpl;
  rewritten out;
  out.ok = tmpl.Load(*res.mgr, nullptr, id, bytes.data(), bytes.size());
  if (out.ok) {
    std::string reason;
    // These checks are not fatal: a result that doesn't parse is reported here with its reason,
    // and the calling test still goes on with whatever is in t.
    EXPECT_TRUE(parse_template(tmpl.Bytes().data(), tmpl.Bytes().size(), out.t, &reason)) << reason;
    EXPECT_EQ(tmpl.Bytes().size() % 4, 0u);
  }
  return out;
}

std::string doc(const std::string& dialogs) { return "<resources><dialogs>" + dialogs + "</dialogs></resources>"; }

}  // namespace

// Pins the classic layout to literal bytes, since a round trip alone would miss an error made
// alike in writer and parser. The header and its strings take 26 bytes, the font block 6 and the
// item 28, which makes 60 and needs no padding at the end.
TEST(DialogTemplateBytes, ClassicHeaderAndItemLayout) {
  dialog_template t;
  t.extended = false;
  t.style = 0x80C80000 | DS_SETFONT;
  // The two bytes of each size differ, so swapped byte order or swapped fields would show: 0x0102
  // is stored as 02 01.
  t.cx = 0x0102;
  t.cy = 0x0304;
  t.title = u"A";
  t.font = dialog_font{9, 400, 0, 1, u"B"};
  t.items.push_back(item(0x0405, sz_or_ord::of(CLASS_BUTTON), sz_or_ord::of(u"C")));
  const std::vector<std::uint8_t> expected = {
      0x40, 0x00, 0xC8, 0x80, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0x02, 0x01, 0x04, 0x03,  // header
      0, 0, 0, 0, 'A', 0, 0, 0,                                                      // menu, class, title
      9, 0, 'B', 0, 0, 0,                                                            // font, ends at 32
      0, 0, 0, 0x50, 0, 0, 0, 0, 7, 0, 8, 0, 50, 0, 14, 0, 0x05, 0x04,               // item header
      0xFF, 0xFF, 0x80, 0, 'C', 0, 0, 0, 0, 0};                                      // class, title, data
  EXPECT_EQ(serialize_template(t), expected);
  dialog_template back;
  ASSERT_TRUE(parse_template(expected.data(), expected.size(), back, nullptr));
  // The classic font block holds only size and face. The source font uses 400, 0 and 1 because the
  // parser supplies these for the rest, and other values would make this comparison fail.
  EXPECT_EQ(back, t);
}

TEST(DialogTemplateBytes, BothFormsReadBackWhatTheyWrite) {
  for (bool extended : {false, true}) {
    const dialog_template t = sample(extended, true);
    const auto bytes = serialize_template(t);
    dialog_template back;
    std::string reason;
    ASSERT_TRUE(parse_template(bytes.data(), bytes.size(), back, &reason)) << reason;
    dialog_template expect = t;
    // Weight, italic flag and charset have no place in the classic bytes, so 700, 1 and 128 come
    // back as 400, 0 and 1. The extended form must return all of them unchanged.
    if (!extended) expect.font->weight = 400, expect.font->italic = 0, expect.font->charset = 1;
    EXPECT_EQ(back, expect) << extended;
  }
}

// An empty defaults element is enough for Load to succeed without a matching dialog element. With
// neither of them Load returns false, as the test on quoted names shows.
TEST(DialogTemplateRewrite, TemplateWithoutChangesIsCopiedByteForByte) {
  resource_texts res(doc("<defaults/>"));
  ASSERT_TRUE(res.loaded);
  for (bool extended : {false, true}) {
    // The extended font's weight and italic flag are the only bytes that change.
    dialog_template t = sample(extended, true);
    t.font->weight = 400;
    t.font->italic = 0;
    if (!extended) t.font->charset = 1;
    const auto bytes = serialize_template(t);
    CKeloDialogTemplate tmpl;
    ASSERT_TRUE(tmpl.Load(*res.mgr, nullptr, 100, bytes.data(), bytes.size()));
    EXPECT_EQ(tmpl.Bytes(), bytes) << extended;
  }
}

// The dialog caption is trimmed, while the control caption keeps its spaces, so '  Title  '
// becomes "Title" but ' Go ' stays as written. Items without an element of their own must come
// through with their ordinals and creation data.
TEST(DialogTemplateRewrite, ExtendedFontDropsFixedSysAndKeepsCreationData) {
  resource_texts res(doc(
      "<dialog id='sample' caption='  Title  ' fontFace='MS UI Gothic' fontSize='10' fontCharset='128' size='150, 90'>"
      "<control id='ok' caption=' Go ' location='1,2' size='3,4'/></dialog>"));
  const rewritten r = rewrite(res, sample(true, true));
  ASSERT_TRUE(r.ok);
  // DS_SHELLFONT is DS_SETFONT and DS_FIXEDSYS together, 0x48. Masking with it and getting 0x40
  // proves that only the DS_FIXEDSYS bit was cleared.
  EXPECT_EQ(r.t.style & DS_SHELLFONT, DS_SETFONT);
  EXPECT_EQ(r.t.title, u"Title");
  ASSERT_TRUE(r.t.font);
  EXPECT_EQ(*r.t.font, (dialog_font{10, 400, 0, 128, u"MS UI Gothic"}));
  EXPECT_EQ(r.t.cx, 150);
  EXPECT_EQ(r.t.cy, 90);
  EXPECT_EQ(r.t.help_id, 77u);
  ASSERT_EQ(r.t.items.size(), 4u);
  EXPECT_EQ(r.t.items[0].title, sz_or_ord::of(u" Go "));
  EXPECT_EQ(r.t.items[0].x, 1);
  EXPECT_EQ(r.t.items[0].cy, 4);
  EXPECT_EQ(r.t.items[1].creation_data, (std::vector<std::uint8_t>{1, 2, 3}));
  EXPECT_EQ(r.t.items[3].creation_data, (std::vector<std::uint8_t>{9, 8, 7, 6}));
  EXPECT_EQ(r.t.items[2].title, sz_or_ord::of(std::uint16_t(101)));
}

// The source has neither a font nor DS_SETFONT, and the style bit must arrive together with the
// block: it tells a reader that the block is there. Without the bit, the font bytes would be read
// as the first item.
TEST(DialogTemplateRewrite, ClassicTemplateGainsTheFontBlock) {
  resource_texts res(doc("<dialog id='sample' fontFace='MS UI Gothic'/>"));
  const dialog_template source = sample(false, false);
  const rewritten r = rewrite(res, source);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.style, source.style | DS_SETFONT);
  ASSERT_TRUE(r.t.font);
  EXPECT_EQ(r.t.font->point_size, 9);  // no fontSize: 9
  EXPECT_EQ(r.t.font->face, u"MS UI Gothic");
  EXPECT_EQ(r.t.items, source.items);
}

// An ordinal title takes 4 bytes and "Text now" takes 18 with its terminator, so the last item
// moves. Comparing that item whole shows that copying resumed at the right offset.
TEST(DialogTemplateRewrite, OrdinalTitleReplacedAndFollowingItemsIntact) {
  for (bool extended : {false, true}) {
    resource_texts res(doc("<dialog id='sample'><control id='icon' caption='Text now'/></dialog>"));
    const dialog_template source = sample(extended, true);
    const rewritten r = rewrite(res, source);
    ASSERT_TRUE(r.ok);
    EXPECT_EQ(r.t.items[2].title, sz_or_ord::of(u"Text now"));
    EXPECT_EQ(r.t.items[3], source.items[3]);
  }
}

// Faces in a list are tried from left to right, and the first one found wins. If none is found,
// the template keeps its own face and size, so fontSize 11 has no effect in the second row. With a
// face found, a size that is missing, not a number, zero or too large gives 9.
TEST(DialogTemplateRewrite, FontFaceListAndFallbacks) {
  struct row {
    const char* xml;
    const char16_t* face;
    std::uint16_t points;
  } rows[] = {
      {"<dialog id='sample' fontFace='No Such Face 42; MS UI Gothic' fontSize='11'/>", u"MS UI Gothic", 11},
      {"<dialog id='sample' fontFace='No Such Face 42;Another Missing 7' fontSize='11'/>", u"MS Shell Dlg", 8},
      {"<defaults fontFace='Times New Roman' fontSize='12'/><dialog id='sample'/>", u"Times New Roman", 12},
      {"<defaults fontFace='Times New Roman'/><dialog id='sample' fontFace='Tahoma' fontSize='x'/>", u"Tahoma", 9},
      {"<dialog id='sample' fontFace='Tahoma' fontSize='0'/>", u"Tahoma", 9},
      {"<dialog id='sample' fontFace='Tahoma' fontSize='70000'/>", u"Tahoma", 9},
  };
  for (const row& r : rows) {
    resource_texts res(doc(r.xml));
    const rewritten out = rewrite(res, sample(true, true));
    ASSERT_TRUE(out.ok) << r.xml;
    ASSERT_TRUE(out.t.font) << r.xml;
    EXPECT_EQ(out.t.font->face, r.face) << r.xml;
    EXPECT_EQ(out.t.font->point_size, r.points) << r.xml;
  }
}

// Item 3 matches three entries: its number in the defaults, its number in the dialog and its name
// in the dialog. The name wins. Item 2 is found by number because no entry here uses its name.
TEST(DialogTemplateRewrite, LookupRulesOfDefaultsAndNames) {
  resource_texts res(doc(
      "<defaults caption='never' size='9,9'>"
      "<control id='cancel' caption='Default cancel' location='40,40' size='20,10'/>"
      "<control id='1001' caption='by number in defaults'/></defaults>"
      "<dialog id='sample'>"
      "<control id='1001' caption='by number'/><control id='nameEdit' caption='by name'/>"
      "<control id='ok' size='70000,20'/><control id='1003' size='-5,20'/></dialog>"));
  const dialog_template source = sample(true, true);
  const rewritten r = rewrite(res, source);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.title, u"Plain");  // the defaults' caption is never the dialog's
  EXPECT_EQ(r.t.cx, 200);          // nor its size
  EXPECT_EQ(r.t.items[0].cx, 50);  // 70000 is out of range: ignored
  EXPECT_EQ(r.t.items[1].title, sz_or_ord::of(u"Default cancel"));
  EXPECT_EQ(r.t.items[1].cx, 20);
  EXPECT_EQ(r.t.items[1].x, 7);  // the defaults never move a control
  EXPECT_EQ(r.t.items[2].cx, -5);
  EXPECT_EQ(r.t.items[3].title, sz_or_ord::of(u"by name"));
}

// Id 2 is IDCANCEL, which is otherwise looked up as 'cancel'. The 'cancel' element comes first in
// the XML, so the expected result can't come from document order.
TEST(DialogTemplateRewrite, ModuleNameOfButtonTwoHidesTheStandardName) {
  const resource_id_name_pair controls[] = {{2, u"stop"}, {0, nullptr}};
  const resource_initialize_data data = {kv_test::test_strings, 1, 1, kv_test::test_dialogs, 4, controls, 2};
  resource_texts res(doc("<dialog id='sample'><control id='cancel' caption='standard'/>"
                         "<control id='stop' caption='module'/></dialog>"),
                     data);
  const rewritten r = rewrite(res, sample(false, true));
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.items[1].title, sz_or_ord::of(u"module"));
}

TEST(DialogTemplateRewrite, NamesWithQuotesAreComparedNotQueried) {
  resource_texts res(doc("<dialog id='sample' caption='Sample'/>"
                         "<dialog id=\"quoted'name\" caption='Quoted'/>"));
  // An apostrophe in the id must match literally. If the lookup failed, the title would be empty
  // and this comparison would fail.
  EXPECT_EQ(rewrite(res, sample(true, true), 101).t.title, u"Quoted");
  // A name made to widen a pasted query finds nothing; only an element with
  // exactly that id would match. No defaults either: the plain template.
  EXPECT_FALSE(rewrite(res, sample(true, true), 102).ok);
  EXPECT_FALSE(rewrite(res, sample(true, true), 999).ok);
}

TEST(DialogTemplateRewrite, TruncatedTemplatesFailAtEveryLength) {
  resource_texts res(doc("<defaults/><dialog id='sample' caption='T'><control id='icon' caption='x'/></dialog>"));
  for (bool extended : {false, true}) {
    const auto bytes = serialize_template(sample(extended, true));
    // The last item's padding may be missing; anything shorter fails.
    for (std::size_t n = 0; n + 4 < bytes.size(); ++n) {
      // Each prefix gets a buffer of its own, so a read past n leaves the buffer instead of
      // quietly finding the rest of the template. At n = 0 the vector is empty and data() may be
      // null.
      std::vector<std::uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(n));
      CKeloDialogTemplate tmpl;
      EXPECT_FALSE(tmpl.Load(*res.mgr, nullptr, 100, cut.data(), cut.size())) << extended << " " << n;
    }
  }
}

TEST(DialogTemplateRewrite, ShortClassicTemplateReadingAsExtendedIsRefused) {
  resource_texts res(doc("<dialog id='sample' caption='A longer title'/>"));
  // 24 bytes, classic by its size; its style's high word is the extended
  // signature, so the rewritten bytes (longer by the caption) would read back
  // as an extended template.
  struct row {
    // Fills both bytes of the style's high word: 0xFF gives style 0xFFFF0000, and 0x80 gives
    // 0x80800000. The second row differs only in this value, so it shows that the signature causes
    // the refusal, not the short length.
    std::uint8_t style_high;
    bool ok;
  } rows[] = {{0xFF, false}, {0x80, true}};
  for (const row& r : rows) {
    const std::vector<std::uint8_t> bytes = {0, 0, r.style_high, r.style_high, 0, 0, 0, 0, 0, 0, 0, 0,
                                             0, 0, 20, 0, 10, 0, 0, 0, 0, 0, 0, 0};
    CKeloDialogTemplate tmpl;
    ASSERT_EQ(tmpl.Load(*res.mgr, nullptr, 100, bytes.data(), bytes.size()), r.ok) << int(r.style_high);
    if (!r.ok) continue;
    dialog_template back;
    ASSERT_TRUE(parse_template(tmpl.Bytes().data(), tmpl.Bytes().size(), back, nullptr));
    EXPECT_FALSE(back.extended);
    EXPECT_EQ(back.title, u"A longer title");
  }
}

// Spaces around the numbers are accepted, and so is text after the second number. Both numbers
// must fit in 16 signed bits, -32768 to 32767, and the separator must be a comma.
TEST(DialogLoaderPairs, SizeAndLocationForms) {
  struct row {
    const char16_t* text;
    bool ok;
    int a, b;
  } rows[] = {{u"1,2", true, 1, 2},          {u" -5 , 20 ", true, -5, 20},   {u"32767,-32768", true, 32767, -32768},
              {u"70000,20", false, 0, 0},    {u"1;2", false, 0, 0},          {u"1,", false, 0, 0},
              {u"", false, 0, 0},            {u"a,b", false, 0, 0},          {u"1,2trailing", true, 1, 2}};
  for (const row& r : rows) {
    std::int32_t a = 0, b = 0;
    EXPECT_EQ(ParseDialogPair(r.text, a, b), r.ok);
    // The outputs are compared only on success, so this test promises nothing about a and b after
    // a refused text.
    if (r.ok) {
      EXPECT_EQ(a, r.a);
      EXPECT_EQ(b, r.b);
    }
  }
}

// The dialog element is never closed, so the parser notices the mismatch only at the closing tag
// on the third line, which is the line the error must report.
TEST(DialogTemplateRewrite, UnparsableResourcesKeepThePlainTemplate) {
  resource_texts res("<resources><dialogs>\n<dialog id='sample' caption='x'>\n</resources>");
  EXPECT_FALSE(res.loaded);
  const std::string message = to_utf8(res.error.getMessage());
  EXPECT_NE(message.find("testmod.res.xml"), std::string::npos) << message;
  EXPECT_EQ(res.error.line, 3) << message;
  EXPECT_GT(res.error.position, 0);
  EXPECT_FALSE(rewrite(res, sample(true, true)).ok);
}

TEST(DialogTemplateRewrite, ValuesOutsideTheFormsAreLoggedAndIgnored) {
  resource_texts res(doc("<dialog id='sample' size='wide,20' fontFace='Tahoma' fontSize='huge'>"
                         "<control id='ok' location='1;2'/></dialog>"));
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  const rewritten r = rewrite(res, sample(true, true));
  // Both streams are read back before the first ASSERT. A fatal failure returns at once and would
  // otherwise leave the output of later tests captured.
  const std::string log = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.t.cx, 200);
  EXPECT_EQ(r.t.font->point_size, 9);
  EXPECT_EQ(r.t.items[0].x, 7);
  for (const char* part : {"testmod.res.xml: dialog sample: attribute size value \"wide,20\" ignored",
                           "attribute fontSize value \"huge\" ignored", "attribute location value \"1;2\" ignored"})
    EXPECT_NE(log.find(part), std::string::npos) << part << "\nin: " << log;
}

}  // namespace dialog_template_test
