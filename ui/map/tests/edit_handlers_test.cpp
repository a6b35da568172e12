// The edit handlers of project items on the recording view: the listener is
// called once and only on acceptance, with the item and the caller's value;
// cancels (Esc, right click, the framework, the item's removal, a second
// handler) call none and leave the caller's data as they were; the item's
// own drawing is hidden while an edit runs.
#include <gtest/gtest.h>

#include "map_test_view.h"
#include "ui/framework/project.h"
#include "ui/map/edit_handlers.h"

namespace kelo_map_test {

namespace edit_handlers_test {
namespace {

using namespace Kelo;

class test_project : public CKeloProjectImpl {
 public:
  explicit test_project(CKeloModule& module) : CKeloProjectImpl(module, u"project", 0) {}
  const char16_t* TagName() const override { return u"TestProject"; }
};

class test_item : public CKeloProjectItemImpl {
 public:
  using CKeloProjectItemImpl::CKeloProjectItemImpl;
  const char16_t* TagName() const override { return u"TestItem"; }
};

// Latitude comes first, in whole degrees. Rounding hides the small errors of going from pixels to
// radians and back, so results can be compared as text.
std::string text_of(const latlon& p) {
  return std::to_string(int(std::lround(to_deg(p.lat)))) + "," + std::to_string(int(std::lround(to_deg(p.lon))));
}
// Serves lines with and without altitude, because only lat and lon are read. Each point is
// followed by a space, so expected strings end in one, as in "0,0 0,10 ".
template <class Line>
std::string text_of(const Line& line) {
  std::string out;
  for (const auto& p : line) out += text_of(latlon(p.lat, p.lon)) + " ";
  return out;
}

// Every listener at once; each call is logged as "what item param result".
struct recorder : IKeloEditLocationListener,
                  IKeloMeasureListener,
                  IKeloEditPolyLineListener,
                  IKeloEditPolyLine3dListener,
                  IKeloLineSegListener,
                  IKeloEditRectangleListener {
  std::vector<std::string> calls;
  CKeloProjectItemImpl* item = nullptr;
  void* param = nullptr;
  // The texts pile up in calls, while item and param hold the latest call only. The size of calls
  // therefore shows how often a listener was called.
  void log(CKeloProjectItemImpl* i, void* p, const std::string& what) {
    item = i, param = p;
    calls.push_back(what);
  }
  void OnLocationEdited(CKeloProjectItemImpl* i, void* p, const latlon& at) override { log(i, p, text_of(at)); }
  void OnMeasured(CKeloProjectItemImpl* i, void* p, const latlon_line_t& l) override { log(i, p, text_of(l)); }
  void OnPolyLineEdited(CKeloProjectItemImpl* i, void* p, const latlon_line_t& l) override { log(i, p, text_of(l)); }
  void OnPolyLine3dEdited(CKeloProjectItemImpl* i, void* p, const latlonalt_line_t& l) override {
    log(i, p, text_of(l));
  }
  // The two ends are joined by ">", which tells a segment from a line of two points in the log.
  void OnLineSegEdited(CKeloProjectItemImpl* i, void* p, const latlon& a, const latlon& b) override {
    log(i, p, text_of(a) + ">" + text_of(b));
  }
  void OnRectangleEdited(CKeloProjectItemImpl* i, void* p, const latlon_line_t& l) override { log(i, p, text_of(l)); }
};

const shape_marker_style marker{2, 12, {255, 0, 0, 255}, {0, 0, 0, 255}};
const shape_line_style line_style{0, 2, {255, 0, 0, 255}};
const color_4<float> red{1, 0, 0, 1}, white{1, 1, 1, 1};

// A project with one item, the item's own drawing and the caller's value.
struct fixture {
  // The order of the members matters: the project is built from env's module, the item from the
  // project and visibility from the drawing. Destruction runs the other way, so env goes last.
  map_env env;
  intrusive_ptr<test_project> project{new test_project(env.module)};
  intrusive_ptr<test_item> item{new test_item(project.get(), CKeloString(u"item"))};
  intrusive_ptr<gls_polyline> drawing{new gls_polyline};
  glsShapeVisibility visibility{*drawing};
  recorder listener;
  int value = 0;
  void* param = &value;

  // Hands a new handler to the environment and pumps the window, so that messages posted by the
  // start are handled before the test looks at anything. The tests never delete the handler
  // themselves.
  bool start(CKeloHandler* h) {
    const bool ok = env.handlers.start(h);
    env.window.pump();
    return ok;
  }
  bool running() const { return env.handlers.active_handler() != nullptr; }
};

// Both handlers take one point or two and are checked by the same steps. An accepted edit must
// give exactly one call carrying the fixture's item and param, and a cancelled one must give none.
TEST(EditHandlers, LocationAndLineSegment) {
  struct row {
    const char* name;
    bool line_segment;
    const char* script;
    const char* result;  // "" no listener call
  };
  // The view shows latitude 0, longitude 0 at pixel 500,400 with ten pixels to a degree and y
  // growing downwards. So 510,390 is one degree north and one east, "1,1", and 550,400 is "0,5".
  // Key 13 is Enter and 27 is Esc.
  const row rows[] = {
      {"a location click is accepted", false, "down 510,390", "1,1"},
      {"Esc calls no listener", false, "key 27", ""},
      {"a right click calls no listener", false, "rdown 510,390", ""},
      {"a segment is accepted", true, "down 500,400; down 550,400; key 13", "0,0>0,5"},
      {"a segment cancelled", true, "down 500,400; down 550,400; key 27", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    // A fresh fixture for each row, so that calls logged by one row can't satisfy the next.
    fixture f;
    if (r.line_segment) {
      const CKeloLineSegController::PointInfo end{CKeloString(u"end"), white, red, 2, 8};
      ASSERT_TRUE(f.start(new CKeloLineSegHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Edit it"),
                                                  line_style, end, end, nullptr)));
    } else {
      ASSERT_TRUE(f.start(new CKeloEditLocationHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Edit it"),
                                                       marker, true, false, nullptr)));
    }
    // rfind with position 0 tests for a prefix: it gives 0 only when the panel's text begins with
    // the caption. The text after it is left open.
    EXPECT_EQ(f.env.panel(0).rfind("Edit it", 0), 0u) << f.env.panel(0);  // the caption, then the controller's
    // The location handler ends by the click itself, the segment handler only by Enter or Esc, so
    // each script must contain its own ending.
    f.env.run(r.script);
    EXPECT_FALSE(f.running());
    if (*r.result) {
      ASSERT_EQ(f.listener.calls, std::vector<std::string>{r.result});
      EXPECT_EQ(f.listener.item, f.item.get());
      EXPECT_EQ(f.listener.param, f.param);
    } else {
      EXPECT_TRUE(f.listener.calls.empty());
    }
  }
}

// The handler is given the caller's own line, and the test looks at that line again after every
// kind of ending. It must read the same even when the edit was accepted, since the new line
// reaches the caller through the listener alone.
TEST(EditHandlers, PolylineEditsACopy) {
  const latlon_line_t line{deg(0, 0), deg(0, 10), deg(10, 10)};
  struct row {
    const char* name;
    const char* script;
    const char* result;
  };
  // The middle vertex 0,10 lies at pixel 600,400. Dropped at 620,410 it is one degree further
  // south and two further east, hence "-1,12". Enter without a drag still calls the listener, with
  // the line unchanged.
  const row rows[] = {
      {"a moved vertex is reported", "down 600,400; move 620,410; up 620,410; key 13", "0,0 -1,12 10,10 "},
      {"no change reports the same line", "key 13", "0,0 0,10 10,10 "},
      {"a cancel after changes reports nothing", "down 600,400; move 620,410; up 620,410; down 500,400; move 480,400; "
                                                 "up 480,400; key 27",
       ""},
      {"the framework's interruption reports nothing", "down 600,400; move 620,410; up 620,410; interrupt", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    fixture f;
    latlon_line_t callers = line;
    ASSERT_TRUE(f.start(new CKeloEditPolyLineHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Edit"), callers,
                                                     f.visibility, CKeloEditPolyLineController::EditVertices, 0,
                                                     line_style, red, white, false, 0.01, 0)));
    EXPECT_FALSE(f.drawing->is_visible());  // hidden while the edit runs
    std::string script = r.script;
    // "interrupt" is a mark of this test and is cut off before the script runs. The length is
    // compared first because size() - 9 would wrap around for a short script such as "key 13", and
    // substr would then throw.
    const bool interrupt = script.size() > 9 && script.substr(script.size() - 9) == "interrupt";
    if (interrupt) script.resize(script.size() - 9);
    f.env.run(script);
    // Ends the handler from outside, as the framework does, with the moved vertex not yet
    // accepted.
    if (interrupt) { EXPECT_TRUE(f.env.handlers.terminate_handler()); }
    EXPECT_FALSE(f.running());
    // The drawing must come back after an accepted edit, a cancel and an interruption alike.
    EXPECT_TRUE(f.drawing->is_visible());
    EXPECT_EQ(text_of(callers), "0,0 0,10 10,10 ");
    if (*r.result) {
      EXPECT_EQ(f.listener.calls, std::vector<std::string>{r.result});
    } else {
      EXPECT_TRUE(f.listener.calls.empty());
    }
  }
}

TEST(EditHandlers, MeasureAndPolyline3d) {
  fixture f;
  ASSERT_TRUE(f.start(new CKeloMeasureHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Measure"), 0,
                                              line_style, white, red, false, 0, 0, false, 0.0, 1, 0)));
  // The double click ends the measuring. It falls on the second point, which must still appear
  // only once in the result.
  f.env.run("down 500,400; up 500,400; down 600,400; up 600,400; dbl 600,400");
  EXPECT_EQ(f.listener.calls, std::vector<std::string>{"0,0 0,10 "});

  const latlonalt_line_t line3d{latlonalt(deg(0, 0), 5), latlonalt(deg(0, 10), 5)};
  ASSERT_TRUE(f.start(new CKeloEditPolyLine3dHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Edit"),
                                                     line3d, f.visibility, CKeloEditPolyLineController::EditVertices,
                                                     0, line_style, red, white, false, 5.0, 0.01, 0)));
  // The second vertex goes from 600,400 to 600,380, two degrees north, so 0,10 becomes 2,10. The
  // altitude 5 is not compared, because text_of leaves it out.
  f.env.run("down 600,400; move 600,380; up 600,380; key 13");
  // The fixture is shared with the measurement above, whose call is still in the log at index 0.
  ASSERT_EQ(f.listener.calls.size(), 2u);
  EXPECT_EQ(f.listener.calls[1], "0,0 2,10 ");
}

// One fixture runs through several handlers in turn, so the later steps rely on the log the
// earlier ones left behind.
TEST(EditHandlers, ActiveAccessorsRemovalAndASecondHandler) {
  fixture f;
  const latlon_line_t square{deg(0, 0), deg(0, 10), deg(10, 10), deg(10, 0)};
  ASSERT_TRUE(f.start(new CKeloEditRectangleHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Resize"), square,
                                                    f.visibility, CKeloEditRectangleController::LatLon, line_style, 1,
                                                    0)));
  // The accessors answer by handler type: asked for a polyline edit while a rectangle edit runs,
  // they give null.
  EXPECT_EQ(CKeloEditPolyLineHandler::ActiveHandler(f.env.handlers), nullptr);
  EXPECT_EQ(CKeloEditPolyLineHandler::ActiveItemPtr(f.env.handlers), nullptr);
  EXPECT_NE(CKeloEditRectangleHandler::ActiveHandler(f.env.handlers), nullptr);
  EXPECT_EQ(CKeloEditRectangleHandler::ActiveItemPtr(f.env.handlers), f.item.get());
  EXPECT_EQ(CKeloEditRectangleHandler::ActiveListener(f.env.handlers), &f.listener);
  EXPECT_EQ(CKeloEditRectangleHandler::ActiveListenerParam(f.env.handlers), f.param);
  // Another item's removal leaves the edit running; its own ends it.
  intrusive_ptr<test_item> other(new test_item(f.project.get(), CKeloString(u"other")));
  other->OnObjectRemoved();
  EXPECT_TRUE(f.running());
  // Leaves a finished drag that was not accepted, so the removal that follows has a change to
  // drop.
  f.env.run("down 500,350; move 520,350; up 520,350");
  f.item->OnObjectRemoved();
  EXPECT_FALSE(f.running());
  EXPECT_TRUE(f.listener.calls.empty());
  EXPECT_TRUE(f.drawing->is_visible());
  EXPECT_EQ(CKeloEditRectangleHandler::ActiveItemPtr(f.env.handlers), nullptr);

  // A second handler started while one runs ends the first without a call.
  ASSERT_TRUE(f.start(new CKeloEditRectangleHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Resize"), square,
                                                    f.visibility, CKeloEditRectangleController::LatLon, line_style, 1,
                                                    0)));
  ASSERT_TRUE(f.start(new CKeloEditLocationHandler(f.item.get(), &f.listener, nullptr, CKeloString(u"Pick"), marker,
                                                   true, false, nullptr)));
  // The rectangle handler is gone by now; had its end counted as an acceptance, a call would be
  // here.
  EXPECT_TRUE(f.listener.calls.empty());
  EXPECT_NE(CKeloEditLocationHandler::ActiveHandler(f.env.handlers), nullptr);
  // Pixel 520,380 is two degrees north and two east. The single entry also shows that the replaced
  // handler stayed silent.
  f.env.run("down 520,380");
  EXPECT_EQ(f.listener.calls, std::vector<std::string>{"2,2"});
  EXPECT_EQ(f.listener.param, nullptr);
  // The rectangle accepted reports its corners.
  ASSERT_TRUE(f.start(new CKeloEditRectangleHandler(f.item.get(), &f.listener, f.param, CKeloString(u"Resize"), square,
                                                    f.visibility, CKeloEditRectangleController::LatLon, line_style, 1,
                                                    0)));
  // Pixel 500,350 is the middle of the west side, at latitude 5. Dragging it 20 pixels right moves
  // both western corners to longitude 2, while the eastern ones stay at 10.
  f.env.run("down 500,350; move 520,350; up 520,350; key 13");
  ASSERT_EQ(f.listener.calls.size(), 2u);
  EXPECT_EQ(f.listener.calls[1], "0,2 0,10 10,10 10,2 ");
}

// An item without a project gives its handler no module to work with. Starting it must leave no
// handler active, and a later click must reach nobody.
TEST(EditHandlers, AnItemOutsideEveryProjectHasNoModule) {
  fixture f;
  intrusive_ptr<test_item> loose(new test_item(nullptr, CKeloString(u"loose")));
  auto* handler = new CKeloEditLocationHandler(loose.get(), &f.listener, f.param, CKeloString(u"Pick"), marker, true,
                                               false, nullptr);
  EXPECT_EQ(handler->module_ptr(), nullptr);
  // The result of start is ignored on purpose here; what counts is the state afterwards.
  f.start(handler);  // nothing to edit on: it ends at once
  EXPECT_FALSE(f.running());
  f.env.run("down 510,390");
  EXPECT_TRUE(f.listener.calls.empty());
}

}  // namespace
}  // namespace edit_handlers_test

}  // namespace kelo_map_test
