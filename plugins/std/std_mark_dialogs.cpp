/*
 * Lets the user set a mark's name, texts, scales, colours, attached files and icon, and pick the
 * icon from a folder of images. A shared base keeps the icon button, the two hot-spot fields and
 * their spin controls in step with m_href and m_hotSpot; the properties dialog builds on it and
 * opens the icon list through it. Callers fill the public members, run the dialog with
 * RunMarkDialog and read the members back after IDOK. DoDataExchange moves values between members
 * and controls, and also attaches the control objects to their windows. Button states that depend
 * on a list selection are refreshed after the current message, not during it.
 */
#include "plugins/std/std_mark_dialogs.h"

#include <wx/utils.h>
#include <wx/window.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <mutex>
#include <utility>

#include "kernel/foundation/message_box.h"
#include "kernel/imaging/image_buffer.h"
#include "platform/ui/canvas.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/file_chooser.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/window_ops.h"
#include "plugins/std/std_resource_ids.h"
#include "plugins/std/std_resources.h"
#include "stdmarks_dialogs.h"
#include "ui/controls/data_exchange_ex.h"
#include "ui/controls/dialog_hint.h"
#include "ui/controls/edit_filter.h"
#include "ui/controls/file_dialogs.h"
#include "ui/gis/kml/kml_styles.h"

namespace std_plugin {

using namespace Kelo;
using kwin::CDataExchange;

namespace {

// The 18 label and icon controls that take no part without an icon.
constexpr unsigned icon_controls[] = {
    control::grpText,     control::stcTextColor, control::btnTextColor, control::stcTextScale, control::edtTextScale,
    control::grpIcon,     control::stcIconColor, control::btnIconColor, control::stcIconScale, control::edtIconScale,
    control::btnIcon,     control::edtHotspotX,  control::edtHotspotY,  control::spnHotspotX,  control::spnHotspotY,
    control::stcHotspot,  control::stcHotspotX,  control::stcHotspotY};
static_assert(std::size(icon_controls) == 18);

constexpr std::uint32_t scale_edit_flags = edit_filter::number_style | edit_filter::number_point;


// A hot-spot field as typed: "%d" of at most 255 characters.
bool typed_pixel(const std::u16string& text, int limit, int& value) {
  // The limit itself is allowed: with 32, "0" and "32" pass while "33" and "-1" fail. On failure
  // value keeps what it had.
  int v = 0;
  if (!kwin::ScanInt(text.substr(0, 255), v) || v < 0 || v > limit) return false;
  value = v;
  return true;
}

}  // namespace

// Both dialog constructors call this, and call_once makes the repeats harmless. The address of the
// static module identifies the resources, so it has to stay valid for the life of the program; its
// value is not used.
void register_mark_dialogs() {
  static std::once_flag once;
  static const char module = 0;
  std::call_once(once, [] {
    stdmarks_register_dialogs(&module);
    kwin::add_resource_module(&module);
  });
}

namespace {
mark_dialog_runner& runner() {
  // A local static is built on first use, so a runner can be set from another file's static
  // initialisation without depending on the order.
  static mark_dialog_runner r;
  return r;
}
}  // namespace

void SetMarkDialogRunner(mark_dialog_runner r) { runner() = std::move(r); }

// An installed runner replaces the modal loop entirely and its answer is passed on as the dialog
// result; without one the dialog runs modally.
std::intptr_t RunMarkDialog(CKeloDialog& dialog) {
  return runner() ? runner()(dialog) : std::intptr_t(dialog.DoModal(resources()));
}

// Scales the image to a square, copies it to top-down 32-bit BGRA rows and makes an icon of them.
// Null means the image was empty, could not be scaled or has a depth other than 24 or 32 bits. The
// caller owns the returned handle.
kwin::HICON IconOfImage(const image_buffer& image, int side) {
  if (image.empty() || image.width() <= 0 || image.height() == 0 || side <= 0) return nullptr;
  // A negative height marks an image stored top row first, so the sign is dropped for the size and
  // read again below for the row order.
  const int h = image.height() < 0 ? -image.height() : image.height();
  const image_buffer scaled =
      image.width() == side && h == side ? image : image.resize_image(unsigned(side), unsigned(side));
  // Checked on the scaled copy, since that is the buffer whose pixels are read.
  const int bits = scaled.bit_count();
  if (scaled.empty() || (bits != 24 && bits != 32) || scaled.width() != side) return nullptr;
  const std::int64_t stride = scaled.scanline_bytes();
  const bool top_down = scaled.height() < 0;
  const unsigned char* pixels = scaled.pixels();
  std::vector<std::uint8_t> rows(std::size_t(side) * std::size_t(side) * 4);
  for (int y = 0; y < side; ++y) {
    // Output rows run from the top. For a bottom-up image of side 32, y = 0 reads stored row 31
    // and y = 31 reads row 0. The stride comes from the image because its rows may be padded.
    const unsigned char* src = pixels + stride * (top_down ? y : side - 1 - y);
    std::uint8_t* dst = rows.data() + std::size_t(y) * std::size_t(side) * 4;
    for (int x = 0; x < side; ++x, dst += 4) {
      const unsigned char* p = src + x * (bits / 8);
      // Pixels of 24 bits carry no alpha and become fully opaque.
      dst[0] = p[0], dst[1] = p[1], dst[2] = p[2], dst[3] = bits == 32 ? p[3] : 255;
    }
  }
  return kwin::CreateIconFromBGRA(side, side, rows.data(), std::int64_t(side) * 4);
}

// --- The icon button base.

CKmlIconButtonDialog::CKmlIconButtonDialog(const intrusive_ptr<KML::Kml>& kml, const pathname& iconFolder,
                                           unsigned templateId, wxWindow* parent)
    : CKeloDialog(templateId, parent, false), m_kml(kml), m_iconFolder(PrepareIconFolder(iconFolder)) {
  register_mark_dialogs();
}

CKmlIconButtonDialog::~CKmlIconButtonDialog() = default;

bool CKmlIconButtonDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // Without an icon neither the image nor the hot-spot fields are filled.
  if (!HasIcon()) return true;
  LoadIcon();
  ShowIcon();
  return true;
}

// Reads the image behind m_href and works out its size and the hot spot in pixels. Both are zeroed
// first, so a missing document or unreadable image leaves a size of 0 by 0 and no values from the
// previous icon. ShowIcon and the range checks depend on these members, so this has to run before
// them.
void CKmlIconButtonDialog::LoadIcon() {
  m_iconSize = {0, 0};
  m_hotSpotPixels = {0, 0};
  image_buffer image;
  if (m_kml) image = m_kml->load_image(m_href);
  kwin::HICON icon = nullptr;
  if (!image.empty() && image.width() > 0 && image.height() != 0) {
    const int w = image.width(), h = image.height() < 0 ? -image.height() : image.height();
    m_iconSize = {w, h};
    m_hotSpotPixels = {KML::IconStyle::calc_pixel_hotspot(m_hotSpot.x, m_hotSpot.xunits, w),
                       KML::IconStyle::calc_pixel_hotspot(m_hotSpot.y, m_hotSpot.yunits, h)};
    icon = IconOfImage(image);
  }
  // The button receives the icon if it has a window; otherwise the handle is destroyed here, or it
  // would leak. A null icon is passed on too, so that the button does not keep showing the old
  // image.
  if (m_iconButton.GetSafeHwnd()) {
    m_iconButton.SetIcon(icon, 32);
    m_iconButton.SetHotSpot(m_iconSize, m_hotSpotPixels);
  } else if (icon) {
    kwin::DestroyIcon(icon);
  }
}

void CKmlIconButtonDialog::ShowIcon() {
  SetDlgItemText(control::edtHotspotX, u16(FormatCString(u"%d", m_hotSpotPixels.x)));
  SetDlgItemText(control::edtHotspotY, u16(FormatCString(u"%d", m_hotSpotPixels.y)));
  // The range includes the size itself, matching the checks in DoDataExchange: an icon 32 wide
  // accepts 0 to 32.
  m_spinX.SetRange32(0, m_iconSize.cx);
  m_spinY.SetRange32(0, m_iconSize.cy);
}

void CKmlIconButtonDialog::DoDataExchange(CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (dx->m_pDlgWnd) {
    // The exchange runs both when filling the dialog and when saving it, so the handle checks keep
    // a control from being attached twice.
    if (!m_iconButton.GetSafeHwnd()) m_iconButton.SubclassDlgItem(control::btnIcon, *dx->m_pDlgWnd);
    if (!m_spinX.GetSafeHwnd() && m_spinX.SubclassDlgItem(control::spnHotspotX, *dx->m_pDlgWnd))
      m_spinX.SetBuddy(GetDlgItem(control::edtHotspotX));
    if (!m_spinY.GetSafeHwnd() && m_spinY.SubclassDlgItem(control::spnHotspotY, *dx->m_pDlgWnd))
      m_spinY.SetBuddy(GetDlgItem(control::edtHotspotY));
  }
  // Filling the fields is left to ShowIcon. Without an icon the hot spot is not read back and
  // m_hotSpot stays as it was.
  if (!dx->m_bSaveAndValidate || !HasIcon()) return;
  int x = 0, y = 0;
  kwin::DDX_Text(dx, control::edtHotspotX, x);
  kwin::DDV_MinMaxInt(dx, x, 0, m_iconSize.cx);
  kwin::DDX_Text(dx, control::edtHotspotY, y);
  kwin::DDV_MinMaxInt(dx, y, 0, m_iconSize.cy);
  // The hot spot is in pixels from here on, whatever units it was loaded with.
  m_hotSpot = {double(x), double(y), KML::units_pixels, KML::units_pixels};
}

bool CKmlIconButtonDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::btnIcon && code == kwin::BN_CLICKED) {
    ChooseIcon();
    return true;
  }
  // Moves the hot spot on the button while the user types. Text that is no number or lies outside
  // the icon is ignored, so a half-typed value leaves the marker where it was; the strict check
  // waits for the save.
  if ((id == control::edtHotspotX || id == control::edtHotspotY) && code == kwin::EN_CHANGE) {
    const bool isX = id == control::edtHotspotX;
    int v = 0;
    if (typed_pixel(GetDlgItemText(int(id)), isX ? m_iconSize.cx : m_iconSize.cy, v)) {
      if (isX)
        m_iconButton.SetHotSpotX(m_iconSize.cx, v);
      else
        m_iconButton.SetHotSpotY(m_iconSize.cy, v);
    }
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CKmlIconButtonDialog::ChooseIcon() {
  CKmlIconDialog dialog(m_kml, m_iconFolder, GetWxWindow());
  dialog.m_href = pathname(m_href);
  // The icon list goes through the runner as well, so a scripted session has to answer this nested
  // dialog too.
  if (RunMarkDialog(dialog) != kwin::IDOK) return;
  TakeIcon(dialog.m_href.string());
}

// A different icon resets the hot spot to the one known for that href, or to the centre if there
// is none, because the old position belonged to the old image. Choosing the same icon again keeps
// a hot spot the user has set. The image is reloaded in both cases, and the fields are refreshed
// if the window exists.
void CKmlIconButtonDialog::TakeIcon(const CKeloString& href) {
  if (href != m_href) {
    m_href = href;
    if (!KML::IconStyle::init_hotspot(m_href.GetString(), m_hotSpot))
      m_hotSpot = {0.5, 0.5, KML::units_fraction, KML::units_fraction};
  }
  LoadIcon();
  if (GetSafeHwnd()) ShowIcon();
}

// --- The properties of a feature.

namespace {

// A name of blanks alone (the full-width one of Japanese input too) names
// nothing: it would show as an empty label.
bool names_something(const std::u16string& text) {
  return !CKeloString(text.c_str()).Trim(u" \t\n\v\f\r\u00a0\u3000").IsEmpty();
}

}  // namespace

CKmlAttributeDialog::CKmlAttributeDialog(const intrusive_ptr<KML::Kml>& kml, const pathname& iconFolder,
                                         wxWindow* parent)
    : CKmlIconButtonDialog(kml, iconFolder, IDD, parent) {}

bool CKmlAttributeDialog::OnInitDialog() {
  m_textScaleEdit.SetFlags(scale_edit_flags);
  m_iconScaleEdit.SetFlags(scale_edit_flags);
  m_textScaleEdit.SetDigitLength(3, 1);
  m_iconScaleEdit.SetDigitLength(3, 1);
  CKmlIconButtonDialog::OnInitDialog();
  UpdateOk();
  if (!m_hasIcon)
    for (unsigned id : icon_controls) kwin::EnableWindow(GetDlgItem(int(id)), false);
  if (m_fileList.SubclassDlgItem(control::lstEmbed, *this)) {
    m_fileList.SetExtendedStyle(m_fileList.GetExtendedStyle() | kwin::LVS_EX_INFOTIP | kwin::LVS_EX_FULLROWSELECT);
    InitListColumns(const_cast<resource_mgr&>(resources()), m_fileList, 1, true, 0, 0);
    // A report list shows no rows without a column, so one is made if InitListColumns left none.
    if (m_fileList.GetColumnCount() == 0) m_fileList.InsertColumn(0, u"", kwin::LVCFMT_LEFT, 300);
    for (const CKeloString& file : m_files) m_fileList.InsertItem(m_fileList.GetItemCount(), u16(file));
  }
  kwin::EnableWindow(GetDlgItem(control::btnDelete), m_fileList.GetSelectedCount() > 0);
  return true;
}

void CKmlAttributeDialog::DoDataExchange(CDataExchange* dx) {
  CKmlIconButtonDialog::DoDataExchange(dx);
  if (dx->m_pDlgWnd && !m_textScaleEdit.GetSafeHwnd()) {
    m_textScaleEdit.SubclassDlgItem(control::edtTextScale, *dx->m_pDlgWnd);
    m_iconScaleEdit.SubclassDlgItem(control::edtIconScale, *dx->m_pDlgWnd);
  }
  // Name and description pass through local strings, so m_name, m_description and m_files are not
  // assigned until the name has been accepted. Scales and colours are exchanged with their members
  // directly.
  std::u16string name = u16(m_name), description = u16(m_description);
  kwin::DDX_Text(dx, control::edtName, name);
  kwin::DDX_Text(dx, control::edtDescription, description);
  DDX_Text(dx, control::edtTextScale, m_textScale, 1);
  kwin::DDV_MinMaxDouble(dx, m_textScale, 0, 100);
  DDX_Text(dx, control::edtIconScale, m_iconScale, 1);
  kwin::DDV_MinMaxDouble(dx, m_iconScale, 0, 100);
  DDX_Control(dx, control::btnTextColor, m_textColorPicker, m_textColor);
  DDX_Control(dx, control::btnIconColor, m_iconColorPicker, m_iconColor);
  if (!dx->m_bSaveAndValidate) return;
  // Repeats the test behind the OK button, so that a save which does not come from that button is
  // checked too.
  if (!names_something(name)) {
    dx->PrepareEditCtrl(control::edtName);
    KeloMessageBox(resources().getString(text::noName).GetString(), MB_ICONEXCLAMATION | MB_OK);
    dx->Fail();
  }
  m_name = CKeloString(name.c_str());
  m_description = CKeloString(description.c_str());
  m_files = ListedFiles();
}

// The list control holds the current files while the dialog is open; m_files catches up when the
// dialog is saved.
std::vector<CKeloString> CKmlAttributeDialog::ListedFiles() const {
  std::vector<CKeloString> files;
  for (int i = 0; i < m_fileList.GetItemCount(); ++i) files.emplace_back(m_fileList.GetItemText(i).c_str());
  return files;
}

// Paths are compared without regard to case, so A.TXT is not added beside a.txt. As new rows go in
// at once, duplicates within the given files are caught as well.
void CKmlAttributeDialog::AddFiles(const std::vector<pathname>& files) {
  for (const pathname& file : files) {
    const CKeloString path = file.string();
    bool listed = false;
    for (int i = 0; i < m_fileList.GetItemCount() && !listed; ++i)
      listed = CKeloString(m_fileList.GetItemText(i).c_str()).CompareNoCase(path) == 0;
    if (!listed) m_fileList.InsertItem(m_fileList.GetItemCount(), u16(path));
  }
}

void CKmlAttributeDialog::DeleteSelectedFiles() {
  // Runs from the end because deleting a row moves the later ones up: with rows 1 and 3 selected,
  // deleting 1 first would turn 3 into 2.
  for (int i = m_fileList.GetItemCount() - 1; i >= 0; --i)
    if (m_fileList.GetItemState(i, kwin::LVIS_SELECTED)) m_fileList.DeleteItem(i);
  DeferButtonUpdate();
}

bool CKmlAttributeDialog::OnCommand(kwin::WPARAM wParam, kwin::LPARAM lParam) {
  const unsigned id = kwin::LOWORD(wParam), code = kwin::HIWORD(wParam);
  if (id == control::edtName && code == kwin::EN_CHANGE) {
    UpdateOk();
    return true;
  }
  if (id == control::btnAdd && code == kwin::BN_CLICKED) {
    CKeloFileDialog open(1, nullptr, nullptr, resources().getString(text::filterAllFiles).GetString(),
                         CKeloFileDialog::default_open_flags | kwin::OFN_ALLOWMULTISELECT);
    // The chooser allows several files at once, so the result is a list even for one file.
    std::vector<pathname> files;
    if (open.DoModal() == kwin::IDOK && open.GetFiles(files)) AddFiles(files);
    return true;
  }
  if (id == control::btnDelete && code == kwin::BN_CLICKED) {
    DeleteSelectedFiles();
    return true;
  }
  return CKmlIconButtonDialog::OnCommand(wParam, lParam);
}

// Greys the OK button and shows the hint while the name is blank, and clears the hint once it is
// not. Runs at start and on each change of the name field.
void CKmlAttributeDialog::UpdateOk() {
  const bool named = names_something(GetDlgItemText(control::edtName));
  kwin::EnableWindow(GetDlgItem(kwin::IDOK), named);
  SetDialogHint(*this, control::stcMissing, named ? std::u16string() : u16(resources().getString(text::noName)));
}

// The list reports a change per item, so selecting many rows sends many notifications. The pending
// flag folds them into one update, which runs once the messages in progress are done and then sees
// the final selection. The flag is cleared first in the callback, so later changes can queue a new
// update.
void CKmlAttributeDialog::DeferButtonUpdate() {
  if (m_updatePending || !GetWxWindow()) return;
  m_updatePending = true;
  GetWxWindow()->CallAfter([this] {
    m_updatePending = false;
    kwin::EnableWindow(GetDlgItem(control::btnDelete), m_fileList.GetSelectedCount() > 0);
  });
}

kwin::LRESULT CKmlAttributeDialog::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const kwin::NMHDR*>(lParam);
    // The notification is observed here and still goes on to the base class.
    if (hdr->idFrom == control::lstEmbed && hdr->code == kwin::LVN_ITEMCHANGED) DeferButtonUpdate();
  }
  return CKmlIconButtonDialog::WindowProc(msg, wParam, lParam);
}

// --- The icon choice.

CKmlIconDialog::CKmlIconDialog(const intrusive_ptr<KML::Kml>& kml, const pathname& iconFolder, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_iconFolder(PrepareIconFolder(iconFolder)), m_kml(kml) {
  register_mark_dialogs();
}

CKmlIconDialog::~CKmlIconDialog() = default;

bool CKmlIconDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  // Starts from empty entries and images, so initialising the dialog again does not double the
  // list.
  m_entries.clear();
  m_images.DeleteImageList();
  m_images.Create(32, 32);
  if (!m_list.SubclassDlgItem(control::list, *this)) return true;
  m_list.SetImageList(&m_images, kwin::LVSIL_NORMAL);
  if (m_kml) {
    // The image the document gives for an empty href becomes the entry with an empty path, which
    // is labelled "(default)" below.
    if (kwin::HICON icon = IconOfImage(m_kml->load_image(CKeloString()))) {
      const int index = m_images.Add(icon);
      m_entries.push_back({pathname(), index, -1});
    }
  }
  if (!m_iconFolder.empty()) {
    wxBusyCursor wait;
    // The callback turns a file into an index in m_images, or -1 if it cannot be opened, read,
    // decoded or made into an icon.
    std::vector<icon_entry> found = ScanIconFolder(m_iconFolder, [this](const std::filesystem::path& file) {
      // One read of the whole file, not a character at a time.
      std::ifstream in(file, std::ios::binary | std::ios::ate);
      // Opening at the end makes tellg the file size; a file that did not open counts as 0 and is
      // dropped by the next test.
      const std::streamoff size = in ? std::streamoff(in.tellg()) : 0;
      if (size <= 0) return -1;
      std::vector<char> bytes(static_cast<std::size_t>(size));
      if (!in.seekg(0) || !in.read(bytes.data(), size)) return -1;
      image_buffer image;
      if (!image.load(bytes.data(), bytes.size(), size2i{32, 32}, 0)) return -1;
      kwin::HICON icon = IconOfImage(image);
      return icon ? m_images.Add(icon) : -1;
    });
    // Sorting has to come before the items are inserted, because they refer to entries by index.
    m_entries.insert(m_entries.end(), found.begin(), found.end());
    SortIconEntries(m_entries);
  }
  const kwin::RECT client = m_list.GetClientRect();
  // Leaves 20 pixels of the client width free but keeps at least 100: a width of 250 gives 230,
  // one of 90 gives 100.
  m_list.InsertColumn(0, u"", kwin::LVCFMT_LEFT, std::max(client.right - client.left - 20, 100));
  int selected = -1;
  // One update of the scroll bars for the whole list, not one per icon.
  m_list.SetRedraw(false);
  for (std::size_t i = 0; i < m_entries.size(); ++i) {
    const icon_entry& e = m_entries[i];
    kwin::LVITEM item;
    item.mask = kwin::LVIF_TEXT | kwin::LVIF_IMAGE | kwin::LVIF_PARAM;
    item.iItem = int(i);
    item.iImage = e.image;
    // The item carries its index into m_entries, and DoDataExchange uses that to find the href.
    // Reordering m_entries after this would make a selection return the wrong icon.
    item.lParam = kwin::LPARAM(i);
    const std::u16string text =
        e.href.empty() ? std::u16string(u"(default)") : u16(e.href.filename().string());
    item.pszText = text.c_str();
    m_list.InsertItem(item);
    // The first entry that matches the href set by the caller is preselected; without a match
    // nothing is, and OK stays disabled.
    if (selected < 0 && e.href == m_href) selected = int(i);
  }
  m_list.SetRedraw(true);
  if (selected >= 0) SelectItem(selected);
  kwin::EnableWindow(GetDlgItem(kwin::IDOK), SelectedItem() >= 0);
  return true;
}

int CKmlIconDialog::SelectedItem() const { return m_list.GetNextItem(-1, kwin::LVNI_SELECTED); }

// Clears the present selection before setting the new one, so a single item ends up selected, then
// scrolls it into view. The search resumes from the item just cleared, so it moves on through the
// list and ends.
void CKmlIconDialog::SelectItem(int item) {
  for (int i = m_list.GetNextItem(-1, kwin::LVNI_SELECTED); i >= 0; i = m_list.GetNextItem(i, kwin::LVNI_SELECTED))
    m_list.SetItemState(i, 0, kwin::LVIS_SELECTED);
  m_list.SetItemState(item, kwin::LVIS_SELECTED | kwin::LVIS_FOCUSED, kwin::LVIS_SELECTED | kwin::LVIS_FOCUSED);
  m_list.EnsureVisible(item, false);
}

void CKmlIconDialog::DoDataExchange(CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  if (!dx->m_bSaveAndValidate) return;
  const int item = SelectedItem();
  // No selection gives the largest index, so the one range check below covers both that and stale
  // item data.
  const std::uintptr_t index = item >= 0 ? m_list.GetItemData(item) : std::uintptr_t(-1);
  // The next line relies on Fail not returning, since the index would lie outside m_entries.
  if (index >= m_entries.size()) dx->Fail();
  m_href = m_entries[index].href;
}

// Works like its namesake in the properties dialog, here for the OK button: a change of selection
// deselects one item and selects another, and an update in between would see neither.
void CKmlIconDialog::DeferButtonUpdate() {
  if (m_updatePending || !GetWxWindow()) return;
  m_updatePending = true;
  GetWxWindow()->CallAfter([this] {
    m_updatePending = false;
    kwin::EnableWindow(GetDlgItem(kwin::IDOK), SelectedItem() >= 0);
  });
}

kwin::LRESULT CKmlIconDialog::WindowProc(kwin::UINT msg, kwin::WPARAM wParam, kwin::LPARAM lParam) {
  if (msg == kwin::WM_NOTIFY && lParam) {
    const auto* hdr = reinterpret_cast<const kwin::NMHDR*>(lParam);
    if (hdr->idFrom == control::list && hdr->code == kwin::LVN_ITEMCHANGED) DeferButtonUpdate();
    // A double click confirms the choice. OnOK is put off until the notification has returned, so
    // the dialog does not close while its list is still handling the click.
    if (hdr->idFrom == control::list && hdr->code == kwin::NM_DBLCLK && GetWxWindow())
      GetWxWindow()->CallAfter([this] { OnOK(); });
  }
  return CKeloDialog::WindowProc(msg, wParam, lParam);
}

}  // namespace std_plugin
