/*
 * Holds the choices offered for movie and image output and answers questions about them. Sizes and
 * bit rates are checked against the same rows that supply their labels, so a row added there
 * becomes both selectable and valid. Movie file types depend on whether an H.264 encoder opens;
 * one atomic keeps that answer, and IsMPEG4Offered fills it on first need.
 */
#include <atomic>
#include <mutex>

#include "ui/base/keloview_resources.h"
#include "ui/map/make_movie.h"
#include "ui/map/mp4_encoder.h"

namespace Kelo {

namespace {

// The high half is the height: 0x02D00500 is 0x0500 = 1280 wide and 0x02D0 = 720 high. The row
// with a null text ends the table.
const KeloPropertyLabelText g_sizes[] = {
    {0x04380780, u"1920x1080 (16:9)"}, {0x032A05A0, u"1440x810 (16:9)"}, {0x02D00500, u"1280x720 (16:9)"},
    {0x021C03C0, u"960x540 (16:9)"},   {0x01680280, u"640x360 (16:9)"},  {0x010E01E0, u"480x270 (16:9)"},
    {0x01E002D0, u"720x480 (4:3)"},    {0x01E00280, u"640x480 (4:3)"},   {0x010E0168, u"360x270 (4:3)"},
    {0, nullptr},
};

const KeloPropertyLabelId g_rates[] = {
    {3, 272},        {2, 271},        {1, 270},        {10000000, 273}, {8000000, 274},
    {5000000, 275},  {4000000, 276},  {3000000, 277},  {2500000, 278},  {1000000, 279},
    {800000, 280},   {600000, 281},   {400000, 282},   {0, -1},
};

const KeloPropertyLabelText g_imageTypes[] = {{CKeloMakeMovie::JPEG, u"JPEG"}, {CKeloMakeMovie::PNG, u"PNG"},
                                              {0, nullptr}};

// -1: not decided yet; 0 or 1 once tried or forced.
std::atomic<int> g_mpeg4Offered{-1};

}  // namespace

bool CKeloMakeMovie::IsValidSize(MovieSize size) {
  for (const auto& row : g_sizes)
    if (row.text && static_cast<MovieSize>(row.value) == size) return true;
  return false;
}

bool CKeloMakeMovie::IsValidBitRate(BitRate rate) {
  // The closing row has the value 0, so without the id test a rate of 0 would pass as valid.
  for (const auto& row : g_rates)
    if (row.id != -1 && static_cast<BitRate>(row.value) == rate) return true;
  return false;
}

bool CKeloMakeMovie::IsMPEG4Offered() {
  int offered = g_mpeg4Offered.load();
  if (offered < 0) {
    static std::once_flag once;
    // Concurrent first callers wait here until the attempt is over, so the load after it finds 0
    // or 1. The exchange expects -1 and so keeps an answer that was forced in the meantime.
    std::call_once(once, [] {
      int expected = -1;
      g_mpeg4Offered.compare_exchange_strong(expected, CKeloMFEncodeSession::H264EncoderOpens() ? 1 : 0);
    });
    offered = g_mpeg4Offered.load();
  }
  return offered == 1;
}

void CKeloMakeMovie::SetMPEG4OfferedForTesting(bool offered) { g_mpeg4Offered = offered ? 1 : 0; }

bool CKeloMakeMovie::IsValidMovieFileType(std::uint32_t type) {
  return type == WMV || (type == MPEG4 && IsMPEG4Offered());
}

const char16_t* CKeloMakeMovie::FileTypeSuffix(std::uint32_t type) {
  switch (type) {
    case JPEG: return u".jpg";
    case PNG: return u".png";
    case WMV: return u".wmv";
    case MPEG4: return u".mp4";
    default: return u"";
  }
}

int CKeloMakeMovie::VBRQuality(BitRate rate) {
  switch (rate) {
    case 1: return 70;
    case 2: return 85;
    default: return 100;
  }
}

std::uint32_t CKeloMakeMovie::AverageBitRate(BitRate rate, MovieSize) {
  // Rate 2 gives 85 x 100000 = 8500000 bits per second; a fixed rate comes back unchanged, and the
  // size has no influence.
  return IsVBR(rate) ? static_cast<std::uint32_t>(VBRQuality(rate)) * 100000u : rate;
}

const KeloPropertyLabelTable* CKeloMakeMovie::MovieSizeLabels() {
  static const KeloPropertyLabelTable table{2, &keloview_resources(), g_sizes};
  return &table;
}

const KeloPropertyLabelTable* CKeloMakeMovie::MovieBitrateLabels() {
  static const KeloPropertyLabelTable table{1, &keloview_resources(), g_rates};
  return &table;
}

const KeloPropertyLabelTable* CKeloMakeMovie::ImageFileTypeLabels() {
  static const KeloPropertyLabelTable table{2, &keloview_resources(), g_imageTypes};
  return &table;
}

const KeloPropertyLabelTable* CKeloMakeMovie::MovieFileTypeLabels() {
  // Without MPEG-4 the second row stays empty and ends the table after WMV; with it the third row
  // is the end. The rows are settled when the table is built, and a later change of the answer
  // does not alter them.
  static KeloPropertyLabelText rows[3] = {{WMV, u"WMV"}, {0, nullptr}, {0, nullptr}};
  static const KeloPropertyLabelTable table = [] {
    if (IsMPEG4Offered()) rows[1] = {MPEG4, u"MPEG-4"};
    return KeloPropertyLabelTable{2, &keloview_resources(), rows};
  }();
  return &table;
}

}  // namespace Kelo
