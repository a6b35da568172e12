// Saving KML from the shape manager, checked with outside readers: Save As
// writes a KMZ whose first entry is doc.kml (unzip) that GDAL reads with our
// names and positions (ogrinfo); the folders' open state follows the tree
// and the attached-file element keeps its namespace (xmllint). Deleting and
// the questions before it, new folders, and the coordinate system offered
// for a layer without one.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <deque>
#include <memory>

#include "plugins/std/std_commands.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/tests/std_shape_support.h"
#include "ui/gis/kml/kml_extended_data.h"

namespace std_shape_save_test {

using namespace Kelo;
using std_test::message_boxes;
using std_test::shape_fixture;
namespace cmd = std_plugin::cmd;

namespace {

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }

// The standard output of a shell command.
std::string run(const std::string& command) {
  std::string out;
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
  if (!pipe) return out;
  std::array<char, 4096> buffer;
  while (std::size_t n = std::fread(buffer.data(), 1, buffer.size(), pipe.get())) out.append(buffer.data(), n);
  return out;
}

// An XPath over the KMZ's document entry, names matched without namespace.
std::string xpath(const std::string& kmz, const std::string& path) {
  std::string out = run("unzip -p '" + kmz + "' doc.kml | xmllint --xpath \"" + path + "\" - 2>/dev/null");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

const std::string rivers = std_test::kml_text("Rivers", {{"Gauge A", {139.5, 35.25}}, {"Gauge B", {139.75, 35.5}}});

CKeloTreeItem child_named(CKeloTreeCtrl& tree, const CKeloTreeItem& parent, const std::string& name) {
  for (CKeloTreeItem c = parent.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    if (to_utf8(CKeloString(tree.GetItemText(c.TreeItem()).c_str()).GetString()) == name) return c;
  return {};
}

}  // namespace

TEST(ShapeManagerSave, SaveAsWritesAKmzThatOtherToolsRead) {
  shape_fixture f;
  auto& m = f.shapes();
  const auto doc = m.AddKml(f.write("rivers.kml", rivers).string(), true);
  ASSERT_TRUE(doc);
  CKeloTreeCtrl& tree = f.tree_ctrl();
  const CKeloTreeItem top = m.KmlItem(doc);
  const CKeloTreeItem marks = child_named(tree, top, "Marks");
  ASSERT_TRUE(marks);
  top.Expand();
  marks.Collapse();
  top.Select();
  // The chosen name lacks the extension: the dialog's rule adds ".kmz".
  f.chosen_files = {{f.tree.path("out")}};
  ASSERT_TRUE(m.OnCmdMsg(cmd::id(cmd::kmlSaveAs), 0));
  ASSERT_EQ(f.file_requests.size(), 1u);
  EXPECT_FALSE(f.file_requests[0].open);
  EXPECT_EQ(std::u16string(f.file_requests[0].default_ext), u"kmz");
  EXPECT_EQ(u8(f.file_requests[0].initial_name), f.tree.at("rivers.kml"));
  EXPECT_EQ(f.file_requests[0].folder, &f.module->settings()->kmlFolder) << "starts in the KML folder setting";
  const std::string kmz = f.tree.at("out.kmz");
  EXPECT_EQ(to_utf8(doc->filename().c_str()), kmz);
  EXPECT_FALSE(doc->is_modified());
  // unzip: doc.kml is the first entry.
  const std::string listing = run("unzip -Z1 '" + kmz + "'");
  EXPECT_EQ(listing.substr(0, listing.find('\n')), "doc.kml") << listing;
  // ogrinfo: the names and positions we hold.
  const std::string info = run("ogrinfo -ro -al '/vsizip/" + kmz + "/doc.kml' 2>&1");
  EXPECT_TRUE(contains(info, "Name (String) = Gauge A")) << info;
  EXPECT_TRUE(contains(info, "POINT Z (139.5 35.25 0)")) << info;
  EXPECT_TRUE(contains(info, "Name (String) = Gauge B")) << info;
  EXPECT_TRUE(contains(info, "POINT Z (139.75 35.5 0)")) << info;
  // xmllint: the document is open, the collapsed folder is not.
  EXPECT_EQ(xpath(kmz, "string(//*[local-name()='Document']/*[local-name()='open'])"), "1");
  EXPECT_EQ(xpath(kmz, "count(//*[local-name()='Folder']/*[local-name()='open' and .='1'])"), "0");
  // Expanded and saved again (to the path it has now): the folder is open.
  marks.Expand();
  marks.Select();
  ASSERT_TRUE(m.OnCmdMsg(cmd::id(cmd::kmlSave), 0));
  EXPECT_EQ(f.file_requests.size(), 1u) << "a document with a path saves without a dialog";
  EXPECT_EQ(xpath(kmz, "string(//*[local-name()='Folder']/*[local-name()='open'])"), "1");
}

// Save As keeps the extension of the name chosen and writes what it names;
// a name without one gets ".kmz". What is written is read back by outside
// tools as the format its name says.
TEST(ShapeManagerSave, SaveAsWritesTheFormatTheNameSays) {
  struct row {
    const char* chosen;
    const char* written;
    bool zip;
  } rows[] = {
      {"edited.kml", "edited.kml", false},
      {"edited.kmz", "edited.kmz", true},
      {"edited", "edited.kmz", true},
      {"EDITED.KML", "EDITED.KML", false},  // the extension's case does not matter
  };
  for (const row& r : rows) {
    shape_fixture f;
    auto& m = f.shapes();
    const auto doc = m.AddKml(f.write("rivers.kml", rivers).string(), true);
    ASSERT_TRUE(doc);
    m.KmlItem(doc).Select();
    f.chosen_files = {{f.tree.path(r.chosen)}};
    ASSERT_TRUE(m.OnCmdMsg(cmd::id(cmd::kmlSaveAs), 0));
    const std::string file = f.tree.at(r.written);
    EXPECT_EQ(to_utf8(doc->filename().c_str()), file) << r.chosen;
    EXPECT_EQ(run("ls '" + f.tree.at("") + "' | grep -ci edited"), "1\n") << r.chosen << ": one file written";
    EXPECT_EQ(run("unzip -Z1 '" + file + "' 2>/dev/null"), r.zip ? "doc.kml\n" : "") << r.chosen;
    const std::string info = run("ogrinfo -ro -al '" + std::string(r.zip ? "/vsizip/" + file + "/doc.kml" : file) + "' 2>&1");
    EXPECT_TRUE(contains(info, "POINT Z (139.75 35.5 0)")) << r.chosen << "\n" << info;
  }
}

TEST(ShapeManagerSave, DocumentsWithoutALocalPathGoToSaveAs) {
  shape_fixture f;
  auto& m = f.shapes();
  const auto fresh = m.NewKml();
  const auto web = m.AddKml(f.write("w.kml", rivers).string(), true);
  ASSERT_TRUE(fresh && web);
  web->set_filename(pathname(u"https://example.org/data/w.kmz"));
  // Save As offers the document's name, or the web file's, as a KMZ.
  for (const auto& doc : {fresh, web}) {
    f.file_requests.clear();
    EXPECT_FALSE(m.SaveKml(doc)) << "cancelled";
    ASSERT_EQ(f.file_requests.size(), 1u);
    EXPECT_FALSE(f.file_requests[0].open);
    EXPECT_EQ(u8(f.file_requests[0].initial_name), doc == fresh ? u8(fresh->root_name()) + ".kmz" : "w.kmz");
  }
  const struct {
    const char16_t* path;
    const char16_t* name;
    const char* offered;
  } names[] = {
      {u"", u"Flood plan", "Flood plan.kmz"},
      {u"", u"a/b: c?", "a_b_ c_.kmz"},        // characters no file name holds
      {u"", u"  ..  ", ""},                    // nothing left to offer
      {u"file:///tmp/x.kml", u"X", "/tmp/x.kml"},
      {u"https://example.org/d/r.kml?v=2", u"X", "r.kmz"},
      {u"https://example.org/", u"River", "River.kmz"},  // no file name in the address
  };
  for (const auto& n : names)
    EXPECT_EQ(u8(std_plugin::SaveAsName(n.path, n.name)), n.offered) << u8(CKeloString(n.path)) << " " << u8(CKeloString(n.name));
  // A failed save keeps the path and the modified flag, and the close is refused.
  web->set_filename(f.tree.path("no-such-folder/w.kml"));
  web->modify(true);
  message_boxes::answers = {IDYES};
  EXPECT_FALSE(m.QueryClose());
  EXPECT_TRUE(web->is_modified());
  EXPECT_EQ(to_utf8(web->filename().c_str()), f.tree.at("no-such-folder/w.kml"));
  EXPECT_EQ(message_boxes::shown.back().style, unsigned(MB_ICONEXCLAMATION));
}

TEST(ShapeManagerSave, AttachedFilesSurviveASaveAndReload) {
  shape_fixture f;
  auto& m = f.shapes();
  const pathname path = f.write("att.kml", rivers);
  auto doc = m.AddKml(path.string(), true);
  ASSERT_TRUE(doc);
  auto& folder = static_cast<KML::Container&>(*static_cast<KML::Container&>(*doc->feature()).children[0]);
  KML::Feature& gauge = *folder.children[0];
  std_plugin::CStdShapeMgr::SetEmbeddedFiles(gauge, {pathname(u"/srv/flood/report.pdf"), pathname(u"/srv/a b.txt")});
  ASSERT_EQ(gauge.extended_data.size(), 1u);
  // Setting again replaces the entries rather than adding to them.
  std_plugin::CStdShapeMgr::SetEmbeddedFiles(gauge, {pathname(u"/srv/flood/report.pdf"), pathname(u"/srv/a b.txt")});
  ASSERT_EQ(gauge.extended_data.size(), 1u);
  doc->modify(true);
  ASSERT_TRUE(m.SaveKml(doc));
  const std::string file = f.tree.at("att.kml");
  const std::string query =
      "xmllint --xpath \"//*[local-name()='path' and namespace-uri()='" + to_utf8(std_plugin::embedded_files_namespace) +
      "']/text()\" '" + file + "' 2>&1";
  EXPECT_EQ(run(query), "/srv/flood/report.pdf\n/srv/a b.txt\n");
  // Loaded again (the same path replaces the document): two entries.
  doc = m.AddKml(path.string(), true);
  ASSERT_TRUE(doc);
  auto& again = static_cast<KML::Container&>(*static_cast<KML::Container&>(*doc->feature()).children[0]);
  ASSERT_EQ(again.children[0]->extended_data.size(), 1u);
  const auto& custom = again.children[0]->extended_data[0]->custom_data;
  ASSERT_EQ(custom.size(), 2u);
  EXPECT_EQ(u8(custom[1]->value), "/srv/a b.txt");
  // No files: the element and the emptied extended data go.
  std_plugin::CStdShapeMgr::SetEmbeddedFiles(*again.children[0], {});
  EXPECT_TRUE(again.children[0]->extended_data.empty());
}

TEST(ShapeManagerSave, DeletingAsksAndHonoursTheSaveQuestion) {
  shape_fixture f;
  auto& m = f.shapes();
  const auto doc = m.AddKml(f.write("d.kml", rivers).string(), true);
  ASSERT_TRUE(doc);
  m.SetChanged(false);
  CKeloTreeCtrl& tree = f.tree_ctrl();
  const CKeloTreeItem marks = child_named(tree, m.KmlItem(doc), "Marks");
  marks.Expand();
  // A placemark: one question; No keeps it.
  child_named(tree, marks, "Gauge A").Select();
  message_boxes::answers = {IDNO};
  m.OnCmdMsg(cmd::id(cmd::kmlDelete), 0);
  EXPECT_EQ(message_boxes::shown.back().text, "Do you want to remove \"Gauge A\"?");
  EXPECT_EQ(message_boxes::shown.back().style, unsigned(MB_YESNO | MB_ICONQUESTION));
  EXPECT_EQ(std_test::child_texts(tree, marks), (std::vector<std::string>{"Gauge A", "Gauge B"}));
  // Yes: gone from the folder and the tree, the document is modified.
  child_named(tree, marks, "Gauge A").Select();
  message_boxes::answers = {IDYES};
  m.OnCmdMsg(cmd::id(cmd::kmlDelete), 0);
  const CKeloTreeItem marksAgain = child_named(tree, m.KmlItem(doc), "Marks");
  EXPECT_EQ(std_test::child_texts(tree, marksAgain), std::vector<std::string>{"Gauge B"});
  EXPECT_EQ(static_cast<KML::Container&>(*static_cast<KML::Container&>(*doc->feature()).children[0]).children.size(),
            1u);
  EXPECT_TRUE(doc->is_modified());
  EXPECT_TRUE(m.GetChanged());
  // The document's root: the delete question, then the save question; Cancel keeps it.
  m.KmlItem(doc).Select();
  message_boxes::shown.clear();
  message_boxes::answers = {IDYES, IDCANCEL};
  m.OnCmdMsg(cmd::id(cmd::kmlDelete), 0);
  ASSERT_EQ(message_boxes::shown.size(), 2u);
  EXPECT_EQ(message_boxes::shown[0].text, "Do you want to remove \"Rivers\"?");
  EXPECT_EQ(message_boxes::shown[1].text, "Do you want to save the changes to \"Rivers\"?");
  EXPECT_EQ(m.kml_list().size(), 1u);
  // No: it goes without saving.
  message_boxes::answers = {IDYES, IDNO};
  m.OnCmdMsg(cmd::id(cmd::kmlDelete), 0);
  EXPECT_TRUE(m.kml_list().empty());
  EXPECT_TRUE(std_test::child_texts(tree, m.pane().kml_root()).empty());
  EXPECT_TRUE(contains(run("cat '" + f.tree.at("d.kml") + "'"), "Gauge A")) << "not saved";
}

namespace {

// Items of every kind the compound holds under the identity.
std::size_t drawn_under(const gls_compound& c, const void* key) {
  std::size_t n = 0;
  const auto count = [&](const auto& items) {
    for (const auto& i : items) n += i.style.key == key ? 1 : 0;
  };
  count(c.polylines());
  count(c.polygons());
  count(c.icons());
  count(c.texts());
  return n;
}

// Whether any item of the tree below the item shows the data.
bool tree_shows(const CKeloTreeItem& item, const CKeloPropertyItemImpl* data) {
  for (CKeloTreeItem c = item.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    if (c.GetRawItemPtr() == data || tree_shows(c, data)) return true;
  return false;
}

}  // namespace

TEST(ShapeManagerSave, DeletingAPlacemarkTakesItFromTheDocumentTheTreeAndTheDrawables) {
  shape_fixture f;
  auto& m = f.shapes();
  const std::string text =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kml xmlns=\"http://www.opengis.net/kml/2.2\"><Document>"
      "<name>Rivers</name><Folder><name>Marks</name>"
      "<Placemark><name>Gauge A</name><Point><coordinates>139.5,35.25</coordinates></Point></Placemark>"
      "<Placemark><name>Reach</name><LineString><coordinates>139.5,35.25 139.75,35.5</coordinates></LineString>"
      "</Placemark>"
      "<Placemark><name>Gauge B</name><Point><coordinates>139.75,35.5</coordinates></Point></Placemark>"
      "</Folder></Document></kml>\n";
  const auto doc = m.AddKml(f.write("d.kml", text).string(), true);
  ASSERT_TRUE(doc);
  m.SetChanged(false);
  auto& marks = static_cast<KML::Container&>(*static_cast<KML::Container&>(*doc->feature()).children[0]);
  ASSERT_EQ(marks.children.size(), 3u);
  // Held here so that no later object takes its address.
  const intrusive_ptr<KML::Feature> a = marks.children[0], reach = marks.children[1], b = marks.children[2];
  const gls_compound& drawn = doc->compound();
  ASSERT_GT(drawn_under(drawn, a.get()), 0u);
  const std::size_t reachItems = drawn_under(drawn, reach.get()), bItems = drawn_under(drawn, b.get());
  ASSERT_EQ(reachItems, 1u);
  ASSERT_GT(bItems, 0u);
  // Where A's label stands the line starts too: A is hit there first.
  gls_hittest_info at_a;
  for (const auto& t : drawn.texts())
    if (t.style.key == a.get()) at_a.position = latlon(t.position.lat, t.position.lon);
  at_a.tolerance = 1e-9;
  ASSERT_EQ(drawn.hittest(at_a), a.get());

  CKeloTreeCtrl& tree = f.tree_ctrl();
  const CKeloTreeItem marksItem = child_named(tree, m.KmlItem(doc), "Marks");
  marksItem.Expand();
  child_named(tree, marksItem, "Gauge A").Select();
  message_boxes::answers = {IDYES};
  EXPECT_TRUE(m.OnCmdMsg(cmd::id(cmd::kmlDelete), 0));
  EXPECT_EQ(message_boxes::shown.back().text, "Do you want to remove \"Gauge A\"?");

  // The document: the other two stay in order; saved, only they are written.
  ASSERT_EQ(marks.children.size(), 2u);
  EXPECT_EQ(marks.children[0], reach);
  EXPECT_EQ(marks.children[1], b);
  EXPECT_TRUE(doc->is_modified());
  EXPECT_TRUE(m.GetChanged());
  // The tree: no item anywhere shows it.
  EXPECT_EQ(std_test::child_texts(tree, child_named(tree, m.KmlItem(doc), "Marks")),
            (std::vector<std::string>{"Reach", "Gauge B"}));
  EXPECT_FALSE(tree_shows(m.pane().kml_root(), a.get()));
  EXPECT_TRUE(tree_shows(m.pane().kml_root(), b.get()));
  // The drawables: none of its own left, the others' kept; the line is hit
  // where its label stood.
  EXPECT_EQ(drawn_under(drawn, a.get()), 0u);
  EXPECT_EQ(drawn_under(drawn, reach.get()), reachItems);
  EXPECT_EQ(drawn_under(drawn, b.get()), bItems);
  EXPECT_EQ(drawn.hittest(at_a), reach.get());
  const std::string kmz = f.tree.at("after.kmz");
  ASSERT_TRUE(doc->save(pathname(from_utf8(kmz)), nullptr, u"doc.kml"));
  EXPECT_EQ(xpath(kmz, "//*[local-name()='Placemark']/*[local-name()='name']/text()"), "Reach\nGauge B");
}

TEST(ShapeManagerSave, DeleteAllCommandsAskFirst) {
  shape_fixture f;
  auto& m = f.shapes();
  m.AddKml(f.write("a.kml", rivers).string(), true);
  m.AddShape(f.copy_set("lux", "lux"), true);
  struct row {
    unsigned command;
    std::string question;
    std::function<std::size_t()> count;
  } rows[] = {
      {cmd::kmlDeleteAll, "Do you want to close all KML documents?", [&] { return m.kml_list().size(); }},
      {cmd::shpDeleteAll, "Do you want to close all Shapefiles?", [&] { return m.shape_list().size(); }},
  };
  for (const row& r : rows) {
    message_boxes::answers = {IDNO};
    m.OnCmdMsg(cmd::id(r.command), 0);
    EXPECT_EQ(message_boxes::shown.back().text, r.question);
    EXPECT_EQ(r.count(), 1u);
    message_boxes::answers = {IDYES};
    m.OnCmdMsg(cmd::id(r.command), 0);
    EXPECT_EQ(r.count(), 0u);
  }
  EXPECT_TRUE(std_test::child_texts(f.tree_ctrl(), m.pane().shp_root()).empty());
}

// Closing all KML asks, after its own question, about each changed
// document as closing one does; Cancel keeps every document.
TEST(ShapeManagerSave, ClosingAllKmlAsksAboutEachChangedDocument) {
  const std::string ask_a = "Do you want to save the changes to \"Rivers A\"?",
                    ask_c = "Do you want to save the changes to \"Rivers C\"?";
  struct row {
    const char* edge;
    std::deque<int> answers;
    std::vector<std::string> asked;  // after the close-all question
    bool saved_a, saved_c;
    std::size_t left;
  } rows[] = {
      {"No to closing: nothing asked, all kept", {IDNO}, {}, false, false, 3},
      {"Yes to both: both saved, all closed", {IDYES, IDYES, IDYES}, {ask_a, ask_c}, true, true, 0},
      {"No to both: none saved, all closed", {IDYES, IDNO, IDNO}, {ask_a, ask_c}, false, false, 0},
      {"Cancel on the second: the first saved, all kept", {IDYES, IDYES, IDCANCEL}, {ask_a, ask_c}, true, false, 3},
  };
  for (const row& r : rows) {
    shape_fixture f;
    auto& m = f.shapes();
    std::vector<std_plugin::CStdShapeMgr::kml_ptr> docs;
    for (const char* name : {"A", "B", "C"}) {
      const std::string title = std::string("Rivers ") + name;
      docs.push_back(m.AddKml(f.write(std::string(name) + ".kml", std_test::kml_text(title, {{"Gauge", {139.5, 35.25}}}))
                                  .string(),
                              true));
      ASSERT_TRUE(docs.back());
    }
    // A and C renamed a gauge; B is as read.
    for (const auto& doc : {docs[0], docs[2]}) {
      auto& folder = static_cast<KML::Container&>(*static_cast<KML::Container&>(*doc->feature()).children[0]);
      folder.children[0]->name = u"Renamed";
      doc->modify(true);
    }
    message_boxes::shown.clear();
    message_boxes::answers = r.answers;
    m.OnCmdMsg(cmd::id(cmd::kmlDeleteAll), 0);
    ASSERT_EQ(message_boxes::shown.size(), r.asked.size() + 1) << r.edge;
    EXPECT_EQ(message_boxes::shown[0].text, "Do you want to close all KML documents?") << r.edge;
    for (std::size_t i = 0; i < r.asked.size(); ++i) {
      EXPECT_EQ(message_boxes::shown[i + 1].text, r.asked[i]) << r.edge;
      EXPECT_EQ(message_boxes::shown[i + 1].style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION)) << r.edge;
    }
    EXPECT_EQ(contains(run("cat '" + f.tree.at("A.kml") + "'"), "Renamed"), r.saved_a) << r.edge;
    EXPECT_FALSE(contains(run("cat '" + f.tree.at("B.kml") + "'"), "Renamed")) << r.edge;
    EXPECT_EQ(contains(run("cat '" + f.tree.at("C.kml") + "'"), "Renamed"), r.saved_c) << r.edge;
    EXPECT_EQ(m.kml_list().size(), r.left) << r.edge;
    EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), m.pane().kml_root()).size(), r.left) << r.edge;
  }
}

// A layer's changed drawing is not lost by closing all layers: it is
// written beside the layer as it goes.
TEST(ShapeManagerSave, ClosingAllLayersKeepsTheirChangedDrawing) {
  shape_fixture f;
  auto& m = f.shapes();
  ASSERT_TRUE(m.AddShape(f.copy_set("lux", "lux"), true));
  shape_fill_style fill = m.shape_list()[0]->fill_style();
  fill.color = {255, 0, 255, 255};
  m.shape_list()[0]->set_fill_style(fill);
  message_boxes::answers = {IDYES};
  m.OnCmdMsg(cmd::id(cmd::shpDeleteAll), 0);
  ASSERT_TRUE(m.shape_list().empty());
  const std::string atr = run("cat '" + f.tree.at("lux.shp.atr") + "' '" + f.tree.at("lux.atr") + "' 2>/dev/null");
  EXPECT_TRUE(contains(atr, "fillColor")) << atr;
}

TEST(ShapeManagerSave, NewFolderInTheSelectedContainer) {
  shape_fixture f;
  auto& m = f.shapes();
  const auto doc = m.NewKml();
  ASSERT_TRUE(doc);
  for (int i = 0; i < 2; ++i) {
    m.KmlItem(doc).Select();
    ASSERT_TRUE(m.OnCmdMsg(cmd::id(cmd::kmlNewFolder), 0));
  }
  EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), m.KmlItem(doc)), (std::vector<std::string>{"New folder", "New folder(2)"}));
  EXPECT_TRUE(doc->is_modified());
  const CKeloTreeItem selected = f.tree_ctrl().GetSelectedItem();
  EXPECT_EQ(to_utf8(CKeloString(f.tree_ctrl().GetItemText(selected.TreeItem()).c_str()).GetString()), "New folder(2)");
  auto* folder = dynamic_cast<KML::Folder*>(selected.GetRawItemPtr());
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->open);
}

TEST(ShapeManagerSave, LayerWithoutCoordinateSystemIsOfferedTheLastOne) {
  shape_fixture f;
  auto& m = f.shapes();
  const CoordinateSystem plane(cs_proj_jpr_jgd, 9);
  f.chosen_cs = {plane};
  ASSERT_TRUE(m.AddShape(f.copy_set("nc", "first", false), true));
  ASSERT_EQ(f.offered_cs.size(), 1u);
  EXPECT_EQ(f.offered_cs[0], CoordinateSystem()) << "nothing used yet";
  EXPECT_EQ(m.shape_list()[0]->cs(), plane);
  EXPECT_EQ(m.last_coordinate_system(), plane);
  // A layer with a .prj sets the last system; the next one without is offered it.
  ASSERT_TRUE(m.AddShape(f.copy_set("lux", "lux"), true));
  const CoordinateSystem lux = m.shape_list()[1]->cs();
  EXPECT_NE(lux, plane);
  f.chosen_cs = {lux};
  ASSERT_TRUE(m.AddShape(f.copy_set("nc", "second", false), true));
  ASSERT_EQ(f.offered_cs.size(), 2u);
  EXPECT_EQ(f.offered_cs[1], lux);
  // The layer's command offers the layer's own system.
  CKeloTreeItem first;
  for (CKeloTreeItem c = m.pane().shp_root().GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    if (c.GetRawItemPtr() == m.shape_list()[0].get()) first = c;
  ASSERT_TRUE(first);
  first.Select();
  f.chosen_cs = {lux};
  m.SetChanged(false);
  ASSERT_TRUE(m.OnCmdMsg(cmd::id(cmd::shpCoordinateSystem), 0));
  EXPECT_EQ(f.offered_cs.back(), plane);
  EXPECT_EQ(m.shape_list()[0]->cs(), lux);
  EXPECT_FALSE(m.GetChanged()) << "a new system does not change the set of items";
}

TEST(ShapeManagerSave, DeletingOneLayerOrPointData) {
  shape_fixture f;
  auto& m = f.shapes();
  ASSERT_TRUE(m.AddShape(f.copy_set("lux", "lux"), true));
  f.chosen_cs = {CoordinateSystem(cs_geog_grs, 0)};  // nc's system is not one of ours
  ASSERT_TRUE(m.AddShape(f.copy_set("nc", "nc"), true));
  LPData::Conf c;
  c.cs = CoordinateSystem(cs_geog_grs, 0);
  c.indices[0] = 0, c.indices[1] = 1, c.indices[2] = 2;
  LPData::save_defs(f.tree.path("pts.def"), c);
  LPData::CLoadState state;
  ASSERT_TRUE(m.AddLPData(f.write("pts.txt", "35.5,139.5,12\n"), state, true));
  m.SetChanged(false);
  CKeloTreeCtrl& tree = f.tree_ctrl();
  struct row {
    std::string item;
    CKeloTreeItem root;
    unsigned command;
    std::string question;
    std::vector<std::string> left;
  } rows[] = {
      {"lux", m.pane().shp_root(), cmd::shpDelete, "Do you want to close \"lux.shp\"?", {"nc"}},
      {"pts", m.pane().lpdata_root(), cmd::lpDataDelete, "Do you want to close \"pts.txt\"?", {}},
  };
  for (const row& r : rows) {
    child_named(tree, r.root, r.item).Select();
    message_boxes::answers = {IDNO};
    m.OnCmdMsg(cmd::id(r.command), 0);
    EXPECT_EQ(message_boxes::shown.back().text, r.question);
    EXPECT_FALSE(m.GetChanged()) << r.item;
    message_boxes::answers = {IDYES};
    m.OnCmdMsg(cmd::id(r.command), 0);
    EXPECT_EQ(std_test::child_texts(tree, r.root), r.left) << r.item;
    EXPECT_TRUE(m.GetChanged()) << r.item;
    m.SetChanged(false);
  }
  EXPECT_EQ(m.shape_list().size(), 1u);
  EXPECT_TRUE(m.lpdata_list().empty());
}

}  // namespace std_shape_save_test
