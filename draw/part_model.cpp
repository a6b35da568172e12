/*
 * Turns OBJ text into triangles with coloured vertices and bounds, and fills a library of such
 * models from folders or a list file. load first gathers pairs of name and path, then reads and
 * parses each file, so a bad part is reported while the others still load. Models are shared, so
 * one that is replaced stays alive for whoever still holds it.
 */
#include "draw/part_model.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "kernel/foundation/kelo_string.h"

namespace Kelo::draw {

namespace {

// A carriage return is dropped at the end only, where files with CRLF line ends leave it.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// The words of a line, separated by blanks.
std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    // Trailing blanks leave an empty word here; skipping it lets the parser read w[0][0] without a
    // length check.
    if (i > start) out.push_back(line.substr(start, i - start));
  }
  return out;
}

bool number(std::string_view w, double& v) {
  const char* end = w.data() + w.size();
  const auto r = std::from_chars(w.data(), end, v);
  // The whole word must be used up, so "1.5x" fails; from_chars accepts "nan" and "inf", which
  // isfinite then refuses.
  return r.ec == std::errc() && r.ptr == end && std::isfinite(v);
}

bool integer(std::string_view w, long long& v) {
  const char* end = w.data() + w.size();
  const auto r = std::from_chars(w.data(), end, v);
  return r.ec == std::errc() && r.ptr == end;
}

std::string at_line(size_t line, const std::string& reason) { return "line " + std::to_string(line) + ": " + reason; }

}  // namespace

bool parse_part_model(std::string_view text, part_model& out, std::string& error) {
  // Starts from an empty model, so nothing of an earlier one remains; a failed parse can leave the
  // vertices read so far.
  out = part_model();
  if (text.size() > part_model_max_bytes) {
    error = "larger than " + std::to_string(part_model_max_bytes) + " bytes";
    return false;
  }
  size_t line_number = 0;
  std::vector<uint32_t> face;
  while (!text.empty()) {
    ++line_number;
    const size_t eol = text.find('\n');
    // On a last line without a newline eol is npos, and substr takes all that is left.
    const std::string_view line = trim(text.substr(0, eol));
    text = eol == std::string_view::npos ? std::string_view() : text.substr(eol + 1);
    const std::vector<std::string_view> w = words(line);
    if (w.empty() || w[0][0] == '#') continue;
    if (w[0] == "v") {
      if (w.size() != 4 && w.size() != 7) {
        error = at_line(line_number, "a vertex needs x, y, z and optionally r, g, b");
        return false;
      }
      // A vertex without colours keeps the 0.8 grey, stored as 204.
      double v[6] = {0, 0, 0, 0.8, 0.8, 0.8};
      for (size_t i = 1; i < w.size(); ++i)
        if (!number(w[i], v[i - 1])) {
          error = at_line(line_number, "not a number: " + std::string(w[i]));
          return false;
        }
      if (out.vertices.size() >= part_model_max_vertices) {
        error = at_line(line_number, "more than " + std::to_string(part_model_max_vertices) + " vertices");
        return false;
      }
      out.vertices.push_back({float(v[0]), float(v[1]), float(v[2])});
      // Clamping comes before the narrowing, so 1.2 gives 255 instead of wrapping; 0.5 gives 128.
      auto channel = [](double c) { return uint8_t(std::lround(std::clamp(c, 0.0, 1.0) * 255)); };
      out.colours.push_back({channel(v[3]), channel(v[4]), channel(v[5])});
    } else if (w[0] == "f") {
      face.clear();
      for (size_t i = 1; i < w.size(); ++i) {
        long long k = 0;
        // Only the part before the first slash counts: "7/2/5" gives 7. Numbering starts at 1, so
        // 0 is refused.
        if (!integer(w[i].substr(0, w[i].find('/')), k) || k == 0) {
          error = at_line(line_number, "not a vertex number: " + std::string(w[i]));
          return false;
        }
        const long long n = (long long)out.vertices.size();
        // With 8 vertices read so far, 3 gives index 2 and -1 gives index 7. A face can thus name
        // only vertices that stand above it.
        const long long index = k > 0 ? k - 1 : n + k;
        if (index < 0 || index >= n) {
          error = at_line(line_number, "no vertex " + std::to_string(k));
          return false;
        }
        face.push_back(uint32_t(index));
      }
      if (face.size() < 3) {
        error = at_line(line_number, "a face needs three vertices");
        return false;
      }
      // A face of n corners makes n - 2 triangles. The test for three corners must come first, or
      // the unsigned subtraction could wrap.
      if (out.triangles.size() / 3 + face.size() - 2 > part_model_max_triangles) {
        error = at_line(line_number, "more than " + std::to_string(part_model_max_triangles) + " triangles");
        return false;
      }
      // Corners 0, 1, 2, 3 give the triangles 0 1 2 and 0 2 3, both turning the same way as the
      // face.
      for (size_t i = 1; i + 1 < face.size(); ++i) out.triangles.insert(out.triangles.end(), {face[0], face[i], face[i + 1]});
    }
  }
  if (out.triangles.empty()) {
    error = "no faces";
    return false;
  }
  // Bounds cover only vertices that a triangle uses, so a stray vertex does not widen them. The
  // first index exists because an empty model was refused above.
  out.min = out.max = out.vertices[out.triangles[0]];
  for (uint32_t i : out.triangles)
    for (int a = 0; a < 3; ++a) {
      out.min[a] = std::min(out.min[a], out.vertices[i][a]);
      out.max[a] = std::max(out.max[a], out.vertices[i][a]);
    }
  return true;
}

namespace {

std::vector<std::string> split_folders(const std::string& paths) {
  std::vector<std::string> out;
  std::string_view rest = paths;
  while (!rest.empty()) {
    const size_t sep = rest.find(';');
    const std::string_view folder = trim(rest.substr(0, sep));
    // Blank entries are dropped: "a; ;b" gives a and b.
    if (!folder.empty()) out.emplace_back(folder);
    rest = sep == std::string_view::npos ? std::string_view() : rest.substr(sep + 1);
  }
  return out;
}

// The file as named (absolute) or in the first folder that has it.
std::string locate(const std::vector<std::string>& folders, const std::string& name) {
  namespace fs = std::filesystem;
  // With an error code, a path that cannot be examined counts as not found instead of throwing.
  std::error_code ec;
  if (fs::path(name).is_absolute()) return fs::is_regular_file(name, ec) ? name : std::string();
  for (const std::string& folder : folders) {
    const fs::path p = fs::path(folder) / name;
    if (fs::is_regular_file(p, ec)) return p.string();
  }
  return {};
}

bool read_file(const std::string& path, std::string& bytes, std::string& error) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // The size is tested before the buffer is allocated, so an oversized file costs no memory.
  if (ec || size > part_model_max_bytes) {
    error = ec ? ec.message() : "larger than " + std::to_string(part_model_max_bytes) + " bytes";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    error = "cannot be opened";
    return false;
  }
  bytes.assign(size_t(size), '\0');
  in.read(bytes.data(), std::streamsize(size));
  // A file that shrank after its size was taken gives a short read and fails here.
  if (size_t(in.gcount()) != size) {
    error = "cannot be read";
    return false;
  }
  return true;
}

}  // namespace

bool parts_library::load(const std::string& paths, const std::string& list, bool replace, std::string& errors) {
  namespace fs = std::filesystem;
  errors.clear();
  // Happens before any file is read, so a load that then fails has still dropped the former
  // models.
  if (replace) m_models.clear();
  const std::vector<std::string> folders = split_folders(paths);
  // The parts to load: name and file.
  std::vector<std::pair<std::string, std::string>> parts;
  bool ok = true;
  if (list.empty()) {
    for (const std::string& folder : folders) {
      std::error_code ec;
      for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec) && it->path().extension() == ".obj")
          parts.emplace_back(it->path().stem().string(), it->path().string());
    }
    // Directory order is unspecified. Sorting by name, then path, makes the same file win each
    // time when two folders hold the same name.
    std::sort(parts.begin(), parts.end());
  } else {
    const std::string list_path = locate(folders, list);
    std::string text, error;
    if (list_path.empty() || !read_file(list_path, text, error)) {
      errors += list + ": " + (list_path.empty() ? std::string("not found") : error) + "\n";
      return false;
    }
    std::istringstream lines(text);
    std::string line;
    for (size_t n = 1; std::getline(lines, line); ++n) {
      const std::string_view l = trim(line);
      if (l.empty() || l[0] == '#' || l[0] == ';') continue;
      const size_t eq = l.find('=');
      const std::string file(trim(eq == std::string_view::npos ? l : l.substr(eq + 1)));
      // "wing = parts/w1.obj" is named wing; "parts/w1.obj" alone is named w1.
      const std::string name(eq == std::string_view::npos ? fs::path(file).stem().string() : std::string(trim(l.substr(0, eq))));
      const std::string path = file.empty() ? std::string() : locate(folders, file);
      if (name.empty() || path.empty()) {
        errors += list_path + ": " + at_line(n, (file.empty() ? "no file" : file + " not found")) + "\n";
        ok = false;
        continue;
      }
      parts.emplace_back(name, path);
    }
  }
  size_t loaded = 0;
  for (const auto& [name, path] : parts) {
    std::string bytes, error;
    auto model = std::make_shared<part_model>();
    if (!read_file(path, bytes, error) || !parse_part_model(bytes, *model, error)) {
      errors += path + ": " + error + "\n";
      ok = false;
      continue;
    }
    const CKeloString wide = from_utf8(name);
    const std::u16string key(wide.GetString(), size_t(wide.GetLength()));
    // A known name gets its model swapped in place, so names stay unique and the last part listed
    // wins.
    auto it = std::find_if(m_models.begin(), m_models.end(), [&](const auto& m) { return m.first == key; });
    if (it != m_models.end())
      it->second = std::move(model);
    else
      m_models.emplace_back(key, std::move(model));
    ++loaded;
  }
  // Parts that did load stay in the library even when this is false.
  return ok && loaded > 0;
}

std::shared_ptr<const part_model> parts_library::find(const std::u16string& name) const {
  for (const auto& [key, model] : m_models)
    if (key == name) return model;
  return nullptr;
}

}  // namespace Kelo::draw
