// Features in a tree control, and the document's tree, visibility and
// radio rule.
#include "ui/controls/tree_item_cache.h"
#include "ui/gis/kml/kml_document.h"
#include "ui/gis/kml/kml_features.h"
#include "ui/property/tree_ctrl.h"
#include "ui/property/tree_item.h"

namespace Kelo::KML {
namespace {

const CKeloPropertyItemImpl* as_item(const Feature* feature) { return feature; }

// The child of the parent that already shows the feature.
CKeloTreeItem find_child(const CKeloTreeItemCache* cache, const CKeloTreeItem& parent, const Feature* feature) {
  const CKeloPropertyItemImpl* wanted = as_item(feature);
  CKeloTreeCtrl* tree = parent.KeloTreeCtrl();
  if (!tree) return {};
  if (cache) {
    auto handle = static_cast<kwin::HTREEITEM>(cache->find(wanted));
    return handle ? CKeloTreeItem(*tree, handle) : CKeloTreeItem();
  }
  for (CKeloTreeItem child = parent.GetNextItem(kwin::TVGN_CHILD); child;
       child = child.GetNextItem(kwin::TVGN_NEXT))
    if (child.GetRawItemPtr() == wanted) return child;
  return {};
}

}  // namespace

CKeloTreeItem Feature::insert_tree(CKeloTreeItemCache* cache, const CKeloTreeItem& parent, const CListStyles& styles,
                                   const Kml* document) const {
  radio = styles.parent_item_type == radioFolder;
  if (CKeloTreeItem found = find_child(cache, parent, this)) return found;
  CKeloString text = name;
  if (text.IsEmpty() && document) text = document->filename().filename().c_str();
  return parent.InsertItem(text.GetString(), as_item(this), -1, -1, nullptr);
}

CKeloTreeItem Container::insert_tree(CKeloTreeItemCache* cache, const CKeloTreeItem& parent,
                                     const CListStyles& styles, const Kml* document) const {
  CKeloTreeItem item = Feature::insert_tree(cache, parent, styles, document);
  if (!item) return item;
  if (styles.parent_item_type != checkHideChildren) {
    CKeloTreeItemCache children(item.KeloTreeCtrl(), item.TreeItem());
    for (const auto& child : this->children) {
      CListStyles record;
      record.styles = styles.styles;
      record.item_type = check;
      record.parent_item_type = styles.item_type;
      child->update_style(record);
      child->insert_tree(&children, item, record, nullptr);
    }
  }
  if (open) item.Expand();
  return item;
}

// ---- Kml ----------------------------------------------------------------------

CKeloString Kml::root_name() const {
  if (!m_root) return {};
  if (!m_root->name.IsEmpty()) return m_root->name;
  return CKeloString(m_path.filename().c_str());
}

CKeloTreeItem Kml::refresh_tree(const CKeloTreeItem& parent) {
  if (!m_root) return {};
  CKeloTreeCtrl::CDisableRedraw quiet(parent.KeloTreeCtrl());
  CListStyles styles;
  m_root->update_style(styles);
  CKeloTreeItem item = m_root->insert_tree(nullptr, parent, styles, this);
  m_root->update_radio(&m_compound, {});
  return item;
}

bool Kml::set_visible(bool visible) { return set_visible(intrusive_ptr<CKeloShapeItemImpl>(m_root.get()), visible); }

bool Kml::set_visible(const intrusive_ptr<CKeloShapeItemImpl>& item, bool visible) {
  intrusive_ptr<Feature> feature(dynamic_cast<Feature*>(item.get()));
  if (!feature || !m_root || !m_root->is_descendant(feature)) return false;
  feature->set_visible(&m_compound, visible);
  return visible && m_root->update_radio(&m_compound, feature);
}

bool Kml::is_descendant(const intrusive_ptr<Feature>& feature) const {
  return m_root && feature && m_root->is_descendant(feature);
}

}  // namespace Kelo::KML
