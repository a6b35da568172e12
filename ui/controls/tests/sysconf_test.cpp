// The system palette: blends, brightness, the state colours under the fixed
// scheme and under schemes with light and dark highlight texts.
#include "ui/controls/sysconf.h"

#include <gtest/gtest.h>

namespace sysconf_test {

using namespace Kelo;
using namespace kwin;

namespace {

// On destruction it puts the system colours back first and then has the shared configuration read
// them again; the other way round, the shared object would read the test's scheme. It is declared
// before the first SetSysColor, so an ASSERT that leaves the test early restores the colours too.
struct scheme_scope {
  ~scheme_scope() {
    ResetSysColors();
    KeloGetSysConf().init();
  }
};

}  // namespace

// Each channel is weighted by the last two arguments and divided by their sum, with the remainder
// cut off: red is (10*1 + 0*2) / 3 = 3, and 255 / 2 gives 127.
TEST(SysConf, BlendAndBrightnessUseIntegerDivision) {
  EXPECT_EQ(KeloSysConf::blend(RGB(10, 20, 30), RGB(0, 0, 0), 1, 2), RGB(3, 6, 10));
  EXPECT_EQ(KeloSysConf::blend(0xFFFFFF, 0x000000, 1, 1), RGB(127, 127, 127));
  EXPECT_EQ(KeloSysConf::brightness(RGB(255, 255, 255)), 255);
  EXPECT_EQ(KeloSysConf::brightness(RGB(0, 0, 128)), 14);  // 128*114/1000
  EXPECT_EQ(KeloSysConf::brightness(RGB(100, 0, 0)), 29);
}

// Bit 1 means selected, 2 greyed and 8 checked, so 10 is checked and greyed, and 11 is all three.
TEST(SysConf, StateColoursFollowTheMaskedState) {
  const KeloSysConf& c = KeloGetSysConf();
  EXPECT_EQ(c.state_back_color(0), c.back_normal);
  EXPECT_EQ(c.state_back_color(2), c.back_normal);  // greyed alone
  EXPECT_EQ(c.state_back_color(1), c.back_selected);
  EXPECT_EQ(c.state_back_color(3), c.back_selected_grayed);
  EXPECT_EQ(c.state_back_color(8), c.back_checked);
  EXPECT_EQ(c.state_back_color(9 | 4), c.back_checked_selected);  // bit 2 is masked off
  EXPECT_EQ(c.state_back_color(10), c.back_checked_grayed);
  EXPECT_EQ(c.state_back_color(11), c.back_checked_grayed_selected);
  // For the text colour greyed wins over selected: state 3 has both bits and gets the grey text.
  EXPECT_EQ(c.state_fore_color(3), c.gray_text);
  EXPECT_EQ(c.state_fore_color(1), c.highlight_text);
  EXPECT_EQ(c.state_fore_color(0), c.text);
}

TEST(SysConf, ClassicSchemeWithWhiteHighlightText) {
  scheme_scope restore;
  SetSysColor(COLOR_BTNFACE, 0xC0C0C0);
  SetSysColor(COLOR_HIGHLIGHT, 0x800000);  // navy
  SetSysColor(COLOR_HIGHLIGHTTEXT, 0xFFFFFF);
  SetSysColor(COLOR_BTNTEXT, 0x000000);
  // The constructor reads the system colours as they are now, so the scheme has to be set before
  // this line.
  KeloSysConf c;
  EXPECT_EQ(c.highlight_text, 0x000000u);  // the button text
  const COLORREF highlight = KeloSysConf::blend(0xC0C0C0, 0x800000, 1, 2);
  EXPECT_EQ(c.highlight, highlight);
  // COLORREF keeps red in the low byte, so 0x800000 is blue 128. The highlight becomes (64, 64,
  // 149) and this blend (200, 200, 224), with brightness 202.
  const COLORREF light = KeloSysConf::blend(highlight, 0xFFFFFF, 2, 5);
  // Black text stands out from the light blend (brightness difference >= 80).
  ASSERT_GE(KeloSysConf::brightness(light), 80);
  EXPECT_EQ(c.back_selected, light);
  EXPECT_EQ(c.back_normal, KeloSysConf::blend(0xC0C0C0, 0xFFFFFF, 5, 1));
  EXPECT_EQ(c.back_checked_grayed, KeloSysConf::blend(highlight, 0xFFFFFF, 1, 15));
}

TEST(SysConf, LowContrastSelectionFallsBackToFaceAndHighlight) {
  scheme_scope restore;
  SetSysColor(COLOR_BTNFACE, 0xC0C0C0);
  SetSysColor(COLOR_HIGHLIGHT, 0x800000);
  SetSysColor(COLOR_HIGHLIGHTTEXT, 0xFFFFFF);
  SetSysColor(COLOR_BTNTEXT, 0xE0E0E0);  // light text: the light blend would not stand out
  // With the highlight of the test above, the light blend has brightness 202 and the text 224.
  // They are only 22 apart, so the selection mixes face and highlight instead.
  KeloSysConf c;
  EXPECT_EQ(c.back_selected, KeloSysConf::blend(0xC0C0C0, c.highlight, 1, 1));
  EXPECT_EQ(c.back_selected_grayed, KeloSysConf::blend(c.highlight, 0xC0C0C0, 1, 10));
}

TEST(SysConf, DarkHighlightTextMixesWithWhite) {
  scheme_scope restore;
  SetSysColor(COLOR_HIGHLIGHTTEXT, 0x101010);  // brightness 16
  KeloSysConf c;
  // A dark highlight text is kept as it is, while the white one above gave way to the button text.
  EXPECT_EQ(c.highlight_text, 0x101010u);
  EXPECT_EQ(c.back_selected, KeloSysConf::blend(c.highlight, 0xFFFFFF, 2, 5));
  EXPECT_EQ(c.back_normal, KeloSysConf::blend(c.face, 0xFFFFFF, 5, 1));
}

TEST(SysConf, SecondMetricsInitKeepsTheFont) {
  KeloSysConf& c = KeloGetSysConf();
  const unsigned generation = c.menu_font.Generation();
  // The shared object already has its metrics, so this is a repeated call; an unchanged generation
  // shows that the font was not made anew.
  c.init_metrics();
  EXPECT_EQ(c.menu_font.Generation(), generation);
  EXPECT_NE(c.menu_font.GetSafeHandle(), nullptr);
  EXPECT_EQ(c.menu_height, GetSystemMetrics(SM_CYMENU));
  EXPECT_EQ(c.face_brush.Color(), c.face);
}

}  // namespace sysconf_test
