/*
 * Drives a movie output from its settings to the sampler's closing calls. Run wraps the derived
 * class's Output; frames come from RenderNextFrame, which steps the shared render context, lets
 * the sampler draw and stamps the user's credit on top. An output loop, made by a replaceable
 * factory, shows progress and pumps messages between frames, and its refusal to go on is recorded
 * as a cancel. SupplyFrame offers the same frames to a caller that brings its own buffer.
 */
#include "ui/map/movie_writer.h"

#include <wx/utils.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kernel/foundation/syslog.h"
#include "platform/ui/bitmap.h"
#include "ui/base/app_services.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/do_events.h"
#include "ui/controls/print_layout.h"
#include "ui/framework/frame_wnd.h"

namespace Kelo {

CKeloMakeMovieProgressDialog::~CKeloMakeMovieProgressDialog() = default;

bool CKeloMakeMovieProgressDialog::Create(kwin::CWnd* parent, kwin::CWnd* owner,
                                          CKeloProgressDialog_Base::Align align) {
  return CKeloProgressDialog_Base::Create(template_id, &keloview_resources(), parent, owner, align);
}

movie_output_loop::~movie_output_loop() = default;

namespace {

class progress_output_loop final : public movie_output_loop {
 public:
  void begin(unsigned messageId) override {
    CKeloFrameWnd* frame = main_frame();
    if (m_dialog.Create(frame)) {
      // Positions are thousandths of the output, so a drawn position of 0.25 shows as 250.
      m_dialog.SetRange(0, 1000, 0x7FFFFFFF);
      m_dialog.SetPos(0);
      m_dialog.SetMessage(std16(keloview_resources().getString(messageId)));
    }
    ::wxBeginBusyCursor();
  }

  bool frame_written(double drawnPosition) override {
    // The bar moves only forward; a frame that brings no progress still gets its messages pumped
    // below.
    if (drawnPosition > m_lastPosition) {
      m_lastPosition = drawnPosition;
      const auto pos = static_cast<std::int64_t>(std::clamp(drawnPosition * 1000.0, 0.0, 1000.0));
      // The dialog may not have been created; the output then runs on without a bar.
      if (m_dialog.GetWxWindow() && !m_dialog.SetPos(pos)) return false;
    }
    // Empties the message queue before the next frame, checking for quit and cancel after each
    // event so that a click on Cancel is seen without delay.
    for (;;) {
      const int r = PumpOneEvent();
      // A quit request stays posted for the main loop; the output stops as cancelled.
      if (r == pump_quit || IsQuitPosted()) return false;
      if (m_dialog.IsCanceled()) return false;
      if (r == pump_empty) return true;
    }
  }

  void end() override {
    ::wxEndBusyCursor();
    if (m_dialog.GetWxWindow()) m_dialog.DestroyWindow();
  }

 private:
  static std::u16string std16(const CKeloString& s) { return std::u16string(s.GetString(), s.GetLength()); }

  CKeloMakeMovieProgressDialog m_dialog;
  double m_lastPosition = 0;
};

// Never null: the setter puts the default factory in place of a null one.
movie_output_loop_factory g_loopFactory = &make_progress_output_loop;

// The credit box in the bottom-right corner of a picture of that size in
// square pixels, white on dark, as the view shows it on the screen; the box.
kwin::RECT draw_credit_box(kwin::canvas& dc, const std::u16string& text, int width, int height) {
  // For a height of 480 the font is 13 pixels, the padding 3 and the margin 6, so the box ends 6
  // pixels from the right and bottom edges.
  const int size = std::max(11, height / 36);
  kwin::CFont font;
  CKeloPrintLayout::CreatePixelFont(font, size, true, false);
  kwin::CFont* previous = dc.SelectObject(&font);
  constexpr kwin::UINT format = kwin::DT_WORDBREAK | kwin::DT_NOPREFIX;
  const int pad = std::max(2, size / 4), margin = 2 * pad;
  kwin::RECT r{0, 0, width - 2 * margin - 2 * pad, 0};
  // Measures only: the text is wrapped to the width in r, and r is set to the space it needs, from
  // which the box is sized.
  dc.DrawText(text, &r, format | kwin::DT_CALCRECT);
  const int w = r.right - r.left, h = r.bottom - r.top;
  const kwin::RECT box{width - margin - w - 2 * pad, height - margin - h - 2 * pad, width - margin, height - margin};
  dc.FillSolidRect(box, kwin::RGB(32, 32, 32));
  kwin::RECT placed{box.left + pad, box.top + pad, box.right - pad, box.bottom - pad};
  const int mode = dc.SetBkMode(kwin::TRANSPARENT);
  const kwin::COLORREF colour = dc.SetTextColor(kwin::RGB(255, 255, 255));
  dc.DrawText(text, &placed, format);
  dc.SetTextColor(colour);
  dc.SetBkMode(mode);
  // The old font goes back before the local one is destroyed at return.
  dc.SelectObject(previous);
  return box;
}

// The user's credit in the frame's corner. A frame whose pixels are shown
// with another shape (pixel_aspect: width : height) gets it laid out in
// square pixels over the frame as shown and fitted to its pixels, so the
// letters keep their shape when played.
void draw_user_credit(kwin::CDC& dc, int width, int height, double pixel_aspect) {
  const CKeloString& credit = UserCredit();
  if (credit.IsEmpty() || width <= 0 || height <= 0) return;
  const std::u16string text(credit.GetString(), std::size_t(credit.GetLength()));
  // The negated test also sends a NaN aspect down this direct path.
  if (!(pixel_aspect > 0) || std::fabs(pixel_aspect - 1) < 1e-9) {
    draw_credit_box(dc, text, width, height);
    return;
  }
  // A frame 720 wide with 32:27 pixels is shown 853 wide. A box from 653 to 847 in that picture is
  // squeezed to 551 to 715 in the frame; heights stay as they are.
  const int shown = std::max(1, int(std::lround(width * pixel_aspect)));
  kwin::image_canvas picture(shown, height);
  const kwin::RECT box = draw_credit_box(picture, text, shown, height);
  const double to_frame = double(width) / shown;
  const int left = int(std::lround(box.left * to_frame)), right = int(std::lround(box.right * to_frame));
  const int mode = dc.SetStretchBltMode(kwin::HALFTONE);
  dc.StretchBlt(left, box.top, right - left, box.bottom - box.top, &picture, box.left, box.top, box.right - box.left,
                box.bottom - box.top, kwin::SRCCOPY);
  dc.SetStretchBltMode(mode);
}

}  // namespace

std::unique_ptr<movie_output_loop> make_progress_output_loop() { return std::make_unique<progress_output_loop>(); }

// Returns the factory in use until now, so a caller can put it back afterwards.
movie_output_loop_factory set_movie_output_loop_factory(movie_output_loop_factory factory) {
  movie_output_loop_factory previous = g_loopFactory;
  g_loopFactory = factory ? factory : &make_progress_output_loop;
  return previous;
}

CMakeMovieImpl::~CMakeMovieImpl() = default;

CMakeMovieImpl::loop_scope::loop_scope(unsigned messageId) : m_loop(g_loopFactory()) { m_loop->begin(messageId); }

// Runs however the scope is left, an exception included, so the loop's begin is matched by its
// end.
CMakeMovieImpl::loop_scope::~loop_scope() { m_loop->end(); }

bool CMakeMovieImpl::loop_scope::frame_written(const KeloMovieRenderContext& context, bool& cancelled) {
  if (m_loop->frame_written(context.drawnPosition)) return true;
  cancelled = true;
  return false;
}

std::int64_t CMakeMovieImpl::Run(const KeloMakeMovieSettings& settings) {
  m_sampler.OnBeginOutput(settings);
  bool cancelled = false;
  bool ok = false;
  // An exception from the output is logged and handled as a failure, so the sampler still hears
  // OnFailedOutput and OnEndOutput.
  try {
    ok = Output(settings, cancelled);
  } catch (const std::exception& e) {
    KeloSysLog(syslog_error, "%s\n", e.what());
    ok = false;
  }
  if (ok) {
    // A cancelled output counts as done, not failed; only the sampler is told the difference.
    if (cancelled)
      m_sampler.OnCancelOutput();
    else
      m_sampler.OnCompleteOutput();
    m_sampler.OnEndOutput();
    return CKeloMakeMovie::result_done;
  }
  m_sampler.OnFailedOutput();
  m_sampler.OnEndOutput();
  return CKeloMakeMovie::result_failed;
}

bool CMakeMovieImpl::InitContext(const KeloMakeMovieSettings& settings, const char* function) {
  if (m_context.Init(&settings)) return true;
  KeloSysLog(syslog_error, "%s: init context failed.\n", function);
  return false;
}

bool CMakeMovieImpl::ValidMovieSettings(const KeloMakeMovieSettings& s, const char* function) {
  if (CKeloMakeMovie::IsValidSize(s.size) && CKeloMakeMovie::IsValidBitRate(s.bitRate) && s.frameRate >= 1 &&
      s.frameRate <= 30 && s.frameInterval > 0 && !s.path.empty())
    return true;
  KeloSysLog(syslog_error, "%s: invalid settings (size 0x%08x, rate %u, interval %d).\n", function, unsigned(s.size),
             unsigned(s.frameRate), int(s.frameInterval));
  return false;
}

// Draws one frame into the context's DIB; false means the output has ended, and finished is set.
// The order matters: the times must be set before the sampler is asked whether the output is over.
bool CMakeMovieImpl::RenderNextFrame(std::int64_t outputTime) {
  KeloMovieRenderContext& c = m_context;
  c.sourceTime = c.nextSourceTime;
  ++c.frameCount;
  c.outputTime = outputTime;
  c.outputPosition = c.settings->outputLength > 0 ? double(outputTime) / double(c.settings->outputLength) : 0.0;
  if (!m_sampler.OnBeginFrame(c) || m_sampler.IsOutputFinished(c)) {
    c.finished = true;
    return false;
  }
  c.drawnPosition = c.outputPosition;
  // The DIB must be selected while the sampler and the credit draw through the DC; it is released
  // again even when drawing was refused.
  kwin::CBitmap* previous = c.dc.SelectObject(&c.dib);
  const bool drawn = m_sampler.OnRenderFrame(c) && m_sampler.OnCustomRenderFrame(c);
  if (drawn) draw_user_credit(c.dc, c.width(), c.height(), c.bitmap.pixel_aspect());
  if (previous) c.dc.SelectObject(previous);
  if (!drawn) {
    c.finished = true;
    return false;
  }
  // GDI may batch its drawing, so it is flushed before the DIB's bits are read directly.
  kwin::GdiFlush();
  m_sampler.OnEndFrame();
  // The count was raised at the start, so after the first frame this asks for frame 1, the second
  // one counted from 0.
  c.nextSourceTime = c.SourceTimeOf(c.frameCount);
  return true;
}

bool CMakeMovieImpl::SupplyFrame(std::uint8_t* data, long length, long outputTime) {
  if (!RenderNextFrame(outputTime)) return false;
  // Copies the smaller of the two sizes, and nothing for a negative length. A 720 x 480 frame has
  // 1382400 bytes; the rest of a longer buffer is left untouched.
  const std::size_t n = std::min<std::size_t>(length < 0 ? 0 : std::size_t(length), m_context.frame_bytes());
  std::memcpy(data, m_context.dib.bits(), n);
  return true;
}

}  // namespace Kelo
