#pragma once
// Japanese text for a label that the toolkit wraps itself (message boxes):
// the toolkit may end a line between any two Japanese characters and so
// splits words ("ファイ" / "ルコード"). Word joiners (U+2060) between the
// characters of a phrase leave it only the phrase ends.
#include <string>

#include "platform/ui/kwin_export.h"

namespace kwin {

// A line may still end at a blank, after "、", "。" and closing brackets, and
// at the phrase marks a text carries (U+200B). A text without marks also
// ends a phrase where kana endings meet the next word ("ファイルを" /
// "開けません", "選んで" / "ください" no: one word of kana). Text without
// Japanese characters comes back as it was.
KWIN_API std::u16string JoinPhrases(const std::u16string& text);

}  // namespace kwin
