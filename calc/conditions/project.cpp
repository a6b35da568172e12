// The project (see project.h).
#include "calc/conditions/project.h"

#include <set>

#include "calc/conditions/read_audit.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/forecast_loader.h"
#include "calc/run/services/messages.h"
#include "kernel/xml/xml_document.h"

namespace dom = Kelo::dom;

namespace {
constexpr int64_t kHourMs = 3600000;
constexpr int64_t kTenMinutesMs = 600000;

void LogMessage(unsigned id, const char16_t* argument) {
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(id, argument).GetString());
}
void LogMessage(unsigned id) { PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(id).GetString()); }
}  // namespace

// The project is the root of the condition tree and passes itself as its own project. The folder
// is owned by m_folder but also listed among the children, so that the loops over m_children in
// Load and SaveRoot reach it.
CVelProject::CVelProject(CVelCalcSettings* settings, CVelManagerMaker maker)
    : CVelConditionMgr(u"Tidewell", this), m_settings(settings) {
  m_folder = std::make_unique<CVelConditionFolder>(this, maker);
  m_children.push_back(m_folder.get());
  // The maker decides which managers exist, so a project without a rainfall manager simply skips
  // this.
  if (auto* rainfalls = m_folder->FindFirstManager<IVelRainfallManager>()) rainfalls->SetProjectInputs(this);
}

// Calling the clear of std::list itself drops the pointers and deletes nothing; m_folder then
// frees the folder exactly once.
CVelProject::~CVelProject() {
  // The list only points at the folder, which the project owns.
  m_children.std::list<CVelCondition*>::clear();
}

// Reads or writes the project's attributes, depending on ctx.storing. The view parameters are the
// exception: they live in a child element and need separate code for each direction.
void CVelProject::Exchange(CVelXmlContext& ctx) {
  dom::attribute_map attrs = ctx.Attributes();
  ExchangeStringAttribute(ctx, attrs, m_name);
  ExchangeInt64Attribute(ctx, attrs, m_simTime);
  ExchangeOptionalInt64Attribute(ctx, attrs, m_referenceTime);
  ExchangeIntAttribute(ctx, attrs, m_transverseInterval);
  ExchangeIntAttribute(ctx, attrs, m_terrainInterval);
  if (ctx.storing)
    SaveViewParameters(ctx);
  else
    LoadViewParameters(ctx);
  ExchangeUIntAttribute(ctx, attrs, m_calcSeconds);
  ExchangeFloatAttribute(ctx, attrs, m_meshSize);
  ExchangeIntPairAttribute(ctx, attrs, m_terrainResol);
  ExchangeUIntAttribute(ctx, attrs, m_saveInterval);
  ExchangeBoolAttribute(ctx, attrs, m_excludeWaters);
  ExchangeBoolAttribute(ctx, attrs, m_excludeInlandWaters);
  ExchangeBoolAttribute(ctx, attrs, m_useLanduseDrainage);
  ExchangeBoolAttribute(ctx, attrs, m_landuseDrainageTimeEnabled);
  ExchangeBoolAttribute(ctx, attrs, m_landuseInitialAbstractionEnabled);
  ExchangeIntAttribute(ctx, attrs, m_equationMode);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_planeDepthValidMin);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_stopCalcEqMotTime);
  ExchangeFloatAttribute(ctx, attrs, m_coefDragBuilding);
  ExchangeBoolAttribute(ctx, attrs, m_calcBuildingSweptAwayIndex);
  ExchangeBoolAttribute(ctx, attrs, m_logBuildingSweptAwayIndex);
  ExchangeOptionalFloatAttribute(ctx, attrs, m_speedMax);
  ExchangeBoolAttribute(ctx, attrs, m_allowNegativeWaterDepth);
  ExchangeIntAttribute(ctx, attrs, m_riverConnectionMode);
  ExchangeBoolAttribute(ctx, attrs, m_enablePRConn);
  ExchangeBoolAttribute(ctx, attrs, m_useMainRiverWaterLevelWithHq);
  ExchangeBoolAttribute(ctx, attrs, m_useDrainageWaterLevelWithHq);
  ExchangeIntAttribute(ctx, attrs, m_weirGlevMode);
  ExchangeBoolAttribute(ctx, attrs, m_enableBackwardCompatibleUseHq);
  ExchangeBoolAttribute(ctx, attrs, m_enableBackwardCompatibleLeveeIndexes);
  ExchangeIntAttribute(ctx, attrs, m_sideOverFlowCoefThetaMode);
  ExchangeOptionalUIntAttribute(ctx, attrs, m_utmZone);
  ExchangeDoubleAttribute(ctx, attrs, m_centerLatitude);
  ExchangeIntAttribute(ctx, attrs, m_coordMode);
  ExchangeBoolAttribute(ctx, attrs, m_calcSteadyFlow);
  ExchangeBoolAttribute(ctx, attrs, m_calcOnlySteadyFlow);
  ExchangeDoubleAttribute(ctx, attrs, m_initialPrecip);
  ExchangeDoubleAttribute(ctx, attrs, m_precipCorrectionFactor);
  ExchangeBoolAttribute(ctx, attrs, m_truncateByDrainGlev);
  ExchangeIntAttribute(ctx, attrs, m_maxCatchmentSize);
  ExchangeBoolAttribute(ctx, attrs, m_useThreeLayerModel);
}

void CVelProject::SaveViewParameters(CVelXmlContext& ctx) {
  dom::node element = Kelo::xml::createChildElement(ctx.document, ctx.element, u"viewParameters");
  m_viewParameters.Save(ctx.document, element);
}

void CVelProject::LoadViewParameters(CVelXmlContext& ctx) {
  dom::node element = ctx.element.select_single(u"viewParameters");
  // Without the element the view parameters keep the values they have.
  if (element) m_viewParameters.Load(element);
  VelAuditElementRead(element);
}

// Builds the whole tree under a root that is not yet attached: first the attributes, then the
// children. The finished root is appended to the document last.
dom::node CVelProject::SaveRoot(const dom::document& doc) {
  dom::node root = doc.create_element(ElementName());
  CVelXmlContext ctx(doc, root, true);
  Exchange(ctx);
  for (CVelCondition* entry : m_children) entry->Save(ctx);
  Kelo::xml::appendRootElement(doc, root);
  return root;
}

// Reads the file, then lets the run's settings override it. The order matters: the forecast step
// sets the times that the extra rainfall needs, the river links need all the rivers loaded, and
// Refresh comes last so that it sees the final state.
bool CVelProject::Load(const dom::document& doc) {
  dom::node root = doc.root_element();
  if (!root || root.name().Compare(ElementName()) != 0) return false;
  CVelXmlContext ctx(doc, root, false);
  Exchange(ctx);
  // Set after Exchange so that 2 replaces whatever the file holds; a later save writes 2 as well.
  m_equationMode = 2;
  // Only 0, 1 and 2 are accepted; -1 or 3, for example, becomes 2.
  if (m_sideOverFlowCoefThetaMode.value < 0 || m_sideOverFlowCoefThetaMode.value > 2) m_sideOverFlowCoefThetaMode = 2;
  CVelConditionFolder::LoadFolders(m_children, ctx);

  // HasForecastWindow is false without settings, so m_settings can be used freely in this block.
  if (HasForecastWindow()) {
    // Without a work folder the forecast inputs are skipped, but the observations are still
    // loaded.
    if (!m_settings->workDataFolder.empty()) {
      if (!m_forecast) {
        PrintLog(Kelo::syslog_error, u"No forecast inputs can be read by this program.\n");
        return false;
      }
      if (!m_forecast->LoadForecastInputs(*m_settings, *this, m_settings->workDataFolder)) return false;
      m_referenceTime.Set(m_settings->referenceTime);
      // The run starts nHours before the reference time: with nHours = 3, that is 10800000 ms
      // earlier.
      m_simTime = int64_t(m_settings->referenceTime) - int64_t(m_settings->nHours) * kHourMs;
    }
    if (!LoadObservations()) return false;
  }

  // Stands after the forecast block because that block may be what sets the reference time. An
  // extraPrecip of 0 is allowed, a negative one turns the step off.
  if (m_settings && m_settings->extraHours > 0 && m_settings->extraPrecip >= 0 && m_referenceTime.has &&
      !ApplyExtraRainfall())
    return false;

  // Each river gets the full list of managers, so its downstream river may belong to a different
  // one. This has to wait until all folders are loaded.
  for (CVelConditionMgr* manager : m_riverManagers)
    for (CVelCondition* river : manager->Children())
      if (auto* link = dynamic_cast<IVelDownstreamLink*>(river)) link->LinkDownstream(m_riverManagers);

  for (CVelCondition* entry : m_children) entry->Refresh();
  return true;
}

// The UTM zone goes along with its has flag, so an absent zone can be told from a stored number.
std::unique_ptr<Projection::IProjection> CVelProject::CreateProjection() const {
  return Projection::Create(m_coordMode.value, m_centerLatitude.value, m_utmZone.has, m_utmZone.value, GetRange());
}

// True only when the settings give a folder, a reference time other than -1, a positive number of
// hours and a box whose sw corner is below its ne corner on both axes. A coordinate of 0 counts as
// not given.
bool CVelProject::HasForecastWindow() const {
  if (!m_settings) return false;
  const CVelCalcSettings& s = *m_settings;
  return !s.ombrixFolder.empty() && int64_t(s.referenceTime) != -1 && s.nHours > 0 && s.sw[0] && s.sw[1] && s.ne[0] &&
         s.ne[1] && s.sw[0] < s.ne[0] && s.sw[1] < s.ne[1];
}

// Hands the extra rain to the first rainfall condition only and lengthens the run to cover it.
// Load calls it once the settings and the reference time are known to exist.
bool CVelProject::ApplyExtraRainfall() {
  auto* manager = m_folder->FindFirstManager<IVelRainfallManager>();
  auto* asManager = dynamic_cast<CVelConditionMgr*>(manager);
  IVelRainfallCondition* rainfall = nullptr;
  if (asManager && !asManager->Children().empty())
    rainfall = dynamic_cast<IVelRainfallCondition*>(asManager->Children().front());
  // One test covers three cases: no rainfall manager, a manager without children, and a first
  // child that is not a rainfall condition.
  if (!rainfall) {
    SetExitCode(exitCondition);
    LogMessage(VelMsg::noRailfallScenarios);
    return false;
  }
  rainfall->SetExtraRainfall(CVelExtraRainfall{true, m_settings->extraPrecip, m_referenceTime.value});
  // The run lasts from its start to the reference time, converted from ms to seconds, plus the
  // extra hours. With a reference 3 hours after the start and 2 extra hours that is 7200 + 10800 =
  // 18000 s.
  m_settings->calcTime =
      uint32_t(int64_t(m_settings->extraHours) * 3600 + (m_referenceTime.value - m_simTime.value) / 1000);
  return true;
}

// Gathers the gauges of all valid gauged rivers, lets m_forecast read their water levels over the
// window and moves the project's times to that window. Without a gauged river manager it fails.
bool CVelProject::LoadObservations() {
  auto* manager = dynamic_cast<CVelConditionMgr*>(m_folder->FindFirstManager<IVelGaugedRiverManager>());
  if (!manager) return false;
  CVelGaugeMap gauges;
  for (CVelCondition* river : manager->Children()) {
    auto* gauged = dynamic_cast<IVelGaugedRiver*>(river);
    if (!river->IsValid() || !gauged) continue;
    for (CVelCondition* gaugeCondition : gauged->WaterGauges()) {
      auto* gauge = dynamic_cast<IVelObservedGauge*>(gaugeCondition);
      if (!gaugeCondition->IsValid() || !gauge) continue;
      // Station and point code together form the key, so a gauge lacking either cannot be matched
      // to readings.
      if (gauge->StationCode().IsEmpty() || gauge->PointCode().IsEmpty()) continue;
      CVelGaugeKey key(std::u16string(gauge->StationCode().GetString()), std::u16string(gauge->PointCode().GetString()));
      // When two gauges share both codes, the later one replaces the earlier in the map.
      gauges[key] = CVelGaugeEntry{river, gauge};
    }
  }
  // Nothing to observe is a success, and it is tested before m_forecast so that such a project
  // needs no reader. The times are left alone here.
  if (gauges.empty()) return true;
  if (!m_settings) return false;
  if (!m_forecast) {
    PrintLog(Kelo::syslog_error, u"No telemeter readings can be read by this program.\n");
    return false;
  }
  std::set<std::u16string> stations;
  for (auto& [key, entry] : gauges) {
    // Old values are dropped so that a second load does not mix with the first. The set keeps each
    // station once, however many points it has, so that its files are read only once per step.
    entry.gauge->ObservedValues().clear();
    stations.insert(key.first);
  }
  // Has to precede the loads below: they name only a time and a station, so the folder and the
  // gauges are handed over here.
  m_forecast->CollectTelemeterFiles(m_settings->ombrixFolder, gauges);
  const int64_t reference = int64_t(m_settings->referenceTime);
  const int64_t first = reference - int64_t(m_settings->nHours) * kHourMs;
  // Six ten-minute steps an hour, plus one so that both ends of the window are read: 3 hours give
  // 19 steps.
  const int64_t steps = int64_t(m_settings->nHours) * 6 + 1;
  for (int64_t k = 0; k < steps; ++k)
    for (const std::u16string& station : stations)
      m_forecast->LoadTelemeterWaterLevels(first + k * kTenMinutesMs, k * 600, CKeloString(station.c_str()));
  // When Load skipped the forecast inputs for lack of a work folder, the window's times are set
  // only here.
  m_referenceTime.Set(reference);
  m_simTime = first;
  return true;
}

// The project file is the user's own: a name may climb out of the data
// folders or be a whole path; only an empty name names nothing.
template <class File, class Open>
static bool OpenInFolders(CVelCalcSettings* settings, const CKeloString& name, File& file, Open open) {
  if (name.IsEmpty()) {
    LogMessage(VelMsg::invalidDataIdentifier, name.GetString());
    return false;
  }
  const Kelo::pathname given(name.GetString());
  CKeloString looked;
  // An absolute name is tried just as it stands and never looked up in the data folders.
  if (given.is_absolute()) {
    if (open(file, given)) return true;
  } else if (settings) {
    // The work folder comes first, so a file there hides one of the same name in the data folder.
    // An unset folder is passed over, and the first file that opens ends the search.
    for (const Kelo::pathname* folder : {&settings->workDataFolder, &settings->dataFolder}) {
      if (folder->empty()) continue;
      Kelo::pathname path = *folder;
      path.append_component(name.GetString());
      if (open(file, path)) return true;
      // Collects the paths tried, for the message below. It stays empty when no folder is set, and
      // the message then says so.
      if (!looked.IsEmpty()) looked += u", ";
      looked += VelShownPath(path);
    }
  }
  LogMessage(VelMsg::openDataFileFailed, name.GetString());
  // Where it was looked for: a name relative to no data folder names no file.
  if (!given.is_absolute())
    PrintLog(Kelo::syslog_error, u"%s\n",
             looked.IsEmpty() ? u"No data folder is set: give one with --data-folder or as an absolute name."
                              : (u"Looked for it as " + looked +
                                 u" (the data folder is the project file's name with \".data\" unless "
                                 u"--data-folder names another).")
                                    .GetString());
  return false;
}

// Shares its search and messages with OpenGzipDataFile through OpenInFolders; the two differ only
// in the file type and the open call passed in.
bool CVelProject::OpenDataFile(Kelo::stdio_file_ex& file, const CKeloString& name) {
  return OpenInFolders(m_settings, name, file, [](Kelo::stdio_file_ex& f, const Kelo::pathname& path) {
    return f.open(path, u"rb", false, Kelo::share::secure);
  });
}

bool CVelProject::OpenGzipDataFile(Kelo::gzip_file& file, const CKeloString& name) {
  return OpenInFolders(m_settings, name, file,
                       [](Kelo::gzip_file& f, const Kelo::pathname& path) { return f.open(path, u"rb", false); });
}
