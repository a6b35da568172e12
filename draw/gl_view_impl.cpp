/*
 * Draws a globe into a wxWidgets OpenGL canvas and turns the canvas's input into camera moves or
 * events for the parent window. A paint or a render() call makes the context current, prepares the
 * scene on first use and goes through draw_frame(), which collects the drawables, lights and draws
 * the scene and lays decorations and panels on top. Setters change a pane's state and ask for a
 * repaint; idle() goes on asking while a camera moves or tiles load. View and canvas point at each
 * other, and whichever goes first clears the other's pointer. Nothing can be drawn until create()
 * has succeeded.
 */
#include "draw/gl_view_impl.h"

#include <dlfcn.h>
#include <wx/glcanvas.h>
#include <wx/wx.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include "draw/gl_navigation.h"
#include "draw/gl_offscreen.h"
#include "draw/gl_sun.h"

namespace Kelo {

glview_ptr create_glview(handler_manager* handlers) { return glview_ptr(new draw::glview_impl(handlers)); }

}  // namespace Kelo

#if defined(__SANITIZE_ADDRESS__)
// GDK loads Mesa's GLX library as it opens the display (GL or not), and the
// GL dispatch library's own finaliser unloads it at exit, before the leak
// check, which then sees the display state Mesa keeps as lost. This library
// uses the dispatch library, so its finaliser runs first and keeps Mesa's
// loaded to the end.
__attribute__((destructor)) static void keep_mesa_glx_to_the_leak_check() {
  // RTLD_NOLOAD finds the library only if it is already in memory, so a run without it loads
  // nothing. RTLD_NODELETE marks it as never to be unloaded, and the handle is dropped on purpose.
  dlopen("libGLX_mesa.so.0", RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
}
#endif

namespace Kelo::draw {

// The canvas fills its parent and hands the parent its input.
class gl_canvas : public wxGLCanvas {
 public:
  // wxWANTS_CHARS makes the arrow keys and the like arrive as key events, which on_key() needs to
  // move the camera.
  gl_canvas(wxWindow* parent, const wxGLAttributes& attributes, glview_impl* view)
      : wxGLCanvas(parent, attributes, wxID_ANY, wxPoint(0, 0), parent->GetClientSize(), wxWANTS_CHARS | wxBORDER_NONE),
        m_view(view) {
    Bind(wxEVT_PAINT, &gl_canvas::on_paint, this);
    // Swallowing the erase event stops the toolkit from clearing the canvas before a paint, which
    // would flicker.
    Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
    Bind(wxEVT_IDLE, [this](wxIdleEvent& e) {
      if (m_view) {
        m_view->idle();
        // A camera on its way needs frames without waiting for other events.
        if (m_view->animating()) e.RequestMore();
      }
      e.Skip();
    });
    Bind(wxEVT_CONTEXT_MENU, &gl_canvas::on_context_menu, this);
    for (const auto& type : {wxEVT_KEY_DOWN, wxEVT_KEY_UP, wxEVT_CHAR})
      Bind(type, [this](wxKeyEvent& e) { on_key(e); });
    for (const auto& type : {wxEVT_LEFT_DOWN, wxEVT_LEFT_UP, wxEVT_LEFT_DCLICK, wxEVT_MIDDLE_DOWN, wxEVT_MIDDLE_UP,
                             wxEVT_MIDDLE_DCLICK, wxEVT_RIGHT_DOWN, wxEVT_RIGHT_UP, wxEVT_RIGHT_DCLICK, wxEVT_MOTION,
                             wxEVT_MOUSEWHEEL, wxEVT_ENTER_WINDOW, wxEVT_LEAVE_WINDOW})
      Bind(type, [this](wxMouseEvent& e) {
        on_mouse(e);
        e.Skip();  // focus on click
      });
    // The toolkit has already taken the capture away here, so the drag is dropped without a
    // ReleaseMouse().
    Bind(wxEVT_MOUSE_CAPTURE_LOST, [this](wxMouseCaptureLostEvent&) {
      if (m_view) m_view->navigate_cancel();
    });
    // Keys reach the view's window through the canvas, which holds the focus
    // the window is given.
    parent->Bind(wxEVT_SET_FOCUS, &gl_canvas::on_parent_focus, this);
    // This handler and the focus one are bound on the parent but run on the canvas, so the
    // destructor has to unbind both or the parent would call into a dead object.
    parent->Bind(wxEVT_SIZE, &gl_canvas::on_parent_size, this);
  }
  ~gl_canvas() override {
    // wxWidgets keeps a stack of capturing windows, and a window must not be destroyed while it is
    // on it.
    if (HasCapture()) ReleaseMouse();
    // The parent may destroy the canvas while the view lives on; with the pointer cleared,
    // make_current() fails and drawing stops quietly.
    if (m_view) m_view->m_canvas = nullptr;
    if (wxWindow* parent = GetParent()) {
      parent->Unbind(wxEVT_SET_FOCUS, &gl_canvas::on_parent_focus, this);
      parent->Unbind(wxEVT_SIZE, &gl_canvas::on_parent_size, this);
    }
  }

  // Not owned. Null once the view has let go of the canvas, so the handlers test it before use.
  glview_impl* m_view;

 private:
  void on_paint(wxPaintEvent&) {
    // A paint handler has to create the paint DC even when nothing is drawn: on some platforms the
    // area counts as unpainted otherwise and the event comes again.
    wxPaintDC dc(this);
    if (m_view) m_view->paint();
  }
  void on_parent_size(wxSizeEvent& e) {
    // The canvas is sized by hand to cover the parent's client area; the skip at the end leaves
    // the parent's own size handling in place.
    SetSize(GetParent()->GetClientSize());
    Refresh(false);
    e.Skip();
  }
  void on_context_menu(wxContextMenuEvent& e) {
    if (m_view && m_view->m_menu_handler) {
      // A menu opened from the keyboard carries wxDefaultPosition in place of a mouse position; it
      // is taken as the canvas corner (0, 0). A real position is in screen coordinates and has to
      // be converted.
      const wxPoint p = e.GetPosition() == wxDefaultPosition ? wxPoint(0, 0) : ScreenToClient(e.GetPosition());
      const view3d_point at{p.x, p.y};
      const view3d_pane_id pane = m_view->pane_at(at);
      // A point outside the panes counts for the active pane. A handler that answers false leaves
      // the event to the parent.
      if (m_view->m_menu_handler->on_context_menu(pane < 0 ? m_view->active_pane() : pane, at)) return;
    }
    forward(e);
  }
  // True when the parent took the event.
  bool forward(wxEvent& e) {
    wxWindow* parent = GetParent();
    if (!parent) return false;
    // The parent gets a copy that names it as the sender, so its handlers see the event as their
    // own while the original keeps its source and its skipped state. ProcessEvent() runs at once,
    // so the effects are in place when this returns.
    std::unique_ptr<wxEvent> copy(e.Clone());
    copy->SetEventObject(parent);
    copy->SetId(parent->GetId());
    return parent->GetEventHandler()->ProcessEvent(*copy);
  }
  void on_parent_focus(wxFocusEvent& e) {
    e.Skip();
    // Moving the focus inside a focus event would disturb the change still going on, so it waits
    // until the event has been dealt with. By then the canvas may have the focus already.
    CallAfter([this] {
      if (!HasFocus()) SetFocus();
    });
  }
  // Maps press, release and double-click events to the navigator's button. For other events, such
  // as motion or the wheel, it returns false and leaves b as it was.
  static bool button_of(wxEventType t, view_navigator::button& b) {
    if (t == wxEVT_LEFT_DOWN || t == wxEVT_LEFT_UP || t == wxEVT_LEFT_DCLICK)
      b = view_navigator::left;
    else if (t == wxEVT_MIDDLE_DOWN || t == wxEVT_MIDDLE_UP || t == wxEVT_MIDDLE_DCLICK)
      b = view_navigator::middle;
    else if (t == wxEVT_RIGHT_DOWN || t == wxEVT_RIGHT_UP || t == wxEVT_RIGHT_DCLICK)
      b = view_navigator::right;
    else
      return false;
    return true;
  }
  // The map tools see the mouse first (through the parent). While one runs
  // the left button is its own; the wheel and the middle button (which
  // the tools do not use) move the camera always.
  void on_mouse(wxMouseEvent& e) {
    if (!m_view) {
      forward(e);
      return;
    }
    const view3d_point at{e.GetX(), e.GetY()};
    const wxEventType t = e.GetEventType();
    const bool down = t == wxEVT_LEFT_DOWN || t == wxEVT_MIDDLE_DOWN || t == wxEVT_RIGHT_DOWN;
    const bool up = t == wxEVT_LEFT_UP || t == wxEVT_MIDDLE_UP || t == wxEVT_RIGHT_UP;
    // Leaving the canvas counts as a move with inside false, which makes the panels' mouse
    // position invalid.
    if (t == wxEVT_MOTION || t == wxEVT_LEAVE_WINDOW) m_view->mouse_moved(at, t == wxEVT_MOTION);
    if (down) {
      // The clicked pane is made active before the event goes to the parent, so a tool handling
      // the press finds that pane active.
      m_view->mouse_pressed(at);
      SetFocus();
    }
    const bool tool = m_view->tool_running();  // before the press that may end it
    forward(e);
    if (!m_view) return;
    view_navigator::button b = view_navigator::left;
    // A drag the navigator began stays its own to the end.
    if (m_view->navigating()) {
      if (t == wxEVT_MOTION) {
        // While a drag is on, motion and the release go to the navigator, and the return below
        // keeps presses and the wheel from starting anything else.
        m_view->navigate_motion(at);
      } else if (up && button_of(t, b) && m_view->navigate_release(b, at) && HasCapture()) {
        ReleaseMouse();
      }
      return;
    }
    if (down && button_of(t, b)) {
      // While a tool runs, the right button is kept from the camera as well as the left; the
      // middle one alone gets through. Double-clicks do not count as down, so they never start a
      // drag.
      if (tool && b != view_navigator::middle) return;
      // With the mouse captured, motion and the release still arrive when the pointer leaves the
      // canvas during a drag.
      if (m_view->navigate_press(b, e.ControlDown(), at) && !HasCapture()) CaptureMouse();
    } else if (t == wxEVT_MOUSEWHEEL && e.GetWheelAxis() == wxMOUSE_WHEEL_VERTICAL) {
      // Brings the rotation to 120 units a notch whatever the device reports: a rotation of 30
      // with a delta of 30 gives 120, and so does 120 with 120. The lower bound of 1 keeps a zero
      // delta from dividing.
      m_view->navigate_wheel(e.GetWheelRotation() * 120 / std::max(e.GetWheelDelta(), 1), at);
    }
  }
  // Translates arrow, page and plus or minus keys, main block and number pad alike. '=' counts as
  // plus, since the two share a key on many keyboards. Other keys return false and leave k unset.
  static bool key_of(const wxKeyEvent& e, view_navigator::key& k) {
    switch (e.GetKeyCode()) {
      case WXK_LEFT: case WXK_NUMPAD_LEFT: k = view_navigator::key_left; return true;
      case WXK_RIGHT: case WXK_NUMPAD_RIGHT: k = view_navigator::key_right; return true;
      case WXK_UP: case WXK_NUMPAD_UP: k = view_navigator::key_up; return true;
      case WXK_DOWN: case WXK_NUMPAD_DOWN: k = view_navigator::key_down; return true;
      case WXK_PAGEUP: case WXK_NUMPAD_PAGEUP: case WXK_NUMPAD_ADD: case WXK_ADD: case '+': case '=':
        k = view_navigator::key_zoom_in;
        return true;
      case WXK_PAGEDOWN: case WXK_NUMPAD_PAGEDOWN: case WXK_NUMPAD_SUBTRACT: case WXK_SUBTRACT: case '-':
        k = view_navigator::key_zoom_out;
        return true;
      default: return false;
    }
  }
  // Keys go to the map tools and the modules first (through the parent);
  // while a tool runs they are its own. A key with Alt that nobody took goes
  // on to the toolkit, which opens the menu it names (Alt+F, Alt+T).
  void on_key(wxKeyEvent& e) {
    // Asked before the parent sees the key, because the key may end the tool; the key that ends it
    // must not move the camera too.
    const bool tool = m_view && m_view->tool_running();
    const bool taken = forward(e);
    if (taken) return;
    if (e.AltDown() || e.GetKeyCode() == WXK_ALT || e.GetKeyCode() == WXK_F10) {
      e.Skip();
      return;
    }
    // One press can bring down, char and up events; acting on the down event alone keeps it to one
    // step.
    if (!m_view || tool || e.GetEventType() != wxEVT_KEY_DOWN) return;
    view_navigator::key k;
    if (e.ControlDown() || !key_of(e, k)) return;
    m_view->navigate_key(k, e.ShiftDown());
  }
};

glview_impl::glview_impl(handler_manager* handlers) : m_handlers(handlers) {
  // Light from the north-west, high over the target.
  // Dragging carries the ground with the mouse until told otherwise.
  m_display.show_flags = 0x8000;
  // Mode 3 makes draw_frame() use the yaw and pitch set below; under modes 0 to 2 they have no
  // effect.
  m_display.lighting_mode = 3;
  m_display.light_yaw = -std::numbers::pi / 4;
  // The direction has two horizontal parts of 0.45 and a height of 0.75. The horizontal length is
  // 0.45 times the root of 2, about 0.636, so the pitch comes to about 49.7 degrees.
  m_display.light_pitch = std::atan2(0.75, 0.45 * std::numbers::sqrt2);
  // Until moved: the whole earth from above Japan.
  for (pane_state& p : m_panes)
    p.camera.look_from(latlonalt(36.0 * std::numbers::pi / 180, 138.0 * std::numbers::pi / 180, 0),
                       std::numbers::pi / 2, 0, 12.0e6);
  // The scene gets the default settings now, so it has a set even if set_settings() is never
  // called.
  m_scene.set_settings(m_settings);
}

// GL objects can be freed only with their context current, so scene, panels and decorations
// release theirs while the canvas still exists. Canvas and context go after that.
glview_impl::~glview_impl() {
  forget_shapes();
  if (m_canvas) {
    if (make_current()) {
      m_scene.release();
      m_panels.release_gl();
      m_decorations.release_gl();
    }
    // Unlinked first, so that the canvas's destructor does not reach back into a view that is
    // being destroyed.
    m_canvas->m_view = nullptr;
    m_canvas->Destroy();
    m_canvas = nullptr;
  }
  // Without a drawable the context goes with its objects.
  m_context.reset();
}

// Builds the canvas and a 3.3 core context, then hands datasets and colours to the scene. Returns
// false without a window, after an earlier success, or when display or context cannot be had;
// gl_too_old tells the last case apart when an older GL does work.
bool glview_impl::create(wxWindow* window, dataset_manager_interface* datasets, layer_manager_impl* layers,
                         const view3d_colors& colors, world_notify_handler* notify, bool& gl_too_old) {
  gl_too_old = false;
  if (!window || m_created) return false;
  wxGLAttributes display;
  display.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).EndList();
  if (!wxGLCanvas::IsDisplaySupported(display)) return false;
  auto* canvas = new gl_canvas(window, display, this);
  wxGLContextAttrs attributes;
  attributes.PlatformDefaults().CoreProfile().OGLVersion(3, 3).EndList();
  auto context = std::make_unique<wxGLContext>(canvas, nullptr, &attributes);
  if (!context->IsOK()) {
    // Some GL, but not 3.3 core.
    wxGLContext legacy(canvas);
    // An ordinary context on the same canvas shows whether GL works at all. If it does, the
    // version was the obstacle; if not, the flag stays false.
    gl_too_old = legacy.IsOK();
    canvas->m_view = nullptr;
    canvas->Destroy();
    return false;
  }
  // Members are set only from here on, so a failed attempt leaves the view as it was and create()
  // can be called again.
  m_parent = window;
  m_canvas = canvas;
  m_context = std::move(context);
  m_datasets = datasets;
  m_layers = layers;
  m_notify = notify;
  m_colors = colors;
  m_use_framebuffer = (m_settings.flags() & view3d_settings::flag_framebuffer) != 0;
  m_scene.set_colors(colors);
  // Reads m_datasets and m_layers, so it has to follow their assignment.
  apply_sources();
  m_created = true;
  return true;
}

// Packs the look into one number: pictures in bits 52 to 63, elevation in 40 to 51, land use in 32
// to 39 and the vertical scale in the low 32. The default look (0, 0, 9, 1) gives
// 0x0000000900000001. Opacity stays out, so panes that differ in it alone share a layer.
// Categories are cut to 12 bits and stay distinct from 0 to 4095.
uint64_t glview_impl::pane_look::key() const {
  return uint64_t(uint32_t(texture_category) & 0xFFF) << 52 | uint64_t(uint32_t(dem_category) & 0xFFF) << 40 |
         uint64_t(uint32_t(landuse_kind) & 0xFF) << 32 | uint32_t(z_scale);
}

void glview_impl::apply_sources() {
  // The cast gives null when the manager's dataset does not offer the elevation interface;
  // ground_of() then answers 0 everywhere.
  m_dem = m_datasets ? intrusive_ptr<dem_dataset_interface>(
                           dynamic_cast<dem_dataset_interface*>(m_datasets->get_dem_dataset().get()))
                     : intrusive_ptr<dem_dataset_interface>();
  // These caches were built on the previous elevation dataset and would go on answering from it.
  m_ground_caches.clear();
  make_current();  // the old tiles' GPU objects go with the old sources
  for (int pane = 0; pane < pane_count; ++pane)
    if (terrain_layer* layer = layer_of(pane)) apply_sources(*layer, m_panes[pane].look);
  m_scene.vectors().set_sources(
      m_datasets ? intrusive_ptr<vector_dataset_interface>(
                       dynamic_cast<vector_dataset_interface*>(m_datasets->get_vector_dataset().get()))
                 : intrusive_ptr<vector_dataset_interface>(),
      m_layers);
  m_scene.vectors().set_categories(vector_categories());
  if (m_dem) {
    // Cut draped lines at the finest elevation cell.
    const int finest = std::max(m_dem->level_count(m_panes[m_active].look.dem_category) - 1, 0);
    // A tile at level 0 spans 36 degrees and each level halves it; the step is a 32nd of the
    // finest tile, in radians. With finest 10 that is 36 / 1024 / 32, about 0.0011 degrees or some
    // 120 m on the ground. The active pane's category sets the step for the overlays of every
    // pane.
    const double step = 36.0 / double(uint64_t(1) << finest) * std::numbers::pi / 180 / 32;
    m_scene.overlays().set_drape_step(step);
    m_scene.shape_overlays().set_drape_step(step);
    m_scene.vectors().overlays().set_drape_step(step);
  }
}

// Gathers the datasets and categories one look needs and gives them to its tile cache. A missing
// dataset stays null and is passed over when the depth is worked out.
void glview_impl::apply_sources(terrain_layer& layer, const pane_look& look) {
  terrain_sources s;
  s.dem = m_dem;
  if (m_datasets) {
    s.imagery = m_datasets->get_texture_dataset();
    // An id of 0 means there is no such dataset.
    if (const unsigned id = m_datasets->find_dataset(u"landuse"))
      s.landuse = intrusive_ptr<landuse_dataset_interface>(
          dynamic_cast<landuse_dataset_interface*>(m_datasets->get_dataset(int(id)).get()));
  }
  apply_landuse(s, look.landuse_kind);
  s.dem_category = look.dem_category;
  s.imagery_category = look.texture_category;
  int deepest = 0;
  if (s.dem) deepest = std::max(deepest, s.dem->level_count(s.dem_category) - 1);
  if (s.imagery) deepest = std::max(deepest, s.imagery->level_count(s.imagery_category) - 1);
  if (s.landuse) deepest = std::max(deepest, s.landuse->level_count(s.landuse_category) - 1);
  // The deepest level index that a source offers: 12 elevation levels and 16 picture levels give
  // 15, since levels count from 0. With no source at all the general tile limit applies.
  layer.data_level = s.dem || s.imagery || s.landuse ? deepest : max_tile_level;
  layer.cache.set_sources(s);
  // Category and scale are captured by value, so the layer keeps the ground it was made for even
  // when the pane later changes its look.
  layer.ground = [this, category = look.dem_category, scale = look.z_scale](const latlon& p) {
    return ground_of(p, category, scale);
  };
  // Draped geometry follows the ground, which may have just changed.
  m_scene.invalidate_overlays();
}

void glview_impl::update_layers() {
  std::vector<uint64_t> keys;
  for (int pane = 0; pane < pane_count; ++pane) {
    if (!shown(pane)) continue;
    const pane_look& look = m_panes[pane].look;
    const uint64_t key = look.key();
    // Looked up first, so that only a new layer is given its sources. A second pane with the same
    // look finds the layer the first one made, and its key is simply listed twice.
    if (!m_scene.find_layer(key)) apply_sources(m_scene.layer(key, look.z_scale), look);
    keys.push_back(key);
  }
  m_scene.keep_layers(keys);
}

// Null while no layer exists for the pane's present look, for instance right after the look
// changed, so callers have to test it.
terrain_layer* glview_impl::layer_of(int pane) const { return m_scene.find_layer(m_panes[pane].look.key()); }

// An id that names no pane gets the default look, which lets the getters answer without a check of
// their own: category 0, scale 1, opacity 1.
const glview_impl::pane_look& glview_impl::look_of(view3d_pane_id pane) const {
  static const pane_look none;
  const int index = pane_of(pane);
  return index < 0 ? none : m_panes[index].look;
}

// The callback edits the look in place and tells whether anything changed; without a change no
// frame is asked for.
void glview_impl::set_look(view3d_pane_id pane, const std::function<bool(pane_look&)>& change) {
  const int index = pane_of(pane);
  if (index < 0 || !change(m_panes[index].look)) return;
  redraw();
}

double glview_impl::ground_at(const latlon& p, int pane) const {
  const pane_look& look = m_panes[pane].look;
  return ground_of(p, look.dem_category, look.z_scale);
}

// Height in metres times the vertical scale, read at the finest level of the category: 100 m at
// scale 3 gives 300. Without a dataset or levels, or where there is no data, it is 0.
double glview_impl::ground_of(const latlon& p, int dem_category, int z_scale) const {
  if (!m_dem) return 0;
  const int finest = m_dem->level_count(dem_category) - 1;
  if (finest < 0) return 0;
  // Builds the cache on the first question for a category and finds it again later. The map is
  // mutable because const queries fill it.
  dem_cache& cache = m_ground_caches.try_emplace(dem_category, m_dem, false).first->second;
  const double e = cache.get_elevation_interpolation(p, dem_category, finest);
  return std::isfinite(e) && e != dem_no_data ? e * z_scale : 0.0;
}

void glview_impl::set_settings(const view3d_settings& settings) {
  // Stored first, because the pane style is read from m_settings.
  m_settings = settings;
  // A new pane layout: new panes start where the active one looks.
  const int shown_before = m_panes_laid;
  // Going from one pane to four copies the active pane's camera and look to panes 1, 2 and 3.
  // Going to fewer panes copies nothing, and the hidden ones keep their state until they are laid
  // out again.
  m_panes_laid = split_count();
  for (int i = shown_before; i < m_panes_laid; ++i) {
    m_panes[i].camera = m_panes[m_active].camera;
    m_panes[i].look = m_panes[m_active].look;
  }
  // The active pane may have just been hidden: with pane 3 active and two panes left, pane 0 takes
  // over.
  if (m_active >= m_panes_laid) m_active = 0;
  m_scene.set_settings(m_settings);
  redraw();
}

// A context can be made current only on a window that is on screen, so a hidden or minimised view
// answers false. Callers that need GL must give up then.
bool glview_impl::make_current() const {
  if (!m_canvas || !m_context) return false;
  if (!m_canvas->IsShownOnScreen()) return false;
  return m_canvas->SetCurrent(*m_context);
}

// Needs the context current, which is why it waits for the first frame and is not part of
// create(). After a failure the next frame tries again.
bool glview_impl::ensure_scene() {
  if (m_scene.ready()) return true;
  std::string error;
  if (!m_scene.init(error)) {
    wxLogDebug("3-D view: %s", error.c_str());
    return false;
  }
  return true;
}

size2i glview_impl::client_size() const {
  if (!m_canvas) return {0, 0};
  const wxSize s = m_canvas->GetClientSize();
  return {s.x, s.y};
}

bool glview_impl::draw_window(bool swap) {
  if (!make_current() || !ensure_scene()) return false;
  const size2i size = client_size();
  if (size.cx <= 0 || size.cy <= 0) return false;
  // Framebuffer 0 is the window's own; an off-screen picture may have left another one bound.
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  draw_frame(size.cx, size.cy, false);
  if (swap) m_canvas->SwapBuffers();
  return true;
}

// The common path for the window and for pictures; the caller has bound the target and made the
// context current. Drawables and light go in before the scene is drawn, decorations and panels
// after it so that they lie on top.
void glview_impl::draw_frame(int width, int height, bool complete) {
  collect_shapes();
  // The lighting mode: 0 none, 1 the eye, 2 the sun of the moment shown,
  // 3 the light's yaw and pitch.
  gl_scene::light_source light;
  light.yaw = m_display.light_yaw;
  light.pitch = m_display.light_pitch;
  switch (m_display.lighting_mode) {
    case 0:
      light.kind = gl_scene::light_source::none;
      break;
    case 1:
      light.kind = gl_scene::light_source::eye;
      break;
    case sun_lighting: {
      light.kind = gl_scene::light_source::sun;
      light.sun_direction = sun_direction(drawn_time());
      break;
    }
    // Mode 3 and unknown values keep the kind a new light_source starts with, together with the
    // yaw and pitch set above.
    default:
      break;
  }
  m_scene.set_light(light);
  const std::vector<scene_pane> panes = frame_panes(width, height);
  update_grid(width, height);  // its lines are drawn with the scene
  m_scene.draw(panes, width, height, complete, m_stats);
  draw_decorations(width, height);
  draw_panels(width, height);
}

void glview_impl::swap_buffers() {
  if (make_current()) m_canvas->SwapBuffers();
}

glpanel_context glview_impl::panel_context() const {
  glpanel_context c;
  c.view = this;
  // The active pane, which need not be the one under the mouse.
  c.pane = m_active;
  c.mouse = m_mouse;
  c.mouse_valid = false;
  if (m_mouse_inside) {
    view3d_pane_id pane;
    // Stays false when the mouse is over the canvas but its ray misses the globe.
    c.mouse_valid = hit_test(m_mouse, c.mouse_position, pane);
  }
  return c;
}

void glview_impl::draw_panels(int width, int height) {
  const CKeloString texts[2] = {panel_text(view3d_guidance_panel), panel_text(view3d_information_panel)};
  m_panels.draw_texts(texts, 2, width, height, m_colors);
  // The read-outs speak of the screen and its mouse: a picture for a page
  // or a movie leaves them out; the page and the movie set the credit
  // themselves.
  if (m_without_decorations) return;
  // The credit stands above the wide map, which holds the same corner.
  const pane_rect wide = layout(view3d_wide_map_pane, width, height);
  // The credit ends above the wide map's frame: with the map's top at 400 the bottom is 398.
  // Without a wide map it is the picture's lower edge.
  const int bottom = wide.width > 0 && wide.height > 0 ? wide.top - wide_map_frame : height;
  m_panels.draw_corner_text(credit_text(), width, height, bottom, m_colors);
  if (!(m_settings.flags() & view3d_settings::flag_panels) || m_panels.size() == 0) return;
  // Brought up to date just before drawing, since the camera may have moved with the mouse at
  // rest.
  m_panels.update(panel_context());
  m_panels.draw(width, height, m_colors);
}

void glview_impl::mouse_moved(const view3d_point& point, bool inside) {
  m_mouse = point;
  m_mouse_inside = inside;
  // A frame is asked for only when a panel's content changed, so plain mouse movement does not
  // redraw the globe.
  if (m_panels.size() && m_panels.update(panel_context())) redraw();
}

void glview_impl::paint() { draw_window(true); }

void glview_impl::idle() {
  // While a menu is open the view neither animates nor asks for frames.
  if (!m_canvas || m_in_menu_loop) return;
  const bool moving = animate(std::chrono::steady_clock::now());
  const bool loading = m_datasets && m_datasets->is_loading();
  // Work left over from a frame's budget takes a few frames more; tiles
  // still wanted once the loaders are idle did not load, and waiting for
  // them would redraw for ever.
  if (loading || moving)
    m_settling_frames = 0;
  else if (m_scene.has_pending())
    ++m_settling_frames;
  // With the loaders quiet and tiles still pending, the counter rises by one a call. Up to 120 it
  // keeps asking for frames; at 121 settled() turns true and the asking stops. redraw() sets the
  // count back to 0.
  if (moving || !settled()) m_canvas->Refresh(false);
}

bool glview_impl::settled() const {
  const bool loading = m_datasets && m_datasets->is_loading();
  return !animating() && !loading && !(m_scene.has_pending() && m_settling_frames <= settling_limit);
}

// Draws one frame at the given size and copies it into the surface, through the window's back
// buffer or an off-screen framebuffer. Returns false when the size is empty, the window is not on
// screen or a GL step fails.
bool glview_impl::render(view3d_surface& surface, const size2i& size, int dpi) {
  // The picture is cut to what the surface can hold.
  const int w = std::min(size.cx, surface.width), h = std::min(size.cy, surface.height);
  if (w <= 0 || h <= 0 || !make_current() || !ensure_scene()) return false;
  gl_offscreen fbo;
  const size2i window = client_size();
  // The back buffer serves only pictures no larger than the window: 800 by 600 fits one of 1024 by
  // 768, while a larger picture needs the framebuffer.
  const bool through_window = !m_use_framebuffer && w <= window.cx && h <= window.cy;
  if (through_window) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDrawBuffer(GL_BACK);
    glReadBuffer(GL_BACK);
  } else if (!fbo.bind(w, h)) {
    return false;
  }
  animate(std::chrono::steady_clock::now());
  // Labels are scaled to the print resolution: 300 dpi gives 3.125, and 96 or an unknown dpi gives
  // 1. The scale is shared by all labels, so it must go back to 1 below or the window's text would
  // keep the picture's size.
  gl_labels::set_picture_scale(dpi > 0 ? float(dpi) / 96.0f : 1.0f);
  m_pixel_aspect = surface.pixel_aspect > 0 ? surface.pixel_aspect : 1.0;
  draw_frame(w, h, true);
  m_pixel_aspect = 1;
  gl_labels::set_picture_scale(1);
  glFinish();
  // Reads from the framebuffer still bound, so it has to come before the binding goes back to the
  // window.
  const bool ok = gl_offscreen::read(surface, w, h);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  fbo.release();
  // The window's picture keeps its own size: the next paint redraws it.
  if (m_canvas) m_canvas->Refresh(false);
  return ok;
}

// Sends a ray through the pixel and takes the first ground it meets. The outputs are written only
// on a hit.
bool glview_impl::hit_test(const view3d_point& point, latlonalt& position, view3d_pane_id& pane) const {
  const view3d_pane_id at = pane_at(point);
  if (at < 0) return false;
  const gl_transform t = transform_of(at);
  // The middle of the pixel; project() rounds down, so the two agree on which pixel a place falls
  // in.
  const double x = point.x + 0.5, y = point.y + 0.5;
  if (!t.inside(x, y)) return false;
  vec3 origin, direction;
  t.ray(x, y, origin, direction);
  double d = 0;
  const terrain_layer* layer = layer_of(at);
  bool hit = layer && layer->cache.intersect(origin, direction, d);
  // Where the tiles give no hit, or the pane has no layer yet, the bare ellipsoid at height 0
  // answers.
  if (!hit) hit = intersect_ellipsoid(origin, direction, 0, d);
  if (!hit) return false;
  position = world_to_geodetic(origin + direction * d);
  // The ray met the stretched ground, so the height is brought back to true metres: 300 at scale 3
  // becomes 100.
  position.alt /= std::max(m_panes[at].look.z_scale, 1);
  pane = at;
  return true;
}

bool glview_impl::pick(const view3d_point& point, latlonalt& position, view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0) return false;
  view3d_pane_id at = -1;
  // The point has to lie in the pane asked for. When it hits another pane the result is false
  // although position has been written.
  return hit_test(point, position, at) && at == index;
}

bool glview_impl::get_camera(view3d_camera& camera, view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0) return false;
  const gl_camera& c = m_panes[index].camera;
  camera.eye = eye_record(c.eye);
  camera.target = world_to_globe(c.target);
  camera.fovy.value = c.fovy_degrees;
  return true;
}

bool glview_impl::get_viewport(int& left, int& top, int& right, int& bottom, view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0 || !m_canvas || !shown(index)) return false;
  const pane_rect r = rect_of(index);
  left = r.left;
  top = r.top;
  // Right and bottom lie one past the last pixel: left 100 with width 200 gives 300.
  right = r.left + r.width;
  bottom = r.top + r.height;
  return true;
}

bool glview_impl::get_window_to_world(double (&m)[16], view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0) return false;
  const gl_transform t = transform_of(index);
  // The camera records speak of the globe (geodetic latitude and longitude
  // at a distance of 6,370 km plus the height from the centre); so does the
  // matrix, or a ray from the recorded eye through it runs kilometres off.
  // The world goes to the globe through its tangent map at the eye, where
  // such rays start.
  mat4 to_globe;
  const point_3<double> at = world_to_globe(t.eye);
  // Metres to either side of the eye for the central differences below, so each difference spans
  // 200 m.
  constexpr double step = 100;
  for (int axis = 0; axis < 3; ++axis) {
    vec3 d{0, 0, 0};
    (axis == 0 ? d.x : axis == 1 ? d.y : d.z) = step;
    const point_3<double> a = world_to_globe(t.eye + d), b = world_to_globe(t.eye - d);
    // Each world axis fills one column with the change of the globe position per metre along it.
    to_globe.m[0][axis] = (a.x - b.x) / (2 * step);
    to_globe.m[1][axis] = (a.y - b.y) / (2 * step);
    to_globe.m[2][axis] = (a.z - b.z) / (2 * step);
  }
  const double origin[3] = {at.x, at.y, at.z}, eye[3] = {t.eye.x, t.eye.y, t.eye.z};
  // The offset is chosen so that the eye itself lands exactly on its globe position; away from the
  // eye the map is an approximation.
  for (int r = 0; r < 3; ++r)
    to_globe.m[r][3] = origin[r] - (to_globe.m[r][0] * eye[0] + to_globe.m[r][1] * eye[1] + to_globe.m[r][2] * eye[2]);
  // Applied from right to left: window to world, then world to globe.
  const mat4 w = to_globe * t.window_to_world();
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m[i * 4 + j] = w.m[i][j];
  return true;
}

void glview_impl::add_panel(const intrusive_ptr<glpanel_value>& panel) {
  if (panel) m_panels.add(panel);
  redraw();
}

void glview_impl::redraw_panels() {
  // The caller has updated the panels itself (their update answered the
  // change to it and would not again): their pictures are made anew.
  m_panels.invalidate();
  redraw();
}

bool glview_impl::get_camera(camera_parameter3d& camera, view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0) return false;
  const gl_camera& c = m_panes[index].camera;
  camera.location = eye_record(c.eye);
  // Tilt and heading are measured at the recorded eye, so the location has to be filled in first.
  c.tilt_heading_at(camera.location, camera.tilt.value, camera.heading.value);
  camera.target_distance = length(c.target - c.eye);
  camera.fovy.value = c.fovy_degrees;
  const gl_transform t = transform_of(index);
  camera.near_clip = t.near_clip;
  camera.far_clip = t.far_clip;
  camera.target = world_to_globe(c.target);
  return true;
}

// The record's eye, tilt and heading; its target distance is what a query
// reported and is not read back: the look ends where it meets the ground.
void glview_impl::move_camera(const camera_parameter3d& camera, bool animate_move, int, int duration,
                              view3d_pane_id pane, bool redraw_now) {
  const int index = pane_of(pane);
  const latlonalt& p = camera.location;
  // One infinite or NaN value would spoil the camera for good, so such a record is ignored as a
  // whole.
  if (index < 0 || !std::isfinite(p.lat) || !std::isfinite(p.lon) || !std::isfinite(p.alt) ||
      !std::isfinite(camera.tilt.value) || !std::isfinite(camera.heading.value))
    return;
  // A field of view outside 1 to 179 degrees, such as an unset 0, keeps the pane's present one.
  const double fovy = camera.fovy.value > 1 && camera.fovy.value < 179 ? camera.fovy.value
                                                                        : m_panes[index].camera.fovy_degrees;
  const gl_camera to = camera_from_record(p, camera.tilt.value, camera.heading.value, fovy,
                                          [this, index](const latlon& at) { return ground_at(at, index); });
  fly(index, to, animate_move, duration);
  if (redraw_now) redraw();
}

bool glview_impl::move_lookat(const lookat_parameter3d& l, bool animate_move, bool redraw_now, view3d_pane_id pane) {
  const int index = pane_of(pane);
  // Written as a negation so that a NaN range is refused along with zero and negative ones.
  if (index < 0 || !(l.range > 0)) return false;
  // Starting from the present camera keeps its field of view; the look is replaced.
  gl_camera to = m_panes[index].camera;
  to.look_from(l.target, l.tilt.value, l.heading.value, l.range);
  fly(index, to, animate_move, 0);
  if (redraw_now) redraw();
  return true;
}

// Looks straight down on the middle of the range from a distance at which its height and width
// both fit the pane, times factor. A range with its minimum above its maximum, or with NaN in it,
// is refused.
bool glview_impl::move_range(const latlon_range& range, double factor, bool animate_move, bool redraw_now,
                             view3d_pane_id pane) {
  const int index = pane_of(pane);
  if (index < 0 || !(range.max.lat >= range.min.lat) || !(range.max.lon >= range.min.lon)) return false;
  const latlon centre((range.min.lat + range.max.lat) / 2, (range.min.lon + range.max.lon) / 2);
  const double radius = 6378137.0;
  const double half_h = range.height() / 2 * radius;
  // Degrees of longitude shrink with the cosine of the latitude.
  const double half_w = range.width() / 2 * radius * std::cos(centre.lat);
  const pane_rect r = rect_of(index);
  const double aspect = r.width > 0 && r.height > 0 ? double(r.width) / r.height : 4.0 / 3.0;
  gl_camera to = m_panes[index].camera;
  const double t = std::tan(to.fovy_degrees * std::numbers::pi / 360);
  // t is the tangent of half the field of view, hence the 360. For one degree square at the
  // equator half_h is about 55,660 m; at 45 degrees t is 0.414 and the height asks for about 134
  // km. On a 4:3 pane the width asks for about 101 km, so the height decides.
  double distance = std::max(half_h / t, half_w / (t * aspect)) * (factor > 0 ? factor : 1.0);
  // A range that is a single point would otherwise put the eye on the ground.
  distance = std::max(distance, 100.0);
  to.look_from(latlonalt(centre, ground_at(centre, index)), std::numbers::pi / 2, 0, distance);
  fly(index, to, animate_move, 0);
  if (redraw_now) redraw();
  return true;
}

int glview_impl::texture_category(view3d_pane_id pane) const { return look_of(pane).texture_category; }
int glview_impl::dem_level(view3d_pane_id pane) const { return look_of(pane).dem_category; }
float glview_impl::surface_alpha(view3d_pane_id pane) const { return look_of(pane).surface_alpha; }
int glview_impl::z_scale(view3d_pane_id pane) const { return look_of(pane).z_scale; }

void glview_impl::set_texture_category(int index, view3d_pane_id pane) {
  // std::exchange stores the new value and returns the old one, so the comparison tells whether
  // anything changed.
  set_look(pane, [index](pane_look& l) { return std::exchange(l.texture_category, index) != index; });
}

void glview_impl::set_surface_alpha(float alpha, view3d_pane_id pane) {
  // NaN never equals itself, so storing it would count as a change at each call.
  if (!std::isfinite(alpha)) return;
  set_look(pane, [alpha](pane_look& l) { return std::exchange(l.surface_alpha, alpha) != alpha; });
}

bool glview_impl::is_vector_category_shown(int index, view3d_pane_id pane) const {
  const int p = pane_of(pane);
  if (p < 0) return false;
  // -1 stands for any category: the menus' "no vector data" entry asks it.
  return index == -1 ? !m_vector_shown[p].empty() : m_vector_shown[p].count(index) != 0;
}

void glview_impl::show_vector_category(int index, bool visible, view3d_pane_id pane) {
  const int p = pane_of(pane);
  if (p < 0) return;
  if (visible)
    m_vector_shown[p].insert(index);
  else
    m_vector_shown[p].erase(index);
  m_scene.vectors().set_categories(vector_categories());
  redraw();
}

// Turns the per-pane sets around: a category shown in panes 0 and 2 maps to 0x5. A category shown
// nowhere has no entry.
std::map<int, uint32_t> glview_impl::vector_categories() const {
  std::map<int, uint32_t> out;
  for (int p = 0; p < pane_count; ++p)
    for (int cat : m_vector_shown[p]) out[cat] |= 1u << p;
  return out;
}

void glview_impl::redraw() {
  // Gives tiles still pending a fresh run of frames before idle() stops waiting for them.
  m_settling_frames = 0;
  if (m_canvas) m_canvas->Refresh(false);
}

void glview_impl::set_dem_level(int level, view3d_pane_id pane) {
  set_look(pane, [level](pane_look& l) { return std::exchange(l.dem_category, level) != level; });
}

void glview_impl::set_z_scale(int scale, view3d_pane_id pane) {
  // Scales below 1 become 1, which keeps the ground from being flattened or turned over.
  scale = std::max(scale, 1);
  bool changed = false;
  set_look(pane, [&](pane_look& l) { return changed = std::exchange(l.z_scale, scale) != scale; });
  // Told after the look is stored, so a handler that asks for the scale gets the new one. It
  // receives the id as the caller gave it, which may be -2 for the active pane.
  if (changed && m_zscale_handler) m_zscale_handler->on_zscale_changed(pane, scale);
}

bool glview_impl::project(const latlonalt& position, view3d_point& point, view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0 || !m_canvas || !shown(index)) return false;
  const gl_transform t = transform_of(index);
  double x, y;
  // The height is stretched like the ground, so a place at ground level lands on the ground that
  // is drawn.
  if (!t.project(geodetic_to_world(position, position.alt * m_panes[index].look.z_scale), x, y)) return false;
  if (!t.inside(x, y)) return false;
  point = {int(std::floor(x)), int(std::floor(y))};
  return true;
}

// Measures at the middle of the pane and scales from there, so it is exact only near that point.
// Returns 0 for a hidden or empty pane and where the middle misses the globe.
double glview_impl::pixels_to_metres(double pixels, view3d_pane_id pane) const {
  const int index = pane_of(pane);
  if (index < 0 || !shown(index)) return 0;
  const pane_rect r = rect_of(index);
  if (r.width <= 0 || r.height <= 0) return 0;
  latlonalt p;
  view3d_pane_id at;
  if (!hit_test({r.left + r.width / 2, r.top + r.height / 2}, p, at)) return 0;
  const gl_camera& c = m_panes[index].camera;
  // hit_test() returned the true height; it is stretched again to get the distance to the ground
  // as drawn.
  const double d = length(geodetic_to_world(p, p.alt * m_panes[index].look.z_scale) - c.eye);
  // The pane's height spans 2 * d * tan(fovy / 2) metres at that distance: with d 1000, 45 degrees
  // and 828 pixels that is about 828 m, so 100 pixels are about 100 m.
  return pixels * 2 * d * std::tan(c.fovy_degrees * std::numbers::pi / 360) / r.height;
}

// Every acknowledgement text of a dataset the view draws from is shown.
uint32_t glview_impl::acknowledgement_mask(int dataset_id) const {
  // Bit i stands for text i, for up to 32 texts: texts 0 and 2 give 0x5. Without a manager or
  // dataset the mask is 0.
  const dataset_ptr d = m_datasets ? m_datasets->get_dataset(dataset_id) : dataset_ptr();
  uint32_t mask = 0;
  for (int i = 0; d && i < 32; ++i)
    if (d->acknowledgement(i)) mask |= 1u << i;
  return mask;
}

}  // namespace Kelo::draw
