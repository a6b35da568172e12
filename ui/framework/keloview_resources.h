#pragma once
// The UI library's own resources: its module handle (under which its dialog
// templates are registered) and its resource texts "keloview.res.xml", one
// process-wide manager that maps the library's numeric string ids to keys.
#include "kernel/xml/resource_mgr.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Numeric ids of the library's texts.
namespace keloview_text {
enum : unsigned {
  unknownError = 0,
  // Start-up of the application.
  datasetLoadFailed = 3,
  menuFontFaces = 4,
  menuFontCharSet = 5,
  uiFontFaces = 6,
  uiFontCharSet = 7,
  sansSerifFontFaces = 8,
  sansSerifFontCharSet = 9,
  serifFontFaces = 10,
  serifFontCharSet = 11,
  noDatasetDescription = 14,
  layerLoadFailed = 15,
  selectDataFolder = 16,
  noDatasetInBatch = 360,
  querySaveValues = 364,
  queryQuitProcess = 17,
  menuSize = 18,
  labelZScale = 19,
  querySaveChanges = 20,
  filterKML = 21,
  hours = 22,
  minutes = 23,
  seconds = 24,
  labelCharEncoding = 25,
  overwritePrompt = 26,
  newFolder = 27,
  noNewFolderName = 28,
  folderIsNotADirectory = 29,
  createFolderFailed = 30,
  folderNotSpecified = 31,
  folderNotExists = 32,
  createFolderFailed_selectOther = 33,
  selectSpecificFolder = 34,
  selectFolder = 35,
  fileNotExists = 36,
  fileNotSpecified = 397,
  // Shapefile layer and point data.
  shpOpenFailed = 152,
  shpInvalidHeader = 153,
  dbfInvalidHeader = 154,
  shpAttributesShow = 155,
  shpAttributesNone = 156,
  lpDataNoPoints = 193,
  shpFilenameLabel = 147,
  shpLineStyleLabel = 148,
  shpFillStyleLabel = 149,
  shpPointColorLabel = 150,
  shpAttributesLabel = 151,
  // The attribute table of a Shapefile layer and its CSV export.
  dbaseTableTitle = 219,
  filterCSV = 338,
  exportCSVButton = 348,
  // The generic matrix input dialog.
  queryApplyMatrix = 145,
  closeButton = 220,
  // Names of line patterns and fill patterns beside style samples.
  lineNone = 117,
  lineSolid = 118,
  lineDash = 119,
  lineDot = 120,
  lineDashDot = 121,
  lineDashDotDot = 122,
  fillSolid = 123,
  fillNone = 124,
  fillHorizontal = 125,
  fillVertical = 126,
  fillForwardDiagonal = 127,
  fillBackwardDiagonal = 128,
  fillCross = 129,
  fillDiagonalCross = 130,
  // Summaries of point lists and lines, hemisphere prefixes of box bounds.
  pointListEmpty = 131,
  pointListSummary = 132,
  lineSummary = 133,
  latNorth = 134,
  latSouth = 135,
  lonEast = 136,
  lonWest = 137,
  // KML documents and their balloons.
  kmlNotKml = 138,
  kmlWriteFailed = 139,
  kmlCreateFailed = 140,
  kmzAddFailed = 141,
  kmzExtractFailed = 142,
  kmlReadFailed = 143,
  balloonPageFailed = 144,
  // Messages of dialog data exchange.
  notANumber = 293,
  rangeGTLT = 294,
  rangeGELT = 295,
  rangeGTLE = 296,
  rangeGELE = 297,
  fieldIsEmpty = 336,
  dateOutOfRange = 344,
  // Lists and the log message dialog.
  noneText = 60,
  selectedRangeFormat = 286,
  layerListColumns = 330,
  logButtonOK = 362,
  logButtonIgnore = 363,
  // The degrees-minutes-seconds input.
  latlonInputFormat = 390,
  latlonInputNSEW = 391,
  // The project model and its file.
  projectDataCopyFailed = 298,
  projectBackupExists = 299,
  projectMoveToBackupFailed = 300,
  projectMoveDataToBackupFailed = 301,
  projectMoveTempFailed = 302,
  projectMoveTempDataFailed = 303,
  projectRestoreFailed = 304,
  projectRestoreDataFailed = 305,
  projectNoTempFile = 306,
  projectNoTempFolder = 307,
  projectDataWord = 308,
  projectDefaultName = 309,
  projectParseDetail = 310,
  projectLoadFailed = 311,
  projectSaveFailed = 312,
  projectImportFailed = 313,
  projectFileMissing = 314,
  queryDeleteSelected = 316,
  queryDeleteAll = 317,
  queryDeleteAllNamed = 318,
  selectProjectFolder = 324,
  projectWrongRoot = 341,
  // The 3-D view window and its location panels.
  viewNoOpenGL = 12,
  viewOpenGLTooOld = 13,
  locationNorth = 37,
  locationSouth = 38,
  locationEast = 39,
  locationWest = 40,
  locationAltitude = 41,
  locationEyeAltitude = 42,
  locationDistance = 43,
  locationScale = 44,
  locationEyeTitle = 349,
  locationMouseTitle = 350,
  count = 400
};
}  // namespace keloview_text

KELOVIEW_API const void* keloview_module();
KELOVIEW_API resource_mgr& keloview_resources();

}  // namespace Kelo
