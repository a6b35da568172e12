#pragma once
// Kelo::glshape: the common base of the drawables of the 3-D view. A
// drawable is counted through Kelo::intrusive_ptr and logs every call made on
// it (draw/call_log.h).
#include <array>
#include <cstdint>
#include <vector>

#include "draw/call_log.h"
#include "draw/gls_styles.h"
#include "draw/kelodraw_export.h"
#include "draw/overlay_item.h"
#include "kernel/foundation/intrusive_ptr.h"

namespace Kelo {

class view3d;

class KELODRAW_API glshape : public reference_counter_impl<glshape> {
 public:
  virtual ~glshape();

  void set_visible(bool visible);
  bool is_visible() const { return m_visible; }
  // Takes the drawable out of its view.
  void detach();
  bool is_attached() const { return m_view != nullptr; }
  void set_color(float red, float green, float blue, float alpha);
  // The colour set last (opaque black until set).
  const std::array<float, 4>& shape_color() const { return m_colour; }
  // Draw level and the mask of panes it shows in.
  void set_level(int32_t level, uint32_t pane_mask);
  // The panes the drawable shows in, one bit per pane id.
  void set_pane_mask(uint32_t pane_mask);
  uint32_t pane_mask() const { return m_paneMask; }
  // How far the drawable floats over the ground, as a share of the eye's
  // distance.
  void set_floating_ratio(double ratio);
  double floating_ratio() const { return m_floating_ratio; }

  // The lines and points a GL view draws for the drawable while it is
  // attached and visible; none by default.
  virtual void geometry(std::vector<draw::overlay_item>& out) const;

  // Changes with every call that may change what the drawable shows.
  uint64_t generation() const { return m_log.changes(); }

  const draw::call_log& log() const { return m_log; }
  draw::call_log& log() { return m_log; }

 protected:
  glshape() = default;
  // Called by finish: the drawable shows in that view until detached.
  void attach(view3d* view);
  // What the drawable shows changed (a style, an item shown or hidden):
  // the view it shows in draws it again.
  void changed();
  view3d* view() const { return m_view; }

  draw::call_log m_log;
  std::array<float, 4> m_colour{0, 0, 0, 1};

 private:
  view3d* m_view = nullptr;  // not owned
  bool m_visible = true;
  uint32_t m_paneMask = 0xFFFFFFFFu;
  double m_floating_ratio = 0;
};

}  // namespace Kelo
