#pragma once
// The conditions folder: the element "conditions" of a project, holding one
// manager per condition type in a fixed order. That order is the order of
// saving and of every pass over the conditions.
#include <array>
#include <memory>

#include "calc/conditions/condition.h"

// One row of the folder: the folder element, the element of its items and
// the maker of its manager.
struct CVelFolderRow {
  const char16_t* folderElement;
  const char16_t* itemElement;
  std::unique_ptr<CVelConditionMgr> (*make)(const CVelFolderRow& row, CVelProject* project);
};

inline constexpr size_t kVelFolderRowCount = 20;
const std::array<CVelFolderRow, kVelFolderRowCount>& VelFolderRows();

// Makes the manager of a row; the folder calls it once per row, in order.
using CVelManagerMaker = std::unique_ptr<CVelConditionMgr> (*)(const CVelFolderRow& row, CVelProject* project);

// Managers of the folder elements whose condition type is not built in: they
// keep their place and their folder attributes, and create no conditions.
class CVelPlainConditionMgr : public CVelConditionMgr {
 public:
  using CVelConditionMgr::CVelConditionMgr;
  std::unique_ptr<CVelCondition> CreateCondition() override { return nullptr; }
};

class CVelConditionFolder : public CVelConditionMgr {
 public:
  // Creates the twenty managers in table order; a maker other than the
  // rows' own replaces every row's manager (tests).
  explicit CVelConditionFolder(CVelProject* project, CVelManagerMaker maker = nullptr);

  void Load(CVelXmlContext& ctx) override;
  std::unique_ptr<CVelCondition> CreateCondition() override { return nullptr; }

  static void LoadFolders(CVelObjectList<CVelCondition>& list, CVelXmlContext& ctx) { ::LoadFolders(list, ctx); }

  // The first manager that is a T; null when there is none.
  template <class T>
  T* FindFirstManager() const {
    for (CVelCondition* manager : m_children)
      if (T* found = dynamic_cast<T*>(manager)) return found;
    return nullptr;
  }
  // The manager of a folder element; null for an unknown one.
  CVelConditionMgr* FindManager(const char16_t* folderElement) const;
};
