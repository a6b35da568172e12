// Fuzz target of the video file reader: any bytes, opened as a video file,
// then positioned at its middle, its end and its start with the picture
// converted each time.
#include <cstddef>
#include <cstdint>

#include "ui/map/video_file_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Kelo::video_file_reader reader;
  if (!reader.open_bytes(data, size, "fuzz input")) return 0;
  reader.picture();
  const std::int64_t duration = reader.duration_ms();
  for (const std::int64_t ms : {duration / 2, duration, std::int64_t(0)}) {
    reader.seek(ms);
    reader.picture();
  }
  reader.advance_to(duration / 3);
  reader.picture();
  return 0;
}
