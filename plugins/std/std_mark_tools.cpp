/*
 * Carries out the object pane's mark commands on the feature selected in the tree. OnMarkCommand
 * picks a helper, which casts the selection to the KML type it needs and quietly returns when it
 * is of another type. Adding and moving start a map handler that later calls back into AddMark or
 * MoveMark with a position, while editing and importing act at once. Each path that changes a
 * feature first finds its document through FindKml and afterwards brings the tree, the drawn shape
 * or the properties up to date.
 */
#include "plugins/std/std_mark_tools.h"

#include "draw/gl_view.h"
#include "kernel/foundation/message_box.h"
#include "kernel/xml/handler_manager.h"
#include "platform/ui/cmd_ui.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_mark_commands.h"
#include "plugins/std/std_mark_edit.h"
#include "plugins/std/std_mark_handlers.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_settings.h"
#include "plugins/std/std_shape_mgr.h"
#include "ui/framework/module_mgr.h"
#include "ui/gis/kml/kml_document.h"

namespace std_plugin {

using namespace Kelo;
using KML::Container;
using KML::Feature;
using KML::Placemark;

namespace {

// Null both when nothing is selected and when the item stands for something other than a feature.
// Callers may cast the result further without a test, since dynamic_cast passes null through.
KML::Feature* selected_feature(CStdShapeMgr& m) {
  const CKeloTreeItem item = m.pane().TreeCtrl().GetSelectedItem();
  return item ? dynamic_cast<Feature*>(item.GetRawItemPtr()) : nullptr;
}

handler_manager* handlers_of(CStdShapeMgr& m) { return m.module().mgr().handler_mgr(); }

// Null when there is no manager, no active handler or one of another type; callers need not tell
// these apart.
template <class Handler>
Handler* running(CStdShapeMgr& m) {
  handler_manager* h = handlers_of(m);
  return h ? dynamic_cast<Handler*>(h->active_handler()) : nullptr;
}

intrusive_ptr<view3d> view_of(CStdShapeMgr& m) { return intrusive_ptr<view3d>(m.module().view()); }

pathname icon_folder(CStdShapeMgr& m) { return m.module().settings() ? m.module().settings()->kmlIconFolder : pathname(); }

mark_services services_of(CStdShapeMgr& m) {
  mark_services s;
  // The lambda holds the manager by reference, so the services must not outlive it. The second
  // argument is ignored, as names are built from the newMark text.
  s.unique_name = [&m](const Container& c, const CKeloString&) { return m.MakeUniqueName(c, text::newMark); };
  s.set_files = [](Feature& f, const std::vector<CKeloString>& files) {
    CStdShapeMgr::SetEmbeddedFiles(f, std::vector<pathname>(files.begin(), files.end()));
  };
  return s;
}

// The document's items again under the KML root, with the item of the
// feature selected.
void show_in_tree(CStdShapeMgr& m, const intrusive_ptr<KML::Kml>& document, const Feature* feature) {
  CObjectPane& pane = m.pane();
  if (!pane.kml_root()) return;
  if (const CKeloTreeItem item = document->refresh_tree(pane.kml_root())) pane.TreeCtrl().UpdateState(item);
  // Looked up only after the refresh, so that a feature just added can already have its item.
  if (const CKeloTreeItem item = pane.kml_root().FindItem(feature)) item.Select();
}

void toggle_add_mark(CStdShapeMgr& m) {
  intrusive_ptr<Container> c(dynamic_cast<Container*>(selected_feature(m)));
  handler_manager* h = handlers_of(m);
  if (!c || !h) return;
  // The same command on the same container ends the tool. With another container selected the
  // targets differ, and a new handler is started for that one.
  if (auto* r = running<CKmlAddMarkHandler>(m); r && r->target() == c) {
    h->terminate_handler();
    return;
  }
  // The callback refers to the manager, which must therefore outlive the handler. The container
  // travels as a counted pointer and does not depend on what the tree has selected later.
  h->start(new CKmlAddMarkHandler(m.module(), c, [&m](const intrusive_ptr<Container>& target, const latlon& at) {
    return AddMark(m, target, at);
  }));
}

void toggle_move_mark(CStdShapeMgr& m) {
  intrusive_ptr<Placemark> mark(dynamic_cast<Placemark*>(selected_feature(m)));
  const KML::Point* point = MarkPoint(mark.get());
  handler_manager* h = handlers_of(m);
  // The coordinates are tested besides the point itself, so a mark whose point is empty does not
  // start the tool.
  if (!point || point->coordinates.empty() || !h) return;
  if (auto* r = running<CKmlMoveMarkHandler>(m); r && r->target() == mark) {
    h->terminate_handler();
    return;
  }
  h->start(new CKmlMoveMarkHandler(m.module(), mark, [&m](const intrusive_ptr<Placemark>& target, const latlon& at) {
    MoveMark(m, target, at);
  }));
}

void edit_properties(CStdShapeMgr& m) {
  // The item is kept as well as its feature, because a rename has to be written to the item's text
  // below.
  const CKeloTreeItem item = m.pane().TreeCtrl().GetSelectedItem();
  intrusive_ptr<Feature> f(item ? dynamic_cast<Feature*>(item.GetRawItemPtr()) : nullptr);
  const intrusive_ptr<KML::Kml> document = m.FindKml(f);
  if (!document) return;
  bool renamed = false;
  if (!EditFeatureProperties(document, *f, icon_folder(m), services_of(m), renamed)) return;
  if (renamed) item.SetText(f->name.GetString());
  // Folders and other features without a point skip this step.
  if (KML::Point* point = MarkPoint(f.get())) document->create_shape(view_of(m), point);
  m.RefreshKmlProperties();
}

void import_marks(CStdShapeMgr& m) {
  intrusive_ptr<Container> c(dynamic_cast<Container*>(selected_feature(m)));
  const intrusive_ptr<KML::Kml> document = m.FindKml(c);
  CStdSettings* settings = m.module().settings();
  if (!document || !settings || !m.dialogs().choose_files) return;
  shape_mgr_dialogs::file_request request;
  request.default_ext = u"csv";
  request.filter = resources().getString(text::filterCSV);
  std::vector<pathname> files;
  if (!m.dialogs().choose_files(request, files) || files.empty()) return;
  CKeloString note;
  // A result of 0 leaves tree and view untouched. Only the first chosen file is read.
  if (ImportMarksFromFile(document, *c, files.front(), *settings, &note) == 0) return;
  show_in_tree(m, document, c.get());
  document->create_shape(view_of(m));
  if (!note.IsEmpty()) KeloMessageBox(note.GetString(), MB_ICONINFORMATION | MB_OK);
}

}  // namespace

// The mark must be in the document before the tree is refreshed, or no item could be found to
// select. False leaves tree and view as they were.
bool AddMark(CStdShapeMgr& m, const intrusive_ptr<Container>& c, const latlon& position) {
  const intrusive_ptr<KML::Kml> document = m.FindKml(c);
  if (!document || !c) return false;
  const intrusive_ptr<Placemark> mark = AddMarkTo(document, *c, position, icon_folder(m), services_of(m));
  if (!mark) return false;
  show_in_tree(m, document, mark.get());
  document->create_shape(view_of(m), mark->geometry.get());
  return true;
}

// Document and point are looked up again on each call, since either may have gone while the
// handler was waiting for a position.
void MoveMark(CStdShapeMgr& m, const intrusive_ptr<Placemark>& mark, const latlon& position) {
  const intrusive_ptr<KML::Kml> document = m.FindKml(mark);
  KML::Point* point = MarkPoint(mark.get());
  if (!document || !point) return;
  document->set_point_location(mark.get(), point, position);
  document->modify(true);
  m.RefreshKmlProperties();
}

bool OnMarkCommand(CStdShapeMgr& m, unsigned id, int code) {
  if (code != 0) return false;
  // The cases compare table rows, not command ids. A mark command counts as handled even when its
  // helper found nothing to do.
  switch (cmd::row_of(id)) {
    case cmd::kmlAddMark: toggle_add_mark(m); return true;
    case cmd::kmlMoveMark: toggle_move_mark(m); return true;
    case cmd::kmlEditAttribute: edit_properties(m); return true;
    case cmd::kmlImportMark: import_marks(m); return true;
    default: return false;
  }
}

// The check mark needs the running handler's target to be the current selection: with the add tool
// running for one container, selecting another shows the command enabled but unchecked.
bool OnUpdateMarkCommand(CStdShapeMgr& m, kwin::CCmdUI& ui) {
  Feature* f = selected_feature(m);
  auto* container = dynamic_cast<Container*>(f);
  auto* mark = dynamic_cast<Placemark*>(f);
  switch (cmd::row_of(ui.m_nID)) {
    case cmd::kmlAddMark: {
      const auto* r = running<CKmlAddMarkHandler>(m);
      ui.Enable(container != nullptr);
      ui.SetCheck(container && r && r->target().get() == container);
      return true;
    }
    case cmd::kmlMoveMark: {
      const auto* r = running<CKmlMoveMarkHandler>(m);
      const bool point = MarkPoint(mark) != nullptr;
      ui.Enable(point);
      ui.SetCheck(point && r && r->target().get() == mark);
      return true;
    }
    case cmd::kmlEditAttribute: ui.Enable(f != nullptr); return true;
    case cmd::kmlImportMark: ui.Enable(container != nullptr); return true;
    default: return false;
  }
}

}  // namespace std_plugin
