#include "ui/framework/module_mgr.h"

#include <algorithm>

#include "ui/framework/frame_wnd.h"

namespace Kelo {

CKeloModule::CKeloModule(CKeloModuleMgr& mgr) : m_mgr(mgr) { mgr.m_modules.push_back(this); }

CKeloModule::~CKeloModule() { std::erase(m_mgr.m_modules, this); }

bool CKeloModule::get_splash_image(image_buffer& image) {
  (void)image;
  return false;
}

CKeloModuleMgr::CKeloModuleMgr(CKeloFrameWnd* frame) : m_frame(frame) {}

CKeloModuleMgr::~CKeloModuleMgr() = default;

CKeloFrameWnd* CKeloModuleMgr::GetMainFrame() const { return m_frame ? m_frame : main_frame(); }

std::vector<IKeloPane*> CKeloModuleMgr::GetPanes() const {
  const CKeloFrameWnd* frame = GetMainFrame();
  return frame ? frame->GetPanes() : std::vector<IKeloPane*>{};
}

std::vector<kwin::CBasePane*> CKeloModuleMgr::GetToolBars() const {
  const CKeloFrameWnd* frame = GetMainFrame();
  return frame ? frame->GetToolBars() : std::vector<kwin::CBasePane*>{};
}

}  // namespace Kelo
