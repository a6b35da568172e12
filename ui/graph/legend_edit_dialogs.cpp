/*
 * Runs two modal editors that hand their data over through public members: the caller fills them,
 * calls DoModal and reads them back when OK was chosen. OnInitDialog carries the members into the
 * controls, the command handlers keep dependent controls in step while the user works, and
 * DoDataExchange carries the controls back on saving. The pattern editor keeps the vectors behind
 * its lists, because a selected row number is turned into data through them. The item editor
 * centres on m_radio, which the radio buttons, the focus of the value box and the text colour all
 * follow. It has its input checked before it writes the members.
 */
#include "ui/graph/legend_edit_dialogs.h"

#include <wx/window.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/data_exchange.h"
#include "platform/ui/system_metrics.h"
#include "platform/ui/window_ops.h"
#include "ui/base/keloview_resources.h"

namespace Kelo {

using namespace kwin;

namespace {

constexpr UINT BM_SETCHECK = 0x00F1;

// Copies by explicit length, so the result does not depend on where a terminator stands.
std::u16string legend_u16(const CKeloString& s) { return std::u16string(s.GetString(), size_t(s.GetLength())); }

// A control the dialog does not have is skipped, so callers need no check of their own.
void show(const CWnd& dialog, unsigned id, bool on) {
  if (wxWindow* w = window_of(dialog.GetDlgItem(int(id)))) w->Show(on);
}

void enable(const CWnd& dialog, unsigned id, bool on) {
  if (const HWND h = dialog.GetDlgItem(int(id))) kwin::EnableWindow(h, on);
}

// Rows are added in vector order because selected_data and DoDataExchange use the row number as an
// index into the same vector. A list that sorted its rows would break that link.
void fill_box(CComboBox& box, const std::vector<legend_choice>& choices) {
  for (const legend_choice& c : choices) box.AddString(legend_u16(c.text));
}

}  // namespace

// ---- pattern editor -----------------------------------------------------------------------

CKeloLegendPatternEditDialog::CKeloLegendPatternEditDialog(const legend_field_names& fields, std::uint32_t kinds,
                                                           wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_fieldNames(fields), m_kinds(kinds) {}

std::intptr_t CKeloLegendPatternEditDialog::DoModal() {
  return std::intptr_t(CKeloDialog::DoModal(&keloview_resources()));
}

// No selection (a negative row) and a row past the vector both give 0. That is also the data of a
// real entry, so a caller that must tell them apart has to check for an empty list too, as
// show_interpolation does.
int CKeloLegendPatternEditDialog::selected_data(const CComboBox& box, const std::vector<legend_choice>& choices) const {
  const int i = box.GetCurSel();
  return i >= 0 && size_t(i) < choices.size() ? choices[size_t(i)].data : 0;
}

// The order matters: the base class initialises first, the boxes are attached to their controls,
// then the lists are filled and rows selected, and last the interpolation controls are set from
// those selections.
bool CKeloLegendPatternEditDialog::OnInitDialog() {
  CKeloDialog::OnInitDialog();
  m_styleBox.SubclassDlgItem(IDC_STYLE, *this);
  m_boundaryBox.SubclassDlgItem(IDC_BOUNDARY, *this);
  m_fieldBox.SubclassDlgItem(IDC_FIELD, *this);
  m_interpBox.SubclassDlgItem(IDC_INTERP, *this);
  for (unsigned id : {unsigned(IDC_NAME), unsigned(IDC_UNIT)}) {
    CEdit edit;
    // The CEdit is a short-lived wrapper, used here just to pass the length limit to the control.
    edit.UseHandle(GetDlgItem(int(id)));
    edit.LimitText(text_limit);
  }
  SetDlgItemText(IDC_NAME, legend_u16(m_name));
  SetDlgItemText(IDC_UNIT, legend_u16(m_unit));

  m_styles = legend_kind_choices(m_kinds);
  fill_box(m_styleBox, m_styles);
  // When editing, the row is looked up by the pattern's present kind; a new pattern starts on the
  // first row. The two lists below follow the same scheme.
  m_styleBox.SetCurSel(m_editing ? legend_choice_index(m_styles, int(m_style)) : 0);

  m_boundaries = legend_boundary_choices(m_editing, m_valueType);
  fill_box(m_boundaryBox, m_boundaries);
  m_boundaryBox.SetCurSel(m_editing ? legend_choice_index(m_boundaries, int(m_boundary)) : 0);

  m_fields = legend_field_choices(m_fieldNames, m_editing, m_valueType);
  fill_box(m_fieldBox, m_fields);
  // The field is looked up by name, not by type, since several fields can share one value type.
  m_fieldBox.SetCurSel(m_editing ? legend_choice_index(m_fields, m_fieldName) : 0);

  const resource_mgr& t = keloview_resources();
  // The order of these two rows is fixed: row 0 means interpolated and row 1 not, and
  // DoDataExchange reads the choice back by row number.
  m_interpBox.AddString(legend_u16(t.getString(keloview_text::legendInterpolated)));
  m_interpBox.AddString(legend_u16(t.getString(keloview_text::legendNotInterpolated)));
  // Asked of the boxes rather than of the members, so it must come after the three selections
  // above. For a new pattern the boxes stand on their first rows, whatever m_style and m_boundary
  // hold.
  const bool applies = legend_interpolation_applies(KeloLegendType(selected_data(m_styleBox, m_styles)),
                                                    KeloLegendValueType(selected_data(m_fieldBox, m_fields)),
                                                    KeloLegendBoundary(selected_data(m_boundaryBox, m_boundaries)));
  // Row 1 needs both conditions: with applies true and m_interpolation false the result is 1, and
  // in the other cases it is 0.
  m_interpBox.SetCurSel(applies && !m_interpolation ? 1 : 0);
  enable(*this, IDC_INTERP, applies);
  enable(*this, IDC_INTERP_LABEL, applies);
  show_interpolation();
  return true;
}

void CKeloLegendPatternEditDialog::show_interpolation() {
  // Kind 0 is colour. The test for an empty list is needed because selected_data also gives 0 when
  // there is nothing to select.
  const bool colour = selected_data(m_styleBox, m_styles) == 0 && !m_styles.empty();
  show(*this, IDC_INTERP, colour);
  show(*this, IDC_INTERP_LABEL, colour);
}

void CKeloLegendPatternEditDialog::OnCbnSelchangeStyle() { show_interpolation(); }

void CKeloLegendPatternEditDialog::OnCbnSelchangeBoundaryOrField() {
  const auto type = KeloLegendValueType(selected_data(m_fieldBox, m_fields));
  // A text field has no ranges.
  if (selected_data(m_boundaryBox, m_boundaries) != 0 && legend_is_text_type(type)) m_boundaryBox.SetCurSel(0);
  // The boundary is read again because the step before may just have set it back to the first row.
  const bool on = selected_data(m_boundaryBox, m_boundaries) != 0;
  enable(*this, IDC_INTERP, on);
  enable(*this, IDC_INTERP_LABEL, on);
  if (on) m_interpBox.SetCurSel(m_interpolation ? 0 : 1);
}

// The low word of wParam is the control and the high word the notification code. Boundary and
// field share one handler since each can change whether interpolation applies. Other commands go
// on to the base class.
bool CKeloLegendPatternEditDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const unsigned id = LOWORD(wParam), code = HIWORD(wParam);
  if (code == CBN_SELCHANGE && id == IDC_STYLE) {
    OnCbnSelchangeStyle();
    return true;
  }
  if (code == CBN_SELCHANGE && (id == IDC_BOUNDARY || id == IDC_FIELD)) {
    OnCbnSelchangeBoundaryOrField();
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CKeloLegendPatternEditDialog::DoDataExchange(CDataExchange* dx) {
  // Loading is done by OnInitDialog, so just the saving direction has work here.
  if (!dx || !dx->m_bSaveAndValidate) return;
  // Any name is taken as typed, an empty or repeated one too.
  m_name = CKeloString(GetDlgItemText(IDC_NAME).c_str());
  m_unit = CKeloString(GetDlgItemText(IDC_UNIT).c_str());
  m_style = KeloLegendType(selected_data(m_styleBox, m_styles));
  m_boundary = KeloLegendBoundary(selected_data(m_boundaryBox, m_boundaries));
  const int field = m_fieldBox.GetCurSel();
  // Type and name come from the same row, so they stay a matching pair. Without a valid row both
  // keep the values the caller gave.
  if (field >= 0 && size_t(field) < m_fields.size()) {
    m_valueType = KeloLegendValueType(m_fields[size_t(field)].data);
    m_fieldName = m_fields[size_t(field)].text;
  }
  m_interpolation = m_interpBox.GetCurSel() == 0;
}

// ---- item editor ---------------------------------------------------------------------------

CKeloLegendItemEditDialog::CKeloLegendItemEditDialog(KeloLegendType kind, const legend_pattern_ptr& pattern,
                                                     std::uint32_t operations, wxWindow* parent)
    : CKeloDialog(IDD, parent, false), m_kind(kind), m_pattern(pattern), m_operations(operations) {}

std::intptr_t CKeloLegendItemEditDialog::DoModal() {
  return std::intptr_t(CKeloDialog::DoModal(&keloview_resources()));
}

LRESULT CKeloLegendItemEditDialog::value_edit_ctrl::WindowProc(UINT msg, WPARAM wParam, LPARAM lParam) {
  // The base class handles the message first, so the control has finished its own focus work
  // before the owner switches the radio button.
  const LRESULT r = CKeloEditCtrl::WindowProc(msg, wParam, lParam);
  if (msg == WM_SETFOCUS) m_owner.OnEnSetfocusValue();
  return r;
}

// Attaches the controls, shows those that suit the kind of pattern, sets the input filter for the
// value type and then selects the radio button. The focus step depends on m_radio and comes after
// set_radio.
bool CKeloLegendItemEditDialog::OnInitDialog() {
  m_linePicker.set_linestyle(m_line);
  m_fillPicker.set_fillstyle(m_fill);
  CKeloDialog::OnInitDialog();
  m_valueEdit.SubclassDlgItem(IDC_VALUE, *this);
  m_colorPicker.SubclassDlgItem(IDC_COLOR, *this);
  m_linePicker.SubclassDlgItem(IDC_LINE, *this);
  m_fillPicker.SubclassDlgItem(IDC_FILL, *this);
  m_colorPicker.set_color(m_color);
  m_linePicker.set_linestyle(m_line);
  m_fillPicker.set_fillstyle(m_fill);
  {
    CEdit text;
    text.UseHandle(GetDlgItem(IDC_TEXT));
    text.LimitText(text_limit);
  }
  SetDlgItemText(IDC_TEXT, legend_u16(m_text));

  const resource_mgr& t = keloview_resources();
  // Kind 0 shows the colour button, kind 1 the line button, and kind 2 the line and fill buttons.
  // The line label serves all three kinds, which is why its text is replaced below.
  show(*this, IDC_COLOR, m_kind == 0);
  show(*this, IDC_LINE, m_kind != 0);
  show(*this, IDC_FILL, m_kind == 2);
  show(*this, IDC_FILL_LABEL, m_kind == 2);
  if (m_kind == 0) SetDlgItemText(IDC_LINE_LABEL, legend_u16(t.getString(keloview_text::legendStyleColor)));
  if (m_kind == 1) SetDlgItemText(IDC_LINE_LABEL, legend_u16(t.getString(keloview_text::legendLineStyleLabel)));
  if (m_kind == 2) {
    SetDlgItemText(IDC_LINE_LABEL, legend_u16(t.getString(keloview_text::legendOutlineLabel)));
    SetDlgItemText(IDC_FILL_LABEL, legend_u16(t.getString(keloview_text::legendFillLabel)));
  }

  // Without a pattern the type is none, which leads to the default case of the switch.
  const KeloLegendValueType type = m_pattern ? m_pattern->get_value_type() : legend_value_none;
  const bool text_type = legend_is_text_type(type);
  // A text value cannot be infinite, so its two infinity buttons are switched off.
  enable(*this, IDC_PLUS_INF, !text_type);
  enable(*this, IDC_MINUS_INF, !text_type);
  constexpr std::uint32_t number = edit_filter::number_style, sign = edit_filter::number_sign,
                          point = edit_filter::number_point, exponent = edit_filter::number_exponent;
  switch (type) {
    case legend_value_uint8:
    case legend_value_uint16:
    case legend_value_uint32:
    case legend_value_uint64:
      // The filter limits characters and length, not the range: 300 can be typed for an 8-bit type
      // and is left to the check on OK.
      m_valueEdit.SetFlags(number);
      m_valueEdit.LimitText(9);
      break;
    case legend_value_int8:
    case legend_value_int16:
    case legend_value_int32:
    case legend_value_int64:
      m_valueEdit.SetFlags(number | sign);
      // The sign uses one of the nine places, so -12345678 is the longest negative entry.
      m_valueEdit.LimitText(9);
      break;
    case legend_value_float:
    case legend_value_double:
      m_valueEdit.SetFlags(number | sign | point | exponent);
      // Thirteen characters hold, for example, -1.234567e-10 exactly.
      m_valueEdit.LimitText(13);
      break;
    case legend_value_char: m_valueEdit.LimitText(1); break;
    default: m_valueEdit.LimitText(text_limit); break;
  }
  // DoDataExchange shows the same prompt when it refuses a value of the wrong form.
  m_valueEdit.SetTakes(legend_value_prompt(type));
  SetDlgItemText(IDC_VALUE, legend_u16(m_value));
  set_radio(m_radio);
  // With an infinity selected the focus must go to its button. If the value box received it,
  // OnEnSetfocusValue would switch the item back to a plain value as soon as the dialog opened.
  if (m_radio != 1)
    if (wxWindow* w = window_of(GetDlgItem(int(m_radio == 0 ? IDC_PLUS_INF : IDC_MINUS_INF)))) w->SetFocus();
  // Without the right to edit values these four controls are off, while the legend text and the
  // style can still be changed.
  if (!(m_operations & legend_op_edit_item_value))
    for (unsigned id : {unsigned(IDC_PLUS_INF), unsigned(IDC_VALUE_RADIO), unsigned(IDC_MINUS_INF),
                        unsigned(IDC_VALUE)})
      enable(*this, id, false);
  // By the dialog convention, false says that the focus has already been placed, here on an
  // infinity button; true leaves it to the default.
  return m_radio == 1;
}

// Sends a check state to all three buttons, so selecting one clears the others. Index 2, for
// example, sends 0, 0 and 1. The value text is recoloured last because its colour depends on
// m_radio.
void CKeloLegendItemEditDialog::set_radio(int index) {
  m_radio = index;
  static const unsigned ids[3] = {IDC_PLUS_INF, IDC_VALUE_RADIO, IDC_MINUS_INF};
  for (int i = 0; i < 3; ++i)
    if (const HWND h = GetDlgItem(int(ids[i]))) kwin::SendMessage(h, BM_SETCHECK, i == index ? 1 : 0, 0);
  colour_value_text();
}

// With an infinity selected the value is greyed by colour alone. The box stays enabled, so that
// clicking into it can still bring the focus that selects the value button.
void CKeloLegendItemEditDialog::colour_value_text() {
  if (wxWindow* w = window_of(GetDlgItem(IDC_VALUE))) {
    const COLORREF c = GetSysColor(m_radio == 1 ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT);
    w->SetForegroundColour(wxColour(GetRValue(c), GetGValue(c), GetBValue(c)));
    w->Refresh();
  }
}

// The user's click has reached the button itself, so just the stored index and the text colour
// follow; no check states are sent.
void CKeloLegendItemEditDialog::OnBnClickedRadio(int index) {
  m_radio = index;
  colour_value_text();
}

void CKeloLegendItemEditDialog::OnEnSetfocusValue() {
  // Entering the value box means the user wants a value, so the radio button follows. Without the
  // right to edit values the infinity stays selected.
  if (m_radio != 1 && (m_operations & legend_op_edit_item_value)) set_radio(1);
}

bool CKeloLegendItemEditDialog::OnCommand(WPARAM wParam, LPARAM lParam) {
  const unsigned id = LOWORD(wParam), code = HIWORD(wParam);
  // Code 0 is a button click. The ids are mapped to the indexes of m_radio: 0 plus infinity, 1
  // value, 2 minus infinity.
  if (code == 0 && (id == IDC_PLUS_INF || id == IDC_VALUE_RADIO || id == IDC_MINUS_INF)) {
    OnBnClickedRadio(id == IDC_PLUS_INF ? 0 : id == IDC_VALUE_RADIO ? 1 : 2);
    return true;
  }
  return CKeloDialog::OnCommand(wParam, lParam);
}

void CKeloLegendItemEditDialog::DoDataExchange(CDataExchange* dx) {
  if (!dx || !dx->m_bSaveAndValidate) return;
  // All that the check needs is gathered in one record first, so the members still hold their old
  // values while the input is judged.
  legend_item_input in;
  in.pattern = m_pattern.get();
  in.radio = m_radio;
  in.text = CKeloString(GetDlgItemText(IDC_VALUE).c_str());
  in.editing = m_editing;
  // The former value and class go along so that an edited item's own value can be told from a
  // repeat of another item's.
  in.previous_text = m_previousValue;
  in.previous_class = m_previousClass;
  if (const unsigned refused = legend_check_item(in)) {
    // A value that is none of the type's says which ones are.
    CKeloString prompt = keloview_resources().getString(refused);
    if (refused == keloview_text::legendItemValueInvalid && m_pattern) {
      const CKeloString takes = legend_value_prompt(m_pattern->get_value_type());
      // The prompt replaces the general message just when there is one; a type without a prompt
      // keeps the general text.
      if (!takes.IsEmpty()) prompt = takes;
    }
    KeloMessageBox(prompt.GetString(), MB_OK | MB_ICONEXCLAMATION);
    // The control is named before Fail, so that the failed exchange can lead the user back to the
    // value box.
    dx->PrepareEditCtrl(IDC_VALUE);
    dx->Fail();
  }
  m_value = in.text;
  m_text = CKeloString(GetDlgItemText(IDC_TEXT).c_str());
  m_line = m_linePicker.get_linestyle();
  m_fill = m_fillPicker.get_fillstyle();
  m_color = m_colorPicker.get_color4ub();
  // Outside RGBA mode the chosen colour is a COLORREF, which carries no alpha. Red, green and blue
  // are taken from it and the alpha read above is kept.
  if (!m_colorPicker.rgba_mode()) {
    const COLORREF c = m_colorPicker.get_color();
    m_color = {static_cast<unsigned char>(GetRValue(c)), static_cast<unsigned char>(GetGValue(c)),
               static_cast<unsigned char>(GetBValue(c)), m_color.alpha};
  }
}

}  // namespace Kelo
