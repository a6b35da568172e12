#pragma once
// A message about a web address the program could not open for the user:
// the text above the address in a read-only field, selected and focused,
// so that the address can be copied into a browser by hand.
#include "kernel/foundation/kelo_string.h"

class wxWindow;

namespace std_plugin {

// Runs the box modally over `parent` (the top window when null), titled
// like the program's message boxes.
void ShowAddressBox(const CKeloString& text, const CKeloString& address, wxWindow* parent = nullptr);

}  // namespace std_plugin
