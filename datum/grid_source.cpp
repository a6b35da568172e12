// Finding the grid file and loading it once per process.
#include <dlfcn.h>

#include <cstdlib>
#include <mutex>

#include "datum/grid_source.h"
#include "datum/tky_jgd.h"
#include "kernel/foundation/syslog.h"

namespace Kelo::datum {
namespace {

// An empty variable counts as unset, so KELODATUM_GRID="" leads on to the folder search instead of
// naming an empty path.
bool set(const char* s) { return s && *s; }

std::string library_file() {
  // dladdr maps the address of a function defined here to the binary that contains it, which lets
  // the grid be found relative to the library wherever it is installed.
  Dl_info info{};
  if (dladdr(reinterpret_cast<const void*>(&process_grid_state), &info) && info.dli_fname) return info.dli_fname;
  return {};
}

class GridSource {
 public:
  const GridState& state() {
    // Concurrent first callers wait here until load() has finished. m_state is not written after
    // that, so the returned reference can be read without a lock.
    std::call_once(m_once, [this] { load(); });
    return m_state;
  }

 private:
  void load() {
    load_first_grid(grid_candidates(std::getenv(kGridEnvironment), std::getenv("XDG_DATA_HOME"),
                                    std::getenv("HOME"), library_file()),
                    m_state);
    if (!m_state.usable) KeloSysLog(syslog_error, "kelodatum: %s\n", m_state.error.c_str());
  }

  std::once_flag m_once;
  GridState m_state;
};

GridSource& source() {
  static GridSource s;
  return s;
}

}  // namespace

std::vector<std::string> grid_candidates(const char* env_grid, const char* xdg_data_home, const char* home,
                                         const std::string& library_file) {
  if (set(env_grid)) return {env_grid};
  std::vector<std::string> out;
  const std::string tail = std::string("/Tarvel/datum/") + kGridFileName;
  // A relative XDG_DATA_HOME is invalid and ignored, as the XDG rules say.
  if (set(xdg_data_home) && xdg_data_home[0] == '/')
    out.push_back(xdg_data_home + tail);
  else if (set(home))
    out.push_back(std::string(home) + "/.local/share" + tail);
  if (!library_file.empty()) {
    // "/opt/k/lib/libk.so" gives the folder "/opt/k/lib" and so "/opt/k/lib/../data/datum/"; a
    // name without a slash is taken relative to the working directory.
    const std::size_t slash = library_file.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : library_file.substr(0, slash);
    out.push_back(folder + "/../data/datum/" + kGridFileName);
  }
  return out;
}

void load_first_grid(const std::vector<std::string>& candidates, GridState& state) {
  std::string tried;
  for (const std::string& path : candidates) {
    std::string error;
    GridTable table;
    const grid_file_result r = load_grid_file(path, table, error);
    if (r == grid_file_result::loaded) {
      state.table = std::move(table);
      state.usable = true;
      state.path = path;
      state.error.clear();
      return;
    }
    if (!tried.empty()) tried += "; ";
    if (r == grid_file_result::missing) {
      tried += path + ": not found";
      continue;
    }
    // A file that exists but is refused ends the search, so a lower-priority grid cannot silently
    // replace it. With an earlier miss the text reads "<first>: not found; <reason for the
    // second>".
    tried += error;
    break;
  }
  // Each failed candidate adds text, so this is empty only when the candidate list was.
  if (tried.empty()) tried = "no place to look (KELODATUM_GRID, XDG_DATA_HOME and HOME are unset)";
  state.usable = false;
  state.error = "no usable Tokyo datum to JGD2000 parameter grid, so conversions use the three-parameter shift (" +
                tried + ")";
}

const GridState& process_grid_state() { return source().state(); }

// The pointer refers into the static GridSource, so callers must not free it.
const GridTable* process_grid() {
  const GridState& s = source().state();
  return s.usable ? &s.table : nullptr;
}

}  // namespace Kelo::datum

namespace Kelo {

bool datum_grid_status(std::string& error) {
  const datum::GridState& s = datum::process_grid_state();
  error = s.usable ? std::string() : s.error;
  return s.usable;
}

}  // namespace Kelo
