/*
 * Holds the plug-in's command tables and translates between a command's fixed row and the id it
 * gets at run time. Each name row but the closing one points at its slot in g_ids, the state the
 * rest works from: id reads a slot, row_of goes the other way, and fill_image_table joins the
 * slots with image_rows to build the image table. The slots start at zero, so the commands must be
 * numbered before the image table is filled. default_image_data does not depend on the ids and
 * only describes the bitmap and its index pairs.
 */
#include "plugins/std/std_commands.h"

#include <iterator>
#include <mutex>

namespace std_plugin::cmd {

namespace {

// Zero means not numbered yet, and both id and row_of rely on that. The slots are reached for
// writing through the pointers in g_names, so the array has to stay writable.
unsigned g_ids[row_count] = {};

// Row n must point at slot n and match the enumerator of that value, since id, row_of and
// image_rows all index by it. Rows with a null name keep a slot so that their ids stay reserved:
// viewTexture at 21 is followed by 22 to 36, which makes 16 ids with its own, and
// effectTransportRide1 at 167 by 168 to 171, which makes 5. Only rows 121 to 124 fill the third
// field. The closing row differs from the unnamed ones by its null id pointer, not by its null
// name.
const Kelo::KeloCommandNameDef g_names[] = {
    {&g_ids[0], u"exitApp", nullptr},
    {&g_ids[1], u"about", nullptr},
    {&g_ids[2], u"showHelp1", nullptr},
    {&g_ids[3], u"showHelp2", nullptr},
    {&g_ids[4], u"showHelp3", nullptr},
    {&g_ids[5], u"showHelp4", nullptr},
    {&g_ids[6], u"showHelp5", nullptr},
    {&g_ids[7], u"showHelp6", nullptr},
    {&g_ids[8], u"showHelp7", nullptr},
    {&g_ids[9], u"showHelp8", nullptr},
    {&g_ids[10], u"showHelp9", nullptr},
    {&g_ids[11], u"print", nullptr},
    {&g_ids[12], u"showLatLonLine", nullptr},
    {&g_ids[13], u"showCompass", nullptr},
    {&g_ids[14], u"showScale", nullptr},
    {&g_ids[15], u"showLookAt", nullptr},
    {&g_ids[16], u"gripScroll", nullptr},
    {&g_ids[17], u"dragScroll", nullptr},
    {&g_ids[18], u"viewVehicle", nullptr},
    {&g_ids[19], u"scrollMode", nullptr},
    {&g_ids[20], u"showWideMap", nullptr},
    {&g_ids[21], u"viewTexture", nullptr},
    {&g_ids[22], nullptr, nullptr},
    {&g_ids[23], nullptr, nullptr},
    {&g_ids[24], nullptr, nullptr},
    {&g_ids[25], nullptr, nullptr},
    {&g_ids[26], nullptr, nullptr},
    {&g_ids[27], nullptr, nullptr},
    {&g_ids[28], nullptr, nullptr},
    {&g_ids[29], nullptr, nullptr},
    {&g_ids[30], nullptr, nullptr},
    {&g_ids[31], nullptr, nullptr},
    {&g_ids[32], nullptr, nullptr},
    {&g_ids[33], nullptr, nullptr},
    {&g_ids[34], nullptr, nullptr},
    {&g_ids[35], nullptr, nullptr},
    {&g_ids[36], nullptr, nullptr},
    {&g_ids[37], u"viewVector", nullptr},
    {&g_ids[38], nullptr, nullptr},
    {&g_ids[39], nullptr, nullptr},
    {&g_ids[40], nullptr, nullptr},
    {&g_ids[41], nullptr, nullptr},
    {&g_ids[42], nullptr, nullptr},
    {&g_ids[43], nullptr, nullptr},
    {&g_ids[44], nullptr, nullptr},
    {&g_ids[45], nullptr, nullptr},
    {&g_ids[46], nullptr, nullptr},
    {&g_ids[47], nullptr, nullptr},
    {&g_ids[48], nullptr, nullptr},
    {&g_ids[49], nullptr, nullptr},
    {&g_ids[50], nullptr, nullptr},
    {&g_ids[51], nullptr, nullptr},
    {&g_ids[52], nullptr, nullptr},
    {&g_ids[53], u"viewDEMnone", nullptr},
    {&g_ids[54], u"viewDEM0", nullptr},
    {&g_ids[55], u"viewDEM1", nullptr},
    {&g_ids[56], u"viewDEM2", nullptr},
    {&g_ids[57], u"viewDEM3", nullptr},
    {&g_ids[58], u"viewDEM4", nullptr},
    {&g_ids[59], u"viewLandUseNone", nullptr},
    {&g_ids[60], u"viewLandUseGLCC", nullptr},
    {&g_ids[61], u"viewLandUse100", nullptr},
    {&g_ids[62], u"viewLandUse10", nullptr},
    {&g_ids[63], u"viewElevationColor", nullptr},
    {&g_ids[64], u"showBuildings", nullptr},
    {&g_ids[65], u"configToolBar", nullptr},
    {&g_ids[66], u"refresh", nullptr},
    {&g_ids[67], u"wideMapTexture", nullptr},
    {&g_ids[68], nullptr, nullptr},
    {&g_ids[69], nullptr, nullptr},
    {&g_ids[70], nullptr, nullptr},
    {&g_ids[71], nullptr, nullptr},
    {&g_ids[72], nullptr, nullptr},
    {&g_ids[73], nullptr, nullptr},
    {&g_ids[74], nullptr, nullptr},
    {&g_ids[75], nullptr, nullptr},
    {&g_ids[76], nullptr, nullptr},
    {&g_ids[77], nullptr, nullptr},
    {&g_ids[78], nullptr, nullptr},
    {&g_ids[79], nullptr, nullptr},
    {&g_ids[80], nullptr, nullptr},
    {&g_ids[81], nullptr, nullptr},
    {&g_ids[82], nullptr, nullptr},
    {&g_ids[83], u"wideMapVector", nullptr},
    {&g_ids[84], nullptr, nullptr},
    {&g_ids[85], nullptr, nullptr},
    {&g_ids[86], nullptr, nullptr},
    {&g_ids[87], nullptr, nullptr},
    {&g_ids[88], nullptr, nullptr},
    {&g_ids[89], nullptr, nullptr},
    {&g_ids[90], nullptr, nullptr},
    {&g_ids[91], nullptr, nullptr},
    {&g_ids[92], nullptr, nullptr},
    {&g_ids[93], nullptr, nullptr},
    {&g_ids[94], nullptr, nullptr},
    {&g_ids[95], nullptr, nullptr},
    {&g_ids[96], nullptr, nullptr},
    {&g_ids[97], nullptr, nullptr},
    {&g_ids[98], nullptr, nullptr},
    {&g_ids[99], u"splitHorizontally", nullptr},
    {&g_ids[100], u"splitVertically", nullptr},
    {&g_ids[101], u"splitQuads", nullptr},
    {&g_ids[102], u"cancelSplit", nullptr},
    {&g_ids[103], u"syncPanes", nullptr},
    {&g_ids[104], u"syncView", nullptr},
    {&g_ids[105], u"measureDistance", nullptr},
    {&g_ids[106], u"measureArea", nullptr},
    {&g_ids[107], u"config", nullptr},
    {&g_ids[108], u"crossSection", nullptr},
    {&g_ids[109], u"latlonJump", nullptr},
    {&g_ids[110], u"searchAddress", nullptr},
    {&g_ids[111], u"searchRoute", nullptr},
    {&g_ids[112], u"searchRouteByLength", nullptr},
    {&g_ids[113], u"searchRouteByTime", nullptr},
    {&g_ids[114], u"searchRouteUseHighway", nullptr},
    {&g_ids[115], u"searchRouteUseTollroad", nullptr},
    {&g_ids[116], u"searchRouteUseImpassable", nullptr},
    {&g_ids[117], u"searchRouteClear", nullptr},
    {&g_ids[118], u"searchAttribute", nullptr},
    {&g_ids[119], u"undo", nullptr},
    {&g_ids[120], u"redo", nullptr},
    {&g_ids[121], u"scale", u"CKeloScaleCmdItem"},
    {&g_ids[122], u"zScale", u"CKeloZScaleCmdItem"},
    {&g_ids[123], u"surfaceAlpha", u"CKeloRatioCmdItem"},
    {&g_ids[124], u"globalTime", u"CKeloDateTimeCmdItem"},
    {&g_ids[125], u"setCurrentTime", nullptr},
    {&g_ids[126], u"ugCliffAlpha", nullptr},
    {&g_ids[127], u"addFavorite", nullptr},
    {&g_ids[128], u"editFavorite", nullptr},
    {&g_ids[129], u"favoriteItem", nullptr},
    {&g_ids[130], u"favoriteItem1", nullptr},
    {&g_ids[131], u"favoriteItem2", nullptr},
    {&g_ids[132], u"favoriteItem3", nullptr},
    {&g_ids[133], u"favoriteItem4", nullptr},
    {&g_ids[134], u"favoriteItem5", nullptr},
    {&g_ids[135], u"favoriteItem6", nullptr},
    {&g_ids[136], u"favoriteItem7", nullptr},
    {&g_ids[137], u"favoriteItem8", nullptr},
    {&g_ids[138], u"favoriteItem9", nullptr},
    {&g_ids[139], u"favoriteItem10", nullptr},
    {&g_ids[140], u"favoriteItem11", nullptr},
    {&g_ids[141], u"favoriteItem12", nullptr},
    {&g_ids[142], u"favoriteItem13", nullptr},
    {&g_ids[143], u"favoriteItem14", nullptr},
    {&g_ids[144], u"favoriteItem15", nullptr},
    {&g_ids[145], u"favoriteItem16", nullptr},
    {&g_ids[146], u"kmlLoad", nullptr},
    {&g_ids[147], u"kmlNew", nullptr},
    {&g_ids[148], u"kmlSave", nullptr},
    {&g_ids[149], u"kmlSaveAs", nullptr},
    {&g_ids[150], u"kmlDeleteAll", nullptr},
    {&g_ids[151], u"kmlDelete", nullptr},
    {&g_ids[152], u"kmlShowAttribute", nullptr},
    {&g_ids[153], u"kmlEditAttribute", nullptr},
    {&g_ids[154], u"kmlNewFolder", nullptr},
    {&g_ids[155], u"kmlAddMark", nullptr},
    {&g_ids[156], u"kmlImportMark", nullptr},
    {&g_ids[157], u"kmlMoveMark", nullptr},
    {&g_ids[158], u"shpLoad", nullptr},
    {&g_ids[159], u"shpDeleteAll", nullptr},
    {&g_ids[160], u"shpDelete", nullptr},
    {&g_ids[161], u"shpCoordinateSystem", nullptr},
    {&g_ids[162], u"lpDataLoad", nullptr},
    {&g_ids[163], u"lpDataDeleteAll", nullptr},
    {&g_ids[164], u"lpDataDelete", nullptr},
    {&g_ids[165], u"effectSetting", nullptr},
    {&g_ids[166], u"effectTransportGoto", nullptr},
    {&g_ids[167], u"effectTransportRide1", nullptr},
    {&g_ids[168], nullptr, nullptr},
    {&g_ids[169], nullptr, nullptr},
    {&g_ids[170], nullptr, nullptr},
    {&g_ids[171], nullptr, nullptr},
    {&g_ids[172], u"movieOutput", nullptr},
    {&g_ids[173], u"lightingMode", nullptr},
    {&g_ids[174], u"lighting.unuse", nullptr},
    {&g_ids[175], u"lighting.eye", nullptr},
    {&g_ids[176], u"lighting.sun", nullptr},
    {&g_ids[177], u"lighting.position", nullptr},
    {&g_ids[178], u"onlineMap", nullptr},
    {&g_ids[179], u"onlineMap1", nullptr},
    {&g_ids[180], u"onlineMap2", nullptr},
    {&g_ids[181], u"onlineMap3", nullptr},
    {&g_ids[182], u"onlineMap4", nullptr},
    {&g_ids[183], u"onlineMap5", nullptr},
    {&g_ids[184], u"onlineMap6", nullptr},
    {&g_ids[185], u"onlineMap7", nullptr},
    {&g_ids[186], u"onlineMap8", nullptr},
    {nullptr, nullptr, nullptr},
};

// Has one entry more than image_rows for the closing row, 62 in all. Static storage starts it as
// all zeros, which image_table takes as the sign that nothing was filled in.
Kelo::CKeloModule::CommandImageDef g_images[std::size(image_rows) + 1];

// Pairs of (index in the module's list, index in the UI manager's shared list).
const std::int32_t g_copies[][2] = {
    {3, 41},  {4, 44},  {5, 5},   {6, 6},   {7, 7},   {8, 8},   {9, 9},   {10, 10},  {11, 11},  {12, 12},  {13, 13},
    {14, 14}, {15, 15}, {16, 16}, {17, 18}, {18, 19}, {19, 20}, {20, 21}, {21, 22},  {22, 23},  {23, 25},  {24, 27},
    {25, 17}, {26, 28}, {27, 29}, {28, 26}, {29, 30}, {30, 31}, {31, 32}, {32, 33},  {33, 34},  {34, 35},  {35, 36},
    {36, 40}, {37, 38}, {38, 39}, {39, 24}, {40, 4},  {41, 85}, {42, 125}, {43, 126}, {44, 127}, {45, 128}, {46, 129},
    {47, 130}, {48, 131}, {49, 132}, {50, 133}, {51, 134}, {52, 136}, {53, 137},
};
// The module's indices run from 3 to 53 without a gap, and 53 - 3 + 1 = 51, so a dropped or added
// pair stops the build. The shared indices have no such regular order: 3 goes with 41, 51 with
// 134, but 52 with 136. Indices 0 to 2 have no pair.
static_assert(std::size(g_copies) == 51);

}  // namespace

// The bound is repeated in the header, and g_images takes its size from there. A longer list fails
// to compile, but a shorter one would be padded with {0, 0}, which reads as exitApp with image 0,
// so change both together. Images may repeat: the help rows share 12, and dragScroll and
// scrollMode share 15. Two rows carry a second number above the low 16 bits, such as 23 | (3 <<
// 16) = 196631 for kmlNewFolder, so the field is not always a bare index.
const image_row image_rows[61] = {
    {showLatLonLine, 9},  {showCompass, 11},      {showScale, 14},        {showLookAt, 52},
    {gripScroll, 16},     {dragScroll, 15},       {scrollMode, 15},       {viewVehicle, 25},
    {splitHorizontally, 20}, {splitVertically, 19}, {splitQuads, 21},     {cancelSplit, 18},
    {syncPanes, 22},      {syncView, 39},         {measureDistance, 7},   {measureArea, 8},
    {crossSection, 13},   {searchAddress, 5},     {undo, 33},             {redo, 34},
    {searchRoute, 2},     {searchAttribute, 24},  {ugCliffAlpha, 36},     {showHelp1, 12},
    {showHelp2, 12},      {showHelp3, 12},        {showHelp4, 12},        {showHelp5, 12},
    {showHelp6, 12},      {showHelp7, 12},        {showHelp8, 12},        {showHelp9, 12},
    {kmlDelete, 32},      {kmlDeleteAll, 32},     {kmlNewFolder, 23 | (3 << 16)}, {kmlSave, 35},
    {shpDelete, 32},      {shpDeleteAll, 32},     {lpDataDelete, 32},     {lpDataDeleteAll, 32},
    {latlonJump, 26},     {print, 6},             {effectSetting, 1},     {movieOutput, 38},
    {config, 40},         {addFavorite, 41 | (4 << 16)}, {lightingMode, 43}, {lighting_unuse, 42},
    {lighting_eye, 44},   {lighting_sun, 45},     {lighting_position, 43}, {onlineMap, 46},
    {onlineMap1, 46},     {onlineMap2, 46},       {onlineMap3, 46},       {onlineMap4, 46},
    {onlineMap5, 46},     {onlineMap6, 46},       {onlineMap7, 46},       {onlineMap8, 46},
    {refresh, 53},
};

// Takes any number: a row of row_count or more gives 0, the same answer as a row that has no id
// yet, so the caller cannot tell the two apart.
unsigned id(unsigned row) { return row < row_count ? g_ids[row] : 0; }

// Inverts id by subtraction instead of a search. If exitApp had the id 1000, then 1066 would give
// row 66, which is refresh, and 1187 would give 187, which is past the last row, and so -1.
// Reserved rows are returned too: 1022 gives 22, which has no enumerator.
int row_of(unsigned command) {
  if (command == 0) return -1;
  // Ids are consecutive in table order.
  const unsigned first = g_ids[0];
  // A first id of zero means the commands are not numbered, when a small id would otherwise pass
  // for a row. Comparing with first keeps the unsigned subtraction from wrapping round.
  if (first == 0 || command < first || command - first >= row_count) return -1;
  const unsigned row = command - first;
  // The slot has the last word: should the ids ever have a gap, a wrong guess ends in -1 and not
  // in another command's row.
  return g_ids[row] == command ? int(row) : -1;
}

const Kelo::KeloCommandNameDef* name_table() { return g_names; }

// Rewrites the whole table from the current ids, so a later call also brings back rows that the
// module has dropped or repointed.
void fill_image_table() {
  std::size_t i = 0;
  // The ids are copied here, so a change to g_ids afterwards does not reach the table until it is
  // filled again.
  for (const image_row& r : image_rows) g_images[i++] = {g_ids[r.row], r.image, -1};
  // After the loop i is 61, the last entry. The closing row has command 0 and image -1, whereas an
  // untouched entry has 0 for both.
  g_images[i] = {0, -1, -1};
}

// Returns the same array on every call, so edits made through the pointer last. The first call
// belongs after the numbering, because the fill inside runs at most once; ids that arrive later
// need a direct call to fill_image_table. call_once also makes threads that arrive together wait
// for the finished table.
Kelo::CKeloModule::CommandImageDef* image_table() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Leaves a table alone that fill_image_table has already filled. The image is tested as well
    // as the command, because a table filled before the numbering has command 0 but image 9 in its
    // first row.
    if (g_images[0].command == 0 && g_images[0].image == 0) fill_image_table();
  });
  return g_images;
}

// The pairs have no closing entry, so their count of 51 goes along. g_copies has static storage,
// so the pointer does not dangle once this returns.
Kelo::CKeloModule::CDefaultImageData default_image_data(const void* instance) {
  return {instance, command_bitmap, g_copies, unsigned(std::size(g_copies))};
}

}  // namespace std_plugin::cmd
