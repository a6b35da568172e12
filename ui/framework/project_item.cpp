/*
 * Implements the default behaviour of items in the project tree: their link to parent and project,
 * their visible and valid states, and their tree node. Changes run through a veto hook, then the
 * stored value, then a notification hook, and derived items override the hooks. Tree, grid and
 * modified-mark requests go up to the project. The project pointer may be null, for instance after
 * OnProjectClosed, so it is tested before use and such requests then do nothing.
 */
#include "ui/framework/project_item.h"

#include "ui/framework/module_mgr.h"
#include "ui/framework/project.h"
#include "ui/framework/project_messages.h"
#include "ui/property/property_ctrl.h"
#include "ui/property/tree_ctrl.h"

namespace Kelo {

using project_detail::AskProjectQuestion;

namespace {
// Null until a handler is set; OnObjectRemoved then skips the call.
void (*g_project_item_edit_interrupter)(CKeloProjectItemImpl&) = nullptr;
}  // namespace

void SetProjectItemEditInterrupter(void (*interrupt)(CKeloProjectItemImpl& item)) {
  g_project_item_edit_interrupter = interrupt;
}

// The project is taken from the parent once, here; a later SetParent does not change it. An item
// created while the project imports is marked, which is what lets Load fill it.
CKeloProjectItemImpl::CKeloProjectItemImpl(CKeloProjectItemImpl* parent, const CKeloString& name)
    : CKeloPropertyItemImpl(name), m_project(parent ? parent->Project() : nullptr), m_parent(parent) {
  m_miscFlags = m_project && m_project->IsImporting() ? PROJECT_ITEM_IMPORTED : 0;
}

CKeloProjectItemImpl::~CKeloProjectItemImpl() = default;

CKeloProjectItemImpl* CKeloProjectItemImpl::SetParent(CKeloProjectItemImpl* parent) {
  CKeloProjectItemImpl* previous = m_parent;
  m_parent = parent;
  return previous;
}

CKeloProjectImpl* CKeloProjectItemImpl::SetProject(CKeloProjectImpl* project) {
  CKeloProjectImpl* previous = m_project;
  m_project = project;
  return previous;
}

CKeloModule* CKeloProjectItemImpl::Module() const { return m_project ? &m_project->Module() : nullptr; }

CKeloTreeCtrl* CKeloProjectItemImpl::ProjectTree() const { return m_project ? m_project->ProjectTree() : nullptr; }

void CKeloProjectItemImpl::RefreshProperty() {
  if (m_project) m_project->RefreshProperty(this);
}

void CKeloProjectItemImpl::RefreshProperty(const CKeloPropertyValue& value) {
  if (m_project) m_project->RefreshProperty(this, value);
}

void CKeloProjectItemImpl::RedrawTree() {
  if (m_project) m_project->RedrawTree(this);
}

void CKeloProjectItemImpl::UpdateState() {
  if (m_project) m_project->UpdateState(this);
}

// Widens the caller's range by this item's bounds, so one range can be passed over several items
// to collect their total.
void CKeloProjectItemImpl::UpdateBounds(latlon_range& range) const { range.update_range(GetBounds(), false); }

void CKeloProjectItemImpl::UpdateDisplayBounds(latlon_range& range) const {
  range.update_range(GetDisplayBounds(), false);
}

// Gives a single point an area, so that it can be shown or zoomed to like an item with extent.
latlon_range CKeloProjectItemImpl::PseudoBounds(const latlon& point) {
  constexpr double margin = 7.27220521664304e-5;  // 15 arc-seconds in radians
  latlon_range range(point, point);
  range.inflate(margin, margin);
  return range;
}

// An item that is not valid is drawn at a quarter of its opacity: alpha 255 becomes 63, and values
// below 4 become 0. The stored style is left as it is.
shape_line_style CKeloProjectItemImpl::GetActualStyle(const shape_line_style& style, bool valid) {
  shape_line_style out = style;
  if (!valid) out.color.alpha = static_cast<unsigned char>(out.color.alpha >> 2);
  return out;
}

shape_fill_style CKeloProjectItemImpl::GetActualStyle(const shape_fill_style& style, bool valid) {
  shape_fill_style out = style;
  if (!valid) out.color.alpha = static_cast<unsigned char>(out.color.alpha >> 2);
  return out;
}

void CKeloProjectItemImpl::MarkProjectModified() const {
  if (m_project) m_project->SetModified(true);
}

// Runs after the grid has stored the value, so only the follow-up work is done here and the veto
// hooks are not asked. A new name also has to reach the tree label.
void CKeloProjectItemImpl::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  MarkProjectModified();
  if (px(m_visible))
    OnVisibleChanged();
  else if (px(m_valid))
    OnValidChanged();
  else if (px(m_name) && m_project)
    m_project->RenameTree(this);
}

// Only the name is checked. It must come from an edit with text, must not be empty, and must not
// already be used according to the parent. The parent gets this item as well, so that it can leave
// it out of the comparison.
bool CKeloProjectItemImpl::OnPropValidate(const CKeloPropertyExchange& px) {
  if (!px(m_name)) return true;
  auto* edit = dynamic_cast<const CKeloPropertyExchangeEdit*>(&px);
  if (!edit || !edit->text()) return false;
  CKeloPropertyString value;
  value.SetTextRaw(0, 0, edit->text());
  if (value->IsEmpty()) return false;
  if (m_parent && m_parent->Contains(this, *value)) return false;
  return true;
}

bool CKeloProjectItemImpl::OnPropIsEnabled(const CKeloPropertyExchange& px) {
  if (px(m_valid)) return CanChangeValid();
  return true;
}

// False means the double click was not used: lookup is off, there is no project, the range is not
// valid, or no view could show it.
bool CKeloProjectItemImpl::OnPropDblClk() {
  if (!LookupOnDblClk() || !m_project) return false;
  latlon_range range = GetDisplayBounds();
  if (!range.is_valid()) return false;
  return m_project->ShowRange(range);
}

// During an import only items marked as imported read the element. For older items the skip counts
// as success, so their values stay and the load goes on.
bool CKeloProjectItemImpl::Load(const dom::node& element) {
  if (!m_project || !m_project->IsImporting() || HasMiscFlag(PROJECT_ITEM_IMPORTED))
    return CKeloPropertyItemImpl::Load(element);
  return true;
}

int CKeloProjectItemImpl::OverlayImageIndex() const {
  if (!m_project || IsValid()) return 0;
  return m_project->GetDisabledOverlayImage();
}

bool CKeloProjectItemImpl::DenyDelete(bool) const { return false; }

// Setting the current value succeeds without any notification. Otherwise OnVisibleChanging may
// refuse before anything is stored, and the parent is told last, when the new state can already be
// read.
bool CKeloProjectItemImpl::SetVisible(bool visible) {
  if (visible == *m_visible) return true;
  if (!OnVisibleChanging(visible)) return false;
  *m_visible = visible;
  OnVisibleChanged();
  if (m_parent) m_parent->OnDescendantsVisibleChanged(this, visible);
  return true;
}

bool CKeloProjectItemImpl::OnVisibleChanging(bool) { return true; }

// With force the hooks and the grid refresh run even if the value stays the same, but the project
// is marked modified only on a real change. Forcing true on a valid item thus calls OnValidChanged
// and leaves the modified mark alone.
bool CKeloProjectItemImpl::SetValid(bool valid, bool force) {
  if (valid == *m_valid && !force) return true;
  if (!OnValidChanging(valid)) return false;
  bool changed = valid != *m_valid;
  *m_valid = valid;
  if (m_project) {
    if (changed) m_project->SetModified(true);
    if (m_project->PropCtrl()) m_project->RefreshProperty(this, m_valid);
  }
  OnValidChanged();
  return true;
}

void CKeloProjectItemImpl::OnDescendantsVisibleChanged(CKeloProjectItemImpl*, bool) {}

bool CKeloProjectItemImpl::OnValidChanging(bool) { return true; }

void CKeloProjectItemImpl::OnValidChanged() {
  if (m_project) m_project->UpdateOverlayImage(this);
}

// A plain item visits just itself and passes on the handler's answer; items with children have to
// extend the walk.
bool CKeloProjectItemImpl::WalkItemsHierarchically(IKeloWalkItemsHandler* handler) {
  return handler->OnWalkItem(this);
}

CKeloTreeItem CKeloProjectItemImpl::InsertTree(const CKeloTreeItem& parent, const CKeloTreeItem* after) {
  // A missing or empty predecessor is treated alike and passed as null.
  const CKeloTreeItem* place = after && *after ? after : nullptr;
  int overlay = OverlayImageIndex();
  CKeloTreeItem node = parent.InsertItem(Name(), this, ImageIndex(), SelectedImageIndex(), place,
                                         overlay > 0 ? overlay : 0);
  // State images are not set on nodes inserted during an import.
  if (node && UpdateTreeItemStateWhenInsert() && !(m_project && m_project->IsImporting())) UpdateTreeItemState(node);
  return node;
}

bool CKeloProjectItemImpl::GetInsertBefore(const CKeloTreeItem&, CKeloProjectItemImpl*, CKeloTreeItem&) {
  return false;
}

// Chooses the check box or radio image for the visible state; items without such a state get none.
void CKeloProjectItemImpl::UpdateTreeItemState(CKeloTreeItem& node) {
  int state = PROJECT_STATE_NONE;
  if (HasVisibleState()) {
    if (IsRadioButton())
      state = IsVisible() ? PROJECT_STATE_RADIO_VISIBLE : PROJECT_STATE_RADIO_HIDDEN;
    else
      state = IsVisible() ? PROJECT_STATE_VISIBLE : PROJECT_STATE_HIDDEN;
  }
  if (node.TreeCtrl())
    node.TreeCtrl()->SetItemState(node.TreeItem(), kwin::UINT(state) << 12, kwin::TVIS_STATEIMAGEMASK);
}

void CKeloProjectItemImpl::OnObjectRemoved() {
  // An edit of the item on the 3-D view ends with it.
  if (g_project_item_edit_interrupter) g_project_item_edit_interrupter(*this);
  if (m_project) m_project->OnProjectItemRemoved(this);
}

void CKeloProjectItemImpl::OnProjectClosed() {
  // Must come before the pointer is cleared, because the removal notice is sent through m_project.
  OnObjectRemoved();
  m_project = nullptr;
}

// The base knows no children, so a parent that does not override this accepts duplicate names in
// OnPropValidate.
bool CKeloProjectItemImpl::Contains(const CKeloProjectItemImpl*, const CKeloString&) const { return false; }

bool CKeloProjectItemImpl::RemoveChildren(IKeloProjectItemPredicate*, CKeloTreeCtrl*) { return true; }

bool CKeloProjectItemImpl::AskYesNo(const CKeloString& text) {
  return KeloMessageBox(text, MB_YESNO | MB_ICONQUESTION) == IDYES;
}

bool CKeloProjectItemImpl::QueryDeleteSelectedObject() {
  return AskProjectQuestion(keloview_text::queryDeleteSelected);
}

bool CKeloProjectItemImpl::QueryDeleteAllObjects(const char16_t* text) {
  return AskProjectQuestion(keloview_text::queryDeleteAllNamed, text ? text : u"");
}

bool CKeloProjectItemImpl::QueryDeleteAllObjects() { return AskProjectQuestion(keloview_text::queryDeleteAll); }

// Invalid bounds mean that the item has no place on the map.
latlon_range CKeloProjectItemImpl::GetBounds() const {
  latlon_range range;
  range.invalidate();
  return range;
}

// Matches the tag of an XML element to this item. An item without a tag matches only a null tag,
// and a transparent item does not match itself at all.
CKeloProjectItemImpl* CKeloProjectItemImpl::FindLoadableItem(const char16_t* tag) {
  if (IsXmlTransparent()) return nullptr;
  const char16_t* own = TagName();
  if (!own && !tag) return this;
  if (!own || !tag) return nullptr;
  return std::u16string_view(own) == std::u16string_view(tag) ? this : nullptr;
}

bool CKeloProjectItemImpl::OnCmdMsg(unsigned, int, void*) { return false; }

// Searches from the root for the node holding this item. The result is empty when there is no
// tree, no window or no root, so callers must test it.
CKeloTreeItem CKeloProjectItemImpl::FindTreeItem() const {
  CKeloTreeCtrl* tree = ProjectTree();
  if (!tree || !tree->GetSafeHwnd()) return CKeloTreeItem();
  CKeloTreeItem root = tree->GetRootItem();
  if (!root) return CKeloTreeItem();
  return root.FindItem(this);
}

// Acts only when this item is the selected one and may change, the same conditions under which
// OnUpdateToggleValid enables the command.
void CKeloProjectItemImpl::OnToggleValid() {
  CKeloTreeCtrl* tree = ProjectTree();
  if (!tree) return;
  CKeloTreeItem selected = tree->GetSelectedItem();
  if (!selected || selected.GetRawItemPtr() != this || !CanChangeValid()) return;
  SetValid(!IsValid(), false);
}

void CKeloProjectItemImpl::OnUpdateToggleValid(CKeloCmdUI* ui) {
  CKeloTreeCtrl* tree = ProjectTree();
  CKeloTreeItem selected = tree ? tree->GetSelectedItem() : CKeloTreeItem();
  if (selected && selected.GetRawItemPtr() == this) {
    ui->SetCheck(IsValid() ? 1 : 0);
    ui->Enable(CanChangeValid());
  } else {
    ui->Enable(false);
  }
}

// ---- shortcut items ----

CKeloProjectShortcutItemImpl::CKeloProjectShortcutItemImpl(CKeloProjectItemImpl* parent,
                                                           CKeloProjectItemImpl* entity)
    : CKeloProjectItemImpl(parent, entity ? entity->Name() : CKeloString()), m_entity(entity) {}

// A null item means update regardless; any item other than the entity is ignored. This lets a
// rename be announced to all shortcuts.
void CKeloProjectShortcutItemImpl::UpdateName(const CKeloProjectItemImpl* item) {
  if (item && item != m_entity) return;
  if (m_entity) Rename(m_entity->Name());
  if (Project()) Project()->RenameTree(this);
}

// A shortcut has no visible state of its own and follows its parent. Without a parent it counts as
// visible, but SetVisible then fails.
bool CKeloProjectShortcutItemImpl::IsVisible() const { return Parent() ? Parent()->IsVisible() : true; }

bool CKeloProjectShortcutItemImpl::SetVisible(bool visible) {
  return Parent() ? Parent()->SetVisible(visible) : false;
}

}  // namespace Kelo
