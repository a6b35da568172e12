#pragma once
// Kelo::landuse_data: land-use tiles (one class byte per cell). So far only
// the static translation from stored codes to land-use classes, which the
// calculation hands on with its land-use parameter tables.
#include <cstddef>
#include <cstdint>

#include "kernel/kelobase_export.h"

namespace Kelo {

class KELOBASE_API landuse_data {
 public:
  // Index: the code stored in a tile; value: the land-use class.
  static const uint8_t* get_translate_table();
  static size_t get_translate_table_size();
};

}  // namespace Kelo
