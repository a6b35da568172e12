// The static plate's looks and text without a window, the group box without
// a parent, and the visual manager: the application's manager falls back to
// its own border and button drawing when no theme draws combo boxes, and
// becomes the default one when installed.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_pos.h"
#include "ui/base/ui_config.h"
#include "ui/controls/static_plate.h"
#include "ui/controls/visual_manager.h"
#include "ui/framework/frame_wnd.h"

namespace static_plate_test {

using namespace Kelo;
using namespace kwin;

TEST(StaticPlate, LooksTakeTheirColours) {
  // Fixes the face colour, because the expected fill is blended with it and would otherwise depend
  // on the system's colours.
  SetSysColor(COLOR_BTNFACE, RGB(240, 240, 240));
  // The configuration is shared by the whole process, so both colours are saved here and put back
  // at the end. The checks in between are EXPECTs, which do not leave the test early and skip the
  // restoring.
  const color_4<unsigned char> panel = uiConfig().panel_color(), text = uiConfig().panel_text_color();
  uiConfig().set_panel_color({0, 128, 128, 178});
  uiConfig().set_panel_text_color({255, 255, 255, 255});
  const CKeloStaticPlate::plate_colors p = CKeloStaticPlate::colors_of(0);
  EXPECT_TRUE(p.has_frame);
  // The frame is the panel colour darkened: 128 * 0.6 = 76.8, cut to 76. The fill lays that frame
  // colour over the face with the panel's alpha of 178: green is (76 * 178 + 240 * 77) / 255 =
  // 125.5, cut to 125, and red is 240 * 77 / 255, cut to 72.
  EXPECT_EQ(p.frame, RGB(0, 76, 76));
  EXPECT_EQ(p.fill, RGB(72, 125, 125));
  EXPECT_EQ(p.text, RGB(255, 255, 255));
  uiConfig().set_panel_text_color({0, 0, 0, 0});
  EXPECT_EQ(CKeloStaticPlate::colors_of(2).text, RGB(240, 240, 240)) << "a transparent text shows the face";

  const CKeloStaticPlate::plate_colors b = CKeloStaticPlate::colors_of(CKeloStaticPlate::button_look | 1);
  EXPECT_TRUE(b.has_frame);
  EXPECT_EQ(b.frame, GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(b.fill, GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(b.text, GetSysColor(COLOR_BTNTEXT));
  const CKeloStaticPlate::plate_colors w = CKeloStaticPlate::colors_of(CKeloStaticPlate::window_look);
  EXPECT_FALSE(w.has_frame);
  EXPECT_EQ(w.fill, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(w.text, GetSysColor(COLOR_WINDOWTEXT));
  // With both bits set the order of the tests inside colors_of matters. The window look has no
  // frame, so a frame in the button's colour shows that the button bit wins.
  const CKeloStaticPlate::plate_colors both =
      CKeloStaticPlate::colors_of(CKeloStaticPlate::window_look | CKeloStaticPlate::button_look);
  EXPECT_EQ(both.frame, b.frame) << "the button look decides";
  uiConfig().set_panel_color(panel);
  uiConfig().set_panel_text_color(text);
  ResetSysColors();
}

TEST(StaticPlate, TextCopiesIntoTheCallersBuffer) {
  CKeloStaticPlate plate;
  plate.SetWindowTextW(u"Depth 1.25 m");
  EXPECT_EQ(plate.GetWindowTextLengthW(), 12);
  char16_t buffer[8];
  // The filler makes an untouched buffer visible: in the next call not even a terminator may be
  // written.
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  EXPECT_EQ(plate.GetWindowTextW(buffer, 1), 0);
  EXPECT_EQ(buffer[0], u'#') << "a buffer of one character gets nothing";
  // The size counts the terminator: 6 leaves room for the five letters of "Depth", and the return
  // value leaves the terminator out. WM_GETTEXT below follows the same rule, with 8 giving 7.
  EXPECT_EQ(plate.GetWindowTextW(buffer, 6), 5);
  EXPECT_EQ(std::u16string(buffer), u"Depth");
  EXPECT_EQ(plate.WindowProc(WM_GETTEXT, 8, reinterpret_cast<LPARAM>(buffer)), 7);
  EXPECT_EQ(std::u16string(buffer), u"Depth 1");
  EXPECT_EQ(plate.WindowProc(WM_GETTEXTLENGTH, 0, 0), 12);
  EXPECT_EQ(plate.WindowProc(WM_SETTEXT, 0, reinterpret_cast<LPARAM>(u"Level")), 1);
  std::u16string out;
  plate.GetWindowTextW(out);
  EXPECT_EQ(out, u"Level");
  // -1 is HTTRANSPARENT, which passes the hit on to the window underneath.
  EXPECT_EQ(plate.WindowProc(WM_NCHITTEST, 0, 0), -1) << "the mouse goes through";
  // A nonzero answer says the background is dealt with, so no default erasing follows.
  EXPECT_EQ(plate.WindowProc(WM_ERASEBKGND, 0, 0), 1);
}

TEST(GroupBox, WithoutAParentNothingIsErased) {
  CKeloGroupBox box;
  image_canvas c(10, 10);
  // The cast to canvas has to come first: the pointer travels as a plain integer, and
  // reinterpret_cast would not adjust the address from the derived class to its base. The answer 0
  // reports that the background was not erased.
  EXPECT_EQ(box.WindowProc(WM_ERASEBKGND, reinterpret_cast<WPARAM>(static_cast<canvas*>(&c)), 0), 0);
}

namespace {

// Notes each drawing call with its flags as three digits, in the order disabled, dropped,
// highlighted, and then passes it on to the base class. Without that the picture would stay
// unpainted and the pixel check in the test below would fail.
struct recording_manager : CKeloVisualManager {
  std::vector<std::string> calls;
  void OnDrawComboDropButton(canvas& dc, const RECT& r, bool disabled, bool dropped, bool highlighted,
                             const void* b) override {
    calls.push_back("button " + std::to_string(disabled) + std::to_string(dropped) + std::to_string(highlighted));
    CKeloVisualManager::OnDrawComboDropButton(dc, r, disabled, dropped, highlighted, b);
  }
  void OnDrawComboBorder(canvas& dc, const RECT& r, bool disabled, bool dropped, bool highlighted,
                         const void* b) override {
    calls.push_back("border " + std::to_string(disabled) + std::to_string(dropped) + std::to_string(highlighted));
    CKeloVisualManager::OnDrawComboBorder(dc, r, disabled, dropped, highlighted, b);
  }
};

}  // namespace

TEST(VisualManager, ComboBoxFallsBackToTheManagersOwnDrawing) {
  recording_manager vm;
  image_canvas c(80, 24);
  const RECT r{0, 0, 80, 24}, button{62, 2, 78, 22};
  EXPECT_FALSE(vm.DrawComboBox(c, r, button, false, false, false, false, false)) << "no theme here";
  // The static form takes the manager as an argument and falls back to its two virtual drawing
  // methods, border first. Border and button have states of their own: here the border is dropped
  // ("010") and the button highlighted ("001"), so swapped flags would show.
  CKeloVisualManager::DrawComboBox(&vm, c, r, button, false, true, false, false, true, nullptr);
  ASSERT_EQ(vm.calls.size(), 2u);
  EXPECT_EQ(vm.calls[0], "border 010");
  EXPECT_EQ(vm.calls[1], "button 001");
  // The point lies left of the button, which starts at x = 62, and so inside the field.
  EXPECT_EQ(c.pixel(20, 12), 0xFFFFFFu) << "the field is the window colour";
  // Disabled: neither dropped nor highlighted.
  vm.calls.clear();
  // All flags are set, yet only the disabled digit may survive in both calls.
  CKeloVisualManager::DrawComboBox(&vm, c, r, button, true, true, true, true, true, nullptr);
  EXPECT_EQ(vm.calls[0], "border 100");
  EXPECT_EQ(vm.calls[1], "button 100");
}

TEST(VisualManager, TheFrameInstallsTheLibrarysManager) {
  // Removes a manager left by an earlier test; otherwise the check after the frame's construction
  // could pass without the frame doing anything.
  CVisualManager::SetDefaultManager(nullptr);
  EXPECT_EQ(dynamic_cast<CKeloVisualManager*>(CVisualManager::GetInstance()), nullptr);
  {
    // Constructing the frame is enough to install the manager; no window is created.
    CKeloFrameWnd frame;
    EXPECT_NE(dynamic_cast<CKeloVisualManager*>(CVisualManager::GetInstance()), nullptr);
  }
  // The default manager is process-wide, so it is cleared again for the tests that follow.
  CVisualManager::SetDefaultManager(nullptr);
}

}  // namespace static_plate_test
