#pragma once
// Kelo::CKeloProjectItemImpl: the base of every object of the project tree.
// It has a name, a visibility and a validity, knows its project and its
// parent, shows itself as one node of the project tree and offers the
// hierarchical operations that item managers extend over their children.
// Kelo::CKeloProjectShortcutItemImpl stands for another item (its entity).
#include <cstdint>

#include "kernel/foundation/intrusive_ptr.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/geo/latlon.h"
#include "kernel/xml/xml_value_forms.h"
#include "ui/keloview_export.h"
#include "ui/property/property_item.h"
#include "ui/property/tree_item.h"

namespace Kelo {

class CKeloProjectImpl;
class CKeloProjectItemImpl;
class CKeloModule;
class CKeloTreeCtrl;
struct shape_marker_style;

// The state of a menu or tool-bar command being updated.
class KELOVIEW_API CKeloCmdUI {
 public:
  virtual ~CKeloCmdUI() = default;
  virtual void Enable(bool on) = 0;
  virtual void SetCheck(int check) = 0;
};

// Misc flags of project items; the other bits belong to derived classes.
enum : int {
  PROJECT_ITEM_IMPORTED = 1,  // born during an import, until OnAfterImport
  PROJECT_ITEM_EXPANDED = 2,  // the node was expanded (tree expansion memory)
};

class KELOVIEW_API IKeloWalkItemsHandler {
 public:
  virtual ~IKeloWalkItemsHandler() = default;
  // False stops the walk.
  virtual bool OnWalkItem(CKeloProjectItemImpl* item) = 0;
};

class KELOVIEW_API IKeloProjectItemPredicate {
 public:
  virtual ~IKeloProjectItemPredicate() = default;
  // True: the item is to be removed.
  virtual bool Test(CKeloProjectItemImpl* item) = 0;
};

// The state pictures of the tree's state image list.
enum : int {
  PROJECT_STATE_NONE = 0,
  PROJECT_STATE_HIDDEN = 1,
  PROJECT_STATE_VISIBLE = 2,
  PROJECT_STATE_RADIO_HIDDEN = 4,
  PROJECT_STATE_RADIO_VISIBLE = 5,
};

class KELOVIEW_API CKeloProjectItemImpl : public CKeloPropertyItemImpl {
 public:
  CKeloProjectItemImpl(CKeloProjectItemImpl* parent, const CKeloString& name);
  ~CKeloProjectItemImpl() override;

  CKeloProjectItemImpl* Parent() const { return m_parent; }
  CKeloProjectItemImpl* SetParent(CKeloProjectItemImpl* parent);
  CKeloProjectImpl* Project() const { return m_project; }
  CKeloProjectImpl* SetProject(CKeloProjectImpl* project);
  CKeloModule* Module() const;
  CKeloTreeCtrl* ProjectTree() const;

  int GetMiscFlags() const { return m_miscFlags; }
  void ModifyMiscFlags(int clear, int set) { m_miscFlags = set | (m_miscFlags & ~clear); }
  bool HasMiscFlag(int mask) const { return (m_miscFlags & mask) == mask; }

  void RefreshProperty();
  void RefreshProperty(const CKeloPropertyValue& value);
  void RedrawTree();
  void UpdateState();

  void UpdateBounds(latlon_range& range) const;
  void UpdateDisplayBounds(latlon_range& range) const;
  // The point inflated by 15 arc-seconds each way.
  static latlon_range PseudoBounds(const latlon& point);

  // Styles drawn faded (a quarter of the alpha) for an item that is not valid.
  static shape_line_style GetActualStyle(const shape_line_style& style, bool valid);
  static shape_fill_style GetActualStyle(const shape_fill_style& style, bool valid);
  shape_line_style GetActualStyle(const shape_line_style& style) const { return GetActualStyle(style, IsValid()); }
  shape_fill_style GetActualStyle(const shape_fill_style& style) const { return GetActualStyle(style, IsValid()); }

  // Property callbacks.
  void OnPropAfterEdit(const CKeloPropertyExchange& px) override;
  bool OnPropValidate(const CKeloPropertyExchange& px) override;
  bool OnPropDblClk() override;
  bool Load(const dom::node& element) override;
  bool OnPropIsEnabled(const CKeloPropertyExchange& px) override;

  virtual int ImageIndex() const { return -1; }
  virtual int SelectedImageIndex() const { return ImageIndex(); }
  virtual int OverlayImageIndex() const;
  virtual bool LookupOnDblClk() const { return true; }
  virtual bool HasVisibleState() const { return true; }
  virtual bool IsRadioButton() const { return false; }
  virtual bool UpdateTreeItemStateWhenInsert() const { return false; }
  virtual int PreventPropagationMode() const { return 0; }
  virtual bool DenyDelete(bool all) const;
  virtual bool AllowImport() const { return false; }
  virtual bool HasImportState() const { return AllowImport(); }
  virtual bool IsVisible() const { return *m_visible; }
  virtual bool SetVisible(bool visible);
  virtual bool OnVisibleChanging(bool visible);
  virtual void OnVisibleChanged() {}
  virtual bool IsValid() const { return *m_valid; }
  virtual bool SetValid(bool valid, bool force);
  virtual void OnDescendantsVisibleChanged(CKeloProjectItemImpl* item, bool visible);
  virtual bool OnValidChanging(bool valid);
  virtual void OnValidChanged();
  virtual bool CanChangeValid() const { return true; }
  virtual void ModifyMiscFlagsHierarchically(int clear, int set) { ModifyMiscFlags(clear, set); }
  virtual bool HasMiscFlagHierarchically(int mask) const { return HasMiscFlag(mask); }
  virtual bool WalkItemsHierarchically(IKeloWalkItemsHandler* handler);
  virtual CKeloTreeItem InsertTree(const CKeloTreeItem& parent, const CKeloTreeItem* after);
  virtual bool GetInsertBefore(const CKeloTreeItem& parent, CKeloProjectItemImpl* item, CKeloTreeItem& after);
  virtual void UpdateTreeItemState(CKeloTreeItem& node);
  virtual void OnObjectRemoved();
  virtual void OnAfterRemoveChildren() {}
  virtual void OnProjectClosed();
  virtual void OnBeforeSaveProject() {}
  virtual void OnAfterLoadProject() {}
  virtual bool Contains(const CKeloProjectItemImpl* item, const CKeloString& name) const;
  virtual void UpdateView() {}
  virtual bool RemoveChildren(IKeloProjectItemPredicate* predicate, CKeloTreeCtrl* tree);
  virtual void OnAfterImport() { ModifyMiscFlags(PROJECT_ITEM_IMPORTED, 0); }
  virtual bool QueryDeleteSelectedObject();
  virtual bool QueryDeleteAllObjects(const char16_t* text);
  virtual bool QueryDeleteAllObjects();
  virtual latlon_range GetBounds() const;
  virtual latlon_range GetDisplayBounds() const { return GetBounds(); }
  virtual CKeloProjectItemImpl* FindLoadableItem(const char16_t* tag);
  virtual bool IsXmlTransparent() const { return false; }

  // A command offered to the item (project command routing); true when handled.
  virtual bool OnCmdMsg(unsigned id, int code, void* extra);

  // The node of this item in the project tree (a null item when none).
  CKeloTreeItem FindTreeItem() const;

  const CKeloPropertyBool& VisibleValue() const { return m_visible; }
  const CKeloPropertyBool& ValidValue() const { return m_valid; }

 protected:
  // For message maps of derived classes.
  void OnToggleValid();
  void OnUpdateToggleValid(CKeloCmdUI* ui);
  // Marks the project modified (no project: nothing).
  void MarkProjectModified() const;

  CKeloPropertyBool m_visible{true};
  CKeloPropertyBool m_valid{true};

 private:
  // Yes/No question; true for Yes.
  static bool AskYesNo(const CKeloString& text);

  CKeloProjectImpl* m_project = nullptr;
  CKeloProjectItemImpl* m_parent = nullptr;
  std::int32_t m_miscFlags = 0;
};

class KELOVIEW_API CKeloProjectShortcutItemImpl : public CKeloProjectItemImpl {
 public:
  CKeloProjectShortcutItemImpl(CKeloProjectItemImpl* parent, CKeloProjectItemImpl* entity);

  CKeloProjectItemImpl* Entity() const { return m_entity; }
  // Takes the entity's name again when item is null or the entity.
  void UpdateName(const CKeloProjectItemImpl* item);

  bool HasVisibleState() const override { return false; }
  bool IsVisible() const override;
  bool SetVisible(bool visible) override;

 private:
  CKeloProjectItemImpl* m_entity;
};

// Ends an edit of the item on the 3-D view (called when the item goes); the
// map tools install it when the library starts.
KELOVIEW_API void SetProjectItemEditInterrupter(void (*interrupt)(CKeloProjectItemImpl& item));

}  // namespace Kelo
