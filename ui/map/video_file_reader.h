#pragma once
// Kelo::video_file_reader: the pictures of a video file at media positions,
// read with libavformat and decoded with libavcodec. Positions are
// milliseconds from the first frame. A file without a video stream, with a
// picture larger than max_side on a side, or with no frame that decodes is
// refused with an error naming it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/foundation/pathname.h"
#include "ui/keloview_export.h"

namespace Kelo {

class KELOVIEW_API video_file_reader {
 public:
  static constexpr int max_side = 8192;

  video_file_reader();
  video_file_reader(const video_file_reader&) = delete;
  video_file_reader& operator=(const video_file_reader&) = delete;
  ~video_file_reader();

  // Opens the first video stream and decodes its first frame.
  bool open(const pathname& path);
  // The same over bytes in memory, which must outlive the reader; name is
  // used in the error text.
  bool open_bytes(const void* data, std::size_t size, const std::string& name);
  bool is_open() const;
  const std::string& error() const;

  int width() const;
  int height() const;
  std::int64_t duration_ms() const;
  std::int64_t frame_count() const;
  // Frames per second; 0 when the file does not say.
  double frame_rate() const;

  // Makes the frame shown at a position current (the last one that starts
  // at or before it); false when nothing decodes there.
  bool seek(std::int64_t ms);
  // The same, decoding on from the current frame when the position lies
  // ahead, else seeking.
  bool advance_to(std::int64_t ms);
  // The current picture: width x height x 4 bytes (blue, green, red,
  // unused), rows from the top; null before the first frame.
  const std::uint8_t* picture();
  // The start of the current frame in milliseconds; -1 without one.
  std::int64_t picture_time() const;

 private:
  struct state;
  std::unique_ptr<state> m;
};

}  // namespace Kelo
