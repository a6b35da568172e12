/*
 * Cuts null-terminated narrow and wide text into lists of strings. The overloads of
 * erase_trailing_spaces and parse_strings forward to one template per rule, so both character
 * types behave alike; parse_string_list and split are written for wide text alone. The separator
 * loops leave p on the character that ended an item, and their ++p then steps over it. Results are
 * appended to items, except in split, which replaces them.
 */
#include "kernel/foundation/parse.h"

namespace Kelo {

namespace {

template <class C>
using string_of = CStringT<C>;

template <class C>
string_of<C>& erase_trailing_spaces_t(string_of<C>& text) {
    const C* begin = text.GetString();
    const C* cut = rskip_white(begin);
    text.Truncate(static_cast<int>(cut - begin));
    return text;
}

template <class C>
std::size_t parse_words_t(const C* text, std::vector<string_of<C>>& items) {
    if (!text) return 0;
    std::size_t n = 0;
    // p stands on a non-blank character at each pass, so end lies past it and no empty word is
    // added.
    for (const C* p = skip_white(text); *p; p = skip_white(p)) {
        const C* end = skip_non_white(p);
        items.emplace_back(p, static_cast<int>(end - p));
        ++n;
        p = end;
    }
    return n;
}

template <class C>
std::size_t parse_separated_strings_t(const C* text, std::vector<string_of<C>>& items, C separator) {
    if (!text || !*skip_white(text)) return 0;
    std::size_t n = 0;
    for (const C* p = text;; ++p) {
        const C* end = p;
        while (*end && *end != separator) ++end;
        string_of<C> item(p, static_cast<int>(end - p));
        item.Trim();
        items.push_back(std::move(item));
        ++n;
        // The null is tested before ++p can step over it. "1,,2," gives "1", "", "2" and a last
        // empty item.
        if (!*end) return n;
        p = end;
    }
}

}  // namespace

CKeloString& erase_trailing_spaces(CKeloString& text) { return erase_trailing_spaces_t<char16_t>(text); }
CKeloStringA& erase_trailing_spaces(CKeloStringA& text) { return erase_trailing_spaces_t<char>(text); }

std::size_t parse_strings(const char* text, std::vector<CKeloStringA>& items) { return parse_words_t(text, items); }
std::size_t parse_strings(const char16_t* text, std::vector<CKeloString>& items) {
    return parse_words_t(text, items);
}
std::size_t parse_strings(const char* text, std::vector<CKeloStringA>& items, char separator) {
    return parse_separated_strings_t(text, items, separator);
}
std::size_t parse_strings(const char16_t* text, std::vector<CKeloString>& items, char16_t separator) {
    return parse_separated_strings_t(text, items, separator);
}

bool parse_string_list(const char16_t* text, std::vector<CKeloString>& items) {
    if (!text) return true;
    for (const char16_t* p = text;; ++p) {
        const char16_t* end = p;
        while (*end && *end != u',') ++end;
        const char16_t* first = skip_white(p, end);
        const char16_t* last = end;
        while (last != first && is_blank(last[-1])) --last;
        // Trimming is done on the pointers, so " a , ,b" builds strings for "a" and "b" alone.
        if (last != first) items.emplace_back(first, static_cast<int>(last - first));
        if (!*end) return true;
        p = end;
    }
}

void split(const char16_t* text, char16_t separator, std::vector<CKeloString>& items) {
    // Cleared before text is read, so text must not point into a string held by items.
    items.clear();
    if (!text) return;
    for (const char16_t* p = text;; ++p) {
        const char16_t* end = p;
        while (*end && *end != separator) ++end;
        items.emplace_back(p, static_cast<int>(end - p));
        if (!*end) return;
        p = end;
    }
}

}  // namespace Kelo
