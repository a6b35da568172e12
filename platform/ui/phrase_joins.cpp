#include "platform/ui/phrase_joins.h"

namespace kwin {

namespace {

constexpr char16_t phrase_mark = u'\u200B', word_joiner = u'\u2060';

bool hiragana(char16_t c) { return c >= u'\u3041' && c <= u'\u309F'; }

bool kanji(char16_t c) { return (c >= u'\u4E00' && c <= u'\u9FFF') || c == u'々'; }

bool japanese(char16_t c) {
  return (c >= u'\u3000' && c <= u'\u30FF') ||  // punctuation, kana
         (c >= u'\u4E00' && c <= u'\u9FFF') ||  // ideographs
         (c >= u'\uFF00' && c <= u'\uFFEF');    // full-width forms
}

// After these a line may end whatever follows.
bool ends_phrase(char16_t c) {
  switch (c) {
    case u' ': case u'\n': case u'\t': case u'\u3000': case phrase_mark:
    case u'、': case u'。': case u'，': case u'．': case u'」': case u'』': case u'）': case u')':
    case u'！': case u'？': case u'：': case u':':
      return true;
    default:
      return false;
  }
}

// Kana endings that close a phrase before the next word: a particle after
// katakana or Latin ("ファイルを"), or two or more kana after a kanji
// ("選んで"). One kana between kanji is part of a word ("読み込み").
bool phrase_ending_kana(const std::u16string& text, std::size_t end) {
  std::size_t start = end;
  while (start > 0 && hiragana(text[start - 1])) --start;
  if (start == end) return false;
  return end - start >= 2 || start == 0 || !kanji(text[start - 1]);
}

// No line starts with these (the toolkit keeps them too; a joiner before
// them changes nothing).
bool closes(char16_t c) {
  switch (c) {
    case u'、': case u'。': case u'，': case u'．': case u'」': case u'』': case u'）': case u')':
    case u'ー': case u'！': case u'？': case u'：': case u':':
      return true;
    default:
      return hiragana(c) && (c == u'ぁ' || c == u'ぃ' || c == u'ぅ' || c == u'ぇ' || c == u'ぉ' || c == u'っ' ||
                              c == u'ゃ' || c == u'ゅ' || c == u'ょ');
  }
}

}  // namespace

std::u16string JoinPhrases(const std::u16string& text) {
  bool any_japanese = false, marked = false;
  for (char16_t c : text) {
    any_japanese = any_japanese || japanese(c);
    marked = marked || c == phrase_mark;
  }
  if (!any_japanese) return text;
  std::u16string out;
  out.reserve(text.size() * 2);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (i > 0) {
      const char16_t before = text[i - 1], c = text[i];
      const bool breakable = !closes(c) && (ends_phrase(before) || c == phrase_mark || c == u' ' || c == u'\n' ||
                                            (!marked && !hiragana(c) && phrase_ending_kana(text, i)));
      if (!breakable && (japanese(before) || japanese(c))) out += word_joiner;
    }
    out += text[i];
  }
  return out;
}

}  // namespace kwin
