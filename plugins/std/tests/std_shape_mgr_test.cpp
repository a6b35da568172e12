// The shape manager: loading KML, Shapefiles and point data into its lists
// and the object pane, bad input leaving everything as it was, replacing a
// loaded path (with the save question first), dropped names, balloon links
// through the notify message, unique names, traversal and the save question
// on closing.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "kernel/foundation/tests/log_capture.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_kml_properties.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/tests/std_shape_support.h"
#include "platform/ui/registered_message.h"
#include "ui/base/keloview_resources.h"
#include "ui/property/property_values.h"
#include "ui/framework/module_mgr.h"

namespace std_shape_mgr_test {

using namespace Kelo;
using std_test::message_boxes;
using std_test::shape_fixture;
namespace cmd = std_plugin::cmd;

namespace {

std::string u8(const CKeloString& s) { return to_utf8(s.GetString()); }

// Shared by many tests: a document named Rivers with two placemarks. Coordinates go longitude
// first: the properties test reads Gauge A's 139.5, 35.5 back as 35°30' north and 139°30' east.
const std::string two_marks = std_test::kml_text("Rivers", {{"Gauge A", {139.5, 35.5}}, {"Gauge B", {139.6, 35.6}}});

// The state of everything the user sees of the manager.
struct snapshot {
  // Sizes come from the manager's lists and texts from the pane, so a load that updates one but
  // not the other shows up as a difference.
  std::size_t kml, shp, lp;
  bool changed;
  std::vector<std::string> kmlItems, shpItems, lpItems;
  // Compares all fields, so one EXPECT_EQ tells whether a failed load left a trace in any of them.
  bool operator==(const snapshot&) const = default;
};
// Reads the current state without changing it; tests take one before an action and compare it with
// another taken after.
snapshot snap(shape_fixture& f) {
  auto& m = f.shapes();
  return {m.kml_list().size(),
          m.shape_list().size(),
          m.lpdata_list().size(),
          m.GetChanged(),
          std_test::child_texts(f.tree_ctrl(), m.pane().kml_root()),
          std_test::child_texts(f.tree_ctrl(), m.pane().shp_root()),
          std_test::child_texts(f.tree_ctrl(), m.pane().lpdata_root())};
}

// A point-data file with its settings beside it (geographic, columns 0-2).
pathname point_file(shape_fixture& f, const std::string& name) {
  // Both files share a name and differ in the extension. The .def holds the settings, so loading
  // the points needs no settings dialog; a .txt without it brings the dialog up, as the bad input
  // test shows.
  const pathname p = f.write(name + ".txt", "35.5,139.5,12\n35.6,139.6,30\n");
  LPData::Conf c;
  c.cs = CoordinateSystem(cs_geog_grs, 0);
  // Each line has three columns and they are taken in the order they stand: 35.5, 139.5 and 12 for
  // the first point.
  c.indices[0] = 0, c.indices[1] = 1, c.indices[2] = 2;
  LPData::save_defs(f.tree.path(name + ".def"), c);
  return p;
}

}  // namespace

TEST(ShapeManager, PaneRootsAndRegistration) {
  shape_fixture f;
  auto& m = f.shapes();
  // The pane has to exist before its roots are used below, so a missing one ends the test here.
  ASSERT_TRUE(m.pane());
  EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), f.tree_ctrl().RootParent()),
            (std::vector<std::string>{"KML", "Shapefiles", "Point data"}));
  for (const CKeloTreeItem* root : {&m.pane().kml_root(), &m.pane().shp_root(), &m.pane().lpdata_root()})
    EXPECT_EQ(root->GetState(), -1) << "no check box before the roots have children";
  EXPECT_EQ(f.ui->shape_manager(), &m);
  // Registering a window message gives 0 on failure, so any other number means the manager can be
  // reached by message.
  EXPECT_NE(m.notify_message(), 0u);
  EXPECT_FALSE(m.GetChanged());
}

TEST(ShapeManager, LoadFileByType) {
  shape_fixture f;
  const pathname kml = f.write("a.kml", two_marks);
  const pathname shp = f.copy_set("lux", "lux");
  const pathname lp = point_file(f, "p");
  struct row {
    const char16_t* type;
    pathname path;
    bool loaded;
    // Running totals, not counts per row: the fixtures are not renewed, so each accepted file adds
    // one and a refused row leaves the numbers of the row before.
    std::size_t kml, shp, lp;
  } rows[] = {
      {u"kml", kml, false, 0, 0, 0},  {u"Shp", shp, false, 0, 0, 0}, {nullptr, kml, false, 0, 0, 0},
      {u"", kml, false, 0, 0, 0},     {u"KMZ", kml, false, 0, 0, 0}, {u"KML ", kml, false, 0, 0, 0},
      {u"KML", kml, true, 1, 0, 0},   {u"SHP", shp, true, 1, 1, 0},  {u"LP", lp, true, 1, 1, 1},
  };
  // The type has to match exactly. Lower or mixed case, a trailing blank, KMZ, an empty text and
  // null are refused, though the path itself is a good file.
  for (const row& r : rows) {
    EXPECT_EQ(f.shapes().LoadFile(r.path, r.type), r.loaded) << (r.type ? u8(r.type) : "null");
    EXPECT_EQ(f.shapes().kml_list().size(), r.kml);
    EXPECT_EQ(f.shapes().shape_list().size(), r.shp);
    EXPECT_EQ(f.shapes().lpdata_list().size(), r.lp);
  }
  const snapshot s = snap(f);
  EXPECT_TRUE(s.changed);
  EXPECT_EQ(s.kmlItems, std::vector<std::string>{"Rivers"});
  EXPECT_EQ(s.shpItems, std::vector<std::string>{"lux"});
  EXPECT_EQ(s.lpItems, std::vector<std::string>{"p"});
  EXPECT_TRUE(message_boxes::shown.empty());
  EXPECT_TRUE(f.offered_cs.empty()) << "lux has a .prj";
  // The layer's own system, read from its .prj, becomes the last one used, without the dialog
  // being asked.
  EXPECT_EQ(f.shapes().last_coordinate_system(), f.shapes().shape_list()[0]->cs());
  // The owner resets the flag; closing everything clears it too.
  f.shapes().SetChanged(false);
  EXPECT_FALSE(f.shapes().GetChanged());
  // Loads once more to raise the flag, so that the false in the next check comes from RemoveAll
  // and not from the reset above. The path is already listed and its document unchanged, so it is
  // replaced without a question.
  f.shapes().LoadFile(kml, u"KML");
  f.shapes().RemoveAll();
  EXPECT_EQ(snap(f), (snapshot{0, 0, 0, false, {}, {}, {}}));
}

TEST(ShapeManager, BadInputLeavesEverythingAsItWas) {
  shape_fixture f;
  // Something is loaded first, so the comparison is with filled lists and would also notice a
  // failed load that empties them.
  ASSERT_TRUE(f.shapes().AddKml(f.write("good.kml", two_marks).string(), true));
  // A successful load raises the flag. Lowering it here makes a failed load that raises it show up
  // in the snapshot.
  f.shapes().SetChanged(false);
  const snapshot before = snap(f);
  const pathname broken = f.write("broken.kml", "<kml><Document><name>x</name>");
  // Well-formed XML, but without a feature inside. It gets a message of its own, unlike the broken
  // file above.
  const pathname empty = f.write("empty.kml", "<?xml version='1.0'?><kml xmlns='http://www.opengis.net/kml/2.2'/>");
  // The last argument leaves out the .prj, so the coordinate system has to be asked for, and the
  // fixture's dialog cancels.
  const pathname noPrj = f.copy_set("nc", "noprj", false);
  const pathname badLp = f.write("bad.txt", "x,y\n");
  const pathname noDef = f.write("nodef.txt", "35.5,139.5,12\n");
  struct row {
    std::string what;
    // The load is wrapped in a function because it must run inside the loop, after the boxes are
    // cleared. Results of different pointer types are reduced to bool.
    std::function<bool()> load;
    std::string mentions;  // in the message; empty: no message
  } rows[] = {
      {"broken KML", [&] { return bool(f.shapes().AddKml(broken.string(), true)); }, to_utf8(broken.c_str())},
      {"empty KML", [&] { return bool(f.shapes().AddKml(empty.string(), true)); },
       to_utf8(empty.c_str()) + " holds no features."},
      {"missing file", [&] { return bool(f.shapes().AddKml(f.tree.path("gone.kmz").string(), true)); },
       f.tree.at("gone.kmz")},
      {"unreachable URL", [&] { return bool(f.shapes().AddKml(u"http://127.0.0.1:9/none.kml", true)); },
       "http://127.0.0.1:9/none.kml"},
      {"capital file prefix", [&] { return bool(f.shapes().AddKml(from_utf8("FILE://" + f.tree.at("good.kml")), true)); },
       "FILE://"},
      {"Shapefile without .prj, dialog cancelled", [&] { return bool(f.shapes().AddShape(noPrj, true)); }, ""},
      {"missing Shapefile", [&] { return bool(f.shapes().AddShape(f.tree.path("none.shp"), true)); },
       f.tree.at("none.shp")},
      {"point data that is not numbers", [&] {
         // The state lives for this one load, so nothing carries over from row to row.
         LPData::CLoadState state;
         return f.shapes().AddLPData(badLp, state, true);
       }, to_utf8(badLp.c_str())},
      {"point data whose settings dialog is cancelled", [&] {
         // The import dialog is replaced for the whole program, not for this fixture, so the
         // previous one is put back before the row returns, whatever the load gave.
         const LPData::import_dialog previous =
             LPData::set_import_dialog([](LPData::import_request&) { return int(LPData::import_cancel); });
         LPData::CLoadState state;
         const bool loaded = f.shapes().AddLPData(noDef, state, true);
         LPData::set_import_dialog(previous);
         return loaded;
       }, ""},
  };
  for (const row& r : rows) {
    // Without this a box from the row before would be counted for this one.
    message_boxes::shown.clear();
    EXPECT_FALSE(r.load()) << r.what;
    EXPECT_EQ(snap(f), before) << r.what;
    // A dialog the user cancelled is a decision, not an error, so no box may follow it.
    if (r.mentions.empty()) {
      EXPECT_TRUE(message_boxes::shown.empty()) << r.what;
      continue;
    }
    ASSERT_EQ(message_boxes::shown.size(), 1u) << r.what;
    const std::string& text = message_boxes::shown[0].text;
    const std::size_t at = text.find(r.mentions);
    EXPECT_NE(at, std::string::npos) << r.what << ": " << text;
    // The name may stand in the message once. If it is missing, at is npos and at + 1 wraps to 0,
    // so this search covers the whole text, finds nothing either and leaves the failure to the
    // check above.
    EXPECT_EQ(text.find(r.mentions, at + 1), std::string::npos) << r.what << " twice: " << text;
    EXPECT_EQ(message_boxes::shown[0].style, unsigned(MB_ICONEXCLAMATION)) << r.what;
  }
  // Across all the rows one load asked for a coordinate system, the Shapefile without .prj; the
  // missing Shapefile failed before it came to that.
  EXPECT_EQ(f.offered_cs.size(), 1u);
  ASSERT_EQ(f.cs_files.size(), 1u);
  EXPECT_EQ(to_utf8(f.cs_files[0].c_str()), to_utf8(noPrj.c_str())) << "the dialog names the file it asks about";
  // The dropped layer wrote nothing back.
  EXPECT_FALSE(std::filesystem::exists(f.tree.at("noprj.prj")));
  EXPECT_FALSE(std::filesystem::exists(f.tree.at("noprj.atr")));
}

// A Shapefile cut short loads its whole records; a box and the log say,
// naming the file, what is wrong.
TEST(ShapeManager, ADamagedShapefileIsToldAndKeepsItsWholeRecords) {
  shape_fixture f;
  const pathname cut = f.copy_set("tokyo", "cut");
  // The header of a .shp takes 100 bytes, which leaves 50 for records: enough here for one whole
  // record, as the count below shows.
  std::filesystem::resize_file(f.tree.at("cut.shp"), 150);
  message_boxes::shown.clear();
  // Has to be in place before the load, since it catches what is logged while it exists.
  kelo_test::log_capture log;
  const auto layer = f.shapes().AddShape(cut, true);
  // Damage is not a failure here: the layer comes back and the box is a warning, unlike the
  // missing Shapefile in the test above.
  ASSERT_TRUE(layer);
  EXPECT_EQ(layer->record_count(), 1);
  ASSERT_EQ(message_boxes::shown.size(), 1u);
  const std::string& text = message_boxes::shown[0].text;
  EXPECT_NE(text.find(f.tree.at("cut.shp") + " is cut short"), std::string::npos) << text;
  EXPECT_EQ(message_boxes::shown[0].style, unsigned(MB_ICONEXCLAMATION));
  EXPECT_NE(log.text().find(f.tree.at("cut.shp") + " is cut short"), std::string::npos) << log.text();
}

// The Properties pane's rows for a KML object: a placemark tells where it
// is; its document and folder name no place of their own (not a placemark's).
TEST(ShapeManager, KmlPropertiesShowWhatBelongsToTheObject) {
  shape_fixture f;
  const auto doc = f.shapes().AddKml(f.write("a.kml", two_marks).string(), true);
  ASSERT_TRUE(doc);
  // The document holds a folder of placemarks.
  const auto* document = dynamic_cast<const KML::Container*>(doc->feature().get());
  // Each ASSERT guards the index and the dereference that come after it; the two levels are the
  // document and its folder.
  ASSERT_TRUE(document && !document->children.empty());
  const auto* folder = dynamic_cast<const KML::Container*>(document->children[0].get());
  ASSERT_TRUE(folder && !folder->children.empty());
  // Lists the names in a feature's property map. The table has no count: it ends at the entry
  // whose offset is -1. An entry without a name gives an empty text, so it still shows up in the
  // comparison.
  const auto rows = [](const KML::Feature& feature) {
    std::vector<std::string> names;
    const intrusive_ptr<CKeloPropertyItemImpl> item(new std_plugin::CKmlFeatureProperties(feature));
    for (const Kelo_PROPERTY_MAP_ENTRY* e = item->GetPropertyMap().entries; e && e->offset != -1; ++e)
      names.push_back(e->name ? to_utf8(CKeloString(e->name)) : "");
    return names;
  };
  EXPECT_EQ(rows(*document), (std::vector<std::string>{"name", "visibility"}));
  EXPECT_EQ(rows(*folder), (std::vector<std::string>{"name", "visibility"}));
  EXPECT_EQ(rows(*folder->children[0]),
            (std::vector<std::string>{"name", "visibility", "latitude", "longitude", "altitude"}));
  // Its place reads as the location panel reads one, not as 15 digits.
  const intrusive_ptr<CKeloPropertyItemImpl> mark(new std_plugin::CKmlFeatureProperties(*folder->children[0]));
  // The argument is the position in the property map, as listed above: 2 is the latitude, 3 the
  // longitude, 4 the altitude.
  const auto shown_text = [&](int row) {
    CKeloString buffer;
    return to_utf8(CKeloString(mark->ValueOf(mark->GetPropertyMap().entries[row])->GetTextRaw(0, 0, buffer)));
  };
  // The words are looked up by the same resource ids, so the expected texts hold in whatever
  // language is loaded.
  const auto word = [](unsigned id) { return to_utf8(keloview_resources().getString(id)); };
  // 35.5 degrees is 35 degrees and 30 minutes; the seconds keep two decimals.
  EXPECT_EQ(shown_text(2), word(keloview_text::locationNorth) + " 35\u00b030'00.00\"");
  EXPECT_EQ(shown_text(3), word(keloview_text::locationEast) + " 139\u00b030'00.00\"");
  EXPECT_EQ(shown_text(4), "0.0m");
  // Whether it shows reads as the library's yes and no, not as the value's
  // own name ("True") in every language.
  const intrusive_ptr<CKeloPropertyItemImpl> item(new std_plugin::CKmlFeatureProperties(*folder));
  const Kelo_PROPERTY_MAP_ENTRY& shown = item->GetPropertyMap().entries[1];
  CKeloString yes, no;
  // The entry's extra field decides which pair of words a yes-or-no row shows, so the row can be
  // checked without building its value. Entry 1 is the visibility.
  CKeloPropertyBool::Labels(shown.extra, yes, no);
  EXPECT_EQ(yes, keloview_resources().getString(keloview_text::graphYes));
  EXPECT_EQ(no, keloview_resources().getString(keloview_text::graphNo));
}

TEST(ShapeManager, FilePrefixIsDroppedOnlyInLowerCase) {
  shape_fixture f;
  f.write("a.kml", two_marks);
  const auto doc = f.shapes().AddKml(from_utf8("file://" + f.tree.at("a.kml")), true);
  ASSERT_TRUE(doc);
  // The document keeps the plain path, the same one it would have if it were opened without the
  // prefix.
  EXPECT_EQ(to_utf8(doc->filename().c_str()), f.tree.at("a.kml"));
}

TEST(ShapeManager, ReloadingAPathReplacesTheItemAfterTheSaveQuestion) {
  shape_fixture f;
  const pathname path = f.write("a.kml", two_marks);
  auto& m = f.shapes();
  const auto first = m.AddKml(path.string(), true);
  ASSERT_TRUE(first);
  // Unchanged: replaced without a question, listed once.
  const auto second = m.AddKml(path.string(), true);
  ASSERT_TRUE(second);
  // The variable first still holds the old document, so its address cannot have been used again
  // and different pointers do mean different objects.
  EXPECT_NE(first, second);
  EXPECT_TRUE(message_boxes::shown.empty());
  EXPECT_EQ(m.kml_list().size(), 1u);
  EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), m.pane().kml_root()).size(), 1u);
  // Changed: Cancel keeps the loaded document and drops the new load.
  second->modify(true);
  // Answers are laid out before the call that asks, because the question comes up inside AddKml.
  message_boxes::answers = {IDCANCEL};
  EXPECT_FALSE(m.AddKml(path.string(), true));
  ASSERT_EQ(message_boxes::shown.size(), 1u);
  // The question names the document by its root name, Rivers, and not by its file name.
  EXPECT_EQ(message_boxes::shown[0].text, "Do you want to save the changes to \"Rivers\"?");
  EXPECT_EQ(message_boxes::shown[0].style, unsigned(MB_YESNOCANCEL | MB_ICONQUESTION));
  ASSERT_EQ(m.kml_list().size(), 1u);
  EXPECT_EQ(m.kml_list()[0], second);
  // Cancel must not lose the mark either, or the changes would go without a question on closing.
  EXPECT_TRUE(second->is_modified());
  // No: the changes go, the new load takes the place.
  message_boxes::answers = {IDNO};
  const auto third = m.AddKml(path.string(), true);
  ASSERT_TRUE(third);
  ASSERT_EQ(m.kml_list().size(), 1u);
  EXPECT_EQ(m.kml_list()[0], third);
  EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), m.pane().kml_root()), std::vector<std::string>{"Rivers"});
  // Layers and point data of a loaded path are replaced as well.
  const pathname lux = f.copy_set("lux", "lux");
  const pathname lp = point_file(f, "p");
  // The first round adds and the second replaces. With one entry each at the end, the second load
  // did not append.
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(m.AddShape(lux, true));
    LPData::CLoadState state;
    ASSERT_TRUE(m.AddLPData(lp, state, true));
  }
  EXPECT_EQ(m.shape_list().size(), 1u);
  EXPECT_EQ(m.lpdata_list().size(), 1u);
  EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), m.pane().shp_root()), std::vector<std::string>{"lux"});
  EXPECT_EQ(std_test::child_texts(f.tree_ctrl(), m.pane().lpdata_root()), std::vector<std::string>{"p"});
}

TEST(ShapeManager, DroppedNames) {
  shape_fixture f;
  f.write("a.KML", std_test::kml_text("A", {{"a", {139.0, 35.0}}}));
  {
    // Builds b.kmz from a plain KML text: loaded once and saved under the other extension, with
    // doc.kml as the name inside the archive.
    intrusive_ptr<KML::Kml> b(new KML::Kml);
    ASSERT_TRUE(b->load(f.write("b-src.kml", std_test::kml_text("B", {{"b", {140.0, 36.0}}})), nullptr));
    ASSERT_TRUE(b->save(f.tree.path("b.kmz"), nullptr, u"doc.kml"));
  }
  f.copy_set("lux", "c");
  // Just the .shp is renamed; its companions keep their lower-case extensions, and the layer must
  // load all the same.
  std::filesystem::rename(f.tree.at("c.shp"), f.tree.at("c.Shp"));
  std::vector<CKeloString> names;
  for (const char* n : {"a.KML", "b.kmz", "notes.txt", "c.Shp", ".kml"})
    names.push_back(n[0] == '.' ? CKeloString(u".kml") : f.tree.path(n).string());
  // Puts the bare name in place of the full path, so the check below can compare it in full.
  names[2] = u"notes.txt";
  f.view.log.clear();
  // Names the manager takes are removed from the list; the rest stay, in their order, for others
  // to handle.
  EXPECT_TRUE(f.shapes().OpenFiles(names));
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(u8(names[0]), "notes.txt");
  // A name with nothing before the dot does not count as a KML file, so it is left in the list.
  EXPECT_EQ(u8(names[1]), ".kml");
  const snapshot s = snap(f);
  EXPECT_EQ(s.kmlItems, (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(s.shpItems, std::vector<std::string>{"c"});
  EXPECT_TRUE(message_boxes::shown.empty());
}

TEST(ShapeManager, BalloonLinksAreQueuedAndOpenedByTheNotifyMessage) {
  shape_fixture f;
  auto& m = f.shapes();
  const std::string dir = f.tree.root();
  f.write("other.kmz.kml", two_marks);
  {
    intrusive_ptr<KML::Kml> k(new KML::Kml);
    ASSERT_TRUE(k->load(f.tree.path("other.kmz.kml"), nullptr));
    ASSERT_TRUE(k->save(f.tree.path("other.kmz"), nullptr, u"doc.kml"));
  }
  f.copy_set("lux", "LAYER");
  std::filesystem::rename(f.tree.at("LAYER.shp"), f.tree.at("LAYER.SHP"));
  struct row {
    // The extension decides, in any case and after the fragment is cut off: "x.kmz#" is taken with
    // an empty fragment. A dot in a folder's name does not count, as in "dir.kml/readme", nor does
    // one earlier in the file name, as in "notes.kml.txt".
    std::string link;
    bool taken;
  } rows[] = {
      {"page.html", false},        {"notes.kml.txt", false},        {"noext", false},
      {"dir.kml/readme", false},   {"x.kmz#", true},                {"a.Kml", true},
      {dir + "/other.kmz#frag", true}, {dir + "/LAYER.SHP", true},
  };
  EXPECT_FALSE(m.OnKmlLink(nullptr));
  for (const row& r : rows) EXPECT_EQ(m.OnKmlLink(from_utf8(r.link).GetString()), r.taken) << r.link;
  // Four links are taken and stand in the order they were clicked, so index 2 is other.kmz.
  // Whether a file exists is not asked yet: x.kmz is queued too.
  ASSERT_EQ(m.pending_links().size(), 4u);
  EXPECT_EQ(u8(m.pending_links()[2].path.string()), dir + "/other.kmz");
  EXPECT_EQ(u8(m.pending_links()[2].fragment), "frag");
  EXPECT_TRUE(m.kml_list().empty()) << "nothing opens inside the balloon's callback";
  // The message comes back through the frame: the queue opens in order.
  std_test::pump_events(80);
  EXPECT_TRUE(m.pending_links().empty());
  const snapshot s = snap(f);
  EXPECT_EQ(s.kmlItems, std::vector<std::string>{"Rivers"});
  EXPECT_EQ(s.shpItems, std::vector<std::string>{"LAYER"});
  // x.kmz and a.Kml do not exist: one message each, naming them.
  ASSERT_EQ(message_boxes::shown.size(), 2u);
  EXPECT_NE(message_boxes::shown[0].text.find("x.kmz"), std::string::npos);
  EXPECT_NE(message_boxes::shown[1].text.find("a.Kml"), std::string::npos);
}

TEST(ShapeManager, UniqueNames) {
  shape_fixture f;
  auto& m = f.shapes();
  std::vector<std::string> names;
  // The first document gets the plain name, and the numbers start at 2.
  for (int i = 0; i < 3; ++i) names.push_back(u8(m.NewKml()->root_name()));
  EXPECT_EQ(names, (std::vector<std::string>{"New object", "New object(2)", "New object(3)"}));
  EXPECT_FALSE(m.kml_list()[0]->is_modified());
  EXPECT_TRUE(m.kml_list()[0]->filename().empty());
  // The selected new document is deleted: its name is free again.
  EXPECT_EQ(f.tree_ctrl().GetSelectedItem(), m.KmlItem(m.kml_list()[2])) << "a new document is selected";
  // The delete command works on the selected item, so the second document is selected here in
  // place of the third.
  m.KmlItem(m.kml_list()[1]).Select();
  message_boxes::answers = {IDYES};
  EXPECT_TRUE(m.OnCmdMsg(cmd::id(cmd::kmlDelete), 0));
  EXPECT_EQ(message_boxes::shown.back().text, "Do you want to remove \"New object(2)\"?");
  EXPECT_EQ(m.kml_list().size(), 2u);
  // With "New object" and "New object(3)" left, the lowest free number is 2, so the gap is filled
  // before counting on to 4.
  EXPECT_EQ(u8(m.NewKml()->root_name()), "New object(2)");
  // Folder names inside a container.
  KML::Folder folder;
  // Puts a child with the given name into the folder directly, without going through the manager,
  // to control which names are in use.
  const auto add = [&](const char16_t* n) {
    intrusive_ptr<KML::Folder> c(new KML::Folder);
    c->name = n;
    folder.children.push_back(c);
  };
  EXPECT_EQ(u8(m.MakeUniqueName(folder, std_plugin::text::newFolder)), "New folder");
  add(u"New folder");
  // Names are compared by exact case: this one does not occupy "New folder(2)", which the next
  // check still gets.
  add(u"new folder(2)");
  EXPECT_EQ(u8(m.MakeUniqueName(folder, std_plugin::text::newFolder)), "New folder(2)");
  add(u"New folder(2)");
  EXPECT_EQ(u8(m.MakeUniqueName(folder, std_plugin::text::newFolder)), "New folder(3)");
}

TEST(ShapeManager, TraverseStopsAtTheFirstFalse) {
  shape_fixture f;
  auto& m = f.shapes();
  struct counting : IKeloKmlTraverseHandler {
    // The count is raised before it is compared and so starts at 1; a stop_at of 0 is not met and
    // the walk runs to the end.
    int seen = 0, stop_at = 0;
    bool OnTraverse(const intrusive_ptr<KML::Kml>&) override { return ++seen != stop_at; }
  } h;
  // An empty list counts as a complete walk, so the result is true although the handler was not
  // called.
  EXPECT_TRUE(m.Traverse(h));
  EXPECT_EQ(h.seen, 0);
  for (int i = 0; i < 3; ++i) m.NewKml();
  h.stop_at = 2;
  EXPECT_FALSE(m.Traverse(h));
  // The third document is not visited after the second call returns false.
  EXPECT_EQ(h.seen, 2);
  // Through the UI manager, with every registered traversable.
  h.seen = 0, h.stop_at = 0;
  EXPECT_TRUE(f.ui->traverse_kml(&h));
  EXPECT_EQ(h.seen, 3);
}

TEST(ShapeManager, QueryCloseAsksForEachChangedDocument) {
  shape_fixture f;
  auto& m = f.shapes();
  const auto a = m.AddKml(f.write("a.kml", two_marks).string(), true);
  // A document without placemarks is still a feature, so it loads, unlike the file with an empty
  // root in the bad input test.
  const auto b = m.AddKml(f.write("b.kml", std_test::kml_text("Roads", {})).string(), true);
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(m.QueryClose());
  EXPECT_TRUE(message_boxes::shown.empty()) << "unchanged documents are not asked about";
  a->feature()->name = u"Rivers 2";
  a->modify(true);
  b->modify(true);
  // One answer for each question, in list order: the first document is saved, then the second
  // question is cancelled.
  message_boxes::answers = {IDYES, IDCANCEL};
  EXPECT_FALSE(m.QueryClose());
  ASSERT_EQ(message_boxes::shown.size(), 2u);
  EXPECT_EQ(message_boxes::shown[1].text, "Do you want to save the changes to \"Roads\"?");
  // Saving is not undone by the later Cancel: closing stops, but the first file is already on
  // disk.
  EXPECT_FALSE(a->is_modified()) << "the first was saved";
  EXPECT_TRUE(b->is_modified());
  // Reads the file again into a new object, so the check sees what was written and not what is
  // still in memory.
  intrusive_ptr<KML::Kml> back(new KML::Kml);
  ASSERT_TRUE(back->load(f.tree.path("a.kml"), nullptr));
  EXPECT_EQ(u8(back->root_name()), "Rivers 2");
  // The module asks the manager before the application closes.
  message_boxes::answers = {IDNO};
  EXPECT_TRUE(f.module->OnQueryTerminate());
}

TEST(ShapeManager, ModuleHooksFollowTheSetting) {
  for (const bool on : {true, false}) {
    // An empty text leaves the switch at its initial value, which is on.
    shape_fixture f("", on ? "" : "<settings><enableShapeManager>false</enableShapeManager></settings>");
    const std::string what = on ? "on" : "off";
    EXPECT_EQ(bool(f.shapes().pane()), on) << what;
    std::vector<CKeloString> names{f.write("a.kml", two_marks).string(), CKeloString(u"notes.txt")};
    EXPECT_TRUE(f.module->OnDropFiles(names)) << what;
    // While on, the manager takes a.kml and leaves the text file. While off, both names stay for
    // other handlers, yet the hook returns true in both cases.
    EXPECT_EQ(names.size(), on ? 1u : 2u) << what;
    EXPECT_EQ(f.shapes().kml_list().size(), on ? 1u : 0u) << what;
    // A changed document: the question only while the manager is on.
    f.shapes().NewKml()->modify(true);
    message_boxes::answers = {IDCANCEL};
    // While on, the question comes up and Cancel keeps the application open. While off nobody
    // asks, so closing goes ahead.
    EXPECT_EQ(f.module->OnQueryTerminate(), !on) << what;
    bool handled = false;
    // Registering the same name again gives the same number, so this matches the message the
    // manager itself listens for.
    f.module->OnRegisteredMessage(kwin::RegisterWindowMessage(u"StdNotify"), 0, 0, handled);
    EXPECT_EQ(handled, on) << what;
    // While off the command is not handled, so it remains free for others.
    EXPECT_EQ(f.module->OnCmdMsg(cmd::id(cmd::kmlNew), 0), on) << what;
  }
}

}  // namespace std_shape_mgr_test
