/*
 * Builds a settings page from its module's dialog template and links it to the sheet that hosts
 * it. The sheet first measures pages through GetPageSize, without windows, and later calls Create,
 * which loads the same template again. Both paths put the sheet's font into the template, so the
 * measured size fits the window made. While m_sheet is set, cancelling, status text and the
 * modified state are passed on to the sheet.
 */
#include "ui/framework/property_page.h"

#include <wx/window.h>

#include "kernel/foundation/binary_resource.h"
#include "platform/ui/dialog.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/window_class.h"
#include "ui/controls/kelo_dialog_template.h"
#include "ui/framework/module.h"
#include "ui/framework/property_sheet.h"

using namespace kwin;

namespace Kelo {

// A page follows the sheet's page area, which is sized for the largest page:
// its controls keep their places by the page's layout information.
CKeloPropertyPage::CKeloPropertyPage(CKeloModule* module) : CKeloDialog(true), m_module(module) {}

CKeloPropertyPage::~CKeloPropertyPage() = default;

// Null without a module; LoadPageTemplate then goes straight to the plain resource.
const resource_mgr* CKeloPropertyPage::GetResourceMgr() const {
  return m_module ? m_module->get_resource_mgr() : nullptr;
}

// Tries the rewritten template first and falls back to the plain resource if rewriting or parsing
// fails.
bool CKeloPropertyPage::LoadPageTemplate(dialog_template& t) const {
  const unsigned id = GetDialogTemplateId();
  const void* instance = m_module ? m_module->resource_handle() : nullptr;
  // Without a handle from the module, the dialog id itself decides which loaded module is used.
  if (!instance) instance = find_resource_module(id, RT_DIALOG);
  if (const resource_mgr* mgr = GetResourceMgr()) {
    CKeloDialogTemplate rewritten;
    if (rewritten.Load(*mgr, instance, id) &&
        parse_template(rewritten.Bytes().data(), rewritten.Bytes().size(), t, nullptr))
      return true;
  }
  const binary_resource plain(instance, id, RT_DIALOG);
  return plain && parse_template(plain.data(), static_cast<std::size_t>(plain.size()), t, nullptr);
}

bool CKeloPropertyPage::GetPageSize(dialog_template t, const std::u16string& face, std::uint16_t pointSize,
                                    SIZE& size) {
  if (!face.empty()) {
    t.style |= DS_SETFONT;
    dialog_font f = t.font.value_or(dialog_font{});
    f.face = face;
    f.point_size = pointSize;
    t.font = f;
  }
  const SIZE base = FontBaseUnits(TemplateFont(t));
  if (base.cx <= 0 || base.cy <= 0) return false;
  // Dialog units are quarters of the base width and eighths of the base height: 200 x 100 units
  // with a base of 6 x 13 give 300 x 162 pixels, rounded down.
  size = {t.cx * base.cx / 4, t.cy * base.cy / 8};
  return true;
}

bool CKeloPropertyPage::GetPageSize(const std::u16string& face, std::uint16_t pointSize, SIZE& size) const {
  dialog_template t;
  return LoadPageTemplate(t) && GetPageSize(std::move(t), face, pointSize, size);
}

bool CKeloPropertyPage::Create(CKeloPropertySheet* sheet) {
  dialog_template t;
  if (!sheet || !LoadPageTemplate(t)) return false;
  return Create(t, sheet);
}

bool CKeloPropertyPage::Create(const dialog_template& source, CKeloPropertySheet* sheet) {
  if (!sheet || !sheet->GetWxWindow()) return false;
  dialog_template t = source;
  // A page is a panel inside the sheet, whatever its template says.
  t.style = (t.style & ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | WS_VISIBLE)) | WS_CHILD;
  sheet->AdjustPageStyle(t);
  const std::vector<std::uint8_t> bytes = serialize_template(t);
  // Set before the window is made, so code that runs during creation can reach the sheet; taken
  // back on failure.
  m_sheet = sheet;
  if (!CreateIndirect(bytes.data(), bytes.size(), sheet->GetWxWindow())) {
    m_sheet = nullptr;
    return false;
  }
  // The sheet sizes the page to its page area: the page's layout keeps no
  // least size of its own.
  if (wxWindow* w = GetWxWindow()) w->SetMinSize(wxDefaultSize);
  // Changes reported while the window was being made do not count as the user's.
  m_modified = false;
  return true;
}

bool CKeloPropertyPage::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  SetWindowStyleBits(m_hWnd, GetStyle() & ~WS_THICKFRAME, GetExStyle());
  return false;
}

void CKeloPropertyPage::OnCancel() {
  if (m_sheet) m_sheet->OnCancel();
}

void CKeloPropertyPage::OnSetActive() {
  if (m_sheet) m_sheet->SetStatusText(CKeloString());
}

void CKeloPropertyPage::SetModified(bool modified) {
  // Stored before the sheet is told, because UpdateApplyButton asks the pages through IsModified.
  m_modified = modified;
  if (m_sheet && m_sheet->GetWxWindow()) m_sheet->UpdateApplyButton();
}

void CKeloPropertyPage::SetStatusText(const CKeloString& text) {
  if (m_sheet) m_sheet->SetStatusText(text);
}

}  // namespace Kelo
