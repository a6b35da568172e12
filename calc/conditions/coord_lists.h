#pragma once
// Coordinate lists of the project file: an element named by the cell (for
// instance "pts") holding one "coord" text element per point, numbers in
// radians at 15 digits separated by single spaces.
#include <vector>

#include "calc/conditions/xml_context.h"
#include "kernel/geo/latlon.h"
#include "kernel/geo/latlon_line.h"

// A point of a four-number list: the position and two values.
struct CVelLatLonValues {
  Kelo::latlon pos;
  double first = 0;
  double second = 0;
  friend bool operator==(const CVelLatLonValues&, const CVelLatLonValues&) = default;
};
using CVelLatLonValuesLine = std::vector<CVelLatLonValues>;

// Saving appends the list's element under the context's element, also for an
// empty list, and returns it.
Kelo::dom::node SaveCoordList2(CVelXmlContext& ctx, const char16_t* name, const Kelo::latlon_line_t& line);
Kelo::dom::node SaveCoordList3(CVelXmlContext& ctx, const char16_t* name, const Kelo::latlonalt_line_t& line);
Kelo::dom::node SaveCoordList4(CVelXmlContext& ctx, const char16_t* name, const CVelLatLonValuesLine& line);

// Loading empties the list, then reads "name/coord" below the context's
// element. Fewer than two points, or any coord that does not fit the form,
// leave the list empty. A coord whose numbers cannot be a point (not finite,
// off the globe) is kept and refused to the read audit, which stops the run;
// so is one that does not fit the form.
void LoadCoordList2(CVelXmlContext& ctx, const char16_t* name, Kelo::latlon_line_t& line);
void LoadCoordList3(CVelXmlContext& ctx, const char16_t* name, Kelo::latlonalt_line_t& line);
void LoadCoordList4(CVelXmlContext& ctx, const char16_t* name, CVelLatLonValuesLine& line);

// Whether latitude and longitude (radians) are finite and on the globe; a
// longitude may run a turn either way.
bool VelOnGlobe(const Kelo::latlon& p);

// Save or load by the context's direction.
void ExchangeCoordList2(CVelXmlContext& ctx, const char16_t* name, Kelo::latlon_line_t& line);
void ExchangeCoordList3(CVelXmlContext& ctx, const char16_t* name, Kelo::latlonalt_line_t& line);
void ExchangeCoordList4(CVelXmlContext& ctx, const char16_t* name, CVelLatLonValuesLine& line);
