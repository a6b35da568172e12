// Image series output: one file per frame, named by the sampler, in the
// format the user chose; ImageMagick reads them back as the oracle.
#include <gtest/gtest.h>

#include "movie_test_support.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/movie_writers.h"

namespace kelo_movie_test {

namespace image_series_writer_test {
namespace {

using Kelo::COutputImageImpl;

// The settings the image dialog fills: no output length, one frame a second.
KeloMakeMovieSettings image_settings(const Kelo::pathname& base, std::uint32_t fileType,
                                     CKeloMakeMovie::MovieSize size = size360x270) {
  // The output length stays unset, which makes the source step 0, so only the output time moves
  // on, by 1000 ms a frame.
  KeloMakeMovieSettings s;
  s.path = base;
  s.size = size;
  s.bitRate = 2;
  s.sourceBaseTime = 1;
  s.sourceLength = Kelo::milliseconds(1);
  s.frameRate = 1;
  s.frameInterval = 1000;
  s.fileType = fileType;
  s.skipCount = 1;
  return s;
}

std::string identify(const std::string& file) {
  return run("identify -format '%m %w %h' " + quoted(file));
}

// "#RRGGBB" of one pixel.
std::string pixel(const std::string& file, int x, int y) {
  // The crop leaves a single pixel, and -depth 8 fixes two hex digits per channel, so the colour
  // has a known length.
  const std::string text = run("convert " + quoted(file) + " -crop 1x1+" + std::to_string(x) + "+" +
                               std::to_string(y) + " -depth 8 txt:-");
  // Past the header line: "0,0: (255,0,0)  #FF0000  red".
  const auto hash = text.find('#', text.find('\n'));
  // The search starts at the first newline because the header line itself begins with '#'. Seven
  // characters are the '#' and six hex digits; output without a colour gives an empty string,
  // which equals none of the expected values.
  return hash == std::string::npos ? std::string() : text.substr(hash, 7);
}

TEST(ImageSeriesWriter, EachFrameBecomesAFileOfTheChosenFormat) {
  struct row {
    std::uint32_t type;
    const char16_t* suffix;
    const char* format;
  };
  // Any type but JPEG and PNG gives BMP.
  const row rows[] = {{CKeloMakeMovie::PNG, u".png", "PNG"},
                      {CKeloMakeMovie::JPEG, u".jpg", "JPEG"},
                      {CKeloMakeMovie::WMV, u".bmp", "BMP3"}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.format);
    kelo_test::temp_tree dir;
    fake_loop_scope loop;
    recording_sampler sampler;
    sampler.image_folder = dir.path();
    sampler.image_suffix = r.suffix;
    // Three frames at one a second fall on output times 0, 1000 and 2000 and are numbered 001 to
    // 003.
    sampler.last_frame = 3;
    COutputImageImpl writer(sampler);
    ASSERT_EQ(writer.Run(image_settings(dir.path("frame"), r.type, size480x270)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.output_times, (std::vector<std::int64_t>{0, 1000, 2000}));
    EXPECT_EQ(fake_loop_state::messages, std::vector<unsigned>{Kelo::keloview_text::imageWriting});
    const std::string ext = Kelo::to_utf8(r.suffix);
    for (int n = 1; n <= 3; ++n) {
      const std::string file = dir.at("frame_00" + std::to_string(n) + ext);
      EXPECT_EQ(identify(file), std::string(r.format) + " 480 270");
    }
    EXPECT_FALSE(dir.exists("frame_004" + ext));
    // JPEG is lossy, so exact colours can't be expected of it; only its format and size are
    // checked.
    if (r.type != CKeloMakeMovie::JPEG) {
      // The top-left patch is red and the bottom-right white: rows were not flipped.
      EXPECT_EQ(pixel(dir.at("frame_001" + ext), 10, 10), "#FF0000");
      EXPECT_EQ(pixel(dir.at("frame_001" + ext), 470, 260), "#FFFFFF");
      // Blue belongs at the bottom left: flipped rows would move it to the top left, mirrored
      // columns to the bottom right.
      EXPECT_EQ(pixel(dir.at("frame_001" + ext), 10, 260), "#0000FF");
    }
  }
}

TEST(ImageSeriesWriter, BaseSamplerEndsAfterTheFirstImage) {
  // Its IsOutputFinished with no output length stops at output time 1000.
  kelo_test::temp_tree dir;
  fake_loop_scope loop;
  recording_sampler sampler;
  sampler.image_folder = dir.path();
  COutputImageImpl writer(sampler);
  ASSERT_EQ(writer.Run(image_settings(dir.path("frame"), CKeloMakeMovie::PNG)), CKeloMakeMovie::result_done);
  EXPECT_EQ(sampler.output_times, std::vector<std::int64_t>{0});
  // With step 0 the source time stays at its base and can't pass the source span, so the output
  // time alone ends this run.
  EXPECT_EQ(writer.context().sourceStep, 0);
  EXPECT_TRUE(dir.exists("frame_001.png"));
}

// The blocks share one folder and their order matters: the size case expects no frame_001.png, so
// it must run before the cancel case, which writes that file.
TEST(ImageSeriesWriter, FailuresAndCancel) {
  kelo_test::temp_tree dir;
  {
    SCOPED_TRACE("no file name from the sampler");
    fake_loop_scope loop;
    recording_sampler sampler;
    COutputImageImpl writer(sampler);
    EXPECT_EQ(writer.Run(image_settings(dir.path("frame"), CKeloMakeMovie::PNG)), CKeloMakeMovie::result_failed);
    // One more call follows the failure notice, so it is found at the last place but one.
    EXPECT_EQ(sampler.calls.end()[-2], "OnFailedOutput");
  }
  {
    SCOPED_TRACE("a missing folder fails the first save");
    fake_loop_scope loop;
    recording_sampler sampler;
    sampler.image_folder = dir.path("missing");
    COutputImageImpl writer(sampler);
    EXPECT_EQ(writer.Run(image_settings(dir.path("frame"), CKeloMakeMovie::JPEG)), CKeloMakeMovie::result_failed);
    EXPECT_EQ(sampler.calls.end()[-2], "OnFailedOutput");
    EXPECT_FALSE(dir.exists("missing"));
  }
  {
    SCOPED_TRACE("a size outside the table");
    fake_loop_scope loop;
    recording_sampler sampler;
    sampler.image_folder = dir.path();
    COutputImageImpl writer(sampler);
    // The code holds the height in its high half and the width in its low half, so this asks for
    // 100 by 100.
    EXPECT_EQ(writer.Run(image_settings(dir.path("frame"), CKeloMakeMovie::PNG, 0x00640064)),
              CKeloMakeMovie::result_failed);
    EXPECT_FALSE(dir.exists("frame_001.png"));
  }
  {
    SCOPED_TRACE("cancel after the second image keeps both");
    fake_loop_scope loop(2);
    recording_sampler sampler;
    sampler.image_folder = dir.path();
    // The limit of five lies beyond the cancel after two, so a missing third file can only come
    // from the cancel.
    sampler.last_frame = 5;
    COutputImageImpl writer(sampler);
    // A cancelled run still returns result_done; only OnCancelOutput tells it from a finished one.
    EXPECT_EQ(writer.Run(image_settings(dir.path("frame"), CKeloMakeMovie::PNG)), CKeloMakeMovie::result_done);
    EXPECT_EQ(sampler.calls.end()[-2], "OnCancelOutput");
    EXPECT_TRUE(dir.exists("frame_002.png"));
    EXPECT_FALSE(dir.exists("frame_003.png"));
  }
}

}  // namespace
}  // namespace image_series_writer_test

}  // namespace kelo_movie_test
