// A project of scripted conditions run through the calculation control in
// this process, over a synthetic DEM, with the real engine.
#pragma once

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "calc/conditions/project.h"
#include "calc/run/loop/calc_control.h"
#include "calc/run/services/calc_settings.h"
#include "calc/run/tests/ground_fixture.h"
#include "calc/run/tests/log_oracle.h"
#include "calc/run/tests/run_fixture.h"

namespace calc_test {

// 2026-06-01 as a kernel time; any start works.
inline constexpr int64_t kStart = 212263401600000;
// Kernel times count milliseconds, so At(90) is kStart + 90000. The cast cuts off fractions of a
// millisecond.
inline int64_t At(double seconds) { return kStart + int64_t(seconds * 1000); }

// A condition that writes what the loop asks of it into a trace, and runs
// the hooks a test gives it.
class ScriptedCondition : public CVelCondition {
 public:
  // The trace is borrowed and has to outlive the condition. It may be null: both places that write
  // to it check first.
  ScriptedCondition(CVelProject* project, std::string name, std::vector<std::string>* trace)
      : CVelCondition(u"scripted", project), m_label(std::move(name)), m_trace(trace) {}

  Kelo::latlon_range GetRange() const override { return Kelo::latlon_range(TestOrigin(), 0.001, 0.001); }
  bool Verify() override { return verifyOk; }
  // The hook runs before the flag is read, so what it did to the simulation stays even when the
  // method then reports failure. Build works the same way.
  bool Prepare(CVelSimulation& sim) override {
    if (onPrepare) onPrepare(sim);
    return prepareOk;
  }
  bool Build(CVelSimulation& sim) override {
    if (onBuild) onBuild(sim);
    return buildOk;
  }
  // The entry is written before the hook, so the trace shows the appearance even if the hook stops
  // the run.
  void Appear(CVelSimulation& sim) override {
    Note(sim, "appear");
    if (onAppear) onAppear(sim);
  }
  void Disappear(CVelSimulation& sim) override {
    Note(sim, "disappear");
    if (onDisappear) onDisappear(sim);
  }
  void ResetInputs(CVelSimulation&) override {}
  // The time in this entry is the one the loop passes in, while Note asks the engine's clock.
  // Turning traceInputs off only silences the entry; onApply still runs.
  void ApplyInputs(CVelSimulation& sim, double seconds) override {
    if (traceInputs && m_trace) m_trace->push_back("apply " + m_label + " " + Seconds(seconds));
    if (onApply) onApply(sim, seconds);
  }

  bool verifyOk = true, prepareOk = true, buildOk = true, traceInputs = true;
  std::function<void(CVelSimulation&)> onPrepare, onBuild, onAppear, onDisappear;
  std::function<void(CVelSimulation&, double)> onApply;

 private:
  // Six significant digits: 60 gives "60", 0.5 gives "0.5", and 1234567 would give "1.23457e+06".
  static std::string Seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", s);
    return text;
  }
  // Writes entries such as "appear B@30". With a trace set, sim.ctrl must already be a live
  // controller.
  void Note(CVelSimulation& sim, const char* what) {
    if (m_trace) m_trace->push_back(std::string(what) + " " + m_label + "@" + Seconds(FcCtrl_GetCurrentTime(sim.ctrl)));
  }

  std::string m_label;
  std::vector<std::string>* m_trace;
};

class CalcRunTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    settings.simLogFolder = Kelo::pathname(W(scratch.path("logs/")));
    settings.simLogFileName = u"run";
    settings.calcTime = 120;
    settings.logInterval = 60;
    settings.landUse = TestLanduseRows();
    project = std::make_unique<CVelProject>(&settings);
    project->m_simTime = kStart;
    project->m_coordMode = 1;  // a latitude/longitude grid about the test origin
    project->m_centerLatitude = 35.0;
  }
  void TearDown() override {
    // Goes first because the scripted conditions point into trace and the project was given the
    // address of settings.
    project.reset();
    ShellTest::TearDown();
  }

  // Times are seconds after kStart. A negative disappear leaves the condition's own default in
  // place. The manager owns the condition, so the returned pointer is good only while this project
  // lives.
  ScriptedCondition* Add(const std::string& name, double appear = 0, double disappear = -1) {
    auto c = std::make_unique<ScriptedCondition>(project.get(), name, &trace);
    c->m_appearTime = At(appear);
    if (disappear >= 0) c->m_disappearTime = At(disappear);
    CVelConditionMgr* manager = project->Folder().FindManager(u"rivers");
    return static_cast<ScriptedCondition*>(manager->Children().Append(std::move(c)));
  }

  // Runs Calculate; setup adjusts the control first (console off unless set).
  bool Run(const std::function<void(CVelCalcControl&)>& setup = {}) {
    // Each call builds a new control, so seams set by one run don't reach the next, and a test may
    // change settings up to this point.
    CVelCalcControl control(*project, settings, launcher, false);
    control.Seams().console = false;
    control.Seams().groundSources = &ground;
    if (setup) setup(control);
    return control.Calculate();
  }

  // Has to match the folder and file name given in SetUp.
  std::string Base() const { return scratch.path("logs/run"); }
  // Needs all three files, whereas AnyLogFile is content with one of five. A partly written set
  // therefore gives false here and true there.
  bool ResultSetExists() const {
    for (const char* ext : {".fsxidx", ".fsxdat", ".fsxext"})
      if (!std::filesystem::exists(Base() + ext)) return false;
    return true;
  }
  bool AnyLogFile() const {
    for (const char* ext : {".fsxidx", ".fsxdat", ".fsxext", ".fsaidx", ".fsadat"})
      if (std::filesystem::exists(Base() + ext)) return true;
    return false;
  }

  CVelCalcSettings settings;
  std::unique_ptr<CVelProject> project;
  std::vector<std::string> trace;
  FakeGroundSources ground;
  VelLauncherArgs launcher;
};

}  // namespace calc_test
