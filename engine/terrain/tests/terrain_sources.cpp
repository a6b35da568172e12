// The terrain's internal classes are hidden inside the engine library, so the
// tests compile the terrain sources into the test program itself and reach
// the exported functions and the internals of the same copy.
#include "terrain/channel_records.cpp"
#include "terrain/depression_search.cpp"
#include "terrain/terrain.cpp"
#include "terrain/terrain_analysis.cpp"
#include "terrain/terrain_exports.cpp"
#include "terrain/terrain_worker_pool.cpp"
#include "terrain/unit_depressions.cpp"
