// Reading the parameter grid's text file into the row and point tables.
//
// The text is read once, through one small buffer; the nodes are kept in a
// compact list (12 bytes each) until every line has been checked and each
// row's column span is known, then laid out row by row.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <system_error>

#include "datum/grid_table.h"

namespace Kelo::datum {
namespace {

constexpr double kArcSecond = std::numbers::pi / 648000.0;
constexpr std::size_t kReadChunk = 256 * 1024;

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool eight_digits(const char* p) {
  for (int i = 0; i < 8; ++i)
    if (!is_digit(p[i])) return false;
  return true;
}

std::string_view skip_blanks(std::string_view s) {
  std::size_t i = 0;
  while (i < s.size() && is_blank(s[i])) ++i;
  return s.substr(i);
}

// The next blank-separated token; `rest` keeps what follows it.
std::string_view take_token(std::string_view& rest) {
  rest = skip_blanks(rest);
  std::size_t i = 0;
  while (i < rest.size() && !is_blank(rest[i])) ++i;
  std::string_view token = rest.substr(0, i);
  rest.remove_prefix(i);
  return token;
}

// Shown in messages: the token as written, cut short and with control bytes
// replaced, so that a binary file gives a readable line.
std::string printable(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 24)) out += (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) ? '?' : c;
  if (s.size() > 24) out += "...";
  return out;
}

std::string code_text(unsigned row, unsigned column) {
  char code[64];
  std::snprintf(code, sizeof code, "%02u%02u%u%u%u%u", row / 80, column / 80, (row % 80) / 10, (column % 80) / 10,
                row % 10, column % 10);
  return code;
}

// Plain decimals, the published file's only form, go straight to radians:
// the digits as an integer (below 10^15, so exact) times the radians of one
// unit of the last digit, rounded to float. Reads the token at the start of
// `rest` (after blanks) and moves past it; anything else (exponents, more
// digits, other characters) answers false, `rest` unchanged, for from_chars.
bool plain_arcseconds(std::string_view& rest, float& out) {
  static constexpr double kScale[] = {
      kArcSecond / 1e0,  kArcSecond / 1e1,  kArcSecond / 1e2,  kArcSecond / 1e3,  kArcSecond / 1e4,  kArcSecond / 1e5,
      kArcSecond / 1e6,  kArcSecond / 1e7,  kArcSecond / 1e8,  kArcSecond / 1e9,  kArcSecond / 1e10, kArcSecond / 1e11,
      kArcSecond / 1e12, kArcSecond / 1e13, kArcSecond / 1e14, kArcSecond / 1e15};
  const char* p = rest.data();
  const char* const end = p + rest.size();
  while (p < end && is_blank(*p)) ++p;
  bool negative = false;
  if (p < end && (*p == '-' || *p == '+')) negative = *p++ == '-';
  std::uint64_t m = 0;
  const char* const whole = p;
  while (p < end && is_digit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
  std::ptrdiff_t digits = p - whole, fraction = 0;
  if (p < end && *p == '.') {
    const char* const part = ++p;
    while (p < end && is_digit(*p)) m = m * 10 + static_cast<unsigned>(*p++ - '0');
    fraction = p - part;
    digits += fraction;
  }
  if (digits == 0 || digits > 15 || (p < end && !is_blank(*p))) return false;
  const double v = static_cast<double>(m) * kScale[fraction];
  out = static_cast<float>(negative ? -v : v);
  rest = std::string_view(p, static_cast<std::size_t>(end - p));
  return true;
}

std::string errno_text(int code) { return std::generic_category().message(code); }

// ---- sources of lines ----------------------------------------------------------
// each_line(f) calls f(line, number) for every line, the line end (LF or
// CR LF) cut off, until f returns false. It answers false when reading failed
// (the reason in `error`), true otherwise.

struct TextSource {
  std::string_view text;

  std::size_t size_hint() const { return text.size(); }

  template <class F>
  bool each_line(F&& f, std::string&) {
    std::uint32_t number = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
      const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!f(line, ++number)) break;
    }
    return true;
  }
};

struct FileSource {
  int fd;
  const std::string& path;
  std::size_t size;
  std::vector<char> buffer = std::vector<char>(kReadChunk);

  std::size_t size_hint() const { return size; }

  template <class F>
  bool each_line(F&& f, std::string& error) {
    if (::lseek(fd, 0, SEEK_SET) != 0) {
      error = path + ": cannot read: " + errno_text(errno);
      return false;
    }
    std::uint32_t number = 0;
    std::uint64_t total = 0;
    std::size_t start = 0, have = 0;  // unread bytes are buffer[start, have)
    bool eof = false;
    for (;;) {
      const void* nl = std::memchr(buffer.data() + start, '\n', have - start);
      if (!nl && !eof) {
        // Keep the partial line, growing the buffer only for a line longer than it.
        std::memmove(buffer.data(), buffer.data() + start, have - start);
        have -= start;
        start = 0;
        if (have == buffer.size()) buffer.resize(buffer.size() * 2);
        const ssize_t n = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (n < 0) {
          if (errno == EINTR) continue;
          error = path + ": cannot read: " + errno_text(errno);
          return false;
        }
        total += static_cast<std::uint64_t>(n);
        if (total > kMaxGridFileBytes) {
          error = path + ": larger than the 64 MiB a grid file may have";
          return false;
        }
        have += static_cast<std::size_t>(n);
        eof = n == 0;
        continue;
      }
      if (!nl && start == have) return true;  // the end, after a final line end or none
      const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - buffer.data()) : have;
      std::string_view line(buffer.data() + start, end - start);
      start = nl ? end + 1 : have;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!f(line, ++number)) return true;
    }
  }
};

// ---- the parser -----------------------------------------------------------------

struct Node {
  std::uint16_t row = 0;
  std::uint16_t column = 0;
  float dlat = 0.0f;
  float dlon = 0.0f;
};

enum class line_kind { header, blank, node, bad };

class Parser {
 public:
  Parser(std::string_view name, std::string& error) : m_name(name), m_error(error) {}

  template <class Source>
  bool parse(Source& source, GridTable& out) {
    // Every line checked, the nodes kept compactly, each row's column span.
    std::array<std::uint16_t, kRowCount> first, last;
    first.fill(1);
    last.fill(0);
    std::vector<Node> nodes;
    nodes.reserve(source.size_hint() / 24 + 16);
    bool ok = true;
    m_in_data = false;
    if (!source.each_line(
            [&](std::string_view line, std::uint32_t number) {
              Node n;
              const line_kind kind = read_line(line, number, n);
              if (kind == line_kind::bad) return ok = false;
              if (kind != line_kind::node) return true;
              const unsigned i = n.row - kFirstRow;
              if (first[i] > last[i]) {
                first[i] = last[i] = n.column;
              } else {
                first[i] = std::min(first[i], n.column);
                last[i] = std::max(last[i], n.column);
              }
              nodes.push_back(n);
              return true;
            },
            m_error))
      return false;
    if (!ok) return false;
    if (nodes.empty()) {
      m_error = std::string(m_name) + ": no grid nodes (no line begins with an eight-digit mesh code)";
      return false;
    }

    std::vector<GridRow> rows(kRowCount);
    std::uint64_t count = 0;
    for (unsigned i = 0; i < kRowCount; ++i) {
      if (first[i] > last[i]) continue;
      rows[i] = GridRow{first[i], last[i], static_cast<std::uint32_t>(count)};
      count += std::uint64_t(last[i]) - first[i] + 1;
    }
    std::vector<GridPoint> points(count, GridPoint{kNoValue, kNoValue});
    std::vector<bool> filled(count, false);
    for (std::size_t k = 0; k < nodes.size(); ++k) {
      const Node& n = nodes[k];
      const GridRow& r = rows[n.row - kFirstRow];
      const std::size_t at = std::size_t(r.index) + (n.column - r.first);
      if (filled[at]) return repeated(source, k, n);
      filled[at] = true;
      points[at] = GridPoint{n.dlat, n.dlon};
    }
    out.rows = std::move(rows);
    out.points = std::move(points);
    return true;
  }

 private:
  bool fail(std::uint32_t number, const std::string& reason) {
    m_error = std::string(m_name) + ":" + std::to_string(number) + ": " + reason;
    return false;
  }

  // Names the lines of the node listed again (the index-th node of the file)
  // and of its first listing; the lines are found by reading the text again.
  template <class Source>
  bool repeated(Source& source, std::size_t index, const Node& node) {
    std::uint32_t earlier = 0, again = 0;
    std::size_t seen = 0;
    m_in_data = false;
    std::string ignored;
    source.each_line(
        [&](std::string_view line, std::uint32_t n) {
          Node other;
          if (read_line(line, n, other) != line_kind::node) return true;
          if (seen++ == index) {
            again = n;
            return false;
          }
          if (earlier == 0 && other.row == node.row && other.column == node.column) earlier = n;
          return true;
        },
        ignored);
    if (earlier == 0 || again == 0) {
      m_error = std::string(m_name) + ": the file changed while it was read";
      return false;
    }
    return fail(again, "mesh code " + code_text(node.row, node.column) + " repeats line " + std::to_string(earlier));
  }

  bool parse_value(std::string_view& rest, const char* what, std::uint32_t number, float& out) {
    if (plain_arcseconds(rest, out)) return true;
    const std::string_view token = take_token(rest);
    if (token.empty()) return fail(number, std::string("the ") + what + " value is missing");
    std::string_view digits = token;
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range)
      return fail(number, std::string("the ") + what + " value " + printable(token) + " is out of range");
    if (ec != std::errc() || end != digits.data() + digits.size())
      return fail(number, std::string("the ") + what + " value " + printable(token) + " is not a number");
    if (!std::isfinite(v))
      return fail(number, std::string("the ") + what + " value " + printable(token) + " is not finite");
    out = static_cast<float>(v * kArcSecond);
    if (!std::isfinite(out))
      return fail(number, std::string("the ") + what + " value " + printable(token) + " is out of range");
    return true;
  }

  // Header lines run up to the first line that begins with eight digits.
  line_kind read_line(std::string_view line, std::uint32_t number, Node& node) {
    // A byte-order mark from an editor would hide a first line of data.
    if (number == 1 && line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
    if (!m_in_data) {
      if (line.size() < 8 || !eight_digits(line.data())) return line_kind::header;
      m_in_data = true;
    }
    std::string_view rest = line;
    const std::string_view code = take_token(rest);
    if (code.empty()) return line_kind::blank;
    if (code.size() != 8 || !eight_digits(code.data()))
      return fail(number, "the mesh code " + printable(code) + " is not eight digits"), line_kind::bad;
    const auto digit = [&](int i) { return static_cast<unsigned>(code[i] - '0'); };
    if (digit(4) > 7)
      return fail(number, "mesh code " + std::string(code) + ": its fifth digit " + code[4] + " is above 7"),
             line_kind::bad;
    if (digit(5) > 7)
      return fail(number, "mesh code " + std::string(code) + ": its sixth digit " + code[5] + " is above 7"),
             line_kind::bad;
    const unsigned row = 80 * (10 * digit(0) + digit(1)) + 10 * digit(4) + digit(6);
    const unsigned column = 80 * (10 * digit(2) + digit(3)) + 10 * digit(5) + digit(7);
    if (row < kFirstRow || row > kLastRow)
      return fail(number, "mesh code " + std::string(code) + ": row " + std::to_string(row) +
                              " lies outside the table (" + std::to_string(kFirstRow) + " to " +
                              std::to_string(kLastRow) + ")"),
             line_kind::bad;
    node.row = static_cast<std::uint16_t>(row);
    node.column = static_cast<std::uint16_t>(column);
    if (!parse_value(rest, "dB", number, node.dlat)) return line_kind::bad;
    if (!parse_value(rest, "dL", number, node.dlon)) return line_kind::bad;
    rest = skip_blanks(rest);
    if (!rest.empty()) return fail(number, "unexpected text after the dL value: " + printable(rest)), line_kind::bad;
    return line_kind::node;
  }

  std::string_view m_name;
  std::string& m_error;
  bool m_in_data = false;
};

}  // namespace

bool parse_grid_text(std::string_view text, std::string_view name, GridTable& out, std::string& error) {
  TextSource source{text};
  return Parser(name, error).parse(source, out);
}

grid_file_result load_grid_file(const std::string& path, GridTable& out, std::string& error) {
  // Non-blocking, so that a named pipe in the file's place cannot hang the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const int code = errno;
    if (code == ENOENT || code == ENOTDIR) return grid_file_result::missing;
    error = path + ": cannot open: " + errno_text(code);
    return grid_file_result::refused;
  }
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    error = path + ": cannot read: " + errno_text(errno);
    return grid_file_result::refused;
  }
  if (!S_ISREG(st.st_mode)) {
    error = path + ": not a regular file";
    return grid_file_result::refused;
  }
  if (std::uint64_t(st.st_size) > kMaxGridFileBytes) {
    error = path + ": " + std::to_string(st.st_size) + " bytes, larger than the 64 MiB a grid file may have";
    return grid_file_result::refused;
  }
  FileSource source{fd, path, static_cast<std::size_t>(st.st_size)};
  return Parser(path, error).parse(source, out) ? grid_file_result::loaded : grid_file_result::refused;
}

}  // namespace Kelo::datum
