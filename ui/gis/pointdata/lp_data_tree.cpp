// A point data item in a tree control.
#include "ui/gis/pointdata/lp_data.h"
#include "ui/property/tree_item.h"

namespace Kelo {

CKeloTreeItem LPData::refresh_tree(const CKeloTreeItem& parent) {
  return parent.InsertItem(m_filename.basename().c_str(), this);
}

}  // namespace Kelo
