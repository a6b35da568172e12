/*
 * Writes a movie as a series of image files, one per rendered frame. Output() checks the size,
 * sets up the context, then repeats: render, get a file name, copy the pixels into a reused 24-bit
 * image, save, report progress. The render context is shared by these steps, and its finished flag
 * or a refused frame ends the loop.
 */
#include <cstring>

#include "kernel/foundation/syslog.h"
#include "kernel/imaging/bmp_io.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/movie_writers.h"

namespace Kelo {

namespace {

// The 32-bit frame into the 24-bit image, both bottom-up; the fourth byte
// of each pixel is dropped.
void copy_frame(const std::uint8_t* frame, int width, int height, bmp_io& image) {
  // Source rows have no padding, but target rows may be padded, so the image supplies its own
  // stride. At width 3 a source row takes 12 bytes.
  const std::size_t sourceStride = std::size_t(width) * 4;
  const std::size_t targetStride = image.scanline_bytes();
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* s = frame + std::size_t(y) * sourceStride;
    unsigned char* t = image.bits() + std::size_t(y) * targetStride;
    for (int x = 0; x < width; ++x, s += 4, t += 3) {
      t[0] = s[0];
      t[1] = s[1];
      t[2] = s[2];
    }
  }
}

bool save_image(bmp_io& image, const pathname& file, std::uint32_t fileType) {
  switch (fileType) {
    case CKeloMakeMovie::JPEG: return image.save_jpeg(file, 80);
    case CKeloMakeMovie::PNG: return image.save_png(file);
    default: return image.save(file);
  }
}

}  // namespace

// False means an error. A stop asked for by frame_written still returns true, so the caller must
// look at cancelled as well.
bool COutputImageImpl::Output(const KeloMakeMovieSettings& settings, bool& cancelled) {
  constexpr const char* function = "Kelo::COutputImageImpl::Output";
  cancelled = false;
  if (!CKeloMakeMovie::IsValidSize(settings.size)) {
    KeloSysLog(syslog_error, "%s: invalid frame size 0x%08x.\n", function, unsigned(settings.size));
    return false;
  }
  const kwin::SIZE size = CKeloMakeMovie::GetSize(settings.size);
  bmp_io image;
  if (!image.create_rgb(size.cx, size.cy)) return false;
  if (!InitContext(settings, function)) return false;
  loop_scope loop(keloview_text::imageWriting);
  for (std::int64_t time = 0; !m_context.finished; time += 1000) {
    // A refused frame ends the series normally.
    if (!RenderNextFrame(time)) break;
    const pathname file = m_sampler.OutputImageFileName(m_context);
    if (file.empty()) {
      KeloSysLog(syslog_error, "%s: no file name for frame %u.\n", function, unsigned(m_context.frameCount));
      return false;
    }
    // The image is overwritten in full for each frame, so one allocation serves the whole series.
    copy_frame(static_cast<const std::uint8_t*>(m_context.dib.bits()), size.cx, size.cy, image);
    // The user's file type decides the format.
    if (!save_image(image, file, settings.fileType)) {
      KeloSysLog(syslog_error, "%s: %s could not be written.\n", function, file.native().c_str());
      return false;
    }
    if (!loop.frame_written(m_context, cancelled)) break;
  }
  return true;
}

}  // namespace Kelo
