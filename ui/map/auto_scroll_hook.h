#pragma once
// Kelo::CKeloAutoScrollHook: while the cursor is outside the view during a
// drag, a 1 ms timer (id 1000) of the view window scrolls the view one step
// toward the cursor per tick.
#include "ui/map/view_controller.h"

namespace Kelo {

class KELOVIEW_API CKeloAutoScrollHook : public CKeloControllerHook {
 public:
  static constexpr std::uint64_t timer_id = 1000;

  CKeloAutoScrollHook(CKeloModule& module, CKeloController* controller, bool enabled);
  ~CKeloAutoScrollHook() override;

  // Switching off stops a running timer first.
  void enable(bool on) override;

  // Unit direction from the view's centre to the cursor (x right, y up),
  // (0, 0) before the cursor first left the view.
  point_2<double> direction() const { return m_direction; }
  bool running() const { return m_running; }

 protected:
  bool OnTimer(std::uint64_t id) override;
  bool OnMouseMove(std::uint32_t keys, point2i point) override;

 private:
  void stop();

  point_2<double> m_direction{0, 0};
  bool m_running = false;
};

}  // namespace Kelo
