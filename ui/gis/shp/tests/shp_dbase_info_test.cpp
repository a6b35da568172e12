// What the attribute table tells the matrix dialog without a window: the
// column alignment of each dBASE type letter and the dialog's buttons.
#include <gtest/gtest.h>

#include "ui/gis/shp/shp_dbase_info.h"
#include "ui/gis/shp/shp_shape.h"

namespace shp_dbase_info_test {

using namespace Kelo;
using namespace Kelo::SHP;

TEST(ShpAttributeTable, ColumnsAlignByFieldType) {
  const struct {
    char type;
    CKeloMatrixCtrl::align align;
  } cases[] = {
      {'N', CKeloMatrixCtrl::align_right}, {'F', CKeloMatrixCtrl::align_right},
      {'L', CKeloMatrixCtrl::align_center}, {'C', CKeloMatrixCtrl::align_left},
      {'D', CKeloMatrixCtrl::align_left},  {'M', CKeloMatrixCtrl::align_left},
      {'n', CKeloMatrixCtrl::align_left},  {0, CKeloMatrixCtrl::align_left},
  };
  for (const auto& c : cases) EXPECT_EQ(CdBASEInfo::column_align(c.type), c.align) << int(c.type);
}

TEST(ShpAttributeTable, ReadOnlyDialogWithCloseAndExport) {
  Shape layer;
  CdBASEInfo info(&layer);
  CKeloGenericMatrixInputInfo& base = info;
  EXPECT_TRUE(base.width_fit());
  EXPECT_TRUE(base.no_ok_button());
  EXPECT_TRUE(base.cancel_button_caption_is_close());
  EXPECT_TRUE(base.cancel_button_caption().empty());
  EXPECT_TRUE(base.has_custom_button());
  EXPECT_TRUE(base.message().empty());
  CKeloMatrixCtrl unused;
  EXPECT_TRUE(base.apply_matrix(unused));
}

}  // namespace shp_dbase_info_test
