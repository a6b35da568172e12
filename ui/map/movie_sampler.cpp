/*
 * Holds the off-screen state of one output and the default client that fills it. Init sizes the
 * DC, DIB and view bitmap from the settings. For a frame, the 3-D view then renders into the
 * bitmap at the context's source and output times, and the picture is copied into the DIB. The
 * output is over once either clock passes its end.
 */
#include "ui/map/movie_sampler.h"

#include <algorithm>
#include <cstring>

#include "draw/gl_view.h"
#include "kernel/foundation/message_box.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/view_wnd.h"
#include "ui/property/property_item.h"

namespace Kelo {

bool KeloMovieRenderContext::Init(const KeloMakeMovieSettings* s) {
  if (!s) return false;
  const kwin::SIZE size = CKeloMakeMovie::GetSize(s->size);
  // Kept in a local until the DC and DIB exist, so a failure before the move leaves the old bitmap
  // member alone.
  render_bitmap_context newBitmap;
  if (size.cx <= 0 || size.cy <= 0 || !newBitmap.create(size.cx, size.cy)) return false;
  dib.DeleteObject();
  if (!dc.CreateCompatibleDC(nullptr) || !dib.create32(size)) return false;
  // Only the pointer is stored, so the settings must outlive the use of this context.
  settings = s;
  bits = static_cast<std::uint8_t*>(dib.bits());
  bitmap = std::move(newBitmap);
  // Drawn for the picture aspect the movie is marked with.
  const kwin::SIZE pixel = CKeloMakeMovie::PixelAspect(s->size);
  bitmap.set_pixel_aspect(pixel.cx, pixel.cy);
  // With no output length (image series) the source does not advance.
  sourceStep = s->outputLength > 0
                   ? static_cast<std::int64_t>(double(s->frameInterval) *
                                               (double(s->sourceLength.count()) / double(s->outputLength)))
                   : 0;
  nextSourceTime = s->sourceBaseTime;
  frameCount = 0;
  finished = false;
  return bits != nullptr;
}

// Working from the frame number keeps rounding errors from adding up. With 86400000 ms of source,
// 10000 ms of output and 30 frames a second, frame 1 is 288000 ms past the base and frame 300
// lands exactly on the end.
systime KeloMovieRenderContext::SourceTimeOf(std::int64_t frame) const {
  const KeloMakeMovieSettings& s = *settings;
  if (s.outputLength <= 0) return s.sourceBaseTime;
  if (s.frameRate == 0) return s.sourceBaseTime + milliseconds(frame * sourceStep);
  // frame x 1000 x source / (rate x output), rounded down, exactly.
  using wide = __int128;
  // Ten years of source (about 3.15e11 ms) at frame 100000 makes a product near 3.2e19, too big
  // for 64 bits.
  const wide offset = wide(frame) * 1000 * wide(s.sourceLength.count()) / (wide(s.frameRate) * wide(s.outputLength));
  return s.sourceBaseTime + milliseconds(static_cast<std::int64_t>(offset));
}

void KeloMovieRenderContext::copy_bitmap_to_dib() {
  const int w = std::min(width(), bitmap.width());
  const int h = std::min(height(), bitmap.height());
  if (w <= 0 || h <= 0 || !bits) return;
  auto* target = static_cast<std::uint8_t*>(dib.bits());
  const std::size_t stride = std::size_t(width()) * 4;
  // Row y goes to DIB row height - 1 - y, so with 480 rows the top one lands in row 479.
  for (int y = 0; y < h; ++y)
    std::memcpy(target + std::size_t(height() - 1 - y) * stride,
                bitmap.pixels() + std::size_t(y) * std::size_t(bitmap.stride()), std::size_t(w) * 4);
}

void CKeloMakeMovieOptions::AddPropertyMapEntry(const CKeloPropertyValue& value, const char16_t* label,
                                                std::uint32_t id, std::uint32_t flags, std::int64_t extra,
                                                const resource_mgr* resource) {
  CKeloPropertyItemImpl::_AddPropertyMapEntry(m_item, m_rows, value, label, id, flags, extra, resource);
}

namespace {

glview* main_view() {
  CKeloFrameWnd* frame = main_frame();
  CKeloView* window = frame ? frame->view_window() : nullptr;
  return window ? window->view3d() : nullptr;
}

}  // namespace

systime CKeloMakeMovieSampler::SourceBaseTime() const {
  const glview* view = main_view();
  return view ? view->shown_time() : systime::current_time();
}

pathname CKeloMakeMovieSampler::OutputInitialPath() const {
  if (!wxTheApp) return pathname();
  auto* app = dynamic_cast<CKeloAppBase*>(wxTheApp);
  return app ? app->DocumentPath() : pathname();
}

void CKeloMakeMovieSampler::OnFailedOutput() {
  KeloMessageBox(keloview_resources().getString(keloview_text::movieOutputFailed).GetString(), MB_ICONEXCLAMATION);
}

bool CKeloMakeMovieSampler::IsOutputFinished(const KeloMovieRenderContext& context) const {
  const KeloMakeMovieSettings& s = *context.settings;
  // With an output length of 10000 ms, a frame at 10000 is still drawn and one at 10001 ends the
  // output.
  return context.sourceTime.value() > s.sourceBaseTime.value() + s.sourceLength.count() ||
         context.outputTime > s.outputLength;
}

bool CKeloMakeMovieSampler::OnRenderFrame(KeloMovieRenderContext& context) {
  // Without a view, or when rendering fails, the DIB keeps its earlier pixels and the output goes
  // on.
  if (glview* view = main_view()) {
    render_bitmap_info info;
    context.bitmap.set_resolution(context.dpi);
    const systime output(context.outputTime);
    if (view->renderToBitmap(size2i{context.width(), context.height()}, context.bitmap, info, context.sourceTime, &output,
                             view3d_active_pane))
      context.copy_bitmap_to_dib();
  }
  return true;
}

}  // namespace Kelo
