// The map tools on a real 3-D view window (software GL under Xvfb) driven
// by the desktop's own mouse and keys: a polyline edited by dragging a
// vertex, inserting on an edge, undoing with Ctrl+Z, a double click that
// edits nothing, accepted with Enter; a drag held beyond the view's edge
// scrolling it and Escape leaving the caller's line as it was; a point
// series ended by a double click. The view with the edit and its guidance
// is rendered through a device context and kept as a reviewed picture.
#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "kernel/xml/configuration.h"
#include "kernel/foundation/xbuffer.h"
#include "platform/ui/dc.h"
#include "platform/ui/window.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/dib_section.h"
#include "ui/controls/tests/golden_image.h"
#include "ui/controls/tests/gui/gui_support.h"
#include "ui/framework/module.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/view_wnd.h"
#include "ui/framework/project.h"
#include "ui/map/edit_handlers.h"
#include "ui/map/edit_polyline_controller.h"
#include "ui/map/edit_polyline_data.h"
#include "ui/map/point_controller.h"
#include "ui/map/tests/map_test_view.h"

namespace map_edit_gui_test {

namespace {

using namespace Kelo;
using Controller = CKeloEditPolyLineController;
using kelo_map_test::lambda_handler;

constexpr int view_width = 640, view_height = 480;
constexpr double deg = std::numbers::pi / 180;

// A frame with the view window over the drawing library's real view.
class real_view {
 public:
  real_view() {
    kv_gui::load_library_texts();  // the tools' guidance
    xbuffer b;
    const std::string conf = "<configuration><settings><noGLFrameBuffer>false</noGLFrameBuffer></settings></configuration>";
    b.append(conf.data(), conf.size());
    m_config.loadDocument(b, nullptr, u"configuration");
    m_frame->SetPosition(wxPoint(100, 100));
    m_frame->Show();
    view = std::make_unique<CKeloView>();
    view_environment env;
    env.modules = &modules;
    env.config = &m_config;
    view->set_environment(env);
    ok = view->Create(kwin::handle_of(m_frame), kwin::RECT{0, 0, view_width, view_height}, 4600) &&
         view->view3d() && view->view3d()->is_created();
    if (!ok) return;
    modules.initialize(nullptr, &view->handler_mgr());
    m_frame->SetClientSize(view->GetWxWindow()->GetSize());
    kv_gui::pump(200);
    // Japan's Kanto plain from 300 km straight above, north up.
    lookat_parameter3d l;
    l.target = latlonalt(35.5 * deg, 139.5 * deg, 0);
    l.tilt.value = std::numbers::pi / 2;
    l.range = 300000;
    view->view3d()->move_lookat(l, false, true, view3d_active_pane);
    kv_gui::pump(100);
  }
  ~real_view() {
    view->handler_mgr().terminate();
    modules.cleanup();
    view.reset();
    m_frame->Destroy();
    kv_gui::pump(50);
  }

  glview& gl() { return *view->view3d(); }
  kwin::HWND hwnd() const { return view->GetSafeHwnd(); }
  latlon at(int x, int y) {
    latlonalt p;
    EXPECT_TRUE(gl().screen_to_latlonalt({x, y}, p, view3d_active_pane)) << x << "," << y;
    return p;
  }
  wxPoint screen(int x, int y) const {
    const kwin::POINT p = kwin::ClientToScreen(hwnd(), kwin::POINT{x, y});
    return {p.x, p.y};
  }
  bool start(std::function<void(lambda_handler&)> body) {
    const bool started = view->handler_mgr().start(new lambda_handler(module, std::move(body)));
    kv_gui::pump(50);
    view->GetWxWindow()->SetFocus();
    kv_gui::pump(50);
    return started;
  }

  // The desktop's mouse and keys.
  void move(int x, int y) {
    m_sim.MouseMove(screen(x, y));
    kv_gui::pump(30);
  }
  void drag(int x0, int y0, int x1, int y1) {
    move(x0, y0);
    m_sim.MouseDown();
    kv_gui::pump(30);
    for (int i = 1; i <= 4; ++i) move(x0 + (x1 - x0) * i / 4, y0 + (y1 - y0) * i / 4);
    m_sim.MouseUp();
    kv_gui::pump(50);
  }
  void click(int x, int y) {
    move(x, y);
    m_sim.MouseClick();
    kv_gui::pump(50);
  }
  void double_click(int x, int y) {
    move(x, y);
    m_sim.MouseDblClick();
    kv_gui::pump(80);
  }
  // The key alone, or with Ctrl held down while it is handled (the tools
  // read the key state when they see the key).
  void key(int code, bool ctrl = false) {
    if (ctrl) {
      m_sim.KeyDown(WXK_CONTROL);
      kv_gui::pump(30);
    }
    m_sim.KeyDown(code);
    kv_gui::pump(50);
    m_sim.KeyUp(code);
    if (ctrl) m_sim.KeyUp(WXK_CONTROL);
    kv_gui::pump(30);
  }
  wxUIActionSimulator& sim() { return m_sim; }

  CKeloModuleMgr modules;
  CKeloModule module{modules};
  std::unique_ptr<CKeloView> view;
  bool ok = false;

 private:
  xml::CConfiguration m_config;
  wxFrame* m_frame = new wxFrame(nullptr, wxID_ANY, "map tools", wxDefaultPosition, wxDefaultSize,
                                 wxDEFAULT_FRAME_STYLE & ~wxRESIZE_BORDER);
  wxUIActionSimulator m_sim;
};

// Positions agree when they are within a few pixels of the view's scale.
::testing::AssertionResult near_position(real_view& v, const latlon& a, const latlon& b, double pixels = 3) {
  const double span = v.gl().pixel_span(pixels, view3d_active_pane);
  if (std::abs(a.lat - b.lat) <= span && std::abs(a.lon - b.lon) <= span) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.lat / deg << ", " << a.lon / deg << ") is not near ("
                                       << b.lat / deg << ", " << b.lon / deg << ")";
}

const shape_line_style line_style{0, 3, {255, 40, 40, 255}};
const color_4<float> yellow{1, 0.9f, 0.1f, 1}, white{1, 1, 1, 1};

struct editor_run {
  std::string outcome = "running";
};

void start_editor(real_view& v, Controller::Info& info, editor_run& run) {
  ASSERT_TRUE(v.start([&info, &run](lambda_handler& h) {
    Controller c(info);
    try {
      run.outcome = h.start(c) ? "ended" : "canceled";
    } catch (const handler_exception&) {
      run.outcome = "interrupted";
    }
  }));
}

// The view rendered through a device context with a 32-bit bitmap selected,
// copied to a picture.
::testing::AssertionResult view_picture(real_view& v, kwin::image_canvas& out) {
  CKeloDIBSection bitmap;
  if (!bitmap.create32({view_width, view_height})) return ::testing::AssertionFailure() << "no bitmap";
  kwin::CDC dc;
  dc.CreateCompatibleDC(nullptr);
  kwin::CBitmap* old = dc.SelectObject(&bitmap);
  render_bitmap_info info;
  const bool rendered = v.gl().renderToBitmap(dc, view_width, view_height, 96, info, systime(0), nullptr, -2);
  out.BitBlt(0, 0, view_width, view_height, &dc, 0, 0, kwin::SRCCOPY);
  dc.SelectObject(old);
  if (!rendered) return ::testing::AssertionFailure() << "the view did not render";
  if (info.pane_count != 1 || info.panes[0].rect.right != view_width || !(info.panes[0].d > 0))
    return ::testing::AssertionFailure() << "report: " << info.pane_count << " panes";
  return ::testing::AssertionSuccess();
}

TEST(MapToolsOnTheView, PolylineEditedWithTheMouseAndAcceptedWithEnter) {
  real_view v;
  ASSERT_TRUE(v.ok) << "no 3-D view";
  latlon_line_t target{v.at(200, 300), v.at(400, 300), v.at(400, 150)};
  const latlon_line_t before = target;
  Controller::UndoableLatLonDataInfo data(target, 0, 0);
  Controller::Info info(v.module, Controller::EditVertices, data, line_style, yellow, white, false, 0.01);
  editor_run run;
  start_editor(v, info, run);
  ASSERT_EQ(run.outcome, "running");
  // The guidance is the library's text.
  EXPECT_EQ(to_utf8(v.gl().panel_text(view3d_guidance_panel)),
            "Drag a vertex to move it, click an edge to add one, Ctrl+click a vertex to remove it; Enter confirms.");

  // The middle vertex dragged; the mouse is let go at once. (Waits are for
  // the desktop's events, which a busy machine delivers late.)
  v.drag(400, 300, 450, 340);
  kv_gui::pump_until([&] { return near_position(v, data.GetPoints()[1], v.at(450, 340)) && !v.gl().has_capture(); });
  ASSERT_EQ(data.GetPoints().size(), 3u);
  EXPECT_TRUE(near_position(v, data.GetPoints()[1], v.at(450, 340)));
  EXPECT_TRUE(near_position(v, data.GetPoints()[0], before[0], 0.01));
  EXPECT_FALSE(v.gl().has_capture());

  // A click on the first edge inserts a vertex there; Ctrl+Z takes it back.
  v.click(325, 320);
  kv_gui::pump_until([&] { return data.GetPoints().size() == 4; });
  ASSERT_EQ(data.GetPoints().size(), 4u);
  EXPECT_TRUE(near_position(v, data.GetPoints()[1], v.at(325, 320)));
  v.key('Z', true);
  kv_gui::pump_until([&] { return data.GetPoints().size() == 3; });
  EXPECT_EQ(data.GetPoints().size(), 3u);

  // A double click away from the line edits nothing and ends nothing.
  v.double_click(120, 420);
  kv_gui::pump(200);
  EXPECT_EQ(data.GetPoints().size(), 3u);
  EXPECT_EQ(run.outcome, "running");

  // What the user sees: the edited line with its vertices, the guidance at
  // the top left.
  kwin::image_canvas picture(view_width, view_height);
  ASSERT_TRUE(view_picture(v, picture));
  EXPECT_TRUE(kv_test::matches_golden(picture, KELO_MAP_GUI_GOLDEN, "polyline_edit", 24, 0.02));

  v.key(WXK_RETURN);
  kv_gui::pump_until([&] { return run.outcome != "running"; });
  EXPECT_EQ(run.outcome, "ended");
  ASSERT_EQ(data.GetPoints().size(), 3u);
  EXPECT_TRUE(near_position(v, data.GetPoints()[1], v.at(450, 340)));
  EXPECT_EQ(target, before);  // the handler applies the copy when it wants it
  data.Apply();
  EXPECT_EQ(target, data.GetPoints());
  EXPECT_TRUE(v.gl().panel_text(view3d_guidance_panel).IsEmpty());
}

TEST(MapToolsOnTheView, DragBeyondTheEdgeScrollsAndEscapeKeepsTheCallersLine) {
  real_view v;
  ASSERT_TRUE(v.ok) << "no 3-D view";
  latlon_line_t target{v.at(100, 240), v.at(300, 240), v.at(300, 100)};
  const latlon_line_t before = target;
  Controller::UndoableLatLonDataInfo data(target, 0, 0);
  Controller::Info info(v.module, Controller::EditVertices, data, line_style, yellow, white, false, 0.01);
  editor_run run;
  start_editor(v, info, run);

  camera_parameter3d camera;
  ASSERT_TRUE(v.gl().get_camera(camera, view3d_active_pane));
  const double lon_before = camera.location.lon;
  // Held beyond the left edge, the view scrolls west while the button is down.
  v.move(100, 240);
  v.sim().MouseDown();
  kv_gui::pump(30);
  v.move(40, 240);
  v.move(-30, 240);
  const double step = v.gl().pixel_span(8, view3d_active_pane);
  auto lon_now = [&] {
    camera_parameter3d c;
    return v.gl().get_camera(c, view3d_active_pane) ? c.location.lon : 0.0;
  };
  kv_gui::pump_until([&] { return lon_now() < lon_before - 3 * step; });
  EXPECT_LT(lon_now(), lon_before - 3 * step);
  EXPECT_TRUE(v.gl().has_capture());
  // Back inside, the scrolling stops: the camera keeps still.
  v.move(60, 240);
  bool still = false;
  for (int i = 0; i < 30 && !still; ++i) {
    const double lon = lon_now();
    kv_gui::pump(100);
    still = lon_now() == lon;
  }
  EXPECT_TRUE(still);
  v.sim().MouseUp();
  kv_gui::pump_until([&] { return !v.gl().has_capture(); });
  EXPECT_FALSE(v.gl().has_capture());
  EXPECT_FALSE(near_position(v, data.GetPoints()[0], before[0]));

  v.key(WXK_ESCAPE);
  kv_gui::pump_until([&] { return run.outcome != "running"; });
  EXPECT_EQ(run.outcome, "canceled");
  EXPECT_EQ(target, before);
}

TEST(MapToolsOnTheView, PointSeriesEndsWithADoubleClick) {
  real_view v;
  ASSERT_TRUE(v.ok) << "no 3-D view";
  const shape_marker_style marker{2, 12, {255, 0, 0, 255}, {0, 0, 0, 255}};
  CKeloPointsController::Info info(v.module, marker, 2, 0);
  std::string outcome = "running";
  ASSERT_TRUE(v.start([&info, &outcome](lambda_handler& h) {
    CKeloPointsController c(info);
    outcome = h.start(c) ? "ended" : "canceled";
  }));
  v.click(100, 100);
  v.click(300, 120);
  kv_gui::pump_until([&] { return info.points.size() == 2; });
  EXPECT_EQ(info.points.size(), 2u);
  EXPECT_EQ(outcome, "running");
  // The double click's first press adds its point, the second ends the series.
  v.double_click(500, 400);
  kv_gui::pump_until([&] { return outcome != "running"; });
  EXPECT_EQ(outcome, "ended");
  ASSERT_EQ(info.points.size(), 3u);
  EXPECT_TRUE(near_position(v, info.points[0], v.at(100, 100)));
  EXPECT_TRUE(near_position(v, info.points[2], v.at(500, 400)));
}

// A module that edits its own item from its commands: the place of the
// item, then its outline, each reported to the module as the listener.
class item_project : public CKeloProjectImpl {
 public:
  explicit item_project(CKeloModule& module) : CKeloProjectImpl(module, u"project", 0) {}
  const char16_t* TagName() const override { return u"ItemProject"; }
};
class outline_item : public CKeloProjectItemImpl {
 public:
  using CKeloProjectItemImpl::CKeloProjectItemImpl;
  const char16_t* TagName() const override { return u"Outline"; }
};

class editing_module : public CKeloModule, public IKeloEditLocationListener, public IKeloEditPolyLineListener {
 public:
  enum : unsigned { cmd_edit_place = 8700, cmd_edit_outline = 8701 };
  explicit editing_module(CKeloModuleMgr& mgr) : CKeloModule(mgr) {}

  bool OnCmdMsg(unsigned id, int) override {
    CKeloHandlerMgr* mgr = module_handler_mgr(*this);
    if (!mgr || !item) return false;
    const shape_marker_style marker{2, 12, {255, 0, 0, 255}, {0, 0, 0, 255}};
    if (id == cmd_edit_place) {
      mgr->start(new CKeloEditLocationHandler(item.get(), this, this, CKeloString(u"Click the new place."), marker,
                                              true, false, nullptr));
      return true;
    }
    if (id == cmd_edit_outline) {
      mgr->start(new CKeloEditPolyLineHandler(item.get(), this, this, CKeloString(u"Edit the outline."), outline,
                                              *visibility, CKeloEditPolyLineController::EditVertices, 0, line_style,
                                              yellow, white, false, 0.01, 0));
      return true;
    }
    return false;
  }
  void OnLocationEdited(CKeloProjectItemImpl* i, void* p, const latlon& at) override {
    EXPECT_EQ(i, item.get());
    EXPECT_EQ(p, this);
    place = at;
    ++calls;
  }
  void OnPolyLineEdited(CKeloProjectItemImpl* i, void*, const latlon_line_t& line) override {
    EXPECT_EQ(i, item.get());
    outline = line;
    ++calls;
  }

  intrusive_ptr<CKeloProjectItemImpl> item;
  glsVisibilityObject* visibility = nullptr;
  latlon place{0, 0};
  latlon_line_t outline;
  int calls = 0;
};

TEST(MapToolsOnTheView, ItemEditHandlersRunFromAModuleCommand) {
  real_view v;
  ASSERT_TRUE(v.ok) << "no 3-D view";
  editing_module module(v.modules);
  intrusive_ptr<item_project> project(new item_project(module));
  module.item = new outline_item(project.get(), CKeloString(u"outline"));
  module.outline = {v.at(200, 300), v.at(400, 300), v.at(400, 150)};
  // The item's own drawing of its outline.
  intrusive_ptr<gls_polyline> drawing(new gls_polyline);
  drawing->create(false, gls_render_order_0);
  drawing->set_linestyle({0, 2, {40, 40, 255, 255}});
  drawing->set_line(&v.gl(), module.outline);
  glsShapeVisibility visibility(*drawing);
  module.visibility = &visibility;

  ASSERT_TRUE(v.modules.OnCmdMsg(editing_module::cmd_edit_place, 0));
  kv_gui::pump(50);
  v.view->GetWxWindow()->SetFocus();
  EXPECT_EQ(to_utf8(v.gl().panel_text(view3d_guidance_panel)).rfind("Click the new place.", 0), 0u);
  v.click(300, 200);
  kv_gui::pump_until([&] { return module.calls == 1; });
  ASSERT_EQ(module.calls, 1);
  EXPECT_TRUE(near_position(v, module.place, v.at(300, 200)));
  EXPECT_EQ(v.view->handler_mgr().active_handler(), nullptr);

  ASSERT_TRUE(v.modules.OnCmdMsg(editing_module::cmd_edit_outline, 0));
  kv_gui::pump(50);
  v.view->GetWxWindow()->SetFocus();
  kv_gui::pump(50);
  EXPECT_FALSE(drawing->is_visible());  // the edit shows the line instead
  const latlon_line_t before = module.outline;
  v.drag(400, 300, 450, 340);
  kv_gui::pump_until([&] { return !v.gl().has_capture(); });
  kwin::image_canvas picture(view_width, view_height);
  ASSERT_TRUE(view_picture(v, picture));
  picture.save_png(std::string(KELO_GUI_SCREENSHOT_DIR) + "/item_outline_edit.png");
  EXPECT_EQ(module.outline, before);  // the handler edits a copy until accepted
  v.key(WXK_RETURN);
  kv_gui::pump_until([&] { return module.calls == 2; });
  ASSERT_EQ(module.calls, 2);
  ASSERT_EQ(module.outline.size(), 3u);
  EXPECT_TRUE(near_position(v, module.outline[1], v.at(450, 340)));
  EXPECT_TRUE(near_position(v, module.outline[0], before[0], 0.01));
  EXPECT_TRUE(drawing->is_visible());
  drawing->detach();
}

}  // namespace

}  // namespace map_edit_gui_test
