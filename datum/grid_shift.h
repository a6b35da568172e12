#pragma once
// The grid lookup and the conversions on a given grid (null: none).

#include "datum/grid_table.h"
#include "kernel/geo/latlon.h"

namespace Kelo {

// The interpolated shift (JGD2000 minus Tokyo) at a Tokyo-datum position of
// the process-wide grid; false, leaving `shift` alone, where the grid has no
// value for the position's cell.
bool tky2jgd_grid_shift(const latlon& tky, latlon& shift);

namespace datum {

bool grid_shift(const GridTable& grid, const latlon& tky, latlon& shift);
void tky2jgd(const GridTable* grid, const latlon& tky, latlon& jgd, bool shift_only);
void jgd2tky(const GridTable* grid, const latlon& jgd, latlon& tky, bool shift_only);
// The three-parameter geocentric shift alone.
void tky2jgd_three_parameter(const latlon& tky, latlon& jgd);
void jgd2tky_three_parameter(const latlon& jgd, latlon& tky);

}  // namespace datum
}  // namespace Kelo
