// The coordinate-system dialog on its template: the zone preset from the
// data's extent, families without a valid zone disabled, the file-name
// group removed when there is no file, geographic choices refused, zones
// outside the valid list kept open with the message, the result, and the
// zone tooltip following the typed zone.
#include <gtest/gtest.h>
#include <wx/stattext.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <numbers>

#define KELO_TEST_DATA_DIR KELO_GUI_TEST_DATA "/../../data"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/wx_text.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/coordinate_system_dialog.h"
#include "ui/controls/resource_text.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/controls/tests/keloview_texts.h"

namespace coordinate_system_dialog_gui_test {

using namespace Kelo;
using namespace kwin;

namespace {

constexpr double deg = std::numbers::pi / 180.0;

latlon_range around(double lat, double lon) {
  return latlon_range((lat - 0.05) * deg, (lon - 0.05) * deg, (lat + 0.05) * deg, (lon + 0.05) * deg);
}

std::u16string text_of_key(const char16_t* key) { return keloview_text_by_key(key); }

class open_dialog {
 public:
  explicit open_dialog(CKeloCoordinateSystemDialog& d) : dlg(d) {
    ok = dlg.Create(IDD_COORDINATE_SYSTEM, &keloview_resources(), nullptr) == 1;
    if (ok) dlg.GetWxWindow()->Show();
    kv_gui::pump(20);
  }
  ~open_dialog() {
    dlg.DestroyWindow();
    kv_gui::pump(10);
  }
  bool checked(int id) const { return SendMessage(dlg.GetDlgItem(id), BM_GETCHECK, 0, 0) == BST_CHECKED; }
  bool enabled(int id) const { return IsWindowEnabled(dlg.GetDlgItem(id)); }
  CKeloCoordinateSystemDialog& dlg;
  bool ok = false;
};

}  // namespace

TEST(CoordinateSystemDialogGui, PresetFromTheDataAndDisabledFamilies) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloCoordinateSystemDialog d;
  d.init(CoordinateSystem(cs_geog_grs, 0), around(35.68, 139.69));
  d.m_fileName = u"/data/tokyo.shp";
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  EXPECT_EQ(d.plane_zone(), 9) << "nearest origin by longitude";
  EXPECT_EQ(d.utm_zone(), 54);
  EXPECT_EQ(d.GetDlgItemText(3016), u"9");
  EXPECT_TRUE(o.checked(3010));
  EXPECT_TRUE(o.enabled(kwin::IDOK));
  // Saving not allowed: no check box, the buttons in its place.
  EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(3020)));
  EXPECT_EQ(window_of(d.GetDlgItem(kwin::IDOK))->GetPosition().y, window_of(d.GetDlgItem(3020))->GetPosition().y);
  EXPECT_EQ(d.GetDlgItemText(3009), u"/data/tokyo.shp");

  // A zone outside the valid list keeps the dialog open with the message.
  kv_test::scripted_boxes boxes;
  d.SetDlgItemText(3016, u"3");
  SendMessage(d.GetDlgItem(3012), BM_SETCHECK, BST_CHECKED, 0);
  SendMessage(d.GetDlgItem(3010), BM_SETCHECK, BST_UNCHECKED, 0);
  EXPECT_FALSE(d.UpdateData(true));
  ASSERT_EQ(boxes.shown.size(), 1u);
  EXPECT_EQ(boxes.shown[0].text, text_of_key(u"invalidCoordinateSystem"));
  EXPECT_EQ(GetFocus(), d.GetDlgItem(3016));
  // Out of 1 to 19: the range message.
  d.SetDlgItemText(3016, u"20");
  EXPECT_FALSE(d.UpdateData(true));
  EXPECT_EQ(boxes.shown.size(), 2u);
  d.SetDlgItemText(3016, u"8");
  EXPECT_TRUE(d.UpdateData(true));
  EXPECT_EQ(d.result(), CoordinateSystem(cs_proj_jpr_jgd, 8));
}

TEST(CoordinateSystemDialogGui, KeptZoneNoFileAndNoGeographic) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  {
    // A plane zone given keeps its number and the list its zone order.
    CKeloCoordinateSystemDialog d;
    d.init(CoordinateSystem(cs_proj_jpr_jgd, 8), around(35.68, 139.69));
    open_dialog o(d);
    ASSERT_TRUE(o.ok);
    EXPECT_EQ(d.plane_zone(), 8);
    ASSERT_EQ(d.valid_plane_zones().size(), 2u);
    EXPECT_EQ(d.valid_plane_zones()[0].zone, 8);
    EXPECT_TRUE(o.checked(3012));
  }
  int latlon_top = 0, group_bottom = 0, height = 0, box_band = 0;
  {
    // Saving allowed: the check box shows above the buttons.
    CKeloCoordinateSystemDialog d;
    d.m_fileName = u"a.shp";
    d.m_allowSave = true;
    open_dialog o(d);
    ASSERT_TRUE(o.ok);
    latlon_top = window_of(d.GetDlgItem(3096))->GetPosition().y;
    wxWindow* group = window_of(d.GetDlgItem(3008));
    group_bottom = group->GetPosition().y + group->GetSize().y;
    EXPECT_TRUE(IsWindowVisible(d.GetDlgItem(3020)));
    EXPECT_TRUE(o.enabled(3020));
    height = d.GetWxWindow()->GetClientSize().y;
    box_band = window_of(d.GetDlgItem(kwin::IDOK))->GetPosition().y - window_of(d.GetDlgItem(3020))->GetPosition().y;
    ASSERT_GT(box_band, 0);
  }
  {
    // No file: the group goes and the rest moves up by its bottom edge;
    // Tokyo datum given while geographic choices are refused: nothing checked.
    CKeloCoordinateSystemDialog d;
    d.m_allowGeographic = false;
    d.init(CoordinateSystem(cs_geog_bsl, 0));
    open_dialog o(d);
    ASSERT_TRUE(o.ok);
    EXPECT_FALSE(IsWindowVisible(d.GetDlgItem(3008)));
    EXPECT_EQ(window_of(d.GetDlgItem(3096))->GetPosition().y, latlon_top - group_bottom);
    // Shorter by the file group and the check box's band, nothing more.
    EXPECT_EQ(d.GetWxWindow()->GetClientSize().y, height - group_bottom - box_band);
    EXPECT_FALSE(o.enabled(3010));
    EXPECT_FALSE(o.enabled(3011));
    for (int id = 3010; id <= 3015; ++id) EXPECT_FALSE(o.checked(id)) << id;
    EXPECT_FALSE(o.enabled(kwin::IDOK));
    // Typing a UTM zone picks the northern hemisphere and allows OK.
    d.SetDlgItemText(3018, u"");
    SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(3018, EN_CHANGE), 0);
    EXPECT_TRUE(o.checked(3014));
    EXPECT_TRUE(o.enabled(kwin::IDOK));
  }
}

// A UTM zone taken once is offered again after a plane zone was taken, in
// a dialog opened later; and the other way round.
TEST(CoordinateSystemDialogGui, ZonesTakenLastAreOfferedAgain) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  const auto take = [](const CoordinateSystem& given, const CoordinateSystem& chosen) {
    CKeloCoordinateSystemDialog d;
    d.init(given);
    open_dialog o(d);
    EXPECT_TRUE(o.ok);
    const bool utm = chosen.type == cs_proj_utm_n;
    d.SetDlgItemText(utm ? 3018 : 3016, std::u16string(FormatCString(u"%u", chosen.zone).GetString()));
    for (int id = 3010; id <= 3015; ++id) SendMessage(d.GetDlgItem(id), BM_SETCHECK, BST_UNCHECKED, 0);
    SendMessage(d.GetDlgItem(utm ? 3014 : 3012), BM_SETCHECK, BST_CHECKED, 0);
    EXPECT_TRUE(d.UpdateData(true));
    EXPECT_EQ(d.result(), chosen);
    return std::pair(d.plane_zone(), d.utm_zone());
  };
  take(CoordinateSystem(), CoordinateSystem(cs_proj_utm_n, 54));
  EXPECT_EQ(take(CoordinateSystem(cs_proj_utm_n, 54), CoordinateSystem(cs_proj_jpr_jgd, 9)).second, 54);
  const auto [plane, utm] = take(CoordinateSystem(cs_proj_jpr_jgd, 9), CoordinateSystem(cs_proj_utm_n, 53));
  EXPECT_EQ(plane, 9);
  EXPECT_EQ(utm, 53);
  CKeloCoordinateSystemDialog d;
  d.init(CoordinateSystem(cs_proj_jpr_jgd, 9));
  EXPECT_EQ(d.utm_zone(), 53) << "the UTM zone went back to its first";
}

TEST(CoordinateSystemDialogGui, ZoneTooltipFollowsTheText) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloCoordinateSystemDialog d;
  d.init(CoordinateSystem(cs_proj_jpr_jgd, 1));
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  d.SetDlgItemText(3016, u"9");
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(3016, EN_CHANGE), 0);
  EXPECT_TRUE(d.tooltip_visible());
  EXPECT_EQ(d.tooltip_text(), text_of_key(u"detailInfoJprZone9"));
  // Beside the zone's arrows, not over them.
  const RECT tip = d.tooltip_rect();
  const wxRect arrows = window_of(d.GetDlgItem(3017))->GetScreenRect();
  EXPECT_GT(tip.right, tip.left);
  EXPECT_GE(tip.left, arrows.GetRight() + 1) << "tip " << tip.left << " arrows end " << arrows.GetRight();
  d.SetDlgItemText(3016, u"20");
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(3016, EN_CHANGE), 0);
  EXPECT_FALSE(d.tooltip_visible());
  // Focus on the box starts the hover timer; its tick shows the text.
  d.SetDlgItemText(3016, u"12");
  SetFocus(d.GetDlgItem(3016));
  kv_gui::pump(20);
  SendMessage(d.GetSafeHwnd(), WM_TIMER, CKeloCoordinateSystemDialog::HOVER_TIMER, 0);
  EXPECT_TRUE(d.tooltip_visible());
  EXPECT_EQ(d.tooltip_text(), text_of_key(u"detailInfoJprZone12"));
}

// Each zone's spin arrows sit at the right end of its box, as tall as the
// box, and leave the unit label beside them free; the arrows step round
// from the last zone to the first.
TEST(CoordinateSystemDialogGui, SpinArrowsSitInsideTheirBoxes) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloCoordinateSystemDialog d;
  d.init(CoordinateSystem(cs_proj_jpr_jgd, 19));
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  struct {
    int edit, spin, label;
  } const zones[] = {{3016, 3017, 3094}, {3018, 3019, 3095}};
  for (const auto& z : zones) {
    const wxRect e = window_of(d.GetDlgItem(z.edit))->GetRect(), s = window_of(d.GetDlgItem(z.spin))->GetRect(),
                 l = window_of(d.GetDlgItem(z.label))->GetRect();
    EXPECT_EQ(s.GetLeft(), e.GetRight() + 1) << z.spin;
    EXPECT_EQ(s.GetTop(), e.GetTop()) << z.spin;
    EXPECT_EQ(s.GetHeight(), e.GetHeight()) << z.spin;
    EXPECT_GT(e.GetWidth(), s.GetWidth()) << "the box keeps room for the zone";
    EXPECT_LT(s.GetRight(), l.GetLeft()) << "the arrows cover the label " << z.label;
  }
  // The step starts from the typed zone.
  d.SetDlgItemText(3016, u"19");
  wxKeyEvent up(wxEVT_KEY_DOWN);
  up.m_keyCode = WXK_UP;
  window_of(d.GetDlgItem(3017))->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(d.GetDlgItemText(3016), u"1");
  d.SetDlgItemText(3016, u"7");
  window_of(d.GetDlgItem(3017))->GetEventHandler()->ProcessEvent(up);
  EXPECT_EQ(d.GetDlgItemText(3016), u"8");
}

// An ended dialog's window is deleted at idle time and may still hear the
// window manager (a move, a focus change) until then: none of that reaches
// the dialog object, which may be gone by then.
TEST(CoordinateSystemDialogGui, AnEndedDialogHearsNothingFromItsOldWindow) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloCoordinateSystemDialog d;
  d.init(CoordinateSystem(cs_proj_jpr_jgd, 1));
  ASSERT_EQ(d.Create(IDD_COORDINATE_SYSTEM, &keloview_resources(), nullptr), 1);
  d.GetWxWindow()->Show();
  kv_gui::pump(20);
  d.SetDlgItemText(3016, u"9");
  SendMessage(d.GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(3016, EN_CHANGE), 0);
  ASSERT_TRUE(d.tooltip_visible());
  wxWeakRef<wxWindow> window(d.GetWxWindow());
  wxWeakRef<wxWindow> edit(window_of(d.GetDlgItem(3016)));
  d.DestroyWindow();
  ASSERT_TRUE(window && edit) << "deleted at idle time, not at once";
  wxMoveEvent moved(wxPoint(300, 200), window->GetId());
  moved.SetEventObject(window.get());
  window->ProcessWindowEvent(moved);
  wxFocusEvent lost(wxEVT_KILL_FOCUS, edit->GetId());
  lost.SetEventObject(edit.get());
  edit->ProcessWindowEvent(lost);
  wxMouseEvent motion(wxEVT_MOTION);
  motion.SetEventObject(window.get());
  window->ProcessWindowEvent(motion);
  EXPECT_TRUE(d.tooltip_visible()) << "the object heard its old window";
  EXPECT_EQ(d.tooltip_text(), text_of_key(u"detailInfoJprZone9"));
  kv_gui::pump(20);
}

// A path longer than its place is cut in its middle with an ellipsis, so
// that the file's own name stays; the whole path shows on hover.
TEST(CoordinateSystemDialogGui, LongFileNameIsCutInItsMiddleAndWholeOnHover) {
  ASSERT_TRUE(kv_test::load_keloview_texts());
  CKeloCoordinateSystemDialog d;
  d.init(CoordinateSystem(cs_geog_grs, 0), around(35.68, 139.69));
  const std::u16string path = u"/home/user/\u6d78\u6c34 \u89e3\u6790\u30c7\u30fc\u30bf/2024/\u99c5_\u30b7\u30d5\u30c8JIS.shp";
  d.m_fileName = pathname(path.c_str());
  open_dialog o(d);
  ASSERT_TRUE(o.ok);
  wxWindow* name = window_of(d.GetDlgItem(3009));
  ASSERT_TRUE(name);
  EXPECT_EQ(d.GetDlgItemText(3009), path);
  EXPECT_TRUE(name->GetWindowStyleFlag() & wxST_ELLIPSIZE_MIDDLE);
  EXPECT_LT(name->GetSize().x, name->GetTextExtent(to_wx(path)).x) << "the path is longer than its place";
  EXPECT_EQ(from_wx(name->GetToolTipText()), path);
}

}  // namespace coordinate_system_dialog_gui_test
