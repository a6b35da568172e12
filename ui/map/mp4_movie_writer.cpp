#include "kernel/foundation/syslog.h"
#include "ui/base/keloview_resources.h"
#include "ui/map/movie_writers.h"
#include "ui/map/mp4_encoder.h"

namespace Kelo {

bool CMFMakeMovieImpl::Output(const KeloMakeMovieSettings& settings, bool& cancelled) {
  constexpr const char* function = "Kelo::CMFMakeMovieImpl::Output";
  cancelled = false;
  if (!ValidMovieSettings(settings, function)) return false;
  if (!InitContext(settings, function)) return false;
  try {
    CKeloMFEncodeSession session(settings.bitRate, settings.size, settings.frameRate);
    session.InitializeSinkWriter(settings.path);
    {
      loop_scope loop(keloview_text::movieWriting);
      const std::int64_t frames = CKeloMakeMovie::FrameCount(settings.outputLength, settings.frameRate);
      for (std::int64_t n = 0; frames == 0 || n < frames; ++n) {
        const std::int64_t time = CKeloMakeMovie::FrameTime(n, settings.frameRate);
        if (!RenderNextFrame(time)) break;
        session.WriteFrame(static_cast<const std::uint8_t*>(m_context.dib.bits()), time,
                           CKeloMakeMovie::FrameTime(n + 1, settings.frameRate) - time);
        if (!loop.frame_written(m_context, cancelled) || m_context.finished) break;
      }
    }
    // Also after a cancel: the frames so far make a complete file. With no
    // frame at all there is no movie, and an existing file stays.
    if (session.frames_written() > 0)
      session.Finalize();
    else
      KeloSysLog(syslog_notice, "%s: no frame was drawn; no file written.\n", function);
    return true;
  } catch (const movie_error&) {
    // Logged where it was raised; the temporary file is gone with the session.
    return false;
  }
}

}  // namespace Kelo
