// Reading the parameter grid's text file into the row and point tables.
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

struct Node {
  std::uint32_t line;
  std::uint16_t row;
  std::uint16_t column;
  float dlat;
  float dlon;
};

bool is_blank(char c) { return c == ' ' || c == '\t'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }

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

class Parser {
 public:
  Parser(std::string_view name, std::string& error) : m_name(name), m_error(error) {}

  bool parse(std::string_view text, GridTable& out) {
    m_nodes.reserve(text.size() / 26 + 1);
    bool in_data = false;
    std::uint32_t line_no = 0;
    std::size_t pos = 0;
    while (pos < text.size()) {
      const void* nl = std::memchr(text.data() + pos, '\n', text.size() - pos);
      const std::size_t end = nl ? static_cast<std::size_t>(static_cast<const char*>(nl) - text.data()) : text.size();
      std::string_view line = text.substr(pos, end - pos);
      pos = end + 1;
      ++line_no;
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      if (!in_data) {
        if (line.size() < 8 || !std::all_of(line.begin(), line.begin() + 8, is_digit)) continue;
        in_data = true;
      }
      if (!parse_node(line, line_no)) return false;
    }
    if (m_nodes.empty()) {
      m_error = std::string(m_name) + ": no grid nodes (no line begins with an eight-digit mesh code)";
      return false;
    }
    return build(out);
  }

 private:
  bool fail(std::uint32_t line_no, const std::string& reason) {
    m_error = std::string(m_name) + ":" + std::to_string(line_no) + ": " + reason;
    return false;
  }

  bool parse_value(std::string_view token, const char* what, std::uint32_t line_no, float& out) {
    if (token.empty()) return fail(line_no, std::string("the ") + what + " value is missing");
    std::string_view digits = token;
    if (digits.size() > 1 && digits[0] == '+' && digits[1] != '-') digits.remove_prefix(1);
    double v = 0.0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), v);
    if (ec == std::errc::result_out_of_range)
      return fail(line_no, std::string("the ") + what + " value " + printable(token) + " is out of range");
    if (ec != std::errc() || end != digits.data() + digits.size())
      return fail(line_no, std::string("the ") + what + " value " + printable(token) + " is not a number");
    if (!std::isfinite(v))
      return fail(line_no, std::string("the ") + what + " value " + printable(token) + " is not finite");
    out = static_cast<float>(v * kArcSecond);
    if (!std::isfinite(out))
      return fail(line_no, std::string("the ") + what + " value " + printable(token) + " is out of range");
    return true;
  }

  bool parse_node(std::string_view line, std::uint32_t line_no) {
    std::string_view rest = line;
    const std::string_view code = take_token(rest);
    if (code.empty()) return true;  // a blank line
    if (code.size() != 8 || !std::all_of(code.begin(), code.end(), is_digit))
      return fail(line_no, "the mesh code " + printable(code) + " is not eight digits");
    const auto digit = [&](int i) { return static_cast<unsigned>(code[i] - '0'); };
    if (digit(4) > 7)
      return fail(line_no, "mesh code " + std::string(code) + ": its fifth digit " + code[4] + " is above 7");
    if (digit(5) > 7)
      return fail(line_no, "mesh code " + std::string(code) + ": its sixth digit " + code[5] + " is above 7");
    const unsigned row = 80 * (10 * digit(0) + digit(1)) + 10 * digit(4) + digit(6);
    const unsigned column = 80 * (10 * digit(2) + digit(3)) + 10 * digit(5) + digit(7);
    if (row < kFirstRow || row > kLastRow)
      return fail(line_no, "mesh code " + std::string(code) + ": row " + std::to_string(row) +
                               " lies outside the table (" + std::to_string(kFirstRow) + " to " +
                               std::to_string(kLastRow) + ")");
    Node node{line_no, static_cast<std::uint16_t>(row), static_cast<std::uint16_t>(column), 0.0f, 0.0f};
    if (!parse_value(take_token(rest), "dB", line_no, node.dlat)) return false;
    if (!parse_value(take_token(rest), "dL", line_no, node.dlon)) return false;
    rest = skip_blanks(rest);
    if (!rest.empty()) return fail(line_no, "unexpected text after the dL value: " + printable(rest));
    std::uint16_t& first = m_first[row - kFirstRow];
    std::uint16_t& last = m_last[row - kFirstRow];
    if (first > last) {
      first = last = node.column;
    } else {
      first = std::min(first, node.column);
      last = std::max(last, node.column);
    }
    m_nodes.push_back(node);
    return true;
  }

  // Lays the nodes out row by row; a code listed twice refuses the file.
  bool build(GridTable& out) {
    std::vector<GridRow> rows(kRowCount);
    std::uint64_t count = 0;
    for (unsigned i = 0; i < kRowCount; ++i) {
      if (m_first[i] > m_last[i]) continue;
      rows[i] = GridRow{m_first[i], m_last[i], static_cast<std::uint32_t>(count)};
      count += std::uint64_t(m_last[i]) - m_first[i] + 1;
    }
    std::vector<GridPoint> points(count, GridPoint{kNoValue, kNoValue});
    std::vector<std::uint32_t> line_of(count, 0);
    for (const Node& n : m_nodes) {
      const GridRow& r = rows[n.row - kFirstRow];
      const std::size_t at = std::size_t(r.index) + (n.column - r.first);
      if (line_of[at] != 0) {
        const unsigned pp = n.row / 80, qq = n.column / 80;
        char code[64];
        std::snprintf(code, sizeof code, "%02u%02u%u%u%u%u", pp, qq, (n.row % 80) / 10, (n.column % 80) / 10,
                      n.row % 10, n.column % 10);
        return fail(n.line, std::string("mesh code ") + code + " repeats line " + std::to_string(line_of[at]));
      }
      line_of[at] = n.line;
      points[at] = GridPoint{n.dlat, n.dlon};
    }
    out.rows = std::move(rows);
    out.points = std::move(points);
    return true;
  }

  std::string_view m_name;
  std::string& m_error;
  std::vector<Node> m_nodes;
  // Column span per row while reading; first > last while the row is empty.
  std::array<std::uint16_t, kRowCount> m_first = filled(std::uint16_t(1));
  std::array<std::uint16_t, kRowCount> m_last = filled(std::uint16_t(0));

  static std::array<std::uint16_t, kRowCount> filled(std::uint16_t v) {
    std::array<std::uint16_t, kRowCount> a;
    a.fill(v);
    return a;
  }
};

std::string errno_text(int code) { return std::generic_category().message(code); }

}  // namespace

bool parse_grid_text(std::string_view text, std::string_view name, GridTable& out, std::string& error) {
  return Parser(name, error).parse(text, out);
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
  // The size may change while the file is read: read to the end, up to the
  // limit. One spare byte lets the final read see the end without growing.
  std::string text(static_cast<std::size_t>(st.st_size) + 1, '\0');
  std::size_t have = 0;
  for (;;) {
    if (have == text.size()) {
      if (have > kMaxGridFileBytes) {
        error = path + ": larger than the 64 MiB a grid file may have";
        return grid_file_result::refused;
      }
      text.resize(std::min<std::size_t>(kMaxGridFileBytes + 1, 2 * text.size()));
    }
    const ssize_t n = ::read(fd, text.data() + have, text.size() - have);
    if (n < 0) {
      if (errno == EINTR) continue;
      error = path + ": cannot read: " + errno_text(errno);
      return grid_file_result::refused;
    }
    if (n == 0) break;
    have += static_cast<std::size_t>(n);
  }
  text.resize(have);
  return parse_grid_text(text, path, out, error) ? grid_file_result::loaded : grid_file_result::refused;
}

}  // namespace Kelo::datum
