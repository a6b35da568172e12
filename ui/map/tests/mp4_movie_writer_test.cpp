// The H.264 MP4 writer, checked with ffprobe and ffmpeg as oracles: BT.709
// colour of decoded patches, the rate choices, the calls a sampler sees, and
// failures that must leave no partial file (frames, timing and shape over
// both writers: movie_writers_test.cpp).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>

#include "movie_test_support.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/movie_writers.h"
#include "ui/map/mp4_encoder.h"

namespace kelo_movie_test {

namespace mp4_movie_writer_test {
namespace {

using Kelo::CMFMakeMovieImpl;
using Kelo::CKeloMFEncodeSession;

// Runs one whole output on a writer of its own, so no writer state passes from one output to the
// next. What the tests check afterwards is in the sampler's log and in the folder.
std::int64_t write_movie(recording_sampler& sampler, const KeloMakeMovieSettings& settings) {
  CMFMakeMovieImpl writer(sampler);
  return writer.Run(settings);
}

// Decodes the first frame back to 4:2:0 and compares each quadrant's
// centre with the BT.709 limited-range values of its colour.
TEST(Mp4MovieWriter, ColoursAreBt709LimitedRangeAndRowsKeepTheirOrder) {
  kelo_test::temp_tree dir;
  fake_loop_scope loop;
  recording_sampler sampler;
  // Ends the output after three frames, where 10000 ms at 10 fps would otherwise give 100.
  sampler.last_frame = 3;
  ASSERT_EQ(write_movie(sampler, movie_settings(dir.path("c.mp4"), 10000, 10, size480x270, 3)),
            CKeloMakeMovie::result_done);
  auto info = probe(dir.at("c.mp4"));
  EXPECT_EQ(info["color_space"], "bt709");
  EXPECT_EQ(info["color_primaries"], "bt709");
  EXPECT_EQ(info["color_transfer"], "bt709");
  EXPECT_EQ(info["color_range"], "tv");

  const int w = 480, h = 270;
  const std::string yuv =
      run("ffmpeg -v error -i " + quoted(dir.at("c.mp4")) + " -frames:v 1 -f rawvideo -pix_fmt yuv420p -");
  // A full-size luma plane and two chroma planes halved both ways: 129600 + 2 * 32400 = 194400
  // bytes. The plane pointers below rely on this size, hence the ASSERT.
  ASSERT_EQ(yuv.size(), std::size_t(w * h + 2 * (w / 2) * (h / 2)));
  const auto* y_plane = reinterpret_cast<const unsigned char*>(yuv.data());
  const auto* u_plane = y_plane + w * h;
  const auto* v_plane = u_plane + (w / 2) * (h / 2);
  for (int q = 0; q < 4; ++q) {
    const rgb& c = quadrant_colours[q];
    const double r = c.r / 255.0, g = c.g / 255.0, b = c.b / 255.0;
    const double luma = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    // The divisors are 2 * (1 - 0.0722) and 2 * (1 - 0.2126), which bring the colour differences
    // to -0.5..0.5. Red, with luma 0.2126, gives about 62.6 for Y, 102.3 for Cb and 240 for Cr.
    const double ey = 16 + 219 * luma, ecb = 128 + 224 * (b - luma) / 1.8556, ecr = 128 + 224 * (r - luma) / 1.5748;
    // Quadrant centres lie far from the colour edges, where halved chroma and compression mix
    // neighbours. Quadrant 1 is read at x 360, y 67, and its chroma at 180, 33. Rows in the wrong
    // order would swap red with blue and fail here.
    const int x = (q % 2) ? 3 * w / 4 : w / 4, yy = (q / 2) ? 3 * h / 4 : h / 4;
    SCOPED_TRACE(testing::Message() << "quadrant " << q);
    EXPECT_NEAR(y_plane[yy * w + x], ey, 3);
    EXPECT_NEAR(u_plane[(yy / 2) * (w / 2) + x / 2], ecb, 3);
    EXPECT_NEAR(v_plane[(yy / 2) * (w / 2) + x / 2], ecr, 3);
  }
}

TEST(Mp4MovieWriter, RateChoicesBecomeConstantRateFactors) {
  // A lower factor means finer quantisation and a larger file, so the factors fall as the choice
  // rises.
  EXPECT_EQ(CKeloMFEncodeSession::CRFOf(1), 26);
  EXPECT_EQ(CKeloMFEncodeSession::CRFOf(2), 22);
  EXPECT_EQ(CKeloMFEncodeSession::CRFOf(3), 18);
  // A constant rate is an average: noise at 400 kbit/s takes far less than
  // the best quality spends on it.
  kelo_test::temp_tree dir;
  fake_loop_scope loop;
  // The same setting carries either a small choice number or a rate in bits per second. At 400000,
  // two seconds come to about 100000 bytes.
  for (const CKeloMakeMovie::BitRate rate : {CKeloMakeMovie::BitRate(400000), CKeloMakeMovie::BitRate(3)}) {
    recording_sampler sampler;
    sampler.noise = true;
    const std::string name = std::to_string(rate) + ".mp4";
    ASSERT_EQ(write_movie(sampler, movie_settings(dir.path(name), 2000, 10, size360x270, rate)),
              CKeloMakeMovie::result_done);
  }
  const auto constant = std::filesystem::file_size(dir.at("400000.mp4"));
  const auto quality = std::filesystem::file_size(dir.at("3.mp4"));
  EXPECT_GT(quality, 2 * constant);
}

TEST(Mp4MovieWriter, SamplerHearsEachStepInOrder) {
  // The three blocks share this folder: the last one expects to find just the movies of the first
  // two.
  kelo_test::temp_tree dir;
  {
    SCOPED_TRACE("complete");
    fake_loop_scope loop;
    recording_sampler sampler;
    // The sampler reports the end once the frame count passes 4, so a fifth frame is begun but not
    // rendered. The log keeps only the calls of the first two frames, which is why it equals the
    // fixed list.
    sampler.last_frame = 4;
    ASSERT_EQ(write_movie(sampler, movie_settings(dir.path("a.mp4"), 10000, 10)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls, complete_output_calls());
    EXPECT_EQ(fake_loop_state::messages, std::vector<unsigned>{Kelo::keloview_text::movieWriting});
    EXPECT_EQ(probe(dir.at("a.mp4"))["nb_read_frames"], "4");
  }
  {
    SCOPED_TRACE("cancel at frame 5: the frames so far make a complete file");
    // The loop answers false at its fifth call, when the fifth frame has already been written, so
    // that frame still counts. The result remains result_done; only OnCancelOutput in place of
    // OnCompleteOutput tells the difference.
    fake_loop_scope loop(5);
    recording_sampler sampler;
    ASSERT_EQ(write_movie(sampler, movie_settings(dir.path("b.mp4"), 10000, 10)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls.end()[-2], "OnCancelOutput");
    EXPECT_EQ(sampler.calls.back(), "OnEndOutput");
    auto info = probe(dir.at("b.mp4"));
    EXPECT_EQ(info["codec_name"], "h264");
    EXPECT_EQ(info["nb_read_frames"], "5");
  }
  {
    SCOPED_TRACE("a refused first frame ends the output with no movie");
    fake_loop_scope loop;
    recording_sampler sampler;
    // The refusal comes before IsOutputFinished and rendering, and is reported as a completed
    // output although no file appears.
    sampler.refuse_at_frame = 1;
    ASSERT_EQ(write_movie(sampler, movie_settings(dir.path("c.mp4"), 10000, 10)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls, (std::vector<std::string>{"OnBeginOutput", "OnBeginFrame", "OnCompleteOutput",
                                                        "OnEndOutput"}));
    EXPECT_EQ(sampler.frames_rendered, 0);
    EXPECT_FALSE(dir.exists("c.mp4"));
    EXPECT_EQ(folder_entries(dir.root()), (std::vector<std::string>{"a.mp4", "b.mp4"}));
  }
}

TEST(Mp4MovieWriter, FailuresLeaveNoPartialFileAndKeepAnExistingOne) {
  struct row {
    const char* name;
    const char* file;  // relative to the scratch folder
    // Height in the upper 16 bits, width in the lower: 0x00640064 is 100x100 and 0x010F0169 is
    // 361x271.
    std::uint32_t size;
    unsigned fps;
    std::int64_t interval;
    int failing_write;  // 0: none
  };
  const row rows[] = {
      {"missing folder", "missing/clip.mp4", size360x270, 10, 100, 0},
      {"a file where the folder should be", "plain/clip.mp4", size360x270, 10, 100, 0},
      {"size outside the table", "clip.mp4", 0x00640064, 10, 100, 0},
      {"odd size", "clip.mp4", 0x010F0169, 10, 100, 0},
      {"frame rate 0", "clip.mp4", size360x270, 0, 0, 0},
      {"frame rate 31", "clip.mp4", size360x270, 31, 32, 0},
      {"disk full at the third write", "clip.mp4", size360x270, 10, 100, 3},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    kelo_test::temp_tree dir;
    dir.file("plain", "not a folder");
    dir.file("clip.mp4", "the old movie");
    fake_loop_scope loop;
    recording_sampler sampler;
    // Noise hardly compresses, so the encoder puts out enough data to reach the third write.
    sampler.noise = true;
    // Long enough for packets to leave the encoder's look-ahead before the end.
    auto settings = movie_settings(dir.path(r.file), 8000, 10);
    // The row's values go in after movie_settings has built a valid 10 fps set, so the lengths
    // stay the same in every row.
    settings.size = r.size;
    settings.frameRate = r.fps;
    settings.frameInterval = r.interval;
    // Resets the counters for each row. With 0 the failing function is not installed, so the armed
    // value has no effect.
    failing_writes::arm(r.failing_write);
    auto previous = CKeloMFEncodeSession::SetWriteFunctionForTesting(r.failing_write ? &failing_writes::write : nullptr);
    const auto result = write_movie(sampler, settings);
    // Put back before any expectation runs, so that a failed check cannot leave the failing write
    // in place for later tests.
    CKeloMFEncodeSession::SetWriteFunctionForTesting(previous);
    EXPECT_EQ(result, CKeloMakeMovie::result_failed);
    EXPECT_EQ(sampler.calls.end()[-2], "OnFailedOutput");
    EXPECT_EQ(sampler.calls.back(), "OnEndOutput");
    EXPECT_EQ(dir.read("clip.mp4"), "the old movie");
    // The listing includes hidden names, so a leftover temporary file would fail this as well.
    EXPECT_EQ(folder_entries(dir.root()), (std::vector<std::string>{"clip.mp4", "plain"}));
    if (r.failing_write) {
      EXPECT_GT(sampler.frames_rendered, 1) << "the failure comes mid-way";
      // 8000 ms at 10 fps make 80 frames. The bound allows all of them, since rendering may run
      // ahead of the encoder's writes.
      EXPECT_LT(sampler.frames_rendered, 81);
    }
  }
}

TEST(Mp4MovieWriter, ReplacesAnExistingFileWhenDone) {
  kelo_test::temp_tree dir;
  dir.file("clip.mp4", "the old movie");
  fake_loop_scope loop;
  recording_sampler sampler;
  sampler.last_frame = 2;
  ASSERT_EQ(write_movie(sampler, movie_settings(dir.path("clip.mp4"), 1000, 10)), CKeloMakeMovie::result_done);
  // The old content is plain text with no frames to count, so a count of 2 shows that the new
  // movie took its place.
  EXPECT_EQ(probe(dir.at("clip.mp4"))["nb_read_frames"], "2");
  EXPECT_EQ(folder_entries(dir.root()), std::vector<std::string>{"clip.mp4"});
}

}  // namespace
}  // namespace mp4_movie_writer_test

}  // namespace kelo_movie_test
