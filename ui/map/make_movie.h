#pragma once
// Kelo::CKeloMakeMovie: movie and image-series output of the 3-D view. The
// catalogue of frame sizes, bit rates and file types with their label
// tables, the settings record the options dialogs fill, and the two entry
// points that run a whole output for a sampler.
#include <cstdint>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"
#include "platform/ui/win_types.h"
#include "ui/keloview_export.h"
#include "ui/property/property_value.h"

namespace kwin {
class CWnd;
}

namespace Kelo {

class CKeloMakeMovieSampler;

class KELOVIEW_API CKeloMakeMovie {
 public:
  // Width in the low 16 bits, height in the high 16 bits.
  using MovieSize = std::uint32_t;
  // 1 to 3: variable rate at quality 70, 85, 100; others bits per second.
  using BitRate = std::uint32_t;
  enum FileType : std::uint32_t { JPEG = 0, PNG = 1, WMV = 2, MPEG4 = 3 };
  static constexpr MovieSize size720x480 = 0x01E002D0;

  // Results of CreateMovie and CreateImage.
  enum : std::int64_t { result_done = 1, result_failed = 2 };

  // Runs the options dialog and, on OK, the output; result_done when it ran
  // to its end or the user cancelled it, result_failed otherwise.
  static std::int64_t CreateMovie(CKeloMakeMovieSampler& sampler, kwin::CWnd* parent);
  static std::int64_t CreateImage(CKeloMakeMovieSampler& sampler, kwin::CWnd* parent);

  static kwin::SIZE GetSize(MovieSize size) {
    return {static_cast<int>(size & 0xFFFF), static_cast<int>(size >> 16)};
  }
  static bool IsValidSize(MovieSize size);
  static bool IsValidBitRate(BitRate rate);
  static bool IsValidImageFileType(std::uint32_t type) { return type == JPEG || type == PNG; }
  // WMV always; MPEG-4 when an H.264 encoder opens.
  static bool IsValidMovieFileType(std::uint32_t type);
  // ".jpg", ".png", ".wmv", ".mp4"; empty for any other value.
  static const char16_t* FileTypeSuffix(std::uint32_t type);
  static bool IsVBR(BitRate rate) { return rate >= 1 && rate <= 3; }
  static int VBRQuality(BitRate rate);
  static std::uint32_t AverageBitRate(BitRate rate, MovieSize size);
  // The shape of one pixel (width, height) that shows the frame at the
  // picture aspect of its label. Every size is 16:9 or 4:3 at square pixels
  // but 720x480, a 3:2 frame shown at 4:3: (480 x 4) : (720 x 3).
  static kwin::SIZE PixelAspect(MovieSize size) { return size == size720x480 ? kwin::SIZE{8, 9} : kwin::SIZE{1, 1}; }

  // Frame n of a movie at fps frames a second starts at n / fps seconds,
  // here in whole milliseconds rounded down; the stream's clock counts
  // frames, so the file keeps the exact rate.
  static std::int64_t FrameTime(std::int64_t n, std::uint32_t fps) {
    return fps ? n * 1000 / std::int64_t(fps) : 0;
  }
  // The frames of a movie of lengthMs milliseconds: those that start before
  // its end. 0 without a length: the sampler ends the movie.
  static std::int64_t FrameCount(std::int64_t lengthMs, std::uint32_t fps) {
    return lengthMs > 0 ? (lengthMs * std::int64_t(fps) + 999) / 1000 : 0;
  }

  static const KeloPropertyLabelTable* MovieSizeLabels();
  static const KeloPropertyLabelTable* MovieBitrateLabels();
  static const KeloPropertyLabelTable* ImageFileTypeLabels();
  // Filled on first use: WMV, then MPEG-4 when it is offered.
  static const KeloPropertyLabelTable* MovieFileTypeLabels();

  // Whether an H.264 encoder of the media libraries opens (tried once).
  static bool IsMPEG4Offered();
  // Tests: forces the answer (before the first use of the file-type table).
  static void SetMPEG4OfferedForTesting(bool offered);
};

struct KELOVIEW_API KeloMakeMovieSettings {
  pathname path;                    // movie: the file; images: folder and base name
  std::int64_t outputLength = 0;    // milliseconds of output
  CKeloMakeMovie::MovieSize size = 0;
  CKeloMakeMovie::BitRate bitRate = 0;
  systime sourceBaseTime = 0;       // what the first frame shows
  milliseconds sourceLength{0};     // source time the whole output covers
  std::int64_t frameInterval = 0;   // milliseconds of output time per frame
  std::uint32_t frameRate = 0;        // frames per second, 1 to 30
  std::uint32_t fileType = 0;
  std::uint32_t skipCount = 0;
};

}  // namespace Kelo
