// An ESRI ASCII grid read from its text (see ascii_grid.h).
#include "ascii_grid.h"

#include <cctype>
#include <charconv>
#include <cstdint>

namespace {

// Words of the text, with the line each is on.
class Words {
 public:
  explicit Words(std::string_view text) : m_text(text) {}

  // The next word, or an empty one at the end of the text.
  std::string_view Next() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at]))) {
      if (m_text[m_at] == '\n') ++m_line;
      ++m_at;
    }
    const size_t start = m_at;
    while (m_at < m_text.size() && !std::isspace(static_cast<unsigned char>(m_text[m_at]))) ++m_at;
    if (m_at > start) m_wordLine = m_line;
    return m_text.substr(start, m_at - start);
  }
  // The next word without taking it.
  std::string_view Peek() {
    const size_t at = m_at, line = m_line, wordLine = m_wordLine;
    const std::string_view word = Next();
    m_at = at;
    m_line = line;
    m_wordLine = wordLine;
    return word;
  }
  // The line of the word Next gave last; at the end, of the last word.
  size_t Line() const { return m_wordLine; }

 private:
  std::string_view m_text;
  size_t m_at = 0, m_line = 1, m_wordLine = 1;
};

bool Number(std::string_view word, double& out) {
  const char* end = word.data() + word.size();
  const auto r = std::from_chars(word.data(), end, out);
  return r.ec == std::errc() && r.ptr == end && std::isfinite(out);
}

std::string Lower(std::string_view word) {
  std::string s(word);
  for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

bool ReadAsciiGrid(std::string_view text, const std::string& name, AsciiGrid& grid, std::string& error) {
  Words words(text);
  auto fail = [&](const std::string& what) {
    error = name + ": line " + std::to_string(words.Line()) + ": " + what;
    return false;
  };
  bool haveColumns = false, haveRows = false, haveCell = false;
  // The header: keys and their numbers, up to the first word that is no key.
  for (std::string_view key = words.Peek(); !key.empty() && std::isalpha(static_cast<unsigned char>(key[0]));
       key = words.Peek()) {
    const std::string k = Lower(words.Next());
    const std::string_view word = words.Next();
    double value = 0;
    if (!Number(word, value)) return fail(k + " \"" + std::string(word) + "\" is not a number");
    if (k == "ncols" || k == "nrows") {
      if (value < 1 || value > kMaxGridSide || value != std::floor(value))
        return fail(k + " " + std::string(word) + " is not a number of " + (k == "ncols" ? "columns" : "rows") +
                    " from 1 to " + std::to_string(kMaxGridSide));
      (k == "ncols" ? grid.columns : grid.rows) = int(value);
      (k == "ncols" ? haveColumns : haveRows) = true;
    } else if (k == "cellsize") {
      if (!(value > 0)) return fail("cellsize " + std::string(word) + " is not a cell size (a number above 0)");
      grid.cell = value;
      haveCell = true;
    } else if (k == "xllcorner") {
      grid.x0 = value;
    } else if (k == "yllcorner") {
      grid.y0 = value;
    } else if (k == "nodata_value") {
      grid.noData = value;
    }
  }
  for (const auto& [given, key] : {std::pair{haveColumns, "ncols"}, {haveRows, "nrows"}, {haveCell, "cellsize"}})
    if (!given) {
      error = name + ": the header gives no " + key;
      return false;
    }
  // The values, as many as the header gives; room is taken as they come, so
  // a header's claim costs nothing until the body bears it out.
  const uint64_t claimed = uint64_t(grid.columns) * uint64_t(grid.rows);
  grid.values.clear();
  while (grid.values.size() < claimed) {
    const std::string_view word = words.Next();
    if (word.empty())
      return fail("the grid ends after " + std::to_string(grid.values.size()) + " of the " + std::to_string(claimed) +
                  " values its header gives (ncols " + std::to_string(grid.columns) + " x nrows " +
                  std::to_string(grid.rows) + ")");
    double value = 0;
    if (!Number(word, value))
      return fail("\"" + std::string(word) + "\" is not a number (value " + std::to_string(grid.values.size() + 1) +
                  " of the grid)");
    grid.values.push_back(value);
  }
  // Values past the claim mean the header gives the wrong shape: the grid
  // would be laid out on the wrong rows.
  if (const std::string_view word = words.Next(); !word.empty())
    return fail("the grid goes on after the " + std::to_string(claimed) + " values its header gives (ncols " +
                std::to_string(grid.columns) + " x nrows " + std::to_string(grid.rows) + "): \"" +
                std::string(word.substr(0, 40)) + "\"");
  return true;
}
