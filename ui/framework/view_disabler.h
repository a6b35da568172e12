#pragma once
// Kelo::CKeloViewDisablerWnd: an overlay over the 3-D view that shows a
// blurred picture of it while the view must not be used (a movie being
// written). Create takes the picture; BlurIn shows the overlay and blurs it
// in steps on a 10 ms timer, BlurOut blurs it back and hides it; both
// return when their steps are done, handling other messages meanwhile.
#include "draw/gl_view.h"
#include "platform/ui/window.h"
#include "ui/controls/dib_section.h"
#include "ui/framework/stack_blur.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloViewDisablerWnd : public kwin::CWnd {
 public:
  static constexpr const char16_t* class_name = u"KeloViewDisabler";
  static constexpr int window_id = 1000;
  static constexpr std::uintptr_t timer_id = 1;
  static constexpr unsigned timer_ms = 10;

  CKeloViewDisablerWnd();
  // Blurs out and hides a visible overlay first.
  ~CKeloViewDisablerWnd() override;

  // Covers the window: a hidden child of its client size holding the view's
  // picture at 96 dpi. The view object is the window's own when it is the
  // 3-D view window and none is given. False when the window or the images
  // cannot be made.
  bool Create(kwin::CWnd& window, glview* view = nullptr);
  void BlurIn();
  void BlurOut();

  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  const CKeloDIBSection& image() const { return m_image; }
  const CKeloDIBSection& snapshot() const { return m_snapshot; }
  int radius() const { return m_animation.radius(); }

 private:
  void OnPaint();
  void OnTimer(std::uintptr_t id);
  void WaitEffect();
  void blur(int radius);

  CKeloDIBSection m_image;
  CKeloDIBSection m_snapshot;
  int m_width = 0;
  int m_height = 0;
  blur_animation m_animation;
};

}  // namespace Kelo
