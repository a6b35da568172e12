#pragma once
// The two location panels over the 3-D view: where the eye is (latitude,
// longitude, eye altitude) and where the mouse points (latitude, longitude,
// altitude, distance from the eye, scale). Their extents do not depend on
// the values, so a panel keeps its size while the position comes and goes.
// Kelo::CLocationValueMgr holds both for the UI manager.
#include <cstdint>
#include <vector>

#include "draw/gl_view.h"
#include "kernel/foundation/intrusive_ptr.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API CKeloLocationValue : public glpanel_value {};

class KELOVIEW_API CEyeLocationValue : public CKeloLocationValue {
 public:
  int row_count() const override { return 4; }
  bool caption(int row, CKeloString& text) const override;
  bool value(int row, CKeloString& text, const glpanel_format& format) const override;
  size2i caption_extent(const glfont_impl& font) const override;
  size2i value_extent(const glfont_impl& font, int row) const override;
  // The camera's eye of the context's pane.
  bool update(const glpanel_context& context) override;

  // Altitude: the distance from the earth's centre, -1 when not available.
  const latlonalt& position() const { return m_position; }

 private:
  latlonalt m_position{0, 0, -1};
};

class KELOVIEW_API CMouseLocationValue : public CKeloLocationValue {
 public:
  int row_count() const override { return 6; }
  bool caption(int row, CKeloString& text) const override;
  bool value(int row, CKeloString& text, const glpanel_format& format) const override;
  bool extra_value(int row, CKeloString& text) const override;
  size2i caption_extent(const glfont_impl& font) const override;
  size2i value_extent(const glfont_impl& font, int row) const override;
  size2i extra_value_extent(const glfont_impl& font, int row) const override;
  // The mouse position with its distance from the eye and the scale there.
  bool update(const glpanel_context& context) override;

  // Altitude + the earth radius, -1 when not available.
  const latlonalt& position() const { return m_position; }
  double distance() const { return m_distance; }
  std::int32_t scale() const { return m_scale; }
  std::int32_t zoom_state() const { return m_zoom; }

 private:
  latlonalt m_position{0, 0, -1};
  double m_distance = -1;
  std::int32_t m_scale = -1;
  std::int32_t m_zoom = -1;
};

class KELOVIEW_API CLocationValueMgr {
 public:
  CLocationValueMgr();
  virtual ~CLocationValueMgr();
  CLocationValueMgr(const CLocationValueMgr&) = delete;
  CLocationValueMgr& operator=(const CLocationValueMgr&) = delete;

  // The eye panel first.
  const std::vector<intrusive_ptr<glpanel_value>>& panels() const { return m_panels; }
  CEyeLocationValue& eye() { return *m_eye; }
  CMouseLocationValue& mouse() { return *m_mouse; }

 private:
  std::vector<intrusive_ptr<glpanel_value>> m_panels;
  intrusive_ptr<CEyeLocationValue> m_eye;
  intrusive_ptr<CMouseLocationValue> m_mouse;
};

}  // namespace Kelo
