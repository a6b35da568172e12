/*
 * Moves the plug-in's settings between the configuration documents, the view and the UI manager.
 * Load resolves the help files, reads the user's values through Exchange, settles the icon folder,
 * applies the display parameters, and then takes the site's switches, the parts library and the
 * online maps. Save writes through the same Exchange and ExchangeViewParams with the direction
 * reversed, so both directions share one set of keys. The object also registers its icon folder
 * entry with the UI manager and withdraws it when destroyed.
 */
#include "plugins/std/std_settings.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "kernel/foundation/kelo_format.h"
#include "kernel/foundation/syslog.h"
#include "kernel/foundation/text_utils.h"
#include "plugins/std/std_commands.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/framework/kelo_app.h"
#include "ui/graph/legend_print_context.h"
#include "ui/framework/module_mgr.h"
#include "ui/gis/kml/kml_document.h"

namespace std_plugin {

using namespace Kelo;
using xml::CConfigHelper;
using xml::CConfiguration;

namespace {

constexpr const char16_t* settings_section = u"settings";
constexpr const char16_t* folders_section = u"folders";
constexpr const char16_t* view_section = u"viewParams";

// A missing attribute and a blank one both give an empty text, so the caller needs to test for
// emptiness only.
CKeloString attribute(const dom::attribute_map& attributes, const char16_t* name) {
  const dom::node a = attributes.get_named_item(name);
  CKeloString text = a ? a.text() : CKeloString();
  text.Trim();
  return text;
}

// The value is written only after a successful conversion; a missing or unreadable attribute
// returns false and leaves it alone.
bool attribute_int(const dom::attribute_map& attributes, const char16_t* name, std::int32_t& value) {
  const dom::node a = attributes.get_named_item(name);
  if (!a) return false;
  xml::textNodeValue text(a);
  int v = 0;
  if (!text.getInt(v)) return false;
  value = v;
  return true;
}

// Types outside the table, the empty one included, get the default image.
int image_of_type(const CKeloString& type) {
  struct named {
    const char16_t* name;
    int image;
  };
  static const named types[] = {{u"cyberjapan", 47}, {u"blue", 48}, {u"red", 49}, {u"green", 50}, {u"yellow", 51}};
  for (const named& t : types)
    if (type == t.name) return t.image;
  return CStdSettings::online_map_default_image;
}

// A text value in the configuration's pattern: the current value stays when
// the key is missing from both documents.
void io_string(CConfiguration& config, const CConfiguration* fallback, bool write, const char16_t* section,
               const char16_t* key, CKeloString& value) {
  if (write) {
    config.putString(section, key, value.GetString());
    return;
  }
  bool found = false;
  CKeloString read = config.getString(section, key, &found, value.GetString());
  // The fallback is asked only for a key the first document lacks, and it reuses the same flag, so
  // found ends up true if either document has the key.
  if (!found && fallback && *fallback) read = fallback->getString(section, key, &found, value.GetString());
  if (found) value = read;
}

// Angles of the display record are plain radians.
void io_angle(CConfigHelper& io, const char16_t* key, double& radians) {
  angle_2<double> a{radians};
  io.ioAngle2d(view_section, key, a);
  radians = a.value;
}

void io_bool_byte(CConfigHelper& io, const char16_t* key, std::uint8_t& byte) {
  // Any non-zero byte counts as true and ends up as 1, so a 5 does not survive the exchange.
  bool b = byte != 0;
  io.ioBool(view_section, key, b);
  byte = b ? 1 : 0;
}

void io_color3(CConfigHelper& io, const char16_t* key, std::uint8_t (&rgb)[3]) {
  color_3<unsigned char> c{rgb[0], rgb[1], rgb[2]};
  io.ioColor3ub(view_section, key, c);
  rgb[0] = c.red, rgb[1] = c.green, rgb[2] = c.blue;
}

void io_color4(CConfigHelper& io, const char16_t* key, std::uint8_t (&rgba)[4]) {
  color_4<unsigned char> c{rgba[0], rgba[1], rgba[2], rgba[3]};
  io.ioColor4ub(view_section, key, c);
  rgba[0] = c.red, rgba[1] = c.green, rgba[2] = c.blue, rgba[3] = c.alpha;
}

}  // namespace

// --- Online maps.

bool CStdSettings::OnlineMap::Read(const dom::node& element) {
  // The URL and the caption are required. On false the entry may be partly filled, so the caller
  // has to discard it.
  const dom::attribute_map attributes = element.attributes();
  url = attribute(attributes, u"url");
  if (url.IsEmpty()) return false;
  caption = attribute(attributes, u"caption");
  if (caption.IsEmpty()) return false;
  guidanceText = attribute(attributes, u"guidanceText");
  // The lower limit is settled first because the upper one is checked against it. A missing,
  // unreadable or negative minimum becomes 0; with a minimum of 5, a maximum of 3 is rejected and
  // becomes 30.
  if (!attribute_int(attributes, u"minLevel", minLevel) || minLevel < 0) minLevel = 0;
  if (!attribute_int(attributes, u"maxLevel", maxLevel) || maxLevel < minLevel) maxLevel = 30;
  image = image_of_type(attribute(attributes, u"type"));
  return true;
}

CKeloString CStdSettings::OnlineMap::FormatUrl(const latlon& position, std::int32_t level) const {
  // With limits of 2 and 18, a request for level 20 is formatted as level 18.
  level = std::min(std::max(level, minLevel), maxLevel);
  constexpr double deg = 180.0 / std::numbers::pi;
  CKeloString out;
  const char16_t* s = url.GetString();
  const int n = url.GetLength();
  for (int i = 0; i < n; ++i) {
    // A percent sign at the very end has no letter after it and is copied like any other
    // character.
    if (s[i] != u'%' || i + 1 == n) {
      out += s[i];
      continue;
    }
    // Steps over the letter as well. At level 12, "%z/%Z" becomes "12/13"; a letter without a
    // meaning is kept without its percent sign, so "%%" gives a single one.
    const char16_t c = s[++i];
    switch (c) {
      case u'z':
        out += FormatCString(u"%u", unsigned(level));
        break;
      case u'Z':
        // In unsigned arithmetic: the highest level may be the largest int.
        out += FormatCString(u"%u", unsigned(level) + 1u);
        break;
      case u'b':
        // Positions are in radians and the URL takes degrees with six decimals: pi / 4 is written
        // as 45.000000.
        out += FormatCString(u"%f", position.lat * deg);
        break;
      case u'l':
        out += FormatCString(u"%f", position.lon * deg);
        break;
      default:
        out += c;
    }
  }
  return out;
}

void CStdSettings::InitOnlineMaps(const CConfiguration& global, CKeloModuleMgr* mgr) {
  // Emptied before anything else, so loading again replaces the maps instead of adding to them,
  // and an empty configuration leaves none.
  onlineMaps.clear();
  if (!global) return;
  const dom::node_list list = global.selectNodes(u"onlineMaps", u"map");
  if (!list) return;
  for (const dom::node& element : list.nodes()) {
    OnlineMap entry;
    try {
      // A rejected entry leaves no gap: the next good one takes its place in the list and so its
      // command.
      if (!entry.Read(element)) continue;
    } catch (const std::exception& e) {
      // An exception costs only the entry that raised it; the loop goes on with the next.
      KeloSysLog(syslog_error, "InitOnlineMaps: %s\n", e.what());
      continue;
    }
    onlineMaps.push_back(entry);
    if (onlineMaps.size() == max_online_maps) break;
  }
  if (!mgr) return;
  for (std::size_t i = 0; i < onlineMaps.size(); ++i) {
    // The entry at index i belongs to the command onlineMap1 + i, and the size limit above keeps i
    // below max_online_maps. Commands past the end of the list keep their captions.
    if (KeloCommandInfo* info = mgr->FindCommandInfo(cmd::id(cmd::onlineMap1 + unsigned(i)))) {
      info->caption = onlineMaps[i].caption;
      info->guidanceText = onlineMaps[i].guidanceText;
    }
  }
}

// --- Reading and writing.

CKmlFolderData::CKmlFolderData(pathname& bound) : CKeloFolderData(text::kmlIconFolder, resources(), bound, false) {}

// The base class goes first, so that Value is read after the change has been applied.
void CKmlFolderData::Apply() {
  CKeloFolderData::Apply();
  KML::Kml::set_icon_folder(Value());
}

CStdSettings::CStdSettings(CStdModule* owner) : m_owner(owner) {}

// The UI manager was given a pointer to a member of this object, which has to be withdrawn before
// the member goes. Where a module manager is known, the two UI manager pointers are only compared,
// so one that is already gone is not called.
CStdSettings::~CStdSettings() {
  // The manager forgets a UI manager that went first.
  if (m_registeredWith && (!m_registeredMgr || m_registeredMgr->ui_mgr() == m_registeredWith))
    m_registeredWith->unregister_profile_data(&kmlIconFolderData);
}

// The direction is fixed when the helper is built, so one list of keys serves reading and writing.
// A null or empty fallback is left out.
void CStdSettings::Exchange(CConfiguration& config, bool write, const CConfiguration* fallback) {
  CConfigHelper io = fallback && *fallback ? CConfigHelper(config, *fallback, write) : CConfigHelper(config, write);
  io.ioLineStyle(settings_section, u"std.measureDistanceLineStyle", measureDistanceLineStyle);
  io.ioLineStyle(settings_section, u"std.measureAreaLineStyle", measureAreaLineStyle);
  io.ioPathName(folders_section, u"std.kmlIcon", kmlIconFolder);
  io.ioPathName(folders_section, u"std.defaultKml", kmlFolder);
  io.ioPathName(folders_section, u"std.defaultShp", shpFolder);
  io.ioPathName(folders_section, u"std.defaultLPData", lpDataFolder);
  io_string(config, fallback, write, settings_section, u"std.initialAddress", initialAddress);
  io.ioULong(settings_section, u"std.onlineMap", onlineMap);
  io_string(config, fallback, write, settings_section, u"std.userCopyright", userCopyright);
  io.ioDouble(settings_section, u"std.legendFontSize", legendFontSize);
  // The legend printer takes the sizes it offers; any other becomes 10.5.
  CKeloMultiLegendPrintContext::SetFontSize(legendFontSize);
  // Read back from the printer, so the stored size is the one it really uses.
  legendFontSize = CKeloMultiLegendPrintContext::FontSize();
  io_string(config, fallback, write, settings_section, u"UILanguage", uiLanguage);
  io.ioPathName(folders_section, u"std.movie", movie.folder);
  io.ioULong(settings_section, u"std.movieFileType", movie.fileType);
  io.ioULong(settings_section, u"std.movieSize", movie.size);
  io.ioULong(settings_section, u"std.movieBitRate", movie.bitRate);
  io.ioInt64(settings_section, u"std.movieOutputLength", movie.outputLength);
  io.ioLong(settings_section, u"std.movieFrameRate", movie.frameRate);
  io.ioInt64(settings_section, u"std.movieSourceLength", movie.sourceLength);
}

void CStdSettings::ExchangeViewParams(CConfigHelper& io, view3d_display_params& v, WidePanePrefs& wide) {
  // The helper takes signed numbers. The conversion there and back keeps all 32 bits, so a set top
  // bit survives as a negative number in between.
  std::int32_t show = std::int32_t(v.show_flags);
  io.ioLong(view_section, u"std.showFlags", show);
  v.show_flags = std::uint32_t(show);
  io.ioUShort(view_section, u"std.lightFlag", v.lighting_mode);
  io_angle(io, u"std.lightYaw", v.light_yaw);
  io_angle(io, u"std.lightPitch", v.light_pitch);
  io.ioUShort(view_section, u"std.compassType", v.compass_type);
  io.ioUShort(view_section, u"building.invisibleLevel", v.building[0]);
  io.ioUShort(view_section, u"building.visibleLevel", v.building[1]);
  io.ioUShort(view_section, u"building.visibleHeight", v.building[2]);
  io.ioUShort(view_section, u"clouds.detailQuantity", v.cloud_quantity);
  io.ioUShort(view_section, u"std.syncFlags", v.sync_flags);
  io.ioUShort(view_section, u"std.panFlags", v.pan_flags);
  io_bool_byte(io, u"clouds.showLargeRange", v.cloud[0]);
  io_bool_byte(io, u"clouds.showDetail", v.cloud[1]);
  io_color3(io, u"std.bowelColor", v.bowel_color);
  io_color4(io, u"std.viewPointColor", v.view_point_color);
  std::int32_t enable = std::int32_t(v.enable_flags);
  io.ioLong(view_section, u"std.enableFlags", enable);
  v.enable_flags = std::uint32_t(enable);
  io.ioDouble(view_section, u"cliff.range", v.cliff_range);
  io.ioDouble(view_section, u"cliff.alphaRange", v.alpha_range);
  io.ioFloat(view_section, u"cliff.cliffAlpha", v.cliff_alpha);
  io_bool_byte(io, u"cliff.switchFlag", v.cliff);
  io.ioColor4ub(view_section, u"widePane.viewPointColor", wide.view_point_color);
  io.ioColor4ub(view_section, u"widePane.eyePointColor", wide.eye_point_color);
  io.ioLineStyle(view_section, u"widePane.viewRangeLineStyle", wide.view_range_style);
}

void CStdSettings::LoadHelpFiles(const CConfiguration& defaults, const pathname& modulePath) {
  // The keys count from 1 and the array from 0: helpFileName1 goes to helpFileNames[0].
  for (unsigned n = 1; n <= help_file_count; ++n) {
    // Read whole: a configured path of any length keeps its help command.
    const CKeloString key = FormatCString(u"helpFileName%d", int(n));
    CKeloString value = defaults ? defaults.getString(settings_section, key.GetString(), u"") : CKeloString();
    value.Trim();
    pathname& name = helpFileNames[n - 1];
    name = pathname(value);
    // An empty name and a web address stay as written; neither is joined to the program's folder
    // nor looked for on disk.
    if (value.IsEmpty() || IsHttpScheme(value.GetString()) != 0) continue;
    name = pathname(value).combine(modulePath).get_full_pathname();
    // A file that does not exist is cleared, so a local name left here pointed to something
    // present at loading time.
    if (!name.exists()) name = pathname();
  }
}

CKeloString CStdSettings::PartsFolders(const CKeloString& value, const pathname& modulePath) {
  // Folders written for the site, relative to the program's folder as the
  // help files are, with either separator.
  CKeloString out;
  int at = 0;
  // Equality lets a last, possibly empty, piece through, and setting at past the end then stops
  // the loop. "a;;b" gives two folders, because the empty middle piece is skipped below.
  while (at <= value.GetLength()) {
    int end = value.Find(u';', at);
    if (end < 0) end = value.GetLength();
    CKeloString folder = value.Mid(at, end - at);
    folder.Trim();
    folder.Replace(u'\\', u'/');
    if (!folder.IsEmpty()) {
      if (!out.IsEmpty()) out += u';';
      out += pathname(folder).combine(modulePath).get_full_pathname().string();
    }
    at = end + 1;
  }
  return out;
}

void CStdSettings::LoadIconFolder(const pathname& modulePath) {
  // The default is made by joining strings, which relies on modulePath ending in a separator; a
  // configured folder is combined as a path instead.
  pathname folder = kmlIconFolder.empty() ? pathname(modulePath.string() + u"KmlIcons")
                                          : kmlIconFolder.combine(modulePath);
  // A folder that does not exist becomes the empty path, and that too is passed to the KML side,
  // so no earlier folder stays in force there.
  kmlIconFolder = folder.exists() ? folder.get_full_pathname() : pathname();
  KML::Kml::set_icon_folder(kmlIconFolder);
  kmlIconFolderData.InitValue();
}

// Collects the application's documents and managers and leaves the work to the overload below,
// which takes them as arguments and copes with null ones.
void CStdSettings::Load(view3d* view) {
  CKeloApp& app = KeloApp();
  settings_sources from;
  from.user = &app.UserConfig();
  from.defaults = &app.DefaultConfig();
  from.global = &app.globalRes();
  from.module_path = app.ModulePath();
  CKeloModuleMgr& mgr = app.ModuleMgr();
  Load(from, view, mgr.ui_mgr(), &mgr);
}

void CStdSettings::Load(const settings_sources& from, view3d* view, CKeloUIManager* ui, CKeloModuleMgr* mgr) {
  // Stands in for a missing defaults document, so the code below has one test for both a null and
  // an empty one.
  static const CConfiguration none;
  const CConfiguration& defaults = from.defaults ? *from.defaults : none;
  LoadHelpFiles(defaults, from.module_path);
  // Has to come before LoadIconFolder, which resolves the icon folder this call may just have
  // read.
  if (from.user && *from.user) Exchange(*from.user, false);
  LoadIconFolder(from.module_path);
  // Loading again with the same UI manager does not register twice. With a new one, the entry is
  // first withdrawn from the old one, so only a single registration is held.
  if (ui && ui != m_registeredWith) {
    if (m_registeredWith) m_registeredWith->unregister_profile_data(&kmlIconFolderData);
    ui->register_profile_data(&kmlIconFolderData);
    m_registeredWith = ui;
    m_registeredMgr = mgr;
  }

  view3d_display_params params;
  if (view && ui && ui->keep_view_settings() && view->get_display_params(params)) {
    // Kept before the user's values are read over the parameters, because some of these bits are
    // put back below.
    const std::uint32_t viewEnable = params.enable_flags;
    // Set ahead of the exchange, so a lighting mode stored by the user still replaces it.
    params.lighting_mode = 3;
    WidePanePrefs wide = ui->wide_pane_prefs();
    if (from.user && *from.user) {
      CConfigHelper io(*from.user, false);
      ExchangeViewParams(io, params, wide);
    }
    // The conditions are written negated so that a NaN, which fails every comparison, is caught
    // and becomes 0. Otherwise -0.2 becomes 0 and 1.5 becomes 1.
    if (!(params.cliff_alpha > 0)) params.cliff_alpha = 0;
    if (!(params.cliff_alpha < 1)) params.cliff_alpha = 1;
    // The lowest bit follows the site's setting alone, whatever the user's stored flags say.
    if (defaults && defaults.getBool(settings_section, u"showCastle", false))
      params.show_flags |= 1u;
    else
      params.show_flags &= ~1u;
    // Bits inside the mask come from the view and the others from the user's file. Were the mask
    // 0x3, a stored 0x5 and a view value of 0x2 would give 0x6.
    params.enable_flags = (params.enable_flags & ~view_enable_bits) | (viewEnable & view_enable_bits);
    view->set_display_params(params);
    ui->set_wide_pane_prefs(wide);
  }

  if (defaults) {
    // A missing key gives false here, whereas the entries that pass their own current value as the
    // default keep it. Without a defaults document only the terrain level is reset.
    showEffectSettingPane = defaults.getBool(settings_section, u"showEffectSettingPane", false);
    gotoInitialFavoriteItem = defaults.getBool(settings_section, u"gotoInitialFavoriteItem", gotoInitialFavoriteItem);
    defaultTextureCategory = defaults.getString(u"defaultView", u"textureCategory", u"");
    defaultDemLevel = defaults.getLong(u"defaultView", u"demLevel", 0);
    enableShapeManager = defaults.getBool(settings_section, u"enableShapeManager", enableShapeManager);
  } else {
    defaultDemLevel = 0;
  }

  CKeloString parts =
      PartsFolders(defaults ? defaults.getString(settings_section, u"glpartsPath", u"") : CKeloString(),
                   from.module_path);
  const CKeloString list = defaults ? defaults.getString(settings_section, u"glpartsList", u"") : CKeloString();
  // An empty list must stay empty: adding the separator to it would turn it into the root folder.
  if (!parts.IsEmpty() && parts[parts.GetLength() - 1] != u'/' && parts[parts.GetLength() - 1] != u'\\') parts += u'/';
  if (view) view->load_parts_library(to_utf8(parts.GetString()), to_utf8(list.GetString()), false);

  if (from.global) InitOnlineMaps(*from.global, mgr);
}

void CStdSettings::Save(CConfiguration& user, view3d* view, CKeloUIManager* ui) {
  // Written before the checks below, so the plain settings are saved even when the view's
  // parameters are not.
  Exchange(user, true);
  view3d_display_params params;
  if (!view || !ui || !ui->keep_view_settings() || !view->get_display_params(params)) return;
  WidePanePrefs wide = ui->wide_pane_prefs();
  // The castle comes back only through the site's switch.
  params.show_flags &= ~1u;
  // Works on the local copy, so the running view keeps these bits and only the saved value lacks
  // them.
  params.enable_flags &= ~unsaved_enable_bits;
  CConfigHelper io(user, true);
  ExchangeViewParams(io, params, wide);
}

}  // namespace std_plugin
