// Balloons on the screen: one of each kind (styled text, description, data
// table, attached files) opens inside the work area beside its anchor with
// its pointer, from a page in the document's private folder; links go to
// the handler, then to the shell for the addresses it accepts; closing
// deletes the page and the document's end deletes the folder. Each kind is
// compared with its reference picture as the screen shows it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "draw/fake/recording_view3d.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/scope_end.h"
#include "platform/ui/canvas.h"
#include "platform/ui/shell_open.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/tests/scripted_dialogs.h"

namespace kml_balloon_gui_test {

using namespace Kelo;
using namespace Kelo::KML;

const char* const kBalloons =
    "<kml><Document>"
    "<Style id='styled'><BalloonStyle><bgColor>ffe0f0ff</bgColor><textColor>ff402000</textColor>"
    "<text><![CDATA[<h3>$[name]</h3><p>Depth <b>$[depth]</b> m at <i>$[Snippet]</i></p>"
    "<p><a href='http://example.org/gauge'>gauge page</a></p><script>alert(1)</script>]]></text>"
    "</BalloonStyle></Style>"
    "<Placemark><name>Styled gauge</name><Snippet>the bridge</Snippet><styleUrl>#styled</styleUrl>"
    "<ExtendedData><Data name='depth'><value>2.45</value></Data></ExtendedData>"
    "<Point><coordinates>1,1</coordinates></Point></Placemark>"
    "<Placemark><name>Described</name><description>Flooded road, see https://example.org/roads for "
    "detours.\nReported at 10:40.</description><Point><coordinates>2,2</coordinates></Point></Placemark>"
    "<Placemark><name>Data table</name><ExtendedData>"
    "<Data name='river'><displayName>River</displayName><value>Tama</value></Data>"
    "<Data name='level'><displayName>Level (m)</displayName><value>4.2</value></Data>"
    "<Data name='alert'><value>warning</value></Data></ExtendedData>"
    "<Point><coordinates>3,3</coordinates></Point></Placemark>"
    "<Placemark><name>Attached files</name>"
    "<ExtendedData xmlns:Tarvel-Embeded='urn:tarvel'>"
    "<Tarvel-Embeded:path>/srv/flood/area.kml</Tarvel-Embeded:path>"
    "<Tarvel-Embeded:path>/srv/flood/report.pdf</Tarvel-Embeded:path>"
    "</ExtendedData><Point><coordinates>4,4</coordinates></Point></Placemark>"
    "</Document></kml>";

class recording_handler : public KMLFileHandler {
 public:
  bool OnKmlLink(const char16_t* url) override {
    const std::string u = to_utf8(url);
    links.push_back(u);
    return u.size() > 4 && u.substr(u.size() - 4) == ".kml";
  }
  std::vector<std::string> links;
};

bool is_file(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

#define KML_BALLOON_GOLDEN KELO_GUI_TEST_DATA "/../../../../gis/kml/tests/gui/golden"

// The window as the X server shows it (ImageMagick's import), onto a canvas
// for the comparison.
std::unique_ptr<kwin::image_canvas> grab(wxWindow* w) {
  w->Raise();
  w->Refresh();
  w->Update();
  kv_gui::pump(300);
  const wxRect r = w->GetScreenRect();
  if (r.width <= 0 || r.height <= 0) return nullptr;
  // Named apart: the same test of another build may run at the same time.
  const std::string scratch = ::testing::TempDir() + "balloon_grab-" + std::to_string(::getpid()) + ".png";
  const std::string command = "import -window root -crop " + std::to_string(r.width) + "x" + std::to_string(r.height) +
                              "+" + std::to_string(r.x) + "+" + std::to_string(r.y) + " +repage '" + scratch + "'";
  if (std::system(command.c_str()) != 0) return nullptr;
  auto out = kv_test::load_png_canvas(scratch);
  std::remove(scratch.c_str());
  if (!out || out->width() != r.width || out->height() != r.height) return nullptr;
  return out;
}

class KmlBalloonGui : public ::testing::Test {
 protected:
  void SetUp() override {
    frame = new wxFrame(nullptr, wxID_ANY, "map view", wxPoint(40, 40), wxSize(640, 480));
    view = new wxPanel(frame);
    view->SetBackgroundColour(wxColour(200, 220, 200));
    frame->Show();
    kv_gui::pump(30);
    kml = new Kml;
    xbuffer bytes;
    bytes.append(kBalloons, std::strlen(kBalloons));
    ASSERT_TRUE(kml->load_bytes(bytes, pathname(u"balloons.kml"), nullptr));
    intrusive_ptr<view3d> none;
    kml->create_shape(none);
    // Balloon styles apply as for a view.
    auto* doc = dynamic_cast<Document*>(kml->feature().get());
    ASSERT_TRUE(doc);
    for (const auto& child : doc->children) features.push_back(child.get());
    CShapeParams params(&kml->compound(), nullptr, intrusive_ptr<view3d>(&styles_view), nullptr);
    kml->feature()->update_style(params);
    kml->feature()->create_shape(params);
  }
  void TearDown() override {
    kml = nullptr;
    frame->Destroy();
    kv_gui::pump(20);
  }

  kwin::HWND hwnd() const { return kwin::handle_of(view); }

  // Outlives the document's drawables.
  draw::recording_view3d styles_view;
  wxFrame* frame = nullptr;
  wxPanel* view = nullptr;
  intrusive_ptr<Kml> kml;
  std::vector<const Feature*> features;
};


TEST_F(KmlBalloonGui, EachKindOpensInsideTheWorkAreaBesideItsAnchor) {
  kv_test::scripted_dialogs boxes;
  const char* names[] = {"styled", "description", "data_table", "attached_files"};
  const wxRect area = wxDisplay(0u).GetClientArea();
  ASSERT_EQ(features.size(), 4u);
  std::string folder;
  for (size_t i = 0; i < features.size(); ++i) {
    const kwin::POINT at{150 + int(i) * 100, 300};
    kml->show_balloon(hwnd(), at, true, features[i], nullptr);
    CBalloonDialog* balloon = kml->balloon_window();
    ASSERT_TRUE(balloon && balloon->HasWindow()) << names[i];
    kv_gui::pump(150);
    const kwin::RECT r = balloon->WindowRect();
    EXPECT_GE(r.left, area.x) << names[i];
    EXPECT_GE(r.top, area.y) << names[i];
    EXPECT_LE(r.right, area.x + area.width) << names[i];
    EXPECT_LE(r.bottom, area.y + area.height) << names[i];
    EXPECT_GE(r.right - r.left, 216) << names[i];
    std::array<kwin::POINT, 3> foot;
    ASSERT_TRUE(balloon->FootPoints(foot)) << names[i];
    EXPECT_EQ(foot[2], kwin::ClientToScreen(hwnd(), at)) << names[i];
    // The page lies in the document's private folder.
    const std::string page = balloon->PageFile().native();
    EXPECT_TRUE(is_file(page)) << page;
    folder = kml->balloon_folder().native();
    EXPECT_EQ(page.rfind(folder, 0), 0u) << page;
    struct stat st;
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // The next balloon replaces this one and its page.
    if (i + 1 < features.size()) {
      kml->show_balloon(hwnd(), at, true, features[i + 1], nullptr);
      EXPECT_FALSE(is_file(page));
    }
    kml->hide_balloon();
    wxTheApp->ProcessIdle();
    kv_gui::pump(150);
  }
  EXPECT_TRUE(boxes.boxes.empty());
  kml->hide_balloon();
  EXPECT_FALSE(kml->balloon_window()->HasWindow());
  kml = nullptr;
  struct stat st;
  EXPECT_NE(stat(folder.c_str(), &st), 0) << "the folder goes with the document";
}

// One balloon of each kind as drawn: frame, header with its close box, the
// page in the style's colours (the script of the styled text shows nothing).
class KmlBalloonPicture : public KmlBalloonGui, public ::testing::WithParamInterface<std::pair<size_t, const char*>> {};

TEST_P(KmlBalloonPicture, AsDrawn) {
  kv_test::scripted_dialogs boxes;
  const auto [index, name] = GetParam();
  ASSERT_GT(features.size(), index);
  kml->show_balloon(hwnd(), kwin::POINT{200, 300}, true, features[index], nullptr);
  CBalloonDialog* balloon = kml->balloon_window();
  ASSERT_TRUE(balloon && balloon->HasWindow());
  kv_gui::pump(150);
  const std::unique_ptr<kwin::image_canvas> shot = grab(balloon->Window());
  ASSERT_TRUE(shot);
  EXPECT_TRUE(kv_test::matches_golden(*shot, KML_BALLOON_GOLDEN, std::string("balloon_") + name, 8, 0.01));
  kml->hide_balloon();
  EXPECT_TRUE(boxes.boxes.empty());
}

INSTANTIATE_TEST_SUITE_P(Kinds, KmlBalloonPicture,
                         ::testing::Values(std::make_pair(size_t(0), "styled"), std::make_pair(size_t(1), "description"),
                                           std::make_pair(size_t(2), "data_table"),
                                           std::make_pair(size_t(3), "attached_files")),
                         [](const auto& info) { return std::string(info.param.second); });

TEST_F(KmlBalloonGui, CentredBalloonHasNoPointer) {
  kml->show_balloon(hwnd(), kwin::POINT{5, 5}, false, features[1], nullptr);
  CBalloonDialog* balloon = kml->balloon_window();
  ASSERT_TRUE(balloon && balloon->HasWindow());
  std::array<kwin::POINT, 3> foot;
  EXPECT_FALSE(balloon->FootPoints(foot));
}

TEST_F(KmlBalloonGui, LinksGoToTheHandlerThenTheShell) {
  kv_test::scripted_dialogs boxes;
  std::vector<std::string> opened;
  shell_launcher old = set_shell_launcher([&](const std::string& target) {
    opened.push_back(target);
    return true;
  });
  kelo_test::at_scope_end restore_launcher([&old] { set_shell_launcher(std::move(old)); });
  recording_handler handler;
  kml->show_balloon(hwnd(), kwin::POINT{200, 300}, true, features[0], &handler);
  CBalloonDialog* balloon = kml->balloon_window();
  ASSERT_TRUE(balloon && balloon->HasWindow());
  balloon->OnLink(u"file:///srv/flood/area.kml");
  balloon->OnLink(u"http://example.org/gauge");
  balloon->OnLink(u"mailto:desk@example.org");
  balloon->OnLink(u"javascript:alert(1)");
  restore_launcher.now();
  EXPECT_EQ(handler.links, (std::vector<std::string>{"file:///srv/flood/area.kml", "http://example.org/gauge",
                                                     "mailto:desk@example.org", "javascript:alert(1)"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org/gauge", "mailto:desk@example.org"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(to_utf8(boxes.boxes[0].text).rfind("javascript:alert(1)\n", 0), 0u) << to_utf8(boxes.boxes[0].text);
  EXPECT_TRUE(balloon->HasWindow());
}

namespace {

// Keys typed into the popup menu, again every half second: keys that come
// before the menu is up are lost, and a loaded machine may be slow to show it.
class menu_keys : public wxTimer {
 public:
  explicit menu_keys(std::vector<int> keys) : m_keys(std::move(keys)) { Start(500); }
  ~menu_keys() override { Stop(); }
  void Notify() override {
    wxUIActionSimulator sim;
    for (int key : m_keys) {
      sim.Char(key);
      wxMilliSleep(30);
    }
  }

 private:
  std::vector<int> m_keys;
};

}  // namespace

TEST_F(KmlBalloonGui, SelectFeatureAsksOnlyWhenSeveralAreHit) {
  std::set<const void*> none, one{features[1]}, several{features[0], features[2], features[3]};
  EXPECT_EQ(kml->select_feature(hwnd(), {100, 100}, none), nullptr);
  EXPECT_EQ(kml->select_feature(hwnd(), {100, 100}, one), features[1]);
  // Identities that are no placemark of this document are not offered.
  intrusive_ptr<Kml> other(new Kml);
  EXPECT_TRUE(other->hit_placemarks(several).empty());
  EXPECT_EQ(other->select_feature(hwnd(), {100, 100}, several), nullptr);

  // The menu lists the hit placemarks by name in the set's order, an
  // unnamed one as "noname".
  const char* two = "<kml><Document><Placemark><name>Weir</name></Placemark><Placemark/></Document></kml>";
  xbuffer bytes;
  bytes.append(two, std::strlen(two));
  ASSERT_TRUE(other->load_bytes(bytes, pathname(u"two.kml"), nullptr));
  const auto* doc = dynamic_cast<const Document*>(other->feature().get());
  ASSERT_TRUE(doc && doc->children.size() == 2);
  const std::set<const void*> both{doc->children[0].get(), doc->children[1].get()};
  const auto listed = other->hit_placemarks(both);
  ASSERT_EQ(listed.size(), 2u);
  for (const auto& [name, placemark] : listed)
    EXPECT_EQ(to_utf8(name), placemark == doc->children[0].get() ? "Weir" : "noname");
  EXPECT_EQ(static_cast<const void*>(listed[0].second), *both.begin());

  // Down twice and Return take the second entry; Escape takes none.
  {
    menu_keys keys({WXK_DOWN, WXK_DOWN, WXK_RETURN});
    EXPECT_EQ(other->select_feature(hwnd(), {100, 100}, both), listed[1].second);
  }
  // A slow machine may have typed the keys once more while the menu closed:
  // they go to the window now, not into the next menu.
  kv_gui::pump(600);
  {
    menu_keys keys({WXK_ESCAPE});
    EXPECT_EQ(other->select_feature(hwnd(), {100, 100}, both), nullptr);
  }
}

}  // namespace kml_balloon_gui_test
