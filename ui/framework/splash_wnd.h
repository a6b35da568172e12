#pragma once
// The start-up splash: a borderless 480 x 360 window with the product
// picture, the version and build lines, two progress lines and the pictures
// the loaded modules offer, wiped in from the right. It runs on the UI
// thread: notify re-composes and paints at once (loading pumps no events),
// the fade and linger timers run with the event loop, and the destructor
// runs a local loop until the window is gone (the fades finish, the window
// lingers 500 ms, then closes). Kelo::SplashImageContext renders the
// picture; the about box uses it too.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/imaging/image_buffer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window.h"
#include "ui/controls/drawing_surfaces.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloModule;

class KELOVIEW_API SplashImageContext {
 public:
  struct module_image {
    bool has_image = false;
    std::int32_t row_offset = 128;
    std::int32_t fade = 0;
    std::unique_ptr<image_buffer> image;
  };

  SplashImageContext();
  ~SplashImageContext();

  // Initialises everything for one size (the window may be null).
  void LoadImage(kwin::HWND window, kwin::SIZE size);
  // Draws the picture and its lines into the work surface and keeps a copy
  // of it, which every frame of a wipe starts from.
  void DrawSplashImage();
  void Compose();
  void CollectModuleImages();
  // One step of every running wipe; true while one still runs.
  void FadeStep();
  bool IsFading() const;
  static void DrawGlowText(kwin::canvas& dc, int right, int top, const std::u16string& text, kwin::COLORREF colour,
                           kwin::COLORREF glow);

  void SetTitle(const std::u16string& t) { m_title = t; }
  void SetMessage(const std::u16string& m) { m_message = m; }
  const std::u16string& Title() const { return m_title; }
  const std::u16string& Message() const { return m_message; }
  // The version and build lines; by default the application's version text
  // and the kernel's commit date and id (tests fix them).
  void SetLines(std::u16string version, std::u16string build);
  // The caption, version and build lines as the product names itself, in
  // every interface language (the splash); by default the user's language
  // (the About box).
  void SetProductLines() { m_productLines = true; }
  bool HasPicture() const { return m_pixels != nullptr; }
  CKeloAlphaDC& Display() { return m_display; }
  CKeloAlphaDC& Work() { return m_work; }
  const std::map<const CKeloModule*, module_image>& Images() const { return m_images; }
  kwin::SIZE Size() const { return m_size; }

 private:
  // The work surface back to what DrawSplashImage drew.
  void RestoreSplashImage();

  std::u16string m_title, m_message;
  CKeloAlphaDC m_display, m_work;
  // The work surface's colours as DrawSplashImage left them (empty: draw again).
  std::vector<std::uint32_t> m_base;
  kwin::LOGFONTW m_font{};
  kwin::SIZE m_size;
  xbuffer m_picture;
  const unsigned char* m_info = nullptr;
  const unsigned char* m_pixels = nullptr;
  std::map<const CKeloModule*, module_image> m_images;
  std::u16string m_version, m_build;
  bool m_linesFixed = false;
  bool m_productLines = false;
  // A fade step moved a fade since the last composition: the last step
  // (to 255) must be blended too, though nothing fades any more.
  bool m_fadeMoved = false;
};

// Blends a 32-bit picture with alpha (rows bottom-up) onto a bottom-up
// 32-bit surface: source row i to surface row offset + i from the bottom,
// column j to column j + 3, wiped in from the right as fade grows 0..255.
KELOVIEW_API void BlendSplashImage(CKeloAlphaDC& surface, const image_buffer& image, int fade, int rowOffset);

class KELOVIEW_API CKeloSplashWnd : public world_notify_handler {
 public:
  CKeloSplashWnd();
  CKeloSplashWnd(const CKeloSplashWnd& other) : world_notify_handler(other) {}
  virtual ~CKeloSplashWnd();

  void notify(const char16_t* title, const char16_t* message, bool redraw) override;
  void set_foreground(kwin::HWND window);
  void ToForeground();

  // The splash's window and picture (null when there is none).
  static kwin::HWND Window();
  static SplashImageContext* Context();
  // What the destructor starts: the wipes finish, the window lingers, then
  // closes itself. Called by the destructor; tests on the test clock call it
  // first and step the clock.
  static void BeginClose();
  // The longest the destructor waits for the window to go (a test clock
  // that stands still must not hold it), in milliseconds of real time; the
  // limit it replaces.
  static int SetCloseWaitLimit(int ms);

 private:
  bool m_owner = false;
};

}  // namespace Kelo
