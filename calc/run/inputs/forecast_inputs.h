#pragma once
// Floor 5 of the run, inputs/: the outside inputs, forecast and radar products, telemeter and exchange files.
// The forecast inputs of a run with a rainfall-product area: the analyses
// before the reference time and the forecasts after it, read from product
// tiles into one rainfall grid file in the work data folder, the radar mesh
// files of the reference time, and a rainfall condition over the grid file
// in the project's rainfall manager.
#include <cstdint>
#include <vector>

#include "calc/run/inputs/ombrix_product.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"

struct CVelCalcSettings;
class CVelProject;

// The header lines of the product settings, at Info.
void LogForecastParameters(const CVelCalcSettings& settings);

// A new random GUID as text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x".
CKeloString VelNewGuidText();

// The rainfall grid file of the reader's frames, in bytes.
std::vector<uint8_t> RainfallGridBytes(const OmbrixProductReader& reader);

// Reads the products, writes the grid file and the radar files, and adds the
// rainfall condition. True also when there was no product to read; false
// (logged) when the grid file cannot be written or the project has no
// rainfall manager to take it.
bool LoadForecastInputs(const CVelCalcSettings& settings, CVelProject& project, const Kelo::pathname& outputFolder);
