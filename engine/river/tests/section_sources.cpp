// The engine is built with hidden symbols, so the section classes are compiled
// into this test program as well.
#include "river/sections/root_solvers.h"
#include "river/sections/section_hydraulics.cpp"
#include "river/sections/section_table.cpp"
#include "river/sections/traverse_arbitrary.cpp"
#include "river/sections/traverse_circle.cpp"
#include "river/sections/traverse_exports.cpp"
