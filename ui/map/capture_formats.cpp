/*
 * Builds display names and comparison keys for capture formats, and serves a fixed table of output
 * sizes combined with bit rates. Names are chosen mainly by picture height and round the rate for
 * reading, while keys keep the exact numbers. The table is built on first use and shared from then
 * on.
 */
#include "ui/map/capture_formats.h"

#include <array>
#include <cmath>
#include <string>

namespace Kelo {

namespace {

CKeloString depth_text(int bitCount) {
  switch (bitCount) {
    case 16: return CKeloString(u"8 bit 4:2:2 YUV");
    case 20: return CKeloString(u"10 bit 4:2:2 YUV");
    case 30: return CKeloString(u"10 bit 4:4:4 RGB");
    default: return CKeloString();
  }
}

// "%.2f" when the rate has a fraction above 0.01, else "%.0f".
CKeloString rated(const char16_t* twoPlaces, const char16_t* noPlaces, float fractionOf, float printed,
                  const CKeloString& depth) {
  CKeloString text;
  // The rate tested and the rate printed differ for interlaced video. A frame time of 333333 gives
  // 30.00003, whose fraction is below 0.01, so no decimals are printed.
  const bool fraction = fractionOf - std::floor(fractionOf) > 0.01f;
  text.Format(fraction ? twoPlaces : noPlaces, double(printed), depth.GetString());
  return text;
}

struct size_entry {
  int width, height;
  const char16_t* text;
};
constexpr size_entry sizes[9] = {
    {1920, 1080, u"1920x1080 (16:9)"}, {1440, 810, u"1440x810 (16:9)"}, {1280, 720, u"1280x720 (16:9)"},
    {960, 540, u"960x540 (16:9)"},     {640, 360, u"640x360 (16:9)"},   {480, 270, u"480x270 (16:9)"},
    {720, 480, u"720x480 (SD)"},       {640, 480, u"640x480 (SD)"},     {360, 270, u"360x270 (SD)"},
};
struct rate_entry {
  const char16_t* text;
  std::uint32_t bitRate;
};
constexpr rate_entry rates[10] = {
    {u"可変ビットレート", 0}, {u"5Mbps", 5000000},   {u"4Mbps", 4000000},   {u"3Mbps", 3000000},
    {u"2.5Mbps", 2500000},    {u"2Mbps", 2000000},   {u"1Mbps", 1000000},   {u"800Kbps", 800000},
    {u"600Kbps", 600000},     {u"400Kbps", 400000},
};

// Rows point into names, so a copied table would still refer to the original's strings. Sizes vary
// fastest: index 12 is rate 1 and size 3, "960x540 (16:9) 5Mbps". Reordering either list changes
// what an index means.
struct size_scale_table {
  std::array<std::u16string, capture_size_scale_count> names;
  std::array<capture_size_scale, capture_size_scale_count> rows;
  size_scale_table() {
    for (int g = 0; g < 10; ++g)
      for (int s = 0; s < 9; ++s) {
        const int i = g * 9 + s;
        names[std::size_t(i)] = std::u16string(sizes[s].text) + u" " + rates[g].text;
        rows[std::size_t(i)] = {names[std::size_t(i)].c_str(), sizes[s].width, sizes[s].height, rates[g].bitRate};
      }
  }
};

}  // namespace

CKeloString CaptureVideoFormatName(const capture_video_format& f) {
  const CKeloString depth = depth_text(f.bitCount);
  // An unknown frame time gives rate 0 and avoids a division by zero.
  const float rate = f.frameTime > 0 ? 10000000.0f / float(f.frameTime) : 0.0f;
  CKeloString text;
  switch (f.height) {
    case 486:
      text.Format(f.frameTime == 417083 ? u"NTSC - %s (3:2 pulldown removal)" : u"NTSC - %s", depth.GetString());
      return text;
    case 576:
      text.Format(u"PAL - %s", depth.GetString());
      return text;
    case 720:
      return rated(u"HD 720p %.2f - %s", u"HD 720p %.0f - %s", rate, rate, depth);
    case 1080:
      // From 25 up to 50 frames per second counts as interlaced and is shown in fields: 333667
      // gives 29.97 frames, printed as 59.94. At 24 or 60 the name says 1080p.
      if (rate >= 25 && rate < 50) return rated(u"HD 1080i %.2f - %s", u"HD 1080i %.0f - %s", rate, rate * 2, depth);
      return rated(u"HD 1080p %.2f - %s", u"HD 1080p %.0f - %s", rate, rate, depth);
    case 1556:
      return rated(u"2K 1556p %.2f - %s", u"2K 1556p %.0f - %s", rate, rate, depth);
    default:
      text.Format(u"W:%dp x H:%dp %dbit", f.width, f.height, f.bitCount);
      return text;
  }
}

// For example "16:1920:1080:333667"; formats whose names round to the same text still differ here.
CKeloString CaptureVideoFormatKey(const capture_video_format& f) {
  CKeloString text;
  text.Format(u"%d:%d:%d:%I64d", f.bitCount, f.width, f.height, static_cast<long long>(f.frameTime));
  return text;
}

CKeloString CaptureAudioFormatName(const capture_audio_format& f) {
  CKeloString text;
  text.Format(f.channels == 1 ? u"%d channel, %2.1fkHz, %d-bit" : u"%d channels, %2.1fkHz, %d-bit", f.channels,
              double(f.samplesPerSec) / 1000.0, f.bitsPerSample);
  return text;
}

// The sample size is not a field of its own; it shows only through the bytes per second.
CKeloString CaptureAudioFormatKey(const capture_audio_format& f) {
  CKeloString text;
  text.Format(u"%d:%d:%d:%d", f.formatTag, f.channels, f.samplesPerSec, f.avgBytesPerSec);
  return text;
}

// The static table is built once, even with several threads calling, and never moves, so a
// returned pointer stays valid until the program exits. An index out of range gives null.
const capture_size_scale* CaptureSizeScale(int index) {
  static const size_scale_table table;
  if (index < 0 || index >= capture_size_scale_count) return nullptr;
  return &table.rows[std::size_t(index)];
}

}  // namespace Kelo
