/*
 * Supplies the UI library's identity and its texts to the rest of the library. A caller passes a
 * numeric id to the manager that keloview_resources returns, and the manager finds the text
 * through the id-to-key rows below and the named resource file. The tables are constant and are
 * handed over together in one structure when the manager is first asked for. The module handle is
 * separate from this: it needs no manager and can be taken at any time, for instance to select
 * this library while a dialog is opened.
 */
#include "ui/framework/keloview_resources.h"

#include "keloview_dialogs.h"

namespace Kelo {

namespace {

// Serves through its address alone; the value is not read. It has internal linkage and static
// storage, so the address belongs to this library and stays the same for the whole run. Turning it
// into a local or a temporary would leave callers with a dangling handle.
const char g_module_marker = 0;

// Each row pairs an id with the key of its text, and the key is spelled exactly like the
// enumerator. Id 3, for example, leads to "datasetLoadFailed". The rows are not sorted by id: 360
// and 364 stand between 16 and 17, so a position in this array says nothing about the id, and a
// search that relies on ascending ids would fail here. When an enumerator is renamed the compiler
// reports the left side only; the string on the right has to be changed by hand together with the
// key in the resource file.
const resource_id_name_pair string_rows[] = {
    {keloview_text::unknownError, u"unknownError"},
    {keloview_text::datasetLoadFailed, u"datasetLoadFailed"},
    {keloview_text::menuFontFaces, u"menuFontFaces"},
    {keloview_text::menuFontCharSet, u"menuFontCharSet"},
    {keloview_text::uiFontFaces, u"uiFontFaces"},
    {keloview_text::uiFontCharSet, u"uiFontCharSet"},
    {keloview_text::sansSerifFontFaces, u"sansSerifFontFaces"},
    {keloview_text::sansSerifFontCharSet, u"sansSerifFontCharSet"},
    {keloview_text::serifFontFaces, u"serifFontFaces"},
    {keloview_text::serifFontCharSet, u"serifFontCharSet"},
    {keloview_text::noDatasetDescription, u"noDatasetDescription"},
    {keloview_text::layerLoadFailed, u"layerLoadFailed"},
    {keloview_text::selectDataFolder, u"selectDataFolder"},
    {keloview_text::noDatasetInBatch, u"noDatasetInBatch"},
    {keloview_text::querySaveValues, u"querySaveValues"},
    {keloview_text::queryQuitProcess, u"queryQuitProcess"},
    {keloview_text::menuSize, u"menuSize"},
    {keloview_text::labelZScale, u"labelZScale"},
    {keloview_text::querySaveChanges, u"querySaveChanges"},
    {keloview_text::filterKML, u"filterKML"},
    {keloview_text::hours, u"hours"},
    {keloview_text::minutes, u"minutes"},
    {keloview_text::seconds, u"seconds"},
    {keloview_text::labelCharEncoding, u"labelCharEncoding"},
    {keloview_text::overwritePrompt, u"overwritePrompt"},
    {keloview_text::newFolder, u"newFolder"},
    {keloview_text::noNewFolderName, u"noNewFolderName"},
    {keloview_text::folderIsNotADirectory, u"folderIsNotADirectory"},
    {keloview_text::createFolderFailed, u"createFolderFailed"},
    {keloview_text::folderNotSpecified, u"folderNotSpecified"},
    {keloview_text::folderNotExists, u"folderNotExists"},
    {keloview_text::createFolderFailed_selectOther, u"createFolderFailed_selectOther"},
    {keloview_text::selectSpecificFolder, u"selectSpecificFolder"},
    {keloview_text::selectFolder, u"selectFolder"},
    {keloview_text::fileNotExists, u"fileNotExists"},
    {keloview_text::fileNotSpecified, u"fileNotSpecified"},
    {keloview_text::noneText, u"noneText"},
    {keloview_text::shpOpenFailed, u"shpOpenFailed"},
    {keloview_text::shpInvalidHeader, u"shpInvalidHeader"},
    {keloview_text::dbfInvalidHeader, u"dbfInvalidHeader"},
    {keloview_text::shpAttributesShow, u"shpAttributesShow"},
    {keloview_text::shpAttributesNone, u"shpAttributesNone"},
    {keloview_text::lpDataNoPoints, u"lpDataNoPoints"},
    {keloview_text::queryApplyMatrix, u"queryApplyMatrix"},
    {keloview_text::closeButton, u"closeButton"},
    {keloview_text::selectedRangeFormat, u"selectedRangeFormat"},
    {keloview_text::lineNone, u"lineNone"},
    {keloview_text::lineSolid, u"lineSolid"},
    {keloview_text::lineDash, u"lineDash"},
    {keloview_text::lineDot, u"lineDot"},
    {keloview_text::lineDashDot, u"lineDashDot"},
    {keloview_text::lineDashDotDot, u"lineDashDotDot"},
    {keloview_text::fillSolid, u"fillSolid"},
    {keloview_text::fillNone, u"fillNone"},
    {keloview_text::fillHorizontal, u"fillHorizontal"},
    {keloview_text::fillVertical, u"fillVertical"},
    {keloview_text::fillForwardDiagonal, u"fillForwardDiagonal"},
    {keloview_text::fillBackwardDiagonal, u"fillBackwardDiagonal"},
    {keloview_text::fillCross, u"fillCross"},
    {keloview_text::fillDiagonalCross, u"fillDiagonalCross"},
    {keloview_text::pointListEmpty, u"pointListEmpty"},
    {keloview_text::pointListSummary, u"pointListSummary"},
    {keloview_text::lineSummary, u"lineSummary"},
    {keloview_text::latNorth, u"latNorth"},
    {keloview_text::latSouth, u"latSouth"},
    {keloview_text::lonEast, u"lonEast"},
    {keloview_text::lonWest, u"lonWest"},
    {keloview_text::kmlNotKml, u"kmlNotKml"},
    {keloview_text::kmlWriteFailed, u"kmlWriteFailed"},
    {keloview_text::kmlCreateFailed, u"kmlCreateFailed"},
    {keloview_text::kmzAddFailed, u"kmzAddFailed"},
    {keloview_text::kmzExtractFailed, u"kmzExtractFailed"},
    {keloview_text::kmlReadFailed, u"kmlReadFailed"},
    {keloview_text::balloonPageFailed, u"balloonPageFailed"},
    {keloview_text::notANumber, u"notANumber"},
    {keloview_text::rangeGTLT, u"rangeGTLT"},
    {keloview_text::rangeGELT, u"rangeGELT"},
    {keloview_text::rangeGTLE, u"rangeGTLE"},
    {keloview_text::rangeGELE, u"rangeGELE"},
    {keloview_text::layerListColumns, u"layerListColumns"},
    {keloview_text::fieldIsEmpty, u"fieldIsEmpty"},
    {keloview_text::dateOutOfRange, u"dateOutOfRange"},
    {keloview_text::logButtonOK, u"logButtonOK"},
    {keloview_text::logButtonIgnore, u"logButtonIgnore"},
    {keloview_text::latlonInputFormat, u"latlonInputFormat"},
    {keloview_text::latlonInputNSEW, u"latlonInputNSEW"},
    {keloview_text::projectDataCopyFailed, u"projectDataCopyFailed"},
    {keloview_text::projectBackupExists, u"projectBackupExists"},
    {keloview_text::projectMoveToBackupFailed, u"projectMoveToBackupFailed"},
    {keloview_text::projectMoveDataToBackupFailed, u"projectMoveDataToBackupFailed"},
    {keloview_text::projectMoveTempFailed, u"projectMoveTempFailed"},
    {keloview_text::projectMoveTempDataFailed, u"projectMoveTempDataFailed"},
    {keloview_text::projectRestoreFailed, u"projectRestoreFailed"},
    {keloview_text::projectRestoreDataFailed, u"projectRestoreDataFailed"},
    {keloview_text::projectNoTempFile, u"projectNoTempFile"},
    {keloview_text::projectNoTempFolder, u"projectNoTempFolder"},
    {keloview_text::projectDataWord, u"projectDataWord"},
    {keloview_text::projectDefaultName, u"projectDefaultName"},
    {keloview_text::projectParseDetail, u"projectParseDetail"},
    {keloview_text::projectLoadFailed, u"projectLoadFailed"},
    {keloview_text::projectSaveFailed, u"projectSaveFailed"},
    {keloview_text::projectImportFailed, u"projectImportFailed"},
    {keloview_text::projectFileMissing, u"projectFileMissing"},
    {keloview_text::queryDeleteSelected, u"queryDeleteSelected"},
    {keloview_text::queryDeleteAll, u"queryDeleteAll"},
    {keloview_text::queryDeleteAllNamed, u"queryDeleteAllNamed"},
    {keloview_text::selectProjectFolder, u"selectProjectFolder"},
    {keloview_text::projectWrongRoot, u"projectWrongRoot"},
};

// The values are matched to the fields by position, so their order must follow the declaration of
// resource_initialize_data. The row count comes from std::size and grows by itself when a row is
// added. The third value is keloview_text::count, which is 400 and not the number of rows; the
// highest id now is 397, so a new id from 400 on needs a larger count as well.
const resource_initialize_data resource_data = {
    string_rows,          std::size(string_rows),   keloview_text::count,     keloview_dialog_names,
    keloview_dialog_name_rows, keloview_control_names, keloview_control_name_rows};

}  // namespace

// Callers should compare or pass on this pointer but not read through it, as it leads to a single
// char.
const void* keloview_module() { return &g_module_marker; }

// The static is a pointer, so no destructor runs for the manager at exit and code in other static
// destructors can still fetch texts. The language makes the first call build it exactly once, even
// when several threads arrive together; if the constructor throws, the next call tries again.
// Callers get a reference to the shared object and must not delete it.
resource_mgr& keloview_resources() {
  // Built on first use during the library's start-up, kept to process exit.
  static resource_mgr* mgr = new resource_mgr(u"keloview.res.xml", resource_data);
  return *mgr;
}

}  // namespace Kelo
