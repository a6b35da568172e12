/*
 * Translates a style word into toolkit dialog flags, shows the dialog modally and maps the button
 * pressed back to the kernel's result codes.
 */
#include "platform/ui/message_box.h"

#include <wx/app.h>
#include <wx/msgdlg.h>
#include <wx/thread.h>

#include "kernel/foundation/message_box.h"
#include "platform/ui/phrase_joins.h"

namespace kwin {

int ToolkitMessageBox(const char16_t* text, unsigned style) {
  // Toolkit windows belong to the main thread, so a call from a worker thread takes the kernel's
  // path too.
  if (!wxTheApp || !wxIsMainThread()) return Kelo::default_message_box(text, style);
  wxString message;
  for (char16_t c : JoinPhrases(text ? std::u16string(text) : std::u16string())) message += wxUniChar(unsigned(c));
  long flags = 0;
  switch (style & Kelo::MB_TYPEMASK) {
    case Kelo::MB_OKCANCEL: flags = wxOK | wxCANCEL; break;
    case Kelo::MB_YESNOCANCEL: flags = wxYES_NO | wxCANCEL; break;
    case Kelo::MB_YESNO: flags = wxYES_NO; break;
    // A button type not listed above still gets one button to close the box with.
    default: flags = wxOK; break;
  }
  switch (style & Kelo::MB_ICONMASK) {
    case Kelo::MB_ICONERROR: flags |= wxICON_ERROR; break;
    case Kelo::MB_ICONQUESTION: flags |= wxICON_QUESTION; break;
    case Kelo::MB_ICONEXCLAMATION: flags |= wxICON_WARNING; break;
    case Kelo::MB_ICONINFORMATION: flags |= wxICON_INFORMATION; break;
    default: break;
  }
  // Needs the button flags set above, since they decide which button is second: MB_YESNOCANCEL
  // with MB_DEFBUTTON2 preselects No, MB_OKCANCEL preselects Cancel.
  if ((style & Kelo::MB_DEFMASK) == Kelo::MB_DEFBUTTON2) flags |= (flags & wxYES_NO) ? wxNO_DEFAULT : wxCANCEL_DEFAULT;
  wxMessageDialog dialog(ModalOwner(), message, wxTheApp->GetAppDisplayName(), flags);
  switch (dialog.ShowModal()) {
    case wxID_OK: return Kelo::IDOK;
    case wxID_YES: return Kelo::IDYES;
    case wxID_NO: return Kelo::IDNO;
    default: return Kelo::IDCANCEL;
  }
}

}  // namespace kwin
