// What both movie writers put in their files, over one table of lengths,
// rates and sizes: the frames of the output length at the exact rate, the
// source spanned from its start to its end, the pixel and picture aspects
// marked, and a square and the user's credit that keep their shape when
// the frame is shown at them (ffprobe and ffmpeg read the files back).
#include <gtest/gtest.h>

#include <functional>

#include "movie_test_support.h"
#include "ui/map/movie_writers.h"
#include "ui/map/tests/user_credit_scope.h"

namespace kelo_movie_test {

namespace movie_writers_test {
namespace {

struct writer_kind {
  const char* name;
  const char* suffix;
  CKeloMakeMovie::FileType type;
  const char* format;  // ffprobe's format_name
  const char* codec;
  double duration_tolerance;  // seconds: the ASF container counts milliseconds
  std::function<std::int64_t(recording_sampler&, const KeloMakeMovieSettings&)> write;
};

const writer_kind writers[] = {
    {"mp4", ".mp4", CKeloMakeMovie::MPEG4, "mov,mp4,m4a,3gp,3g2,mj2", "h264", 0.0005,
     [](recording_sampler& s, const KeloMakeMovieSettings& settings) {
       Kelo::CMFMakeMovieImpl writer(s);
       return writer.Run(settings);
     }},
    {"wmv", ".wmv", CKeloMakeMovie::WMV, "asf", "wmv2", 0.002,
     [](recording_sampler& s, const KeloMakeMovieSettings& settings) {
       Kelo::CDXShowMakeMovieImpl writer(s);
       return writer.Run(settings);
     }},
};

constexpr CKeloMakeMovie::MovieSize size640x480 = 0x01E00280;
constexpr CKeloMakeMovie::MovieSize size640x360 = 0x01680280;
constexpr std::int64_t one_day = 86400000;

TEST(MovieWriters, FramesSourceSpanAndShapeFollowTheSettings) {
  struct row {
    std::int64_t length;  // ms of output
    unsigned fps;
    CKeloMakeMovie::MovieSize size;
    const char* size_text;
    int frames;
    std::int64_t last_time;  // ms, rounded down
    const char* pixel_aspect;
    const char* picture_aspect;
  };
  const row rows[] = {
      {10000, 30, CKeloMakeMovie::size720x480, "720x480", 300, 9966, "8:9", "4:3"},
      {10000, 28, size640x360, "640x360", 280, 9964, "1:1", "16:9"},
      {9000, 30, size480x270, "480x270", 270, 8966, "1:1", "16:9"},
      {10000, 25, size360x270, "360x270", 250, 9960, "1:1", "4:3"},
      {2000, 7, size640x480, "640x480", 14, 1857, "1:1", "4:3"},
      {10010, 1, size360x270, "360x270", 11, 10000, "1:1", "4:3"},  // a part frame at the end
  };
  for (const writer_kind& kind : writers) {
    for (const row& r : rows) {
      SCOPED_TRACE(testing::Message() << kind.name << ": " << r.length << " ms at " << r.fps << " fps, "
                                      << r.size_text);
      kelo_test::temp_tree dir;
      fake_loop_scope loop;
      recording_sampler sampler;
      sampler.square = true;
      const std::string name = std::string("clip") + kind.suffix;
      auto settings = movie_settings(dir.path(name), r.length, r.fps, r.size);
      settings.fileType = kind.type;
      settings.sourceBaseTime = 1000;
      settings.sourceLength = Kelo::milliseconds(one_day);
      ASSERT_EQ(kind.write(sampler, settings), CKeloMakeMovie::result_done);

      EXPECT_EQ(sampler.frames_rendered, r.frames);
      ASSERT_FALSE(sampler.output_times.empty());
      EXPECT_EQ(sampler.output_times.back(), r.last_time);
      // The first frame shows the source's start, the last its end or the
      // instant one frame before it.
      EXPECT_EQ(sampler.source_times.front(), 1000);
      const double source_per_frame = double(one_day) * 1000.0 / (double(r.fps) * double(r.length));
      EXPECT_LE(sampler.source_times.back(), 1000 + one_day);
      EXPECT_GE(double(sampler.source_times.back()), 1000 + one_day - source_per_frame - 1);

      auto info = probe(dir.at(name));
      EXPECT_EQ(info["format_name"], kind.format);
      EXPECT_EQ(info["codec_name"], kind.codec);
      EXPECT_EQ(info["nb_streams"], "1") << "video only";
      EXPECT_EQ(info["pix_fmt"], "yuv420p");
      EXPECT_EQ(info["width"] + "x" + info["height"], r.size_text);
      EXPECT_EQ(info["nb_read_frames"], std::to_string(r.frames));
      EXPECT_NEAR(std::stod(info["duration"]), double(r.frames) / r.fps, kind.duration_tolerance);
      EXPECT_EQ(info["sample_aspect_ratio"], r.pixel_aspect);
      EXPECT_EQ(info["display_aspect_ratio"], r.picture_aspect);
      EXPECT_EQ(folder_entries(dir.root()), std::vector<std::string>{name});

      // Shown at its display aspect, the square is square.
      const auto [w, h] = shown_bright_box(dir.at(name));
      ASSERT_GT(h, 0);
      EXPECT_NEAR(h, settings.size >> 16 >> 1, 2);
      EXPECT_NEAR(w, h, 2) << w << "x" << h << " shown";
    }
  }
}

// The user's credit ("Copyright text") lies in every frame's bottom-right
// corner, light text on a dark box over the picture.
TEST(MovieWriters, UserCreditIsInTheFramesCorner) {
  for (const writer_kind& kind : writers) {
    SCOPED_TRACE(kind.name);
    kelo_test::temp_tree dir;
    fake_loop_scope loop;
    const std::string name = std::string("credit") + kind.suffix;
    {
      const kelo_test::user_credit_scope credit(u"出典: 東京都 洪水浸水想定区域 (c) Tokyo");
      recording_sampler sampler;  // quadrants: white at the bottom right
      auto settings = movie_settings(dir.path(name), 500, 10, size640x360);
      settings.fileType = kind.type;
      ASSERT_EQ(kind.write(sampler, settings), CKeloMakeMovie::result_done);
    }
    const int w = 640, h = 360;
    const std::string rgb =
        run("ffmpeg -v error -i " + quoted(dir.at(name)) + " -frames:v 1 -f rawvideo -pix_fmt rgb24 -");
    ASSERT_EQ(rgb.size(), std::size_t(w * h * 3));
    auto luma = [&](int x, int y) {
      const auto* p = reinterpret_cast<const unsigned char*>(rgb.data()) + (std::size_t(y) * w + x) * 3;
      return (p[0] + p[1] + p[2]) / 3;
    };
    // The box: dark along a row through the text's middle, with light
    // strokes in it; the quadrant's white above it.
    int dark = 0, light = 0;
    for (int y = h - 18; y < h - 8; ++y)
      for (int x = w - 120; x < w - 16; ++x) {
        const int v = luma(x, y);
        if (v < 80) ++dark;
        if (v > 150) ++light;
      }
    EXPECT_GT(dark, 400) << "a dark box";
    EXPECT_GT(light, 30) << "light strokes of text in it";
    EXPECT_GT(luma(w - 20, h - 80), 200) << "the picture above it";
    EXPECT_GT(luma(w / 2 + 10, h / 2 + 10), 200) << "the picture beside it";
  }
}

// The credit keeps its shape in a frame of narrow pixels: shown at its
// display aspect, a 720x480 frame (pixels 8:9) shows it as wide and as tall
// as a 640x480 frame of square pixels does.
TEST(MovieWriters, UserCreditKeepsItsShapeAtThePixelAspect) {
  for (const writer_kind& kind : writers) {
    SCOPED_TRACE(kind.name);
    kelo_test::temp_tree dir;
    fake_loop_scope loop;
    const kelo_test::user_credit_scope credit(u"出典: 東京都 洪水浸水想定区域 (c) Tokyo");
    std::pair<int, int> shown[2];
    const CKeloMakeMovie::MovieSize sizes[2] = {CKeloMakeMovie::size720x480, size640x480};
    for (int i = 0; i < 2; ++i) {
      const std::string name = "credit" + std::to_string(i) + kind.suffix;
      recording_sampler sampler;
      sampler.square = true;  // black below the square: the credit's strokes are the only light there
      auto settings = movie_settings(dir.path(name), 300, 10, sizes[i]);
      settings.fileType = kind.type;
      ASSERT_EQ(kind.write(sampler, settings), CKeloMakeMovie::result_done);
      shown[i] = shown_bright_box(dir.at(name), 480 * 3 / 4 + 8);
    }
    ASSERT_GT(shown[1].first, 100) << "the credit's text in the square frame";
    EXPECT_NEAR(shown[0].first, shown[1].first, shown[1].first * 0.03) << "widths shown";
    EXPECT_NEAR(shown[0].second, shown[1].second, 2) << "heights shown";
  }
}

}  // namespace
}  // namespace movie_writers_test

}  // namespace kelo_movie_test
