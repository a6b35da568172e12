#include <gtest/gtest.h>

#include <vector>

#include "kernel/data/landuse_data.h"

namespace landuse_data_test {

TEST(LanduseTranslateTable, CodesToClasses) {
  const std::vector<uint8_t> want = {0, 2, 3, 15, 15, 1, 1, 7, 15, 11, 15, 14, 15, 15, 16, 16, 12, 11, 11};
  ASSERT_EQ(Kelo::landuse_data::get_translate_table_size(), want.size());
  const uint8_t* table = Kelo::landuse_data::get_translate_table();
  EXPECT_EQ(std::vector<uint8_t>(table, table + want.size()), want);
}

}  // namespace landuse_data_test
