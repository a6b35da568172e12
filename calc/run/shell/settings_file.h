#pragma once
// Reading the settings file ("TidewellSettings") into the settings record.
#include "calc/run/services/calc_settings.h"
#include "kernel/xml/configuration.h"

// Overlays the rows of one section's "landuse" elements onto table.
void ReadLandUseRows(std::vector<LandUseRow>& table, const Kelo::xml::CConfiguration& config,
                     const char16_t* section);

// A corner text "deg/min/sec deg/min/sec" (latitude, longitude) in arc
// seconds; false unless all six numbers are read.
bool ParseCorner(const char16_t* text, uint32_t (&corner)[2]);

// The settings file held in memory (the fuzz entry): loads and applies it
// like a file; false when it is not a settings document.
bool LoadSettingsBuffer(CVelCalcSettings& settings, const void* bytes, size_t size);
