#pragma once
// Floor 7 of the run, shell/: the program, its command line, settings and project files, and main.
// The application object of hydrorun: one static instance, built before the
// entry point, that runs exactly one calculation and holds the exit code.
#include <cstdint>
#include <memory>

#include "calc/run/services/calc_settings.h"
#include "calc/run/services/exit_code.h"
#include "calc/run/services/run_data.h"
#include "kernel/foundation/pathname.h"
#include "kernel/xml/cmdline.h"
#include "kernel/xml/path_conf.h"

class CVelProject;

class CVelApp {
 public:
  CVelApp();
  CVelApp(const CVelApp&) = delete;
  CVelApp& operator=(const CVelApp&) = delete;

  virtual bool InitInstance();
  virtual bool ExitInstance();
  virtual bool Run(int argc, const char16_t* const* argv) = 0;
  // The message logged when memory runs out.
  virtual unsigned GetOutOfMemoryMessage() const = 0;

  Kelo::CPathConf& PathConf() { return m_pathConf; }
  const Kelo::pathname& ProgramName() const { return m_programName; }
  CVelExitCode& ExitCode() { return m_exitCode; }

 protected:
  ~CVelApp() = default;

  Kelo::CPathConf m_pathConf;
  Kelo::pathname m_programName;
  CVelExitCode m_exitCode;
};

class CVelCalcApp : public CVelApp {
 public:
  CVelCalcApp();
  ~CVelCalcApp();

  bool Run(int argc, const char16_t* const* argv) override;
  unsigned GetOutOfMemoryMessage() const override;

  // Command line.
  bool ParseCommandLine(Kelo::CGetOptions& options);
  bool ApplySettingsOption(int option, Kelo::CGetOptions& options);
  void PrintUsage() const;

  // Settings.
  static bool LoadSettingsFile(CVelCalcSettings& settings, const Kelo::pathname& path);
  static bool ResolveSettings(CVelCalcSettings& settings);

  // After the settings: dataset, project, calculation, project save.
  bool RunCalculation();

  // Project.
  bool LoadProjectFile(const Kelo::pathname& path);
  bool SaveProjectFile(const Kelo::pathname& path);

  CVelRunData& Data() { return m_data; }
  CVelCalcSettings& Settings() { return m_settings; }
  CVelProject* Project() { return m_project.get(); }
  uint32_t ParentProcessId() const { return m_parentProcessId; }
  uintptr_t AbortEvent() const { return m_abortEvent; }
  uintptr_t ResumeEvent() const { return m_resumeEvent; }
  uintptr_t DrawingEvent() const { return m_drawingEvent; }
  bool NoBuffering() const { return m_noBuffering; }

  // Back to the state of static start-up; for tests that run the shell more
  // than once in one process.
  void ResetForTest();

 private:
  CVelRunData m_data;  // the world and the dataset
  CVelCalcSettings m_settings;
  std::unique_ptr<CVelProject> m_project;
  uint32_t m_parentProcessId = 0;
  // Launcher handles: inherited descriptor numbers on this platform.
  uintptr_t m_abortEvent = 0;
  uintptr_t m_resumeEvent = 0;
  uintptr_t m_drawingEvent = 0;
  bool m_noBuffering = false;
};

CVelCalcApp& TheCalcApp();

// The entry point; main() hands it the arguments as wide strings.
int wmain(int argc, const char16_t* const* argv, const char16_t* const* envp);

// The message-box handler of the program: the text goes to the log at Error
// as one line, line feeds turned into "; ". Answers -1 (no button).
int CalcMessageBoxHandler(const char16_t* text, unsigned style);
