// The run after the settings: data environment, dataset, project, calculation.
#include "calc/conditions/project.h"
#include "calc/run/inputs/run_forecast_loader.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/calc_app.h"
#include "calc/run/shell/run_services.h"

// Each step relies on the one before it, so the first failure sets its own exit code and ends the
// run. The dataset must be in m_data before Calculate, whose built-in form makes its ground
// sources from it, and m_project must exist before LoadProjectFile, which loads through it.
bool CVelCalcApp::RunCalculation() {
  if (!m_data.InitializeWorld()) {
    SetExitCode(exitDataset);
    return false;
  }
  PrintLog(Kelo::syslog_info, u"Load %s.\n", VelShownPath(m_settings.dataSet).GetString());
  if (!m_data.LoadDataset(m_settings.dataSet)) {
    PrintLog(Kelo::syslog_error, u"%s\n",
             VelMessageText(VelMsg::loadDatasetFailed, VelShownPath(m_settings.dataSet).GetString()).GetString());
    SetExitCode(exitDataset);
    return false;
  }
  m_project = std::make_unique<CVelProject>(&m_settings);
  m_project->SetForecastLoader(&VelRunForecastLoader());
  if (!LoadProjectFile(m_settings.projectFileName)) {
    SetExitCode(exitLoadProject);
    return false;
  }
  if (!VelCalculation().Calculate(*this, *m_project)) {
    SetExitCode(exitCalculationFailed);
    return false;
  }
  // An empty output name means no save and still a successful run; a failed save makes the run
  // fail although the calculation finished.
  if (!m_settings.outputFileName.empty() && !SaveProjectFile(m_settings.outputFileName)) {
    SetExitCode(exitSaveProject);
    return false;
  }
  return true;
}
