/*
 * Asks for one or more numbers in a modal dialog and checks their texts. The constructor reads the
 * description into edit boxes, texts and control ids; DoModal then picks the template, and
 * OnInitDialog clones, labels and stacks the rows unless a custom template supplies them. While
 * the user types, OnCommand copies the changed text into m_values and schedules UpdateUIState,
 * which validates the texts and sets the OK button. A saving DoDataExchange validates once more as
 * final, and the texts stay in m_values for the getters.
 */
#include "ui/property/numeric_input_dialog.h"

#include <wx/window.h>

#include <algorithm>
#include <cmath>

#include "kernel/foundation/parse.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/dialog_template.h"
#include "platform/ui/exceptions.h"
#include "platform/ui/resource_modules.h"
#include "platform/ui/window_ops.h"
#include "platform/ui/window_pos.h"
#include "ui/base/keloview_resources.h"
#include "ui/controls/dialog_keys.h"

namespace Kelo {

using namespace kwin;

namespace {

std::u16string std16(const CKeloString& s) {
  return std::u16string(s.GetString(), static_cast<std::size_t>(s.GetLength()));
}

// The template's module searched first for the dialog's id while a modal
// run lasts; a module already found for it is left as it is.
class template_module_scope {
 public:
  // m_added records whether this scope did the adding, so the destructor takes out only what the
  // constructor put in, also when the modal run throws.
  template_module_scope(const void* module, unsigned id) : m_module(module) {
    if (module && find_resource_module(id, RT_DIALOG) != module) {
      add_resource_module(module);
      m_added = true;
    }
  }
  ~template_module_scope() {
    if (m_added) remove_resource_module(m_module);
  }
  template_module_scope(const template_module_scope&) = delete;
  template_module_scope& operator=(const template_module_scope&) = delete;

 private:
  const void* m_module;
  bool m_added = false;
};

}  // namespace

// ---- descriptions -------------------------------------------------------------

CKeloNumericInputDialog::CInputInfoAdapter::CInputInfoAdapter(unsigned count)
    : m_items(count), m_itemCount(count) {}

// Calls the one-item overload, which is virtual, so the range check of CInputRangeInfo takes part
// here too. values must hold at least count texts.
bool CKeloNumericInputDialog::CInputInfoAdapter::OnValidate(const CKeloString* values, unsigned count,
                                                             bool final) const {
  for (unsigned i = 0; i < count; ++i)
    if (!OnValidate(i, values[i], final)) return false;
  return true;
}

// Explicit flags win; otherwise they follow from the item's kind. A signed real with precision 2
// gives 0x10060000 | 0x10000 = 0x10070000, an unsigned integer 0x10000000. An index past the items
// throws from at().
std::uint32_t CKeloNumericInputDialog::CInputInfoAdapter::GetEditFlags(unsigned index) const {
  const Item& item = m_items.at(index);
  if (item.editFlags != kFlagsDerived) return item.editFlags;
  std::uint32_t flags = kNumberFlags;
  if (!item.isInteger && item.precision >= 1) flags = kRealNumberFlags;
  if (item.isSigned) flags |= kSignFlag;
  return flags;
}

bool CKeloNumericInputDialog::CInputInfoAdapter::OnValidate(unsigned index, const CKeloString& value,
                                                             bool) const {
  if (index >= m_items.size()) return false;
  const Item& item = m_items[index];
  const char16_t* text = value.GetString();
  if (item.isInteger) {
    if (item.isSigned) {
      int v;
      return parse_number(text, v);
    }
    unsigned v;
    return parse_number(text, v);
  }
  double v;
  if (!parse_number(text, v)) return false;
  // A negative number can parse as a double, so an unsigned real needs this extra test.
  return item.isSigned || !(v < 0);
}

CKeloNumericInputDialog::CInputIntInfo::CInputIntInfo(int value, int minimum, int maximum)
    : CInputRangeInfo<int>(minimum, maximum) {
  m_items[0].initial.Format(u"%d", value);
}

CKeloNumericInputDialog::CInputUIntInfo::CInputUIntInfo(unsigned value, unsigned minimum, unsigned maximum)
    : CInputRangeInfo<unsigned int>(minimum, maximum) {
  m_items[0].initial.Format(u"%u", value);
  m_items[0].isSigned = false;
}

CKeloNumericInputDialog::CInputDoubleInfo::CInputDoubleInfo(double value, double minimum, double maximum,
                                                            int precision)
    : CInputRangeInfo<double>(minimum, maximum) {
  Item& item = m_items[0];
  // Precision 0 means no fixed number of decimals: 2.5 is shown as 2.5, while precision 2 shows
  // 2.50.
  if (precision != 0)
    item.initial.Format(u"%.*f", precision, value);
  else
    item.initial.Format(u"%.*g", 15, value);
  item.isInteger = false;
  item.precision = precision;
}

// ---- the dialog ---------------------------------------------------------------

CKeloNumericInputDialog::CKeloNumericInputDialog(IInputInfo& info, ICustomTemplateInfo* custom, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_info(info), m_custom(custom), m_count(info.ItemCount()),
      m_previewId(IDC_PREVIEW) {
  m_edits.reserve(m_count);
  m_values.resize(m_count);
  m_ids.resize(m_count);
  for (unsigned i = 0; i < m_count; ++i) {
    auto edit = std::make_unique<CKeloEditCtrl>();
    edit->SetFlags(info.GetEditFlags(i));
    edit->SetDigitLength(std::max(info.MaxLength(i), 0), std::max(info.Precision(i), 0));
    m_edits.push_back(std::move(edit));
    m_values[i] = info.InitialValue(i);
    // Row 0 uses the template's own ids; the clones count on in threes, 3117 to 3119 for row 1 and
    // 3120 to 3122 for row 2.
    m_ids[i] = i == 0 ? std::array<unsigned, 3>{IDC_LABEL0, IDC_EDIT0, IDC_UNIT0}
                      : std::array<unsigned, 3>{3114 + 3 * i, 3115 + 3 * i, 3116 + 3 * i};
  }
  if (m_custom) {
    for (unsigned i = 0; i < m_count; ++i) m_ids[i][1] = m_custom->EditCtrlId(i);
    m_previewId = m_custom->PreviewCtrlId();
  }
}

CKeloNumericInputDialog::~CKeloNumericInputDialog() = default;

std::intptr_t CKeloNumericInputDialog::DoModal() {
  if (m_custom) {
    const CResourceId t = m_custom->DialogTemplate();
    template_module_scope scope(t.instance, t.id);
    m_lpszTemplateName = t.id;
    return static_cast<std::intptr_t>(CKeloDialog::DoModal(m_custom->ResourceMgr()));
  }
  template_module_scope scope(keloview_module(), IDD);
  return static_cast<std::intptr_t>(CKeloDialog::DoModal(&keloview_resources()));
}

CKeloString CKeloNumericInputDialog::GetValue(unsigned index) const {
  return index < m_count ? m_values[index] : CKeloString();
}

bool CKeloNumericInputDialog::GetInt(unsigned index, int& out) const {
  return parse_number(GetValue(index).GetString(), out, 10);
}

bool CKeloNumericInputDialog::GetUInt(unsigned index, unsigned& out) const {
  return parse_number(GetValue(index).GetString(), out, 10);
}

bool CKeloNumericInputDialog::GetDouble(unsigned index, double& out) const {
  return parse_number(GetValue(index).GetString(), out, 10);
}

void CKeloNumericInputDialog::DoDataExchange(CDataExchange* dx) {
  CKeloDialog::DoDataExchange(dx);
  // Exchanges can run more than once, so the preview and the edit boxes are attached only if they
  // are not yet. A template may lack the preview, but a missing edit box throws.
  if (m_previewId && !m_preview && GetDlgItem(int(m_previewId))) m_preview.SubclassDlgItem(int(m_previewId), *this);
  for (unsigned i = 0; i < m_count; ++i) {
    const int id = int(EditId(i));
    CKeloEditCtrl& edit = *m_edits[i];
    if (!edit) {
      if (!GetDlgItem(id)) AfxThrowResourceException();
      edit.SubclassDlgItem(id, *this);
    }
    std::u16string text = std16(m_values[i]);
    DDX_Text(dx, id, text);
    m_values[i] = CKeloString(text.c_str());
  }
  // Fail aborts the exchange, so the dialog stays open when the final check refuses the texts.
  if (dx->m_bSaveAndValidate && !m_info.OnValidate(m_values.data(), m_count, true)) dx->Fail();
}

bool CKeloNumericInputDialog::OnInitDialog() {
  // The clones must exist before the base call, whose first data exchange attaches every edit box
  // and throws if one is missing.
  if (!m_custom) CreateControls();
  CKeloDialog::OnInitDialog();
  if (!m_custom || m_custom->OverrideCaption()) SetWindowText(std16(m_info.Caption()));
  if (m_custom) {
    m_custom->OnInitDialog(*this);
  } else {
    for (unsigned i = 0; i < m_count; ++i) {
      SetDlgItemText(int(LabelId(i)), std16(m_info.ItemLabel(i)));
      SetDlgItemText(int(UnitId(i)), std16(m_info.UnitLabel(i)));
    }
    Layout();
  }
  if (m_preview) {
    const bool enabled = m_info.IsPreviewEnabled();
    kwin::ShowWindow(m_preview.GetSafeHwnd(), enabled ? SW_SHOW : SW_HIDE);
    m_preview.SetCheck(enabled && m_info.InitialPreview() ? BST_CHECKED : BST_UNCHECKED);
  }
  // Sets OK for the initial texts and, if they are valid and the preview starts checked, already
  // calls OnValueChanged.
  UpdateUIState();
  return true;
}

void CKeloNumericInputDialog::CreateControls() {
  for (unsigned i = 1; i < m_count; ++i)
    for (int k = 0; k < 3; ++k) CloneControl(m_ids[0][k], m_ids[i][k]);
}

// Builds the new control from the source's template item and takes the font from the live source
// control. Title and rectangle are left empty because OnInitDialog sets the label texts and Layout
// the places afterwards.
void CKeloNumericInputDialog::CloneControl(unsigned source, unsigned id) {
  wxWindow* from = window_of(GetDlgItem(int(source)));
  const dialog_item* item = nullptr;
  for (const dialog_item& it : Template().items)
    if (it.id == source) item = &it;
  if (!from || !item) AfxThrowResourceException();
  dialog_item copy = *item;
  copy.id = id;
  copy.title = sz_or_ord();
  wxWindow* made = CreateControlWindow(GetWxWindow(), copy, RECT{0, 0, 0, 0});
  if (!made) AfxThrowResourceException();
  made->SetFont(from->GetFont());
}

RECT CKeloNumericInputDialog::ClientRectOf(unsigned id) const {
  wxWindow* w = window_of(GetDlgItem(int(id)));
  if (!w) AfxThrowResourceException();
  const wxRect r = w->GetRect();
  return RECT{r.x, r.y, r.x + r.width, r.y + r.height};
}

std::pair<int, int> CKeloNumericInputDialog::MoveVertically(unsigned id, int y) {
  const RECT r = ClientRectOf(id);
  SetWindowPos(GetDlgItem(int(id)), HWND_TOP, r.left, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
  return {y + r.height(), y - r.top};
}

// Each row lies one step below the one before. The step is the first edit box's bottom, so the gap
// between edit boxes equals the space above the first. With that box from 10 to 32 and the first
// label at 12, the next boxes lie at 42 to 64 and 74 to 96, and for three items y becomes 96 + 12
// = 108.
void CKeloNumericInputDialog::Layout() {
  wxWindow* dialog = GetWxWindow();
  const wxSize size = dialog->GetSize();
  const RECT first[3] = {ClientRectOf(m_ids[0][0]), ClientRectOf(m_ids[0][1]), ClientRectOf(m_ids[0][2])};
  const int step = first[1].bottom;
  const int margin = first[0].top;
  RECT previous[3] = {first[0], first[1], first[2]};
  wxWindow* after = window_of(GetDlgItem(int(m_ids[0][2])));
  for (unsigned i = 1; i < m_count; ++i)
    for (int k = 0; k < 3; ++k) {
      RECT r = previous[k];
      r.top += step;
      r.bottom += step;
      wxWindow* w = window_of(GetDlgItem(int(m_ids[i][k])));
      if (!w) AfxThrowResourceException();
      MoveWindow(GetDlgItem(int(m_ids[i][k])), r, false);
      // Chains the clones behind the first row's unit, so that Tab goes through them row by row.
      w->MoveAfterInTabOrder(after);
      after = w;
      previous[k] = r;
    }
  int y = previous[1].bottom + margin;
  if (m_info.IsPreviewEnabled() && m_preview) {
    const RECT box = ClientRectOf(m_previewId);
    MoveVertically(m_previewId, y);
    y += box.height() + margin;
  }
  if (!GetDlgItem(IDOK) || !GetDlgItem(IDCANCEL)) AfxThrowResourceException();
  // OK and Cancel go to the same y, and the dialog's height changes by the distance OK moved: from
  // 60 to 108 adds 48.
  const int moved = MoveVertically(IDOK, y).second;
  MoveVertically(IDCANCEL, y);
  dialog->SetSize(size.x, size.y + moved);
}

bool CKeloNumericInputDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const unsigned id = LOWORD(wParam);
  const unsigned code = HIWORD(wParam);
  if (m_previewId && id == m_previewId && code == 0) DelayUpdateUIState();
  if (code == EN_CHANGE)
    for (unsigned i = 0; i < m_count; ++i)
      if (id == EditId(i)) {
        // Stored before the custom handler runs, so GetValue already gives it the new text.
        m_values[i] = CKeloString(GetDlgItemText(int(id)).c_str());
        DelayUpdateUIState();
        break;
      }
  if (m_custom && m_custom->OnCommand(*this, wParam, lParam)) return true;
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CKeloNumericInputDialog::UpdateUIState() {
  const bool valid = m_info.OnValidate(m_values.data(), m_count, false);
  const HWND ok = GetDlgItem(IDOK);
  if (ok && kwin::IsWindowEnabled(ok) != valid) {
    // The focus has to leave OK before the button is disabled, or keystrokes would go to a window
    // that takes none.
    if (!valid && GetFocus() == ok) SetNextFocus(ok, HWND{}, false);
    kwin::EnableWindow(ok, valid);
  }
  // Invalid texts are not reported, so a preview keeps to the last valid ones.
  if (valid && m_preview && m_preview.GetCheck() == BST_CHECKED) m_info.OnValueChanged();
}

}  // namespace Kelo
