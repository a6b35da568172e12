/*
 * Walks an argument vector one option per GetNext call, in the manner of getopt_long. m_index is
 * the current argument and m_cluster the current letter inside a bundle such as -abc; while
 * m_cluster is set, the next call continues there. Two leading prefix characters hand the text to
 * long_option, which shares m_index, m_argument and m_option with the short path. Bad options are
 * reported on stderr and counted in m_errors, and Rewind resets that state for another pass.
 */
#include "kernel/xml/cmdline.h"

#include <cstdio>
#include <string>

#include "kernel/foundation/kelo_string.h"

namespace Kelo {
namespace {

size_t length_of(const char16_t* s) { return s ? std::char_traits<char16_t>::length(s) : 0; }

// The format must contain exactly two %s, the program name first and the option text second.
void report(const char* fmt, const char16_t* program, const std::string& item) {
  std::fprintf(stderr, fmt, to_utf8(program).c_str(), item.c_str());
}

std::string letter_text(char16_t c) { return to_utf8(std::u16string_view(&c, 1)); }

}  // namespace

CGetOptions::CGetOptions(int argc, const char16_t* const* argv, const char16_t* short_options,
                         const Option* long_options, int* long_index)
    : m_program(argc > 0 && argv ? argv[0] : nullptr),
      m_argc(argc),
      m_argv(argv),
      m_short(short_options),
      m_long(long_options),
      m_long_index(long_index) {
  // A leading '-' in the short options asks for operands to be returned as options with code 1. It
  // is stepped over so that it is not searched as a letter.
  if (m_short && *m_short == u'-') {
    m_nonoption_mode = true;
    ++m_short;
  }
}

void CGetOptions::Rewind() {
  m_index = 1;
  m_errors = 0;
  m_argument = nullptr;
  m_cluster = nullptr;
  m_option = -1;
}

// For -ab, the first call moves from a to b within the argument; the second finds no further
// letter and goes on to the next argument.
void CGetOptions::advance() {
  if (m_cluster && m_cluster[1]) {
    ++m_cluster;
    return;
  }
  ++m_index;
  m_cluster = nullptr;
}

// The letter's place in the short-option string: null when it is not there,
// else a pointer to the letter (so p[1] == ':' means it takes an argument).
const char16_t* CGetOptions::takes_argument(char16_t letter, bool& found) const {
  found = false;
  for (const char16_t* p = m_short; p && *p; ++p) {
    if (*p == letter && letter != u':') {
      found = true;
      return p;
    }
  }
  return nullptr;
}

// Returns the option's letter or value, 1 for an operand in non-option mode, 0 for a long option
// stored through its flag, '?' for an unknown or ambiguous one, ':' for an argument error or a
// typed colon, and -1 at the end.
int CGetOptions::GetNext() {
  m_argument = nullptr;
  // An index set outside the vector (or no vector at all) reads nothing.
  if (!m_argv || m_index < 0 || m_index >= m_argc) {
    m_option = -1;
    return -1;
  }
  if (!m_cluster) {
    const char16_t* arg = m_argv[m_index];
    if (!arg || arg[0] != m_prefix) {
      if (m_nonoption_mode) {
        m_argument = arg;
        ++m_index;
        m_option = 1;
        return 1;
      }
      // m_index stays on the first operand, so the caller can read the operands from there and a
      // repeated call gives -1 again.
      m_option = -1;
      return -1;
    }
    m_cluster = arg + 1;
  }
  char16_t letter = *m_cluster;
  // After an unknown letter or a missing argument, m_option still holds the letter typed, while
  // the return value is the error code.
  m_option = letter;
  if (letter == 0) {  // '-' alone
    ++m_index;
    m_cluster = nullptr;
    m_option = -1;
    return -1;
  }
  if (letter == m_prefix) {
    const char16_t* text = m_cluster + 1;
    m_cluster = nullptr;
    if (*text == 0) {  // '--': the operands follow
      ++m_index;
      m_option = -1;
      return -1;
    }
    return long_option(text);
  }
  bool found = false;
  const char16_t* spec = takes_argument(letter, found);
  if (letter == u':' || !found) {
    UnrecognizedOption(letter);
    ++m_errors;
    advance();
    return letter == u':' ? u':' : u'?';
  }
  if (spec[1] == u':') {
    // With "o:", -ofile yields "file" and uses one argument, while -o file uses two. The following
    // argument is taken even if it starts with the prefix.
    if (m_cluster[1]) {
      m_argument = m_cluster + 1;
      ++m_index;
    } else if (m_index + 1 < m_argc) {
      m_argument = m_argv[m_index + 1];
      m_index += 2;
    } else {
      OptionRequiresArgument(letter);
      ++m_errors;
      // The missing argument was at the end of the vector, so the index goes to the end and the
      // next call returns -1.
      m_index = m_argc;
      m_cluster = nullptr;
      return u':';
    }
    m_cluster = nullptr;
    return letter;
  }
  advance();
  return letter;
}

int CGetOptions::long_option(const char16_t* text) {
  const char16_t* eq = text;
  while (*eq && *eq != u'=') ++eq;
  // Only the part before '=' is compared: "size=10" gives typed = 4.
  size_t typed = size_t(eq - text);
  if (!m_long) {
    // Without a long-option table the whole argument, prefixes included, counts as an operand;
    // outside non-option mode it ends the scan and is not consumed.
    if (m_nonoption_mode) {
      m_argument = m_argv[m_index];
      ++m_index;
      m_option = 1;
      return 1;
    }
    m_option = -1;
    return -1;
  }
  int match = -1, prefixes = 0;
  for (int i = 0; m_long[i].name; ++i) {
    const char16_t* name = m_long[i].name;
    if (std::char_traits<char16_t>::compare(name, text, typed) != 0 || length_of(name) < typed) continue;
    // An exact name wins over longer ones: with "color" and "colorful" in the table, "color"
    // matches, but "colo" counts two prefixes and is ambiguous.
    if (length_of(name) == typed) {
      match = i;
      prefixes = 1;
      break;
    }
    if (prefixes++ == 0) match = i;
  }
  if (prefixes != 1) {
    if (prefixes == 0) UnrecognizedOption(text);
    else AmbiguousOption(text);
    ++m_index;
    ++m_errors;
    return u'?';
  }
  const Option& row = m_long[match];
  // Below 1 means no argument and 1 a required one; other values make it optional, given only as
  // --name=value.
  if (row.has_arg < 1) {
    if (*eq == u'=') {
      OptionTakesNoArgument(row.name);
      ++m_errors;
      ++m_index;
      return u':';
    }
  } else if (*eq == u'=') {
    m_argument = eq + 1;
  } else if (row.has_arg == 1) {
    if (m_index + 1 >= m_argc) {
      OptionRequiresArgument(row.name);
      ++m_errors;
      m_index = m_argc;
      return u':';
    }
    // Steps onto the value here; the common increment below then steps past it.
    m_argument = m_argv[++m_index];
  } else {
    m_argument = eq;  // an optional argument not given: empty, not null
  }
  if (m_long_index) *m_long_index = match;
  ++m_index;
  m_option = row.val;
  // With a flag the value is stored there and 0 is returned, though m_option still holds the
  // value.
  if (row.flag) {
    *row.flag = row.val;
    return 0;
  }
  return row.val;
}

void CGetOptions::OptionRequiresArgument(char16_t letter) const {
  report("%s: option requires an argument -- %s\n", m_program, letter_text(letter));
}
void CGetOptions::OptionRequiresArgument(const char16_t* name) const {
  report("%s: option `--%s' requires an argument\n", m_program, to_utf8(name));
}
// Gets the full name from the table, even when an abbreviation was typed.
void CGetOptions::OptionTakesNoArgument(const char16_t* name) const {
  report("%s: option `--%s' takes no argument\n", m_program, to_utf8(name));
}
void CGetOptions::UnrecognizedOption(char16_t letter) const {
  report("%s: unrecognized option -- %s\n", m_program, letter_text(letter));
}
// The typed text is shown whole, including any "=value" part.
void CGetOptions::UnrecognizedOption(const char16_t* typed) const {
  report("%s: unrecognized option `--%s'\n", m_program, to_utf8(typed));
}
void CGetOptions::AmbiguousOption(const char16_t* typed) const {
  report("%s: option `--%s' is ambiguous\n", m_program, to_utf8(typed));
}

}  // namespace Kelo
