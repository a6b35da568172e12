#pragma once
// Kelo::CKeloAnimationSlider: the position slider of animations. A flat
// track with a thumb over the positions 0..maximum, of which only those up
// to the limit can be chosen; the part up to the limit and the part before
// the thumb have colours of their own. Moves by the user are reported with
// WM_NOTIFY code -1000 (SB_THUMBPOSITION, or SB_BOTTOM when a click reached
// the limit). Kelo::CKeloAnimationSliderCmdItem hosts one in a tool bar.
#include <cstdint>
#include <string>

#include "platform/ui/canvas.h"
#include "platform/ui/window.h"
#include "ui/controls/custom_cmd_item.h"
#include "ui/controls/dib_section.h"
#include "ui/controls/image_draw.h"
#include "ui/keloview_export.h"

namespace Kelo {

struct NMKELOANIMATIONSLIDER {
  kwin::NMHDR hdr;
  std::int32_t reason = 0;
  std::uint32_t position = 0;
};

class KELOVIEW_API CKeloAnimationSlider : public kwin::CWnd {
 public:
  static constexpr kwin::UINT notify_code = static_cast<kwin::UINT>(-1000);
  static constexpr std::int32_t SB_THUMBPOSITION = 4, SB_BOTTOM = 7;

  CKeloAnimationSlider();
  ~CKeloAnimationSlider() override;

  bool Create(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id);
  // The position is not clamped by SetMax or SetLimit.
  void SetMax(std::uint32_t max);
  void SetLimit(std::uint32_t limit);
  void SetPos(std::uint32_t pos);
  std::uint32_t GetPos() const { return m_pos; }
  std::uint32_t GetMax() const { return m_max; }
  std::uint32_t GetLimit() const { return m_limit; }
  void EnableDrawBackgroundSelf(bool on) { m_drawBackgroundSelf = on; }
  bool IsTracking() const { return m_tracking; }

  // Geometry over a client width: positions from x 14 to x w - 14.
  static int PosToX(std::uint32_t pos, std::uint32_t max, int width);
  static std::uint32_t XToPos(int x, int width, std::uint32_t max, std::uint32_t limit);

  // Renders the client area of the given size into a 24-bit DIB section
  // (grown when smaller), as the window shows it.
  void Render(CKeloDIBSection& buffer, kwin::SIZE client, bool enabled) const;
  void PreSubclassWindow() override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  kwin::COLORREF m_limitBarColor = 0x969696;
  kwin::COLORREF m_limitLineColor = 0xA8A8A8;
  kwin::COLORREF m_posBarColor = 0xFAC97F;
  kwin::COLORREF m_posLineColor = 0xB64C01;
  kwin::COLORREF m_thumbColor = 0xFADD96;
  kwin::COLORREF m_backColor;

 private:
  void prepare_sprite();
  void paint();
  void paint_now();
  void notify(std::int32_t reason);
  int y0(int height) const { return (height - 7) / 2; }

  std::uint32_t m_pos = 0;
  std::uint32_t m_max = 0;
  std::uint32_t m_limit = 0;
  CKeloDIBSection m_buffer;
  CKeloImageDraw m_sprite;
  bool m_spriteReady = false;
  bool m_tracking = false;
  bool m_drawBackgroundSelf = false;
};

// The item width rule of the command's "width" attribute: pieces S:W (up to
// screen width S, item width W) and W (any screen); the first pair by S that
// covers the screen wins, limited to 64..1024; none keeps the current width.
KELOVIEW_API std::uint32_t ItemWidthForScreen(const char16_t* text, int screenWidth, std::uint32_t current);

class KELOVIEW_API CKeloAnimationSliderCmdItem : public CKeloCustomCmdItem {
 public:
  CKeloAnimationSliderCmdItem();
  ~CKeloAnimationSliderCmdItem() override;

  bool InitItem(const command_info& info, const dom::attribute_map& attributes) override;
  kwin::SIZE ItemSize(const kwin::SIZE& available) override;
  bool CreateItem(const kwin::RECT& rect, kwin::HWND parent, kwin::UINT id) override;
  void Enable(bool enable) override;
  void SetRect(const kwin::RECT& rect) override;

  void SetLimitRange(long limit, long max);
  void SetPos(long pos);
  std::uint32_t GetPos() const { return m_slider.GetPos(); }
  void Activate();
  std::uint32_t ItemWidth() const { return m_width; }
  CKeloAnimationSlider& Slider() { return m_slider; }
  // The screen width the "width" rule is read against (tests inject one).
  static void SetScreenWidthForTests(int width);

 private:
  CKeloAnimationSlider m_slider;
  std::uint32_t m_width = 700;
};

}  // namespace Kelo
