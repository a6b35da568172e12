// The application object, its static start-up and the entry point.
#include "calc/run/shell/calc_app.h"

#include <unistd.h>

#include <new>
#include <string>

#include "calc/conditions/project.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/syslog.h"

namespace {

// The static start-up order matters: the log first (the application object's
// handler writes to it), then the application object, then the texts.
Kelo::syslog g_calcLog;
CVelCalcApp g_theApp;
Kelo::resource_mgr g_resources(u"hydrorun.res.xml", VelResourceData());

Kelo::pathname OwnProgramName() {
  std::string exe(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", exe.data(), exe.size() - 1);
  if (n <= 0) return Kelo::pathname(u"hydrorun");
  exe.resize(size_t(n));
  return Kelo::pathname(Kelo::from_utf8(exe)).filename();
}

}  // namespace

CVelCalcApp& TheCalcApp() { return g_theApp; }

int CalcMessageBoxHandler(const char16_t* text, unsigned /*style*/) {
  CKeloString line = text ? text : u"";
  line.Replace(u"\n", u"; ");
  PrintLog(Kelo::syslog_error, u"%s\n", line.GetString());
  return -1;
}

CVelApp::CVelApp() : m_programName(OwnProgramName()) {
  // The run's services reach the log, the texts and the exit code of the
  // process through what is handed to them here, before anything runs.
  UseCalcOwnLog(g_calcLog);
  UseCalcResources(g_resources);
  UseExitCode(m_exitCode);
  Kelo::set_message_box_handler(&CalcMessageBoxHandler);
}

bool CVelApp::InitInstance() {
  Kelo::xml::LoadErrorInfo error;
  if (!m_pathConf.Init(error, u"Tarvel.xml")) {
    SetExitCode(exitPathConfig);
    PrintLog(Kelo::syslog_error, u"%s\n", error.getMessage().GetString());
    return false;
  }
  return true;
}

bool CVelApp::ExitInstance() {
  PrintLogQuiet(Kelo::syslog_info, u"%s terminated.\n", m_programName.c_str());
  m_pathConf.Close();
  return true;
}

CVelCalcApp::CVelCalcApp() = default;
CVelCalcApp::~CVelCalcApp() = default;

unsigned CVelCalcApp::GetOutOfMemoryMessage() const { return VelMsg::outOfMemory; }

void CVelCalcApp::ResetForTest() {
  m_exitCode.Reset();
  m_project.reset();
  m_data.ReleaseDataset();
  m_settings = CVelCalcSettings();
  m_parentProcessId = 0;
  m_abortEvent = m_resumeEvent = m_drawingEvent = 0;
  m_noBuffering = false;
  SetCalcLog(nullptr);
}

int wmain(int argc, const char16_t* const* argv, const char16_t* const* /*envp*/) {
  CVelCalcApp& app = TheCalcApp();
  try {
    if (app.InitInstance()) app.Run(argc, argv);
    app.ExitInstance();
    return GetExitCode();
  } catch (const std::bad_alloc&) {
    SetExitCode(exitOutOfMemory);
    PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(app.GetOutOfMemoryMessage()).GetString());
    return GetExitCode();
  }
}
