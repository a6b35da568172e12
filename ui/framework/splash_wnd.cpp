/*
 * Shows a splash picture with text and fading module images while the program loads. One
 * process-wide splash_state holds the frame, its child window and the drawing context; the
 * constructor fills it and close_window() empties it. The context works in stages: picture and
 * glow text go into m_work, module images are blended over them, and the result is copied to
 * m_display, where title and message are added for WM_PAINT. Timer 3 drives the fade during
 * loading; BeginClose() replaces it with timer 2, which completes the fade and hands over to timer
 * 4 for a last pause.
 */
#include "ui/framework/splash_wnd.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/utils.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <utility>

#include "kernel/foundation/binary_resource.h"
#include "kernel/foundation/fonts.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "platform/ui/timer.h"
#include "platform/ui/window_class.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/do_events.h"
#include "ui/framework/app_settings.h"
#include "ui/framework/kelo_app.h"

namespace Kelo {

using namespace kwin;

namespace {

const char16_t* const splash_class = u"KeloSplash";
constexpr int splash_width = 480, splash_height = 360;
constexpr int MA_NOACTIVATEANDEAT = 4;

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters.
std::uint32_t le32(const unsigned char* p) {
  return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}
std::uint16_t le16(const unsigned char* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

LOGFONTW font(const char16_t* face, int height, int weight, unsigned char charSet) {
  LOGFONTW f;
  f.lfHeight = height;
  f.lfWeight = weight;
  f.lfCharSet = charSet;
  // Copies at most 31 characters, leaving the 32nd place of the face name for the terminator. A
  // null face leaves the name at its default.
  for (int i = 0; i < 31 && face && face[i]; ++i) f.lfFaceName[i] = face[i];
  return f;
}

COLORREF per_channel(COLORREF a, COLORREF b, int n) {
  // (a + n b) / (n + 1) in each channel.
  const auto c = [&](int shift) { return ((((a >> shift) & 0xFF) + n * ((b >> shift) & 0xFF)) / (n + 1)) & 0xFF; };
  return c(0) | c(8) << 8 | c(16) << 16;
}

std::u16string from_text(const char16_t* s) { return s ? std::u16string(s) : std::u16string(); }

// The caption under the product name, in the user's language.
std::u16string ProductCaption() {
  const CKeloString text = keloview_resources().getString(keloview_text::productCaption);
  return text.IsEmpty() ? std::u16string(u"Geographic information system") : from_text(text.GetString());
}

// The splash window's messages.
class splash_object : public CWnd {
 public:
  LRESULT WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) override;
};

// The painted flag links WM_PAINT to show_now(): it is cleared before a wait, set by the paint,
// and ends the wait.
struct splash_state {
  wxFrame* frame = nullptr;
  HWND window;
  std::unique_ptr<SplashImageContext> context;
  HWND foreground;
  splash_object object;
  int wait_limit_ms = 10000;
  bool painted = false;
};

splash_state& state() {
  static splash_state s;
  return s;
}

void invalidate() {
  if (state().window) InvalidateRect(state().window, nullptr, false);
}

// The toolkit sizes, maps and paints windows from its event loop, which
// does not run while the program loads: it does that much now, the window
// events only (input and timers wait), until the splash has been painted at
// its size, or the limit has passed. Each yield runs until nothing is due:
// a timer due again before its handler ends (the splash's own fade, in a
// slowed build) would keep it from ending, so timers are held meanwhile.
void show_now(std::chrono::milliseconds limit) {
  splash_state& s = state();
  if (!s.frame || !wxTheApp) return;
  const timers_held held;
  std::unique_ptr<wxEventLoopGuarantor> guarantor;
  // While the program loads there may be no active event loop, and without one nothing can be
  // yielded to; the guarantor supplies one for the length of this call.
  if (!wxEventLoopBase::GetActive()) guarantor = std::make_unique<wxEventLoopGuarantor>();
  wxEventLoopBase* loop = wxEventLoopBase::GetActive();
  if (!loop) return;
  const auto end = std::chrono::steady_clock::now() + limit;
  for (;;) {
    loop->YieldFor(wxEVT_CATEGORY_UI);
    const bool sized = s.frame->GetSize() == wxSize(splash_width, splash_height);
    if ((s.painted && sized) || std::chrono::steady_clock::now() > end || !s.frame) return;
    wxMilliSleep(5);
  }
}

// Reached both from WM_CLOSE and from the destructor; whichever comes second finds no window and
// returns.
void close_window() {
  splash_state& s = state();
  if (!s.window) return;
  if (s.foreground && IsWindow(s.foreground)) BringToForeground(s.foreground);
  KillTimer(s.window, 2);
  KillTimer(s.window, 3);
  KillTimer(s.window, 4);
  // Destroying a frame only queues its deletion in wxWidgets, so the object is detached and the
  // state emptied first: whatever still arrives meanwhile finds no context to draw.
  s.object.Detach();
  s.window = HWND{};
  s.context.reset();
  if (s.frame) s.frame->Destroy();
  s.frame = nullptr;
}

LRESULT splash_object::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  splash_state& s = state();
  switch (msg) {
    // Timer 3 advances the fade by one step per tick, about every millisecond at best.
    case WM_CREATE: SetTimer(GetSafeHwnd(), 3, 1); return 0;
    case WM_PAINT:
      if (wxDC* target = paint_dc(GetSafeHwnd()); target && s.context) {
        window_dc dc(*target);
        const SIZE size = s.context->Size();
        dc.BitBlt(0, 0, size.cx, size.cy, &s.context->Display(), 0, 0, SRCCOPY);
        s.painted = true;
      }
      return 0;
    // Claims the background as erased, because the paint covers the whole area and erasing first
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATEANDEAT;
    case WM_CLOSE: close_window(); return 0;
    case WM_TIMER:
      if (!s.context) return 0;
      if (wParam == 3) {
        s.context->FadeStep();
        s.context->Compose();
        invalidate();
      } else if (wParam == 2) {
        // Timer 2 goes on until the images are fully in, then leaves the finished picture up for
        // another 500 ms through timer 4.
        if (s.context->IsFading()) {
          s.context->FadeStep();
          s.context->Compose();
          invalidate();
        } else {
          KillTimer(GetSafeHwnd(), 2);
          SetTimer(GetSafeHwnd(), 4, 500);
        }
      } else if (wParam == 4) {
        KillTimer(GetSafeHwnd(), 4);
        // Posted rather than called, so the window is not torn down from inside its own timer
        // handler.
        PostMessage(WM_CLOSE);
      }
      return 0;
    default: return CWnd::WindowProc(msg, wParam, lParam);
  }
}

}  // namespace

// ---- the picture ----

SplashImageContext::SplashImageContext() = default;
SplashImageContext::~SplashImageContext() = default;

void SplashImageContext::SetLines(std::u16string version, std::u16string build) {
  m_version = std::move(version);
  m_build = std::move(build);
  m_linesFixed = true;
  // Dropping the saved copy makes the next RestoreSplashImage() draw the picture again with the
  // new lines.
  m_base.clear();
}

// Unpacks a bitmap file from the resources and draws the first frame. m_info and m_pixels point
// into m_picture, so that buffer must stay unchanged as long as they are used. Both are cleared
// first, and if the picture is missing or fails a check, m_pixels stays null and the plain ground
// is drawn.
void SplashImageContext::LoadImage(HWND window, SIZE size) {
  (void)window;
  const module_state_scope scope(keloview_module());
  m_size = size;
  m_info = m_pixels = nullptr;
  const binary_resource res(keloview_module(), 107, "GZ");
  if (res && m_picture.inflate(res.data(), res.size()) && m_picture.size() >= 14 + 40) {
    const auto* bytes = static_cast<const unsigned char*>(m_picture.data());
    const std::uint64_t total = m_picture.size();
    m_info = bytes + 14;
    // Read as signed, since a negative height marks a bitmap stored from the top down. The 64-bit
    // type lets even the smallest 32-bit value be negated.
    const std::int64_t w = static_cast<std::int32_t>(le32(m_info + 4)), h = static_cast<std::int32_t>(le32(m_info + 8));
    const std::uint64_t offset = le32(bytes + 10);
    const std::int64_t rows = h < 0 ? -h : h;
    // Bitmap rows are padded to four bytes: five pixels take 15 bytes, and (120 + 31) / 32 * 4
    // gives 16. In the check below, the offset is compared with the total before it is subtracted,
    // so the unsigned difference cannot wrap.
    const std::uint64_t stride = static_cast<std::uint64_t>((w * 24 + 31) / 32) * 4;
    // Only a plain 24-bit picture whose rows lie inside the file is drawn.
    if (le32(m_info) == 40 && le16(m_info + 12) == 1 && le16(m_info + 14) == 24 && le32(m_info + 16) == 0 && w > 0 &&
        rows > 0 && offset <= total && stride * static_cast<std::uint64_t>(rows) <= total - offset)
      m_pixels = bytes + offset;
  }
  m_work.create(size);
  m_display.create(size);
  m_work.SetBkMode(TRANSPARENT);
  m_display.SetBkMode(TRANSPARENT);
  m_font = font(KeloGetUIFontFaceName(), -11, 700, KeloGetUIFontCharSet());
  // Lines given through SetLines() win; otherwise the product lines or the application's own
  // version and build texts are used.
  if (!m_linesFixed && m_productLines) {
    m_version = KeloApp().ProductVersionString();
    m_build = u"Build " + from_text(GetGitCommitDate()) + u" (" + from_text(GetGitCommitID()) + u")";
  } else if (!m_linesFixed) {
    m_version = KeloApp().VersionString();
    m_build = from_text(BuildString().GetString());
  }
  DrawSplashImage();
  Compose();
}

void SplashImageContext::DrawSplashImage() {
  const int w = m_size.cx, h = m_size.cy;
  if (m_pixels) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = static_cast<std::int32_t>(le32(m_info + 4));
    // The height keeps its sign here, because StretchDIBits takes the row order from it; only the
    // source extent ph is made positive.
    bi.bmiHeader.biHeight = static_cast<std::int32_t>(le32(m_info + 8));
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    const int pw = bi.bmiHeader.biWidth, ph = bi.bmiHeader.biHeight < 0 ? -bi.bmiHeader.biHeight : bi.bmiHeader.biHeight;
    m_work.StretchDIBits(0, 0, w, h, 0, 0, pw, ph, m_pixels, &bi, DIB_RGB_COLORS, SRCCOPY);
  } else {
    // No product picture among the resources: a plain dark ground.
    m_work.FillSolidRect(0, 0, w, h, RGB(16, 40, 80));
  }
  const LOGFONTW previous = m_work.SelectFont(font(u"Times New Roman", 16, 400, 0));
  DrawGlowText(m_work, 411, 96, m_productLines ? std::u16string(u"Geographic information system") : ProductCaption(),
               0x3C9AE2, 0x2F5788);
  m_work.SelectFont(font(u"Times New Roman", 20, 400, 0));
  // Both lines end six pixels from the right edge: on the 480 x 360 splash at x = 474, with tops
  // at 287 and 305.
  DrawGlowText(m_work, w - 6, h - 73, m_version, 0xF0F0F0, 0x803D02);
  m_work.SelectFont(font(u"Times New Roman", -11, 400, 0));
  DrawGlowText(m_work, w - 6, h - 55, m_build, 0xF0F0F0, 0x803D02);
  m_work.SelectFont(previous);
  // Redrawing the picture and its 27 text passes costs far more than a frame
  // may: wipes start from this copy instead.
  m_base.clear();
  if (const std::uint32_t* bits = m_work.bits()) {
    // GDI may batch its drawing, so it is flushed before the pixels are read directly.
    GdiFlush();
    m_base.assign(bits, bits + static_cast<std::size_t>(std::max(w, 1)) * std::max(h, 1));
  }
}

void SplashImageContext::RestoreSplashImage() {
  std::uint32_t* bits = m_work.bits();
  if (m_base.empty() || !bits) {
    // Without a copy the full drawing is done, which also stores a new copy for the next frame.
    DrawSplashImage();
    return;
  }
  GdiFlush();
  // Drawing leaves the alpha bytes to their owner; so does the copy.
  for (std::size_t i = 0; i < m_base.size(); ++i) bits[i] = (bits[i] & 0xFF000000u) | (m_base[i] & 0x00FFFFFFu);
}

void SplashImageContext::DrawGlowText(canvas& dc, int right, int top, const std::u16string& text, COLORREF colour,
                                      COLORREF glow) {
  // The text is aligned by its right edge: a text 100 pixels wide with right = 474 starts at 374.
  const int x = right - dc.GetTextExtent(text).cx, y = top;
  // The glow colour halfway to white.
  const COLORREF light = per_channel(glow, 0xFFFFFF, 1);
  const COLORREF previous = dc.GetTextColor();
  // The halo is drawn around the text first, each group a little closer to the glow colour, and
  // the text itself goes last on top. For a glow channel of 136, light is (136 + 255) / 2 = 195;
  // weight 3 gives (195 + 408) / 4 = 150 and weight 7 gives 143.
  dc.SetTextColor(per_channel(light, glow, 3));
  dc.ExtTextOut(x - 1, y - 1, 0, nullptr, text);
  dc.ExtTextOut(x + 1, y - 1, 0, nullptr, text);
  dc.ExtTextOut(x - 1, y + 1, 0, nullptr, text);
  dc.ExtTextOut(x + 1, y + 1, 0, nullptr, text);
  dc.SetTextColor(per_channel(light, glow, 4));
  dc.ExtTextOut(x - 2, y, 0, nullptr, text);
  dc.SetTextColor(per_channel(light, glow, 5));
  dc.ExtTextOut(x, y - 1, 0, nullptr, text);
  dc.SetTextColor(per_channel(light, glow, 6));
  dc.ExtTextOut(x + 2, y, 0, nullptr, text);
  dc.SetTextColor(per_channel(light, glow, 7));
  dc.ExtTextOut(x, y + 1, 0, nullptr, text);
  dc.SetTextColor(colour);
  dc.ExtTextOut(x, y, 0, nullptr, text);
  dc.SetTextColor(previous);
}

bool SplashImageContext::IsFading() const {
  // Modules without an image are left out, as they would otherwise delay closing for nothing.
  for (const auto& [module, entry] : m_images)
    if (entry.has_image && entry.fade < 255) return true;
  return false;
}

void SplashImageContext::FadeStep() {
  for (auto& [module, entry] : m_images) {
    // Also set by the step that reaches 255. IsFading() is false from then on, and without this
    // flag Compose() would leave out the last frame.
    if (entry.has_image && entry.fade < 255) m_fadeMoved = true;
    entry.fade = std::min(entry.fade + 1, 255);
  }
}

void SplashImageContext::Compose() {
  const int w = m_size.cx, h = m_size.cy;
  // When only the title or message has changed, m_work still holds the right picture and the
  // costly part is skipped.
  if (IsFading() || m_fadeMoved) {
    m_fadeMoved = false;
    RestoreSplashImage();
    for (const auto& [module, entry] : m_images)
      if (entry.has_image && entry.image) BlendSplashImage(m_work, *entry.image, entry.fade, entry.row_offset);
  }
  m_display.BitBlt(0, 0, w, h, &m_work, 0, 0, SRCCOPY);
  const LOGFONTW previous = m_display.SelectFont(m_font);
  m_display.SetTextColor(0xFFFFFF);
  // Title and message go only onto the fresh copy in m_display, so earlier texts never pile up in
  // m_work.
  m_display.ExtTextOut(32, h - 102, 0, nullptr, m_title);
  m_display.ExtTextOut(32, h - 90, 0, nullptr, m_message);
  m_display.SelectFont(previous);
}

void SplashImageContext::CollectModuleImages() {
  for (CKeloModule* module : KeloApp().ModuleMgr().GetModules()) {
    // A module is asked once, even when it has no image, because that answer is stored too. One
    // that turns up later gets its own entry and so its own fade.
    if (m_images.count(module)) continue;
    module_image entry;
    entry.image = std::make_unique<image_buffer>();
    entry.has_image = module->get_splash_image(*entry.image);
    m_images.emplace(module, std::move(entry));
  }
}

void BlendSplashImage(CKeloAlphaDC& surface, const image_buffer& image, int fade, int rowOffset) {
  if (image.empty() || image.bit_count() != 32) return;
  std::uint32_t* bits = surface.bits();
  if (!bits) return;
  // Pending GDI output must land before the pixels are changed by hand, or it could overwrite the
  // blend.
  GdiFlush();
  const int sw = surface.size().cx, sh = surface.size().cy;
  const int iw = image.width(), hfield = image.height();
  const int ih = hfield < 0 ? -hfield : hfield;
  const std::int64_t stride = image.scanline_bytes();
  for (int i = 0; i < ih; ++i) {
    const int row = rowOffset + i;
    if (row < 0 || row >= sh) continue;
    // With a negative height the source is read from its last row up: for three rows, i = 0 takes
    // row 2. Otherwise the rows are taken in order.
    const unsigned char* src = image.pixels() + stride * (hfield < 0 ? ih - 1 - i : i);
    std::uint32_t* dst = bits + static_cast<std::int64_t>(row) * sw;
    for (int j = 0; j < iw; ++j) {
      const int col = j + 3;
      if (col < 0 || col >= sw) continue;
      const unsigned char* p = src + 4 * j;
      // The fade is a wipe from right to left. In an image 100 wide at fade 128, column 50 has k =
      // 1 - 0.5 = 0.5 and column 0 has 0; at fade 255 column 0 reaches about 0.99.
      const double k = std::clamp(fade / 128.0 - (1.0 - static_cast<double>(j) / iw), 0.0, 1.0);
      const int t = std::clamp(static_cast<int>(p[3] * k), 0, 255);
      const std::uint32_t d = dst[col];
      const auto mix = [&](int shift, unsigned char s) {
        // Weighted mean of ground and image: with ground 100, image 200 and t = 51, (100 * 204 +
        // 200 * 51) / 255 = 120.
        return static_cast<std::uint32_t>(((((d >> shift) & 0xFF) * (255 - t) + s * t) / 255) & 0xFF) << shift;
      };
      dst[col] = mix(0, p[0]) | mix(8, p[1]) | mix(16, p[2]) | static_cast<std::uint32_t>(p[3]) << 24;
    }
  }
}

// ---- the window ----

CKeloSplashWnd::CKeloSplashWnd() {
  splash_state& s = state();
  // An instance that returns here never becomes the owner, so its destructor leaves the running
  // splash alone.
  if (s.frame || !wxTheApp) return;  // at most one splash per process
  {
    const module_state_scope scope(keloview_module());
    WNDCLASSW wc;
    if (!GetClassInfo(keloview_module(), splash_class, wc)) {
      wc = WNDCLASSW{};
      wc.hInstance = keloview_module();
      wc.background = GetSysColor(COLOR_WINDOWTEXT);
      wc.lpszClassName = splash_class;
      if (!AfxRegisterClass(wc)) return;
    }
  }
  // The preset stands if no work area is filled in; the splash would then sit at 640 - 240 = 400
  // and 512 - 180 = 332.
  RECT work{0, 0, 1280, 1024};
  MonitorWorkArea(POINT{0, 0}, work);
  const int left = (work.left + work.right) / 2 - splash_width / 2, top = (work.top + work.bottom) / 2 - splash_height / 2;
  // Resizable for the toolkit, which sizes a window that is not by what its
  // children ask for (nothing: 1 x 1); without a border nobody resizes it.
  s.frame = new wxFrame(nullptr, wxID_ANY, wxEmptyString, wxPoint(left, top), wxSize(splash_width, splash_height),
                        wxBORDER_NONE | wxRESIZE_BORDER | wxFRAME_NO_TASKBAR | wxFRAME_TOOL_WINDOW | wxSTAY_ON_TOP);
  s.frame->SetClientSize(splash_width, splash_height);
  s.context = std::make_unique<SplashImageContext>();
  s.context->SetProductLines();
  s.context->SetTitle(u"initializing Tarvel");
  s.context->SetMessage(u"");
  // The picture is ready before the window exists, since creation starts the fade timer and a
  // paint needs the context.
  s.context->LoadImage(HWND{}, SIZE{splash_width, splash_height});
  {
    const module_state_scope scope(keloview_module());
    s.window = CreateCustomWindow(&s.object, splash_class, WS_CHILD | WS_VISIBLE, 0,
                                  RECT{0, 0, splash_width, splash_height}, handle_of(s.frame), 0);
  }
  // Undoes the frame and context, so the state is empty again and a later instance can try anew.
  if (!s.window) {
    s.context.reset();
    s.frame->Destroy();
    s.frame = nullptr;
    return;
  }
  // Clicks neither activate the splash nor reach it.
  kwin::EnableWindow(s.window, false);
  s.frame->ShowWithoutActivating();
  s.painted = false;
  show_now(std::chrono::seconds(1));
  m_owner = true;
}

CKeloSplashWnd::~CKeloSplashWnd() {
  if (!m_owner) return;
  BeginClose();
  splash_state& s = state();
  // Bounds the wait for the fade and the final pause, so a timer that does not fire cannot hold up
  // the program for good.
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(s.wait_limit_ms);
  // The window handle is cleared by close_window() when the posted WM_CLOSE arrives, and that ends
  // the loop.
  while (s.window && std::chrono::steady_clock::now() < end) {
    DoEvents();
    DispatchDueTimers();
    if (s.window) wxMilliSleep(1);
  }
  // Closes by force if the limit ran out and does nothing otherwise. Either way the window is gone
  // before its class is unregistered.
  close_window();
  const module_state_scope scope(keloview_module());
  UnregisterClass(splash_class, keloview_module());
}

// A null title or message keeps the text shown so far; redraw also gathers the images of modules
// loaded since the last call.
void CKeloSplashWnd::notify(const char16_t* title, const char16_t* message, bool redraw) {
  SplashImageContext* c = state().context.get();
  if (!c) return;
  if (title) c->SetTitle(title);
  if (message) c->SetMessage(message);
  if (redraw) c->CollectModuleImages();
  if (!title && !message && !redraw) return;
  // Loading pumps no events: compose and paint now.
  c->Compose();
  invalidate();
  // Cleared so that show_now() waits for a paint of the new content, at most 100 ms, instead of
  // returning on the previous one.
  state().painted = false;
  show_now(std::chrono::milliseconds(100));
}

void CKeloSplashWnd::set_foreground(HWND window) { state().foreground = window; }

void CKeloSplashWnd::ToForeground() {
  if (state().window) BringToForeground(state().window);
}

HWND CKeloSplashWnd::Window() { return state().window; }
SplashImageContext* CKeloSplashWnd::Context() { return state().context.get(); }

void CKeloSplashWnd::BeginClose() {
  const HWND w = state().window;
  if (!w) return;
  // Timer 2 steps the fade as well, so timer 3 is stopped first; with both running, the fade would
  // advance twice as often.
  KillTimer(w, 3);
  SetTimer(w, 2, 1);
}

// Returns the previous limit, so a caller can put it back afterwards.
int CKeloSplashWnd::SetCloseWaitLimit(int ms) { return std::exchange(state().wait_limit_ms, ms); }

}  // namespace Kelo
