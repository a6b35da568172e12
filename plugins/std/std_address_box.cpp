/*
 * Builds a small modal dialog on the stack and returns when the user closes it. A warning icon
 * stands beside the wrapped message and the address field, with the OK button below.
 */
#include "plugins/std/std_address_box.h"

#include <wx/app.h>
#include <wx/artprov.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/sizer.h>
#include <wx/statbmp.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "platform/ui/wx_text.h"

namespace std_plugin {

void ShowAddressBox(const CKeloString& text, const CKeloString& address, wxWindow* parent) {
  if (!parent && wxTheApp) parent = wxTheApp->GetTopWindow();
  // The controls are children of the box and go with it when the function returns; the sizers
  // belong to it once SetSizerAndFit has run.
  wxDialog box(parent, wxID_ANY, wxTheApp ? wxTheApp->GetAppDisplayName() : wxString());
  auto* top = new wxBoxSizer(wxHORIZONTAL);
  top->Add(new wxStaticBitmap(&box, wxID_ANY, wxArtProvider::GetBitmap(wxART_WARNING, wxART_MESSAGE_BOX)), 0,
           wxALL, 12);
  auto* right = new wxBoxSizer(wxVERTICAL);
  auto* message = new wxStaticText(&box, wxID_ANY, kwin::to_wx_text(text.GetString()));
  // Wrapped before the fit below, so that the box is measured with the message's final height.
  message->Wrap(box.FromDIP(420));
  right->Add(message, 0, wxBOTTOM, 8);
  // Wide enough for a usual map address; a longer one scrolls in the field.
  auto* field = new wxTextCtrl(&box, wxID_ANY, kwin::to_wx_text(address.GetString()), wxDefaultPosition,
                               wxSize(box.FromDIP(420), -1), wxTE_READONLY);
  right->Add(field, 0, wxEXPAND);
  top->Add(right, 1, wxTOP | wxRIGHT | wxBOTTOM, 12);
  auto* all = new wxBoxSizer(wxVERTICAL);
  all->Add(top, 1, wxEXPAND);
  all->Add(box.CreateStdDialogButtonSizer(wxOK), 0, wxEXPAND | wxLEFT | wxRIGHT | wxBOTTOM, 12);
  box.SetSizerAndFit(all);
  // Centred after the fit, because the position depends on the final size.
  box.CentreOnParent();
  field->SetFocus();
  field->SelectAll();
  box.ShowModal();
}

}  // namespace std_plugin
