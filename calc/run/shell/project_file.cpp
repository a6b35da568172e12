// Loading the project before the calculation and saving it afterwards.
#include "calc/run/shell/project_file.h"

#include <exception>
#include <new>

#include "calc/conditions/project.h"
#include "calc/conditions/read_audit.h"
#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "calc/run/shell/calc_app.h"
#include "kernel/foundation/log_echo.h"

namespace {

// {6B0E3F52-9A4C-4D1B-8E27-5C1F0A9D3B64}: the identifier of this program's
// project packages. The password material is the identifier's own bytes;
// the marks are the archive's usual signatures, so a package is an ordinary
// zip archive with one encrypted entry.
constexpr Kelo::GUID kProjectPackageId = {0x6B0E3F52, 0x9A4C, 0x4D1B, {0x8E, 0x27, 0x5C, 0x1F, 0x0A, 0x9D, 0x3B, 0x64}};

Kelo::xml::ioXmlParam MakePackage() {
  Kelo::xml::ioXmlParam p{};
  p.entryId = kProjectPackageId;
  p.passwordSource[0] = kProjectPackageId.Data1;
  p.passwordSource[1] = uint32_t(kProjectPackageId.Data2) << 16 | kProjectPackageId.Data3;
  for (int word = 0; word < 2; ++word) {
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v = v << 8 | kProjectPackageId.Data4[word * 4 + i];
    p.passwordSource[2 + word] = v;
  }
  p.headMark = 0x04034B50;  // local file header
  p.tailMark = 0x06054B50;  // end of central directory
  return p;
}

void LogError(unsigned id, const Kelo::pathname& path, const CKeloString& text) {
  PrintLog(Kelo::syslog_error, u"%s\n", VelMessageText(id, VelShownPath(path).GetString(), text.GetString()).GetString());
}

}  // namespace

const Kelo::xml::ioXmlParam& VelProjectPackage() {
  static const Kelo::xml::ioXmlParam package = MakePackage();
  return package;
}

bool CVelCalcApp::LoadProjectFile(const Kelo::pathname& path) {
  PrintLog(Kelo::syslog_info, u"Load %s.\n", VelShownPath(path).GetString());
  try {
    Kelo::xml::document doc = Kelo::xml::createDocument(u"UTF-8");
    bool loaded = false;
    {
      // The loader's own line carries a system code; the run says it in words.
      Kelo::log_echo_off quiet;
      loaded = Kelo::xml::loadDocument(doc, path, VelProjectPackage());
    }
    if (!loaded) {
      PrintLog(Kelo::syslog_error, u"%s\n",
               VelMessageText(VelMsg::openProjectFileFailed, VelShownPath(path).GetString()).GetString());
      // Why: no file, or where the parser stopped.
      const Kelo::dom::parse_error& parse = doc.last_parse_error();
      if (VelNoSuchFile(path))
        PrintLog(Kelo::syslog_error, u"There is no such file.\n");
      else if (parse.code != 0)
        PrintLoadError(parse.reason, parse.line, parse.column, path);
      return false;
    }
    // Values the project cannot hold stop the run before anything is
    // computed; what the program does not know is said once.
    CVelReadAudit audit;
    if (!m_project->Load(doc)) {
      LogError(VelMsg::loadProjectFileFailed, path, CKeloString());
      return false;
    }
    return audit.Report(doc, VelShownPath(path));
  } catch (const std::bad_alloc&) {
    throw;  // out of memory ends the run at the entry point
  } catch (const Kelo::xml::dom_error& e) {
    LogError(VelMsg::loadProjectFileFailed, path, e.text());
  } catch (const std::exception& e) {
    LogError(VelMsg::loadProjectFileFailed, path, Kelo::from_utf8(e.what()));
  }
  return false;
}

bool CVelCalcApp::SaveProjectFile(const Kelo::pathname& path) {
  const Kelo::pathname folder = path.dirname();
  if (!folder.empty() && !folder.mkdirheir()) {
    PrintLog(Kelo::syslog_error, u"%s\n",
             VelMessageText(VelMsg::createOutputFolderFailed, VelShownPath(folder).GetString()).GetString());
    return false;
  }
  try {
    Kelo::xml::document doc = Kelo::xml::createDocument(u"UTF-8");
    m_project->SaveRoot(doc);
    if (Kelo::xml::saveDocument(doc, path, VelProjectPackage())) {
      PrintLog(Kelo::syslog_info, u"Save %s.\n", VelShownPath(path).GetString());
      return true;
    }
    LogError(VelMsg::saveProjectFileFailed, path, CKeloString());
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const Kelo::xml::dom_error& e) {
    LogError(VelMsg::saveProjectFileFailed, path, e.text());
  } catch (const std::exception& e) {
    LogError(VelMsg::saveProjectFileFailed, path, Kelo::from_utf8(e.what()));
  }
  return false;
}
