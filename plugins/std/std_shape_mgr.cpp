/*
 * Keeps the open KML documents, shape layers and LP data sets, each kind in a list of its own, and
 * holds the object pane's tree and the view in step with those lists. Adding loads the new object
 * first, then drops old entries of the same path, appends the new one, marks the change, and
 * builds its tree item and its shape in the view. Tree items point to the listed objects, so an
 * item is deleted before its object leaves the list. Changed KML documents pass the save question
 * before a reload or a close. Links from balloons are queued and loaded later.
 */
#include "plugins/std/std_shape_mgr.h"

#include <wx/utils.h>

#include <algorithm>
#include <string_view>

#include "draw/gl_view.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/syslog.h"
#include "kernel/xml/handler_manager.h"
#include "platform/ui/file_chooser.h"
#include "platform/ui/registered_message.h"
#include "platform/ui/window.h"
#include "platform/ui/window_class.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_kml_properties.h"
#include "plugins/std/std_mark_handlers.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/controls/coordinate_system_dialog.h"
#include "ui/controls/file_dialogs.h"
#include "ui/framework/frame_progress.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_images.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/framework/view_wnd.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_extended_data.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/gis/shp/shp_shape.h"
#include "ui/property/property_ctrl.h"

namespace std_plugin {

using namespace Kelo;
using Kelo::KML::Container;
using Kelo::KML::Feature;
using Kelo::KML::Kml;

// Written by SetEmbeddedFiles as the value of the xmlns attribute that goes with the embedded file
// entries.
const char16_t* const embedded_files_namespace = u"urn:tarvel:embedded-files:1";

namespace {

// RegisterWindowMessage gives the same number for the same string, so whoever wants to recognise
// this message must register exactly this name.
const char16_t* const notify_message_name = u"StdNotify";

// The length is tested first, so a text shorter than the prefix is simply no match.
bool starts_with(const CKeloString& text, const char16_t* prefix) {
  const int n = int(std::char_traits<char16_t>::length(prefix));
  return text.GetLength() >= n && text.Left(n) == prefix;
}

bool is_web_url(const CKeloString& path) { return starts_with(path, u"http://") || starts_with(path, u"https://"); }

// The last four characters, compared without case.
bool has_suffix4(const CKeloString& name, const char16_t* suffix) {
  // Five characters at least, so that something stands before the suffix: "a.kml" counts, a bare
  // ".kml" does not.
  return name.GetLength() >= 5 && name.Right(4).CompareNoCase(suffix) == 0;
}


// "%s\n%s" with the path and the reason; the reason alone when it names
// the file already.
CKeloString path_and_reason(const pathname& path, const CKeloString& reason) {
  // Avoids showing the path twice when the loader's message already contains it.
  if (!path.empty() && reason.Find(path.c_str()) >= 0) return reason;
  CKeloString message;
  message.Format(u"%s\n%s", path.c_str(), reason.GetString());
  return message;
}

// A name for a file, from a document's name: the characters a file name
// cannot hold (or that some systems refuse) become "_"; blanks and dots at
// the ends go.
CKeloString file_name_from(const CKeloString& name) {
  CKeloString out;
  for (int i = 0; i < name.GetLength(); ++i) {
    const char16_t c = name[i];
    // Control characters below 0x20 and 0x7F count as bad too. "a/b:c" becomes "a_b_c"; the length
    // stays the same until the trimming below.
    const bool bad = c < 0x20 || c == 0x7F || std::u16string_view(u"/\\:*?\"<>|").find(c) != std::u16string_view::npos;
    out += bad ? u'_' : c;
  }
  // The second blank trim is needed because removing a dot can expose a blank: "name ." becomes
  // "name " and then "name". A name made of dots alone ends up empty, which SaveAsName checks for.
  out.Trim();
  out.Trim(u'.');
  out.Trim();
  return out;
}

// The file dialogs of the toolkit.
bool run_file_dialog(const shape_mgr_dialogs::file_request& r, std::vector<pathname>& files) {
  const kwin::DWORD flags = r.open ? CKeloFileDialog::default_open_flags | (r.multiple ? kwin::OFN_ALLOWMULTISELECT : 0)
                                   : kwin::DWORD(-1);
  // An empty name is passed as a null pointer, so the dialog starts without a suggestion.
  const char16_t* initial = r.initial_name.IsEmpty() ? nullptr : r.initial_name.GetString();
  std::int64_t answer = 0;
  // The dialog works on a copy of the caller's folder. The copy is written back after OK with at
  // least one file, so a cancelled dialog leaves the remembered folder as it was.
  pathname folder = r.folder ? *r.folder : pathname();
  if (r.open) {
    CKeloFileDialog dialog(1, r.default_ext, initial, r.filter.GetString(), flags);
    dialog.m_title = r.title;
    answer = dialog.DoModal(folder);
    if (answer == IDOK) dialog.GetFiles(files);
  } else {
    // A typed extension is kept (the saver writes the format it names); the
    // default one is added to a name without one, and the toolkit asks
    // before a file of the final name is replaced.
    CKeloFileDialogEx dialog(0, r.default_ext, initial, r.filter.GetString(), 0);
    dialog.m_title = r.title;
    answer = dialog.DoModal(folder);
    if (answer == IDOK) files.push_back(pathname(dialog.GetPathName()));
  }
  // OK without a file is treated like Cancel; a true result therefore guarantees at least one
  // entry in files.
  if (answer != IDOK || files.empty()) return false;
  if (r.folder) *r.folder = folder;
  return true;
}

// cs is both the starting value and the result. It is assigned after OK, so on Cancel the caller
// gets false and no answer.
bool run_cs_dialog(CoordinateSystem& cs, const pathname& file) {
  CKeloCoordinateSystemDialog dialog;
  dialog.init(cs);
  dialog.m_fileName = file;
  if (dialog.DoModal() != IDOK) return false;
  cs = dialog.result();
  return true;
}

}  // namespace

// The dialogs are reached through replaceable hooks, preset here to the toolkit's own; ChooseFiles
// and AddShape test them for null before the call. The pane receives a reference to this object
// while it is still being constructed, so its constructor must not rely on members set up later.
CStdShapeMgr::CStdShapeMgr(CStdModule& module) : m_module(module), m_pane(module, *this) {
  m_dialogs.choose_files = &run_file_dialog;
  m_dialogs.choose_coordinate_system = &run_cs_dialog;
}

// The lists are emptied in the body, so their references are released while the pane and the other
// members still exist. No save question is asked here; QueryClose has to come earlier if changes
// are to be kept.
CStdShapeMgr::~CStdShapeMgr() {
  m_lpData.clear();
  m_shapes.clear();
  m_kml.clear();
  m_links.clear();
}

glview* CStdShapeMgr::view() const { return m_module.view(); }

CKeloString CStdShapeMgr::Text(unsigned id) { return resources().getString(id); }

int CStdShapeMgr::Message(const CKeloString& message, unsigned style) const {
  return KeloMessageBox(message.GetString(), style);
}

// --- The pane.

bool CStdShapeMgr::CreatePane() {
  const kwin::DWORD style = kwin::CBRS_LEFT | 0x0040 /* float multi */ | kwin::WS_CHILD | kwin::WS_VISIBLE |
                            kwin::WS_CLIPSIBLINGS | kwin::WS_CLIPCHILDREN;
  const CKeloString caption = Text(text::objectPane);
  if (!m_pane.Create(std::u16string(caption.GetString()), kwin::RECT{0, 0, 300, 400}, m_module.new_control_id(),
                     style, 0, true, kwin::AFX_CBRS_REGULAR_TABS, kwin::AFX_DEFAULT_DOCKING_PANE_STYLE))
    return false;
  if (kwin::HICON icon = module_icon(m_module.default_image_list(), CObjectPane::root_image)) m_pane.SetIcon(icon);
  m_pane.EnableDocking(kwin::CBRS_ALIGN_ANY);
  if (CKeloFrameWnd* frame = m_module.frame()) frame->LayoutPane(&m_pane);
  // OnKmlLink posts this number to the frame window; the module is entered with the module manager
  // as the one to be told.
  m_notifyMessage = kwin::RegisterWindowMessage(notify_message_name);
  m_module.mgr().register_message_notify(&m_module, m_notifyMessage);
  return true;
}

void CStdShapeMgr::ShowPane() {
  if (m_pane) m_pane.ShowPane(true, false, true);
}

// UpdateWindow paints what is pending at once instead of waiting for the message loop, so the new
// item shows before any longer work that follows, such as building shapes or moving the view.
void CStdShapeMgr::RedrawTree() {
  if (m_pane) kwin::UpdateWindow(m_pane.TreeCtrl().GetSafeHwnd());
}

CKeloTreeItem CStdShapeMgr::SelectedItem() const {
  return m_pane ? m_pane.TreeCtrl().GetSelectedItem() : CKeloTreeItem();
}

// The raw pointer stays owned by the lists here; it must not be kept beyond the removal of its
// object.
CKeloPropertyItemImpl* CStdShapeMgr::SelectedData() const {
  const CKeloTreeItem item = SelectedItem();
  return item ? item.GetRawItemPtr() : nullptr;
}

// The cast of a null pointer is null, so "nothing selected" and "something other than a KML
// feature selected" give the same answer.
Feature* CStdShapeMgr::SelectedFeature() const { return dynamic_cast<Feature*>(SelectedData()); }

// The item is found by the address of the document's root feature, not by name, among the direct
// children of the KML root. A document without a root feature, or a missing KML root, gives an
// empty item.
CKeloTreeItem CStdShapeMgr::KmlItem(const kml_ptr& document) const {
  if (!document || !document->feature() || !m_pane.kml_root()) return {};
  for (CKeloTreeItem c = m_pane.kml_root().GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    if (c.GetRawItemPtr() == document->feature().get()) return c;
  return {};
}

namespace {

// The child of the root that shows the item; empty when none.
CKeloTreeItem child_showing(const CKeloTreeItem& root, const CKeloPropertyItemImpl* item) {
  if (!root) return {};
  for (CKeloTreeItem c = root.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT))
    if (c.GetRawItemPtr() == item) return c;
  return {};
}

// Drops every entry of the list with the path (case-insensitive), with its
// tree item under the root.
template <class List>
void drop_same_path(List& list, const pathname& path, const CKeloTreeItem& root) {
  // Walks from the end so that erasing does not shift entries still to be visited. The tree item
  // goes first, while the list's reference still keeps the object it points to alive.
  for (std::size_t i = list.size(); i-- > 0;) {
    if (!(list[i]->filename() == path)) continue;
    if (const CKeloTreeItem item = child_showing(root, list[i].get())) item.DeleteItem();
    list.erase(list.begin() + std::ptrdiff_t(i));
  }
}

}  // namespace

// --- Adding.

CStdShapeMgr::kml_ptr CStdShapeMgr::AddKml(const CKeloString& text_path, bool noFlyTo) {
  const pathname path(starts_with(text_path, u"file://") ? text_path.Mid(7) : text_path);
  // A changed document of the same path is not replaced without the save
  // question; Cancel keeps it and drops the new load.
  for (std::size_t i = m_kml.size(); i-- > 0;)
    if (m_kml[i]->filename() == path && !QuerySaveKml(m_kml[i])) return {};
  // Balloons are hidden after the save questions, so a cancelled question leaves them open.
  for (const kml_ptr& k : m_kml) k->hide_balloon();
  wxBusyCursor wait;
  // The new document stays out of the list until it has loaded and has a root feature. Each return
  // before that drops it and leaves an older document of the same path in place.
  kml_ptr document(new Kml);
  {
    CKeloFrameProgress progress(resources().formatString(text::loadingKML, path.c_str()), 0, 500, true);
    if (!document->load(path, &progress)) {
      Message(path_and_reason(path, document->get_error_message()), MB_ICONEXCLAMATION);
      return {};
    }
  }
  // Loading can succeed without yielding a root feature. Such a document is refused, since KmlItem
  // identifies a document's tree item by that feature.
  if (!document->feature()) {
    Message(resources().formatString(text::emptyKML, path.c_str()), MB_ICONEXCLAMATION);
    return {};
  }
  ShowPane();
  for (std::size_t i = m_kml.size(); i-- > 0;)
    if (m_kml[i]->filename() == path) ForgetKml(i);
  m_kml.push_back(document);
  MarkChanged();
  if (m_pane.kml_root()) {
    if (const CKeloTreeItem item = document->refresh_tree(m_pane.kml_root())) {
      m_pane.TreeCtrl().UpdateState(item);
      m_pane.kml_root().Expand();
    }
    RedrawTree();
  }
  document->create_shape(intrusive_ptr<view3d>(view()));
  if (!noFlyTo) document->lookat(intrusive_ptr<view3d>(view()), true);
  return document;
}

// Asks no save question and does not mark the change; both are left to the callers. Entries behind
// the index move down by one, which is why the callers remove from the end.
void CStdShapeMgr::ForgetKml(std::size_t index) {
  if (const CKeloTreeItem item = KmlItem(m_kml[index])) item.DeleteItem();
  m_kml[index]->hide_balloon();
  m_kml.erase(m_kml.begin() + std::ptrdiff_t(index));
}

CStdShapeMgr::shape_ptr CStdShapeMgr::AddShape(const pathname& path, bool noFlyTo) {
  wxBusyCursor wait;
  shape_ptr layer(new SHP::Shape);
  // Both flags are on for a layer that is kept; they are switched off again below when the layer
  // is dropped at the coordinate system question.
  layer->set_save_projection(true);
  layer->set_save_attributes(true);
  {
    CKeloFrameProgress progress(resources().formatString(text::loadingShape, path.c_str()), 0, 500, true);
    if (!layer->load(path, &progress)) {
      Message(path_and_reason(path, layer->get_error_message()), MB_ICONEXCLAMATION);
      return {};
    }
  }
  // A set that is cut short or whose files disagree is read as far as it
  // is whole; the user is told what was wrong.
  if (const CKeloString& warning = layer->get_warning_message(); !warning.IsEmpty()) {
    KeloSysLog(syslog_warning, u"%s\n", warning.GetString());
    Message(warning, MB_ICONEXCLAMATION);
  }
  // A layer without a coordinate system of its own is offered the one used last. m_lastCS follows
  // the user's answer as well as the system a file brings along, so the next file starts from the
  // most recent one.
  if (layer->cs().type == cs_undefined) {
    CoordinateSystem cs = m_lastCS;
    if (!m_dialogs.choose_coordinate_system || !m_dialogs.choose_coordinate_system(cs, layer->filename())) {
      // Nothing of the dropped layer may be written back.
      layer->set_save_projection(false);
      layer->set_save_attributes(false);
      return {};
    }
    m_lastCS = cs;
    layer->set_cs(cs);
  } else {
    m_lastCS = layer->cs();
  }
  ShowPane();
  // This comes after the load and the coordinate system question, because either can still end the
  // method and the older layer of this path must then stay listed.
  drop_same_path(m_shapes, layer->filename(), m_pane.shp_root());
  m_shapes.push_back(layer);
  MarkChanged();
  layer->create_shape(intrusive_ptr<view3d>(view()));
  if (m_pane) {
    // The tree control is set before init_legend. Without a pane the legend is still initialised,
    // in the other branch, with no tree control set here.
    layer->set_tree_ctrl(m_pane.TreeCtrl());
    layer->init_legend();
    if (const CKeloTreeItem item = layer->refresh_tree(m_pane.shp_root())) {
      m_pane.TreeCtrl().UpdateState(item);
      m_pane.shp_root().Expand();
    }
    RedrawTree();
  } else {
    layer->init_legend();
  }
  if (!noFlyTo) layer->lookat(intrusive_ptr<view3d>(view()), true);
  return layer;
}

bool CStdShapeMgr::AddLPData(const pathname& path, LPData::CLoadState& state, bool noFlyTo) {
  wxBusyCursor wait;
  lpdata_ptr data(new LPData);
  {
    CKeloFrameProgress progress(resources().formatString(text::loadingLPData, path.c_str()), 0, 500, true);
    if (!data->load(path, state, &progress)) {
      // A load the user cancelled stays silent, and so does a failure that left no text. In each
      // case the method returns false and the list is untouched.
      if (!state.is_canceled() && !data->get_error_message().IsEmpty())
        Message(path_and_reason(path, data->get_error_message()), MB_ICONEXCLAMATION);
      return false;
    }
  }
  ShowPane();
  drop_same_path(m_lpData, data->filename(), m_pane.lpdata_root());
  m_lpData.push_back(data);
  MarkChanged();
  data->create_shape(intrusive_ptr<view3d>(view()));
  if (m_pane.lpdata_root()) {
    if (const CKeloTreeItem item = data->refresh_tree(m_pane.lpdata_root())) {
      m_pane.TreeCtrl().UpdateState(item);
      m_pane.lpdata_root().Expand();
    }
    RedrawTree();
  }
  if (!noFlyTo) data->lookat(intrusive_ptr<view3d>(view()), true);
  return true;
}

CStdShapeMgr::kml_ptr CStdShapeMgr::NewKml() {
  ShowPane();
  const CKeloString base = Text(text::newObject);
  CKeloString name = base;
  // Tries the plain name first, then numbers from 2. With "X" and "X(2)" open, the first pass
  // forms "X(2)", the second "X(3)", and the third finds that free and stops.
  for (unsigned n = 2;; ++n) {
    const bool taken =
        std::any_of(m_kml.begin(), m_kml.end(), [&](const kml_ptr& k) { return k->root_name() == name; });
    if (!taken) break;
    name.Format(u"%s(%u)", base.GetString(), n);
  }
  intrusive_ptr<KML::Document> root(new KML::Document);
  root->name = name;
  kml_ptr document(new Kml);
  // The root has to be in place before the tree is refreshed, because KmlItem later finds the
  // document by this feature.
  document->feature() = root;
  m_kml.push_back(document);
  MarkChanged();
  if (m_pane.kml_root()) {
    if (const CKeloTreeItem item = document->refresh_tree(m_pane.kml_root())) {
      m_pane.TreeCtrl().UpdateState(item);
      item.Select();
      m_pane.kml_root().Expand();
    }
  }
  return document;
}

bool CStdShapeMgr::LoadFile(const pathname& path, const char16_t* type) {
  // Tested before the string view is built, since constructing one from a null pointer is
  // undefined.
  if (!type) return false;
  const std::u16string_view t(type);
  // The type text decides, not the file's extension, and it must match exactly, capitals included.
  // The view is not moved for files loaded this way.
  if (t == u"SHP") return bool(AddShape(path, true));
  if (t == u"KML") return bool(AddKml(path.string(), true));
  if (t == u"LP") {
    LPData::CLoadState state;
    state.set_last();
    return AddLPData(path, state, true);
  }
  return false;
}

// --- Dropped files and balloon links.

bool CStdShapeMgr::OpenFiles(std::vector<CKeloString>& names) {
  std::vector<CKeloString> kml, shp;
  // Names recognised here are taken out of the caller's list; the others stay in it. erase returns
  // the next position, so the iterator is advanced by hand only for a name that stays.
  for (auto it = names.begin(); it != names.end();) {
    if (has_suffix4(*it, u".kml") || has_suffix4(*it, u".kmz")) {
      kml.push_back(*it);
      it = names.erase(it);
    } else if (has_suffix4(*it, u".shp")) {
      shp.push_back(*it);
      it = names.erase(it);
    } else {
      ++it;
    }
  }
  kml_ptr lastKml;
  shape_ptr lastShape;
  // Each file is added without moving the view, so the view travels once at the end. If a.kml
  // loads, b.kml fails and c.shp loads, it goes to a.kml, because KML comes before shapes.
  for (const CKeloString& name : kml)
    if (kml_ptr k = AddKml(name, true)) lastKml = k;
  for (const CKeloString& name : shp)
    if (shape_ptr s = AddShape(pathname(name), true)) lastShape = s;
  if (lastKml)
    lastKml->lookat(intrusive_ptr<view3d>(view()), true);
  else if (lastShape)
    lastShape->lookat(intrusive_ptr<view3d>(view()), true);
  return true;
}

// True means the link was taken over and queued, not that the file loaded; false leaves the link
// to the caller.
bool CStdShapeMgr::OnKmlLink(const char16_t* url) {
  if (!url) return false;
  const CKeloString link(url);
  // Splits at the first "#": "a.kml#Place" gives the path "a.kml" and the rest "Place". Without a
  // "#" the rest is empty.
  const int hash = link.Find(u'#');
  pending_link pending{pathname(hash < 0 ? link : link.Left(hash)), hash < 0 ? CKeloString() : link.Mid(hash + 1)};
  const CKeloString suffix = pending.path.suffix().string();
  if (suffix.CompareNoCase(u"kml") != 0 && suffix.CompareNoCase(u"kmz") != 0 && suffix.CompareNoCase(u"shp") != 0)
    return false;
  // The link is queued rather than loaded here because AddKml hides the balloons of all documents,
  // possibly the one whose link is being handled. PostMessage returns at once and lets this call
  // finish first.
  m_links.push_back(std::move(pending));
  CKeloFrameWnd* frame = m_module.frame();
  if (frame && m_notifyMessage) kwin::PostMessage(frame->GetSafeHwnd(), m_notifyMessage, 0, 0);
  return true;
}

void CStdShapeMgr::LoadPendingFiles() {
  std::vector<pending_link> links;
  // The queue is emptied before loading starts. Loading can show dialogs that process messages,
  // and a link arriving then goes into m_links without disturbing this loop. One call takes all
  // waiting links, so later messages for the same batch find nothing to do.
  links.swap(m_links);
  for (const pending_link& l : links) {
    if (l.path.suffix().string().CompareNoCase(u"shp") == 0)
      AddShape(l.path, false);
    else
      AddKml(l.path.string(), false);
  }
}

// --- Traversal and lookup.

bool CStdShapeMgr::Traverse(IKeloKmlTraverseHandler& handler) {
  // A copy holds every document while the handler runs.
  const kml_list_t documents = m_kml;
  // The first handler call that returns false ends the walk. A document removed from m_kml by the
  // handler is still visited, since the copy keeps it.
  for (const kml_ptr& k : documents)
    if (!handler.OnTraverse(k)) return false;
  return true;
}

CStdShapeMgr::kml_ptr CStdShapeMgr::FindKml(const feature_ptr& feature) const {
  if (!feature) return {};
  for (const kml_ptr& k : m_kml)
    if (k->is_descendant(feature)) return k;
  return {};
}

CKeloString CStdShapeMgr::MakeUniqueName(const Container& container, unsigned textId) const {
  const CKeloString base = Text(textId);
  CKeloString name = base;
  // Works like the numbering in NewKml, but against one container: the base name is tested first,
  // then "base(2)", "base(3)" and so on until find_feature finds none.
  for (unsigned n = 2; container.find_feature(name); ++n) name.Format(u"%s(%u)", base.GetString(), n);
  return name;
}

// True means the caller may go on: there is no handler manager, no mark handler with a target is
// active, or its target lies outside the feature. Otherwise the answer is that of
// terminate_handler.
bool CStdShapeMgr::EndMarkHandler(const feature_ptr& feature) {
  handler_manager* handlers = m_module.mgr().handler_mgr();
  if (!handlers) return true;
  feature_ptr target;
  if (const auto* add = dynamic_cast<const CKmlAddMarkHandler*>(handlers->active_handler()))
    target = add->target();
  else if (const auto* move = dynamic_cast<const CKmlMoveMarkHandler*>(handlers->active_handler()))
    target = move->target();
  if (!target) return true;
  // An empty feature stands for any target, as DeleteAllKml uses it. With a feature given, the
  // handler is ended if its target is that feature or a descendant of it.
  if (feature && target != feature && !feature->is_descendant(target)) return true;
  return handlers->terminate_handler();
}

// Replaces the feature's embedded file entries instead of adding to them; an empty list just
// removes the old ones. Custom data with other tags is kept.
void CStdShapeMgr::SetEmbeddedFiles(Feature& feature, const std::vector<pathname>& files) {
  for (const auto& extended : feature.extended_data)
    std::erase_if(extended->custom_data, [](const intrusive_ptr<KML::CustomData>& c) {
      return c->tag() == KML::CustomData::m_embeded_tag;
    });
  // The first pass can leave an element with nothing in it; without this step empty elements would
  // pile up with each call.
  std::erase_if(feature.extended_data, [](const intrusive_ptr<KML::ExtendedData>& e) {
    return e->data.empty() && e->schema_data.empty() && e->custom_data.empty();
  });
  if (files.empty()) return;
  intrusive_ptr<KML::ExtendedData> extended(new KML::ExtendedData);
  extended->attributes.emplace_back(CKeloString(u"xmlns:Tarvel-Embeded"), CKeloString(embedded_files_namespace));
  for (const pathname& p : files) {
    intrusive_ptr<KML::CustomData> entry(new KML::CustomData(KML::CustomData::m_embeded_tag));
    entry->value = p.string();
    extended->custom_data.push_back(entry);
  }
  feature.extended_data.push_back(extended);
}

void CStdShapeMgr::ShowSelectedProperties() {
  CKeloUIManager* ui = m_module.ui_mgr();
  if (!ui) return;
  CKeloPropertyItemImpl* data = SelectedData();
  // A KML object lists no values of its own: the grid gets them copied.
  if (const auto* feature = dynamic_cast<const Feature*>(data))
    return ui->property_ctrl().SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(new CKmlFeatureProperties(*feature)));
  // Other objects are handed over themselves, the grid sharing the reference with the list. With
  // nothing selected the pointer is null.
  ui->property_ctrl().SetProperty(intrusive_ptr<CKeloPropertyItemImpl>(data));
}

// The grid shows a copy of a feature's values, so it must be filled again after a change such as
// the save in SaveKmlAs. Selections of other kinds are left alone.
void CStdShapeMgr::RefreshKmlProperties() {
  if (SelectedFeature()) ShowSelectedProperties();
}

// --- Saving and closing.

void CStdShapeMgr::StoreOpenState(const kml_ptr& document) {
  // Copies the tree's expanded state into the features' open flags, so it has to run before the
  // document is written. Without a tree item the flags keep their values.
  const CKeloTreeItem top = KmlItem(document);
  if (!top) return;
  // A lambda has no name to call itself by, so it gets itself as the first argument and passes it
  // on to each child. Items without children are skipped and keep their flag.
  const auto store = [](const auto& self, const CKeloTreeItem& item) -> void {
    if (!item.ItemHasChildren()) return;
    if (auto* f = dynamic_cast<Feature*>(item.GetRawItemPtr()))
      f->open = (item.GetItemState(kwin::TVIS_EXPANDED) & kwin::TVIS_EXPANDED) != 0;
    for (CKeloTreeItem c = item.GetNextItem(kwin::TVGN_CHILD); c; c = c.GetNextItem(kwin::TVGN_NEXT)) self(self, c);
  };
  store(store, top);
}

bool CStdShapeMgr::SaveKml(const kml_ptr& document) {
  const CKeloString& path = document->filename().string();
  // A document without a path or loaded from the web has no local file to overwrite, so the user
  // is asked for one.
  if (path.IsEmpty() || is_web_url(path)) return SaveKmlAs(document);
  StoreOpenState(document);
  if (!document->save(document->filename(), nullptr, u"doc.kml")) {
    Message(document->get_error_message(), MB_ICONEXCLAMATION);
    return false;
  }
  return true;
}

// Suggests the starting name for the save dialog. Local paths are returned whole, with their
// extension; other names end in ".kmz". The result is empty when neither the path nor the
// document's name yields a usable name.
CKeloString SaveAsName(const CKeloString& path, const CKeloString& documentName) {
  if (starts_with(path, u"file://")) return path.Mid(7);
  if (!path.IsEmpty() && !is_web_url(path)) return path;
  // From the web: the file's own name, as a KMZ; never saved: the
  // document's name.
  CKeloString name;
  if (!path.IsEmpty()) {
    name = path;
    // The query and fragment go first, because a "/" or "." inside them would mislead the searches
    // below. ".../maps/town.kml?v=2.1" is cut to ".../maps/town.kml", then "town.kml", then
    // "town", and returned as "town.kmz".
    const int query = name.FindOneOf(u"?#");
    if (query >= 0) name = name.Left(query);
    name = file_name_from(name.Mid(name.ReverseFind(u'/') + 1));
    const int dot = name.ReverseFind(u'.');
    if (dot > 0) name = name.Left(dot);
  }
  // Also reached for a web address ending in "/", where nothing follows the last slash.
  if (name.IsEmpty()) name = file_name_from(documentName);
  if (name.IsEmpty()) return name;
  return name + u".kmz";
}

bool CStdShapeMgr::SaveKmlAs(const kml_ptr& document) {
  // Kept from before the save, to be compared with the root name afterwards; the tree item's text
  // is renewed when they differ.
  const CKeloString oldName = document->root_name();
  const CKeloString initial = SaveAsName(document->filename().string(), oldName);
  shape_mgr_dialogs::file_request request;
  request.open = false;
  request.title = CommandTitle(cmd::kmlSaveAs);
  request.default_ext = u"kmz";
  request.initial_name = initial;
  request.filter = Text(text::filterKMZ);
  // Points into the settings, so the chosen folder is remembered there after OK. Without settings
  // the dialog starts from an empty folder and nothing is remembered.
  request.folder = m_module.settings() ? &m_module.settings()->kmlFolder : nullptr;
  std::vector<pathname> chosen;
  // A cancelled dialog counts as not saved, which makes QuerySaveKml answer false and stops the
  // reload or close that asked.
  if (!ChooseFiles(request, chosen)) return false;
  // ".kml" writes KML, ".kmz" (added to a name without an extension) KMZ.
  const pathname target(kwin::with_default_extension(chosen.front().c_str(), u"kmz").c_str());
  StoreOpenState(document);
  if (!document->save(target, nullptr, u"doc.kml")) {
    Message(document->get_error_message(), MB_ICONEXCLAMATION);
    return false;
  }
  const CKeloString newName = document->root_name();
  if (newName != oldName && document->feature())
    if (const CKeloTreeItem item = KmlItem(document)) item.SetText(newName.GetString());
  RefreshKmlProperties();
  return true;
}

// True means the document may be dropped: it is unmodified, was saved, or the user chose No.
// Cancel, a failed save and a cancelled save dialog all give false.
bool CStdShapeMgr::QuerySaveKml(const kml_ptr& document) {
  if (!document->is_modified()) return true;
  const CKeloString root = document->root_name();
  switch (Message(resources().formatString(text::querySave, root.GetString()), MB_YESNOCANCEL | MB_ICONQUESTION)) {
    case IDYES: return SaveKml(document);
    case IDNO: return true;
    default: return false;
  }
}

bool CStdShapeMgr::QueryClose() {
  // A copy: saving may not change the list, but a handler might.
  const kml_list_t documents = m_kml;
  // Stops at the first document that is not released; documents already saved on the way stay
  // saved.
  for (const kml_ptr& k : documents)
    if (!QuerySaveKml(k)) return false;
  return true;
}

void CStdShapeMgr::DeleteAllKml() {
  // The active mark handler must end first, because its target belongs to a document about to go.
  // If it refuses, nothing is deleted. No save question is asked here.
  if (m_kml.empty() || !EndMarkHandler({})) return;
  while (!m_kml.empty()) ForgetKml(m_kml.size() - 1);
  if (m_pane.kml_root()) m_pane.TreeCtrl().UpdateState(m_pane.kml_root());
  MarkChanged();
}

namespace {

// Drops every item of the list with its tree item under the root; false
// when there was none.
template <class List>
bool drop_all(List& list, const CKeloTreeItem& root, CKeloTreeCtrl& tree) {
  // The callers mark a change on true, so an empty list leaves the changed state as it is.
  if (list.empty()) return false;
  // The tree items are removed before the list is cleared, because they are found by the addresses
  // of objects the list still holds.
  for (const auto& entry : list)
    if (const CKeloTreeItem item = child_showing(root, entry.get())) item.DeleteItem();
  list.clear();
  if (root) tree.UpdateState(root);
  return true;
}

}  // namespace

void CStdShapeMgr::DeleteAllShapes() {
  if (drop_all(m_shapes, m_pane.shp_root(), m_pane.TreeCtrl())) MarkChanged();
}

void CStdShapeMgr::DeleteAllLPData() {
  if (drop_all(m_lpData, m_pane.lpdata_root(), m_pane.TreeCtrl())) MarkChanged();
}

void CStdShapeMgr::RemoveAll() {
  DeleteAllKml();
  DeleteAllShapes();
  DeleteAllLPData();
  // Comes last, since the deletions above mark a change themselves.
  SetChanged(false);
}

bool CStdShapeMgr::ChooseFiles(shape_mgr_dialogs::file_request& request, std::vector<pathname>& files) {
  // A missing hook, a cancelled dialog and an empty choice all give false, so after true a caller
  // may use files.front() without a check.
  return m_dialogs.choose_files && m_dialogs.choose_files(request, files) && !files.empty();
}

}  // namespace std_plugin
