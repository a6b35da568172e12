/*
 * Puts a hint into a dialog's control, measuring candidate lines with the label's own text extent
 * so that they fit its current width.
 */
#include "ui/controls/dialog_hint.h"

#include <wx/stattext.h>

#include "platform/ui/wx_text.h"
#include "ui/controls/phrase_wrap.h"

namespace Kelo {

void SetDialogHint(kwin::CWnd& dialog, int id, const std::u16string& text) {
  std::u16string hint = text;
  // A control that is no wxStaticText gets the text unwrapped.
  if (auto* label = dynamic_cast<wxStaticText*>(kwin::window_of(dialog.GetDlgItem(id))))
    hint = wrap_at_phrases(hint, label->GetSize().x, [label](const std::u16string& line) {
      return label->GetTextExtent(kwin::to_wx_text(line)).x;
    });
  kwin::SetWindowText(dialog.GetDlgItem(id), hint);
}

}  // namespace Kelo
