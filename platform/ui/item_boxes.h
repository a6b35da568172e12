#pragma once
// Combo and list boxes as code holds them: items with texts and a pointer-
// sized item data each, and one selection. The object refers to the
// dialog's control (UseHandle or SubclassDlgItem); the operations are
// virtual so that logic is tested over boxes without windows.
#include <cstdint>
#include <string>

#include "platform/ui/kwin_export.h"
#include "platform/ui/window.h"

namespace kwin {

class KWIN_API CItemBox : public CWnd {
 public:
  virtual int GetCount() const;
  // The item's data; (uintptr_t)-1 for an index out of range.
  virtual std::uintptr_t GetItemData(int index) const;
  // -1 for an index out of range.
  virtual int SetItemData(int index, std::uintptr_t data);
  virtual int GetCurSel() const;
  // The index selected; -1 (and no selection) for an index out of range.
  virtual int SetCurSel(int index);
  // The index of the new item (its sorted place in a sorted box); -1 on failure.
  virtual int AddString(const std::u16string& text);
  // Inserts at index (-1: at the end), unsorted; the index, -1 when index
  // lies beyond the end.
  virtual int InsertString(int index, const std::u16string& text);
  bool SubclassDlgItem(int id, const CWnd& parent);
};

class KWIN_API CComboBox : public CItemBox {};
class KWIN_API CListBox : public CItemBox {};

}  // namespace kwin
