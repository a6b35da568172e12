// Video file playback without a window: durations in milliseconds and
// frames, seeks by time and frame, the state table, events, still-image
// colours at known frames, the fitting of the picture, and files that are
// not playable. The fixtures are made at test time: by the ffmpeg program
// (each second a different grey) and by the movie writers.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "movie_test_support.h"
#include "ui/map/movie_writers.h"
#include "ui/map/video_file_reader.h"
#include "ui/map/video_player.h"

namespace kelo_movie_test {

namespace video_player_test {
namespace {

using Kelo::CKeloDXShowSimplePlay;
using player = CKeloDXShowSimplePlay;

// 10 s at 10 frames a second, 64x48, made by the ffmpeg program; each
// second has a grey of its own.
const std::string& grey_clip() {
  // The clip is made once, on first use, and shared by the tests below. dir is declared before
  // path because the initialiser of path writes into that folder, and being static it keeps the
  // file until the program ends.
  static kelo_test::temp_tree dir;
  static const std::string path = [] {
    const std::string p = dir.at("grey.avi");
    // geq sets the luma from the time rounded down to whole seconds: 16 in second 0, 116 in second
    // 5 and 196 in second 9. Chroma 128 adds no colour, so red, green and blue come out nearly
    // equal.
    run("ffmpeg -v error -y -f lavfi -i \"color=c=black:s=64x48:r=10:d=10,format=yuv444p,geq=lum='16+20*floor(T)':"
        "cb=128:cr=128\" -c:v mjpeg -q:v 2 -pix_fmt yuvj444p " + quoted(p));
    return p;
  }();
  return path;
}

// The grey of a second as the ffmpeg program decodes the clip to RGB.
int grey_of_second(int s) {
  // The whole clip is decoded once and kept as packed RGB, 64 * 48 * 3 = 9216 bytes a frame.
  static const std::string rgb = run("ffmpeg -v error -i " + quoted(grey_clip()) + " -f rawvideo -pix_fmt rgb24 -");
  // First frame of the second (ten frames a second), then row 24, column 32, then 1 for the green
  // byte. For s = 1 that is 92160 + 4704 + 1 = 96865.
  const std::size_t at = std::size_t(10 * s) * 64 * 48 * 3 + (24 * 64 + 32) * 3 + 1;
  // If the decode gave too few bytes, -1000 is far from any grey and from the -1 of grey_now, so a
  // comparison fails instead of matching by chance.
  return at < rgb.size() ? static_cast<unsigned char>(rgb[at]) : -1000;
}

// Widens char by char, which is right for ASCII paths only.
std::u16string u16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// The colour of a still image's pixel (x, y from the top).
rgb pixel_of(const Kelo::image_buffer& image, int x, int y) {
  // Rows are stored bottom up and pixels as blue, green, red. In a picture 48 high, y = 24 from
  // the top is stored row 23. Rows are stepped by scanline_bytes, which may include padding, not
  // by width * 3.
  const int h = image.height();
  const unsigned char* p = image.pixels() + std::size_t(h - 1 - y) * image.scanline_bytes() + std::size_t(x) * 3;
  return {p[2], p[1], p[0]};
}

// Reads the green of the pixel that grey_of_second reads too, so the two can be compared directly;
// -1 means the player gave no image.
int grey_now(player& p) {
  Kelo::image_buffer image;
  if (!p.get_still_image(image)) return -1;
  return pixel_of(image, 32, 24).g;
}

TEST(VideoPlayer, DurationsInMillisecondsAndFrames) {
  kelo_test::temp_tree dir;
  {
    fake_loop_scope loop;
    recording_sampler sampler;
    Kelo::CMFMakeMovieImpl mp4(sampler);
    ASSERT_EQ(mp4.Run(movie_settings(dir.path("w.mp4"), 2000, 10)), CKeloMakeMovie::result_done);
    recording_sampler sampler2;
    Kelo::CDXShowMakeMovieImpl wmv(sampler2);
    auto s = movie_settings(dir.path("w.wmv"), 2000, 10);
    ASSERT_EQ(wmv.Run(s), CKeloMakeMovie::result_done);
  }
  struct row {
    std::string file;
    std::int64_t ms, frames;
    int width, height;
  };
  // The total time runs to the end of the last frame, not to its start: 20 frames of 100 ms give
  // 2000, although the last one begins at 1900.
  const row rows[] = {
      {grey_clip(), 10000, 100, 64, 48},
      {dir.at("w.mp4"), 2000, 20, 360, 270},  // frames at 0, 100, ..., 1900
      {dir.at("w.wmv"), 2000, 20, 360, 270},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    player p;
    EXPECT_EQ(p.get_total_time(), 0) << "nothing rendered";
    ASSERT_TRUE(p.render_file(u16(r.file).c_str()));
    EXPECT_TRUE(p.is_supported_time());
    EXPECT_TRUE(p.is_supported_frame());
    EXPECT_EQ(p.get_total_time(), r.ms);
    EXPECT_EQ(p.get_total_frame(), r.frames);
    kwin::SIZE size;
    ASSERT_TRUE(p.get_video_size(size));
    EXPECT_EQ(size, (kwin::SIZE{r.width, r.height}));
    // Rendering alone does not start playback.
    EXPECT_EQ(p.state(), player::state_stopped);
  }
}

TEST(VideoPlayer, SeeksByTimeAndFrameShowTheFrameThere) {
  player p;
  ASSERT_TRUE(p.render_file(u16(grey_clip()).c_str()));
  EXPECT_EQ(grey_now(p), -1) << "still images are off";
  ASSERT_TRUE(p.enable_still_image(true));
  EXPECT_TRUE(p.is_enable_still_image());
  // The seconds are told apart by their greys.
  for (int second = 0; second < 9; ++second) ASSERT_GT(grey_of_second(second + 1), grey_of_second(second) + 10);
  // No seek has been made yet, so this is the first frame, available as soon as still images are
  // on.
  EXPECT_NEAR(grey_now(p), grey_of_second(0), 2);
  struct step {
    const char* what;
    bool frame;
    std::int64_t value;
    int type;
    int second;
  };
  // The steps share one player and must stay in this order, since a relative seek starts where the
  // step before ended: 5000, 4000, then 6500 ms, and frame 73, then 53. Frames 9 and 10 lie at 900
  // and 1000 ms, on either side of a change of grey.
  const step steps[] = {
      {"5000 ms absolute", false, 5000, player::seek_absolute, 5},
      {"1000 ms back", false, -1000, player::seek_relative, 4},
      {"2500 ms on", false, 2500, player::seek_relative, 6},
      {"frame 73", true, 73, player::seek_absolute, 7},
      {"20 frames back: frame 53", true, -20, player::seek_relative, 5},
      {"frame 9, the last of second 0", true, 9, player::seek_absolute, 0},
      {"frame 10, the first of second 1", true, 10, player::seek_absolute, 1},
      {"beyond the end: the last frame", false, 60000, player::seek_absolute, 9},
      {"before the start: the first frame", false, -5000, player::seek_absolute, 0},
  };
  for (const step& s : steps) {
    SCOPED_TRACE(s.what);
    // Seeks outside the clip must also return true: they are clamped to the first or last frame,
    // not refused.
    ASSERT_TRUE(s.frame ? p.seek_frame(s.value, s.type) : p.seek_time(s.value, s.type));
    // A tolerance of 2 absorbs decoder rounding, yet stays well under the gap of more than 10
    // between neighbouring seconds checked above.
    EXPECT_NEAR(grey_now(p), grey_of_second(s.second), 2);
  }
}

TEST(VideoPlayer, StateTableAndEvents) {
  player p;
  // Nothing rendered: every operation is refused.
  EXPECT_EQ(p.state(), player::state_none);
  EXPECT_FALSE(p.play());
  EXPECT_FALSE(p.pause());
  EXPECT_FALSE(p.stop());
  EXPECT_FALSE(p.seek_time(0, player::seek_absolute));
  EXPECT_FALSE(p.seek_frame(0, player::seek_absolute));
  EXPECT_FALSE(p.wait_for_paused(0));
  EXPECT_EQ(p.get_total_frame(), 0);

  ASSERT_TRUE(p.render_file(u16(grey_clip()).c_str()));
  struct row {
    const char* op;
    bool result;
    player::state_type after;
  };
  // Each row starts from the state the row before left. Play is accepted when stopped or paused,
  // pause only when running, stop when running or paused; a refused call leaves the state as it
  // was.
  const row table[] = {
      {"stop", false, player::state_stopped},  {"pause", false, player::state_stopped},
      {"play", true, player::state_running},   {"play", false, player::state_running},
      {"pause", true, player::state_paused},   {"pause", false, player::state_paused},
      {"play", true, player::state_running},   {"stop", true, player::state_stopped},
      {"play", true, player::state_running},   {"pause", true, player::state_paused},
      {"stop", true, player::state_stopped},
  };
  // Counts only the accepted pauses, two in this table, because a refused pause must not post an
  // event.
  int pauses = 0;
  for (const row& r : table) {
    SCOPED_TRACE(r.op);
    const std::string op = r.op;
    const bool result = op == "play" ? p.play() : op == "pause" ? p.pause() : p.stop();
    EXPECT_EQ(result, r.result);
    EXPECT_EQ(p.state(), r.after);
    if (op == "pause" && result) ++pauses;
  }
  // Each completed pause left one EC_PAUSED.
  for (int i = 0; i < pauses; ++i) EXPECT_TRUE(p.wait_for_paused(0));
  // With a timeout of 0 the wait only looks at what is queued. Finding nothing here shows that the
  // refused pauses, the plays and the stops left no EC_PAUSED behind.
  EXPECT_FALSE(p.wait_for_paused(0));

  // Near the end, playing reaches EC_COMPLETE; other events are read over.
  ASSERT_TRUE(p.seek_time(9800, player::seek_absolute));
  // Play, pause, play puts an EC_PAUSED in the queue ahead of EC_COMPLETE, so the wait below has
  // to pass over an event it was not asked for.
  ASSERT_TRUE(p.play());
  ASSERT_TRUE(p.pause());
  ASSERT_TRUE(p.play());
  // From 9800 ms only 200 ms are left to play; the 3000 ms are room for a slow machine.
  EXPECT_TRUE(p.wait_for_eventcode(player::EC_COMPLETE, 3000));
  // Reaching the end does not stop the player: it stays running until pause or stop is called,
  // which is why the pause below is accepted.
  EXPECT_EQ(p.state(), player::state_running);
  ASSERT_TRUE(p.enable_still_image(true));
  EXPECT_NEAR(grey_now(p), grey_of_second(9), 2) << "the last frame stays";
  // notify_handle drains what is left.
  ASSERT_TRUE(p.pause());
  // The pause just made queued one EC_PAUSED; after notify_handle the wait must find none.
  EXPECT_EQ(p.notify_handle(0, 0), 0);
  EXPECT_FALSE(p.wait_for_paused(0));
}

TEST(VideoPlayer, PlayingAdvancesWithTheClock) {
  player p;
  ASSERT_TRUE(p.render_file(u16(grey_clip()).c_str()));
  ASSERT_TRUE(p.enable_still_image(true));
  // 100 ms before the grey changes, so 300 ms of playing leads well into second 3.
  ASSERT_TRUE(p.seek_time(2900, player::seek_absolute));
  // Taken before play, while elapsed is read after the picture was fetched. The measured time is
  // therefore at least as long as the playing time, and makes a sound upper limit for the second
  // shown.
  const auto started = std::chrono::steady_clock::now();
  ASSERT_TRUE(p.play());
  // 300 ms later the picture is the one of second 3; on a loaded machine the
  // wait may take longer, and the picture may then be of a later second, but
  // never of one the clock has not reached.
  EXPECT_FALSE(p.wait_for_eventcode(player::EC_COMPLETE, 300));
  const int grey = grey_now(p);
  const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // With 0.31 s elapsed, 2.9 + 0.31 gives second 3; a delay of 1.5 s gives 4.4 and allows seconds
  // 3 and 4. The clip has no second after 9.
  const int last = std::min(9, int(2.9 + elapsed));
  bool matched = false;
  for (int s = 3; s <= last && !matched; ++s) matched = std::abs(grey - grey_of_second(s)) <= 2;
  EXPECT_TRUE(matched) << "grey " << grey << " after " << elapsed << " s; second 3 has " << grey_of_second(3);
}

TEST(VideoPlayer, PictureIsFittedWithItsAspectAndCentred) {
  struct row {
    kwin::SIZE area, video;
    kwin::RECT expected;
  };
  // The picture is scaled to the tighter side, and sizes and offsets round down. For 640x480 in
  // 800x400 the height 400 decides: the width is 533, the left edge (800 - 533) / 2 = 133 and the
  // right edge 666. An area or video without width gives an empty rectangle.
  const row rows[] = {
      {{800, 400}, {640, 480}, {133, 0, 666, 400}},
      {{640, 480}, {640, 480}, {0, 0, 640, 480}},
      {{400, 800}, {640, 360}, {0, 287, 400, 512}},
      {{321, 241}, {1920, 1080}, {0, 30, 321, 210}},
      {{0, 100}, {640, 480}, {0, 0, 0, 0}},
      {{100, 100}, {0, 480}, {0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.video.cx << "x" << r.video.cy << " in " << r.area.cx << "x" << r.area.cy);
    EXPECT_EQ(player::FitVideo(r.area, r.video), r.expected);
  }
}

TEST(VideoPlayer, QuadrantColoursOfAWrittenMovieComeBack) {
  kelo_test::temp_tree dir;
  fake_loop_scope loop;
  recording_sampler sampler;
  sampler.last_frame = 5;
  Kelo::CDXShowMakeMovieImpl writer(sampler);
  // Rate choice 3 is the finest quantiser of the writer, which helps keep the colours within the
  // tolerance of 8 used below.
  ASSERT_EQ(writer.Run(movie_settings(dir.path("q.wmv"), 2000, 10, size480x270, 3)), CKeloMakeMovie::result_done);
  player p;
  ASSERT_TRUE(p.render_file(u16(dir.at("q.wmv")).c_str()));
  ASSERT_TRUE(p.enable_still_image(true));
  ASSERT_TRUE(p.seek_frame(3, player::seek_absolute));
  Kelo::image_buffer image;
  ASSERT_TRUE(p.get_still_image(image));
  ASSERT_EQ(image.width(), 480);
  ASSERT_EQ(image.height(), 270);
  for (int q = 0; q < 4; ++q) {
    SCOPED_TRACE(testing::Message() << "quadrant " << q);
    // The middle of each quadrant, away from the borders where coding blends neighbouring colours.
    // q runs left to right, then down: q = 2 is the lower left, at (120, 202).
    const rgb c = pixel_of(image, (q % 2) ? 360 : 120, (q / 2) ? 202 : 67);
    EXPECT_NEAR(c.r, quadrant_colours[q].r, 8);
    EXPECT_NEAR(c.g, quadrant_colours[q].g, 8);
    EXPECT_NEAR(c.b, quadrant_colours[q].b, 8);
  }
}

TEST(VideoPlayer, UnplayableFilesAreRefusedWithTheirName) {
  kelo_test::temp_tree dir;
  dir.file("text.avi", "this is not a video at all\n");
  dir.file("empty.mp4", "");
  // A valid header with no frame after it.
  dir.file("none.y4m", "YUV4MPEG2 W64 H48 F10:1 Ip A1:1 C420jpeg\n");
  // The header alone announces 9000x9000, so the size limit must act before the missing picture
  // data matters.
  dir.file("huge.y4m", "YUV4MPEG2 W9000 H9000 F10:1 Ip A1:1 C420jpeg\nFRAME\n" + std::string(1000, '\x80'));
  run("ffmpeg -v error -y -f lavfi -i sine=d=1 " + quoted(dir.at("sound.wav")));
  {
    fake_loop_scope loop;
    recording_sampler sampler;
    Kelo::CMFMakeMovieImpl mp4(sampler);
    ASSERT_EQ(mp4.Run(movie_settings(dir.path("whole.mp4"), 2000, 10)), CKeloMakeMovie::result_done);
    const auto size = std::filesystem::file_size(dir.at("whole.mp4"));
    std::filesystem::copy_file(dir.at("whole.mp4"), dir.at("cut.mp4"));
    // Half of a movie that was written whole; an MP4 cut like this must be refused, not played in
    // part.
    std::filesystem::resize_file(dir.at("cut.mp4"), size / 2);
  }
  // reason is a piece of the expected error text. An empty one is found in any string, so those
  // rows check only that the error names the file.
  struct row {
    const char* file;
    const char* reason;
  };
  const row rows[] = {
      {"text.avi", ""},
      {"empty.mp4", ""},
      {"missing.mp4", "cannot open the file"},
      {"sound.wav", "no video stream"},
      {"none.y4m", ""},
      {"huge.y4m", "larger than 8192 pixels"},
      {"cut.mp4", ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.file);
    Kelo::video_file_reader reader;
    // The reader is tried directly first, because it carries the error text; the player is then
    // checked for its state.
    EXPECT_FALSE(reader.open(dir.path(r.file)));
    EXPECT_NE(reader.error().find(dir.at(r.file)), std::string::npos) << reader.error();
    EXPECT_NE(reader.error().find(r.reason), std::string::npos) << reader.error();
    player p;
    EXPECT_FALSE(p.render_file(u16(dir.at(r.file)).c_str()));
    // A refused file leaves the player as if nothing had been rendered.
    EXPECT_EQ(p.state(), player::state_none);
    EXPECT_EQ(p.get_total_time(), 0);
    EXPECT_FALSE(p.play());
  }
}

TEST(VideoPlayer, ATruncatedAsfFilePlaysWhatItHas) {
  kelo_test::temp_tree dir;
  fake_loop_scope loop;
  recording_sampler sampler;
  // Noise compresses badly, which gives the file many bytes per frame.
  sampler.noise = true;
  Kelo::CDXShowMakeMovieImpl writer(sampler);
  ASSERT_EQ(writer.Run(movie_settings(dir.path("w.wmv"), 3000, 10, size360x270, 3)), CKeloMakeMovie::result_done);
  std::filesystem::resize_file(dir.at("w.wmv"), std::filesystem::file_size(dir.at("w.wmv")) / 2);
  player p;
  // Whether the header survives decides; either way nothing may crash or hang.
  if (!p.render_file(u16(dir.at("w.wmv")).c_str())) return;
  ASSERT_TRUE(p.enable_still_image(true));
  // The times go forward into the part that was cut off and then back again; each seek must still
  // succeed and leave a picture to fetch.
  for (std::int64_t ms : {0, 1500, 2900, 500}) {
    EXPECT_TRUE(p.seek_time(ms, player::seek_absolute));
    Kelo::image_buffer image;
    EXPECT_TRUE(p.get_still_image(image));
  }
  // Playing from close to the reported end must still come to EC_COMPLETE, even if the data runs
  // out earlier.
  ASSERT_TRUE(p.seek_time(p.get_total_time() - 100, player::seek_absolute));
  ASSERT_TRUE(p.play());
  EXPECT_TRUE(p.wait_for_eventcode(player::EC_COMPLETE, 5000));
}

}  // namespace
}  // namespace video_player_test

}  // namespace kelo_movie_test
