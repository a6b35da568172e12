// keloview_gallery: opens every control and dialog the UI library has so far,
// in each language, with their templates rewritten from the resource texts
// (among them the project dialogs, the point-data import and the
// configuration dialog with a module's pages):
// the layer settings (one control of each class) and the run settings
// (checked numbers, a spin, a date-time field, a completing path edit with a
// browse button).
//   keloview_gallery                      shows them until they are closed
//   keloview_gallery --screenshots DIR    saves DIR/<dialog>_<LANG>.png and exits
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/combobox.h>
#include <wx/gauge.h>
#include <wx/image.h>
#include <wx/timer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "gallery_dialogs.h"
#include "gallery_panes.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/xml/path_conf.h"
#include "kernel/xml/resource_mgr.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/spin_ctrl.h"
#include "platform/ui/canvas.h"
#include "platform/ui/window_ops.h"
#include "ui/controls/auto_complete.h"
#include "ui/controls/buttons.h"
#include "ui/controls/edit_ctrl.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/kelo_dialog.h"
#include "platform/ui/custom_window.h"
#include "platform/ui/dc.h"
#include "ui/controls/animation_slider.h"
#include "ui/controls/progress_dialog.h"
#include "ui/controls/slider_ctrl.h"
#include "ui/framework/splash_wnd.h"
#include "ui/framework/about_box.h"
#include "ui/controls/tool_fields.h"
#include "platform/ui/window_class.h"
#include "ui/controls/grid_ctrl.h"
#include "ui/graph/graph_base_dialog.h"
#include "ui/controls/layer_list_ctrl.h"
#include "ui/controls/log_message_dialog.h"
#include "ui/controls/paged_list_ctrl.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/log_buffer.h"
#include "ui/controls/dms_input_ctrl.h"
#include "ui/controls/flat_controls.h"
#include "ui/controls/static_plate.h"
#include "ui/controls/tooltip_ctrl.h"
#include "ui/controls/popupable_edit.h"
#include "ui/controls/ratio_ctrl.h"
#include "ui/graph/color_picker_dialog.h"
#include "ui/graph/color_table_combo.h"
#include "ui/graph/style_picker_buttons.h"
#include "ui/controls/coordinate_system_dialog.h"
#include "ui/gis/pointdata/import_lp_data_dialog.h"
#include "ui/framework/import_project_dialog.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/save_project_dialog.h"
#include "ui/graph/xy_input_dialog.h"
#include "kernel/foundation/parse.h"
#include "ui/framework/ui_manager_module.h"
#include "ui/framework/property_page.h"
#include "ui/framework/property_sheet.h"
#include "platform/ui/wx_text.h"

namespace {

const char g_module = 0;
const Kelo::resource_id_name_pair no_strings[] = {{0, nullptr}};
const Kelo::resource_initialize_data gallery_data = {
    no_strings, 1, 0, gallery_dialog_names, gallery_dialog_name_rows, gallery_control_names, gallery_control_name_rows};

class layer_settings : public Kelo::CKeloDialog {
 public:
  explicit layer_settings(Kelo::resource_mgr& mgr) : CKeloDialog(100u, nullptr, false), m_mgr(mgr) {}

 protected:
  bool OnInitDialog() override {
    CKeloDialog::OnInitDialog();
    if (m_list.SubclassDlgItem(1008, *this)) {
      InitListColumns(m_mgr, m_list, 3, true, 20, 0);
      m_list.InsertItem(0, u"0.5");
      m_list.InsertItem(1, u"1.0");
      m_list.InsertItem(2, u"3.0");
    }
    if (auto* combo = dynamic_cast<wxComboBox*>(kwin::window_of(GetDlgItem(1003)))) {
      combo->Append("Polygon");
      combo->SetSelection(0);
    }
    if (auto* gauge = dynamic_cast<wxGauge*>(kwin::window_of(GetDlgItem(1009)))) gauge->SetValue(40);
    return true;
  }

 private:
  Kelo::resource_mgr& m_mgr;
  kwin::CListCtrl m_list;
};

// Numbers checked on OK, a step count with a spin, a start time and a rain
// file edit that completes names and has a browse button.
class run_settings : public Kelo::CKeloDialog {
 public:
  run_settings() : CKeloDialog(101u, nullptr, false) {}

 protected:
  bool OnInitDialog() override {
    m_rain.SubclassDlgItem(1108, *this);
    m_rain.Init(0, Kelo::CKeloAutoCompleteListEditCtrl::ACLO_CURRENTDIR);
    m_rain.SetCurrentWorkingDirectory(Kelo::pathname(u"/"));
    m_browse.SubclassDlgItem(1109, *this);
    const bool r = CKeloDialog::OnInitDialog();
    m_spin.SetBuddy(GetDlgItem(1103));
    m_spin.SetPos32(m_steps);
    return r;
  }
  void DoDataExchange(kwin::CDataExchange* dx) override {
    Kelo::DDX_Number(dx, 1101, m_depth, 2, -1, false);
    Kelo::DDV_GELEDouble(dx, m_depth, 0, 100, -1);
    kwin::DDX_Text(dx, 1103, m_steps);
    kwin::DDV_MinMaxInt(dx, m_steps, 1, 1000);
    Kelo::DDX_Spin(dx, 1104, m_spin, 1, 1000);
    Kelo::DDX_DTSetFormat(dx, 1106, u"yyyy/MM/dd HH:mm");
    Kelo::DDX_DateTimeCtrl(dx, 1106, m_start, Kelo::milliseconds(0));
    Kelo::DDX_PathName(dx, 1108, m_rainFile, Kelo::pathname(), false);
  }

 private:
  double m_depth = 1.5;
  int m_steps = 120;
  Kelo::systime m_start{2024, 7, 1, 9, 0, 0, 0, Kelo::milliseconds(0)};
  Kelo::pathname m_rainFile{u"/data/rain/gauges.csv"};
  kwin::CSpinButtonCtrl m_spin;
  Kelo::CKeloAutoCompleteListEditCtrl m_rain;
  Kelo::CKeloBrowseFileNameButton m_browse{1108, 1, CKeloString(u"csv"), CKeloString(u"CSV (*.csv)|*.csv||"),
                                           Kelo::pathname(), kwin::DWORD(-1), false};
};

// The owner-drawn button leaves its face to the program: here a raised
// frame, the caption and a mark when checked.
class plain_owner_button : public Kelo::CKeloOwnerDrawButton {
 public:
  void DrawItem(kwin::DRAWITEMSTRUCT* dis) override {
    kwin::canvas& dc = *dis->hDC;
    kwin::RECT r = dis->rcItem;
    const bool down = (dis->itemState & kwin::ODS_SELECTED) != 0;
    dc.FillSolidRect(r, kwin::GetSysColor(is_checked() ? kwin::COLOR_BTNSHADOW : kwin::COLOR_BTNFACE));
    dc.Draw3dRect(r, kwin::GetSysColor(down ? kwin::COLOR_BTNSHADOW : kwin::COLOR_BTNHIGHLIGHT),
                  kwin::GetSysColor(down ? kwin::COLOR_BTNHIGHLIGHT : kwin::COLOR_BTNSHADOW));
    kwin::LOGFONTW font;
    if (kwin::GetWindowLogFont(GetSafeHwnd(), font)) dc.SelectFont(font);
    dc.SetBkMode(kwin::TRANSPARENT);
    dc.SetTextColor(kwin::GetSysColor(is_checked() ? kwin::COLOR_HIGHLIGHTTEXT : kwin::COLOR_BTNTEXT));
    dc.DrawText(GetWindowText(), &r, kwin::DT_CENTER | kwin::DT_VCENTER | kwin::DT_SINGLELINE);
  }
};

// Every button kind and the filtering edit fields.
class buttons_and_edits : public Kelo::CKeloDialog {
 public:
  buttons_and_edits() : CKeloDialog(102u, nullptr, false) {
    m_disc.create32({16, 16});
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 16; ++x) {
        unsigned char* p = m_disc.pixels() + (15 - y) * m_disc.scanline_bytes() + 4 * x;
        const int dx = 2 * x - 15, dy = 2 * y - 15;
        p[0] = p[1] = p[2] = static_cast<unsigned char>(150 + 6 * y);
        p[3] = dx * dx + dy * dy < 196 ? 255 : 0;
      }
  }

 protected:
  bool OnInitDialog() override {
    m_number.SubclassDlgItem(1201, *this);
    m_code.SubclassDlgItem(1203, *this);
    m_combo.GetEditCtrl().SetFlags(0x04);
    m_combo.SubclassDlgItem(1205, *this);
    m_grey.SubclassDlgItem(1207, *this);
    m_grey.set_half_gray(60);
    m_static.SubclassDlgItem(1208, *this);
    m_plain.SubclassDlgItem(1210, *this);
    m_plain.PreventDefaultButton(true);
    m_repeat.SubclassDlgItem(1211, *this);
    m_push.SubclassDlgItem(1212, *this);
    m_check.SubclassDlgItem(1213, *this);
    m_r1.SubclassDlgItem(1214, *this);
    m_r2.SubclassDlgItem(1215, *this);
    m_r1.SetCheck(1);
    m_colour.SubclassDlgItem(1216, *this);
    m_checked.SubclassDlgItem(1217, *this);
    m_checked.set_checked_color(kwin::RGB(255, 255, 0), kwin::RGB(0, 96, 0), kwin::RGB(0, 200, 80));
    m_checked.SetCheck(1);
    m_disabled.SubclassDlgItem(1218, *this);
    m_imaged.SubclassDlgItem(1219, *this);
    m_imaged.set_image(&m_disc, {0, 0}, {16, 16});
    m_imaged.set_image_color(kwin::RGB(255, 160, 0));
    m_icon.SubclassDlgItem(1220, *this);
    std::vector<std::uint32_t> px(16 * 16, 0);
    for (int y = 2; y < 14; ++y)
      for (int x = 4; x < 12; ++x) px[static_cast<std::size_t>(y * 16 + x)] = 0xFF000000u | (y < 8 ? 0xC03020u : 0x2050C0u);
    m_icon.SetIcon(kwin::CreateIconFromPixels(16, 16, px.data()), 16);
    m_icon.SetHotSpot({16, 16}, {8, 4});
    return CKeloDialog::OnInitDialog();
  }

 private:
  Kelo::image_buffer m_disc;
  Kelo::CKeloEditCtrl m_number{0x10030000, 11, 8};
  Kelo::CKeloEditCtrl m_code{0x1003};
  Kelo::CKeloComboBox m_combo;
  Kelo::CKeloColorEdit m_grey;
  Kelo::CKeloColorStatic m_static{kwin::RGB(200, 0, 0), kwin::RGB(255, 255, 224), -1};
  Kelo::CKeloButton m_plain;
  Kelo::CKeloRepeatableButton m_repeat;
  plain_owner_button m_push, m_check, m_r1, m_r2;
  Kelo::CKeloColorButtonEx m_colour, m_checked, m_disabled, m_imaged;
  Kelo::CKeloIconButton m_icon;
};

// A grid with row labels and a read-only column, a list with check boxes,
// and a paged list showing its first page.
class lists_dialog : public Kelo::CKeloDialog {
 public:
  lists_dialog() : CKeloDialog(103u, nullptr, false) {}

 protected:
  bool OnInitDialog() override {
    CKeloDialog::OnInitDialog();
    if (m_grid.SubclassDlgItem(1301, *this)) {
      m_grid.InsertColumn(0, u"", kwin::LVCFMT_CENTER, 30, 0);
      m_grid.InsertColumn(1, u"Time", kwin::LVCFMT_LEFT, 110, 1);
      m_grid.InsertColumn(2, u"Level", kwin::LVCFMT_RIGHT, 70, 2);
      m_grid.set_has_label(true);
      m_grid.set_label_format(kwin::LVCFMT_CENTER);
      m_grid.set_column_read_only(1, true);
      const char16_t* levels[] = {u"1.20", u"1.45", u"1.90", u"2.35"};
      for (int r = 0; r < 4; ++r) {
        m_grid.InsertItem(r, std::u16string(1, char16_t(u'1' + r)));
        m_grid.SetItemText(r, 1, u"2024/07/01 1" + std::u16string(1, char16_t(u'0' + r)) + u":00");
        m_grid.SetItemText(r, 2, levels[r]);
      }
      m_grid.select_rowcol(1, 2);
    }
    if (m_list.SubclassDlgItem(1303, *this)) {
      m_list.SetExtendedStyle(kwin::LVS_EX_CHECKBOXES | kwin::LVS_EX_FULLROWSELECT | kwin::LVS_EX_GRIDLINES);
      m_list.InsertColumn(0, u"Layer", kwin::LVCFMT_LEFT, 110, 0);
      m_list.InsertColumn(1, u"Kind", kwin::LVCFMT_LEFT, 90, 1);
      const char16_t* names[] = {u"Rivers", u"Roads", u"Buildings", u"Rain gauges"};
      const char16_t* kinds[] = {u"Line", u"Line", u"Polygon", u"Point"};
      for (int r = 0; r < 4; ++r) {
        m_list.InsertItem(r, names[r]);
        m_list.SetItemText(r, 1, kinds[r]);
        m_list.SetCheck(r, r != 2);
      }
      m_list.SetItemState(0, kwin::LVIS_SELECTED | kwin::LVIS_FOCUSED, kwin::LVIS_SELECTED | kwin::LVIS_FOCUSED);
    }
    const kwin::RECT r = MapDialogRect(kwin::RECT{7, 100, 323, 164});
    if (m_paged.create(kwin::WS_CHILD | kwin::WS_VISIBLE, r, GetSafeHwnd(), 1305)) {
      m_paged.appned_column(u"Gauge", 2);
      m_paged.appned_column(u"Level", 1);
      m_paged.appned_column(u"Time", 2);
      m_paged.set_label_height(20);
      m_paged.set_item_count_per_page(4);
      m_paged.set_items(10, 0);
    }
    m_entries.resize(4);
    const char16_t* names[] = {u"Main road", u"Side road", u"River", u"Park"};
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
      Kelo::layer_entry& e = m_entries[i];
      e.no = static_cast<std::uint32_t>(i + 1);
      e.flags = Kelo::layer_defined | (i != 3 ? Kelo::layer_visible : 0u);
      e.set_name(names[i]);
      e.line_style = {0, static_cast<std::int32_t>(3 - i % 3), {static_cast<unsigned char>(200 - 50 * i), 60, 40, 255}};
      e.fill_style = {i == 1 ? 1 : 0, 40, {120, 180, static_cast<unsigned char>(90 + 40 * i), 255}};
      e.fontType = static_cast<std::int32_t>(i);
      e.scaleMin = 0;
      e.scaleMax = 25000 * static_cast<std::int32_t>(i + 1);
    }
    if (m_layers.SubclassDlgItem(1307, *this)) {
      m_layers.SetupColumns();
      m_layers.SetLayerEntries(&m_entries);
      m_layers.SetItemState(0, kwin::LVIS_SELECTED, kwin::LVIS_SELECTED);
    }
    return true;
  }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    if (msg == kwin::WM_NOTIFY) {
      auto* h = reinterpret_cast<kwin::NMHDR*>(lParam);
      if (h->code == Kelo::KPLN_GETTEXT) {
        auto* t = reinterpret_cast<Kelo::KeloPagedListGetText*>(h);
        const char16_t digit = char16_t(u'0' + t->item % 10);
        t->text = t->column == 0 ? u"Gauge " + std::u16string(1, digit)
                  : t->column == 1 ? u"1." + std::u16string(1, digit) + u" m"
                                   : u"2024/07/01 10:" + std::u16string(1, digit) + u"0";
        return 1;
      }
    }
    return CKeloDialog::WindowProc(msg, wParam, lParam);
  }

 private:
  Kelo::CKeloGridCtrl m_grid;
  kwin::CListCtrl m_list;
  Kelo::CKeloPagedListCtrl m_paged;
  std::vector<Kelo::layer_entry> m_entries;
  Kelo::CKeloLayerListCtrl m_layers{nullptr};
};

// The log message dialog over a few messages, with both buttons.
class log_messages : public Kelo::CLogMessageDialog {
 public:
  log_messages() : CLogMessageDialog(&m_log, 3) {
    m_log.Add(Kelo::CKeloLogBuffer::log_error, u"rivers.shp: the record 12 is cut short.");
    m_log.Add(Kelo::CKeloLogBuffer::log_info, u"roads.shp: 3 records without a shape were left out.");
    m_log.Add(Kelo::CKeloLogBuffer::log_info, u"gauges.csv: 148 points read.");
  }

 private:
  Kelo::CKeloLogBuffer m_log;
};

// The splash picture at half size.
class splash_view : public kwin::CWnd {
 public:
  splash_view() {
    m_picture.SetTitle(u"loading datasets...");
    m_picture.SetMessage(u"/data/flood/dataset.xml");
    m_picture.LoadImage(kwin::HWND{}, kwin::SIZE{480, 360});
  }
  kwin::LRESULT WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) override {
    if (msg == kwin::WM_PAINT) {
      if (wxDC* target = kwin::paint_dc(GetSafeHwnd())) {
        kwin::window_dc dc(*target);
        dc.SetStretchBltMode(kwin::HALFTONE);
        dc.StretchBlt(0, 0, 240, 180, &m_picture.Display(), 0, 0, 480, 360, kwin::SRCCOPY);
      }
      return 0;
    }
    return CWnd::WindowProc(msg, wParam, lParam);
  }

 private:
  Kelo::SplashImageContext m_picture;
};

// The sliders, the animation slider, the scale and z-scale fields, the
// ratio control with its slider dropped down, a popupable edit, the splash
// picture and a progress dialog in the lower right corner.
class sliders_and_fields : public Kelo::CKeloDialog {
 public:
  sliders_and_fields() : CKeloDialog(150u, nullptr, false) {
    kwin::WNDCLASSW wc;
    wc.hInstance = kwin::AfxGetInstanceHandle();
    wc.lpszClassName = u"KeloGallerySplash";
    kwin::AfxRegisterClass(wc);
  }

 protected:
  bool OnInitDialog() override {
    const bool r = CKeloDialog::OnInitDialog();
    const kwin::HWND self = GetSafeHwnd();
    m_grippers.create({10, 10, 250, 40}, self, 2001);
    m_grippers.set_gripper_count(2);
    m_grippers.set_pos(0, 25);
    m_grippers.set_direction(1, Kelo::CKeloSliderCtrl::above);
    m_grippers.set_pos(1, 70);
    m_log.create({10, 45, 250, 75}, self, 2002);
    m_log.set_gripper_count(1);
    m_log.set_all_range(0, 1000);
    m_log.set_range(0, 0, 1000, 1);
    m_log.set_log_scale(true);
    m_log.set_pos(0, 100);
    m_animation.Create({10, 85, 250, 105}, self, 2003);
    m_animation.SetMax(100);
    m_animation.SetLimit(75);
    m_animation.SetPos(40);
    m_scale.Create({10, 115, 10 + m_scale.CalcExtent(), 141}, self, 2004);
    m_scale.SetValue(25000);
    m_zscale.Create({10, 145, 10 + m_zscale.CalcExtent(), 171}, self, 2005);
    m_zscale.SetValue(2);
    m_view.CreateEx(0, u"KeloGallerySplash", u"", kwin::WS_CHILD | kwin::WS_VISIBLE, {270, 10, 510, 190}, self, 2006);
    m_ratio.SetLabel(u"Opacity");
    m_ratio.Create({10, 185, 10 + Kelo::CKeloRatioCtrl::CalcWidth(u"Opacity"), 207}, self, 2007);
    m_ratio.SetValue(0.4f);
    m_popupable.create(kwin::WS_CHILD | kwin::WS_VISIBLE, {270, 200, 450, 222}, self, 2008);
    m_popupable.SetText(u"Gauge 12 (upstream)");
    // Once the dialog stands where it is shown: the progress dialog in its
    // lower right corner and the ratio's slider dropped down.
    GetWxWindow()->CallAfter([this] {
      m_progress.Create(this, this, 2);  // the lower right corner
      m_progress.DisableProcessEvents(true);
      m_progress.SetMessage(u"Sampling cross sections");
      m_progress.SetRange(0, 1000000, 1000);
      m_progress.SetPos(420000);
      kwin::UpdateWindow(m_ratio.GetSafeHwnd());
      m_ratio.OpenPopup();
    });
    return r;
  }

 private:
  Kelo::CKeloSliderCtrl m_grippers, m_log;
  Kelo::CKeloAnimationSlider m_animation;
  Kelo::CKeloScaleCtrl m_scale;
  Kelo::CKeloZScaleCtrl m_zscale;
  splash_view m_view;
  Kelo::CKeloRatioCtrl m_ratio;
  Kelo::CKeloPopupableEditCtrl m_popupable;
  Kelo::CKeloProgressDialog m_progress;
};

// The tooltip, the static plate and group box, the flat controls and the
// degrees-minutes-seconds and date-time fields, with a tooltip table over the
// flat static.
// The style picker buttons (enabled and disabled) bound by data exchange,
// and the colour-table combo box over the built-in table and two more.
class style_pickers : public Kelo::CKeloDialog {
 public:
  style_pickers() : CKeloDialog(8400u, nullptr, false) {
    m_tables.CreateDefault(u"Rainbow");
    for (const char16_t* name : {u"Sea", u"Terrain"}) {
      Kelo::CKeloColorTableDefPtr def(new Kelo::CKeloColorTableDefImpl);
      def->CreateDefault(name);
      m_extra.push_back(def);
    }
  }

 protected:
  void DoDataExchange(kwin::CDataExchange* dx) override {
    Kelo::DDX_Control(dx, 8402, m_colour, m_colourValue);
    Kelo::DDX_Control(dx, 8403, m_colourOff, m_colourValue);
    Kelo::DDX_Control(dx, 8405, m_line, m_lineValue);
    Kelo::DDX_Control(dx, 8406, m_lineOff, m_lineValue);
    Kelo::DDX_Control(dx, 8408, m_fill, m_fillValue);
    Kelo::DDX_Control(dx, 8409, m_fillOff, m_fillValue);
  }
  bool OnInitDialog() override {
    const bool result = CKeloDialog::OnInitDialog();
    m_combo.SubclassDlgItem(8411, *this);
    m_combo.InitItems(m_tables, m_extra[1].get());  // a table the manager does not hold
    return result;
  }

 private:
  Kelo::color_4<unsigned char> m_colourValue{46, 139, 87, 255};
  Kelo::shape_line_style m_lineValue{1, 2, {200, 30, 30, 255}};
  Kelo::shape_fill_style m_fillValue{2, 5, {30, 90, 200, 255}};
  Kelo::CKeloColorPicker m_colour, m_colourOff;
  Kelo::CKeloLineStylePicker m_line, m_lineOff;
  Kelo::CKeloFillStylePicker m_fill, m_fillOff;
  Kelo::CKeloColorTableDefMgr m_tables;
  std::vector<Kelo::CKeloColorTableDefPtr> m_extra;
  Kelo::CKeloColorTableComboBox m_combo;
};

class plates_and_fields : public Kelo::CKeloDialog {
 public:
  plates_and_fields() : CKeloDialog(180u, nullptr, false) {}

 protected:
  bool OnInitDialog() override {
    const bool r = CKeloDialog::OnInitDialog();
    const kwin::HWND self = GetSafeHwnd();
    m_plate.Create(u"Water level 2.35 m", kwin::WS_CHILD | kwin::WS_VISIBLE, at(2300), self, 2390);
    m_plate.SetStyle(1);
    m_button_plate.Create(u"Button look", kwin::WS_CHILD | kwin::WS_VISIBLE, at(2301), self, 2391);
    m_button_plate.SetStyle(Kelo::CKeloStaticPlate::button_look | 1);
    m_group.SubclassWindow(GetDlgItem(2302));
    m_lat.SubclassWindow(GetDlgItem(2304));
    m_lon.SubclassWindow(GetDlgItem(2306));
    m_lat.SetValue({-35.5 * 3.141592653589793 / 180});
    m_lon.SetValue({139.745 * 3.141592653589793 / 180});
    m_edit.SubclassDlgItem(2308, *this);
    m_spin.SubclassDlgItem(2309, *this);
    m_edit.SetBuddySpin(&m_spin);
    m_static.SubclassDlgItem(2310, *this);
    // Flat combo boxes: a drop-down list, one with an edit field, and one
    // with its list open.
    m_kind.SubclassDlgItem(4701, *this);
    m_unit.SubclassDlgItem(4702, *this);
    m_open.SubclassDlgItem(4301, *this);
    for (const char16_t* k : {u"Polygon", u"Line", u"Point"}) m_kind.AddString(k);
    m_kind.SetCurSel(0);
    for (Kelo::CKeloFlatComboBox* box : {&m_unit, &m_open}) {
      for (const char16_t* u : {u"m", u"cm", u"mm"}) box->AddString(u);
      box->SetCurSel(1);
    }
    m_date.create(at(2311), self, 2392);
    m_date.set_label(u"Start:");
    m_date.set_datetime(Kelo::systime(2024, 7, 1, 9, 30, 0, 0));
    m_tip.create(self);
    m_tip.set_auto_hide(false);
    m_tip.set_grid_lines(true);
    m_tip.set_labels_bold(true);
    // Placed on the screen once the dialog shows.
    GetWxWindow()->CallAfter([this] {
      Kelo::CKeloToolTipCtrl::tooltip_info info;
      info.append_field(u"Gauge 12", u"", u"");
      info.append_field(u"Depth", u"1.250", u"m");
      info.append_field(u"Velocity", u"0.300", u"m/s");
      info.anchor_rect = at(2310);
      m_tip.set_tooltip_info(info);
      kwin::ShowDropDown(m_open.GetSafeHwnd(), true);
    });
    return r;
  }

 private:
  // The place of a template item, to put a window made in code there.
  kwin::RECT at(int id) const {
    kwin::CWnd item;
    item.UseHandle(GetDlgItem(id));
    const kwin::RECT s = item.GetWindowRect();
    const kwin::POINT p = kwin::ScreenToClient(GetSafeHwnd(), {s.left, s.top});
    return {p.x, p.y, p.x + s.width(), p.y + s.height()};
  }

  Kelo::CKeloStaticPlate m_plate, m_button_plate;
  Kelo::CKeloGroupBox m_group;
  Kelo::CKeloDmsInputCtrl m_lat, m_lon;
  Kelo::CKeloFlatEditCtrl m_edit;
  Kelo::CKeloFlatSpinButtonCtrl m_spin;
  Kelo::CKeloFlatStatic m_static;
  Kelo::CKeloFlatComboBox m_kind, m_unit, m_open;
  Kelo::CKeloDateTimeCtrl m_date;
  Kelo::CKeloToolTipCtrl m_tip;
};

// The coordinate-system dialog for data around Tokyo, with a file to save
// a projection file beside.
class coordinate_system : public Kelo::CKeloCoordinateSystemDialog {
 public:
  coordinate_system() {
    const double deg = 3.141592653589793 / 180.0;
    init(Kelo::CoordinateSystem(Kelo::cs_proj_jpr_jgd, 9),
         Kelo::latlon_range(35.63 * deg, 139.64 * deg, 35.73 * deg, 139.74 * deg));
    m_fileName = Kelo::pathname(u"/data/flood/tokyo_dem.asc");
    m_allowSave = true;
  }
};

// The X-Y table dialog over a rating curve of a river gauge: water level
// against discharge, with a guidance line.
class rating_curve : public Kelo::CKeloGenericXYInputInfo {
 public:
  const char16_t* Caption() override { return u"Rating curve"; }
  const char16_t* XAxisTitle() override { return u"Water level"; }
  const char16_t* YAxisTitle() override { return u"Discharge"; }
  const char16_t* XColumnHeader() override { return u"Level (m)"; }
  const char16_t* YColumnHeader() override { return u"Discharge (m3/s)"; }
  bool ParseX(const CKeloString& t, double& v) override { return Kelo::parse_number(t.GetString(), v); }
  bool ParseY(const CKeloString& t, double& v) override { return Kelo::parse_number(t.GetString(), v); }
  std::size_t GetCount() override { return std::size(m_pairs); }
  const char16_t* GetXText(std::size_t i, CKeloString&) override { return m_pairs[i][0]; }
  const char16_t* GetYText(std::size_t i, CKeloString&) override { return m_pairs[i][1]; }
  void SetValues(const Kelo::point_2<double>*, std::size_t) override {}
  double GetScrollWidth() override { return 2; }
  double GetScrollPitch() override { return 0.5; }
  int XPrecision() override { return 1; }
  const char16_t* GuidanceText() override { return u"Enter the discharge for each water level."; }

 private:
  const char16_t* m_pairs[6][2] = {{u"0.5", u"2.1"},  {u"1.0", u"8.4"},   {u"1.5", u"19.6"},
                                   {u"2.0", u"36.0"}, {u"2.5", u"58.3"}, {u"3.0", u"86.9"}};
};

// The save-project dialog proposing a name in a projects folder.
// The display-ratio dialog as the graph editing dialogs open it: 1 : 2.5.
struct ratio_descriptions {
  Kelo::CKeloGraphBaseDialog::CDisplayRatioInfo info{{1, 2.5, 10000}};
  Kelo::CKeloGraphBaseDialog::CDisplayRatioCustomInfo custom{u"Distance", u"Elevation"};
};
class display_ratio : private ratio_descriptions, public Kelo::CKeloNumericInputDialog {
 public:
  display_ratio() : CKeloNumericInputDialog(info, &custom, nullptr) {}
};

// A graph editing dialog over a rating curve with one point selected.
class curve_editing : public Kelo::CKeloGraphBaseDialog {
 public:
  curve_editing() : CKeloGraphBaseDialog(8140, nullptr, false, 0) {
    for (auto q : {Kelo::point_2<double>{0, 0}, {0.5, 1.2}, {1.0, 3.1}, {1.5, 6.0}, {2.0, 10.4}, {2.5, 16.0}})
      m_points.push_back(Kelo::editable_graph_point(new Kelo::CKeloEditableGraphPointImpl(q)));
  }
  bool OnInitDialog() override {
    CKeloGraphBaseDialog::OnInitDialog();
    if (!CreateGraph(8141)) return false;
    Kelo::CKeloEditableGraphCtrl& g = graph_ctrl();
    g.set_x_axis_label(u"Stage", u"m");
    g.set_y_axis_label(u"Discharge", u"m3/s");
    g.set_edit_linestyle({0, 2, {0, 60, 200, 255}});
    g.set_edit_data(&m_points, nullptr, true, true);
    g.set_cursor_mode(Kelo::CKeloEditableGraphView::cursor_point);
    Kelo::editable_graph_selection sel;
    sel.insert({*std::next(m_points.begin(), 3), nullptr});
    g.select(true, sel);
    return true;
  }

 private:
  Kelo::editable_graph_points m_points;
};

class save_project : public Kelo::CKeloSaveProjectDialog {
 public:
  save_project() {
    m_name = u"Tama survey";
    m_location = Kelo::pathname(u"/data/flood/projects");
  }
};

// The point-data import dialog over a file of four columns (a number, then
// X, Y and elevation) in plane rectangular zone 9.
class point_data_import : public Kelo::CKeloImportLPDataDialog {
 public:
  point_data_import() {
    m_file = Kelo::pathname(u"/data/flood/levee_survey.txt");
    m_cs = Kelo::CoordinateSystem(Kelo::cs_proj_jpr_jgd, 9);
    m_columnCount = 4;
    m_columns[2] = 3;
    m_preview = {{u"1", u"-35120.5", u"-8210.2", u"12.31"},
                 {u"2", u"-35118.0", u"-8205.9", u"12.40"},
                 {u"3", u"-35115.2", u"-8201.4", u"12.52"}};
    m_allEnabled = true;
    m_allShown = true;
  }
};

// The configuration dialog with one module's pages: the run settings page
// (the gallery's template) under a root, and a folder with the same page.
class gallery_page : public Kelo::CKeloPropertyPage {
 public:
  gallery_page(Kelo::CKeloModule* module, const Kelo::resource_mgr* texts, const char16_t* caption)
      : CKeloPropertyPage(module), m_texts(texts), m_caption(caption) {}
  CKeloString GetPageCaption() const override { return m_caption; }
  unsigned GetDialogTemplateId() const override { return 101u; }
  const Kelo::resource_mgr* GetResourceMgr() const override { return m_texts; }

 private:
  const Kelo::resource_mgr* m_texts;
  CKeloString m_caption;
};

class page_module : public Kelo::CKeloModule {
 public:
  page_module(Kelo::CKeloModuleMgr& mgr, const void* instance, const Kelo::resource_mgr* texts)
      : CKeloModule(u"gallerypages", mgr, instance), m_run(this, texts, u"Run settings"),
        m_more(this, texts, u"Second run") {}
  kwin::HTREEITEM OnAddConfigPages(Kelo::CKeloPropertySheet& sheet, kwin::HTREEITEM parent) const override {
    const kwin::HTREEITEM root = sheet.AddRoot(u"Flood model", parent);
    sheet.AddPage(&m_run, u"Run settings", root);
    const kwin::HTREEITEM folder = sheet.AddFolder(u"Scenarios", root);
    sheet.AddPage(&m_more, u"Second run", folder);
    return root;
  }

 private:
  mutable gallery_page m_run, m_more;
};

using kwin::to_wx;

// The client area as the X server shows it (read with ImageMagick's import:
// the toolkit's screen reader returns its first picture again), under a
// caption strip of our own, as the test server runs no window manager.
bool save_picture(kwin::CWnd& dialog, const std::string& file) {
  wxWindow* w = dialog.GetWxWindow();
  const wxSize client = w->GetClientSize();
  const wxPoint origin = w->ClientToScreen(wxPoint(0, 0));
  const std::string grab = file + ".grab.png";
  const std::string command = "import -window root -crop " + std::to_string(client.x) + "x" + std::to_string(client.y) +
                              "+" + std::to_string(origin.x) + "+" + std::to_string(origin.y) + " +repage '" + grab + "'";
  if (std::system(command.c_str()) != 0) return false;
  wxImage shot;
  const bool loaded = shot.LoadFile(grab, wxBITMAP_TYPE_PNG);
  std::remove(grab.c_str());
  if (!loaded) return false;
  const int caption = 24;
  wxBitmap bitmap(client.x, client.y + caption, 24);
  wxMemoryDC mem(bitmap);
  const kwin::COLORREF c = kwin::GetSysColor(kwin::COLOR_GRADIENTACTIVECAPTION);
  mem.SetBrush(wxBrush(wxColour(kwin::GetRValue(c), kwin::GetGValue(c), kwin::GetBValue(c))));
  mem.SetPen(*wxTRANSPARENT_PEN);
  mem.DrawRectangle(0, 0, client.x, caption);
  mem.SetFont(w->GetFont());
  mem.SetTextForeground(*wxBLACK);
  mem.DrawText(to_wx(dialog.GetWindowText()), 8, (caption - mem.GetCharHeight()) / 2);
  mem.DrawBitmap(wxBitmap(shot), 0, caption);
  mem.SelectObject(wxNullBitmap);
  return bitmap.SaveFile(file, wxBITMAP_TYPE_PNG);
}

// Failed toolkit checks, each printed and failing the run: the toolkit's own
// handler asks in a box, which the unattended run waited on until its limit.
int g_toolkit_checks_failed = 0;

class gallery_app : public wxApp {
 public:
  bool OnInit() override {
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func, const wxString& cond,
                          const wxString& msg) {
      std::fprintf(stderr, "keloview_gallery: toolkit check %s:%d %s: %s %s\n", static_cast<const char*>(file.utf8_str()),
                   line, static_cast<const char*>(func.utf8_str()), static_cast<const char*>(cond.utf8_str()),
                   static_cast<const char*>(msg.utf8_str()));
      ++g_toolkit_checks_failed;
    });
    wxInitAllImageHandlers();
    for (int i = 1; i + 1 < argc; ++i)
      if (argv[i] == "--screenshots") m_shots = argv[i + 1].ToStdString();
    gallery_register_dialogs(&g_module);
    kwin::add_resource_module(&g_module);
    // The build tree's lang/ beside bin/, as installed.
    m_root = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path();
    if (!m_shots.empty()) std::filesystem::create_directories(m_shots);
    // Between pictures no window may be left open; the run ends by itself.
    if (!m_shots.empty()) SetExitOnFrameDelete(false);
    m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { step(); });
    CallAfter([this] { step(); });
    return true;
  }
  int OnExit() override {
    m_panes.reset();
    m_dialogs.clear();
    m_managers.clear();
    return wxApp::OnExit();
  }
  int failures() const { return m_failures; }

 private:
  // One language per turn: open its dialog; when taking pictures, save it on
  // the next turn, once the window has painted, then close it.
  void step() {
    if (m_pending) {
      const std::string file = m_shots + "/" + m_pendingName + "_" + m_pendingLang + ".png";
      if (!save_picture(*m_pending, file)) {
        std::fprintf(stderr, "keloview_gallery: %s not saved\n", file.c_str());
        ++m_failures;
      } else {
        std::printf("%s\n", file.c_str());
      }
      m_pending->DestroyWindow();
      m_pending = nullptr;
    }
    if (m_next == 2 * std::size(m_languages) + 15) {
      // Last, the frame of panes.
      if (!m_panes) {
        m_panes = std::make_unique<gallery::panes_frame>();
        if (!m_panes->open(wxPoint(20, 20))) {
          std::fprintf(stderr, "keloview_gallery: the panes were not made\n");
          ++m_failures;
        }
        m_timer.StartOnce(m_shots.empty() ? 1 : 800);
        return;
      }
      if (!m_shots.empty()) {
        const std::string file = m_shots + "/panes_ENG.png";
        if (!save_picture(m_panes->frame(), file)) {
          std::fprintf(stderr, "keloview_gallery: %s not saved\n", file.c_str());
          ++m_failures;
        } else {
          std::printf("%s\n", file.c_str());
        }
        ExitMainLoop();
      }
      return;
    }
    const std::size_t turn = m_next++;
    const char* lang = m_languages[turn % 2];
    const bool first = turn < 2;
    const bool controls = turn == 2 * std::size(m_languages);
    // Turns after the controls: the lists, then the log message dialog.
    const bool lists = turn == 2 * std::size(m_languages) + 1;
    const bool log = turn == 2 * std::size(m_languages) + 2;
    const bool sliders = turn == 2 * std::size(m_languages) + 3;
    const bool fields = turn == 2 * std::size(m_languages) + 4;
    const bool coords = turn == 2 * std::size(m_languages) + 6;
    Kelo::CPathConf::InitLangSpecificConfigPath(Kelo::from_utf8((m_root / "conf").string()),
                                                Kelo::from_utf8((m_root / "lang" / lang).string()));
    if (turn == 2 * std::size(m_languages) + 5) {
      colour_picker_turn(lang);
      return;
    }
    if (turn == 2 * std::size(m_languages) + 13) {
      configuration_turn(lang);
      return;
    }
    const bool pickers = turn == 2 * std::size(m_languages) + 14;
    // The project and point-data dialogs of the library.
    const std::size_t project_turn = turn - (2 * std::size(m_languages) + 7);
    if (project_turn < 4) {
      library_dialog_turn(project_turn, lang);
      return;
    }
    if (project_turn == 4) {
      display_ratio_turn(lang);
      return;
    }
    if (project_turn == 5) {
      curve_editing_turn(lang);
      return;
    }
    auto mgr = std::make_unique<Kelo::resource_mgr>(u"keloview_gallery.res.xml", gallery_data);
    Kelo::xml::LoadErrorInfo error;
    std::unique_ptr<Kelo::CKeloDialog> dialog;
    if (pickers) {
      dialog = std::make_unique<style_pickers>();
    } else if (sliders) {
      // The library's own texts (the z-scale label) in this language.
      Kelo::xml::LoadErrorInfo library_error;
      if (!library_texts_in_turn_language(library_error)) ++m_failures;
      dialog = std::make_unique<sliders_and_fields>();
    } else if (fields)
      dialog = std::make_unique<plates_and_fields>();
    else if (coords)
      dialog = std::make_unique<coordinate_system>();
    else if (log)
      dialog = std::make_unique<log_messages>();
    else if (lists)
      dialog = std::make_unique<lists_dialog>();
    else if (controls)
      dialog = std::make_unique<buttons_and_edits>();
    else if (first)
      dialog = std::make_unique<layer_settings>(*mgr);
    else
      dialog = std::make_unique<run_settings>();
    const unsigned id = pickers ? 8400u : sliders ? 150u : fields ? 180u : coords ? Kelo::IDD_COORDINATE_SYSTEM : log ? 2018u : lists ? 103u : controls ? 102u : first ? 100u : 101u;
    // The log message dialog is the library's own: its template and texts.
    std::unique_ptr<kwin::module_state_scope> library_scope;
    if (lists) {
      // The item lists' texts (column captions, the none text) are the library's.
      Kelo::xml::LoadErrorInfo library_error;
      if (!library_texts_in_turn_language(library_error)) ++m_failures;
    }
    if (log || coords) {
      library_scope = std::make_unique<kwin::module_state_scope>(Kelo::keloview_module());
      Kelo::xml::LoadErrorInfo library_error;
      if (!library_texts_in_turn_language(library_error)) ++m_failures;
    }
    if (!mgr->initialize(&error)) {
      std::fprintf(stderr, "keloview_gallery: %s\n", Kelo::to_utf8(error.getMessage()).c_str());
      ++m_failures;
    } else if (!dialog->Create(id, log || coords ? &Kelo::keloview_resources() : mgr.get(), nullptr)) {
      std::fprintf(stderr, "keloview_gallery: the %s dialog was not made\n", lang);
      ++m_failures;
    } else {
      dialog->GetWxWindow()->Move(pickers || sliders || fields || coords || log || lists ? 20 : controls ? 560 : 20 + 520 * static_cast<int>(turn % 2),
                                  pickers || sliders || fields || coords || log || lists ? 20 : controls ? 600 : first ? 20 : 420);
      dialog->GetWxWindow()->Show();
      if (!m_shots.empty()) {
        m_pending = dialog.get();
        m_pendingLang = lang;
        m_pendingName = pickers ? "stylePickers" : sliders ? "slidersAndFields" : fields ? "platesAndFields" : coords ? "coordinateSystem" : log ? "logMessages" : lists ? "lists" : controls ? "buttonsAndEdits" : first ? "layerSettings" : "runSettings";
      }
    }
    m_managers.push_back(std::move(mgr));
    m_dialogs.push_back(std::move(dialog));
    m_timer.StartOnce(m_shots.empty() ? 1 : fields ? 1500 : 600);
  }

  // The library's texts in the language of this turn: loaded texts stay
  // until they are cleaned up, so an earlier turn's language would remain.
  static bool library_texts_in_turn_language(Kelo::xml::LoadErrorInfo& error) {
    Kelo::keloview_resources().cleanup();
    return Kelo::keloview_resources().initialize(&error);
  }

  // One of the library's project dialogs, made without running it, on its
  // own template and texts.
  void library_dialog_turn(std::size_t which, const char* lang) {
    kwin::module_state_scope library_scope(Kelo::keloview_module());
    Kelo::xml::LoadErrorInfo library_error;
    if (!library_texts_in_turn_language(library_error)) ++m_failures;
    std::unique_ptr<Kelo::CKeloDialog> dialog;
    unsigned id = 0;
    const char* name = "";
    if (which == 0) {
      dialog = std::make_unique<save_project>(), id = Kelo::CKeloSaveProjectDialog::IDD, name = "saveProject";
    } else if (which == 1) {
      dialog = std::make_unique<point_data_import>(), id = Kelo::CKeloImportLPDataDialog::IDD, name = "pointDataImport";
    } else if (which == 2) {
      dialog = std::make_unique<Kelo::CKeloImportProjectDialog>(nullptr), id = Kelo::CKeloImportProjectDialog::IDD;
      name = "importProject";
    } else {
      dialog = std::make_unique<Kelo::CKeloGenericXYInputDialog>(m_ratingCurve, nullptr);
      id = Kelo::CKeloGenericXYInputDialog::IDD, name = "xyInput";
    }
    show_made(std::move(dialog), id, &Kelo::keloview_resources(), name, lang);
  }

  // The display-ratio dialog of the graph editing dialogs, made without
  // running it, on the library's template and texts.
  void display_ratio_turn(const char* lang) {
    kwin::module_state_scope library_scope(Kelo::keloview_module());
    Kelo::xml::LoadErrorInfo library_error;
    if (!library_texts_in_turn_language(library_error)) ++m_failures;
    auto dialog = std::make_unique<display_ratio>();
    show_made(std::move(dialog), Kelo::CKeloGraphBaseDialog::IDD_DISPLAY_RATIO, &Kelo::keloview_resources(),
              "displayRatio", lang);
  }

  // A graph editing dialog over a curve, on the gallery's template.
  void curve_editing_turn(const char* lang) {
    Kelo::xml::LoadErrorInfo library_error;
    if (!library_texts_in_turn_language(library_error)) ++m_failures;
    auto mgr = std::make_unique<Kelo::resource_mgr>(u"keloview_gallery.res.xml", gallery_data);
    Kelo::xml::LoadErrorInfo error;
    if (!mgr->initialize(&error)) ++m_failures;
    show_made(std::make_unique<curve_editing>(), 8140, mgr.get(), "curveEditing", lang);
    m_managers.push_back(std::move(mgr));
  }

  void show_made(std::unique_ptr<Kelo::CKeloDialog> dialog, unsigned id, const Kelo::resource_mgr* mgr,
                 const char* name, const char* lang) {
    if (!dialog->Create(id, mgr, nullptr)) {
      std::fprintf(stderr, "keloview_gallery: the %s dialog was not made\n", name);
      ++m_failures;
    } else {
      dialog->GetWxWindow()->Move(20, 20);
      dialog->GetWxWindow()->Show();
      if (!m_shots.empty()) {
        m_pending = dialog.get();
        m_pendingLang = lang;
        m_pendingName = name;
      }
    }
    m_dialogs.push_back(std::move(dialog));
    m_timer.StartOnce(m_shots.empty() ? 1 : 600);
  }

  // The configuration dialog runs modally over a module manager with the
  // UI manager (its pictures) and a module of pages; its picture is taken
  // from a timer inside its run, which then ends it.
  void configuration_turn(const char* lang) {
    Kelo::xml::LoadErrorInfo library_error;
    if (!library_texts_in_turn_language(library_error)) ++m_failures;
    Kelo::resource_mgr texts(u"keloview_gallery.res.xml", gallery_data);
    Kelo::xml::LoadErrorInfo error;
    if (!texts.initialize(&error)) ++m_failures;
    Kelo::CKeloModuleMgr modules;
    modules.load_modules(static_cast<const char16_t* const*>(nullptr), 0);
    modules.add_module(new page_module(modules, &g_module, &texts));
    if (!modules.ui_mgr()->OnCreate()) ++m_failures;
    Kelo::CKeloPropertySheet sheet(nullptr, modules);
    run_and_picture(sheet, std::string("configuration_") + lang, 800);
    m_timer.StartOnce(1);
  }

  // Runs a modal dialog; a timer inside its run takes its picture (when
  // taking pictures) after `delay` milliseconds, then ends it.
  template <class Dialog>
  void run_and_picture(Dialog& dialog, const std::string& name, int delay) {
    wxTimer shot;
    shot.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
      if (!m_shots.empty()) {
        const std::string file = m_shots + "/" + name + ".png";
        if (!save_picture(dialog, file)) {
          std::fprintf(stderr, "keloview_gallery: %s not saved\n", file.c_str());
          ++m_failures;
        } else {
          std::printf("%s\n", file.c_str());
        }
      }
      dialog.EndDialog(kwin::IDCANCEL);
    });
    shot.StartOnce(m_shots.empty() ? 50 : delay);
    dialog.DoModal();
  }

  // The colour popup runs modally: its picture is taken from a timer inside
  // its run, which then ends it.
  void colour_picker_turn(const char* lang) {
    Kelo::xml::LoadErrorInfo library_error;
    if (!library_texts_in_turn_language(library_error)) ++m_failures;
    Kelo::CKeloColorPickerDialog picker(kwin::POINT{20, 20}, nullptr);
    picker.add_no_select_button();
    picker.add_alpha_slider();
    picker.m_color = {46, 139, 87, 191};  // sea green, 25 % transparent
    run_and_picture(picker, std::string("colorPicker_") + lang, 700);
    about_box_turn(lang);
    m_timer.StartOnce(1);
  }

  // The about box with a few credits, modal too.
  void about_box_turn(const char* lang) {
    Kelo::CKeloAboutBox about;
    about.add_credit(u"Tarvel", false);
    about.add_credit(u"Flood maps over a 3-D view of the terrain.\r\n\r\n\r\nThe sample terrain is derived from "
                     u"SRTM elevation data.",
                     true);
    about.add_credit(u"Components", false);
    about.add_credit(u"The toolkit, the XML parser and the image codecs, each under its own licence.", true);
    run_and_picture(about, std::string("aboutBox_") + lang, 500);
  }

  rating_curve m_ratingCurve;
  const char* m_languages[2] = {"ENG", "JPN"};
  std::size_t m_next = 0;
  std::string m_shots;
  std::filesystem::path m_root;
  wxTimer m_timer;
  Kelo::CKeloDialog* m_pending = nullptr;
  std::string m_pendingLang;
  std::string m_pendingName;
  std::vector<std::unique_ptr<Kelo::resource_mgr>> m_managers;
  std::vector<std::unique_ptr<Kelo::CKeloDialog>> m_dialogs;
  std::unique_ptr<gallery::panes_frame> m_panes;
  int m_failures = 0;
};

}  // namespace

int main(int argc, char** argv) {
  auto* app = new gallery_app;
  wxApp::SetInstance(app);
  wxEntryStart(argc, argv);
  if (wxTheApp->CallOnInit()) wxTheApp->OnRun();
  const int failures = app->failures() + g_toolkit_checks_failed;
  wxTheApp->OnExit();
  wxEntryCleanup();
  return failures == 0 ? 0 : 1;
}
