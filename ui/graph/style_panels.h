#pragma once
// The style popup panels of the item lists and style buttons. The code that
// opens a panel fills its value fields, runs it modally and reads them
// after it ends. The list panels change their value only when an item is
// clicked, and then end with IDOK; the line and fill style panels open a
// second panel beside the clicked item, take over each choice accepted
// there at once, and end only when the user presses outside them.
#include <cstdint>

#include "kernel/xml/xml_value_forms.h"
#include "ui/controls/style_pick_hook.h"
#include "ui/graph/graph_style.h"
#include "ui/graph/style_panel_base.h"
#include "ui/keloview_export.h"

namespace Kelo {

// Pen styles 0 to 4, or 5 (no line) and then 0 to 4.
class KELOVIEW_API CKeloLinePatternPanel : public CKeloStratumPanelBase {
 public:
  CKeloLinePatternPanel(const kwin::POINT& at, kwin::CWnd* owner) : CKeloStratumPanelBase(at, owner, 120) {}
  CKeloLinePatternPanel(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 120) {}
  void add_null_line() { m_nullLine = true; }
  int pen_style(int index) const;

  int get_item_count() const override { return m_nullLine ? 6 : 5; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;
  int get_selected_index() const override;

  int m_penStyle = 0;

 private:
  bool m_nullLine = false;
};

// Widths 1 to 5.
class KELOVIEW_API CKeloLineWidthPanel : public CKeloStratumPanelBase {
 public:
  CKeloLineWidthPanel(const kwin::POINT& at, kwin::CWnd* owner) : CKeloStratumPanelBase(at, owner, 120) {}
  CKeloLineWidthPanel(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 120) {}

  int get_item_count() const override { return 5; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;
  int get_selected_index() const override;

  int m_width = 1;
};

// Fill pattern keys 0 to 7: solid, none, then the hatches 0 to 5.
class KELOVIEW_API CKeloFillPatternPanel : public CKeloStratumPanelBase {
 public:
  CKeloFillPatternPanel(const kwin::POINT& at, kwin::CWnd* owner) : CKeloStratumPanelBase(at, owner, 120) {}
  CKeloFillPatternPanel(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 120) {}

  int get_item_count() const override { return 8; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;
  int get_selected_index() const override;

  shape_fill_style m_style{0, 41, {0, 0, 0, 1}};
};

// Pattern, width and colour of a line.
class KELOVIEW_API CKeloLineStylePanel : public CKeloStratumPanelBase {
 public:
  CKeloLineStylePanel(const kwin::POINT& at, kwin::CWnd* owner) : CKeloStratumPanelBase(at, owner, 120) {}
  CKeloLineStylePanel(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 120) {}
  void add_null_line() { m_nullLine = true; }
  void enable_alpha(bool on) { m_alpha = on; }
  bool null_line() const { return m_nullLine; }
  bool alpha() const { return m_alpha; }

  int get_item_count() const override { return 3; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;

  shape_line_style m_style{0, 3, {0, 0, 0, 1}};

 private:
  bool m_nullLine = false;
  bool m_alpha = false;
};

// Pattern and colour of a fill.
class KELOVIEW_API CKeloFillStylePanel : public CKeloStratumPanelBase {
 public:
  CKeloFillStylePanel(const kwin::POINT& at, kwin::CWnd* owner) : CKeloStratumPanelBase(at, owner, 120) {}
  CKeloFillStylePanel(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 120) {}
  void enable_alpha(bool on) { m_alpha = on; }

  int get_item_count() const override { return 2; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;

  shape_fill_style m_style{0, 0, {0, 0, 0, 1}};

 private:
  bool m_alpha = false;
};

// Font types 0 to 9 of the drawing library, each in its own name.
class KELOVIEW_API CKeloFontStylePanel : public CKeloStratumPanelBase {
 public:
  CKeloFontStylePanel(const kwin::POINT& at, kwin::CWnd* owner) : CKeloStratumPanelBase(at, owner, 64) {}
  CKeloFontStylePanel(const kwin::RECT& anchor, int alignment, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 64) {}

  int get_item_count() const override { return 10; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;
  int get_selected_index() const override { return m_font; }

  font_type m_font = 2;
};

// The markers the flags offer: bit 11 the no-marker item first, then bits
// 0 to 10 for markers 0 to 10.
class KELOVIEW_API CKeloMarkerStylePanel : public CKeloStratumPanelBase {
 public:
  CKeloMarkerStylePanel(const kwin::POINT& at, unsigned flags, kwin::CWnd* owner)
      : CKeloStratumPanelBase(at, owner, 50) {
    init(flags);
  }
  CKeloMarkerStylePanel(const kwin::RECT& anchor, int alignment, unsigned flags, kwin::CWnd* owner)
      : CKeloStratumPanelBase(anchor, alignment, owner, 50) {
    init(flags);
  }
  int item_value(int index) const { return index >= 0 && index < m_count ? m_values[index] : -1; }

  int get_item_count() const override { return m_count; }
  void draw_item(kwin::CDC* dc, const kwin::RECT& item, int index) const override;
  void on_item_click(int index) override;
  int get_selected_index() const override;

  point_marker_type m_marker = marker_square;

 private:
  void init(unsigned flags);
  int m_values[12] = {};
  int m_count = 0;
};

}  // namespace Kelo
