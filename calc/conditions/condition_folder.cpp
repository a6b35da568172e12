// The conditions folder (see condition_folder.h).
#include "calc/conditions/condition_folder.h"

#include "calc/conditions/analysis_domain.h"
#include "calc/conditions/cell_conditions.h"
#include "calc/conditions/conduits.h"
#include "calc/conditions/embankments.h"
#include "calc/conditions/fills.h"
#include "calc/conditions/precip_areas.h"
#include "calc/conditions/calc_domain.h"
#include "calc/conditions/domain_boundary.h"
#include "calc/conditions/storages.h"
#include "calc/conditions/surge.h"
#include "calc/conditions/rainfall.h"
#include "calc/conditions/poly_conditions.h"
#include "calc/conditions/river_managers.h"

namespace {

// One instance per manager type gives the plain function pointer a constexpr row needs. The row is
// ignored because the manager's constructor sets its own element name; that name and the row's
// folderElement must be kept equal by hand.
template <class Manager>
std::unique_ptr<CVelConditionMgr> Typed(const CVelFolderRow&, CVelProject* project) {
  return std::make_unique<Manager>(project);
}

std::unique_ptr<CVelConditionMgr> AnalysisDomains(const CVelFolderRow&, CVelProject* project) {
  return std::make_unique<CVelAnalysisDomainMgr>(project);
}

// Each type's manager replaces its row's maker when the type is built.
constexpr std::array<CVelFolderRow, kVelFolderRowCount> kRows = {{
    {u"rivers", u"river", Typed<CVelFallingRiverMgr>},
    {u"diffusionalRivers", u"diffusionalRiver", Typed<CVelDiffusionalRiverMgr>},
    {u"columns", u"column", Typed<CVelColumnMgr>},
    {u"swamps", u"swamp", Typed<CVelSwampMgr>},
    {u"waterDepths", u"waterDepth", Typed<CVelWaterDepthMgr>},
    {u"surges", u"surge", Typed<CVelSurgeMgr>},
    {u"precips", u"precip", Typed<CVelPrecipMgr>},
    {u"rainfalls", u"rainfall", Typed<CVelRainfallMgr>},
    {u"embanks", u"embank", Typed<CVelEmbankMgr>},
    {u"tunnels", u"tunnel", Typed<CVelTunnelMgr>},
    {u"culverts", u"culvert", Typed<CVelCulvertMgr>},
    {u"pumps", u"pump", Typed<CVelPumpMgr>},
    {u"sewerages", u"sewerage", Typed<CVelSewerageMgr>},
    {u"fills", u"fill", Typed<CVelFillMgr>},
    {u"ditches", u"ditch", Typed<CVelDitchMgr>},
    {u"calcDomains", u"calcDomain", Typed<CVelCalcDomainMgr>},
    {u"domainBoundaries", u"domainBoundary", Typed<CVelDomainBoundaryMgr>},
    {u"detentionBasins", u"detentionBasin", Typed<CVelDetentionBasinMgr>},
    {u"riverDams", u"riverDam", Typed<CVelRiverDamMgr>},
    {u"analysisDomains", u"analysisDomain", AnalysisDomains},
}};

}  // namespace

// The table has static storage, so callers may keep the reference for the whole run.
const std::array<CVelFolderRow, kVelFolderRowCount>& VelFolderRows() { return kRows; }

CVelConditionFolder::CVelConditionFolder(CVelProject* project, CVelManagerMaker maker)
    : CVelConditionMgr(u"conditions", project) {
  // The append order fixes the order of saving and of the passes. A maker must not return null:
  // Append would store it, and the loops over the children dereference each item without a test.
  for (const CVelFolderRow& row : kRows) m_children.Append(maker ? maker(row, project) : row.make(row, project));
}

// The inherited Load would bring in nothing, since it asks CreateCondition for items and the
// folder returns null. The managers already exist, so each folder element is matched to its
// manager by tag and loaded into it.
void CVelConditionFolder::Load(CVelXmlContext& ctx) {
  Exchange(ctx);
  LoadFolders(m_children, ctx);
}

// Compares the text, not the pointers, so any string with the same characters matches;
// folderElement itself must not be null. The static_cast relies on each child coming from a maker,
// which returns managers: a plain condition appended through Children() would break it.
CVelConditionMgr* CVelConditionFolder::FindManager(const char16_t* folderElement) const {
  for (CVelCondition* manager : m_children)
    if (std::u16string_view(manager->ElementName()) == folderElement) return static_cast<CVelConditionMgr*>(manager);
  return nullptr;
}
