#pragma once
// Coordinate systems in the well-known-text form of ".prj" files: a PROJCS or
// GEOGCS with its sub-elements, read from and written to files, built from a
// Kelo::CoordinateSystem with the usual preset names, and recognised back.

#include <cstdio>
#include <vector>

#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/geo/coordinate_system.h"
#include "kernel/kelobase_export.h"

namespace Kelo::OGC::WKT {

class KELOBASE_API AUTHORITY {
 public:
  CKeloStringA name;
  CKeloStringA code;

  bool empty() const { return name.IsEmpty() && code.IsEmpty(); }
  // Writes nothing for an empty element unless forced.
  void save(FILE* fp, bool comma, bool force = false) const;
};

class KELOBASE_API TOWGS84 {
 public:
  double dx = 0, dy = 0, dz = 0;  // shifts
  double rx = 0, ry = 0, rz = 0;  // rotations
  double ds = 0;                  // scale change

  bool empty() const;
  void save(FILE* fp, bool comma, bool force = false) const;
};

class KELOBASE_API SPHEROID {
 public:
  CKeloStringA name;
  double semi_major_axis = 0;
  double inverse_flattening = 0;
  AUTHORITY authority;

  // By the numbers only: WGS 84's ellipsoid counts as GRS80.
  bool is_GRS80() const;
  bool is_BESSEL() const;
  void init_GRS80(const char* spheroid_name);
  void init_BESSEL(const char* spheroid_name);
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API DATUM {
 public:
  CKeloStringA name;
  SPHEROID spheroid;
  TOWGS84 towgs84;
  AUTHORITY authority;

  bool is_GRS80() const;
  bool is_BESSEL() const;
  void init_GRS80(const char* datum_name, const char* spheroid_name);
  void init_BESSEL(const char* datum_name, const char* spheroid_name);
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API PRIMEM {
 public:
  CKeloStringA name;
  double longitude = 0;
  AUTHORITY authority;

  void init_greenwich();
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API UNIT {
 public:
  CKeloStringA name;
  double factor = 0;
  AUTHORITY authority;

  bool is_degree() const;
  bool is_meter() const;
  void init_degree();
  void init_meter();
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API AXIS {
 public:
  CKeloStringA name;
  CKeloStringA direction;  // the bare word, such as NORTH

  bool empty() const { return name.IsEmpty() && direction.IsEmpty(); }
  // Each is true also for an empty axis.
  bool is_lon_geogcs_default() const;
  bool is_lat_geogcs_default() const;
  bool is_x_projcs_default() const;
  bool is_y_projcs_default() const;
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API GEOGCS {
 public:
  CKeloStringA name;
  DATUM datum;
  PRIMEM primem;
  UNIT unit;  // angular
  AXIS axis1;
  AXIS axis2;
  AUTHORITY authority;

  bool is_GRS80() const;
  bool is_BESSEL() const;
  void init_GRS80(const char* name, const char* datum_name, const char* spheroid_name);
  void init_BESSEL(const char* name, const char* datum_name, const char* spheroid_name);
  void save(FILE* fp, bool comma) const;

 private:
  bool default_axes() const;
};

class KELOBASE_API PROJECTION {
 public:
  CKeloStringA name;
  AUTHORITY authority;

  bool is_transverse_mercator() const;
  void init_transverse_mercator();
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API PARAMETER {
 public:
  CKeloStringA name;
  double value = 0;

  PARAMETER() = default;
  PARAMETER(const char* parameter_name, double parameter_value) : name(parameter_name), value(parameter_value) {}
  void save(FILE* fp, bool comma) const;
};

class KELOBASE_API PROJCS {
 public:
  // The transverse Mercator parameters; angles in the geographic unit.
  struct Parameters {
    double False_Easting = 0;
    double False_Northing = 0;
    double Central_Meridian = 0;
    double Latitude_Of_Origin = 0;
    double Scale_Factor = 0;
  };

  CKeloStringA name;
  GEOGCS geogcs;
  PROJECTION projection;
  std::vector<PARAMETER> parameters;  // in text order
  UNIT unit;  // linear
  AXIS axis1;
  AXIS axis2;
  AUTHORITY authority;

  void parse_parameters(Parameters& out) const;
  // Appends False_Easting, False_Northing, Central_Meridian, Scale_Factor and
  // Latitude_Of_Origin in that order.
  void init_parameters(const Parameters& p);
  // The plane zone or UTM zone described, or cs_undefined.
  Kelo::CoordinateSystem is_UTM() const;
  Kelo::CoordinateSystem is_Japan() const;
  // Presets; false with the element untouched when the zone is invalid.
  bool init_Japan(const Kelo::CoordinateSystem& cs);
  bool init_UTM(const Kelo::CoordinateSystem& cs);
  void save(FILE* fp) const;

 private:
  bool default_axes() const;
};

class KELOBASE_API CoordinateSystem {
 public:
  enum Kind : std::int32_t { kind_empty = 0, kind_geographic = 1, kind_projected = 2 };

  std::int32_t kind = kind_empty;
  GEOGCS geogcs;  // kind 1
  PROJCS projcs;  // kind 2

  CoordinateSystem() = default;
  // The ".prj" preset of the system; kind 0 for an unknown type or zone.
  explicit CoordinateSystem(const Kelo::CoordinateSystem& cs);

  // Reads a local file; false on an open failure or any text that is not
  // exactly one PROJCS or GEOGCS. Values read before an error stay set.
  bool load(const pathname& path);
  // The same from an open stream (a downloaded ".prj" comes this way).
  bool load(FILE* fp);
  // Writes the text as one line. An existing file is replaced only once the
  // new text is completely written; false when nothing could be written.
  bool save(const pathname& path) const;
  Kelo::CoordinateSystem detect_type() const;
};

}  // namespace Kelo::OGC::WKT
