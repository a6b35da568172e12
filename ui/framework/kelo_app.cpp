#include "ui/framework/kelo_app.h"

#include "kernel/xml/configuration.h"

namespace Kelo {

std::u16string CKeloApp::VersionString() const {
  return m_version.empty() ? std::u16string(u"Tarvel Version 3.4.11") : m_version;
}

void CKeloApp::LoadSettings(const xml::CConfiguration& conf) {
  const CKeloString version = conf.getString(u"settings", u"version", u"");
  m_version.assign(version.GetString(), static_cast<std::size_t>(version.GetLength()));
}

CKeloApp& KeloApp() {
  static CKeloApp app;
  return app;
}

}  // namespace Kelo
