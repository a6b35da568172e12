// Lines of a label's text end between phrases, never inside a word.
#include <gtest/gtest.h>

#include "platform/ui/phrase_joins.h"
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

// Where the toolkit may end a line in a text made for it: "/" at each
// place next to a Japanese character that no joiner holds, blanks and marks
// as they are.
std::u16string places(const std::u16string& joined) {
  std::u16string out;
  for (std::size_t i = 0; i < joined.size(); ++i) {
    if (joined[i] == u'\u2060') continue;
    const bool open = i > 0 && joined[i - 1] != u'\u2060' && joined[i - 1] != u' ' && joined[i] != u' ' &&
                      joined[i - 1] != u'\u200b' && joined[i] != u'\u200b' &&
                      (joined[i - 1] >= u'\u3000' || joined[i] >= u'\u3000');
    if (open) out += u'/';
    out += joined[i];
  }
  return out;
}

TEST(PhraseJoins, MessageBoxLinesEndBetweenPhrases) {
  const struct {
    const char16_t* text;
    const char16_t* places;
  } cases[] = {
      // Katakana words stay whole; a particle after one ends its phrase.
      {u"ヘッダのファイルコードまたはバージョンが不正です。", u"ヘッダの/ファイルコードまたは/バージョンが/不正です。"},
      // One kana between kanji is inside a word.
      {u"ファイルを読み込めません。", u"ファイルを/読み込めません。"},
      // After 、 and at blanks; a closing bracket or 。 never starts a line,
      // nothing ends one after an opening bracket.
      {u"{0} はシェープファイルではありません (ヘッダ、バージョン)。",
       u"{0} は/シェープファイルではありません (ヘッダ、/バージョン)。"},
      // A text with marks ends lines at its marks only.
      {u"位置の列を\u200b選んで\u200bください。", u"位置の列を\u200b選んで\u200bください。"},
      // Text without Japanese stays as it was.
      {u"The file could not be read.", u"The file could not be read."},
  };
  for (const auto& c : cases) EXPECT_EQ(places(kwin::JoinPhrases(c.text)), std::u16string(c.places)) << "case " << &c - cases;
}

}  // namespace phrase_wrap_test
