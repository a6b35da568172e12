#pragma once
// CStdShapeMgr: the KML documents, Shapefile layers and point data the user
// opened in the GUI, one counted reference each in load order, shown in the
// object pane. It opens files from its dialogs, from dropped names and from
// links clicked in balloons, creates documents and folders, deletes, saves
// KML as KML or KMZ and asks to save changed documents before closing.
#include <cstdint>
#include <functional>
#include <vector>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/geo/coordinate_system.h"
#include "plugins/std/std_object_pane.h"
#include "ui/framework/kml_traverse.h"
#include "ui/gis/kml/kml_balloon.h"
#include "ui/gis/pointdata/lp_data.h"
#include "ui/gis/shape_manager.h"

namespace kwin {
class CCmdUI;
}

namespace Kelo {
class glview;
namespace KML {
class Container;
class Feature;
class Kml;
}  // namespace KML
namespace SHP {
class Shape;
}
}  // namespace Kelo

namespace std_plugin {

class CStdModule;

// The namespace URI declared for the attached-file element of extended data.
extern const char16_t* const embedded_files_namespace;

// What the manager asks the user beside message boxes; tests replace them.
struct shape_mgr_dialogs {
  struct file_request {
    bool open = true;
    CKeloString title;  // what is chosen for, as the command that asks says it
    const char16_t* default_ext = u"";
    CKeloString initial_name;
    CKeloString filter;
    bool multiple = false;
    Kelo::pathname* folder = nullptr;  // start folder; the chosen file's folder is written back
  };
  // True on OK with the chosen files in the dialog's order.
  std::function<bool(const file_request&, std::vector<Kelo::pathname>&)> choose_files;
  // True on OK; the system is given in and taken back. The dialog names the
  // file it asks about.
  std::function<bool(Kelo::CoordinateSystem&, const Kelo::pathname& file)> choose_coordinate_system;
  // Shows the named popup menu at a screen point (unset: the module's menu).
  std::function<void(const char16_t* name, kwin::POINT screen)> show_popup;
};

// The name Save As offers: a local document's own path; for one from the
// web its file's name as a KMZ; for one never saved the document's name as
// a KMZ (characters a file name cannot hold made "_"). Empty when there is
// nothing to offer.
CKeloString SaveAsName(const CKeloString& path, const CKeloString& documentName);

class CStdShapeMgr : public Kelo::IKeloShapeManager,
                     public Kelo::IKeloKmlTraversable,
                     public Kelo::KML::KMLFileHandler {
 public:
  using kml_ptr = Kelo::intrusive_ptr<Kelo::KML::Kml>;
  using shape_ptr = Kelo::intrusive_ptr<Kelo::SHP::Shape>;
  using lpdata_ptr = Kelo::intrusive_ptr<Kelo::LPData>;
  using feature_ptr = Kelo::intrusive_ptr<Kelo::KML::Feature>;
  struct pending_link {
    Kelo::pathname path;
    CKeloString fragment;
  };

  explicit CStdShapeMgr(CStdModule& module);
  ~CStdShapeMgr() override;
  CStdShapeMgr(const CStdShapeMgr&) = delete;
  CStdShapeMgr& operator=(const CStdShapeMgr&) = delete;

  // --- Kelo::IKeloShapeManager.
  const kml_list_t& kml_list() const override { return m_kml; }
  const shape_list_t& shape_list() const override { return m_shapes; }
  const lpdata_list_t& lpdata_list() const override { return m_lpData; }
  bool LoadFile(const Kelo::pathname& path, const char16_t* type) override;
  bool QueryClose() override;
  void RemoveAll() override;
  bool GetChanged() const override { return m_changed != 0; }
  void SetChanged(bool changed) override { m_changed = changed ? 1 : 0; }

  // --- Kelo::IKeloKmlTraversable.
  bool Traverse(Kelo::IKeloKmlTraverseHandler& handler) override;

  // --- Kelo::KML::KMLFileHandler: queues links to .kml, .kmz and .shp files.
  bool OnKmlLink(const char16_t* url) override;

  // --- What the module calls.
  // Makes the pane window with its roots and registers the notify message;
  // false when the window could not be made.
  bool CreatePane();
  // Takes the KML, KMZ and Shapefile names out of the list and opens them.
  bool OpenFiles(std::vector<CKeloString>& names);
  // Opens the queued links.
  void LoadPendingFiles();
  const std::vector<pending_link>& pending_links() const { return m_links; }
  unsigned notify_message() const { return m_notifyMessage; }
  // The commands of the pane; false for a command that is not the pane's.
  bool OnCmdMsg(unsigned id, int code);
  bool OnUpdateCmdUI(kwin::CCmdUI& ui);
  // A notification of the object tree; its result.
  kwin::LRESULT OnTreeNotify(kwin::NMHDR& hdr);

  // --- Operations of the pane and the mark tools.
  // The path may start with "file://". Null when nothing was loaded.
  kml_ptr AddKml(const CKeloString& path, bool noFlyTo);
  shape_ptr AddShape(const Kelo::pathname& path, bool noFlyTo);
  bool AddLPData(const Kelo::pathname& path, Kelo::LPData::CLoadState& state, bool noFlyTo);
  // A new empty document named "New object", "New object(2)", ...
  kml_ptr NewKml();
  // The loaded document holding the feature; null when none.
  kml_ptr FindKml(const feature_ptr& feature) const;
  // The text of the id, else with "(2)", "(3)", ... appended: the first
  // name no direct child of the container has.
  CKeloString MakeUniqueName(const Kelo::KML::Container& container, unsigned textId) const;
  // Ends a mark tool (adding marks to a container, moving a placemark)
  // working on the feature or below it, any mark tool when null; false
  // when it refused to end.
  bool EndMarkHandler(const feature_ptr& feature);
  // Replaces the attached files of the feature (the caller marks its
  // document modified).
  static void SetEmbeddedFiles(Kelo::KML::Feature& feature, const std::vector<Kelo::pathname>& files);
  void ShowSelectedProperties();
  // The Properties pane's copy of a selected KML object's values made
  // again after the object changed.
  void RefreshKmlProperties();

  bool SaveKml(const kml_ptr& document);
  bool SaveKmlAs(const kml_ptr& document);
  bool QuerySaveKml(const kml_ptr& document);
  // Copies the tree's expanded states into the folders' open flags.
  void StoreOpenState(const kml_ptr& document);
  void DeleteAllKml();
  void DeleteAllShapes();
  void DeleteAllLPData();

  CStdModule& module() const { return m_module; }
  CObjectPane& pane() { return m_pane; }
  const Kelo::CoordinateSystem& last_coordinate_system() const { return m_lastCS; }
  // The tree item of a document's root feature under the KML root.
  Kelo::CKeloTreeItem KmlItem(const kml_ptr& document) const;
  shape_mgr_dialogs& dialogs() { return m_dialogs; }
  // The popup menu of a tree item by what it shows; null for none.
  const char16_t* PopupMenuName(const Kelo::CKeloTreeItem& item) const;

 private:
  Kelo::glview* view() const;
  static CKeloString Text(unsigned id);
  // A chooser's title: the caption of the command (a row of the command
  // table) without its mnemonic and its trailing dots.
  CKeloString CommandTitle(unsigned row) const;
  void ShowPane();
  void RedrawTree();
  void MarkChanged() { SetChanged(true); }
  int Message(const CKeloString& text, unsigned style) const;
  Kelo::CKeloTreeItem SelectedItem() const;
  Kelo::CKeloPropertyItemImpl* SelectedData() const;
  Kelo::KML::Feature* SelectedFeature() const;
  bool ChooseFiles(shape_mgr_dialogs::file_request& request, std::vector<Kelo::pathname>& files);
  void ForgetKml(std::size_t index);

  // Commands.
  void OnKmlLoad();
  void OnShpLoad();
  void OnLPDataLoad();
  void OnKmlDelete();
  void OnKmlDeleteAll();
  void OnShpDelete();
  void OnLPDataDelete();
  // Deletes the selected layer or point data after the question.
  template <class Item, class List>
  void DeleteSelected(List& list, const Kelo::CKeloTreeItem& root, unsigned question);
  void OnKmlNewFolder();
  void OnKmlShowAttribute();
  void OnShpCoordinateSystem();
  // Notifications.
  void OnCheck(const Kelo::CKeloTreeItem& item, bool visible);
  void OnDoubleClick();
  void OnRightClick();
  // The tip of a tree item: the file a document, layer or point-data item
  // was read from, so that two of the same name tell apart.
  std::u16string ItemTip(const Kelo::CKeloPropertyItemImpl* data) const;
  void ShowPopup(const char16_t* name, kwin::POINT screen);

  CStdModule& m_module;
  CObjectPane m_pane;
  unsigned m_notifyMessage = 0;
  std::vector<pending_link> m_links;
  kml_list_t m_kml;
  shape_list_t m_shapes;
  lpdata_list_t m_lpData;
  Kelo::CoordinateSystem m_lastCS;
  std::int32_t m_changed = 0;
  shape_mgr_dialogs m_dialogs;
};

}  // namespace std_plugin
