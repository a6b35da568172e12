/*
 * Keeps two 32-bit pictures of the covered window: the snapshot, filled once in Create, and the
 * image, which painting draws and each animation step makes anew from the snapshot. BlurIn and
 * BlurOut set the direction, start the timer and wait in WaitEffect, whose loop dispatches the
 * timer that leads to OnTimer, blur and OnPaint. Create has to come before either, since both
 * return at once without a window.
 */
#include "ui/framework/view_disabler.h"

#include <wx/bitmap.h>
#include <wx/dc.h>
#include <wx/image.h>
#include <wx/utils.h>
#include <wx/window.h>

#include <cstring>
#include <memory>

#include "platform/ui/custom_window.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/do_events.h"
#include "ui/controls/wnd_class.h"
#include "ui/framework/view_wnd.h"

namespace Kelo {

namespace {

constexpr kwin::UINT WM_TIMER = 0x0113;

// The wait cursor for as long as the scope lasts.
class wait_cursor {
 public:
  // Remembers whether the cursor was set, so the destructor ends only a busy cursor this object
  // began, even if wxTheApp changes in between.
  wait_cursor() : m_shown(wxTheApp != nullptr) {
    if (m_shown) wxBeginBusyCursor();
  }
  ~wait_cursor() {
    if (m_shown) wxEndBusyCursor();
  }
  wait_cursor(const wait_cursor&) = delete;
  wait_cursor& operator=(const wait_cursor&) = delete;

 private:
  bool m_shown;
};

}  // namespace

CKeloViewDisablerWnd::CKeloViewDisablerWnd() = default;

CKeloViewDisablerWnd::~CKeloViewDisablerWnd() {
  if (wxWindow* w = GetWxWindow()) {
    if (w->IsShown()) BlurOut();
    kwin::KillTimer(m_hWnd, timer_id);
    Detach();
    w->Destroy();
  }
  m_image.DeleteObject();
  m_snapshot.DeleteObject();
}

bool CKeloViewDisablerWnd::Create(kwin::CWnd& window, glview* view) {
  const wait_cursor cursor;
  const kwin::RECT client = window.GetClientRect();
  {
    const kwin::module_state_scope scope(keloview_module());
    KeloRegisterWndClass(class_name, nullptr, kwin::IDC_ARROW, 0);
  }
  if (!CreateEx(0, class_name, u"", kwin::WS_CHILD, client, window.GetSafeHwnd(), window_id)) return false;
  m_width = client.width();
  m_height = client.height();
  // Top-down rows, as the view renders them.
  if (!m_image.create32({m_width, -m_height}) || !m_snapshot.create32({m_width, -m_height})) return false;
  // The lookup runs only when the caller gives no view. For a window that is not a CKeloView the
  // pointer stays null and nothing is rendered.
  if (!view)
    if (auto* owner = dynamic_cast<CKeloView*>(kwin::object_of(window.GetSafeHwnd()))) view = owner->view3d();
  const std::ptrdiff_t stride = std::ptrdiff_t(m_width) * 4;
  if (view) {
    view3d_surface surface;
    surface.pixels = static_cast<std::uint8_t*>(m_snapshot.bits());
    surface.width = m_width;
    surface.height = m_height;
    surface.stride = static_cast<int>(stride);
    view->render(surface, size2i{m_width, m_height}, 96);
  }
  // Both pictures start out equal, so a paint before the first step shows the view unblurred.
  std::memcpy(m_image.bits(), m_snapshot.bits(), std::size_t(stride) * std::size_t(m_height));
  return true;
}

void CKeloViewDisablerWnd::BlurIn() {
  wxWindow* w = GetWxWindow();
  if (!w) return;
  m_animation.start(true);
  kwin::SetTimer(m_hWnd, timer_id, timer_ms);
  w->Show();
  w->Refresh(false);
  w->Update();
  WaitEffect();
}

void CKeloViewDisablerWnd::BlurOut() {
  wxWindow* w = GetWxWindow();
  if (!w || !w->IsShown()) return;
  m_animation.start(false);
  kwin::SetTimer(m_hWnd, timer_id, timer_ms);
  WaitEffect();
  // The messages handled during the wait may have destroyed the window, so its pointer is fetched
  // again.
  if ((w = GetWxWindow())) w->Hide();
}

void CKeloViewDisablerWnd::WaitEffect() {
  // Losing the window ends the wait too; without that test an animation that gets no more steps
  // would hold the caller here.
  while (!m_animation.finished() && GetWxWindow()) {
    DoEvents();
    kwin::DispatchDueTimers();
    if (!m_animation.finished()) wxMilliSleep(1);
  }
}

kwin::LRESULT CKeloViewDisablerWnd::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  switch (msg) {
    case kwin::WM_PAINT: OnPaint(); return 0;
    case WM_TIMER: OnTimer(static_cast<std::uintptr_t>(wParam)); return 0;
    default: return kwin::DefWindowProc(m_hWnd, msg, wParam, lParam);
  }
}

void CKeloViewDisablerWnd::blur(int radius) {
  const std::size_t bytes = std::size_t(m_width) * 4 * std::size_t(m_height);
  auto* pixels = static_cast<std::uint8_t*>(m_image.bits());
  if (!pixels || !m_snapshot.bits()) return;
  // Starting from the snapshot keeps the steps from adding up: radius 6 after radius 5 blurs by 6,
  // and a falling radius brings the sharp picture back.
  std::memcpy(pixels, m_snapshot.bits(), bytes);
  stack_blur_32(pixels, m_width, m_height, std::ptrdiff_t(m_width) * 4, radius);
}

void CKeloViewDisablerWnd::OnTimer(std::uintptr_t id) {
  if (id != timer_id) return;
  int radius = 0;
  if (m_animation.step(radius)) {
    blur(radius);
    if (wxWindow* w = GetWxWindow()) {
      w->Refresh(false);
      w->Update();
    }
    return;
  }
  // No step is left, so no new picture is made and the timer stops.
  kwin::KillTimer(m_hWnd, timer_id);
}

void CKeloViewDisablerWnd::OnPaint() {
  wxDC* dc = kwin::paint_dc(m_hWnd);
  const auto* pixels = static_cast<const std::uint8_t*>(m_image.bits());
  if (!dc || !pixels || m_width < 1 || m_height < 1) return;
  // Copied 1:1; the fourth byte is not drawn.
  wxImage picture(m_width, m_height, false);
  unsigned char* rgb = picture.GetData();
  // Blue comes first in the source and red first in wxImage: pixel 1 takes rgb[3] from pixels[6],
  // rgb[4] from pixels[5] and rgb[5] from pixels[4].
  for (std::size_t i = 0, n = std::size_t(m_width) * std::size_t(m_height); i < n; ++i) {
    rgb[3 * i] = pixels[4 * i + 2];
    rgb[3 * i + 1] = pixels[4 * i + 1];
    rgb[3 * i + 2] = pixels[4 * i];
  }
  dc->DrawBitmap(wxBitmap(picture), 0, 0);
}

}  // namespace Kelo
