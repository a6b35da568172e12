#pragma once
// Kelo::CKeloEditableGraphCtrl: the window of the editable x-y graph. It
// caches the picture on the control base's memory surface, paints the
// translucent rubber band over it, hands mouse, wheel, keys, cursor and
// timer to the editing logic, shows the drag tooltip, prints through the
// print document and copies itself to the clipboard as SVG and PNG.
#include <string>

#include "ui/controls/control_base.h"
#include "ui/controls/tooltip_ctrl.h"
#include "ui/graph/editable_graph_edit.h"
#include "ui/keloview_export.h"

namespace Kelo {

class CKeloPrintDialog;

class KELOVIEW_API CKeloEditableGraphCtrl : public CKeloControlBase, public CKeloEditableGraphEditor {
 public:
  // The clipboard format of the vector picture.
  static constexpr const char* svg_format = "image/svg+xml";

  explicit CKeloEditableGraphCtrl(IKeloEditableGraph& owner);
  ~CKeloEditableGraphCtrl() override;

  // Marks the cached picture stale and invalidates.
  void refresh() override { CKeloControlBase::refresh(false); }
  void refresh(bool now) { CKeloControlBase::refresh(now); }

  // Prints one page on the printer chosen in the dialog (the dialog is
  // shown first when show_dialog is set).
  bool print(CKeloPrintDialog& dialog, const CKeloString& document, const CKeloString& title,
             bool show_dialog = false);
  using CKeloEditableGraphEditor::print;
  // The picture as drawn for print at 96 dpi, as SVG and as a PNG bitmap.
  bool copy_metafile();
  // The same picture as SVG bytes and as a 24-bit image (for the clipboard
  // and for tests).
  std::string picture_svg();
  bool picture_image(kwin::image_canvas& out);

  std::u16string class_name() const override { return u"KeloEditableGraphCtrl"; }
  void init_control() override;
  void draw_control(CKeloMemDC& dc) const override;
  bool on_keydown(std::uint64_t key, std::int64_t data) override;
  bool on_keyup(std::uint64_t key, std::int64_t data) override;
  bool on_lbutton_down(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_lbutton_up(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_mouse_wheel(std::uint32_t flags, std::int16_t delta, kwin::POINT screen) override;
  bool on_mouse_move(std::uint32_t flags, const kwin::POINT& point) override;
  bool on_setcursor(kwin::HWND window, kwin::UINT hitTest, kwin::UINT message) override;
  bool on_timer(std::uint64_t id) override;
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override;

  CKeloToolTipCtrl& tooltip() { return m_tooltip; }
  // Where the rubber band is drawn (pinned to the client edges when its
  // start has scrolled out of view); empty when no band is being dragged.
  kwin::RECT rubber_band() const;

 protected:
  void capture_mouse(bool capture) override;
  void set_auto_scroll_timer(bool on) override;
  void show_cursor(kwin::HICON cursor) override;
  void show_tooltip(const CKeloToolTipCtrl::tooltip_info& info) override;
  void hide_tooltip(int delay_ms) override;
  bool key_held(kwin::UINT vk) const override;
  void take_focus() override;
  void suspend_redraw(bool suspend) override;

 private:
  void paint_band();
  // Draws the print picture at 96 dpi onto a canvas of the client's size.
  void draw_picture(kwin::canvas& dc);

  CKeloToolTipCtrl m_tooltip;
};

}  // namespace Kelo
