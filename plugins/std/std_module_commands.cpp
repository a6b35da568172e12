// The std module's commands: one handler and one state handler per row of
// the command table, looked up by row (the manager numbers the rows
// consecutively). Commands whose tools and dialogs are not part of the
// plug-in yet stay disabled; the effect pane's vehicle commands reach its
// transport page first.
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>

#include <wx/utils.h>

#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/last_error.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/process_utils.h"
#include "kernel/foundation/text_utils.h"
#include "kernel/xml/handler_manager.h"
#include "platform/ui/cmd_ui.h"
#include "platform/ui/control_codes.h"
#include "platform/ui/shell_open.h"
#include "plugins/std/std_attribute_search.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_effect_pane.h"
#include "plugins/std/std_mark_tools.h"
#include "plugins/std/std_measure.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_movie_sampler.h"
#include "plugins/std/std_nav_commands.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "plugins/std/std_shape_mgr.h"
#include "plugins/std/std_view_commands.h"
#include "ui/controls/print_dialogs.h"
#include "ui/controls/tool_fields.h"
#include "ui/framework/frame_wnd.h"
#include "ui/framework/kelo_app.h"
#include "ui/framework/module_mgr.h"
#include "ui/framework/toolbar_cmd_items.h"
#include "ui/framework/toolbar_dialog.h"
#include "ui/map/make_movie.h"
#include "ui/map/movie_sampler.h"
#include "ui/map/print_map.h"

namespace std_plugin {

using namespace Kelo;
using kwin::CCmdUI;

namespace {

// The scale formulas multiply this by the viewport height in pixels, which gives half the height
// in metres on screen. They pair it with the tangent of half the field of view, so both sides
// describe the same half triangle.
constexpr double half_pixel_metres = 0.00013229166666666665;  // half a pixel at 96 dpi
// Camera altitudes are distances from the globe's centre. This is subtracted to get a height above
// the surface and added to turn such a height back into an altitude.
constexpr double globe_radius = 6370000.0;
// The equator's length as web map tiles use it. It serves only the online map level and does not
// match a circle of globe_radius, so the two constants are not interchangeable.
constexpr double equator_metres = 40075016.68557849;
constexpr view3d_pane_id active_pane = view3d_active_pane;

// Display flags of the view.
enum : std::uint32_t {
  // These are single bits of show_flags, so they can be combined and changed without disturbing
  // each other. Most reach the handlers as template arguments, while the scroll flag is set or
  // cleared explicitly.
  flag_latlon_lines = 0x40,
  flag_compass = 0x100,
  flag_scale = 0x4000,
  flag_grip_scroll = 0x8000,
  flag_sync_panes = 0x20000,
  flag_elevation = 0x800000,
  flag_wide_map = 0x2000000,
  flag_look_at = 0x4000000,
};

// Accepts a null view, so handlers can pass m.view() unchecked. The parameters may be used only
// when this returns true.
bool display_params(const glview* view, view3d_display_params& p) { return view && view->get_display_params(p); }

wxWindow* frame_window(const CKeloModule& m) {
  CKeloFrameWnd* f = m.frame();
  return f ? f->frame_window() : nullptr;
}

// A local file as a "file:" link, its bytes outside the unreserved set
// escaped so the link names exactly that file.
CKeloString file_link(const pathname& path) {
  // Escaping works on UTF-8 bytes, not characters, so one non-ASCII letter becomes several
  // escapes: é gives %C3%A9.
  const std::string bytes = to_utf8(path.string().GetString());
  std::string link = "file://";
  static const char hex[] = "0123456789ABCDEF";
  // The unsigned type matters: bytes from 0x80 up would be negative as signed char, which is
  // invalid for isalnum and would index outside the hex table.
  for (unsigned char c : bytes) {
    if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
      link.push_back(char(c));
    } else {
      link.push_back('%');
      // The high half of the byte comes first. For '#', byte 0x23, this appends 2 and then 3,
      // giving %23; left as it is, the '#' would start a fragment and cut the path short.
      link.push_back(hex[c >> 4]);
      link.push_back(hex[c & 15]);
    }
  }
  return from_utf8(link);
}

}  // namespace

// Handlers get the module and the command id; state handlers the module
// and the request.
struct command_handlers {
  using on_fn = void (*)(CStdModule&, unsigned);
  using update_fn = void (*)(CStdModule&, CCmdUI&);
  // Either pointer may be null. Without a handler OnCmdMsg reports the command as not handled;
  // without a state handler OnUpdateCmdUI simply enables the item.
  struct entry {
    on_fn on = nullptr;
    update_fn update = nullptr;
  };

  // Handlers subtract this from an incoming id to get the position within a block of commands.
  // That works only while the ids of a block stay consecutive and in table order.
  static unsigned first(unsigned row) { return cmd::id(row); }

  // Reads the whole parameter set, flips one bit and writes the set back, so the other display
  // settings survive. Without a view nothing happens.
  static void toggle(CStdModule& m, std::uint32_t flag) {
    glview* v = m.view();
    view3d_display_params p;
    if (!display_params(v, p)) return;
    p.show_flags ^= flag;
    v->set_display_params(p);
  }
  // Unlike toggle, this can be repeated with the same result. The scroll commands need that,
  // because choosing the current scroll style again must not switch to the other one.
  static void set_flag(CStdModule& m, std::uint32_t flag, bool on) {
    glview* v = m.view();
    view3d_display_params p;
    if (!display_params(v, p)) return;
    p.show_flags = on ? p.show_flags | flag : p.show_flags & ~flag;
    v->set_display_params(p);
  }
  static bool flag_set(CStdModule& m, std::uint32_t flag) {
    view3d_display_params p;
    return display_params(m.view(), p) && (p.show_flags & flag) != 0;
  }
  // 0 means a single pane, and a missing view counts as that too, so the commands that need a
  // split are disabled in both cases.
  static int split(CStdModule& m) { return m.view() ? m.view()->pane_style() : 0; }

  static void disabled(CStdModule&, CCmdUI& ui) { ui.Enable(false); }
  static void enabled_with_view(CStdModule& m, CCmdUI& ui) { ui.Enable(m.view() != nullptr); }
  // For rows whose command has no action of its own. It differs from a null handler in that
  // OnCmdMsg still reports the command as handled.
  static void nothing(CStdModule&, unsigned) {}

  // --- Application.
  static void exit_app(CStdModule&, unsigned) { KeloApp().OnAppExit(); }

  // Each license gives up to two credits: its title, marked false, and its text, marked true.
  // Empty parts are left out, and the list ends at the first index GetLicenseData refuses.
  static void about(CStdModule& m, unsigned) {
    std::vector<std::pair<CKeloString, bool>> credits;
    LicenseData entry;
    for (std::size_t i = 0; GetLicenseData(i, entry); ++i) {
      if (!entry.title.IsEmpty()) credits.emplace_back(entry.title, false);
      if (!entry.text.IsEmpty()) credits.emplace_back(entry.text, true);
    }
    m.RunAboutBox(credits);
  }

  static void show_help(CStdModule& m, unsigned id) {
    const unsigned n = id - first(cmd::showHelp1);
    // An id below showHelp1 would wrap to a huge unsigned number, so this one comparison rejects
    // ids on both sides of the block.
    if (!m.settings() || n >= CStdSettings::help_file_count) return;
    const pathname& name = m.settings()->helpFileNames[n];
    if (name.empty()) return;
    // A help entry may be a web address, which is passed on unchanged, or a local path, which must
    // first be escaped into a link.
    const CKeloString target =
        IsHttpScheme(name.string().GetString()) != 0 ? name.string() : file_link(name);
    // Results up to 32 mean failure, as with the Windows ShellExecute call. The callback holds the
    // module by reference, so the module has to outlive the request.
    m.ShellOpen(target, [&m](std::intptr_t result) {
      if (result <= 32) m.Warn(resources().getString(text::showHelpFailed));
    });
  }
  // Tests the same conditions as show_help, so an item is enabled exactly when choosing it would
  // have something to open. Change the two together.
  static void update_help(CStdModule& m, CCmdUI& ui) {
    const unsigned n = ui.m_nID - first(cmd::showHelp1);
    ui.Enable(m.settings() && n < CStdSettings::help_file_count && !m.settings()->helpFileNames[n].empty());
  }

  static void print(CStdModule& m, unsigned) {
    glview* v = m.view();
    if (!v) return;
    CKeloApp& app = KeloApp();
    // Must come before the dialog data is built, because that data is initialised from the app's
    // PrinterData.
    app.InitPrinterMode(9, 2);
    // The toolkit's print dialog runs inside the job: what the user chooses
    // there (a printer, or a PDF file) is where this job goes.
    wxPrintDialogData data(app.PrinterData());
    data.EnableSelection(false);
    data.EnablePageNumbers(false);
    const glview_ptr view(v);
    // Set only inside the job's callback, so it stays false if the job ends before drawing begins.
    bool printed = false;
    // Clears any older error code; otherwise a leftover cancel code could make a real failure look
    // like a cancellation and hide the warning.
    set_last_error(0);
    const bool sent = run_print_job(
        data, CKeloPrintDC::GetUntitledString(),
        [&](CKeloPrintDC& dc) {
          wxBusyCursor wait;
          CKeloPrintingDialog progress;
          progress.Create(dc, frame_window(m));
          printed = CStdModule::PrintView(dc, view);
          progress.DestroyWindow();
        },
        true, frame_window(m));
    // There are three outcomes: success ends quietly, a cancelled job ends quietly, and the rest
    // warns. A job that was sent but whose drawing failed also gets the warning, even if the last
    // error says cancelled.
    if (sent && printed) return;
    if (!sent && get_last_error() == error_cancelled) return;
    m.Warn(resources().getString(text::printFailed));
  }

  // --- View toggles.
  template <std::uint32_t Flag>
  static void on_toggle(CStdModule& m, unsigned) {
    // The flag is a template argument because the table stores plain function pointers, which
    // cannot carry a value of their own.
    toggle(m, Flag);
  }
  template <std::uint32_t Flag>
  static void update_toggle(CStdModule& m, CCmdUI& ui) {
    ui.SetCheck(flag_set(m, Flag));
  }

  static bool handler_running(CStdModule& m) {
    handler_manager* h = m.mgr().handler_mgr();
    return h && h->active_handler();
  }
  // With no handler manager there is nothing to end, so the answer is true and the scroll button
  // stays enabled.
  static bool handler_terminatable(CStdModule& m) {
    handler_manager* h = m.mgr().handler_mgr();
    return !h || h->is_handler_terminatable();
  }
  // Going back to scrolling means ending the active handler; the choice between grip and drag is
  // left as it was.
  static void scroll_mode(CStdModule& m, unsigned) {
    if (handler_manager* h = m.mgr().handler_mgr()) h->terminate_handler();
  }
  // The active pane's operation mode: 1 while it rides a vehicle.
  static int operation_mode(CStdModule& m) { return m.view() ? m.view()->operation_mode(active_pane) : 0; }
  // The button shows the current way of moving: riding wins over the scroll flag, which decides
  // between grip and drag. It is checked while no handler is active and disabled while the active
  // one refuses to be ended.
  static void update_scroll_mode(CStdModule& m, CCmdUI& ui) {
    const unsigned row = operation_mode(m) == 1         ? cmd::viewVehicle
                         : flag_set(m, flag_grip_scroll) ? cmd::gripScroll
                                                         : cmd::dragScroll;
    if (CKeloFrameWnd* f = m.frame()) f->update_toolbar_image(&ui, first(row));
    ui.SetCheck(!handler_running(m));
    ui.Enable(handler_terminatable(m));
  }
  // Puts the active pane back into mode 0. Both scroll commands and the vehicle command end here,
  // so each of them stops a ride.
  static void normal_mode(CStdModule& m) {
    if (glview* v = m.view()) v->set_operation_mode(0, active_pane);
  }
  static void grip_scroll(CStdModule& m, unsigned) {
    set_flag(m, flag_grip_scroll, true);
    normal_mode(m);
  }
  static void drag_scroll(CStdModule& m, unsigned) {
    set_flag(m, flag_grip_scroll, false);
    normal_mode(m);
  }
  // While the pane rides, the scroll items keep their marks.
  static void update_grip(CStdModule& m, CCmdUI& ui) {
    if (operation_mode(m) == 0) ui.SetCheck(flag_set(m, flag_grip_scroll));
  }
  static void update_drag(CStdModule& m, CCmdUI& ui) {
    if (operation_mode(m) == 0) ui.SetCheck(!flag_set(m, flag_grip_scroll));
  }
  // Choosing this command ends the ride. Its state handler enables it only while the pane rides,
  // so it cannot be used to start one.
  static void view_vehicle(CStdModule& m, unsigned) { normal_mode(m); }
  static void update_view_vehicle(CStdModule& m, CCmdUI& ui) {
    const bool riding = operation_mode(m) == 1;
    ui.SetCheck(riding);
    ui.Enable(riding);
  }

  // --- Effect pane.
  static void effect_setting(CStdModule& m, unsigned) { m.ToggleEffectPane(); }
  static void update_effect_setting(CStdModule& m, CCmdUI& ui) {
    // Without the pane the command has nothing to show.
    if (!m.effect_pane()) return ui.Enable(false);
    ui.SetCheck(m.effect_pane()->IsVisible());
  }

  // --- Datasets.
  static void texture(CStdModule& m, unsigned id, unsigned row, view3d_pane_id pane) {
    // Serves both the main pane and the wide map. The row must be the first of the block the id
    // belongs to, since the menu is indexed by the offset from it.
    glview* v = m.view();
    if (!v) return;
    const int category = m.texture_menu().category_id(id - first(row));
    // Choosing the category already shown switches it off: with 5 shown, choosing 5 sets 0, while
    // choosing 7 sets 7.
    v->set_texture_category(v->texture_category(pane) == category ? 0 : category, pane);
  }
  static void update_texture(CStdModule& m, CCmdUI& ui, unsigned row, view3d_pane_id pane) {
    glview* v = m.view();
    ui.SetCheck(v && v->texture_category(pane) == m.texture_menu().category_id(ui.m_nID - first(row)));
  }
  // The offset from the block's first row selects the category, as in texture. Nothing is done
  // until both a view and the dataset manager exist.
  static void vector(CStdModule& m, unsigned id, unsigned row, view3d_pane_id pane) {
    glview* v = m.view();
    const dataset_manager_ptr& datasets = KeloApp().DatasetMgr();
    if (!v || !datasets) return;
    wxBusyCursor wait;
    datasets->get_attributes().show_vector(*v, m.vector_menu().category_id(id - first(row)), 2, pane, true);
  }
  static void update_vector(CStdModule& m, CCmdUI& ui, unsigned row, view3d_pane_id pane) {
    glview* v = m.view();
    const int category = m.vector_menu().category_id(ui.m_nID - first(row));
    if (!v) return ui.SetCheck(0);
    // The -1 entry works the other way round: it is checked when the view reports -1 as not shown,
    // whereas a real category is checked when it is shown.
    ui.SetCheck(category == -1 ? !v->is_vector_category_shown(-1, pane) : v->is_vector_category_shown(category, pane));
  }

  // The signed casts keep ids before viewDEM0 usable: the id directly before it gives level -1
  // instead of a huge unsigned number.
  static int dem_of(unsigned id) { return int(id) - int(first(cmd::viewDEM0)); }
  static void dem(CStdModule& m, unsigned id) {
    if (glview* v = m.view()) v->set_dem_level(dem_of(id), active_pane);
  }
  static void update_dem(CStdModule& m, CCmdUI& ui) {
    glview* v = m.view();
    ui.SetCheck(v && v->dem_level(active_pane) == dem_of(ui.m_nID));
  }

  template <int Kind>
  static void landuse(CStdModule& m, unsigned) {
    if (glview* v = m.view()) v->set_landuse_kind(Kind, active_pane);
  }
  template <int Kind>
  static void update_landuse(CStdModule& m, CCmdUI& ui) {
    glview* v = m.view();
    ui.SetCheck(v && v->landuse_kind(active_pane) == Kind);
  }
  // The check follows the flag even while the item is disabled, so the setting stays visible. The
  // item can be changed only while the active pane's texture category is -1.
  static void update_elevation(CStdModule& m, CCmdUI& ui) {
    glview* v = m.view();
    ui.SetCheck(flag_set(m, flag_elevation));
    ui.Enable(v && v->texture_category(active_pane) == -1);
  }

  static void config_toolbar(CStdModule& m, unsigned) {
    CKeloToolBarDialog dialog(m.mgr(), frame_window(m));
    dialog.DoModal();
  }
  static void config(CStdModule& m, unsigned) { m.mgr().open_config_dialog(); }

  // --- Splits.
  template <int Mode>
  static void split_mode(CStdModule& m, unsigned) {
    if (glview* v = m.view()) v->set_pane_style(Mode);
  }
  template <int Mode>
  static void update_split(CStdModule& m, CCmdUI& ui) {
    ui.SetCheck(split(m) == Mode);
  }
  // Also the state handler of syncView, which likewise makes sense only with more than one pane.
  static void update_cancel_split(CStdModule& m, CCmdUI& ui) { ui.Enable(split(m) != 0); }
  static void update_sync_panes(CStdModule& m, CCmdUI& ui) {
    ui.SetCheck(flag_set(m, flag_sync_panes));
    ui.Enable(split(m) != 0);
  }

  // --- Surface and lights.
  static void cliff(CStdModule& m, unsigned) {
    glview* v = m.view();
    view3d_display_params p;
    if (!display_params(v, p)) return;
    // Any nonzero value counts as on and becomes 0, matching the test in update_cliff.
    p.cliff = p.cliff ? 0 : 1;
    v->set_display_params(p);
  }
  static void update_cliff(CStdModule& m, CCmdUI& ui) {
    view3d_display_params p;
    ui.SetCheck(display_params(m.view(), p) && p.cliff != 0);
  }
  // The lighting mode is the offset from lighting_unuse, so the order of these rows defines the
  // stored values. Reordering them would change what a mode number selects.
  static int light_of(unsigned id) { return int(id) - int(first(cmd::lighting_unuse)); }
  static void light(CStdModule& m, unsigned id) {
    glview* v = m.view();
    view3d_display_params p;
    // Choosing the mode already in use returns early, which spares the view a needless parameter
    // update.
    if (!display_params(v, p) || p.lighting_mode == light_of(id)) return;
    p.lighting_mode = std::uint16_t(light_of(id));
    v->set_display_params(p);
  }
  static void update_light(CStdModule& m, CCmdUI& ui) {
    view3d_display_params p;
    ui.SetCheck(display_params(m.view(), p) && p.lighting_mode == light_of(ui.m_nID));
  }
  // The button takes the image of the current mode's own row. A mode outside 0 to 3, or a missing
  // view, falls back to the lighting_unuse image.
  static void update_lighting_mode(CStdModule& m, CCmdUI& ui) {
    view3d_display_params p;
    const int mode = display_params(m.view(), p) ? p.lighting_mode : 0;
    const unsigned row = mode >= 0 && mode <= 3 ? cmd::lighting_unuse + unsigned(mode) : cmd::lighting_unuse;
    if (CKeloFrameWnd* f = m.frame()) f->update_toolbar_image(&ui, first(row));
  }

  static void movie(CStdModule& m, unsigned) {
    std_movie_sampler sampler(m.settings()->movie);
    CKeloMakeMovie::CreateMovie(sampler, nullptr);
  }

  // --- Online maps.
  static int map_index(CStdModule& m, unsigned id) {
    return id == first(cmd::onlineMap) ? int(m.settings()->onlineMap) : int(id - first(cmd::onlineMap1));
  }
  static void online_map(CStdModule& m, unsigned id) {
    if (!m.settings()) return;
    const int index = map_index(m, id);
    // The remembered index may point past the end of the list, and there can be more numbered
    // commands than maps, so the index is checked before use.
    if (index < 0 || std::size_t(index) >= m.settings()->onlineMaps.size()) return;
    // Stored before the position is looked up, so the choice is remembered even if no page can be
    // opened. The main command then repeats it.
    m.settings()->onlineMap = std::uint32_t(index);
    latlon position;
    int level = -1;
    if (!m.OnlineMapPosition(position, level)) return;
    const CKeloString url = m.settings()->onlineMaps[std::size_t(index)].FormatUrl(position, level);
    // The template comes from a resource file: only web links reach the shell.
    if (IsHttpScheme(url.GetString()) == 0) {
      m.Warn(FormatCString(u"%s\n%s", url.GetString(), KeloSEErrorMessage(31).GetString()));
      return;
    }
    // The address is captured by value because the callback may run after this function has
    // returned.
    m.ShellOpen(url, [&m, url](std::intptr_t result) {
      // Without a browser the address is shown where it can be copied.
      if (result == SE_ERR_NOASSOC)
        m.ShowAddress(resources().getString(text::noWebBrowser), url);
      else if (result <= 32)
        m.Warn(FormatCString(u"%s\n%s", url.GetString(), KeloSEErrorMessage(result).GetString()));
    });
  }
  static void update_online_map(CStdModule& m, CCmdUI& ui) {
    if (!m.settings()) return ui.Enable(false);
    const std::size_t count = m.settings()->onlineMaps.size();
    if (ui.m_nID == first(cmd::onlineMap)) {
      const std::uint32_t current = m.settings()->onlineMap;
      // The main button borrows the image of the remembered map's command, but only while that map
      // exists; otherwise it is just disabled.
      if (current < count)
        if (CKeloFrameWnd* f = m.frame()) f->update_toolbar_image(&ui, first(cmd::onlineMap1 + current));
      ui.Enable(current < count);
      return;
    }
    // With three maps in the list, the first three numbered commands are enabled and the others
    // disabled.
    ui.Enable(std::size_t(map_index(m, ui.m_nID)) < count);
  }

  // The hosted fields show the view's values; what the user enters comes
  // back as their notifications (OnCmdNotify).
  static CKeloCustomCmdItem* hosted(CStdModule& m, CCmdUI& ui) {
    // Null without a frame. The callers' dynamic_cast also yields null for an item of another
    // kind, so they update only a field of the type they expect.
    CKeloFrameWnd* f = m.frame();
    return f ? f->GetCustomCmdItem(&ui) : nullptr;
  }
  static void update_scale(CStdModule& m, CCmdUI& ui) {
    ui.Enable(m.view() != nullptr);
    const std::int32_t n = m.CurrentScale();
    // CurrentScale returns 0 when no scale can be worked out; the field then keeps its last value.
    if (auto* item = dynamic_cast<CKeloScaleCmdItem*>(hosted(m, ui)); item && n >= 1) item->UpdateValue(n);
  }
  static void update_zscale(CStdModule& m, CCmdUI& ui) {
    glview* v = m.view();
    ui.Enable(v != nullptr);
    if (auto* item = dynamic_cast<CKeloZScaleCmdItem*>(hosted(m, ui)); item && v)
      item->UpdateValue(v->z_scale(active_pane));
  }
  // The field shows transparency while the view stores opacity: an alpha of 0.75 appears as 0.25.
  // OnSurfaceAlphaNotify makes the reverse conversion, so the two must agree.
  static void update_surface_alpha(CStdModule& m, CCmdUI& ui) {
    glview* v = m.view();
    ui.Enable(v != nullptr);
    if (auto* item = dynamic_cast<CKeloRatioCmdItem*>(hosted(m, ui)); item && v)
      item->SetRatio(1 - v->surface_alpha(active_pane));
  }

  // The table, filled once on first use.
  static const std::array<entry, cmd::row_count>& table() {
    // A function-local static is initialised on the first call, once even with several threads,
    // and is constant afterwards. Lookups therefore need no lock.
    static const std::array<entry, cmd::row_count> t = [] {
      std::array<entry, cmd::row_count> e{};
      // Each row starts without a handler and disabled, so a command not assigned below is greyed
      // out and does nothing.
      for (entry& x : e) x = {nullptr, &disabled};
      auto set = [&](unsigned row, on_fn on, update_fn update) { e[row] = {on, update}; };
      auto range = [&](unsigned from, unsigned to, on_fn on, update_fn update) {
        // Both ends are included, so a block of sixteen rows is written as its first row and that
        // row plus 15.
        for (unsigned r = from; r <= to; ++r) e[r] = {on, update};
      };
      set(cmd::exitApp, &exit_app, nullptr);
      set(cmd::about, &about, nullptr);
      range(cmd::showHelp1, cmd::showHelp9, &show_help, &update_help);
      set(cmd::print, &print, nullptr);
      set(cmd::showLatLonLine, &on_toggle<flag_latlon_lines>, &update_toggle<flag_latlon_lines>);
      set(cmd::showCompass, &on_toggle<flag_compass>, &update_toggle<flag_compass>);
      set(cmd::showScale, &on_toggle<flag_scale>, &update_toggle<flag_scale>);
      set(cmd::showWideMap, &on_toggle<flag_wide_map>, &update_toggle<flag_wide_map>);
      set(cmd::showLookAt, &on_toggle<flag_look_at>, &update_toggle<flag_look_at>);
      set(cmd::scrollMode, &scroll_mode, &update_scroll_mode);
      set(cmd::gripScroll, &grip_scroll, &update_grip);
      set(cmd::dragScroll, &drag_scroll, &update_drag);
      set(cmd::viewVehicle, &view_vehicle, &update_view_vehicle);
      set(cmd::effectSetting, &effect_setting, &update_effect_setting);
      // The lambdas capture nothing and so convert to plain function pointers. They fix the
      // block's first row and the pane for the shared texture and vector functions.
      range(cmd::viewTexture, cmd::viewTexture + 15,
            [](CStdModule& m, unsigned id) { texture(m, id, cmd::viewTexture, active_pane); },
            [](CStdModule& m, CCmdUI& ui) { update_texture(m, ui, cmd::viewTexture, active_pane); });
      range(cmd::viewVector, cmd::viewVector + 15,
            [](CStdModule& m, unsigned id) { vector(m, id, cmd::viewVector, active_pane); },
            [](CStdModule& m, CCmdUI& ui) { update_vector(m, ui, cmd::viewVector, active_pane); });
      range(cmd::wideMapTexture, cmd::wideMapTexture + 15,
            [](CStdModule& m, unsigned id) { texture(m, id, cmd::wideMapTexture, view3d_wide_map_pane); },
            [](CStdModule& m, CCmdUI& ui) { update_texture(m, ui, cmd::wideMapTexture, view3d_wide_map_pane); });
      range(cmd::wideMapVector, cmd::wideMapVector + 15,
            [](CStdModule& m, unsigned id) { vector(m, id, cmd::wideMapVector, view3d_wide_map_pane); },
            [](CStdModule& m, CCmdUI& ui) { update_vector(m, ui, cmd::wideMapVector, view3d_wide_map_pane); });
      range(cmd::viewDEMnone, cmd::viewDEM4, &dem, &update_dem);
      set(cmd::viewLandUseNone, &landuse<0>, &update_landuse<0>);
      set(cmd::viewLandUseGLCC, &landuse<5>, &update_landuse<5>);
      set(cmd::viewLandUse100, &landuse<9>, &update_landuse<9>);
      set(cmd::viewLandUse10, &landuse<12>, &update_landuse<12>);
      set(cmd::viewElevationColor, &on_toggle<flag_elevation>, &update_elevation);
      set(cmd::configToolBar, &config_toolbar, nullptr);
      set(cmd::config, &config, nullptr);
      set(cmd::measureDistance, [](CStdModule& m, unsigned) { toggle_measure_distance(m); }, &update_measure_distance);
      set(cmd::measureArea, [](CStdModule& m, unsigned) { toggle_measure_area(m); }, &update_measure_area);
      set(cmd::crossSection, [](CStdModule& m, unsigned) { toggle_cross_section(m); }, &update_cross_section);
      set(cmd::searchAttribute, [](CStdModule& m, unsigned) { toggle_search_attribute(m); }, &update_search_attribute);
      set(cmd::splitHorizontally, &split_mode<1>, &update_split<1>);
      set(cmd::splitVertically, &split_mode<2>, &update_split<2>);
      set(cmd::splitQuads, &split_mode<3>, &update_split<3>);
      set(cmd::cancelSplit, &split_mode<0>, &update_cancel_split);
      set(cmd::syncPanes, &on_toggle<flag_sync_panes>, &update_sync_panes);
      set(cmd::syncView, &view_cmd::sync_view, &update_cancel_split);
      set(cmd::refresh, &view_cmd::refresh, nullptr);
      set(cmd::showBuildings, &view_cmd::buildings, &view_cmd::update_buildings);
      set(cmd::globalTime, &nothing, &view_cmd::update_global_time);
      set(cmd::setCurrentTime, &view_cmd::set_current_time, &view_cmd::update_set_current_time);
      set(cmd::undo, &view_cmd::undo, &view_cmd::update_undo);
      set(cmd::redo, &view_cmd::redo, &view_cmd::update_redo);
      set(cmd::ugCliffAlpha, &cliff, &update_cliff);
      set(cmd::scale, &nothing, &update_scale);
      set(cmd::zScale, &nothing, &update_zscale);
      set(cmd::surfaceAlpha, &nothing, &update_surface_alpha);
      set(cmd::movieOutput, &movie, nullptr);
      set(cmd::lightingMode, &nothing, &update_lighting_mode);
      range(cmd::lighting_unuse, cmd::lighting_position, &light, &update_light);
      // The block begins with onlineMap itself, so the main command and the numbered ones share
      // both handlers, which tell them apart by id.
      range(cmd::onlineMap, cmd::onlineMap8, &online_map, &update_online_map);
      set(cmd::addFavorite, &nav::add_favorite, &enabled_with_view);
      set(cmd::latlonJump, &nav::latlon_jump, &enabled_with_view);
      set(cmd::searchAddress, &nav::search_address, &nav::update_search_address);
      set(cmd::searchRoute, &nav::search_route, &nav::update_search_route);
      range(cmd::searchRouteByLength, cmd::searchRouteUseImpassable, &nav::route_option, &nav::update_route_option);
      set(cmd::searchRouteClear, &nav::clear_route, &nav::update_clear_route);
      set(cmd::editFavorite, &nav::edit_favorite, nullptr);
      set(cmd::favoriteItem, &nav::choose_favorite, nullptr);
      range(cmd::favoriteItem1, cmd::favoriteItem16, &nav::favorite_item, &nav::update_favorite_item);
      return e;
    }();
    return t;
  }
};

bool CStdModule::OnCmdMsg(unsigned id, int code) {
  // Only plain commands, with code 0, are handled here.
  if (code != 0) return false;
  // Shapes and marks get the first chance, so an active shape tool can take over an id that also
  // has a table row. shapes_enabled must be tested before m_shapes is used.
  if (shapes_enabled() && (m_shapes->OnCmdMsg(id, code) || OnMarkCommand(*m_shapes, id, code))) return true;
  // The effect pane's vehicle commands go to its transport page next.
  if (m_effectPane && m_effectPane->transport().OnCmdMsg(id)) return true;
  const int row = cmd::row_of(id);
  if (row < 0) return false;
  const command_handlers::entry& e = command_handlers::table()[std::size_t(row)];
  // A disabled row has no handler, so a command that arrives anyway is reported as not handled.
  if (!e.on) return false;
  e.on(*this, id);
  return true;
}

// The order differs from OnCmdMsg: the transport page is asked first, and shapes and marks see
// only ids that have a table row.
bool CStdModule::OnUpdateCmdUI(CCmdUI& ui) {
  if (m_effectPane && m_effectPane->transport().OnUpdateCmdUI(ui)) return true;
  const int row = cmd::row_of(ui.m_nID);
  if (row < 0) return false;
  if (shapes_enabled() && (m_shapes->OnUpdateCmdUI(ui) || OnUpdateMarkCommand(*m_shapes, ui))) return true;
  const command_handlers::entry& e = command_handlers::table()[std::size_t(row)];
  if (e.update)
    e.update(*this, ui);
  else
    ui.Enable(true);
  return true;
}

// --- Hosted fields.

bool CStdModule::OnCmdNotify(unsigned id, kwin::NMHDR* header, kwin::LRESULT& result) {
  if (!header || id == 0) return false;
  // For an id outside the table the row is negative and matches none of the tests below, so the
  // function returns false and leaves result untouched.
  const int row = cmd::row_of(id);
  if (row == int(cmd::scale) && header->code == CKeloToolComboBoxCtrl::notify_code) {
    // The notification code is checked before the cast because it tells which structure the header
    // belongs to. The cast relies on the header being that structure's first member.
    result = OnScaleNotify(reinterpret_cast<const NMKELOTOOLCOMBO*>(header)->value);
    return true;
  }
  if (row == int(cmd::zScale) && header->code == CKeloToolComboBoxCtrl::notify_code) {
    result = OnZScaleNotify(reinterpret_cast<const NMKELOTOOLCOMBO*>(header)->value);
    return true;
  }
  if (row == int(cmd::surfaceAlpha) && header->code == CKeloRatioCtrl::notify_code) {
    const auto* r = reinterpret_cast<const NMKELORATIO*>(header);
    result = OnSurfaceAlphaNotify(r->value, r->tracking);
    return true;
  }
  if (row == int(cmd::globalTime) && header->code == CKeloDateTimeCtrl::DTN_KELO_CHANGED) {
    const auto* t = reinterpret_cast<const CKeloDateTimeCtrl::NMKELODATETIME*>(header);
    result = OnGlobalTimeNotify(systime(t->value), t->flag);
    return true;
  }
  if (row == int(cmd::globalTime) && header->code == kwin::NM_RCLICK) {
    OnGlobalTimeMenu();
    result = 0;
    return true;
  }
  return false;
}

// Moves the camera to the height at which the view has the scale 1:denominator. A missing view or
// a denominator below 1 changes nothing.
int CStdModule::OnScaleNotify(std::int32_t denominator) {
  glview* v = view();
  camera_parameter3d camera;
  int l = 0, t = 0, r = 0, b = 0;
  if (!v || denominator <= 0 || !v->get_camera(camera, active_pane) || !v->get_viewport(l, t, r, b, active_pane))
    return 0;
  const double h = b - t;
  // The field of view is fixed at 60 degrees, so the height below depends only on the viewport and
  // the scale.
  camera.fovy.value = 60;
  const double fov = camera.fovy.value / 2 * std::numbers::pi / 180;
  // For 1000 pixels and 1:100000, half the view covers 13229 m of ground. Divided by tan 30° this
  // gives 22914 m above the surface, and globe_radius turns that into an altitude from the centre.
  camera.location.alt = h * half_pixel_metres * denominator / std::tan(fov) + globe_radius;
  v->move_camera(camera, true, 0, 1000, active_pane, true);
  return 0;
}

// The inverse of OnScaleNotify, but with the camera's actual field of view. It returns 0 when
// there is no usable scale.
std::int32_t CStdModule::CurrentScale() const {
  glview* v = view();
  view3d_camera camera;
  int l = 0, t = 0, r = 0, b = 0;
  if (!v || !v->get_camera(camera, active_pane) || !v->get_viewport(l, t, r, b, active_pane)) return 0;
  const double h = b - t, above = camera.eye.alt - globe_radius;
  // Rejects an empty viewport, which would divide by zero, and a camera at or below the surface.
  // Written as a negated comparison, the test also catches NaN.
  if (h == 0 || !(above > 0)) return 0;
  const double fov = camera.fovy.value / 2 * std::numbers::pi / 180;
  // Adding 0.5 before truncating rounds to the nearest whole number. At 22914 m with a 60 degree
  // field and 1000 pixels this gives about 100000 again.
  const double n = std::trunc(std::tan(fov) * above / (h * half_pixel_metres) + 0.5);
  return n >= 1 ? std::int32_t(n) : 0;
}

int CStdModule::OnZScaleNotify(std::int32_t scale) {
  glview* v = view();
  if (!v) return 1;
  wxBusyCursor wait;
  v->set_z_scale(scale, active_pane);
  // Reads the value back, so 0 means the view really took the scale. If it kept or chose another
  // one, or there is no view, the result is 1.
  return v->z_scale(active_pane) == scale ? 0 : 1;
}

int CStdModule::OnSurfaceAlphaNotify(double ratio, bool tracking) {
  // While the user is still dragging, the view is left alone; the alpha is set once, by the final
  // notification.
  if (glview* v = view(); v && !tracking) v->set_surface_alpha(float(1 - ratio), active_pane);
  return 1;
}

// Finds the ground point in the middle of the view and the web map zoom level that fits it. It
// returns false only without a view, camera or viewport; an empty viewport still gives a position,
// with level -1.
bool CStdModule::OnlineMapPosition(latlon& position, int& level) const {
  glview* v = view();
  view3d_camera camera;
  int l = 0, t = 0, r = 0, b = 0;
  if (!v || !v->get_camera(camera, active_pane) || !v->get_viewport(l, t, r, b, active_pane)) return false;
  // The eye in globe space (its altitude is a distance from the centre).
  const auto to_xyz = [](double lat, double lon, double d) {
    // Angles are in radians. The z axis runs through the poles and the x axis through latitude 0,
    // longitude 0; the fallback below relies on the same axes.
    return std::array<double, 3>{d * std::cos(lat) * std::cos(lon), d * std::cos(lat) * std::sin(lon),
                                 d * std::sin(lat)};
  };
  const std::array<double, 3> eye = to_xyz(camera.eye.lat, camera.eye.lon, camera.eye.alt);
  std::array<double, 3> p;
  latlonalt ground;
  view3d_pane_id pane = active_pane;
  if (v->hit_test(view3d_point{(l + r) / 2, (t + b) / 2}, ground, pane)) {
    // The hit altitude is measured from the surface, so the radius is added to put this point in
    // the same space as the eye.
    p = to_xyz(ground.lat, ground.lon, ground.alt + globe_radius);
    position = latlon(ground.lat, ground.lon);
  } else {
    // If the centre of the view misses the ground, the camera's target point stands in for it.
    p = {camera.target.x, camera.target.y, camera.target.z};
    const double d = std::hypot(p[0], p[1], p[2]);
    // Reverses to_xyz: latitude from the share of z, longitude from x and y. A target at the very
    // centre has no direction, so 0, 0 is used instead of dividing by zero.
    position = d > 0 ? latlon(std::asin(p[2] / d), std::atan2(p[1], p[0])) : latlon(0, 0);
  }
  const double e = std::hypot(p[0] - eye[0], p[1] - eye[1], p[2] - eye[2]);
  const double h = b - t;
  if (h == 0) {
    level = -1;
    return true;
  }
  const double fov = camera.fovy.value / 2 * std::numbers::pi / 180;
  // Metres per pixel times 256 is the ground width of one map tile; how often the equator halves
  // to reach it is the level. With half the field at 30 degrees, a distance of 22914 m and 1000
  // pixels, that is 26.46 m per pixel and 6773 m per tile, so log2 gives 12.53 and the level is
  // 12. Rounding down picks the coarser map.
  level = int(std::floor(std::log(equator_metres / (std::tan(fov) * e / (h * 0.5) * 256)) / std::log(2.0)));
  return true;
}

}  // namespace std_plugin
