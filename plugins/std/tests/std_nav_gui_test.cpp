// The favourites' name and choice dialogs and the latitude/longitude jump
// dialog on the screen: their enabling and checks, the pages carrying the
// position over (the degree-minute-second fields against GeographicLib's
// GeoConvert), and a screenshot of each in the build's screenshots/ folder.
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/utils.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/foundation/message_box.h"
#include "platform/ui/combo_window.h"
#include "platform/ui/window_ops.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "plugins/std/std_address_dialog.h"
#include "plugins/std/std_favorite_dialogs.h"
#include "plugins/std/std_favorite_edit_dialog.h"
#include "plugins/std/std_jump.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_dialog_test_support.h"
#include "ui/controls/tests/gui/gui_support.h"

namespace std_nav_gui_test {

using namespace Kelo;
using namespace std_plugin;

namespace {

constexpr double deg = std::numbers::pi / 180;

using std_dialog_test::enabled;
using std_dialog_test::pump;
using std_dialog_test::screenshot;
using std_dialog_test::shown;
using std_dialog_test::type;

std::string u8(const std::u16string& s) { return to_utf8(CKeloString(s.c_str()).GetString()); }
std::u16string text_of(unsigned id) {
  const CKeloString s = resources().getString(id);
  return std::u16string(s.GetString(), std::size_t(s.GetLength()));
}

// Message boxes recorded and answered in turn (then with No).
struct boxes {
  static inline std::vector<std::u16string> shown;
  static inline std::vector<int> answers;
  message_box_handler previous;
  boxes() {
    shown.clear();
    answers.clear();
    previous = set_message_box_handler([](const char16_t* t, unsigned) {
      shown.push_back(t ? t : u"");
      if (answers.empty()) return int(IDNO);
      const int a = answers.front();
      answers.erase(answers.begin());
      return a;
    });
  }
  ~boxes() { set_message_box_handler(previous); }
};

CFavoriteList three() {
  CFavoriteList l;
  CKeloViewParameter v;
  v.Validate();
  for (const char16_t* n : {u"Home", u"River mouth", u"Levee 3"}) l.Store(n, v);
  return l;
}

// GeoConvert's degrees, minutes and seconds of a position, as "d m s H".
std::vector<std::string> geoconvert_dms(double lat, double lon) {
  char cmd[128];
  std::snprintf(cmd, sizeof cmd, "echo '%.10f %.10f' | GeoConvert -: -p 1", lat, lon);
  std::string out;
  FILE* p = popen(cmd, "r");
  char buf[128];
  while (p && std::fgets(buf, sizeof buf, p)) out += buf;
  if (p) pclose(p);
  std::vector<std::string> parts;
  for (std::size_t at = 0; at < out.size();) {
    const std::size_t end = out.find_first_of(" \n", at);
    if (end > at) parts.push_back(out.substr(at, end - at));
    at = end == std::string::npos ? out.size() : end + 1;
  }
  return parts;
}

std::string fields_of(const CKeloDmsInputCtrl& c) {
  const dms_input_fields& f = c.fields();
  const bool negative = c.GetValue().value < 0;
  const char* sign = c.IsLatitude() ? (negative ? "S" : "N") : (negative ? "W" : "E");
  char b[64];
  std::snprintf(b, sizeof b, "%d:%02d:%02d.%02d%s", f.value(dms_input_fields::degrees),
                f.value(dms_input_fields::minutes), f.value(dms_input_fields::seconds),
                f.value(dms_input_fields::thousandths) / 10, sign);
  return b;
}

// The position fields of the favourites' dialog show degrees (their own
// fields, bound to the picker) or nothing, never the picker's own date.
void expect_position_fields(const CFavoriteEditDialog& d, bool shown) {
  for (const CKeloDmsInputCtrl* c : {&d.Latitude(), &d.Longitude()}) {
    EXPECT_TRUE(c->GetSafeHwnd()) << "not bound: the picker shows its date";
    EXPECT_EQ(c->IsValid(), shown);
  }
}

// No favourite shown: every field empty (the boxes without a choice, the
// check box clear) and greyed; the tabs, OK and Cancel still usable.
void expect_no_favourite_shown(CFavoriteEditDialog& d) {
  expect_position_fields(d, false);
  for (unsigned id : {control::edtName, control::edtAltitude, control::edtHeading, control::edtTilt,
                      control::cmbTextureCategory, control::cmbVectorCategory, control::cmbDemLevel})
    EXPECT_EQ(u8(d.GetDlgItemText(int(id))), "") << "control " << id;
  auto* check = dynamic_cast<wxCheckBox*>(kwin::window_of(d.GetDlgItem(control::chkInitialLocation)));
  ASSERT_TRUE(check);
  EXPECT_FALSE(check->GetValue());
  for (unsigned id : {control::edtName, control::dmsLatitude, control::dmsLongitude, control::edtAltitude,
                      control::spnAltitude, control::edtHeading, control::spnHeading, control::edtTilt,
                      control::spnTilt, control::chkInitialLocation, control::cmbTextureCategory,
                      control::cmbVectorCategory, control::cmbDemLevel, control::btnDelete})
    EXPECT_FALSE(enabled(d, int(id))) << "control " << id;
  for (int id : {int(control::tab), kwin::IDOK, kwin::IDCANCEL}) EXPECT_TRUE(enabled(d, id)) << "control " << id;
}

void select_tab(CLatLonJumpDialog& d, int index) {
  d.Tabs().SetCurSel(index);
  d.ShowSelectedPage();
  pump(10);
}

}  // namespace

TEST(StdNavDialogs, FavouriteNameAsksBeforeReplacing) {
  const CFavoriteList list = three();
  CFavoriteNameDialog d(list);
  shown<CFavoriteNameDialog> s(d);
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  type(d, control::cmbName, u"  ");
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  screenshot(d, "std_favorite_name.png");
  boxes b;
  // Blanks only: refused with its message.
  d.OnOK();
  ASSERT_EQ(b.shown.size(), 1u);
  EXPECT_EQ(b.shown[0], text_of(text::noFavoriteName));
  EXPECT_TRUE(d.m_name.IsEmpty());
  // An existing name: asked; No keeps the dialog, Yes takes the name.
  type(d, control::cmbName, u" Home ");
  d.OnOK();
  ASSERT_EQ(b.shown.size(), 2u);
  EXPECT_EQ(u8(b.shown[1]), u8(std::u16string(resources().formatString(text::queryReplace, u"Home").GetString())));
  EXPECT_TRUE(d.m_name.IsEmpty());
  b.answers = {IDYES};
  d.OnOK();
  EXPECT_EQ(to_utf8(d.m_name.GetString()), "Home");
  // The names are listed; the text is limited to 25 characters.
  type(d, control::cmbName, std::u16string(40, u'x'));
  EXPECT_LE(d.GetDlgItemText(control::cmbName).size(), 25u);
}

TEST(StdNavDialogs, SelectingAFavourite) {
  const CFavoriteList list = three();
  CSelectFavoriteDialog d(list);
  shown<CSelectFavoriteDialog> s(d);
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  kwin::CListBox box;
  box.UseHandle(d.GetDlgItem(control::list));
  EXPECT_EQ(box.GetCount(), 3);
  box.SetCurSel(1);
  kwin::SendMessage(d.GetSafeHwnd(), kwin::WM_COMMAND, kwin::MAKEWPARAM(control::list, kwin::LBN_SELCHANGE),
                    kwin::LPARAM(box.GetSafeHwnd().value));
  pump(10);
  EXPECT_TRUE(enabled(d, kwin::IDOK));
  screenshot(d, "std_select_favorite.png");
  d.OnOK();
  EXPECT_EQ(to_utf8(d.m_name.GetString()), "River mouth");
  EXPECT_EQ(list.Find(d.m_name), 1);
}

TEST(StdNavDialogs, JumpPagesCarryThePositionOver) {
  CLatLonJumpDialog d(latlon(35 * deg, 139.25 * deg));
  shown<CLatLonJumpDialog> s(d);
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(d.Tabs().GetItemCount(), 3);
  EXPECT_EQ(d.ShownPage(), &d.Page(0));
  auto& dms = static_cast<CLatLonJumpDMSPage&>(d.Page(0));
  screenshot(d, "std_latlon_jump_dms.png");

  // Degrees: 35.5 typed, then the seconds page and the DMS page.
  select_tab(d, 1);
  EXPECT_EQ(u8(d.Page(1).GetDlgItemText(control::edtLatitude)), "35.00000000");
  EXPECT_EQ(u8(d.Page(1).GetDlgItemText(control::edtLongitude)), "139.25000000");
  screenshot(d, "std_latlon_jump_degrees.png");
  type(d.Page(1), control::edtLatitude, u"35.5");
  select_tab(d, 2);
  EXPECT_EQ(u8(d.Page(2).GetDlgItemText(control::edtLatitude)), "127800.000");
  EXPECT_EQ(u8(d.Page(2).GetDlgItemText(control::edtLongitude)), "501300.000");
  screenshot(d, "std_latlon_jump_seconds.png");
  select_tab(d, 0);
  const std::vector<std::string> want = geoconvert_dms(35.5, 139.25);
  ASSERT_EQ(want.size(), 2u);
  EXPECT_EQ(fields_of(dms.LatitudeCtrl()) + " " + fields_of(dms.LongitudeCtrl()), want[0] + " " + want[1]);

  // 95 with a new longitude on the degrees page: both dropped when switching.
  select_tab(d, 1);
  type(d.Page(1), control::edtLatitude, u"95");
  type(d.Page(1), control::edtLongitude, u"10");
  {
    boxes b;
    select_tab(d, 2);
    EXPECT_TRUE(b.shown.empty());
  }
  EXPECT_EQ(u8(d.Page(2).GetDlgItemText(control::edtLatitude)), "127800.000");
  EXPECT_EQ(u8(d.Page(2).GetDlgItemText(control::edtLongitude)), "501300.000");
  // OK with 95: the range message, the dialog stays.
  select_tab(d, 1);
  type(d.Page(1), control::edtLatitude, u"95");
  {
    boxes b;
    EXPECT_FALSE(d.UpdateData(true));
    EXPECT_EQ(b.shown.size(), 1u);
  }
  EXPECT_NEAR(d.m_position.lat / deg, 35.5, 1e-12);

  // The edges are accepted on every page.
  struct edge {
    int page;
    const char16_t *lat, *lon;
  } edges[] = {{1, u"90", u"-180"}, {2, u"324000", u"-648000"}};
  for (const edge& e : edges) {
    select_tab(d, e.page);
    type(d.Page(e.page), control::edtLatitude, e.lat);
    type(d.Page(e.page), control::edtLongitude, e.lon);
    boxes b;
    EXPECT_TRUE(d.UpdateData(true)) << e.page;
    EXPECT_TRUE(b.shown.empty());
    EXPECT_NEAR(d.m_position.lat / deg, 90, 1e-9);
    EXPECT_NEAR(d.m_position.lon / deg, -180, 1e-9);
  }
  select_tab(d, 0);
  const std::vector<std::string> pole = geoconvert_dms(90, -180);
  ASSERT_EQ(pole.size(), 2u);
  EXPECT_EQ(fields_of(dms.LatitudeCtrl()) + " " + fields_of(dms.LongitudeCtrl()), pole[0] + " " + pole[1]);
  EXPECT_TRUE(d.UpdateData(true));
  EXPECT_NEAR(d.m_position.lon / deg, -180, 1e-9);
}

namespace {

struct address_fixture {
  kelo_test::temp_tree tree;
  SQLiteDatabase db;
  address_fixture() {
    const std::string file = tree.at("addr.sqlite");
    const std::string command = "sqlite3 '" + file + "' < '" KELO_STD_TEST_DATA "/address.sql'";
    EXPECT_EQ(std::system(command.c_str()), 0);
    db.Open(from_utf8(file.c_str()).GetString());
  }
};

std::vector<std::string> listed_names(const CSearchAddressDialog& d, int level) {
  std::vector<std::string> out;
  for (std::size_t i : d.Listed(level)) out.push_back(to_utf8(d.Rows(level)[i].name.GetString()));
  return out;
}

}  // namespace

TEST(StdNavDialogs, AddressInitialSelection) {
  address_fixture a;
  struct row {
    const char* initial;
    const char* area;  // CODE0 chosen, "" for none
    std::size_t municipalities, towns;
    bool result;
  } rows[] = {
      {"1", "", 0, 0, false},         {"99101", "", 0, 0, false},  {"13555", "13", 5, 0, false},
      {"13999", "13", 5, 0, false},   {"13101", "13", 5, 4, true},
  };
  for (const row& r : rows) {
    CSearchAddressDialog d(a.db);
    d.m_initialAddress = from_utf8(r.initial);
    shown<CSearchAddressDialog> s(d);
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(d.Areas().size(), 3u);
    EXPECT_EQ(to_utf8(d.CurrentArea().code0.GetString()), r.area) << r.initial;
    EXPECT_EQ(d.Rows(1).size(), r.municipalities) << r.initial;
    EXPECT_EQ(d.Rows(2).size(), r.towns) << r.initial;
    EXPECT_EQ(d.HasResult(), r.result) << r.initial;
    EXPECT_EQ(enabled(d, kwin::IDOK), r.result) << r.initial;
    if (r.result) {
      EXPECT_EQ(to_utf8(d.m_result.name.GetString()), "千代田区");
      EXPECT_EQ(d.m_result.level, 0);
      screenshot(d, "std_search_address.png");
    }
  }
}

TEST(StdNavDialogs, AddressChoosingFilteringAndKeys) {
  address_fixture a;
  CSearchAddressDialog d(a.db);
  shown<CSearchAddressDialog> s(d);
  ASSERT_TRUE(s.ok);
  // Return in the area field: the first area in code order whose name
  // begins with the text.
  d.SetDlgItemText(control::cmbLevel0, u"東");
  pump(10);
  EXPECT_TRUE(d.AreaFieldReturn());
  EXPECT_EQ(to_utf8(d.CurrentArea().name.GetString()), "東部県");
  EXPECT_TRUE(d.Rows(1).empty());
  d.SetDlgItemText(control::cmbLevel0, u"とうき");
  pump(10);
  d.AreaFieldReturn();
  EXPECT_EQ(to_utf8(d.CurrentArea().code0.GetString()), "13");
  // In reading order.
  EXPECT_EQ(listed_names(d, 1),
            (std::vector<std::string>{"中央区", "千代田区", "八王子市", "港区", "無位置町"}));

  // A filter matching one municipality selects it and lists its towns.
  type(d, control::edtLevel1, u"ちよだ");
  EXPECT_EQ(listed_names(d, 1), std::vector<std::string>{"千代田区"});
  EXPECT_EQ(d.Rows(2).size(), 4u);
  EXPECT_TRUE(d.HasResult());
  // A town: the result at level 1.
  d.SelectRow(2, 2);
  EXPECT_EQ(to_utf8(d.m_result.name.GetString()), "丸の内");
  EXPECT_EQ(d.m_result.level, 1);
  EXPECT_EQ(d.Rows(3).size(), 3u);
  type(d, control::edtLevel3, u"二");
  EXPECT_EQ(listed_names(d, 3), std::vector<std::string>{"丸の内二丁目"});
  EXPECT_EQ(d.m_result.level, 2);
  // A block without a longitude opens nothing and is no result.
  type(d, control::edtLevel3, u"");
  d.SelectRow(3, 2);
  EXPECT_FALSE(d.HasResult());
  EXPECT_FALSE(enabled(d, kwin::IDOK));

  // Typing in the municipality filter empties the lower lists and filters.
  type(d, control::edtLevel2, u"ま");
  type(d, control::edtLevel1, u"区");
  EXPECT_TRUE(d.Rows(2).empty());
  EXPECT_TRUE(d.Listed(2).empty());
  EXPECT_EQ(d.GetDlgItemText(control::edtLevel2), u"");
  EXPECT_EQ(listed_names(d, 1), (std::vector<std::string>{"中央区", "千代田区", "港区"}));
}

TEST(StdNavDialogs, AddressDatabaseWithoutATable) {
  address_fixture a;
  a.db.Execute(u"DROP TABLE ADDR2");
  CSearchAddressDialog d(a.db);
  d.m_initialAddress = u"13101";
  boxes b;
  shown<CSearchAddressDialog> s(d);
  ASSERT_TRUE(s.ok);
  ASSERT_EQ(b.shown.size(), 1u);
  EXPECT_NE(u8(b.shown[0]).find("ADDR2"), std::string::npos) << u8(b.shown[0]);
  EXPECT_FALSE(d.HasResult());
  EXPECT_FALSE(enabled(d, kwin::IDOK));
  EXPECT_EQ(d.Rows(1).size(), 5u);
}

namespace {

CFavoriteList editable() {
  CFavoriteList l;
  const char16_t* names[] = {u"Home", u"River mouth & levee", u"Levee 3"};
  for (int i = 0; i < 3; ++i) {
    CKeloViewParameter v;
    v.EnableIoExtraInfo(true);
    v.m_camera.location = latlonalt((35 + i) * deg, 139.5 * deg, 6370000 + (i == 0 ? 25000000.0 : 1200.0));
    v.m_camera.tilt.value = 30 * deg;
    v.m_camera.heading.value = 15 * deg;
    v.m_camera.fovy.value = 45;
    v.m_zScale = 4;
    v.m_surfaceAlpha = 0.25f;
    v.Validate();
    l.Store(names[i], v);
  }
  l.initial = 1;
  l.modified = false;
  return l;
}

}  // namespace

TEST(StdNavDialogs, EditingFavourites) {
  CFavoriteList list = editable();
  CFavoriteEditDialog d(list, nullptr, true);
  shown<CFavoriteEditDialog> s(d);
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(d.Current(), 0);
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtName)), "Home");
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtAltitude)), "19110000");
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtTilt)), "60");
  EXPECT_EQ(u8(d.GetDlgItemText(control::edtHeading)), "15");
  EXPECT_TRUE(enabled(d, control::chkInitialLocation));
  pump(10);
  expect_position_fields(d, true);
  screenshot(d, "std_favorite_edit.png");

  // Another tab: the shown favourite is taken back with a new view's extras.
  ASSERT_TRUE(d.SelectTab(1));
  const CKeloViewParameter& first = d.List().items[0].view;
  EXPECT_EQ(first.m_camera.fovy.value, 60.0);
  EXPECT_EQ(first.m_zScale, 1);
  EXPECT_EQ(first.m_surfaceAlpha, 1.0f);
  EXPECT_EQ(first.m_camera.location.alt, 6370000 + 19110000.0);
  EXPECT_NEAR(first.m_camera.location.lat / deg, 35, 1e-6);
  EXPECT_TRUE(d.List().modified);

  // A blank name, then a taken one: refused, the tab stays.
  {
    boxes b;
    type(d, control::edtName, u"   ");
    EXPECT_FALSE(d.SelectTab(2));
    type(d, control::edtName, u"Home");
    EXPECT_FALSE(d.SelectTab(2));
    ASSERT_EQ(b.shown.size(), 2u);
    EXPECT_EQ(b.shown[0], text_of(text::noFavoriteName));
    EXPECT_EQ(u8(b.shown[1]),
              to_utf8(resources().formatString(text::isAlreadyDefined, u"Home").GetString()));
    EXPECT_EQ(d.Current(), 1);
  }
  type(d, control::edtName, u" Mouth ");
  ASSERT_TRUE(d.SelectTab(2));
  EXPECT_EQ(to_utf8(d.List().items[1].name.GetString()), "Mouth");

  // Swapping follows the initial favourite; deleting one before it keeps
  // it, deleting it leaves none.
  d.SwapTabs(2, 1);
  EXPECT_EQ(d.List().initial, 2);
  EXPECT_EQ(to_utf8(d.List().items[2].name.GetString()), "Mouth");
  {
    boxes b;
    b.answers = {IDYES};
    d.SelectTab(0);
    d.DeleteCurrent();
    EXPECT_EQ(d.List().items.size(), 2u);
    EXPECT_EQ(d.List().initial, 1);
    b.answers = {IDYES};
    d.SelectTab(1);
    d.DeleteCurrent();
    EXPECT_EQ(d.List().initial, -1);
    EXPECT_EQ(d.Current(), 0);
    // The last one, its check box ticked and its boxes showing "(none)".
    auto* check = dynamic_cast<wxCheckBox*>(kwin::window_of(d.GetDlgItem(control::chkInitialLocation)));
    ASSERT_TRUE(check);
    check->SetValue(true);
    EXPECT_EQ(d.GetDlgItemText(control::cmbDemLevel), text_of(text::none));
    b.answers = {IDYES};
    d.DeleteCurrent();
    EXPECT_EQ(d.Current(), -1);
    expect_no_favourite_shown(d);
  }
}

TEST(StdNavDialogs, FavouriteDialogWithoutFavouritesShowsEmptyFields) {
  CFavoriteList none;
  CFavoriteEditDialog d(none, nullptr, true);
  shown<CFavoriteEditDialog> s(d);
  ASSERT_TRUE(s.ok);
  // Looked at after the fields' posted set-up.
  for (const CKeloDmsInputCtrl* c : {&d.Latitude(), &d.Longitude()})
    EXPECT_TRUE(kv_gui::posted_handled(kwin::window_of(c->GetSafeHwnd()))) << "not bound or not set up";
  EXPECT_EQ(d.Current(), -1);
  expect_no_favourite_shown(d);
  screenshot(d, "std_favorite_edit_empty.png");
}

// A tab shows the name cut to fit; its tip, which the dialog gives, is the
// whole name, and the toolkit's tip follows the pointer over the tabs.
TEST(StdNavDialogs, FavouriteTabTipIsTheWholeName) {
  CFavoriteList list = editable();
  const std::u16string long_name = u"Upper river gauge beside the old wooden bridge";
  list.items[2].name = long_name.c_str();
  CFavoriteEditDialog d(list, nullptr, true);
  shown<CFavoriteEditDialog> s(d);
  ASSERT_TRUE(s.ok);
  kwin::CTabCtrl& tabs = d.Tabs();
  kwin::TCITEM label;
  label.mask = kwin::TCIF_TEXT;
  ASSERT_TRUE(tabs.GetItem(2, label));
  EXPECT_LT(label.text.size(), long_name.size());
  EXPECT_EQ(tabs.GetItemTip(2), long_name);
  // The initial favourite's mark is the label's, not the tip's.
  EXPECT_EQ(tabs.GetItemTip(1), u"River mouth & levee");
  EXPECT_EQ(tabs.GetItemTip(3), u"");

  // The pointer over a tab: the window's tip is that tab's.
  wxWindow* w = tabs.GetWxWindow();
  ASSERT_TRUE(w);
  auto move_to = [&](int index) {
    kwin::RECT r;
    ASSERT_TRUE(tabs.GetItemRect(index, r));
    wxMouseEvent e(wxEVT_MOTION);
    e.SetPosition(wxPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2));
    e.SetEventObject(w);
    w->GetEventHandler()->ProcessEvent(e);
  };
  move_to(2);
  EXPECT_EQ(w->GetToolTipText().ToStdString(wxConvUTF8), u8(long_name));
  move_to(0);
  EXPECT_EQ(w->GetToolTipText().ToStdString(wxConvUTF8), "Home");
  // A renamed favourite's tip follows at once.
  type(d, control::edtName, u"Gate");
  ASSERT_TRUE(d.SelectTab(1));
  move_to(0);
  EXPECT_EQ(w->GetToolTipText().ToStdString(wxConvUTF8), "Gate");
}

// Return and Escape typed in the area field search and restore only while
// its list is closed; with the list open they are the list's (Return takes
// the row under the cursor, Escape the row it opened with) and close it.
TEST(StdNavDialogs, AreaFieldKeysLeaveTheOpenListAlone) {
  address_fixture a;
  CSearchAddressDialog d(a.db);
  shown<CSearchAddressDialog> s(d);
  ASSERT_TRUE(s.ok);
  const kwin::HWND combo = d.GetDlgItem(control::cmbLevel0);
  const kwin::HWND field = kwin::GetComboEdit(combo);
  ASSERT_TRUE(field);
  kwin::CComboBox box;
  box.UseHandle(combo);
  // Without a window manager the keyboard follows the pointer.
  const kwin::POINT over = kwin::ClientToScreen(combo, {5, 5});
  wxUIActionSimulator sim;
  sim.MouseMove(over.x, over.y);
  kwin::SetFocus(field);
  auto until = [](const std::function<bool()>& done) {
    for (int i = 0; i < 150 && !done(); ++i) pump(20);
    return done();
  };
  ASSERT_TRUE(until([&] { return kwin::GetFocus() == field; }));

  // Closed: Return picks the first area in code order the text begins.
  d.SetDlgItemText(control::cmbLevel0, u"東");
  sim.Char(WXK_RETURN);
  ASSERT_TRUE(until([&] { return !d.CurrentArea().code0.IsEmpty(); }));
  EXPECT_EQ(to_utf8(d.CurrentArea().code0.GetString()), "12");
  EXPECT_TRUE(kwin::IsWindowVisible(d.GetSafeHwnd()));

  // Open: Return takes the next row (the second area), Escape goes back to
  // the row the list opened with (the second again).
  for (int key : {WXK_RETURN, WXK_ESCAPE}) {
    sim.Char(WXK_F4);
    ASSERT_TRUE(until([&] { return kwin::GetDroppedState(combo); })) << key;
    sim.Char(WXK_DOWN);
    sim.Char(key);
    EXPECT_TRUE(until([&] { return !kwin::GetDroppedState(combo); })) << key;
    // What the key posted has run: the dialog would be closing by then.
    EXPECT_TRUE(kv_gui::posted_handled(kwin::window_of(combo)) && kv_gui::posted_handled(d.GetWxWindow())) << key;
    EXPECT_EQ(box.GetCurSel(), 1) << key;
    EXPECT_TRUE(kwin::IsWindowVisible(d.GetSafeHwnd())) << key;
    if (key == WXK_RETURN) { EXPECT_EQ(to_utf8(d.CurrentArea().code0.GetString()), "13"); }
  }
  // Return reaching the dialog from the field while the list is open does
  // not search for the typed text.
  const CKeloString before = d.CurrentArea().code0;
  ASSERT_NE(to_utf8(before.GetString()), "12");
  d.SetDlgItemText(control::cmbLevel0, u"東");
  kwin::ShowDropDown(combo, true);
  ASSERT_TRUE(kwin::GetDroppedState(combo));
  EXPECT_EQ(kwin::GetFocus(), field);
  wxKeyEvent e(wxEVT_CHAR_HOOK);
  e.m_keyCode = WXK_RETURN;
  e.SetEventObject(d.GetWxWindow());
  d.GetWxWindow()->ProcessWindowEvent(e);
  EXPECT_EQ(d.CurrentArea().code0, before);
  kwin::ShowDropDown(combo, false);
}

}  // namespace std_nav_gui_test
