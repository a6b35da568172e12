#include "ui/framework/kelo_app.h"

#include <algorithm>

#include "kernel/xml/configuration.h"

namespace Kelo {

CKeloModule::~CKeloModule() = default;

bool CKeloModule::get_splash_image(image_buffer& image) {
  (void)image;
  return false;
}

void CKeloModuleMgr::remove_module(CKeloModule* module) {
  m_modules.erase(std::remove(m_modules.begin(), m_modules.end(), module), m_modules.end());
}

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
