// Telemeter water levels: the file of a station and slot is found from the
// slot's universal time, and each of its error-free points goes to the gauge
// of (station code, point code).
#include "calc/run/inputs/telemeter.h"

#include <cstdio>
#include <fstream>
#include <optional>

#include "calc/run/services/calc_log.h"
#include "calc/run/services/messages.h"
#include "kernel/xml/xml_document.h"
#include "kernel/xml/xml_node_access.h"

namespace {

using vel_log::Error;

// Both the point and its water level must carry errorCode 0; a point that fails either test is not
// selected.
constexpr const char16_t* kPointPath = u"point[@errorCode='0'][observation/waterLevel[@errorCode='0']]";

bool HasSeparator(const CKeloString& text) {
  for (int i = 0; i < text.GetLength(); ++i)
    if (text[i] == u'/' || text[i] == u'\\') return true;
  return false;
}

// The files are read as the parser of their producer did: a document that
// declares a DTD is refused rather than read without it.
bool HasDocumentType(const Kelo::dom::document& doc) {
  constexpr int kDocumentTypeNode = 14;
  // A document type declaration stands beside the root element, so looking through the document's
  // direct children is enough.
  for (Kelo::dom::node n = doc.as_node().first_child(); n; n = n.next_sibling())
    if (int(n.type()) == kDocumentTypeNode) return true;
  return false;
}

// A station's file, read whole; one far larger than any slot's observations
// is not taken.
bool ReadSmallFile(const Kelo::pathname& path, std::string& bytes) {
  constexpr std::streamoff kLimit = 64 << 20;
  // Opening at the end makes tellg return the file's size, or -1 on failure, which the test below
  // catches. The seek back to 0 is then needed before reading, and a read that comes up short
  // returns false.
  std::ifstream in(path.native(), std::ios::binary | std::ios::ate);
  if (!in) return false;
  const std::streamoff size = in.tellg();
  if (size < 0 || size > kLimit) return false;
  bytes.resize(size_t(size));
  in.seekg(0);
  return bool(in.read(bytes.data(), size));
}

}  // namespace

void CollectTelemeterFiles(TelemeterQuery& query, const Kelo::pathname& folder, const CVelGaugeMap& gauges) {
  // Only the address is kept, so the gauge map must outlive every load made with this query.
  query.gauges = &gauges;
  query.stationCodes.clear();
  for (const auto& [key, entry] : gauges) query.stationCodes.insert(key.first);
  query.pathTemplate = CKeloString(folder.c_str());
  const int n = query.pathTemplate.GetLength();
  // An empty folder gets no separator, which keeps the path relative instead of starting it at the
  // root.
  if (n > 0 && query.pathTemplate[n - 1] != u'\\' && query.pathTemplate[n - 1] != u'/') query.pathTemplate += u'\\';
  query.pathTemplate += kVelTelemeterFilePattern;
}

CKeloString VelExpandTelemeterPath(const CKeloString& pathTemplate, const Kelo::dt& utc, const CKeloString& code) {
  CKeloString out;
  const char16_t* p = pathTemplate.GetString();
  auto number = [&](const char16_t* fmt, int value) { out.AppendFormat(fmt, unsigned(value)); };
  for (; *p; ++p) {
    if (*p != u'%') {
      out += *p;
      continue;
    }
    const char16_t c = *++p;
    switch (c) {
      // A '%' at the end stops here, before the loop can step past the terminator.
      case u'\0': return out;
      case u'C': out += code; break;
      case u'y': number(u"%04u", utc.year); break;
      case u'm': number(u"%02u", utc.month); break;
      case u'd': number(u"%02u", utc.day); break;
      case u'H': number(u"%02u", utc.hour); break;
      case u'M': number(u"%02u", utc.minute); break;
      case u'S': number(u"%02u", utc.second); break;
      // Fixed text here, where Ombrix::ExpandPattern computes both fields from a tile and an
      // offset.
      case u'b': out += u"0101"; break;
      case u'e': out += u"0000"; break;
      default: out += c; break;
    }
  }
  return out;
}

bool ReadTelemeterPoints(const TelemeterQuery& query, const Kelo::dom::node& product, const CKeloString& code,
                         uint32_t seconds) {
  Kelo::dom::node_list points = product.select_nodes(kPointPath);
  // A file without usable points is not an error; it simply adds no observations.
  if (!points || !query.gauges) return true;
  const std::u16string station(code.GetString());
  for (const Kelo::dom::node& point : points.nodes()) {
    std::optional<CKeloString> pointCode = Kelo::xml::getAttributeText(point.attributes(), u"pointCode");
    if (!pointCode) continue;
    // Spaces around the code would make the exact lookup below miss. The station code is used as
    // it was passed in.
    pointCode->Trim();
    auto it = query.gauges->find(CVelGaugeKey(station, std::u16string(pointCode->GetString())));
    // Points without a gauge in the project are skipped silently; the lookup never adds an entry
    // to the map.
    if (it == query.gauges->end() || !it->second.gauge) continue;
    float level = 0;
    if (!Kelo::CXmlNodeReader(point).getFloat(u"observation/waterLevel", level)) continue;
    // Values are appended in the order of the calls, so loading the same slot twice stores it
    // twice. A float holds whole seconds exactly up to 16777216, about 194 days.
    it->second.gauge->ObservedValues().push_back({float(seconds), level});
    PrintLog(Kelo::syslog_info, u"stationCode:%s pointCode:%s seconds:%d waterLevel:%f\n", code.GetString(),
             pointCode->GetString(), int(seconds), double(level));
  }
  return true;
}

bool ReadTelemeterDocument(const TelemeterQuery& query, const Kelo::dom::document& doc, const Kelo::pathname& path,
                           const CKeloString& code, uint32_t seconds) {
  try {
    Kelo::dom::node root = doc.root_element();
    Kelo::dom::node product = root ? Kelo::xml::selectNode(root, u"/product") : Kelo::dom::node();
    if (!product) {
      Error(VelMsg::invalidTelemeterFileFormat, VelShownPath(path).GetString());
      return false;
    }
    // Only the presence of the element is tested; the points are filed under the code given by the
    // caller.
    if (!product.select_single(u"prodIdInfo/stationCode")) {
      Error(VelMsg::cannotGetStationCode, VelShownPath(path).GetString());
      return false;
    }
    ReadTelemeterPoints(query, product, code, seconds);
  } catch (const Kelo::dom::dom_error& e) {
    // An error thrown while selecting nodes ends the file as a logged failure, but observations
    // stored before it stay with their gauges.
    Error(VelMsg::readFileFailed, VelShownPath(path).GetString(), e.text().GetString());
    return false;
  }
  PrintLog(Kelo::syslog_info, u"load %s.\n", VelShownPath(path).GetString());
  return true;
}

bool LoadTelemeterBytes(const TelemeterQuery& query, const void* data, size_t size, const Kelo::pathname& path,
                        const CKeloString& code, uint32_t seconds) {
  try {
    Kelo::dom::document doc = Kelo::xml::createDocument(u"");
    if (!doc.load_memory(data, size) || HasDocumentType(doc)) {
      Error(VelMsg::openTelemeterFileFailed, VelShownPath(path).GetString());
      return false;
    }
    return ReadTelemeterDocument(query, doc, path, code, seconds);
  } catch (const Kelo::dom::dom_error& e) {
    // Reached by errors from creating or parsing the document, since ReadTelemeterDocument handles
    // its own.
    Error(VelMsg::readFileFailed, VelShownPath(path).GetString(), e.text().GetString());
    return false;
  }
}

bool LoadTelemeterWaterLevels(const TelemeterQuery& query, int64_t t, uint32_t seconds, const CKeloString& code) {
  // The time t only chooses the file, through its universal time; seconds is what gets stored
  // beside each level.
  const Kelo::pathname path(VelExpandTelemeterPath(query.pathTemplate, Kelo::systime(t).universal_time(), code));
  // A station code never leads the reading out of the product folder.
  std::string bytes;
  // The code is tested first, so a file is not even opened for one that contains a separator.
  if (HasSeparator(code) || !ReadSmallFile(path, bytes)) {
    Error(VelMsg::openTelemeterFileFailed, VelShownPath(path).GetString());
    return false;
  }
  return LoadTelemeterBytes(query, bytes.data(), bytes.size(), path, code, seconds);
}
