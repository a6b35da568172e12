#pragma once
// The gallery's layers pane: a docked tree with check boxes, one group partly
// checked.
#include <memory>
#include <string>

#include "platform/ui/win_types.h"

namespace Kelo {
class CKeloModule;
}

namespace gallery {

class layer_tree_pane {
 public:
  explicit layer_tree_pane(Kelo::CKeloModule& module);
  ~layer_tree_pane();
  // Makes the pane with its tree (of id `treeId`) and fills it.
  bool create(const std::u16string& caption, const kwin::RECT& rect, unsigned treeId);

 private:
  struct parts;
  std::unique_ptr<parts> m_parts;
};

}  // namespace gallery
