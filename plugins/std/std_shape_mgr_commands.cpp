// The shape manager's commands and the object tree's notifications.
#include <wx/utils.h>

#include "draw/gl_view.h"
#include "kernel/foundation/message_box.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_shape_mgr.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/menu_frame.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/view_wnd.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/kml/kml_geometries.h"
#include "ui/gis/shp/shp_shape.h"

namespace std_plugin {

using namespace Kelo;
using Kelo::KML::Container;
using Kelo::KML::Feature;
using Kelo::KML::Kml;

// --- Opening by dialog.

CKeloString CStdShapeMgr::CommandTitle(unsigned row) const {
  // An id missing from the command table gives an empty caption, and so an empty title.
  const KeloCommandInfo* info = m_module.mgr().FindCommandInfo(cmd::id(row));
  const std::u16string caption = info ? std::u16string(info->caption.GetString()) : std::u16string();
  std::u16string title;
  for (std::size_t i = 0; i < caption.size(); ++i) {
    // The mnemonic mark is skipped and the character after it copied unread, so "&&" leaves one
    // "&". A "&" at the very end has nothing after it and stays in the title.
    if (caption[i] == u'&' && i + 1 < caption.size()) ++i;  // "&&" stands for one
    title += caption[i];
  }
  // Each ending is cut at most once, then the blanks before it: "&Load ..." has become "Load ..."
  // above, then "Load " and at last "Load". The size test comes first because the unsigned
  // subtraction would wrap for a title shorter than the ending.
  for (const std::u16string_view end : {std::u16string_view(u"..."), std::u16string_view(u"\u2026")})
    if (title.size() >= end.size() && std::u16string_view(title).substr(title.size() - end.size()) == end)
      title.resize(title.size() - end.size());
  while (!title.empty() && title.back() == u' ') title.pop_back();
  return CKeloString(title.c_str());
}

void CStdShapeMgr::OnKmlLoad() {
  shape_mgr_dialogs::file_request request;
  request.title = CommandTitle(cmd::kmlLoad);
  request.default_ext = u"kmz";
  request.filter = Text(text::filterKML);
  // The request holds a pointer into the settings, so the chosen folder is remembered there;
  // without settings it is null.
  request.folder = m_module.settings() ? &m_module.settings()->kmlFolder : nullptr;
  std::vector<pathname> files;
  // Taking front() relies on ChooseFiles returning true only with at least one file in the list.
  if (ChooseFiles(request, files)) AddKml(files.front().string(), false);
}

void CStdShapeMgr::OnShpLoad() {
  shape_mgr_dialogs::file_request request;
  request.title = CommandTitle(cmd::shpLoad);
  request.default_ext = u"shp";
  request.filter = Text(text::filterSHP);
  request.folder = m_module.settings() ? &m_module.settings()->shpFolder : nullptr;
  std::vector<pathname> files;
  if (ChooseFiles(request, files)) AddShape(files.front(), false);
}

void CStdShapeMgr::OnLPDataLoad() {
  shape_mgr_dialogs::file_request request;
  request.title = CommandTitle(cmd::lpDataLoad);
  request.default_ext = u"txt";
  request.filter = Text(text::filterLPData);
  request.multiple = true;
  request.folder = m_module.settings() ? &m_module.settings()->lpDataFolder : nullptr;
  std::vector<pathname> files;
  if (!ChooseFiles(request, files)) return;
  // One state goes through the loads of all chosen files. It has to be told of the last file
  // before that file is loaded: of three files at i == 2, of a single one at i == 0.
  LPData::CLoadState state;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (i + 1 == files.size()) state.set_last();
    AddLPData(files[i], state, false);
  }
}

// --- Deleting.

void CStdShapeMgr::OnKmlDelete() {
  const CKeloTreeItem selected = SelectedItem();
  // This counted reference keeps the feature alive after it leaves its parent's children, while
  // the document and the tree are still being updated.
  const feature_ptr f(SelectedFeature());
  const kml_ptr document = FindKml(f);
  if (!document) return;
  // The document's root feature stands for the whole document, which is then closed. Any other
  // feature is only taken out of its container and the document stays loaded.
  const bool root = document->feature() == f;
  CKeloString name = root ? document->root_name() : f->name;
  if (name.IsEmpty()) name = Text(text::thisKmlObject);
  if (Message(resources().formatString(text::queryDelete, name.GetString()), MB_YESNO | MB_ICONQUESTION) != IDYES)
    return;
  // Nothing has been changed up to here, so a mark tool that refuses to end leaves document and
  // tree as they were. It has to end before the removal, since it may be working on this feature
  // or on one below it.
  if (!EndMarkHandler(f)) return;
  if (root) {
    // Only closing a whole document can lose unsaved changes, so only this branch offers to save;
    // a false result drops the deletion.
    if (!QuerySaveKml(document)) return;
    for (std::size_t i = 0; i < m_kml.size(); ++i)
      if (m_kml[i] == document) {
        ForgetKml(i);
        break;
      }
  } else {
    // The container is found through the tree, as the data of the parent item. It must be read
    // before the selected item is deleted, because that item is the way to it.
    auto* parent = dynamic_cast<Container*>(selected.GetNextItem(kwin::TVGN_PARENT).GetRawItemPtr());
    if (!parent) return;
    std::erase(parent->children, f);
    selected.DeleteItem();
    // The document is marked modified so that closing it asks to save. Its shapes are then made
    // again without the feature, and the tree is brought in line with the children that remain.
    document->modify(true);
    document->create_shape(intrusive_ptr<view3d>(view()));
    document->refresh_tree(m_pane.kml_root());
  }
  m_pane.TreeCtrl().UpdateState(m_pane.kml_root());
  // This is the manager's own flag, apart from the document's modified state; closing a document
  // changes the set of opened files too.
  MarkChanged();
}

void CStdShapeMgr::OnKmlDeleteAll() {
  if (Message(Text(text::queryDeleteKMLAll), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  // As closing one: no mark tool left on a document, and each changed one
  // asked about; Cancel keeps them all.
  if (!EndMarkHandler({}) || !QueryClose()) return;
  DeleteAllKml();
}

template <class Item, class List>
void CStdShapeMgr::DeleteSelected(List& list, const CKeloTreeItem& root, unsigned question) {
  const CKeloTreeItem selected = SelectedItem();
  // The cast decides whether the command applies: with nothing selected, or an object of another
  // type, it ends before any question.
  auto* item = dynamic_cast<Item*>(SelectedData());
  if (!item) return;
  const CKeloString name = item->filename().filename().string();
  if (Message(resources().formatString(question, name.GetString()), MB_YESNO | MB_ICONQUESTION) != IDYES) return;
  selected.DeleteItem();
  // The list still holds its counted reference here, so item can be used although its tree item is
  // gone. Erasing the entry gives that reference up, and item must not be used afterwards.
  const auto it = std::find(list.begin(), list.end(), intrusive_ptr<Item>(item));
  if (it != list.end()) list.erase(it);
  m_pane.TreeCtrl().UpdateState(root);
  MarkChanged();
}

void CStdShapeMgr::OnShpDelete() { DeleteSelected<SHP::Shape>(m_shapes, m_pane.shp_root(), text::queryDeleteSHP); }

void CStdShapeMgr::OnLPDataDelete() {
  DeleteSelected<LPData>(m_lpData, m_pane.lpdata_root(), text::queryDeleteLPData);
}

// --- Folders, balloons, coordinate systems.

void CStdShapeMgr::OnKmlNewFolder() {
  const CKeloTreeItem selected = SelectedItem();
  auto* container = dynamic_cast<Container*>(SelectedData());
  const kml_ptr document = FindKml(feature_ptr(container));
  if (!container || !document) return;
  selected.Expand();
  intrusive_ptr<KML::Folder> folder(new KML::Folder);
  // The name is made before the folder joins the children, so it is compared with the others only.
  // If a child already has the plain text as its name, the new folder gets "(2)" appended.
  folder->name = MakeUniqueName(*container, text::newFolder);
  folder->open = true;
  container->children.push_back(folder);
  document->modify(true);
  if (const CKeloTreeItem item = document->refresh_tree(m_pane.kml_root())) {
    m_pane.TreeCtrl().UpdateState(item);
    m_pane.kml_root().Expand();
  }
  // The folder has no tree item until refresh_tree has run, so it can be looked up by its pointer
  // and selected only now.
  if (const CKeloTreeItem item = m_pane.kml_root().FindItem(folder.get())) item.Select();
}

void CStdShapeMgr::OnKmlShowAttribute() {
  const Feature* f = SelectedFeature();
  const kml_ptr document = FindKml(feature_ptr(const_cast<Feature*>(f)));
  // Below, f is used without a test, so this relies on FindKml giving null for a null feature.
  if (!document) return;
  CKeloFrameWnd* frame = m_module.frame();
  CKeloView* window = frame ? frame->view_window() : nullptr;
  const kwin::HWND hwnd = window ? window->GetSafeHwnd() : kwin::HWND{};
  glview* v = view();
  view3d_point at;
  bool placed = false;
  if (v) {
    // The feature's own location is tried first. If it has none, or it cannot be projected, the
    // centre of its bounds at altitude 0 is used; the bounds start out invalid so that a feature
    // that sets none is noticed.
    latlonalt position;
    if (f->get_location(position)) placed = v->project(position, at, view3d_active_pane);
    if (!placed) {
      latlon_range bounds;
      bounds.invalidate();
      f->get_bounds(bounds);
      if (bounds.is_bvalid()) placed = v->project(latlonalt(bounds.center(), 0.0), at, view3d_active_pane);
    }
  }
  if (placed && window) {
    const kwin::RECT client = window->GetClientRect();
    // A point outside the view window counts as not placed. Right and bottom are exclusive: in a
    // client area 800 wide, x = 799 is inside and x = 800 is not.
    placed = at.x >= client.left && at.x < client.right && at.y >= client.top && at.y < client.bottom;
  }
  // The balloon is shown in either case; placed tells whether the point means anything. Passing
  // this as the file handler brings links to KML and Shapefile names back to OnKmlLink.
  document->show_balloon(hwnd, kwin::POINT{at.x, at.y}, placed, f, this);
}

void CStdShapeMgr::OnShpCoordinateSystem() {
  auto* layer = dynamic_cast<SHP::Shape*>(SelectedData());
  if (!layer || !m_dialogs.choose_coordinate_system) return;
  // The dialog works on a copy, so Cancel leaves the layer as it was. After OK the new system is
  // set before the shape is made, because the shape is built from it.
  CoordinateSystem cs = layer->cs();
  if (!m_dialogs.choose_coordinate_system(cs, layer->filename())) return;
  m_lastCS = cs;
  layer->set_cs(cs);
  layer->create_shape(intrusive_ptr<view3d>(view()));
}

// --- Routing.

bool CStdShapeMgr::OnCmdMsg(unsigned id, int code) {
  // True means the command belongs to the pane, even if it did nothing because no document was
  // selected or the user said no.
  if (code != 0) return false;
  const int row = cmd::row_of(id);
  // The document is found from whichever of its features is selected, so saving works from a
  // folder or placemark as well as from the root.
  const auto selected_document = [&] { return FindKml(feature_ptr(SelectedFeature())); };
  switch (row) {
    case cmd::kmlLoad: OnKmlLoad(); return true;
    case cmd::kmlNew: NewKml(); return true;
    case cmd::kmlSave:
      if (const kml_ptr d = selected_document()) SaveKml(d);
      return true;
    case cmd::kmlSaveAs:
      if (const kml_ptr d = selected_document()) SaveKmlAs(d);
      return true;
    case cmd::kmlDelete: OnKmlDelete(); return true;
    case cmd::kmlDeleteAll: OnKmlDeleteAll(); return true;
    case cmd::kmlShowAttribute: OnKmlShowAttribute(); return true;
    case cmd::kmlNewFolder: OnKmlNewFolder(); return true;
    case cmd::shpLoad: OnShpLoad(); return true;
    case cmd::shpDeleteAll:
      if (Message(Text(text::queryDeleteSHPAll), MB_YESNO | MB_ICONQUESTION) == IDYES) DeleteAllShapes();
      return true;
    case cmd::shpDelete: OnShpDelete(); return true;
    case cmd::shpCoordinateSystem: OnShpCoordinateSystem(); return true;
    case cmd::lpDataLoad: OnLPDataLoad(); return true;
    case cmd::lpDataDeleteAll:
      if (Message(Text(text::queryDeleteLPDataAll), MB_YESNO | MB_ICONQUESTION) == IDYES) DeleteAllLPData();
      return true;
    case cmd::lpDataDelete: OnLPDataDelete(); return true;
    default: return false;
  }
}

bool CStdShapeMgr::OnUpdateCmdUI(kwin::CCmdUI& ui) {
  const int row = cmd::row_of(ui.m_nID);
  // With no selection data is null and each cast below gives null, which disables the commands
  // that need a selected object.
  CKeloPropertyItemImpl* data = SelectedData();
  const auto* feature = dynamic_cast<Feature*>(data);
  const bool container = dynamic_cast<Container*>(data) != nullptr;
  switch (row) {
    case cmd::kmlLoad:
    case cmd::kmlNew:
    case cmd::shpLoad:
    case cmd::lpDataLoad: ui.Enable(true); return true;
    case cmd::kmlSave:
    case cmd::kmlSaveAs: ui.Enable(bool(FindKml(feature_ptr(const_cast<Feature*>(feature))))); return true;
    case cmd::kmlDelete: ui.Enable(feature != nullptr); return true;
    case cmd::kmlDeleteAll: ui.Enable(!m_kml.empty()); return true;
    case cmd::kmlShowAttribute: ui.Enable(feature && feature->is_sensitive()); return true;
    case cmd::kmlNewFolder: ui.Enable(container); return true;
    case cmd::shpDeleteAll: ui.Enable(!m_shapes.empty()); return true;
    case cmd::shpDelete:
    case cmd::shpCoordinateSystem: ui.Enable(dynamic_cast<SHP::Shape*>(data) != nullptr); return true;
    case cmd::lpDataDeleteAll: ui.Enable(!m_lpData.empty()); return true;
    case cmd::lpDataDelete: ui.Enable(dynamic_cast<LPData*>(data) != nullptr); return true;
    default: return false;
  }
}

// --- The tree's notifications.

kwin::LRESULT CStdShapeMgr::OnTreeNotify(kwin::NMHDR& hdr) {
  // The header is the start of a larger structure whose type depends on the code, so each cast is
  // valid only under its own case.
  switch (hdr.code) {
    case KELO_TREE_CHECK_REQUEST: {
      const auto& request = reinterpret_cast<const KeloTreeCheckRequest&>(hdr);
      OnCheck(CKeloTreeItem(m_pane.TreeCtrl(), request.item), request.requestedCheck != 0);
      return 0;
    }
    case kwin::TVN_SELCHANGED: ShowSelectedProperties(); return 0;
    case kwin::NM_DBLCLK: OnDoubleClick(); return 0;
    // A nonzero result tells the tree control that the click was handled and keeps it from its
    // default processing.
    case kwin::NM_RCLICK: OnRightClick(); return 1;
    case kwin::TVN_GETINFOTIP: {
      auto& tip = reinterpret_cast<kwin::NMTVGETINFOTIP&>(hdr);
      tip.text = ItemTip(reinterpret_cast<const CKeloPropertyItemImpl*>(tip.lParam));
      return 0;
    }
    default: return 0;
  }
}

std::u16string CStdShapeMgr::ItemTip(const CKeloPropertyItemImpl* data) const {
  if (!data) return {};
  const auto text = [](const pathname& path) { return std::u16string(path.c_str()); };
  // The pointer is only compared, never read through. Features below a document's root match
  // nothing here and get an empty tip.
  for (const kml_ptr& document : m_kml)
    if (document->feature().get() == data) return text(document->filename());
  for (const shape_ptr& layer : m_shapes)
    if (layer.get() == data) return text(layer->filename());
  for (const lpdata_ptr& points : m_lpData)
    if (points.get() == data) return text(points->filename());
  return {};
}

void CStdShapeMgr::OnCheck(const CKeloTreeItem& item, bool visible) {
  wxBusyCursor wait;
  CKeloTreeCtrl& tree = m_pane.TreeCtrl();
  if (auto* shape = dynamic_cast<CKeloShapeItemImpl*>(item.GetRawItemPtr())) {
    // The reference holds the item while documents, layers and point data are each offered the
    // change.
    const intrusive_ptr<CKeloShapeItemImpl> held(shape);
    CKeloTreeItem documentItem;
    const feature_ptr feature(dynamic_cast<Feature*>(shape));
    for (const kml_ptr& k : m_kml) {
      const bool took = k->set_visible(held, visible);
      // The document that took the change, or that contains the feature, supplies the item to
      // update from. Starting at its root item lets the check boxes above the clicked one follow
      // too; for layers and point data the clicked item itself is used.
      if (took || (feature && k->is_descendant(feature)))
        if (const CKeloTreeItem top = KmlItem(k)) documentItem = top;
    }
    for (const shape_ptr& s : m_shapes) s->set_visible(shape, visible);
    for (const lpdata_ptr& d : m_lpData) d->set_visible(shape, visible);
    tree.UpdateState(documentItem ? documentItem : item);
  } else if (item == m_pane.kml_root()) {
    for (const kml_ptr& k : m_kml) k->set_visible(visible);
    tree.UpdateState(m_pane.kml_root());
  } else if (item == m_pane.shp_root()) {
    for (const shape_ptr& s : m_shapes) s->set_visible(visible);
    tree.UpdateState(m_pane.shp_root());
  } else if (item == m_pane.lpdata_root()) {
    for (const lpdata_ptr& d : m_lpData) d->set_visible(visible);
    tree.UpdateState(m_pane.lpdata_root());
  } else {
    // An item that is neither a shape nor one of the three roots changes nothing, so the refresh
    // below is skipped.
    return;
  }
  RefreshKmlProperties();
  // Paints the view at once, while the busy cursor is still shown, instead of when the next paint
  // message is handled.
  if (CKeloFrameWnd* frame = m_module.frame())
    if (CKeloView* window = frame->view_window()) kwin::UpdateWindow(window->GetSafeHwnd());
}

void CStdShapeMgr::OnDoubleClick() {
  CKeloPropertyItemImpl* data = SelectedData();
  const intrusive_ptr<view3d> v(view());
  if (auto* f = dynamic_cast<Feature*>(data))
    f->lookat(v, true);
  else if (auto* s = dynamic_cast<SHP::Shape*>(data))
    s->lookat(v, true);
  else if (auto* d = dynamic_cast<LPData*>(data))
    d->lookat(v, true);
}

const char16_t* CStdShapeMgr::PopupMenuName(const CKeloTreeItem& item) const {
  CKeloPropertyItemImpl* data = item.GetRawItemPtr();
  // Legends are tested first because they carry data as well and would otherwise reach the last
  // data case and get the menu of a KML feature.
  if (dynamic_cast<SHP::CKeloShapeLegendImpl*>(data)) return nullptr;
  if (dynamic_cast<SHP::Shape*>(data)) return u"shpItem";
  if (dynamic_cast<LPData*>(data)) return u"lpData";
  if (auto* c = dynamic_cast<Container*>(data)) {
    // A container that is a document's root gets the top-level menu, a folder inside it the
    // container menu. A root feature that is no container falls through to the feature menu.
    for (const kml_ptr& k : m_kml)
      if (k->feature().get() == c) return u"kmlTopLevel";
    return u"kmlContainer";
  }
  if (data) return u"kmlFeature";
  // The three roots are recognised by comparing items, after everything that carries data has been
  // answered.
  if (item == m_pane.kml_root()) return u"kmlRoot";
  if (item == m_pane.shp_root()) return u"shpRoot";
  if (item == m_pane.lpdata_root()) return u"lpDataRoot";
  return nullptr;
}

void CStdShapeMgr::OnRightClick() {
  CKeloTreeCtrl& tree = m_pane.TreeCtrl();
  const kwin::POINT screen = kwin::GetCursorPos();
  const CKeloTreeItem hit = tree.HitTest(kwin::ScreenToClient(tree.GetSafeHwnd(), screen));
  if (!hit) return;
  // The commands of the menu work on the selected item, so the item under the cursor is selected
  // before the menu opens. The hit test needs client coordinates, the menu the screen point.
  hit.Select();
  if (const char16_t* name = PopupMenuName(hit)) ShowPopup(name, screen);
}

void CStdShapeMgr::ShowPopup(const char16_t* name, kwin::POINT screen) {
  if (m_dialogs.show_popup) {
    m_dialogs.show_popup(name, screen);
    return;
  }
  CKeloFrameWnd* frame = m_module.frame();
  wxWindow* owner = frame ? frame->frame_window() : nullptr;
  if (!owner) return;
  CKeloApp& app = KeloApp();
  const CKeloMenu menu =
      load_popup_menu(m_module.mgr(), &m_module, m_module.get_resource_mgr(), app.menuConfig(), app.globalRes(), name);
  show_popup_menu(*owner, menu, screen.x, screen.y, false);
}

}  // namespace std_plugin
