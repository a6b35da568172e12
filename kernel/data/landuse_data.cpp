#include "kernel/data/landuse_data.h"

#include <iterator>

namespace Kelo {

namespace {

constexpr uint8_t k_translate_table[] = {0, 2, 3, 15, 15, 1, 1, 7, 15, 11, 15, 14, 15, 15, 16, 16, 12, 11, 11};

}  // namespace

const uint8_t* landuse_data::get_translate_table() { return k_translate_table; }
size_t landuse_data::get_translate_table_size() { return std::size(k_translate_table); }

}  // namespace Kelo
