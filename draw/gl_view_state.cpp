// The GL view's reload, the buildings shown in its panes and the moment it
// shows.
#include <algorithm>

#include "draw/gl_view_impl.h"

namespace Kelo::draw {

void glview_impl::reload() {
  // The looks go first: their caches hold tiles the datasets would keep.
  make_current();
  m_scene.keep_layers({});
  if (m_datasets)
    for (int id = 1; id <= m_datasets->dataset_count(); ++id)
      if (const dataset_ptr d = m_datasets->get_dataset(id)) d->clear_cache();
  apply_sources();
  m_settling_frames = 0;
  redraw();
}

bool glview_impl::is_building_shown(int category, view3d_pane_id pane) const {
  const int p = pane_of(pane);
  return p >= 0 && m_buildings_shown[p].count(category) != 0;
}

void glview_impl::show_building(int category, bool visible, view3d_pane_id pane) {
  const int p = pane_of(pane);
  if (p < 0) return;
  const bool changed = visible ? m_buildings_shown[p].insert(category).second : m_buildings_shown[p].erase(category);
  if (!changed) return;
  apply_buildings();
  redraw();
}

void glview_impl::apply_buildings() {
  std::map<int, uint32_t> panes;
  for (int p = 0; p < pane_count; ++p)
    for (int category : m_buildings_shown[p]) panes[category] |= 1u << p;
  // The height setting counts tens of metres; 0 stands for one.
  const double height = 10.0 * std::max<int>(m_display.building[2], 1);
  m_scene.vectors().set_buildings(panes, height, m_display.building[0], m_display.building[1]);
}

bool glview_impl::get_global_time(systime& time, bool& current) const {
  current = !m_global_time;
  if (m_global_time) {
    time = *m_global_time;
  } else {
    time = systime::current_time();
  }
  return true;
}

systime glview_impl::drawn_time() const { return m_render_time ? *m_render_time : shown_time(); }

void glview_impl::set_global_time(const systime& time) {
  m_global_time = time;
  redraw();
}

void glview_impl::reset_global_time() {
  if (!m_global_time) return;
  m_global_time.reset();
  redraw();
}

}  // namespace Kelo::draw
