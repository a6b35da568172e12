#pragma once
// The project: the root of a calculation's project file ("Tidewell") and of
// the condition tree. It holds the calculation-wide parameters as root
// attributes, the map's view parameters and the conditions folder, and it
// finds the data files that conditions name.
#include <cstdint>
#include <memory>
#include <vector>

#include "calc/conditions/condition.h"
#include "calc/conditions/condition_folder.h"
#include "calc/conditions/project_links.h"
#include "calc/conditions/projection.h"
#include "kernel/data/view_parameters.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/stdio_file.h"

struct CVelCalcSettings;
class IVelForecastLoader;

class CVelProject : public CVelConditionMgr, public IVelProjectInputs {
 public:
  // settings is not owned and may be null (no data folders, no forecast).
  explicit CVelProject(CVelCalcSettings* settings, CVelManagerMaker maker = nullptr);
  ~CVelProject() override;

  std::unique_ptr<CVelCondition> CreateCondition() override { return nullptr; }
  void Exchange(CVelXmlContext& ctx) override;

  using CVelConditionMgr::Load;
  // Reads the document into the tree; false for a root of another name and
  // for the forecast, observation and extra-rainfall failures. Document
  // errors raise Kelo::dom::dom_error.
  bool Load(const Kelo::dom::document& doc);
  bool LoadObservations();
  // Saves the project into an empty document: the root element with the
  // project's attributes and every entry of its list; returns the root.
  Kelo::dom::node SaveRoot(const Kelo::dom::document& doc);

  // Opens a data file named by a condition: the work data folder first, then
  // the data folder. Logs and returns false when the name is not usable or
  // neither folder has the file.
  bool OpenDataFile(Kelo::stdio_file_ex& file, const CKeloString& name) override;
  bool OpenGzipDataFile(Kelo::gzip_file& file, const CKeloString& name);

  // The mesh projection that "coordMode", "centerLatitude" and "utmZone"
  // choose; without a zone, the zone nearest to the centre of the range of
  // all conditions.
  std::unique_ptr<Projection::IProjection> CreateProjection() const;

  CVelConditionFolder& Folder() { return *m_folder; }
  const CVelConditionFolder& Folder() const { return *m_folder; }
  CVelCalcSettings* Settings() const { return m_settings; }
  // River managers register here when they are constructed.
  void RegisterRiverManager(CVelConditionMgr* manager) { m_riverManagers.push_back(manager); }
  const std::vector<CVelConditionMgr*>& RiverManagers() const { return m_riverManagers; }
  // The calculation run's forecast and telemeter calls; not owned.
  void SetForecastLoader(IVelForecastLoader* loader) { m_forecast = loader; }

  int64_t SimTime() const override { return m_simTime.value; }

  CVelAttr<int64_t> m_simTime{u"simTime", 0};
  CVelOptAttr<int64_t> m_referenceTime{u"referenceTime", 0, false};
  CVelAttr<int32_t> m_transverseInterval{u"transverseInterval", 0};
  CVelAttr<int32_t> m_terrainInterval{u"terrainInterval", 0};
  Kelo::CKeloViewParameters m_viewParameters;
  CVelAttr<uint32_t> m_calcSeconds{u"calcSeconds", 0};
  CVelAttr<float> m_meshSize{u"meshSize", 0};
  CVelAttr<CVelIntPair> m_terrainResol{u"terrainResol", {0, 0}};
  CVelAttr<uint32_t> m_saveInterval{u"saveInterval", 0};
  CVelAttr<bool> m_excludeWaters{u"excludeWaters", false};
  CVelAttr<bool> m_excludeInlandWaters{u"excludeInlandWaters", false};
  CVelAttr<bool> m_useLanduseDrainage{u"useLanduseDrainage", false};
  CVelAttr<bool> m_landuseDrainageTimeEnabled{u"landuseDrainageTimeEnabled", false};
  CVelAttr<bool> m_landuseInitialAbstractionEnabled{u"landuseInitialAbstractionEnabled", false};
  CVelAttr<int32_t> m_equationMode{u"equationMode", 2};
  CVelOptAttr<float> m_planeDepthValidMin{u"planeDepthValidMin", 0.001f, true};
  CVelOptAttr<float> m_stopCalcEqMotTime{u"stopCalcEqMotTime", 0, false};
  CVelAttr<float> m_coefDragBuilding{u"coefDragBuilding", 0.383f};
  CVelAttr<bool> m_calcBuildingSweptAwayIndex{u"calcBuildingSweptAwayIndex", false};
  CVelAttr<bool> m_logBuildingSweptAwayIndex{u"logBuildingSweptAwayIndex", false};
  CVelOptAttr<float> m_speedMax{u"speedMax", 10, true};
  CVelAttr<bool> m_allowNegativeWaterDepth{u"allowNegativeWaterDepth", true};
  CVelAttr<int32_t> m_riverConnectionMode{u"riverConnectionMode", 0};
  CVelAttr<bool> m_enablePRConn{u"enablePRConn", true};
  CVelAttr<bool> m_useMainRiverWaterLevelWithHq{u"useMainRiverWaterLevelWithHq", true};
  CVelAttr<bool> m_useDrainageWaterLevelWithHq{u"useDrainageWaterLevelWithHq", false};
  CVelAttr<int32_t> m_weirGlevMode{u"weirGlevMode", 0};
  CVelAttr<bool> m_enableBackwardCompatibleUseHq{u"enableBackwardCompatibleUseHq", true};
  CVelAttr<bool> m_enableBackwardCompatibleLeveeIndexes{u"enableBackwardCompatibleLeveeIndexes", true};
  CVelAttr<int32_t> m_sideOverFlowCoefThetaMode{u"sideOverFlowCoefThetaMode", 0};
  CVelOptAttr<uint32_t> m_utmZone{u"utmZone", 0, false};
  CVelAttr<double> m_centerLatitude{u"centerLatitude", 0};
  CVelAttr<int32_t> m_coordMode{u"coordMode", 0};
  CVelAttr<bool> m_calcSteadyFlow{u"calcSteadyFlow", false};
  CVelAttr<bool> m_calcOnlySteadyFlow{u"calcOnlySteadyFlow", false};
  CVelAttr<double> m_initialPrecip{u"initialPrecip", 0};
  CVelAttr<double> m_precipCorrectionFactor{u"precipCorrectionFactor", 1};
  CVelAttr<bool> m_truncateByDrainGlev{u"truncateByDrainGlev", false};
  CVelAttr<int32_t> m_maxCatchmentSize{u"maxCatchmentSize", 62500};
  CVelAttr<bool> m_useThreeLayerModel{u"useThreeLayerModel", false};

  // The values the run uses for the optional ones when they are not set.
  float PlaneDepthValidMin() const { return m_planeDepthValidMin.has ? m_planeDepthValidMin.value : -0.001f; }
  float StopCalcEqMotTime() const { return m_stopCalcEqMotTime.has ? m_stopCalcEqMotTime.value : -1.0f; }
  float SpeedMax() const { return m_speedMax.has ? m_speedMax.value : 3.4028235e38f; }

  // The pending run list that CollectConditions fills.
  CVelConditionPtrList m_runList;

 private:
  void SaveViewParameters(CVelXmlContext& ctx);
  void LoadViewParameters(CVelXmlContext& ctx);
  bool HasForecastWindow() const;
  bool ApplyExtraRainfall();

  CVelCalcSettings* m_settings;
  IVelForecastLoader* m_forecast = nullptr;
  std::vector<CVelConditionMgr*> m_riverManagers;  // not owned; filled while the folder is built
  std::unique_ptr<CVelConditionFolder> m_folder;
};
