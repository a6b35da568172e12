// Video capture on generated sources (there is no camera here): the format
// names and keys, the recording table, device and format lists, the modes,
// still images, a recording checked with ffprobe, and what happens without
// devices or with a path that cannot be written.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "kernel/foundation/tests/sanitized_build.h"
#include "movie_test_support.h"
#include "ui/map/video_capture.h"

namespace kelo_movie_test {

namespace video_capture_test {
namespace {

using Kelo::CKeloDXShowCapture;
using capture = CKeloDXShowCapture;

// Checks the capture code first as plain tables of names and keys, then as a running capture fed
// by generated sources in place of devices. A test installs its sources before it makes the
// capture object, initializes it, and follows its mode from stopped through preview to recording
// and back. Frames arrive on their own time, so still images are polled for, while a finished
// recording is read back with ffprobe. Failures are recognised by fragments of the collected error
// text. u16 gives the strings a standard type that the checks can compare and print.
std::u16string u16(const CKeloString& s) { return std::u16string(s.GetString(), std::size_t(s.GetLength())); }

TEST(CaptureFormats, VideoFormatNamesAndKeys) {
  struct row {
    int bits, width, height;
    std::int64_t frameTime;
    const char16_t* name;
  };
  // The frame time counts units of 100 ns: 10000000 / 333667 is 29.97 frames a second and 10000000
  // / 417083 is 23.976, the pulldown case. Interlaced names give the field rate, so 400000, 25
  // frames, reads as 1080i 50, while 200000 reads as 1080p 50. A size without a name of its own
  // falls back to the W: x H: form with the plain depth.
  const row rows[] = {
      {16, 720, 486, 417083, u"NTSC - 8 bit 4:2:2 YUV (3:2 pulldown removal)"},
      {16, 720, 486, 333667, u"NTSC - 8 bit 4:2:2 YUV"},
      {20, 720, 576, 400000, u"PAL - 10 bit 4:2:2 YUV"},
      {16, 1280, 720, 166833, u"HD 720p 59.94 - 8 bit 4:2:2 YUV"},
      {16, 1280, 720, 200000, u"HD 720p 50 - 8 bit 4:2:2 YUV"},
      {16, 1920, 1080, 400000, u"HD 1080i 50 - 8 bit 4:2:2 YUV"},
      {16, 1920, 1080, 333667, u"HD 1080i 59.94 - 8 bit 4:2:2 YUV"},
      {20, 1920, 1080, 166833, u"HD 1080p 59.94 - 10 bit 4:2:2 YUV"},
      {16, 1920, 1080, 200000, u"HD 1080p 50 - 8 bit 4:2:2 YUV"},
      // 23.99998 frames a second: its fraction shows.
      {16, 1920, 1080, 416667, u"HD 1080p 24.00 - 8 bit 4:2:2 YUV"},
      {30, 2048, 1556, 400000, u"2K 1556p 25 - 10 bit 4:4:4 RGB"},
      {24, 1280, 1024, 333333, u"W:1280p x H:1024p 24bit"},
      {24, 1280, 720, 333333, u"HD 720p 30 - "},  // a depth without a name
  };
  for (const row& r : rows) {
    const Kelo::capture_video_format f{r.bits, r.width, r.height, r.frameTime};
    EXPECT_EQ(u16(Kelo::CaptureVideoFormatName(f)), r.name);
  }
  EXPECT_EQ(u16(Kelo::CaptureVideoFormatKey({16, 720, 486, 333667})), u"16:720:486:333667");
  EXPECT_EQ(u16(Kelo::CaptureAudioFormatName({1, 1, 44100, 88200, 16})), u"1 channel, 44.1kHz, 16-bit");
  EXPECT_EQ(u16(Kelo::CaptureAudioFormatName({1, 2, 48000, 192000, 16})), u"2 channels, 48.0kHz, 16-bit");
  // The key leaves out the bit depth, the last value, but the byte rate still reflects it: 48000 *
  // 2 channels * 2 bytes = 192000.
  EXPECT_EQ(u16(Kelo::CaptureAudioFormatKey({1, 2, 48000, 192000, 16})), u"1:2:48000:192000");
}

TEST(CaptureFormats, RecordingTableHasNinetyRows) {
  EXPECT_EQ(capture::get_size_scale_count(), 90);
  struct row {
    int index;
    const char16_t* name;
    int width, height;
    std::uint32_t bitRate;
  };
  // The sampled rows fit blocks of nine sizes, one block for each bit rate: 0 and 9 share the
  // largest size, 8 and 89 the smallest. Rate 0 stands for the variable bit rate that the name
  // spells out.
  const row rows[] = {
      {0, u"1920x1080 (16:9) 可変ビットレート", 1920, 1080, 0},
      {2, u"1280x720 (16:9) 可変ビットレート", 1280, 720, 0},
      {8, u"360x270 (SD) 可変ビットレート", 360, 270, 0},
      {9, u"1920x1080 (16:9) 5Mbps", 1920, 1080, 5000000},
      {42, u"720x480 (SD) 2.5Mbps", 720, 480, 2500000},
      {89, u"360x270 (SD) 400Kbps", 360, 270, 400000},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.index);
    EXPECT_EQ(u16(capture::get_size_scale_name(r.index)), r.name);
    const Kelo::capture_size_scale* s = Kelo::CaptureSizeScale(r.index);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, r.width);
    EXPECT_EQ(s->height, r.height);
    EXPECT_EQ(s->bitRate, r.bitRate);
  }
  // An index just past either end gives an empty name instead of failing.
  EXPECT_EQ(u16(capture::get_size_scale_name(90)), u"");
  EXPECT_EQ(u16(capture::get_size_scale_name(-1)), u"");
  capture c;
  // A new capture starts at row 2, 1280x720 with variable bit rate. Setting an index outside the
  // table clamps it: 200 becomes 89 and -3 becomes 0.
  EXPECT_EQ(c.size_scale(), 2);
  c.set_size_scale(200);
  EXPECT_EQ(c.size_scale(), 89);
  c.set_size_scale(-3);
  EXPECT_EQ(c.size_scale(), 0);
  c.set_size_scale(17);
  EXPECT_EQ(c.size_scale(), 17);
}

// Generated sources stand for the devices for a test's span.
class generated_sources {
 public:
  // Has to be declared before the capture object, so that the sources are in place when it
  // initializes and are withdrawn only after it is destroyed.
  generated_sources(std::vector<capture::source> video, std::vector<capture::source> audio) {
    capture::SetSourcesForTesting(std::move(video), std::move(audio));
  }
  // Two empty lists alone stand for a machine without devices, as a test below uses them; the
  // third argument sets this call apart from that.
  ~generated_sources() { capture::SetSourcesForTesting({}, {}, true); }
};

capture::source test_camera() { return {CKeloString(u"Test Camera"), "lavfi", "testsrc=size=320x240:rate=30"}; }
// Differs from the test camera in size, rate and pixel layout, so a switch between the two shows
// in every part of the format key except none left equal by chance.
capture::source small_camera() { return {CKeloString(u"Small Camera"), "lavfi", "testsrc2=size=176x144:rate=15"}; }
capture::source test_microphone() { return {CKeloString(u"Test Microphone"), "lavfi", "sine=frequency=440"}; }

TEST(VideoCapture, GeneratedSourcesAreListedPreviewedAndGrabbed) {
  generated_sources sources({test_camera(), small_camera()}, {test_microphone()});
  capture c;
  EXPECT_EQ(c.mode(), capture::mode_stopped);
  // Refused because nothing has been initialized: recording starts from a running preview only.
  EXPECT_FALSE(c.begin_capture(Kelo::pathname(u"/tmp/never.wmv"))) << "mode 0 refuses to record";
  // The empty window handle is accepted, and the last argument asks for the preview to start at
  // once.
  ASSERT_TRUE(c.initialize({}, {0, 0, 320, 240}, true)) << std::string(c.error_reason().GetLength() ? "error" : "");
  EXPECT_EQ(c.mode(), capture::mode_preview);
  EXPECT_TRUE(c.installed_resize_filter());
  ASSERT_EQ(c.input_video_devices().size(), 2u);
  // Without a choice by the caller, the first source of each list becomes the active one.
  EXPECT_EQ(u16(c.active_video_device()), u"Test Camera");
  EXPECT_EQ(u16(c.active_audio_device()), u"Test Microphone");
  ASSERT_EQ(c.video_formats().size(), 1u);
  EXPECT_EQ(u16(c.video_formats()[0].name), u"W:320p x H:240p 24bit");
  // 30 frames a second make a frame time of 10000000 / 30, rounded to 333333.
  EXPECT_EQ(u16(c.active_video_format()), u"24:320:240:333333");
  ASSERT_EQ(c.audio_formats().size(), 1u);
  EXPECT_EQ(u16(c.audio_formats()[0].name), u"1 channel, 44.1kHz, 16-bit");
  EXPECT_EQ(u16(c.active_audio_format()), u"1:1:44100:88200");
  EXPECT_EQ(c.get_crossbar_input_count(), 0);
  EXPECT_EQ(u16(c.get_crossbar_input_name(0)), u"");

  Kelo::image_buffer image;
  // Tries for up to about two seconds, 100 times 20 ms, because the first frame may not have
  // arrived when the preview starts.
  for (int i = 0; i < 100 && !c.get_still_image(image); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(image.empty());
  EXPECT_EQ(image.width(), 320);
  EXPECT_EQ(image.height(), 240);

  // A key that is not among the device's formats is refused, and the preview keeps running.
  EXPECT_FALSE(c.set_active_video_format(CKeloString(u"24:1:1:1")));
  EXPECT_TRUE(c.set_active_video_format(CKeloString(u"24:320:240:333333")));
  EXPECT_EQ(c.mode(), capture::mode_preview);

  // Another device by its name, in any case: its formats and frames.
  EXPECT_FALSE(c.set_active_video_device(CKeloString(u"No Such Camera")));
  EXPECT_TRUE(c.set_active_video_device(CKeloString(u"small camera")));
  EXPECT_EQ(u16(c.active_video_device()), u"Small Camera");
  // The key follows the new device: 12 bits a pixel, and 10000000 / 15 rounded to 666667.
  EXPECT_EQ(u16(c.active_video_format()), u"12:176:144:666667");
  EXPECT_EQ(c.mode(), capture::mode_preview);
  image.clear();
  // Waits for the new width, not for just any picture, so a frame still left from the first camera
  // cannot end the loop.
  for (int i = 0; i < 100; ++i) {
    if (c.get_still_image(image) && image.width() == 176) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_EQ(image.width(), 176);
  EXPECT_EQ(image.height(), 144);
  EXPECT_FALSE(c.end_capture()) << "not recording";
}

TEST(VideoCapture, RecordingWritesWmvWithSoundByTheTable) {
  generated_sources sources({test_camera()}, {test_microphone()});
  kelo_test::temp_tree dir;
  capture c;
  // With false as the last argument the devices are chosen but the mode stays stopped, which lets
  // the refusal below be tested.
  ASSERT_TRUE(c.initialize({}, {0, 0, 320, 240}, false));
  EXPECT_EQ(c.mode(), capture::mode_stopped);
  EXPECT_FALSE(c.begin_capture(dir.path("x.wmv"))) << "no preview yet";
  ASSERT_TRUE(c.set_active_video_format(c.active_video_format()));  // starts the preview
  ASSERT_EQ(c.mode(), capture::mode_preview);
  // The source delivers 320x240, so this row also makes the recording scale its pictures; ffprobe
  // must report 360x270.
  c.set_size_scale(17);  // 360x270 (SD) at 5 Mbit/s
  ASSERT_TRUE(c.begin_capture(dir.path("rec.wmv")));
  EXPECT_EQ(c.mode(), capture::mode_capture);
  // A second start during a recording is refused and must not disturb the first; the folder check
  // further down shows that it left no file.
  EXPECT_FALSE(c.begin_capture(dir.path("again.wmv")));
  // A recording of about a second: its length and frame count are what the
  // checks below measure, not an event to wait for.
  std::this_thread::sleep_for(std::chrono::milliseconds(1200));
  ASSERT_TRUE(c.end_capture());
  EXPECT_EQ(c.mode(), capture::mode_preview);

  const std::string streams = run("ffprobe -v error -show_entries stream=codec_name,codec_type,width,height "
                                  "-of csv=p=0 " + quoted(dir.at("rec.wmv")));
  EXPECT_EQ(streams, "wmv2,video,360,270\nwmav2,audio\n");
  auto info = probe(dir.at("rec.wmv"));
  EXPECT_EQ(info["format_name"], "asf");
  const double seconds = std::stod(info["duration"]);
  // Wide bounds around the 1.2 seconds slept, since starting and stopping the recording take time
  // of their own.
  EXPECT_GT(seconds, 0.8);
  EXPECT_LT(seconds, 3.0);
  // 1.2 seconds at 30 frames a second would be 36 frames, so a bound of 20 leaves room for some
  // that are dropped.
  const int frames = std::stoi(info["nb_read_frames"]);
  // Frames come as fast as the encoder takes them: a sanitized build on a
  // loaded machine keeps a few (4 in a tsan run); there only their presence
  // is checked.
  EXPECT_GT(frames, kelo_test::k_sanitized_build ? 0 : 20) << "about 30 frames a second";
  EXPECT_EQ(folder_entries(dir.root()), std::vector<std::string>{"rec.wmv"});

  // A path that cannot be written: refused, and the preview goes on.
  EXPECT_FALSE(c.begin_capture(dir.path("missing/rec.wmv")));
  // The failed start must fall back to the preview, not to stopped, so that another recording can
  // be tried.
  EXPECT_EQ(c.mode(), capture::mode_preview);
}

TEST(VideoCapture, MissingOrBrokenDevicesAreReportedInTheErrorText) {
  {
    SCOPED_TRACE("no devices at all");
    generated_sources sources({}, {});
    capture c;
    // Fails because a preview was asked for; without that request, missing devices are only noted
    // in the error text, as the next case shows.
    EXPECT_FALSE(c.initialize({}, {0, 0, 320, 240}, true));
    EXPECT_EQ(c.mode(), capture::mode_stopped);
    EXPECT_TRUE(c.input_video_devices().empty());
    EXPECT_EQ(u16(c.active_video_device()), u"");
    EXPECT_EQ(u16(c.active_audio_device()), u"");
    EXPECT_TRUE(c.video_formats().empty());
    const std::u16string error = u16(c.error_reason());
    // The text gathers one entry for each failed step. The checks search for the parts around the
    // HRESULT value, which is left open.
    EXPECT_NE(error.find(u"\r\n・line(782) HRESULT "), std::u16string::npos);
    EXPECT_NE(error.find(u": VideoInputDeviceフィルタの作成に失敗"), std::u16string::npos);
    EXPECT_NE(error.find(u"\r\n・line(794) HRESULT "), std::u16string::npos);
    EXPECT_NE(error.find(u": AudioInputDeviceフィルタの作成に失敗"), std::u16string::npos);
    EXPECT_NE(error.find(u"line(1177)"), std::u16string::npos) << "the preview cannot start";
    EXPECT_FALSE(c.begin_capture(Kelo::pathname(u"/tmp/never.wmv")));
    Kelo::image_buffer image;
    EXPECT_FALSE(c.get_still_image(image));
  }
  {
    SCOPED_TRACE("a camera that does not open, no microphone");
    generated_sources sources({{CKeloString(u"Broken"), "lavfi", "nosuchfilter=x=1"}}, {});
    capture c;
    EXPECT_TRUE(c.initialize({}, {0, 0, 320, 240}, false)) << "the graph is built without them";
    const std::u16string error = u16(c.error_reason());
    EXPECT_NE(error.find(u"line(782)"), std::u16string::npos);
    EXPECT_NE(error.find(u"line(794)"), std::u16string::npos);
    // A source is listed and made active by its name even though its filter cannot be opened.
    EXPECT_EQ(u16(c.active_video_device()), u"Broken");
  }
  {
    SCOPED_TRACE("a preview window that does not exist");
    generated_sources sources({test_camera()}, {test_microphone()});
    capture c;
    // Unlike the empty handle used elsewhere, a handle that names no window makes initialization
    // fail.
    EXPECT_FALSE(c.initialize(kwin::HWND{0x7FFFFFF0}, {0, 0, 320, 240}, true));
    EXPECT_NE(u16(c.error_reason()).find(u"line(757) HRESULT "), std::u16string::npos);
    EXPECT_EQ(c.mode(), capture::mode_stopped);
  }
  {
    SCOPED_TRACE("a camera but no microphone: the preview does not start");
    generated_sources sources({test_camera()}, {});
    capture c;
    EXPECT_FALSE(c.initialize({}, {0, 0, 320, 240}, true));
    // This entry differs from the one for no devices at all, so the text tells which part kept the
    // preview from starting.
    EXPECT_NE(u16(c.error_reason()).find(u"line(1198) HRESULT "), std::u16string::npos);
    EXPECT_EQ(c.mode(), capture::mode_stopped);
  }
}

}  // namespace
}  // namespace video_capture_test

}  // namespace kelo_movie_test
