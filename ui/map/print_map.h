#pragma once
// A map page: what the 3-D view shows, rendered into a bitmap below a
// resolution ceiling, cut to the map rectangle's aspect and stretched onto
// the page, with decorations drawn at printer resolution around and over it:
// the datasets' acknowledgement texts, a scale bar, a compass, the view's
// status panel texts (on the map, or as page header and footer), texts per
// pane and a frame around each pane.
//
// A job: construct the print DC, the map layout and the map bitmap; Create
// (renders the view); StartDocW and StartPage; Print; EndPage; EndDoc.
#include <vector>

#include "draw/gl_view.h"
#include "draw/shape_fonts.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/value_types.h"
#include "ui/controls/dib_section.h"
#include "ui/controls/print_dc.h"
#include "ui/controls/print_layout.h"
#include "ui/keloview_export.h"

namespace Kelo {

class dataset_manager_interface;

inline constexpr int print_panel_positions = 6;

// The page geometry of a map print, in device pixels.
class KELOVIEW_API CKeloPrintMapLayout {
 public:
  CKeloPrintMapLayout(const CKeloPrintDC& dc, const rect2i& margins_mm) : page(dc, margins_mm) {}
  CKeloPrintMapLayout(const print_device_caps& caps, const rect2i& margins_mm) : page(caps, margins_mm) {}
  CKeloPrintMapLayout(const kwin::canvas& dc, const size2i& page_size, int resolution, const rect2i& margins_mm)
      : page(dc, page_size, resolution, margins_mm) {}

  CKeloPrintLayout page;
  rect2i map{0, 0, 0, 0};
  rect2i scale{0, 0, 0, 0};
  rect2i acknowledgement{0, 0, 0, 0};
  rect2i header[print_panel_positions] = {};
  rect2i panel_text[print_panel_positions] = {};
  rect2i pane[4] = {};
};

// One text placed in a pane. The sign of an offset chooses the anchor:
// above 0 from the left (top), 0 centred, below 0 from the right (bottom).
struct KELOVIEW_API CKeloPrintMapText {
  view3d_pane_id pane = -1;
  int x_offset = 0;
  int y_offset = 0;
  font_type font = 2;
  CKeloString text;
  color_4<float> background{0, 0, 0, 0};
  color_4<float> halo{0, 0, 0, 0};
  color_4<float> text_colour{0, 0, 0, 1};
};

// A status panel as printed: position 0 to 5 (left, centre, right at the
// top, then at the bottom).
struct KELOVIEW_API print_panel_info {
  int position = 0;
  font_type font = 2;
  CKeloString text;
  color_4<float> background{0, 0, 0, 0};
  color_4<float> halo{0, 0, 0, 0};
  color_4<float> text_colour{0, 0, 0, 1};
  bool show = false;
};

// What a render gave: the panes in bitmap pixels with what each shows
// (2 d tan(a) metres high, turned by heading radians), the active pane and
// which acknowledgement texts of the datasets 2 and 3 belong on the print.
struct KELOVIEW_API print_render_report {
  struct pane_info {
    view3d_pane_id id = -1;
    rect2i rect{0, 0, 0, 0};
    double distance = 0;
    double angle = 0;
    double heading = 0;
  };
  unsigned pane_count = 0;
  pane_info panes[4];
  unsigned active = 0;
  uint32_t acknowledgement_mask[2] = {0, 0};
};

// The report a view gave with its render.
KELOVIEW_API print_render_report print_report_of(const render_bitmap_info& info);

// Fills the report of a view rendered at the bitmap size when the view gave
// none (a view may answer the render without a report): its panes mapped
// from the window into the bitmap, their cameras, and every acknowledgement
// text the datasets 2 and 3 have (datasets may be null).
KELOVIEW_API void fill_print_report(const glview& view, const size2i& bitmap,
                                    const dataset_manager_interface* datasets, print_render_report& report);

class KELOVIEW_API CKeloPrintMapBitmap {
 public:
  enum : int {
    acknowledgement_flag = 0x01,
    scale_flag = 0x02,
    panel_text_flag = 0x04,
    compass_flag = 0x08,
    header_footer_flag = 0x10,
    pane_scale_flag = 0x20,
    pane_compass_flag = 0x40,
  };

  // flags < 0: as the view shows them. The bitmap's resolution is halved
  // until it is below max_resolution (which must be above 0).
  CKeloPrintMapBitmap(CKeloPrintDC& dc, const glview_ptr& view, const CKeloPrintMapLayout& layout, int flags,
                      const print_panel_info* panels, size_t panel_count, int max_resolution);
  ~CKeloPrintMapBitmap();
  CKeloPrintMapBitmap(const CKeloPrintMapBitmap&) = delete;
  CKeloPrintMapBitmap& operator=(const CKeloPrintMapBitmap&) = delete;

  void SetPerPaneText(std::vector<CKeloPrintMapText> texts) { m_texts = std::move(texts); }
  void SetDrawTime(systime time) { m_draw_time = time; }
  // The application's datasets unless set (for their acknowledgements).
  void set_datasets(const dataset_manager_interface* datasets) { m_datasets = datasets; m_datasets_set = true; }

  // Renders the view into the bitmap on a memory device context of its own.
  bool Create(view3d_pane_id pane = view3d_active_pane, const systime* time = nullptr);
  // Renders the view with the render context into the bitmap selected into
  // the device context for the render; the bitmap is kept when it is there
  // at the size already.
  bool Create(kwin::CDC& dc, render_bitmap_context& context, view3d_pane_id pane = view3d_active_pane,
              const systime* time = nullptr);
  // Lays the page out and prints it; true when the map itself was printed.
  bool Print(CKeloPrintDC& printer);

  int flags() const { return m_flags; }
  int bitmap_width() const { return m_bitmap_width; }
  int bitmap_height() const { return m_bitmap_height; }
  int bitmap_resolution() const { return m_resolution; }
  const CKeloPrintMapLayout& layout() const { return m_layout; }
  const print_render_report& report() const { return m_report; }
  const print_panel_info& panel(int position) const { return m_panels[position]; }
  const CKeloDIBSection& bitmap() const { return m_bitmap; }
  systime draw_time() const { return m_draw_time; }

  // The scale number of a pane (1:N), 0 when it has none.
  int scale_number(const print_render_report::pane_info& pane) const;

 private:
  // context null: the view renders on the device context itself.
  bool render(kwin::CDC& dc, render_bitmap_context* context, bool keep_bitmap, view3d_pane_id pane,
              const systime* time);
  void init_panel_info(const print_panel_info* panels, size_t count);
  void pre_calc_layout(int max_resolution);
  void calc_layout_header_footer();
  void calc_layout(kwin::canvas& dc);
  bool print_map(CKeloPrintDC& dc);
  void print_panel_text(kwin::canvas& dc, const rect2i* source);
  void print_per_pane_text(kwin::canvas& dc, const rect2i* source);
  void fill_panel_back(const rect2i& box, const rect2i& source, const color_4<float>& colour);
  void draw_halo_text(kwin::canvas& dc, int x, int y, const std::vector<std::u16string>& lines,
                      const color_4<float>& halo, const color_4<float>& text) const;
  bool print_acknowledgement(kwin::canvas& dc, rect2i* measure);
  bool print_scale(kwin::canvas& dc, const rect2i& rect, const print_render_report::pane_info& pane,
                   rect2i* measure) const;
  void print_inline_scale(kwin::canvas& dc, const rect2i& pane_rect, const print_render_report::pane_info& pane) const;
  point2i compass_position(const rect2i& pane_rect) const;
  void print_compass(kwin::canvas& dc, const rect2i& pane_rect, const print_render_report::pane_info& pane) const;
  void print_header_footer(kwin::canvas& dc);
  const dataset_manager_interface* datasets() const;

  CKeloPrintDC& m_dc;
  const glview_ptr& m_view;
  CKeloPrintMapLayout m_layout;
  CKeloDIBSection m_bitmap;
  systime m_draw_time;
  print_render_report m_report;
  print_panel_info m_panels[print_panel_positions];
  std::vector<CKeloPrintMapText> m_texts;
  int m_bitmap_width = 0;
  int m_bitmap_height = 0;
  int m_resolution = 0;
  int m_flags = 0;
  const dataset_manager_interface* m_datasets = nullptr;
  bool m_datasets_set = false;
  bool m_blended = false;
  bool m_rendered = false;
};

}  // namespace Kelo
