#pragma once
// A modal-dialog hook for GUI tests: every message box is recorded and
// answered without being shown; every other modal dialog must be expected
// by a scripted step, which either answers it at once (returns an id) or
// returns wxID_NONE and drives the dialog itself (for instance with
// CallAfter). A dialog nobody expected fails the test and is cancelled.
#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace kv_test {

class scripted_dialogs : public wxModalDialogHook {
 public:
  struct box {
    std::u16string text;
    long style;
  };
  using step = std::function<int(wxDialog*)>;

  scripted_dialogs() { Register(); }
  ~scripted_dialogs() override {
    Unregister();
    EXPECT_TRUE(steps.empty()) << steps.size() << " expected dialogs were not shown";
  }

  // Message boxes shown, in order, and the answer each gets.
  std::vector<box> boxes;
  int box_answer = wxID_OK;
  // Expected dialogs other than message boxes, in order.
  std::deque<step> steps;
  std::vector<wxString> unexpected;

  std::vector<std::u16string> box_texts() const {
    std::vector<std::u16string> texts;
    for (const box& b : boxes) texts.push_back(b.text);
    return texts;
  }

 protected:
  int Enter(wxDialog* dialog) override {
    if (auto* message = dynamic_cast<wxMessageDialog*>(dialog)) {
      std::u16string text;
      for (wxUniChar c : message->GetMessage()) text += static_cast<char16_t>(c.GetValue());
      boxes.push_back({text, message->GetMessageDialogStyle()});
      return box_answer;
    }
    if (steps.empty()) {
      unexpected.push_back(dialog->GetTitle());
      ADD_FAILURE() << "a dialog nobody expected: " << dialog->GetTitle().utf8_string();
      return wxID_CANCEL;
    }
    step next = std::move(steps.front());
    steps.pop_front();
    return next(dialog);
  }
};

}  // namespace kv_test
