// The frame's side of a dialog pane: its template (rewritten from the XML
// dialog resources when a manager is given), its pane id and registration.
#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "platform/ui/resource_modules.h"
#include "ui/controls/kelo_dialog_template.h"
#include "ui/controls/kelo_pane_dialog.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/module_mgr.h"

namespace Kelo {

namespace {
std::u16string from_wide(const wchar_t* s) {
  std::u16string out;
  for (; s && *s; ++s) {
    const auto c = static_cast<std::uint32_t>(*s);
    if (c >= 0x10000) {
      out.push_back(static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(c));
    }
  }
  return out;
}
}  // namespace

int CKeloPaneDialog::Create(const resource_mgr* mgr, const wchar_t* title, unsigned templateId, bool hasGripper,
                            kwin::DWORD style, kwin::DWORD extraStyle, kwin::DWORD tabbedStyle,
                            kwin::DWORD controlBarStyle) {
  m_templateId = templateId;
  Dialog().m_lpszTemplateName = templateId;
  std::vector<std::uint8_t> bytes;
  if (mgr) {
    CKeloDialogTemplate tmpl;
    if (tmpl.Load(*mgr, templateId)) bytes = tmpl.Detach();
  }
  if (bytes.empty()) {
    const void* module = kwin::find_resource_module(templateId, kwin::RT_DIALOG);
    const binary_resource res(module, templateId, kwin::RT_DIALOG);
    if (!module || !res) return 0;
    bytes.assign(res.data(), res.data() + res.size());
  }
  CKeloModuleMgr& modules = m_module.GetModuleMgr();
  const unsigned id = modules.NextPaneId();
  CKeloFrameWnd* frame = modules.GetMainFrame();
  if (!frame) return 0;
  if (!kwin::CPaneDialog::Create(from_wide(title), frame, hasGripper, Dialog(), bytes.data(), bytes.size(),
                                 style | extraStyle, id, tabbedStyle, controlBarStyle))
    return 0;
  m_initialRect = GetWindowRect();
  frame->RegisterPane(this);
  m_registered = true;
  return 1;
}

}  // namespace Kelo
