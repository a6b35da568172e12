/*
 * Builds the defaults a run starts from: two ground-parameter tables are filled from a few shared
 * row constants, and each is copied to rowsBeforeFile while it still holds nothing but defaults. A
 * row is known only by its position in its table.
 */
#include "calc/run/services/calc_settings.h"

#include "kernel/data/landuse_data.h"

namespace {

// Values follow the field order of LandUseRow: kBuilt25 reads roughness 0.04, coverage 0.25,
// sewage 0, effective time 0, abstraction 2, channel roughness 0.3, not soil.
constexpr LandUseRow kWater{0.025, 0, 10, 0, 6, 0.7, false};
constexpr LandUseRow kOpen{0.025, 0, 10, 0, 6, 1, false};
constexpr LandUseRow kRough{0.06, 0, 10, 0, 6, 1, false};
constexpr LandUseRow kRoughSoil{0.06, 0, 10, 0, 6, 1, true};
constexpr LandUseRow kBuilt25{0.04, 0.25, 0, 0, 2, 0.3, false};
constexpr LandUseRow kBuilt15{0.04, 0.15, 0, 0, 2, 0.3, false};
constexpr LandUseRow kBuilt35{0.04, 0.35, 0, 0, 2, 0.3, false};
constexpr LandUseRow kPaved{0.025, 0, 0, 0, 2, 1, false};

}  // namespace

std::vector<LandUseRow> LandUseTableSet::DefaultLandUseRows() {
  return {kWater,    kRoughSoil, kOpen,    kOpen,     kOpen,  kOpen,  kBuilt25, kBuilt15, kBuilt25,
          kBuilt15,  kBuilt35,   kPaved,   kOpen,     kBuilt35, kPaved, kOpen,  kPaved};
}

std::vector<LandUseRow> LandUseTableSet::DefaultGlccRows() {
  // Rows 2 to 9 and 16 to 24 stay kOpen.
  std::vector<LandUseRow> rows(25, kOpen);
  rows[0] = kWater;
  rows[1] = kBuilt25;
  rows[10] = kRough;
  for (int i = 11; i <= 15; ++i) rows[i] = kRoughSoil;
  return rows;
}

CVelCalcSettings::CVelCalcSettings() {
  landUse.landuse.rows = LandUseTableSet::DefaultLandUseRows();
  landUse.landuse.rowsBeforeFile = landUse.landuse.rows;
  landUse.landuse.kind = 1;
  landUse.glcc.rows = LandUseTableSet::DefaultGlccRows();
  landUse.glcc.rowsBeforeFile = landUse.glcc.rows;
  landUse.glcc.kind = 0;
  landUse.translateTable = Kelo::landuse_data::get_translate_table();
  landUse.translateTableSize = Kelo::landuse_data::get_translate_table_size();
}
