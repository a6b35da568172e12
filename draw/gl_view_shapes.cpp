// The drawables attached to the GL view: kept by address while attached,
// asked for their geometry on every frame, so changes made to them show at
// the next redraw.
#include <wx/log.h>

#include <algorithm>

#include "draw/gl_view_impl.h"
#include "draw/glshape.h"

namespace Kelo::draw {

void glview_impl::shape_attached(glshape* shape) {
  if (std::find(m_shapes.begin(), m_shapes.end(), shape) == m_shapes.end()) m_shapes.push_back(shape);
  m_shapes_moved = true;  // a new drawable may sit where a gone one was
  redraw();
}

void glview_impl::shape_changed(glshape*) { redraw(); }

void glview_impl::shape_detached(glshape* shape) {
  const auto it = std::find(m_shapes.begin(), m_shapes.end(), shape);
  if (it == m_shapes.end()) return;
  m_shapes.erase(it);
  m_shapes_moved = true;
  redraw();
}

bool glview_impl::load_parts_library(const std::string& paths, const std::string& list, bool replace) {
  std::string errors;
  const bool ok = m_parts.load(paths, list, replace, errors);
  if (!errors.empty()) wxLogDebug("3-D view parts library: %s", errors.c_str());
  // Placed models show with their triangles.
  m_shapes_moved = true;
  redraw();
  return ok;
}

void glview_impl::forget_shapes() {
  // The drawables outlive the view: they must not call it back.
  const std::vector<glshape*> shapes = std::move(m_shapes);
  m_shapes.clear();
  for (glshape* s : shapes) s->detach();
}

void glview_impl::collect_shapes() {
  // Nothing arrived, left or changed: what was collected stands.
  std::vector<std::pair<const glshape*, uint64_t>> seen;
  seen.reserve(m_shapes.size());
  for (const glshape* s : m_shapes) seen.emplace_back(s, s->generation());
  if (!m_shapes_moved && seen == m_shape_generations) return;
  m_shapes_moved = false;
  m_shape_generations = std::move(seen);
  std::vector<overlay_item> items;
  // An item shows in the panes both its mask and its drawable's name.
  for (const glshape* s : m_shapes) {
    if (!s->is_visible() || s->pane_mask() == 0) continue;
    const size_t first = items.size();
    s->geometry(items);
    for (auto i = items.begin() + std::ptrdiff_t(first); i != items.end(); ++i) i->pane_mask &= s->pane_mask();
    items.erase(std::remove_if(items.begin() + std::ptrdiff_t(first), items.end(),
                               [](const overlay_item& i) { return i.pane_mask == 0; }),
                items.end());
  }
  if (items == m_shape_geometry) return;
  m_shape_geometry = std::move(items);
  gl_overlay_set& set = m_scene.shape_overlays();
  set.clear();
  for (const overlay_item& i : m_shape_geometry) set.add(i);
}

}  // namespace Kelo::draw
