// The WMV writer with its encoder thread, checked with ffprobe as the
// oracle (frames, timing and shape over both writers: movie_writers_test.cpp):
// the rate choices, the calls a sampler sees, a cancel that keeps a valid
// file, and failures (an encoder error, a frame nobody serves) that end the output
// with a failure and leave no file.
#include <gtest/gtest.h>

#include <filesystem>

#include "movie_test_support.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/av_output_file.h"
#include "ui/map/movie_writers.h"
#include "ui/map/wmv_encoder.h"

namespace kelo_movie_test {

namespace wmv_movie_writer_test {
namespace {

using Kelo::CDXShowMakeMovieImpl;

std::int64_t write_wmv(recording_sampler& sampler, const KeloMakeMovieSettings& settings) {
  CDXShowMakeMovieImpl writer(sampler);
  return writer.Run(settings);
}

KeloMakeMovieSettings wmv_settings(const Kelo::pathname& path, std::int64_t length, unsigned fps,
                                   CKeloMakeMovie::MovieSize size = size360x270, CKeloMakeMovie::BitRate rate = 2) {
  auto s = movie_settings(path, length, fps, size, rate);
  s.fileType = CKeloMakeMovie::WMV;
  return s;
}

TEST(WmvMovieWriter, RateChoicesBecomeQuantisersOrTheBitRate) {
  struct row {
    CKeloMakeMovie::BitRate rate;
    int quantiser;
    std::uint32_t bitRate;
  };
  const row rows[] = {{1, 6, 0}, {2, 4, 0}, {3, 2, 0}, {4000000, 0, 4000000}, {400000, 0, 400000}};
  for (const row& r : rows) {
    KeloMakeMovieSettings s;
    s.size = 0x01E00280;
    s.bitRate = r.rate;
    const auto config = Kelo::ConfigureWMEncoder(s);
    EXPECT_EQ(config.quantiser, r.quantiser) << r.rate;
    EXPECT_EQ(config.bitRate, r.bitRate) << r.rate;
    EXPECT_EQ(config.width, 640);
    EXPECT_EQ(config.height, 480);
  }
  // Rows of a bitmap are padded to 4 bytes.
  EXPECT_EQ(Kelo::BitmapImageSize(640, 480, 24), 480u * 1920u);
  EXPECT_EQ(Kelo::BitmapImageSize(361, 2, 24), 2u * 1084u);
  EXPECT_EQ(Kelo::BitmapImageSize(3, 1, 16), 8u);

  // A finer quantiser spends more bytes; a constant rate keeps to its rate.
  kelo_test::temp_tree dir;
  fake_loop_scope loop;
  for (const CKeloMakeMovie::BitRate rate : {1u, 2u, 3u, 4000000u, 8000000u}) {
    recording_sampler sampler;
    sampler.noise = true;
    ASSERT_EQ(write_wmv(sampler, wmv_settings(dir.path(std::to_string(rate) + ".wmv"), 4000, 10, size360x270, rate)),
              CKeloMakeMovie::result_done);
  }
  const auto size = [&dir](const char* name) { return double(std::filesystem::file_size(dir.at(name))); };
  EXPECT_GT(size("2.wmv"), size("1.wmv") * 1.2);
  EXPECT_GT(size("3.wmv"), size("2.wmv") * 1.2);
  // 4.1 s of noise at 4 and 8 Mbit/s, with room for the rate control and
  // the container (noise needs more than lower rates give at any quantiser).
  EXPECT_NEAR(size("4000000.wmv"), 4.1 * 4000000 / 8, 4.1 * 4000000 / 8 * 0.25);
  EXPECT_NEAR(size("8000000.wmv"), 4.1 * 8000000 / 8, 4.1 * 8000000 / 8 * 0.25);
}

TEST(WmvMovieWriter, SamplerHearsEachStepAndCancelKeepsAValidFile) {
  kelo_test::temp_tree dir;
  {
    SCOPED_TRACE("complete");
    fake_loop_scope loop;
    recording_sampler sampler;
    sampler.last_frame = 4;
    ASSERT_EQ(write_wmv(sampler, wmv_settings(dir.path("a.wmv"), 10000, 10)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls, complete_output_calls());
    EXPECT_EQ(fake_loop_state::messages, std::vector<unsigned>{Kelo::keloview_text::movieWriting});
    EXPECT_EQ(probe(dir.at("a.wmv"))["nb_read_frames"], "4");
  }
  {
    SCOPED_TRACE("cancel once the sixth frame (position 0.05) is drawn");
    fake_loop_scope loop(0, 0.05);
    recording_sampler sampler;
    ASSERT_EQ(write_wmv(sampler, wmv_settings(dir.path("b.wmv"), 10000, 10)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls.end()[-2], "OnCancelOutput");
    EXPECT_EQ(sampler.calls.back(), "OnEndOutput");
    auto info = probe(dir.at("b.wmv"));
    EXPECT_EQ(info["codec_name"], "wmv2");
    // The sixth frame is in the file when the encoder took it before the
    // cancel reached the adapter.
    EXPECT_TRUE(info["nb_read_frames"] == "5" || info["nb_read_frames"] == "6") << info["nb_read_frames"];
    EXPECT_EQ(sampler.frames_rendered, 6);
  }
  {
    SCOPED_TRACE("a refused first frame ends the output with no movie");
    fake_loop_scope loop;
    recording_sampler sampler;
    sampler.refuse_at_frame = 1;
    ASSERT_EQ(write_wmv(sampler, wmv_settings(dir.path("c.wmv"), 10000, 10)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls, (std::vector<std::string>{"OnBeginOutput", "OnBeginFrame", "OnCompleteOutput",
                                                        "OnEndOutput"}));
    EXPECT_EQ(folder_entries(dir.root()), (std::vector<std::string>{"a.wmv", "b.wmv"}));
  }
}

// The streaming side stopping is a failure, not a success: an encoder
// error or a frame request that times out ends the output with false,
// and neither a partial file nor a temporary one stays; an existing file
// is kept.
TEST(WmvMovieWriter, EncoderFailureOrTimeOutFailsAndLeavesNoFile) {
  struct row {
    const char* name;
    const char* file;
    int failing_write;   // 0: none
    int timeout_at;      // the n-th frame request times out; 0: none
    std::uint32_t size;
  };
  const row rows[] = {
      {"disk full mid-way", "clip.wmv", 4, 0, size360x270},
      {"the fourth frame is not served in time", "clip.wmv", 0, 4, size360x270},
      {"the first frame is not served in time", "clip.wmv", 0, 1, size360x270},
      {"missing folder", "missing/clip.wmv", 0, 0, size360x270},
      {"a file where the folder should be", "plain/clip.wmv", 0, 0, size360x270},
      {"size outside the table", "clip.wmv", 0, 0, 0x00640064},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kelo_test::temp_tree dir;
    dir.file("plain", "not a folder");
    dir.file("clip.wmv", "the old movie");
    fake_loop_scope loop;
    recording_sampler sampler;
    sampler.noise = true;
    auto settings = wmv_settings(dir.path(r.file), 8000, 10, r.size, 3);
    failing_writes::arm(r.failing_write);
    auto previous = Kelo::av::output_file::SetWriteFunctionForTesting(r.failing_write ? &failing_writes::write : nullptr);
    int requests = 0;
    if (r.timeout_at)
      CDXShowMakeMovieImpl::SetWaitForTesting([&](std::condition_variable& cv, std::unique_lock<std::mutex>& lock) {
        // The request before the failing one waits for real.
        if (++requests < r.timeout_at) {
          cv.wait(lock);
          return false;
        }
        return true;
      });
    const auto result = write_wmv(sampler, settings);
    CDXShowMakeMovieImpl::SetWaitForTesting(nullptr);
    Kelo::av::output_file::SetWriteFunctionForTesting(previous);
    EXPECT_EQ(result, CKeloMakeMovie::result_failed);
    ASSERT_GE(sampler.calls.size(), 2u);
    EXPECT_EQ(sampler.calls.end()[-2], "OnFailedOutput");
    EXPECT_EQ(sampler.calls.back(), "OnEndOutput");
    EXPECT_EQ(dir.read("clip.wmv"), "the old movie");
    EXPECT_EQ(folder_entries(dir.root()), (std::vector<std::string>{"clip.wmv", "plain"}));
    if (r.failing_write) {
      EXPECT_GT(sampler.frames_rendered, 1) << "the failure comes mid-way";
    }
    if (r.timeout_at > 1) {
      EXPECT_GE(sampler.frames_rendered, r.timeout_at - 1);
    }
  }
}

}  // namespace
}  // namespace wmv_movie_writer_test

}  // namespace kelo_movie_test
