/*
 * Stands in for a real view by answering from public fields that a test sets beforehand and reads
 * afterwards. Calls of the framework and of the map tools are handled here, while the kernel's
 * operations are passed unchanged to the inner view. Both sides write to one log, so the order of
 * calls across them can be checked. Plain state queries such as is_created, has_capture and
 * active_pane add no entry. A refused call is still logged, because the entry is written before
 * the answer is worked out.
 */
#pragma once
// The drawing library's view for tests without GL: the calls of the
// framework's side (creation, settings record, render, idle, menu loop, hit
// test, camera, viewport, panels, handlers) are logged with their arguments,
// and answer what the test sets. The kernel's view operations go to a
// recording_view3d inside (its window layout and linear mapping), logged in
// the same log.
#include <cstring>
#include <set>
#include <utility>
#include <string>
#include <vector>

#include "draw/fake/recording_view3d.h"
#include "draw/gl_view.h"

namespace Kelo::draw {

// The fields are open on purpose: an answer has to be set before the call that reads it, and
// received values stay until the next call overwrites them.
class recording_glview : public Kelo::glview {
 public:
  // Declared before the log reference below, which binds to a member of this object and so needs
  // it constructed first.
  recording_view3d inner;
  call_log& log = inner.log;

  // Answers.
  bool create_answer = true;
  // Takes effect only together with create_answer false; a successful create never reports it.
  bool too_old_answer = false;
  // True is not enough for a hit: the inner view must also find a position for the point.
  bool hit_answer = true;
  // The pane the hit test reports the ground in.
  view3d_pane_id hit_pane = 0;
  uint32_t render_colour = 0xFF336699;  // BGRA bytes 99 66 33 FF: what render fills with
  view3d_settings settings;
  // What the calls received.
  view3d_settings settings_at_create;
  // Set by create from its answer; render refuses to draw while it is false.
  bool created = false;
  bool in_menu_loop = false;
  view3d_colors colors;
  // This pointer and the three after it are kept as create received them and are neither followed
  // nor deleted here.
  wxWindow* window = nullptr;
  dataset_manager_interface* datasets = nullptr;
  layer_manager_impl* layers = nullptr;
  world_notify_handler* notify = nullptr;
  // Each entry holds a reference, so a panel lives at least as long as the view. Adding one twice
  // lists it twice.
  std::vector<intrusive_ptr<glpanel_value>> panels;
  view3d_context_menu_handler* menu_handler = nullptr;
  view3d_zscale_changed_handler* zscale_handler = nullptr;
  // Answers and state of the map tools' operations.
  bool capture_answer = true;  // what set_capture gives
  bool release_answer = true;  // what release_capture gives while captured
  bool captured = false;
  bool view_rect_answer = true;
  rect2i view_rect{0, 0, recording_view3d::window_width, recording_view3d::window_height};
  bool terrain_answer = true;  // false: every point is off the terrain
  double terrain_altitude = 0;
  // False by default, so the primitive hit test finds nothing until a test asks for it.
  bool primitive_answer = false;
  ht_primitive_id primitive;
  int scroll_steps = 0;
  view3d_status_panel_info status_panels[view3d_status_panel_count];
  bool status_answer = true;

  // Counted like the real view: the last release deletes it.
  void add_ref() const override { ++m_refs; }
  // The count starts at 0, so one add_ref and one release_ref delete the object. An instance on
  // the stack must therefore never be handed to a counting pointer. The count is a plain int, so
  // references have to be taken and dropped on one thread.
  void release_ref() const override {
    if (--m_refs == 0) delete this;
  }

  bool create(wxWindow* w, dataset_manager_interface* d, layer_manager_impl* l, const view3d_colors& c,
              world_notify_handler* n, bool& gl_too_old) override {
    // Logs the four pointers as window, datasets, layers, notify. The colours are left out of the
    // text and can be read from the colors field.
    log.add("create", arg(static_cast<const void*>(w)) + " " + arg(static_cast<const void*>(d)) + " " +
                          arg(static_cast<const void*>(l)) + " " + arg(static_cast<const void*>(n)));
    // A copy, so that later set_settings calls do not hide which settings were in force at
    // creation.
    settings_at_create = settings;
    // Stored even when create is about to report failure, so a test can inspect the arguments of a
    // refused call.
    window = w, datasets = d, layers = l, colors = c, notify = n;
    // With create_answer false and too_old_answer true this gives true; with create_answer true it
    // gives false whatever the other says.
    gl_too_old = !create_answer && too_old_answer;
    created = create_answer;
    return create_answer;
  }
  bool is_created() const override { return created; }
  void get_settings(view3d_settings& s) const override {
    const_cast<call_log&>(log).add("get_settings");
    s = settings;
  }
  void set_settings(const view3d_settings& s) override {
    // Only the flags reach the log; the other settings have to be checked in the settings field.
    log.add("set_settings", std::to_string(s.flags()));
    settings = s;
  }
  bool render(view3d_surface& surface, const size2i& size, int dpi) override {
    log.add("render", std::to_string(size.cx) + " " + std::to_string(size.cy) + " " + std::to_string(dpi));
    if (!created || !surface.pixels) return false;
    // The smaller of the requested size and the surface, so a request larger than the buffer does
    // not write past it.
    const int w = std::min(size.cx, surface.width), h = std::min(size.cy, surface.height);
    // Pixel (x, y) starts at y * stride + x * 4: with a stride of 400, pixel (2, 1) is at 408.
    // Anything in a row beyond w is left as it was. A zero size draws nothing and still returns
    // true.
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) std::memcpy(surface.pixels + size_t(y) * surface.stride + x * 4, &render_colour, 4);
    return true;
  }
  void idle() override { log.add("idle"); }
  void menu_loop(bool ended) override {
    // The flag passed in marks the end of the loop, so false means a menu has just opened.
    in_menu_loop = !ended;
    log.add("menu_loop", std::to_string(int(ended)));
  }
  bool hit_test(const view3d_point& point, latlonalt& position, view3d_pane_id& pane) const override {
    const_cast<call_log&>(log).add("hit_test", std::to_string(point.x) + " " + std::to_string(point.y));
    // The pick uses pane 0 whatever hit_pane says; pane is written only on a hit, so a miss leaves
    // the caller's value alone.
    if (!hit_answer || !inner.pick(point, position, 0)) return false;
    pane = hit_pane;
    return true;
  }
  bool get_camera(view3d_camera& camera, view3d_pane_id pane) const override {
    // Filled through a local record, so a pane the inner view refuses leaves the caller's camera
    // untouched.
    Kelo::camera_parameter3d c;
    if (!inner.get_camera(c, pane)) return false;
    // Both records give the eye's altitude as a distance from the centre of
    // the 6,370 km globe.
    camera.eye = c.location;
    camera.target = c.target;
    return true;
  }
  using glview::get_camera;
  bool get_viewport(int& left, int& top, int& right, int& bottom, view3d_pane_id pane) const override {
    // Every pane gets the whole window as its viewport; the pane number only shows in the log.
    const_cast<call_log&>(log).add("get_viewport", std::to_string(pane));
    left = top = 0;
    right = recording_view3d::window_width;
    bottom = recording_view3d::window_height;
    return true;
  }
  bool get_window_to_world(double (&m)[16], view3d_pane_id pane) const override {
    const_cast<call_log&>(log).add("get_window_to_world", std::to_string(pane));
    // The identity matrix: in a 4 by 4 array the diagonal elements are 0, 5, 10 and 15, the
    // multiples of 5.
    for (int i = 0; i < 16; ++i) m[i] = i % 5 == 0 ? 1.0 : 0.0;
    return true;
  }
  void add_panel(const intrusive_ptr<glpanel_value>& panel) override {
    log.add("add_panel");
    panels.push_back(panel);
  }
  void redraw_panels() override { log.add("redraw_panels"); }
  bool is_pane_shown(view3d_pane_id pane) const override { return pane == 0 || pane == -2; }
  void set_context_menu_handler(view3d_context_menu_handler* h) override {
    log.add("set_context_menu_handler", arg(static_cast<const void*>(h)));
    menu_handler = h;
  }
  void set_zscale_handler(view3d_zscale_changed_handler* h) override {
    log.add("set_zscale_handler", arg(static_cast<const void*>(h)));
    zscale_handler = h;
  }

  // The map tools' operations: a capture flag, the whole window as the view
  // rectangle, picks of the inner view's linear mapping, and spans of
  // 1 / pixels_per_degree degrees a pixel.
  bool set_capture() override {
    log.add("set_capture");
    // A refused capture also clears one that was already held.
    captured = capture_answer;
    return captured;
  }
  bool release_capture() override {
    log.add("release_capture");
    // Read before the flag is cleared, because the result depends on whether there was anything to
    // release. A second release in a row gives false, and release_answer false still ends the
    // capture.
    const bool was = captured;
    captured = false;
    return was && release_answer;
  }
  bool has_capture() const override { return captured; }
  bool get_view_rect(rect2i& rect, view3d_pane_id pane) const override {
    const_cast<call_log&>(log).add("get_view_rect", std::to_string(pane));
    if (!view_rect_answer) return false;
    rect = view_rect;
    return true;
  }
  bool screen_to_latlonalt(const point2i& point, latlonalt& position, view3d_pane_id pane) const override {
    const_cast<call_log&>(log).add("screen_to_latlonalt",
                                   std::to_string(point.x) + " " + std::to_string(point.y) + " " + std::to_string(pane));
    // The pick goes into a local value, so position stays unchanged when the point is outside the
    // window or off the terrain. The altitude 0 from the pick is then replaced by
    // terrain_altitude.
    latlonalt p;
    if (!terrain_answer || !inner_pick(point, p)) return false;
    p.alt = terrain_altitude;
    position = p;
    return true;
  }
  bool screen_to_terrain(const point2i& point, latlon& position, view3d_pane_id pane) const override {
    latlonalt p;
    // Goes through the call above, so the log shows "screen_to_latlonalt" and no entry under this
    // method's own name.
    if (!screen_to_latlonalt(point, p, pane)) return false;
    position = p;
    return true;
  }
  double pixel_span(double pixels, view3d_pane_id pane) const override {
    const_cast<call_log&>(log).add("pixel_span", arg(pixels) + " " + std::to_string(pane));
    // Pixels to degrees to radians: a span of pixels_per_degree pixels is one degree, about
    // 0.01745.
    return pixels / recording_view3d::pixels_per_degree * std::numbers::pi / 180;
  }
  double pixel_span_at(double pixels, double altitude, view3d_pane_id pane) const override {
    const_cast<call_log&>(log).add("pixel_span_at", arg(pixels) + " " + arg(altitude) + " " + std::to_string(pane));
    // The same span at every altitude; the altitude can be checked only in the log.
    return pixels / recording_view3d::pixels_per_degree * std::numbers::pi / 180;
  }
  bool hit_test(const point2i& point, ht_primitive_id& id, view3d_pane_id pane) const override {
    // Logged under a name of its own, so that it can be told from the ground hit test, which
    // shares the method name.
    const_cast<call_log&>(log).add("hit_test_primitive",
                                   std::to_string(point.x) + " " + std::to_string(point.y) + " " + std::to_string(pane));
    // A miss resets id to an empty one, unlike the ground hit test, which leaves its outputs
    // alone.
    id = primitive_answer ? primitive : ht_primitive_id{};
    return primitive_answer;
  }
  using glview::hit_test;
  using glview::renderToBitmap;
  void scroll_toward(double dx, double dy, const void* source) override {
    ++scroll_steps;
    log.add("scroll_toward", arg(dx) + " " + arg(dy) + " " + arg(source));
  }
  void set_panel_text(int panel, const char16_t* text, size_t length) override {
    // The base class does the real work first; the log then keeps the panel and the length, not
    // the text.
    glview::set_panel_text(panel, text, length);
    log.add("set_panel_text", std::to_string(panel) + " " + std::to_string(length));
  }
  void clear_panel_text(int panel) override {
    glview::clear_panel_text(panel);
    log.add("clear_panel_text", std::to_string(panel));
  }
  uint32_t display_flags() const override {
    const_cast<call_log&>(log).add("display_flags");
    return inner.display.show_flags;
  }
  bool get_status_panel_info(int position, view3d_status_panel_info& info) const override {
    const_cast<call_log&>(log).add("get_status_panel_info", std::to_string(position));
    // The range test comes before the array access, so a position outside the panels gives false.
    if (!status_answer || position < 0 || position >= view3d_status_panel_count) return false;
    info = status_panels[position];
    return true;
  }
  bool renderToBitmap(const size2i& size, render_bitmap_context& context, render_bitmap_info& info,
                      const systime& draw_time, const systime* time, view3d_pane_id pane) override {
    // The optional time is logged as "-" when the pointer is null, which keeps the number of
    // arguments constant. The drawing itself is left to the base class.
    log.add("renderToBitmap", std::to_string(size.cx) + " " + std::to_string(size.cy) + " " +
                                  std::to_string(context.resolution()) + " " + std::to_string(draw_time.value()) +
                                  " " + (time ? std::to_string(time->value()) : std::string("-")) + " " +
                                  std::to_string(pane));
    return glview::renderToBitmap(size, context, info, draw_time, time, pane);
  }
  uint32_t acknowledgements[2] = {0, 0};  // the masks of datasets 2 and 3

  // The active pane, the buildings shown and the moment shown: what the
  // test sets and the calls set.
  view3d_pane_id active = 0;
  // Pairs of category and pane, so one category can be shown in one pane and hidden in another.
  // Showing it twice leaves one entry, and a single hide removes it.
  std::set<std::pair<int, view3d_pane_id>> buildings;
  // False makes get_global_time fail and leave both of its outputs unset.
  bool keeps_time = true;
  bool fixed_time = false;
  systime time_shown{0};
  view3d_pane_id active_pane() const override { return active; }
  void reload() override { log.add("reload"); }
  bool is_building_shown(int category, view3d_pane_id pane) const override {
    return buildings.count({category, pane}) != 0;
  }
  void show_building(int category, bool visible, view3d_pane_id pane) override {
    log.add("show_building", std::to_string(category) + " " + std::to_string(int(visible)) + " " + std::to_string(pane));
    if (visible)
      buildings.insert({category, pane});
    else
      buildings.erase({category, pane});
  }
  bool get_global_time(systime& time, bool& current) const override {
    if (!keeps_time) return false;
    current = !fixed_time;
    // Reads the system clock anew on each call until set_global_time fixes a moment, so tests that
    // compare times should fix one first.
    time = fixed_time ? time_shown : systime::current_time();
    return true;
  }
  void set_global_time(const systime& time) override {
    log.add("set_global_time", std::to_string(time.value()));
    fixed_time = true;
    time_shown = time;
  }
  void reset_global_time() override {
    log.add("reset_global_time");
    // time_shown keeps its old value, which is not read again until another moment is set.
    fixed_time = false;
  }

  // The kernel's view operations, answered by the inner recording view.
  bool get_camera(Kelo::camera_parameter3d& c, view3d_pane_id p) const override { return inner.get_camera(c, p); }
  // This and the forwards after it add no entry of their own; an entry here would put a second one
  // beside whatever the inner view logs.
  void move_camera(const Kelo::camera_parameter3d& c, bool a, int f, int d, view3d_pane_id p, bool r) override {
    inner.move_camera(c, a, f, d, p, r);
  }
  bool move_lookat(const Kelo::lookat_parameter3d& l, bool a, bool r, view3d_pane_id p) override {
    return inner.move_lookat(l, a, r, p);
  }
  bool move_range(const Kelo::latlon_range& r, double f, bool a, bool d, view3d_pane_id p) override {
    return inner.move_range(r, f, a, d, p);
  }
  int texture_category(view3d_pane_id p) const override { return inner.texture_category(p); }
  void set_texture_category(int i, view3d_pane_id p) override { inner.set_texture_category(i, p); }
  bool is_vector_category_shown(int i, view3d_pane_id p) const override { return inner.is_vector_category_shown(i, p); }
  void show_vector_category(int i, bool v, view3d_pane_id p) override { inner.show_vector_category(i, v, p); }
  void redraw() override { inner.redraw(); }
  int dem_level(view3d_pane_id p) const override { return inner.dem_level(p); }
  void set_dem_level(int l, view3d_pane_id p) override { inner.set_dem_level(l, p); }
  float surface_alpha(view3d_pane_id p) const override { return inner.surface_alpha(p); }
  void set_surface_alpha(float a, view3d_pane_id p) override { inner.set_surface_alpha(a, p); }
  int z_scale(view3d_pane_id p) const override { return inner.z_scale(p); }
  void set_z_scale(int s, view3d_pane_id p) override { inner.set_z_scale(s, p); }
  int landuse_kind(view3d_pane_id p) const override { return inner.landuse_kind(p); }
  void set_landuse_kind(int k, view3d_pane_id p) override { inner.set_landuse_kind(k, p); }
  int pane_ids(view3d_pane_id (&ids)[4]) const override { return inner.pane_ids(ids); }
  int pane_style() const override { return inner.pane_style(); }
  void set_pane_style(int s) override { inner.set_pane_style(s); }
  bool project(const latlonalt& p, view3d_point& pt, view3d_pane_id id) const override {
    return inner.project(p, pt, id);
  }
  view3d_pane_id pane_at(const view3d_point& pt) const override { return inner.pane_at(pt); }
  bool pick(const view3d_point& pt, latlonalt& p, view3d_pane_id id) const override { return inner.pick(pt, p, id); }
  double pixels_to_metres(double px, view3d_pane_id id) const override { return inner.pixels_to_metres(px, id); }
  bool get_display_params(view3d_display_params& p) const override { return inner.get_display_params(p); }
  void set_display_params(const view3d_display_params& p) override { inner.set_display_params(p); }
  void get_weather(intrusive_ptr<weather>& w) const override { inner.get_weather(w); }
  void get_transport_mgr(intrusive_ptr<transport_mgr>& m) const override { inner.get_transport_mgr(m); }
  int operation_mode(view3d_pane_id p) const override { return inner.operation_mode(p); }
  void set_operation_mode(int m, view3d_pane_id p) override { inner.set_operation_mode(m, p); }

 private:
  // Maps a window pixel linearly to a position in radians, with the window centre at latitude 0,
  // longitude 0. Moving pixels_per_degree pixels to the right adds one degree of longitude.
  bool inner_pick(const point2i& point, latlonalt& p) const {
    const view3d_point pt{point.x, point.y};
    // The left and top edges belong to the window and the right and bottom ones do not: x may run
    // from 0 to window_width - 1.
    if (pt.x < 0 || pt.x >= recording_view3d::window_width || pt.y < 0 || pt.y >= recording_view3d::window_height)
      return false;
    p.lon = (pt.x - recording_view3d::window_width / 2) / recording_view3d::pixels_per_degree * std::numbers::pi / 180;
    // Subtracted the other way round from the longitude, because y grows downwards and latitude
    // grows upwards.
    p.lat = (recording_view3d::window_height / 2 - pt.y) / recording_view3d::pixels_per_degree * std::numbers::pi / 180;
    p.alt = 0;
    return true;
  }
  uint32_t acknowledgement_mask(int dataset_id) const override {
    // Dataset 2 reads element 0 and dataset 3 element 1; the test on the id keeps the index inside
    // the array, and other datasets get an empty mask.
    return dataset_id == 2 || dataset_id == 3 ? acknowledgements[dataset_id - 2] : 0;
  }
  // Mutable because add_ref and release_ref are const and still have to change it.
  mutable int m_refs = 0;
};

}  // namespace Kelo::draw
