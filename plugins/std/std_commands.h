#pragma once
// The std plug-in's command tables: the 187 command names in the order the
// module manager numbers them (unnamed rows extend the range of the named
// row before them), the command images and the default image data. Each
// row's run-time id lives in one id variable; cmd::id gives it by row.
#include <cstdint>

#include "ui/framework/module.h"

namespace std_plugin::cmd {

enum row : unsigned {
  exitApp = 0,
  about = 1,
  showHelp1 = 2,
  showHelp2 = 3,
  showHelp3 = 4,
  showHelp4 = 5,
  showHelp5 = 6,
  showHelp6 = 7,
  showHelp7 = 8,
  showHelp8 = 9,
  showHelp9 = 10,
  print = 11,
  showLatLonLine = 12,
  showCompass = 13,
  showScale = 14,
  showLookAt = 15,
  gripScroll = 16,
  dragScroll = 17,
  viewVehicle = 18,
  scrollMode = 19,
  showWideMap = 20,
  viewTexture = 21,
  viewVector = 37,
  viewDEMnone = 53,
  viewDEM0 = 54,
  viewDEM1 = 55,
  viewDEM2 = 56,
  viewDEM3 = 57,
  viewDEM4 = 58,
  viewLandUseNone = 59,
  viewLandUseGLCC = 60,
  viewLandUse100 = 61,
  viewLandUse10 = 62,
  viewElevationColor = 63,
  showBuildings = 64,
  configToolBar = 65,
  refresh = 66,
  wideMapTexture = 67,
  wideMapVector = 83,
  splitHorizontally = 99,
  splitVertically = 100,
  splitQuads = 101,
  cancelSplit = 102,
  syncPanes = 103,
  syncView = 104,
  measureDistance = 105,
  measureArea = 106,
  config = 107,
  crossSection = 108,
  latlonJump = 109,
  searchAddress = 110,
  searchRoute = 111,
  searchRouteByLength = 112,
  searchRouteByTime = 113,
  searchRouteUseHighway = 114,
  searchRouteUseTollroad = 115,
  searchRouteUseImpassable = 116,
  searchRouteClear = 117,
  searchAttribute = 118,
  undo = 119,
  redo = 120,
  scale = 121,
  zScale = 122,
  surfaceAlpha = 123,
  globalTime = 124,
  setCurrentTime = 125,
  ugCliffAlpha = 126,
  addFavorite = 127,
  editFavorite = 128,
  favoriteItem = 129,
  favoriteItem1 = 130,
  favoriteItem2 = 131,
  favoriteItem3 = 132,
  favoriteItem4 = 133,
  favoriteItem5 = 134,
  favoriteItem6 = 135,
  favoriteItem7 = 136,
  favoriteItem8 = 137,
  favoriteItem9 = 138,
  favoriteItem10 = 139,
  favoriteItem11 = 140,
  favoriteItem12 = 141,
  favoriteItem13 = 142,
  favoriteItem14 = 143,
  favoriteItem15 = 144,
  favoriteItem16 = 145,
  kmlLoad = 146,
  kmlNew = 147,
  kmlSave = 148,
  kmlSaveAs = 149,
  kmlDeleteAll = 150,
  kmlDelete = 151,
  kmlShowAttribute = 152,
  kmlEditAttribute = 153,
  kmlNewFolder = 154,
  kmlAddMark = 155,
  kmlImportMark = 156,
  kmlMoveMark = 157,
  shpLoad = 158,
  shpDeleteAll = 159,
  shpDelete = 160,
  shpCoordinateSystem = 161,
  lpDataLoad = 162,
  lpDataDeleteAll = 163,
  lpDataDelete = 164,
  effectSetting = 165,
  effectTransportGoto = 166,
  effectTransportRide1 = 167,
  movieOutput = 172,
  lightingMode = 173,
  lighting_unuse = 174,
  lighting_eye = 175,
  lighting_sun = 176,
  lighting_position = 177,
  onlineMap = 178,
  onlineMap1 = 179,
  onlineMap2 = 180,
  onlineMap3 = 181,
  onlineMap4 = 182,
  onlineMap5 = 183,
  onlineMap6 = 184,
  onlineMap7 = 185,
  onlineMap8 = 186,
  row_count = 187,
};

// The run-time id of a row; 0 before the manager numbered the commands.
unsigned id(unsigned row);
// The row of a run-time id; -1 when the id is none of the plug-in's.
int row_of(unsigned id);

const Kelo::KeloCommandNameDef* name_table();
// Filled from the id variables once the manager numbered the commands
// (fill_image_table); writable, so the module can drop or repoint rows
// (online maps).
Kelo::CKeloModule::CommandImageDef* image_table();
void fill_image_table();
// The images rows, as their commands' rows and image indices.
struct image_row {
  unsigned row;
  int image;
};
extern const image_row image_rows[61];
Kelo::CKeloModule::CDefaultImageData default_image_data(const void* instance);
// The plug-in's own bitmap of command images.
constexpr int command_bitmap = 100;

}  // namespace std_plugin::cmd
