// The display page and its property item.
#include "plugins/std/std_display_page.h"

#include <cmath>

#include "kernel/foundation/message_box.h"
#include "kernel/xml/path_conf.h"
#include "platform/ui/data_exchange.h"
#include "plugins/std/std_module.h"
#include "plugins/std/std_page_layout.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "ui/framework/kelo_app.h"
#include "ui/property/property_editors.h"
#include "ui/property/property_exchange.h"

namespace std_plugin {

using namespace Kelo;

namespace {

// This is 180/pi and the next one pi/180: the view keeps its light angles in radians, while the
// page shows and takes degrees.
constexpr double degrees_per_radian = 57.29577951308232;
constexpr double radians_per_degree = 0.017453292519943295;

// Show-flag bits of the rows.
enum : unsigned {
  // These are bit positions, not masks: bit_clouds = 16 stands for 1u << 16, or 0x10000. The
  // helpers bit and set_bit do the shifting.
  bit_stars = 1,
  bit_celestial_grid = 2,
  bit_sol = 3,
  bit_atmosphere = 4,
  bit_sunset = 5,
  bit_compass = 8,
  bit_animation = 9,
  bit_scale_panel = 14,
  bit_clouds = 16,
  bit_constellations = 18,
  bit_constellation_names = 19,
  bit_operation_panel = 20,
  bit_location_panel = 21,
  bit_clock_panel = 22,
  bit_underground_grid = 28,
};

// The position in the list is the row's value and -1 ends it, so the order matters: false is 0 and
// picks labelHide, true is 1 and picks labelShow.
const std::int32_t show_hide_ids[] = {text::labelHide, text::labelShow, -1};
const std::int32_t animation_ids[] = {text::disableAnimation, text::enableAnimation, -1};
const std::int32_t sync_ids[] = {text::syncAt, text::syncAll, -1};
const std::int32_t direction_ids[] = {text::directionForward, text::directionReverse, -1};
// The position is the view's lighting_mode, which Fill and Store pass through unchanged: 0 is
// lightingUnuse and 3 is lightingPosition.
const std::int32_t lighting_ids[] = {text::lightingUnuse, text::lightingEye, text::lightingSun, text::lightingPosition,
                                     -1};
// The values are spelled out here because hiding the panel is -1, which is what Fill gives when
// the compass bit is off. The closing row is therefore known by its label of -1, not by its value.
const KeloPropertyLabelId compass_ids[] = {{0, text::labelShowType1},
                                           {1, text::labelShowType2},
                                           {2, text::labelShowType3},
                                           {-1, text::labelHide},
                                           {0, -1}};
// The values are ten times the size, so that 10.5 fits an integer as 105. Fill multiplies by 10
// and Store divides by 10.0 to match.
const KeloPropertyLabelText font_sizes[] = {{80, u"8"},     {90, u"9"},   {100, u"10"}, {105, u"10.5"},
                                            {110, u"11"},   {120, u"12"}, {140, u"14"}, {160, u"16"},
                                            {180, u"18"},   {200, u"20"}, {0, nullptr}};

// The first number goes with the form of the list: 0 for bare label ids, 1 for pairs of value and
// label id, 2 for pairs of value and text.
const KeloPropertyLabelTable show_hide{0, &resources(), show_hide_ids};
const KeloPropertyLabelTable animation{0, &resources(), animation_ids};
const KeloPropertyLabelTable sync{0, &resources(), sync_ids};
const KeloPropertyLabelTable direction{0, &resources(), direction_ids};
const KeloPropertyLabelTable lighting{0, &resources(), lighting_ids};
const KeloPropertyLabelTable compass{1, &resources(), compass_ids};
const KeloPropertyLabelTable font_size_table{2, &resources(), font_sizes};

// Value kinds of the colour and line-style rows.
constexpr std::uint32_t colour_no_alpha = 0x8400000, with_alpha = 0x8400001;

// An angle of the view as the page shows it: degrees to the hundredth, the
// precision one sets a light with (radians read as degrees carry 15 digits).
double display_page_degrees(double radians) { return std::round(radians * degrees_per_radian * 100) / 100; }

bool bit(std::uint32_t flags, unsigned n) { return (flags >> n) & 1u; }
// Only ever turns a bit on; when on is false the flag stays as it was. The caller has to start
// from flags in which the bit is already clear.
void set_bit(std::uint32_t& flags, unsigned n, bool on) {
  if (on) flags |= 1u << n;
}

}  // namespace

// The list is static and ends with a null text, so callers need neither a count nor a copy.
const KeloPropertyLabelText* legend_font_size_labels() { return font_sizes; }

// The key is given apart from the member because the two can differ: widePaneViewPointColor has
// the key viewPointColor.
#define ROW(member, key, id, flags, extra) \
  KELO_PROPERTY_ENTRY(CDisplayPropertyItemImpl, member, key, id, flags, extra, &resources())
// Makes the key from the member's name, showStars giving u"showStars", so renaming such a member
// also changes its key.
#define SHOWN(member, id) ROW(member, u## #member, id, 0, &show_hide)

// The key viewPointColor occurs twice, once among the display colours and once for the wide pane,
// so a key alone does not identify a row.
KELO_BEGIN_PROPERTY_MAP(CDisplayPropertyItemImpl)
KELO_PROPERTY_GROUP(text::groupDisplaySettings, &resources()),
    SHOWN(showCelestialGrid, text::showCelestialGrid),
    SHOWN(showStars, text::showStars),
    SHOWN(showSol, text::showSol),
    SHOWN(showConstellations, text::showConstellations),
    SHOWN(showConstellationNames, text::showConstellationNames),
    SHOWN(showAtmosphere, text::showAtmosphere),
    SHOWN(showSunsetEffect, text::showSunsetEffect),
    SHOWN(showClouds, text::showClouds),
    SHOWN(showUndergroundGrid, text::showUndergroundGrid),
    KELO_PROPERTY_GROUP(text::groupCloudSettings, &resources()),
    SHOWN(cloudSettingShowLarge, text::cloudSettingShowLarge),
    SHOWN(cloudSettingShowDetail, text::cloudSettingShowDetail),
    ROW(cloudSettingQuantity, u"cloudSettingQuantity", text::cloudSettingQuantity, 0, 0),
    KELO_PROPERTY_GROUP(text::groupPanelSettings, &resources()),
    SHOWN(showLocationPanel, text::showLocationPanel),
    ROW(showCompassPanel, u"showCompassPanel", text::showCompassPanel, 0, &compass),
    SHOWN(showOperationPanel, text::showOperationPanel),
    SHOWN(showScalePanel, text::showScalePanel),
    SHOWN(showClockPanel, text::showClockPanel),
    KELO_PROPERTY_GROUP(text::groupDisplayColors, &resources()),
    ROW(bowelColor, u"bowelColor", text::bowelColor, colour_no_alpha, 0),
    ROW(viewPointColor, u"viewPointColor", text::viewPointColor, with_alpha, 0),
    KELO_PROPERTY_GROUP(text::groupLineStyles, &resources()),
    ROW(measureDistanceLineStyle, u"measureDistanceLineStyle", text::measureDistanceLineStyle, with_alpha, 0),
    ROW(measureAreaLineStyle, u"measureAreaLineStyle", text::measureAreaLineStyle, with_alpha, 0),
    KELO_PROPERTY_GROUP(text::groupCameraSettings, &resources()),
    ROW(showAnimation, u"showAnimation", text::showAnimation, 0, &animation),
    ROW(syncMode, u"syncMode", text::viewSyncMode, 0, &sync),
    ROW(mouseUpDownMode, u"mouseUpDownMode", text::mouseUpDownMode, 0, &direction),
    KELO_PROPERTY_GROUP(text::groupLightSettings, &resources()),
    ROW(lightSetting, u"lightSetting", text::lightSetting, 0, &lighting),
    ROW(lightYaw, u"lightYaw", text::lightYaw, 0, 0),
    ROW(lightPitch, u"lightPitch", text::lightPitch, 0, 0),
    KELO_PROPERTY_GROUP(text::groupBuildingSettings, &resources()),
    ROW(buildingInvisibleLevel, u"buildingInvisibleLevel", text::buildingInvisibleLevel, 0, 0),
    ROW(buildingVisibleLevel, u"buildingVisibleLevel", text::buildingVisibleLevel, 0, 0),
    ROW(buildingHeight, u"buildingHeight", text::buildingHeight, 0, 0),
    KELO_PROPERTY_GROUP(text::groupWidePane, &resources()),
    ROW(widePaneViewPointColor, u"viewPointColor", text::viewPointColor, with_alpha, 0),
    ROW(widePaneEyePointColor, u"eyePointColor", text::eyePointColor, with_alpha, 0),
    ROW(widePaneViewRangeLineStyle, u"viewRangeLineStyle", text::viewRangeLineStyle, with_alpha, 0),
    KELO_PROPERTY_GROUP(text::groupEtc, &resources()),
    ROW(userCopyright, u"userCopyright", text::userCopyright, 0, 0),
    ROW(legendFontSize, u"legendFontSize", text::legendFontSize, 0, &font_size_table),
    ROW(uiLanguage, u"uiLanguage", text::uiLanguage, 0, 0),
KELO_END_PROPERTY_MAP(CDisplayPropertyItemImpl)

#undef SHOWN
#undef ROW

CDisplayPropertyItemImpl::CDisplayPropertyItemImpl(StdDisplayPropertyPage* page) : m_page(page) {
  // Hands over the address of the member list, which is still empty here; Fill puts the choices in
  // later.
  uiLanguage.SetItems(&m_languages);
}

// Loads the rows from the view's parameters, the settings and the wide-pane preferences. Store is
// its mirror, so a new row needs a line in both. The compass row folds two fields into one: type 2
// shows as 2 while the compass bit is set and as -1 while it is off.
void CDisplayPropertyItemImpl::Fill(const view3d_display_params& v, const CStdSettings& settings,
                                    const WidePanePrefs& wide, const std::vector<CKeloString>& languages,
                                    const CKeloString& current_language) {
  const std::uint32_t f = v.show_flags;
  *showCelestialGrid = bit(f, bit_celestial_grid);
  *showStars = bit(f, bit_stars);
  *showSol = bit(f, bit_sol);
  *showConstellations = bit(f, bit_constellations);
  *showConstellationNames = bit(f, bit_constellation_names);
  *showAtmosphere = bit(f, bit_atmosphere);
  *showSunsetEffect = bit(f, bit_sunset);
  *showClouds = bit(f, bit_clouds);
  *showUndergroundGrid = bit(f, bit_underground_grid);
  *cloudSettingShowLarge = v.cloud[0] != 0;
  *cloudSettingShowDetail = v.cloud[1] != 0;
  *cloudSettingQuantity = v.cloud_quantity;
  *showLocationPanel = bit(f, bit_location_panel);
  *showCompassPanel = bit(f, bit_compass) ? std::int32_t(v.compass_type) : -1;
  *showOperationPanel = bit(f, bit_operation_panel);
  *showScalePanel = bit(f, bit_scale_panel);
  *showClockPanel = bit(f, bit_clock_panel);
  *bowelColor = {v.bowel_color[0], v.bowel_color[1], v.bowel_color[2], 255};
  *viewPointColor = {v.view_point_color[0], v.view_point_color[1], v.view_point_color[2], v.view_point_color[3]};
  *measureDistanceLineStyle = settings.measureDistanceLineStyle;
  *measureAreaLineStyle = settings.measureAreaLineStyle;
  *showAnimation = bit(f, bit_animation);
  *syncMode = v.sync_flags != 0;
  *mouseUpDownMode = (v.pan_flags & 2) != 0;
  *lightSetting = v.lighting_mode;
  *lightYaw = display_page_degrees(v.light_yaw);
  *lightPitch = display_page_degrees(v.light_pitch);
  *buildingInvisibleLevel = v.building[0];
  *buildingVisibleLevel = v.building[1];
  *buildingHeight = v.building[2];
  *widePaneViewPointColor = wide.view_point_color;
  *widePaneEyePointColor = wide.eye_point_color;
  *widePaneViewRangeLineStyle = wide.view_range_style;
  *userCopyright = settings.userCopyright;
  *legendFontSize = std::int32_t(settings.legendFontSize * 10);
  // Kept for OnPropIsEnabled, which reads bit 0 to decide on the clock panel row; Store does not
  // write it back.
  enableFlags = v.enable_flags;

  // Cleared first, as a second Fill would otherwise list each language twice.
  m_languages.clear();
  // The label is looked up under "lang" plus the code, so "en" needs a string named "langen". A
  // language without such a string is shown by its bare code.
  for (const CKeloString& code : languages) {
    CKeloString key(u"lang");
    key += code;
    const CKeloString label = resources().getString(key);
    m_languages.emplace_back(code, label.IsEmpty() ? code : label);
  }
  m_languages.emplace_back(CKeloString(), CKeloString());
  // Remembers what the row starts with, so that Store can tell a new choice from an untouched one.
  m_storedLanguage = settings.uiLanguage;
  // With no language saved, the row starts on the running one instead of the empty choice. If no
  // languages are offered it stays empty, and Store then saves it as empty.
  if (m_storedLanguage.IsEmpty() && !languages.empty()) m_storedLanguage = current_language;
  *uiLanguage = m_storedLanguage;
}

// Writes the rows back over parameters the caller has just read, leaving fields without a row as
// they are. Returns true when the user should be told about a language change.
bool CDisplayPropertyItemImpl::Store(view3d_display_params& v, CStdSettings& settings, WidePanePrefs& wide,
                                     const CKeloString& current_language) {
  // Keeps just the bits in kept_flags and clears the rest. This has to come first because set_bit
  // cannot clear: a bit that the page is to turn off must lie outside that mask.
  std::uint32_t f = v.show_flags & kept_flags;
  set_bit(f, bit_celestial_grid, *showCelestialGrid);
  set_bit(f, bit_stars, *showStars);
  set_bit(f, bit_sol, *showSol);
  set_bit(f, bit_constellations, *showConstellations);
  set_bit(f, bit_constellation_names, *showConstellationNames);
  set_bit(f, bit_atmosphere, *showAtmosphere);
  set_bit(f, bit_sunset, *showSunsetEffect);
  set_bit(f, bit_clouds, *showClouds);
  set_bit(f, bit_underground_grid, *showUndergroundGrid);
  set_bit(f, bit_location_panel, *showLocationPanel);
  set_bit(f, bit_operation_panel, *showOperationPanel);
  set_bit(f, bit_scale_panel, *showScalePanel);
  set_bit(f, bit_clock_panel, *showClockPanel);
  set_bit(f, bit_animation, *showAnimation);
  // Fill takes any non-zero sync_flags as on, so what comes back here is one of two fixed values,
  // 30 or 0.
  v.sync_flags = *syncMode ? 30 : 0;
  v.pan_flags = *mouseUpDownMode ? 2 : 0;
  // When the panel is hidden the row holds -1, which must not reach the unsigned compass_type. The
  // old type then stays in the parameters and only the bit is left out.
  if (*showCompassPanel >= 0) {
    set_bit(f, bit_compass, true);
    v.compass_type = std::uint16_t(*showCompassPanel);
  }
  v.show_flags = f;
  v.lighting_mode = std::uint16_t(*lightSetting);
  // Fill rounded the angle to a hundredth of a degree, so even an untouched angle can shift a
  // little: 0.7854 radians shows as 45 and is stored as about 0.785398.
  v.light_yaw = *lightYaw * radians_per_degree;
  v.light_pitch = *lightPitch * radians_per_degree;
  // The casts to 16 bits lose nothing for edited values, because OnPropValidate holds these rows
  // to at most 15, 15 and 10, and the cloud quantity to 1000.
  v.building[0] = std::uint16_t(*buildingInvisibleLevel);
  v.building[1] = std::uint16_t(*buildingVisibleLevel);
  v.building[2] = std::uint16_t(*buildingHeight);
  v.cloud[0] = *cloudSettingShowLarge ? 1 : 0;
  v.cloud[1] = *cloudSettingShowDetail ? 1 : 0;
  v.cloud_quantity = std::uint16_t(*cloudSettingQuantity);
  // The colour has no alpha in the view's parameters. Fill shows a fixed 255 and only the three
  // channels are written back.
  v.bowel_color[0] = bowelColor->red;
  v.bowel_color[1] = bowelColor->green;
  v.bowel_color[2] = bowelColor->blue;
  v.view_point_color[0] = viewPointColor->red;
  v.view_point_color[1] = viewPointColor->green;
  v.view_point_color[2] = viewPointColor->blue;
  v.view_point_color[3] = viewPointColor->alpha;
  settings.measureDistanceLineStyle = *measureDistanceLineStyle;
  settings.measureAreaLineStyle = *measureAreaLineStyle;
  wide.view_point_color = *widePaneViewPointColor;
  wide.eye_point_color = *widePaneEyePointColor;
  wide.view_range_style = *widePaneViewRangeLineStyle;
  settings.userCopyright = *userCopyright;
  // Dividing by 10.0 and not by 10 keeps the half sizes: 105 becomes 10.5, not 10.
  settings.legendFontSize = *legendFontSize / 10.0;

  const CKeloString chosen = *uiLanguage;
  // Asks for the note only if the choice is new and is not the language already running. With "ja"
  // running, choosing "en" gives true; applying again gives false, as the choice is then the
  // stored one, and going back to "ja" gives false too.
  const bool note = chosen != m_storedLanguage && chosen != current_language;
  m_storedLanguage = chosen;
  settings.uiLanguage = chosen;
  return note;
}

// Three of the rows decide whether others are enabled (see OnPropIsEnabled), so a change to one of
// them redraws the item. A new dependency there needs its row added here.
void CDisplayPropertyItemImpl::OnPropAfterEdit(const CKeloPropertyExchange& px) {
  if (!m_page) return;
  m_page->SetModified(true);
  if (px(showAtmosphere) || px(showClouds) || px(cloudSettingShowDetail)) m_page->RefreshItem();
}

// What a row with a range takes, as its prompt says it; empty for the others.
CKeloString CDisplayPropertyItemImpl::RangePrompt(const CKeloPropertyExchange& px) {
  // The limits appear again in OnPropValidate. The two must agree, or the prompt would state a
  // range other than the one enforced.
  const struct {
    CKeloPropertyUint& value;
    int most;
  } counts[] = {{cloudSettingQuantity, 1000}, {buildingInvisibleLevel, 15}, {buildingVisibleLevel, 15},
                {buildingHeight, 10}};
  for (const auto& c : counts)
    if (px(c.value)) return kwin::IntegerBetweenPrompt(0, c.most);
  // Both ends are allowed, as in the angle check of OnPropValidate.
  if (px(lightYaw) || px(lightPitch)) return kwin::NumberBetweenPrompt(-360, 360);
  return CKeloString();
}

void CDisplayPropertyItemImpl::OnPropBeforeEdit(const CKeloPropertyExchange& px) {
  // A character the row's field refuses is answered with the row's range.
  const CKeloString prompt = RangePrompt(px);
  // The row may have no edit control, so the pointer is tested before the prompt is passed on.
  if (!prompt.IsEmpty())
    if (CKeloPropertyEditCtrl* edit = PX_GetEdit(px)) edit->SetTakes(prompt);
}

// Runs the edited value through one check per limited row. A check passes at once if the edit
// belongs to another row, so at most the matching one can refuse, and rows without a range are
// accepted.
bool CDisplayPropertyItemImpl::OnPropValidate(const CKeloPropertyExchange& px) {
  // A refused value goes back to the old one: the prompt says what the row takes.
  const auto refuse = [&] {
    KeloMessageBox(RangePrompt(px).GetString(), MB_ICONEXCLAMATION);
    return false;
  };
  // Refuses text that does not read as a number as well as one that is too large: for the cloud
  // quantity 1000 passes and 1001 does not. The value is unsigned, so there is no lower bound to
  // test.
  const auto at_most = [&](CKeloPropertyUint& value, std::uint32_t most) {
    CKeloPropertyUint edited;
    if (!px(value) || (PX_GetValue(px, edited) && *edited <= most)) return true;
    return refuse();
  };
  const auto angle = [&](CKeloPropertyDouble& value) {
    // The new value is read into a local, so the row's own member is not touched by the check.
    CKeloPropertyDouble edited;
    if (!px(value) || (PX_GetValue(px, edited) && *edited >= -360 && *edited <= 360)) return true;
    return refuse();
  };
  return at_most(cloudSettingQuantity, 1000) && at_most(buildingInvisibleLevel, 15) &&
         at_most(buildingVisibleLevel, 15) && at_most(buildingHeight, 10) && angle(lightYaw) && angle(lightPitch);
}

// Hides the language row when there is nothing to choose; the other rows are always visible.
bool CDisplayPropertyItemImpl::OnPropIsVisible(const CKeloPropertyExchange& px) {
  // The list always ends in the empty choice: more means a language is offered.
  return !px(uiLanguage) || m_languages.size() > 1;
}

// A disabled row keeps its value, and Store still writes it. Turning the atmosphere off, for
// example, does not reset the sunset effect.
bool CDisplayPropertyItemImpl::OnPropIsEnabled(const CKeloPropertyExchange& px) {
  if (px(showSunsetEffect)) return *showAtmosphere;
  if (px(cloudSettingShowLarge) || px(cloudSettingShowDetail)) return *showClouds;
  // Needs both switches, since the detail row can still be on while the clouds themselves are off.
  if (px(cloudSettingQuantity)) return *showClouds && *cloudSettingShowDetail;
  if (px(showClockPanel)) return (enableFlags & 1) != 0;
  return true;
}

// --- The page.

StdDisplayPropertyPage::StdDisplayPropertyPage(CStdModule* module) : CKeloPropertyPage(module), m_owner(module) {}

StdDisplayPropertyPage::~StdDisplayPropertyPage() = default;

CKeloString StdDisplayPropertyPage::GetPageCaption() const { return resources().getString(text::pageDisplay); }

unsigned StdDisplayPropertyPage::GetDialogTemplateId() const { return dialog::listPropertyPage; }

const resource_mgr* StdDisplayPropertyPage::GetResourceMgr() const { return &resources(); }

const CKeloLayoutMgr::LayoutInfo& StdDisplayPropertyPage::GetLayoutInfo() const {
  return list_page_layout(CKeloDialog::GetLayoutInfo());
}

// Can run more than once for the same dialog, so the grid is attached to its control only while it
// has no window yet.
void StdDisplayPropertyPage::DoDataExchange(kwin::CDataExchange*) {
  if (!m_grid.GetWxWindow()) m_grid.SubclassDlgItem(int(control::list), *this);
}

// Builds a fresh item from the current state each time the dialog is created, so edits that were
// not applied earlier are not carried over.
bool StdDisplayPropertyPage::OnInitDialog() {
  m_grid.set_column0_ratio(0.4);
  CKeloPropertyPage::OnInitDialog();
  m_item = new CDisplayPropertyItemImpl(this);
  view3d_display_params params;
  // Without a view the parameters keep their defaults, and the page still opens.
  if (glview* v = m_owner ? m_owner->view() : nullptr) v->get_display_params(params);
  const WidePanePrefs wide = m_owner && m_owner->ui_mgr() ? m_owner->ui_mgr()->wide_pane_prefs() : WidePanePrefs();
  // Stands in when the module has no settings. It is a named local because the reference below may
  // refer to it until Fill is done.
  const CStdSettings none;
  const CStdSettings& settings = m_owner && m_owner->settings() ? *m_owner->settings() : none;
  // Comes before SetProperty, so that the grid receives an item that already has its values and
  // language choices.
  m_item->Fill(params, settings, wide, CPathConf::UILanguageList(), CPathConf::GetUILanguageCode());
  m_grid.SetProperty(m_item);
  return true;
}

// May be called while the grid has no window, in which case there is nothing to redraw.
void StdDisplayPropertyPage::RefreshItem() {
  if (m_grid.GetWxWindow()) m_grid.refresh_item(m_item.get(), nullptr);
}

void StdDisplayPropertyPage::OnApply() {
  // m_item is null until the page has been opened, so an apply without a visit to this page
  // changes nothing.
  if (!m_item || !m_owner || !m_owner->settings()) return;
  glview* v = m_owner->view();
  view3d_display_params params;
  // Reads the current parameters first, because set_display_params takes the whole struct: fields
  // that the page does not show must go back with their present values. The wide-pane preferences
  // below are handled the same way.
  if (v) v->get_display_params(params);
  CKeloUIManager* ui = m_owner->ui_mgr();
  WidePanePrefs wide = ui ? ui->wide_pane_prefs() : WidePanePrefs();
  // Store has already updated the settings when the note appears; the view and the wide pane get
  // their new values after it is closed.
  if (m_item->Store(params, *m_owner->settings(), wide, CPathConf::GetUILanguageCode()))
    ShowLanguageNote(resources().getString(text::switchingLanguageDoesNotAffectUntilRestart));
  if (v) v->set_display_params(params);
  if (ui) ui->set_wide_pane_prefs(wide);
  // The application is given the text separately, from the settings that Store has just updated,
  // and this happens even when there is no view.
  KeloApp().SetUserCopyright(m_owner->settings()->userCopyright);
}

void StdDisplayPropertyPage::ShowLanguageNote(const CKeloString& text) {
  KeloMessageBox(text.GetString(), MB_ICONINFORMATION);
}

}  // namespace std_plugin
