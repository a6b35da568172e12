// Lines of a label's text end between phrases, never inside a word.
#include <gtest/gtest.h>

#include "ui/controls/phrase_wrap.h"

namespace phrase_wrap_test {

using Kelo::wrap_at_phrases;

// One unit a character: the width counts characters.
int characters(const std::u16string& s) { return static_cast<int>(s.size()); }

TEST(PhraseWrap, LinesEndAtTheMarksThatFit) {
  const struct {
    const char16_t* text;
    int width;
    const char16_t* lines;
  } cases[] = {
      // Japanese phrases marked by zero-width spaces: "くださ" / "い。" never.
      {u"標高の列を\u200b選んで\u200bください\u200b(すべての点に\u200b必要です)。", 7,
       u"標高の列を\n選んでください\n(すべての点に\n必要です)。"},
      {u"位置の列を\u200b選んで\u200bください。", 20, u"位置の列を選んでください。"},
      // After 、 and 。 without a mark; blanks at a line's end go.
      {u"データフォルダが未設定です。フォルダの場所を指定してください。", 20,
       u"データフォルダが未設定です。\nフォルダの場所を指定してください。"},
      {u"Choose all three colour columns, or none.", 16, u"Choose all three\ncolour columns,\nor none."},
      // A phrase wider than the label stays whole; breaks in the text stay.
      {u"とても長い一つの言葉\u200bです", 4, u"とても長い一つの言葉\nです"},
      {u"一行目\n二行目", 10, u"一行目\n二行目"},
      {u"", 5, u""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(wrap_at_phrases(c.text, c.width, characters), std::u16string(c.lines)) << c.width;
}

}  // namespace phrase_wrap_test
