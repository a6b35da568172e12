#pragma once
// Where the grid file is looked for, and the process-wide grid loaded once at
// first use.

#include <string>
#include <vector>

#include "datum/grid_table.h"

namespace Kelo::datum {

inline constexpr const char* kGridEnvironment = "KELODATUM_GRID";
inline constexpr const char* kGridFileName = "tky-jgd-grid.txt";

// The files to try, in order. A path in KELODATUM_GRID is the only one; else
// the per-user data folder, then ../data/datum/ beside the library file.
std::vector<std::string> grid_candidates(const char* env_grid, const char* xdg_data_home, const char* home,
                                         const std::string& library_file);

struct GridState {
  GridTable table;
  bool usable = false;
  std::string path;   // the file in use
  std::string error;  // why there is none
};

// Tries the candidates: a missing file moves on to the next, any other
// failure ends the search.
void load_first_grid(const std::vector<std::string>& candidates, GridState& state);

// The process-wide grid, loaded on the first call (the kernel log gets one
// Error line when there is none). Null when the conversions fall back.
const GridTable* process_grid();
const GridState& process_grid_state();

}  // namespace Kelo::datum
