// The WMV writer's encoder thread under ThreadSanitizer: frames cross from
// the rendering (UI) thread to the encoder thread through the adapter while
// the next one is drawn, the encoder writes a real wmv2 file, and a cancel,
// an encoder failure and a frame request that times out each end both
// threads cleanly. This program is built with -fsanitize=thread; any report
// fails the test.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/foundation/tests/temp_tree.h"
#include "ui/map/av_output_file.h"
#include "ui/map/av_video_encoder.h"
#include "ui/map/movie_encoder_pipeline.h"
#include "ui/map/wmv_encoder.h"

namespace movie_pipeline_tsan_test {

namespace {

using Kelo::movie_encoder_pipeline;

constexpr int width = 160, height = 120;

// Draws a frame per output time; stops after `frames` frames or cancels
// once `cancel_after` frames went out.
class drawing_side final : public movie_encoder_pipeline::ui_side {
 public:
  int frames = 20;
  int cancel_after = 0;
  int drawn = 0;
  int pumps = 0;
  int served = 0;
  std::vector<std::uint8_t> pixels = std::vector<std::uint8_t>(std::size_t(width) * height * 4);

  bool render(std::int64_t outputTime) override {
    if (drawn >= frames) return false;
    ++drawn;
    std::memset(pixels.data(), int(outputTime & 0xFF), pixels.size());
    return true;
  }
  const std::uint8_t* picture() const override { return pixels.data(); }
  bool pump() override {
    ++pumps;
    return !(cancel_after && drawn >= cancel_after + 1);
  }
};

std::string probe_frames(const std::string& file) {
  std::string out;
  if (FILE* p = ::popen(("ffprobe -v error -count_frames -show_entries stream=codec_name,nb_read_frames -of csv=p=0 '" +
                         file + "' 2>/dev/null").c_str(), "r")) {
    char buffer[256];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    ::pclose(p);
  }
  return out;
}

struct wmv_target {
  Kelo::av::video_encoder encoder;
  Kelo::av::output_file file;
  wmv_target(const std::string& path)
      : encoder(Kelo::WMVEncoderSetup({width, height, 4, 0}, 10)),
        file(Kelo::pathname(Kelo::from_utf8(path.c_str())), "asf") {
    encoder.attach(file);
    file.write_header();
  }
  movie_encoder_pipeline::encode_function encode() {
    return [this](const std::uint8_t* frame, std::int64_t time) { encoder.write_bgra_bottom_up(frame, time, 100); };
  }
  void finish() {
    encoder.flush();
    file.finalize();
  }
};

TEST(MoviePipelineTsan, FramesCrossToTheEncoderThread) {
  kelo_test::temp_tree dir;
  const std::string path = dir.at("a.wmv");
  wmv_target target(path);
  drawing_side ui;
  movie_encoder_pipeline pipeline(ui, ui.pixels.size(), 10, 0, target.encode());
  EXPECT_EQ(pipeline.run(), movie_encoder_pipeline::ended);
  EXPECT_EQ(pipeline.frames_encoded(), 20);
  target.finish();
  EXPECT_EQ(probe_frames(path), "wmv2,20\n");
}

TEST(MoviePipelineTsan, CancelFailureAndTimeOutEndBothThreads) {
  {
    SCOPED_TRACE("cancel");
    kelo_test::temp_tree dir;
    wmv_target target(dir.at("b.wmv"));
    drawing_side ui;
    ui.cancel_after = 5;
    movie_encoder_pipeline pipeline(ui, ui.pixels.size(), 10, 0, target.encode());
    EXPECT_EQ(pipeline.run(), movie_encoder_pipeline::cancelled);
    EXPECT_GE(pipeline.frames_encoded(), 5);
    EXPECT_LE(pipeline.frames_encoded(), 6);
  }
  {
    SCOPED_TRACE("the encoder fails at the third frame");
    drawing_side ui;
    int calls = 0;
    movie_encoder_pipeline pipeline(ui, ui.pixels.size(), 10, 0, [&calls](const std::uint8_t*, std::int64_t) {
      if (++calls == 3) throw Kelo::movie_error("injected");
    });
    EXPECT_EQ(pipeline.run(), movie_encoder_pipeline::failed);
    EXPECT_EQ(pipeline.error(), "injected");
    EXPECT_EQ(pipeline.frames_encoded(), 2);
  }
  {
    SCOPED_TRACE("no frame is served in time");
    drawing_side ui;
    movie_encoder_pipeline pipeline(ui, ui.pixels.size(), 10, 0, [](const std::uint8_t*, std::int64_t) {});
    pipeline.SetWaitForTesting([](std::condition_variable&, std::unique_lock<std::mutex>&) { return true; });
    EXPECT_EQ(pipeline.run(), movie_encoder_pipeline::timed_out);
    EXPECT_EQ(pipeline.frames_encoded(), 0);
  }
}

}  // namespace

}  // namespace movie_pipeline_tsan_test
