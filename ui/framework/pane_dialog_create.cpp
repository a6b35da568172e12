// The frame's side of a dialog pane: its template (rewritten from the XML
// dialog resources when a manager is given), its pane id and registration.
#include <wx/aui/framemanager.h>

#include <vector>

#include "kernel/foundation/binary_resource.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/window_ops.h"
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
  // Only the low 16 bits name a template, for loading and for rewriting.
  const unsigned id = templateId & 0xFFFF;
  Dialog().m_lpszTemplateName = id;
  const void* module = id ? kwin::find_resource_module(id, kwin::RT_DIALOG) : nullptr;
  const binary_resource res(module, id, kwin::RT_DIALOG);
  if (!module || !res) return 0;
  // The rewritten template serves this one creation; a template that
  // cannot be rewritten is used as the resources hold it.
  std::vector<std::uint8_t> bytes;
  if (mgr) {
    CKeloDialogTemplate tmpl;
    if (tmpl.Load(*mgr, nullptr, id, res.data(), res.size())) bytes = tmpl.Detach();
  }
  if (bytes.empty()) bytes.assign(res.data(), res.data() + res.size());
  CKeloModuleMgr& modules = m_module.GetModuleMgr();
  const unsigned paneId = modules.NextPaneId();
  CKeloFrameWnd* frame = modules.GetMainFrame();
  if (!frame) return 0;
  if (!kwin::CPaneDialog::Create(from_wide(title), frame, hasGripper, Dialog(), bytes.data(), bytes.size(),
                                 style | extraStyle, paneId, tabbedStyle, controlBarStyle))
    return 0;
  // The pane's default size at the frame's client origin: where it floats
  // when the user first pulls it out.
  const kwin::POINT origin = kwin::ClientToScreen(frame->GetSafeHwnd(), kwin::POINT{0, 0});
  wxAuiManager* dock = DockManager();
  wxAuiPaneInfo* info = dock ? &dock->GetPane(GetWxWindow()) : nullptr;
  if (info && !info->IsOk()) info = nullptr;
  kwin::SIZE size{0, 0};
  if (info) {
    size = kwin::SIZE{info->best_size.x, info->best_size.y};
  } else {
    const kwin::RECT r = GetWindowRect();
    size = kwin::SIZE{r.width(), r.height()};
  }
  m_initialRect = kwin::RECT{origin.x, origin.y, origin.x + size.cx, origin.y + size.cy};
  if (info) info->FloatingPosition(origin.x, origin.y).FloatingSize(size.cx, size.cy);
  frame->RegisterPane(this);
  m_registered = true;
  return 1;
}

void CKeloPaneDialog::MoveLayout(const kwin::SIZE& size) { Dialog().MoveLayout(size); }

}  // namespace Kelo
