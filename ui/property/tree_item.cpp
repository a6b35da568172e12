#include "ui/property/tree_item.h"

#include "platform/ui/window_class.h"
#include "ui/property/property_item.h"
#include "ui/property/tree_ctrl.h"

using namespace kwin;

namespace Kelo {

namespace {

bool live(const CTreeCtrl* tree, HTREEITEM item) { return tree && item && tree->GetWxWindow(); }

}  // namespace

CTreeItem CTreeItem::InsertItem(const char16_t* text, std::int64_t data, int image, int selectedImage,
                                const CTreeItem* insertAfter, int overlay) const {
  if (!live(m_tree, m_item) || !text) return {};
  TVINSERTSTRUCT ins;
  ins.hParent = m_item;
  ins.hInsertAfter = insertAfter && insertAfter->m_item ? insertAfter->m_item : TVI_LAST;
  ins.item.mask = TVIF_TEXT | TVIF_PARAM;
  ins.item.text = text;
  ins.item.lParam = static_cast<LPARAM>(data);
  if (image >= 0) {
    ins.item.mask |= TVIF_IMAGE;
    ins.item.iImage = image;
  }
  if (selectedImage >= 0) {
    ins.item.mask |= TVIF_SELECTEDIMAGE;
    ins.item.iSelectedImage = selectedImage;
  }
  if (overlay > 0) {
    ins.item.mask |= TVIF_STATE;
    ins.item.state = static_cast<UINT>(overlay) << 8;
    ins.item.stateMask = TVIS_OVERLAYMASK;
  }
  const HTREEITEM made = m_tree->InsertItem(ins);
  if (!made) return {};
  InvalidateRect(m_tree->GetSafeHwnd(), nullptr, false);
  return CTreeItem(*m_tree, made);
}

bool CTreeItem::DeleteItem(bool update) const {
  if (!live(m_tree, m_item)) return false;
  const bool ok = m_tree->DeleteItem(m_item);
  if (update) UpdateWindow(m_tree->GetSafeHwnd());
  return ok;
}

bool CTreeItem::DeleteChildren() const {
  if (!live(m_tree, m_item)) return false;
  for (HTREEITEM child = m_tree->GetChildItem(m_item); child; child = m_tree->GetChildItem(m_item))
    if (!m_tree->DeleteItem(child)) return false;
  return true;
}

bool CTreeItem::Expand() const { return live(m_tree, m_item) && m_tree->Expand(m_item, TVE_EXPAND); }
bool CTreeItem::Collapse() const { return live(m_tree, m_item) && m_tree->Expand(m_item, TVE_COLLAPSE); }
bool CTreeItem::Select(int code) const {
  return live(m_tree, m_item) && m_tree->Select(m_item, static_cast<UINT>(code));
}

CTreeItem CTreeItem::FindItem(std::int64_t data) const {
  if (!live(m_tree, m_item)) return {};
  // Siblings in order, each followed by its own subtree.
  for (HTREEITEM h = m_item; h; h = h == TVI_ROOT ? nullptr : m_tree->GetNextSiblingItem(h)) {
    const std::int64_t d = h == TVI_ROOT ? 0 : m_tree->GetItemData(h);
    if (d == data) return CTreeItem(*m_tree, h);
    if (const HTREEITEM child = m_tree->GetChildItem(h)) {
      const CTreeItem found = CTreeItem(*m_tree, child).FindItem(data);
      if (found) return found;
    }
  }
  return CTreeItem(*m_tree, nullptr);
}

CTreeItem CTreeItem::GetNextItem(UINT code) const {
  if (!live(m_tree, m_item)) return {};
  return CTreeItem(*m_tree, m_tree->GetNextItem(m_item, code));
}

bool CTreeItem::ItemHasChildren() const { return live(m_tree, m_item) && m_tree->ItemHasChildren(m_item); }

std::int64_t CTreeItem::GetItemData() const {
  if (!live(m_tree, m_item) || m_item == TVI_ROOT) return 0;
  return m_tree->GetItemData(m_item);
}

bool CTreeItem::SetText(const char16_t* text) const {
  return live(m_tree, m_item) && text && m_tree->SetItemText(m_item, text);
}

bool CTreeItem::SetImage(int image, int selectedImage) const {
  return live(m_tree, m_item) && m_tree->SetItemImage(m_item, image, selectedImage);
}

bool CTreeItem::SetOverlayImage(int overlay) const {
  return live(m_tree, m_item) && m_tree->SetItemState(m_item, static_cast<UINT>(overlay) << 8, TVIS_OVERLAYMASK);
}

bool CTreeItem::SetCheck(bool check) const { return live(m_tree, m_item) && m_tree->SetCheck(m_item, check); }
bool CTreeItem::GetCheck() const { return live(m_tree, m_item) && m_tree->GetCheck(m_item); }

bool CTreeItem::SetState(int s) const {
  return live(m_tree, m_item) &&
         m_tree->SetItemState(m_item, static_cast<UINT>(s + 1) << 12 & TVIS_STATEIMAGEMASK, TVIS_STATEIMAGEMASK);
}

int CTreeItem::GetState() const {
  if (!live(m_tree, m_item)) return -1;
  const int index = static_cast<int>(m_tree->GetItemState(m_item, TVIS_STATEIMAGEMASK) >> 12);
  return index < 4 ? index - 1 : index - 4;
}

UINT CTreeItem::GetItemState(UINT mask) const {
  return live(m_tree, m_item) ? m_tree->GetItemState(m_item, mask) : 0;
}

bool CTreeItem::Invalidate() const {
  if (!live(m_tree, m_item)) return false;
  RECT r;
  if (!m_tree->GetItemRect(m_item, &r, false)) return false;
  InvalidateRect(m_tree->GetSafeHwnd(), &r, false);
  return true;
}

// --- items of property items ---------------------------------------------

CKeloTreeItem::CKeloTreeItem(CKeloTreeCtrl& tree, HTREEITEM item) : CTreeItem(tree, item) {}

CKeloTreeCtrl* CKeloTreeItem::KeloTreeCtrl() const { return static_cast<CKeloTreeCtrl*>(TreeCtrl()); }

CKeloTreeItem CKeloTreeItem::InsertItem(const char16_t* text, const CKeloPropertyItemImpl* item, int image,
                                        int selectedImage, const CKeloTreeItem* after, int overlay) const {
  return CKeloTreeItem(CTreeItem::InsertItem(text, reinterpret_cast<std::intptr_t>(item), image, selectedImage,
                                             after, overlay));
}

CKeloTreeItem CKeloTreeItem::InsertItem(const CKeloPropertyItemImpl* item, int image, int selectedImage,
                                        const CKeloTreeItem* after, int overlay) const {
  if (!TreeItem() || !item) return {};
  return InsertItem(item->Name().GetString(), item, image, selectedImage, after, overlay);
}

CKeloTreeItem CKeloTreeItem::InsertFolder(const char16_t* text, const CKeloPropertyItemImpl* item,
                                          const CKeloTreeItem* after) const {
  if (!TreeItem()) return {};
  const CKeloTreeCtrl* tree = KeloTreeCtrl();
  return InsertItem(text, item, tree->CloseFolderIndex(), tree->OpenFolderIndex(), after, 0);
}

CKeloTreeItem CKeloTreeItem::InsertFolder(const CKeloPropertyItemImpl* item, const CKeloTreeItem* after) const {
  if (!TreeItem() || !item) return {};
  return InsertFolder(item->Name().GetString(), item, after);
}

CKeloTreeItem CKeloTreeItem::FindItem(const CKeloPropertyItemImpl* item) const {
  return CKeloTreeItem(CTreeItem::FindItem(reinterpret_cast<std::intptr_t>(item)));
}

CKeloTreeItem CKeloTreeItem::GetNextItem(UINT code) const { return CKeloTreeItem(CTreeItem::GetNextItem(code)); }

CKeloPropertyItemImpl* CKeloTreeItem::GetRawItemPtr() const {
  if (!TreeItem() || TreeItem() == TVI_ROOT) return nullptr;
  return reinterpret_cast<CKeloPropertyItemImpl*>(static_cast<std::intptr_t>(GetItemData()));
}

CKeloTreeItem::item_ptr CKeloTreeItem::GetItemPtr() const { return item_ptr(GetRawItemPtr()); }

bool CKeloTreeItem::UpdateName(const CKeloPropertyItemImpl* item) const {
  if (!item || !TreeItem()) return false;
  return SetText(item->Name().GetString());
}

}  // namespace Kelo
