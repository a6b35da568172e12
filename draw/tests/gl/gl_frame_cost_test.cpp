// What a frame of the 3-D view costs the software renderer beyond its
// drawing: mipmaps made without a round trip through the renderer's
// threads (and the same to the bit), pictures uploaded a bounded number a
// frame, frames that do not fault fresh memory in each time, and thousands
// of new labels rendered over a few frames into the picture one frame with
// all of them would show.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <wx/wx.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "draw/gl_api.h"
#include "draw/gl_terrain.h"
#include "draw/gls_compound.h"
#include "draw/gl_view_impl.h"
#include "draw/tests/gl/gl_view_fixtures.h"
#include "kernel/foundation/tests/sanitized_build.h"

namespace gl_frame_cost_test {

namespace {

using namespace gl_test;

struct GlFrameCost : ::testing::Test {
  cone_world data;
  view_on_frame on;
  draw::glview_impl* impl = nullptr;
  void open(bool imagery, uint16_t most_per_frame = 0) {
    data.write(imagery);
    data.load();
    ASSERT_TRUE(on.open(data.datasets.get()));
    if (most_per_frame) {
      view3d_settings s;
      on.view->get_settings(s);
      s.set_u16(0x08, 1000);  // a budget no frame reaches: only the count bounds uploads
      s.set_u16(0x0A, most_per_frame);
      on.view->set_settings(s);
    }
    impl = static_cast<draw::glview_impl*>(on.view.get());
    look(*on.view, data.shape.centre, 800, 30 * deg, 20 * deg, 42000);
  }
  // A frame into the window; false when the loaders still work afterwards
  // or it left work for the next frame.
  bool frame() {
    EXPECT_TRUE(impl->draw_window(true));
    glFinish();
    for (int i = 0; i < 500 && data.datasets->is_loading(); ++i) wxMilliSleep(2);
    return !impl->scene().has_pending();
  }
};

long minor_faults() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_minflt;
}

std::vector<uint8_t> level_of(GLuint texture, int level, int width, int height) {
  std::vector<uint8_t> out(size_t(width) * height * 4);
  glBindTexture(GL_TEXTURE_2D, texture);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, out.data());
  return out;
}

// Once its tiles are resident, a frame reuses the memory the renderer freed
// after the last one; faulting it in again cost most of a frame. First in
// the file: a large block freed earlier raises the allocator's own
// threshold and would hide the fault.
TEST_F(GlFrameCost, ResidentFramesFaultNoFreshMemoryIn) {
  // The sanitizers' allocators and shadow memory fault pages in of their own:
  // the address sanitizer's quarantine holds freed blocks back from reuse by
  // design, and the thread sanitizer's shadow grows with the memory touched.
  if (kelo_test::k_sanitized_build) GTEST_SKIP() << "page faults are the sanitizer's own in this build";
  open(true);
  for (int i = 0; i < 200 && !(frame() && i > 2); ++i) {
  }
  ASSERT_FALSE(impl->scene().has_pending());
  for (int i = 0; i < 3; ++i) frame();
  constexpr int frames = 20;
  const long before = minor_faults();
  for (int i = 0; i < frames; ++i) frame();
  const long per_frame = (minor_faults() - before) / frames;
  EXPECT_LT(per_frame, 16) << "pages faulted in per frame";
}

TEST_F(GlFrameCost, UploadedMipmapsAreTheDriversOwnToTheBit) {
  open(false);
  ASSERT_TRUE(impl->draw_window(false));  // its context current
  std::mt19937 random(11);
  struct sides {
    int width, height;
  };
  for (const sides s : {sides{64, 64}, sides{256, 256}, sides{32, 8},  // square and oblong tile pictures
                        sides{1, 16},                                  // one texel wide from the start
                        sides{48, 20}}) {                              // not powers of two: the driver's path
    std::vector<uint8_t> rgba(size_t(s.width) * s.height * 4);
    for (auto& b : rgba) b = uint8_t(random());
    const GLuint ours = draw::upload_tile_picture(s.width, s.height, rgba.data());
    GLuint drivers = 0;
    glGenTextures(1, &drivers);
    glBindTexture(GL_TEXTURE_2D, drivers);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, s.width, s.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    glGenerateMipmap(GL_TEXTURE_2D);
    int w = s.width, h = s.height;
    for (int level = 0;; ++level) {
      EXPECT_EQ(level_of(ours, level, w, h), level_of(drivers, level, w, h))
          << s.width << "x" << s.height << " level " << level;
      if (w == 1 && h == 1) break;
      w = std::max(w / 2, 1);
      h = std::max(h / 2, 1);
    }
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    glDeleteTextures(1, &ours);
    glDeleteTextures(1, &drivers);
  }
}

// More pictures ready than a frame may take: the rest come over the next
// frames, an ancestor's picture or none standing in meanwhile.
TEST_F(GlFrameCost, PicturesUploadedPerFrameKeepToTheTileLimit) {
  constexpr int most = 3;
  open(true, most);
  int total = 0, frames_at_limit = 0;
  for (int i = 0; i < 200; ++i) {
    const bool settled = frame();
    const int uploads = impl->last_stats().texture_uploads;
    EXPECT_LE(uploads, most) << "frame " << i;
    total += uploads;
    frames_at_limit += uploads == most;
    if (settled && i > 2) break;
  }
  EXPECT_GT(total, 2 * most);
  EXPECT_GE(frames_at_limit, 2);
  EXPECT_FALSE(impl->scene().has_pending());
}

// A large document's labels, all new at once: a frame renders what its
// time allows while the renderer draws it and leaves the rest, and the
// next frames show them, each adding some; the frames end in the picture
// of a render that draws all of them in one go.
TEST_F(GlFrameCost, ThousandsOfNewLabelsComeOverFramesToTheWholePicture) {
  open(false);
  for (int i = 0; i < 200 && !(frame() && i > 2); ++i) {
  }
  ASSERT_FALSE(impl->scene().has_pending());
  intrusive_ptr<gls_compound> shape(new gls_compound);
  shape->create(gls_render_order_0);
  int key = 0;
  __gls_compound_text_style text{};
  text.text_color = {255, 255, 0, 255};
  text.shadow_color = {0, 0, 0, 255};
  text.size_code = 2;
  text.key = &key;
  text.visible = 1;
  constexpr int rows = 60, columns = 50;
  const latlon c = data.shape.centre;
  for (int r = 0; r < rows; ++r)
    for (int k = 0; k < columns; ++k) {
      const latlon at(c.lat + (r - rows / 2) * 0.004 * deg, c.lon + (k - columns / 2) * 0.008 * deg);
      const CKeloString name = from_utf8("label " + std::to_string(r * columns + k));
      shape->add_text(latlonalt(at, 0), point2i{0, 0}, name.GetString(), text);
    }
  // A few more on open ground beside the others, each in a colour of its
  // own: the picture must show each at its place and nowhere else.
  struct known_label {
    const char* text;
    double dlat, dlon;
    uint8_t red, green, blue;
    __gls_compound_text_style style;
  };
  known_label known[] = {{"West", -0.22, -0.12, 255, 0, 255, text}, {"East", -0.22, -0.02, 0, 255, 255, text},
                         {"North", 0.25, 0.0, 255, 255, 255, text}};
  for (known_label& l : known) {
    l.style.text_color = {l.red, l.green, l.blue, 255};
    shape->add_text(latlonalt(latlon(c.lat + l.dlat * deg, c.lon + l.dlon * deg), 0), point2i{0, 0},
                    from_utf8(l.text).GetString(), l.style);
  }
  shape->finish(on.view.get());
  // Each frame renders at least one new text and as many as its time
  // allows; a sanitized build renders fewer a frame.
  const int most_frames = 500 * kelo_test::k_sanitizer_slowdown;
  int frames = 0;
  while (!frame() && ++frames < most_frames) {
  }
  EXPECT_GE(frames, 2) << "the labels came in " << frames + 1 << " frame(s)";
  ASSERT_FALSE(impl->scene().has_pending()) << "labels still left after " << frames << " frames";

  ASSERT_TRUE(impl->draw_window(false));
  glFinish();
  // The window's picture, its rows from the top as a render gives them.
  picture shown(width, height);
  std::vector<uint8_t> read(shown.bgra.size());
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, width, height, GL_BGRA, GL_UNSIGNED_BYTE, read.data());
  for (int y = 0; y < height; ++y)
    std::copy_n(read.data() + size_t(height - 1 - y) * width * 4, width * 4, shown.bgra.data() + size_t(y) * width * 4);
  const picture whole = on.render();
  int yellow = 0, differing = 0;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      yellow += shown.red(x, y) > 200 && shown.green(x, y) > 200 && shown.blue(x, y) < 80;
      // The window and the render's framebuffer round a level or two apart.
      differing += std::max({std::abs(shown.red(x, y) - whole.red(x, y)), std::abs(shown.green(x, y) - whole.green(x, y)),
                             std::abs(shown.blue(x, y) - whole.blue(x, y))}) > 8;
    }
  EXPECT_GT(yellow, 2000) << "the labels are not drawn";
  EXPECT_EQ(differing, 0) << "pixels off by more than the renderers' rounding";
  // A text starts at its point and is centred on it from top to bottom.
  for (const known_label& l : known) {
    SCOPED_TRACE(l.text);
    view3d_point at;
    ASSERT_TRUE(on.view->project(latlonalt(latlon(c.lat + l.dlat * deg, c.lon + l.dlon * deg), 0), at, 0));
    const auto near = [&](int level, uint8_t want) { return want ? level > 150 : level < 100; };
    int inside = 0, outside = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        if (!near(shown.red(x, y), l.red) || !near(shown.green(x, y), l.green) || !near(shown.blue(x, y), l.blue)) continue;
        const bool in_box = x >= at.x - 2 && x <= at.x + 60 && y >= at.y - 12 && y <= at.y + 12;
        (in_box ? inside : outside) += 1;
      }
    EXPECT_GE(inside, 10) << "not drawn at " << at.x << "," << at.y;
    EXPECT_EQ(outside, 0) << "drawn elsewhere";
  }
}

}  // namespace

}  // namespace gl_frame_cost_test
