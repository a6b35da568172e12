// The catalogue of frame sizes, bit rates and file types, the render
// context's source step and the base sampler's answers.
#include <gtest/gtest.h>

#include "kernel/foundation/message_box.h"
#include "movie_test_support.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/make_movie.h"

namespace kelo_movie_test {

namespace make_movie_catalogue_test {
namespace {

TEST(MakeMovieCatalogue, SizesRatesAndTypes) {
  // A size code is the height in the high 16 bits and the width in the low 16: 0x0438 is 1080 and
  // 0x0780 is 1920.
  EXPECT_EQ(CKeloMakeMovie::GetSize(0x04380780).cx, 1920);
  EXPECT_EQ(CKeloMakeMovie::GetSize(0x04380780).cy, 1080);
  int sizes = 0;
  const auto* sizeRows = static_cast<const Kelo::KeloPropertyLabelText*>(CKeloMakeMovie::MovieSizeLabels()->labels);
  // A null text ends this table, while the bit rate table below ends with id -1; a new row must go
  // before the end mark.
  for (; sizeRows[sizes].text; ++sizes) EXPECT_TRUE(CKeloMakeMovie::IsValidSize(sizeRows[sizes].value));
  EXPECT_EQ(sizes, 9);
  EXPECT_EQ(CKeloMakeMovie::MovieSizeLabels()->kind, 2);
  // Well-formed codes are refused too when they are not in the table: 0x02D00501 is 1281 by 720
  // and 0x00640064 is 100 by 100.
  for (std::uint32_t bad : {0u, 0x02D00501u, 0x00640064u}) EXPECT_FALSE(CKeloMakeMovie::IsValidSize(bad));

  const auto* rateRows = static_cast<const Kelo::KeloPropertyLabelId*>(CKeloMakeMovie::MovieBitrateLabels()->labels);
  int rates = 0;
  for (; rateRows[rates].id != -1; ++rates) {
    EXPECT_TRUE(CKeloMakeMovie::IsValidBitRate(std::uint32_t(rateRows[rates].value)));
    // The first three ids run backwards, 272, 271, 270; from row 3 on they rise with the row, 273
    // up to 282 for the thirteenth.
    EXPECT_EQ(rateRows[rates].id, rates == 0 ? 272 : rates == 1 ? 271 : rates == 2 ? 270 : 270 + rates);
  }
  EXPECT_EQ(rates, 13);
  for (std::uint32_t bad : {0u, 4u, 2000000u}) EXPECT_FALSE(CKeloMakeMovie::IsValidBitRate(bad));

  struct rate_row {
    std::uint32_t rate;
    bool vbr;
    int quality;
    std::uint32_t average;
  };
  // Rates 1 to 3 are quality codes, and their average is the quality times 100000, so 85 gives
  // 8500000. A plain rate is its own average and reports quality 100.
  for (const rate_row& r : {rate_row{1, true, 70, 7000000}, rate_row{2, true, 85, 8500000},
                            rate_row{3, true, 100, 10000000}, rate_row{5000000, false, 100, 5000000}}) {
    EXPECT_EQ(CKeloMakeMovie::IsVBR(r.rate), r.vbr) << r.rate;
    EXPECT_EQ(CKeloMakeMovie::VBRQuality(r.rate), r.quality) << r.rate;
    EXPECT_EQ(CKeloMakeMovie::AverageBitRate(r.rate, 0), r.average) << r.rate;
  }

  EXPECT_EQ(std::u16string(CKeloMakeMovie::FileTypeSuffix(0)), u".jpg");
  EXPECT_EQ(std::u16string(CKeloMakeMovie::FileTypeSuffix(1)), u".png");
  EXPECT_EQ(std::u16string(CKeloMakeMovie::FileTypeSuffix(2)), u".wmv");
  EXPECT_EQ(std::u16string(CKeloMakeMovie::FileTypeSuffix(3)), u".mp4");
  // An unknown type gives an empty string and not null, from which the u16string could not be
  // built.
  EXPECT_EQ(std::u16string(CKeloMakeMovie::FileTypeSuffix(4)), u"");
  EXPECT_TRUE(CKeloMakeMovie::IsValidImageFileType(0));
  EXPECT_FALSE(CKeloMakeMovie::IsValidImageFileType(2));
  EXPECT_FALSE(CKeloMakeMovie::IsValidMovieFileType(1));
}

TEST(MakeMovieCatalogue, MPEG4IsOfferedWhenTheEncoderOpens) {
  // The encoder is installed with the build's packages.
  ASSERT_TRUE(CKeloMakeMovie::IsMPEG4Offered());
  EXPECT_TRUE(CKeloMakeMovie::IsValidMovieFileType(CKeloMakeMovie::MPEG4));
  const auto* rows = static_cast<const Kelo::KeloPropertyLabelText*>(CKeloMakeMovie::MovieFileTypeLabels()->labels);
  EXPECT_EQ(rows[0].value, 2);
  EXPECT_EQ(std::u16string(rows[0].text), u"WMV");
  EXPECT_EQ(rows[1].value, 3);
  EXPECT_EQ(std::u16string(rows[1].text), u"MPEG-4");
  EXPECT_EQ(rows[2].text, nullptr);
}

TEST(MakeMovieCatalogue, RenderContextSourceStep) {
  // A day of source in nine seconds: 33 x 86400000 / 9000 = 316800 ms a frame. The third row is
  // the one that truncates: 142 x 1000 / 3000 = 47.33 becomes 47.
  struct row {
    std::int64_t length, interval, source, step;
  };
  // interval x (source length / output length), truncated; none without an output length.
  for (const row& r : {row{9000, 33, 86400000, 316800}, row{10000, 40, 10000, 40}, row{3000, 142, 1000, 47},
                       row{0, 1000, 1, 0}}) {
    KeloMakeMovieSettings s;
    s.size = size360x270;
    s.outputLength = r.length;
    s.frameInterval = r.interval;
    s.sourceLength = Kelo::milliseconds(r.source);
    s.sourceBaseTime = 5000;
    Kelo::KeloMovieRenderContext context;
    ASSERT_TRUE(context.Init(&s));
    EXPECT_EQ(context.sourceStep, r.step) << r.length;
    // The first frame shows the base time itself; the step is not added before it.
    EXPECT_EQ(context.nextSourceTime.value(), 5000);
    EXPECT_EQ(context.width(), 360);
    EXPECT_EQ(context.height(), 270);
  }
  KeloMakeMovieSettings bad;
  bad.size = 0;
  Kelo::KeloMovieRenderContext context;
  EXPECT_FALSE(context.Init(&bad));
}

TEST(MakeMovieCatalogue, ViewPictureLandsInTheBottomUpFrame) {
  KeloMakeMovieSettings s;
  s.size = size360x270;
  Kelo::KeloMovieRenderContext c;
  ASSERT_TRUE(c.Init(&s));
  // The view's picture runs from the top: its first row red.
  std::uint8_t* top = c.bitmap.pixels();
  // Four bytes a pixel in the order blue, green, red, alpha, so offset 2 is red.
  for (int x = 0; x < 360; ++x) top[4 * x + 2] = 255;
  c.copy_bitmap_to_dib();
  const auto* bits = static_cast<const std::uint8_t*>(c.dib.bits());
  const std::size_t stride = 360 * 4;
  EXPECT_EQ(bits[269 * stride + 2], 255) << "the top row is the DIB's last";
  // The DIB's first row is the picture's bottom one; a copy that kept the row order would leave
  // 255 here.
  EXPECT_EQ(bits[2], 0);
}

// Overrides nothing, so the answers tested are those of the base class.
class base_sampler : public Kelo::CKeloMakeMovieSampler {};

TEST(MakeMovieCatalogue, BaseSamplerDefaults) {
  base_sampler sampler;
  EXPECT_EQ(sampler.SourceFrameCount(), 30);
  EXPECT_EQ(sampler.SourceTotalTime().count(), 86400000);
  EXPECT_EQ(sampler.OutputTotalTime().count(), 10000);
  EXPECT_EQ(sampler.OutputSize(), CKeloMakeMovie::size720x480);
  EXPECT_EQ(sampler.OutputBitRate(), 2u);
  EXPECT_EQ(sampler.OutputFileType(), std::uint32_t(CKeloMakeMovie::WMV));
  EXPECT_EQ(std::u16string(sampler.OutputInitialFilename().GetString()), u"Tarvel.wmv");

  // Finished strictly after the source span or the output length.
  KeloMakeMovieSettings s;
  s.outputLength = 1000;
  s.sourceBaseTime = 100;
  s.sourceLength = Kelo::milliseconds(50);
  Kelo::KeloMovieRenderContext c;
  // The context is filled by hand without Init, since the end test needs just the settings and the
  // two times. It holds a pointer, so s must outlive it.
  c.settings = &s;
  struct row {
    std::int64_t source, output;
    bool finished;
  };
  // The source span ends at 100 + 50 = 150 and the output at 1000. Both limits reached exactly is
  // not finished; the other two rows each pass one limit by 1 while the other is far off.
  for (const row& r : {row{150, 1000, false}, row{151, 0, true}, row{100, 1001, true}}) {
    c.sourceTime = r.source;
    c.outputTime = r.output;
    EXPECT_EQ(sampler.IsOutputFinished(c), r.finished) << r.source << " " << r.output;
  }
}

// The handler below captures nothing, so it has to record the boxes in a global.
std::vector<std::pair<std::u16string, unsigned>> g_boxes;

TEST(MakeMovieCatalogue, FailedOutputShowsItsMessage) {
  g_boxes.clear();
  auto previous = Kelo::set_message_box_handler([](const char16_t* text, unsigned style) {
    g_boxes.emplace_back(text, style);
    return 1;
  });
  base_sampler sampler;
  sampler.OnFailedOutput();
  // Restored before the first assertion, because a failing ASSERT returns at once and would leave
  // the test handler installed.
  Kelo::set_message_box_handler(previous);
  ASSERT_EQ(g_boxes.size(), 1u);
  EXPECT_EQ(g_boxes[0].first,
            std::u16string(Kelo::keloview_resources().getString(Kelo::keloview_text::movieOutputFailed).GetString()));
  // The mask keeps the icon bits of the style, so the check does not depend on which buttons the
  // box has.
  EXPECT_EQ(g_boxes[0].second & 0xF0, 0x30u);
}

}  // namespace
}  // namespace make_movie_catalogue_test

}  // namespace kelo_movie_test
