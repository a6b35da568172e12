// The settings record's built-in defaults.
#include <gtest/gtest.h>

#include "calc/run/services/calc_settings.h"
#include "kernel/foundation/kelo_string.h"

namespace settings_defaults_test {

// Builds a default-constructed settings record and compares its fields with literal values, then
// does the same for the land-use tables inside it. Each test makes its own const record, so
// nothing is shared and no file, option or application object plays a part. Changing a default
// means changing the matching literal here.
TEST(SettingsDefaults, Values) {
  const CVelCalcSettings s;
  for (const Kelo::pathname* p : {&s.dataSet, &s.projectFileName, &s.outputFileName, &s.dataFolder,
                                  &s.workDataFolder, &s.appLogFolder, &s.simLogFolder, &s.terrainCacheFolder,
                                  &s.sourceLogFolder, &s.alertFileName, &s.ravlonFolder, &s.ombrixFolder,
                                  &s.radarFolder})
    EXPECT_TRUE(p->empty());
  EXPECT_TRUE(s.appLogPrefix.IsEmpty());
  EXPECT_EQ(Kelo::to_utf8(s.appLogFileName), "hydrorun");
  EXPECT_TRUE(s.simLogFileName.IsEmpty());
  EXPECT_EQ(s.appLogPurgeDays, -1);
  EXPECT_EQ(s.logInterval, 60);
  // The largest 32-bit value is the default, and settings resolution reports a record left with it
  // as having no calculation time.
  EXPECT_EQ(s.calcTime, 0xFFFFFFFFu);
  EXPECT_EQ(s.meshSize, 50.0f);
  EXPECT_EQ(s.terrainResolX, 50.0f);
  EXPECT_EQ(s.terrainResolY, 50.0f);
  EXPECT_EQ(s.calcLimitMinutes, -1);
  EXPECT_FALSE(s.calcInitialState);
  EXPECT_FALSE(s.fromTarvel);
  EXPECT_EQ(s.referenceTime.value(), -1);
  EXPECT_EQ(s.nHours, 0u);
  EXPECT_EQ(s.forecastHours, 0u);
  // The OR of the four corner values is zero only when each of them is zero.
  EXPECT_EQ(s.sw[0] | s.sw[1] | s.ne[0] | s.ne[1], 0u);
  EXPECT_TRUE(s.watershedDelineation);
  EXPECT_EQ(s.layer1Depth, 0.037);
  EXPECT_EQ(s.coefPermeability21, 6.0);
  EXPECT_EQ(s.layer2Depth, 0.081);
  EXPECT_EQ(s.layer2CoefPermeability, 0.065);
  EXPECT_EQ(s.layer3Ebot, 0.1);
  EXPECT_EQ(s.extraPrecip, 0.0f);
  EXPECT_EQ(s.extraHours, 0);
  EXPECT_EQ(s.timestep, 0.0f);
  EXPECT_FALSE(s.useLocalSysLog);
}

TEST(SettingsDefaults, LandUseTables) {
  const CVelCalcSettings s;
  // The values stand in this order: roughness, building coverage, sewage ability, effective time,
  // initial abstraction, channel roughness, soil flag.
  const LandUseRow water{0.025, 0, 10, 0, 6, 0.7, false};
  const LandUseRow open{0.025, 0, 10, 0, 6, 1, false};
  const LandUseRow rough{0.06, 0, 10, 0, 6, 1, false};
  const LandUseRow rough_soil{0.06, 0, 10, 0, 6, 1, true};
  const LandUseRow b25{0.04, 0.25, 0, 0, 2, 0.3, false};
  const LandUseRow b15{0.04, 0.15, 0, 0, 2, 0.3, false};
  const LandUseRow b35{0.04, 0.35, 0, 0, 2, 0.3, false};
  const LandUseRow paved{0.025, 0, 0, 0, 2, 1, false};

  const std::vector<LandUseRow> landuse = {water, rough_soil, open, open, open, open, b25, b15, b25,
                                           b15,   b35,        paved, open, b35, paved, open, paved};
  EXPECT_EQ(s.landUse.landuse.rows, landuse);
  // With no file loaded, the copy kept from before loading equals the live rows.
  EXPECT_EQ(s.landUse.landuse.rowsBeforeFile, landuse);
  EXPECT_EQ(s.landUse.landuse.kind, 1);
  EXPECT_FALSE(s.landUse.landuse.flag);

  ASSERT_EQ(s.landUse.glcc.rows.size(), 25u);
  for (size_t i = 0; i < 25; ++i) {
    // Row 0 is water, 1 is b25, 10 is rough, 11 to 15 are rough_soil, and the rest are open.
    const LandUseRow& want = i == 0 ? water : i == 1 ? b25 : i == 10 ? rough : (i >= 11 && i <= 15) ? rough_soil : open;
    EXPECT_EQ(s.landUse.glcc.rows[i], want) << i;
  }
  EXPECT_EQ(s.landUse.glcc.kind, 0);
  ASSERT_EQ(s.landUse.translateTableSize, 19u);
  EXPECT_EQ(s.landUse.translateTable[3], 15);
  EXPECT_FALSE(s.landUse.glcc.flag);
}

}  // namespace settings_defaults_test
