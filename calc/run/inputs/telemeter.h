#pragma once
// Observed water levels of the hours before a reference time: one telemeter
// XML file per station and 10-minute slot in the rainfall-product folder,
// whose points are stored in the gauges that carry the station's and the
// point's codes.
#include <cstdint>
#include <set>
#include <string>

#include "calc/conditions/project_links.h"
#include "kernel/dom/dom.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/pathname.h"
#include "kernel/foundation/systime.h"

struct TelemeterQuery {
  const CVelGaugeMap* gauges = nullptr;   // not owned
  std::set<std::u16string> stationCodes;  // each code of the map once, in order
  CKeloString pathTemplate;               // folder + "117001-%C-0000-%y%m%d%H%M00.xml"
};

// The file name pattern behind the product folder.
inline constexpr const char16_t* kVelTelemeterFilePattern = u"117001-%C-0000-%y%m%d%H%M00.xml";

void CollectTelemeterFiles(TelemeterQuery& query, const Kelo::pathname& folder, const CVelGaugeMap& gauges);
// Reads the station's file of the slot time t; false (logged) when it is
// missing or unusable. A code with a path separator is not read.
bool LoadTelemeterWaterLevels(const TelemeterQuery& query, int64_t t, uint32_t seconds, const CKeloString& code);
// The observations below "/product" into the gauges of (code, point code).
bool ReadTelemeterPoints(const TelemeterQuery& query, const Kelo::dom::node& product, const CKeloString& code,
                         uint32_t seconds);
// A loaded document of a station's file (path for the messages).
bool ReadTelemeterDocument(const TelemeterQuery& query, const Kelo::dom::document& doc, const Kelo::pathname& path,
                           const CKeloString& code, uint32_t seconds);

// The bytes of a station's file: refused (message 71) when they are not
// XML or declare a DTD.
bool LoadTelemeterBytes(const TelemeterQuery& query, const void* data, size_t size, const Kelo::pathname& path,
                        const CKeloString& code, uint32_t seconds);

// The template with its % sequences replaced from the universal time and the
// station code.
CKeloString VelExpandTelemeterPath(const CKeloString& pathTemplate, const Kelo::dt& utc, const CKeloString& code);

// The telemeter calls of a project load, over one query.
class CVelTelemeterReader {
 public:
  void Collect(const Kelo::pathname& folder, const CVelGaugeMap& gauges) {
    CollectTelemeterFiles(m_query, folder, gauges);
  }
  bool Load(int64_t time, int64_t seconds, const CKeloString& code) {
    return LoadTelemeterWaterLevels(m_query, time, uint32_t(seconds), code);
  }
  const TelemeterQuery& Query() const { return m_query; }

 private:
  TelemeterQuery m_query;
};
