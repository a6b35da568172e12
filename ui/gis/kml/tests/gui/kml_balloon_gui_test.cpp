// Balloons on the screen: one of each kind (styled text, description, data
// table, attached files) opens inside the work area beside its anchor with
// its pointer, from a page in the document's private folder; links go to
// the handler, then to the shell for the addresses it accepts; closing
// deletes the page and the document's end deletes the folder. Each balloon
// is photographed into KELO_BALLOON_SHOTS when that folder is set.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "draw/fake/recording_view3d.h"
#include "kernel/foundation/kelo_string.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/shell_open.h"
#include "ui/gis/kml/kml_balloon_window.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/tests/scripted_dialogs.h"

using namespace Kelo;
using namespace Kelo::KML;

namespace {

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

void photograph(wxWindow* w, const std::string& name) {
  const char* dir = std::getenv("KELO_BALLOON_SHOTS");
  if (!dir || !*dir) return;
  w->Raise();
  w->Update();
  kv_gui::pump(200);
  const wxRect r = w->GetScreenRect();
  wxBitmap shot(r.width, r.height);
  wxMemoryDC mem(shot);
  wxScreenDC screen;
  mem.Blit(0, 0, r.width, r.height, &screen, r.x, r.y);
  mem.SelectObject(wxNullBitmap);
  shot.SaveFile(wxString(std::string(dir) + "/" + name + ".png"), wxBITMAP_TYPE_PNG);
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
    CShapeParams params(&kml->compound(), nullptr, intrusive_ptr<view3d>(new draw::recording_view3d), nullptr);
    kml->feature()->update_style(params);
    kml->feature()->create_shape(params);
  }
  void TearDown() override {
    kml = nullptr;
    frame->Destroy();
    kv_gui::pump(20);
  }

  kwin::HWND hwnd() const { return kwin::handle_of(view); }

  wxFrame* frame = nullptr;
  wxPanel* view = nullptr;
  intrusive_ptr<Kml> kml;
  std::vector<const Feature*> features;
};

}  // namespace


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
    photograph(balloon->Window(), std::string("balloon_") + names[i]);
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
  recording_handler handler;
  kml->show_balloon(hwnd(), kwin::POINT{200, 300}, true, features[0], &handler);
  CBalloonDialog* balloon = kml->balloon_window();
  ASSERT_TRUE(balloon && balloon->HasWindow());
  balloon->OnLink(u"file:///srv/flood/area.kml");
  balloon->OnLink(u"http://example.org/gauge");
  balloon->OnLink(u"mailto:desk@example.org");
  balloon->OnLink(u"javascript:alert(1)");
  set_shell_launcher(std::move(old));
  EXPECT_EQ(handler.links, (std::vector<std::string>{"file:///srv/flood/area.kml", "http://example.org/gauge",
                                                     "mailto:desk@example.org", "javascript:alert(1)"}));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://example.org/gauge", "mailto:desk@example.org"}));
  ASSERT_EQ(boxes.boxes.size(), 1u);
  EXPECT_EQ(to_utf8(boxes.boxes[0].text).rfind("javascript:alert(1)\n", 0), 0u) << to_utf8(boxes.boxes[0].text);
  EXPECT_TRUE(balloon->HasWindow());
}
