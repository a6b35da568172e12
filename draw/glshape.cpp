/*
 * Ties a drawable to at most one view and tells that view's registry when the drawable arrives,
 * changes or leaves. Without a view, or with one that has no registry, registry_of gives null and
 * the notice is skipped.
 */
#include "draw/glshape.h"

#include "draw/gl_shape_registry.h"
#include "kernel/data/view3d.h"

namespace Kelo {

namespace {

// The view's side of drawing drawables, when it has one.
draw::shape_registry* registry_of(view3d* view) { return dynamic_cast<draw::shape_registry*>(view); }

}  // namespace

glshape::~glshape() {
  // m_view is used here, so a drawable still attached must not outlive its view.
  if (auto* r = registry_of(m_view)) r->shape_detached(this);
}

void glshape::geometry(std::vector<draw::overlay_item>&) const {}

void glshape::attach(view3d* view) {
  // Attaching to the same view again counts as a change, not as leaving and arriving.
  if (view == m_view) {
    if (auto* r = registry_of(view)) r->shape_changed(this);
    return;
  }
  if (auto* r = registry_of(m_view)) r->shape_detached(this);
  m_view = view;
  if (auto* r = registry_of(view)) r->shape_attached(this);
}

void glshape::changed() {
  if (auto* r = registry_of(m_view)) r->shape_changed(this);
}

void glshape::set_visible(bool visible) {
  m_visible = visible;
  m_log.add("set_visible", std::to_string(int(visible)));
  changed();
}

void glshape::detach() {
  view3d* view = m_view;
  // Cleared before the notice, so is_attached() is already false when the registry hears of it;
  // attach tells the old view first.
  m_view = nullptr;
  m_log.add("detach");
  if (auto* r = registry_of(view)) r->shape_detached(this);
}

void glshape::set_color(float red, float green, float blue, float alpha) {
  m_colour = {red, green, blue, alpha};
  m_log.add("set_color", draw::arg(red) + " " + draw::arg(green) + " " + draw::arg(blue) + " " + draw::arg(alpha));
}

void glshape::set_level(int32_t level, uint32_t pane_mask) {
  m_log.add("set_level", std::to_string(level) + " " + std::to_string(pane_mask));
}

void glshape::set_pane_mask(uint32_t pane_mask) {
  m_paneMask = pane_mask;
  m_log.add("set_pane_mask", std::to_string(pane_mask));
  changed();
}

void glshape::set_floating_ratio(double ratio) {
  m_floating_ratio = ratio;
  m_log.add("set_floating_ratio", draw::arg(ratio));
}

}  // namespace Kelo
