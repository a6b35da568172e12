#pragma once
// Lines of a text for a label of a given width. Japanese has no blanks
// between words: its texts mark the places where a line may end between
// phrases with a zero-width space (U+200B), and a line also may end after
// a blank or after "、" or "。". A text broken only where the toolkit finds
// room would split a word ("くださ" / "い。").
#include <functional>
#include <string>

#include "ui/keloview_export.h"

namespace Kelo {

// `width` in the units of `measure` (the width of a line's text). Lines end
// at the latest mark that keeps them within the width; a phrase wider than
// the width is left whole for the toolkit to break. Line breaks already in
// the text stay; the marks themselves go.
KELOVIEW_API std::u16string wrap_at_phrases(const std::u16string& text, int width,
                                            const std::function<int(const std::u16string&)>& measure);

}  // namespace Kelo
