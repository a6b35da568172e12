// Reading a Shapefile set into records.
#include "ui/gis/shp/shp_shape.h"

#include <strings.h>

#include <algorithm>
#include <cstring>

#include "kernel/data/http_stdio_file.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/text_codepage.h"
#include "kernel/geo/wkt.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/frame_progress.h"
#include "ui/gis/shp/shp_bytes.h"
#include "ui/gis/shp/shp_text.h"

namespace Kelo::SHP {

namespace {

constexpr int32_t shp_file_code = 9994;
constexpr int32_t shp_version = 1000;

// The 100-byte main header of ".shp" and ".shx": file code 9994
// (big-endian) and version 1000 (little-endian); nothing else is used.
bool read_main_header(FILE* fp) {
  uint8_t h[100];
  if (std::fread(h, 1, sizeof h, fp) != sizeof h) return false;
  return bytes::be32(h) == shp_file_code && bytes::le32(h + 28) == shp_version;
}

// Texts of the download outcomes of the HTTP stream.
const char16_t* download_error_text(int32_t code) {
  switch (code) {
    case hresult::access_denied: return u"Access to the resource was denied.";
    case hresult::out_of_memory: return u"There is not enough memory to hold the download.";
    case hresult::timeout: return u"The download did not start in time.";
    case hresult::cannot_connect: return u"The server cannot be reached.";
    case hresult::resource_not_found: return u"The resource was not found on the server.";
    case hresult::download_failure: return u"The download failed.";
    default: return nullptr;
  }
}

}  // namespace

Shape::Shape() = default;

Shape::~Shape() { save_attributes(); }

void Shape::clear() {
  detach();
  m_highlights.clear();
  m_fields.clear();
  m_objects.clear();
  m_filename->clear();
  m_particular_name.Empty();
  m_particular.clear();
  m_error.Empty();
  m_warning.Empty();
  m_cs_changed = false;
  m_attributes_changed = false;
  m_type_bits = 0;
  m_source_scheme = source_file;
  m_code_page = 0;
  m_record_length = 0;
}

bool Shape::set_sys_error_message(int32_t code) {
  m_error.Empty();
  if (const char16_t* text = download_error_text(code)) {
    m_error = text;
    return true;
  }
  // A code of the system's numbering wrapped as an HRESULT.
  const uint32_t u = uint32_t(code);
  const uint32_t win32 = (u & 0xFFFF0000u) == 0x80070000u ? (u & 0xFFFFu) : u;
  m_error = KeloFormatWin32Message(FORMAT_MESSAGE_FROM_SYSTEM, nullptr, win32, 0, nullptr);
  return !m_error.IsEmpty();
}

CKeloString Shape::table_text(const char* bytes) const { return content_to_wide(bytes, m_code_page); }

std::string Shape::table_bytes(const char16_t* text) const { return wide_to_content(text, m_code_page); }

int Shape::find_field_desc(const char* name) const {
  for (size_t i = 0; i < m_fields.size(); ++i)
    if (strcasecmp(m_fields[i].name, name) == 0) return int(i);
  return -1;
}

bool Shape::set_cs(const CoordinateSystem& cs) {
  if (cs == m_cs) return false;
  m_cs = cs;
  m_cs_changed = true;
  return true;
}

// The header and field descriptors; records follow right after the 0x0D
// that ends the descriptors (the header length is not sought).
bool Shape::read_dbf_header(FILE* fp, const pathname& path) {
  const auto refuse = [&] {
    m_fields.clear();
    set_error_message(keloview_resources().formatString(keloview_text::dbfInvalidHeader, path.c_str()));
    return false;
  };
  uint8_t h[32];
  const size_t got = std::fread(h, 1, sizeof h, fp);
  if (got == 0 && std::feof(fp)) {
    set_error_message(keloview_resources().formatString(keloview_text::fileIsEmpty, path.c_str()));
    return false;
  }
  if (got != sizeof h) return refuse();
  const int header_length = bytes::le16(h + 8);
  const size_t record_length = bytes::le16(h + 10);
  // The table's own word on its encoding; a ".cpg" beside it overrides.
  m_code_page = language_driver_code_page(h[29]);
  const int count = (header_length - 32) / 32;
  if (count < 0) return refuse();
  m_fields.reserve(size_t(count));
  int64_t sum = 1;
  for (int i = 0; i < count; ++i) {
    uint8_t d[32];
    if (std::fread(d, 1, sizeof d, fp) != sizeof d) return refuse();
    FieldDesc f;
    std::memcpy(f.name, d, 11);
    f.name[11] = 0;
    erase_trailing_spaces(f.name);
    f.type = char(d[11]);
    f.length = d[16];
    f.decimal_count = d[17];
    f.offset = int32_t(sum + i);
    sum += f.length;
    m_fields.push_back(f);
  }
  if (std::fgetc(fp) != 0x0D) return refuse();
  if (sum != int64_t(record_length)) return refuse();
  m_record_length = record_length;
  return true;
}

void Shape::read_records(FILE* shp, int64_t shp_length, FILE* shx, FILE* dbf, CKeloFrameProgress* progress,
                         const file_names& names) {
  if (progress) progress->SetRange(shp_length, 500);

  std::vector<uint8_t> content;
  std::vector<char> record(m_record_length);
  int64_t records_bytes = 0;
  int64_t shp_end = 100;  // where the last record met in the main file ends
  int number = 0;         // of the record at hand, from 1
  bool cut_short = false;
  const auto format = [](unsigned id, const pathname& file, int n) {
    return keloview_resources().formatString(id, file.c_str(), FormatCString(u"%d", n).GetString());
  };
  const auto note_cut_short = [&] {
    if (!cut_short) add_warning(format(keloview_text::shpCutShort, names.shp, number));
    cut_short = true;
  };
  // The attributes of the record at hand, read in step with the shapes also
  // for records that are skipped; a table that ends early ends the loop.
  const auto read_attributes = [&] {
    if (!dbf || !m_record_length || std::fread(record.data(), 1, m_record_length, dbf) == m_record_length) return true;
    add_warning(format(keloview_text::dbfFewerRecords, names.dbf, number));
    return false;
  };
  for (;;) {
    ++number;
    if (shx) {
      uint8_t entry[8];
      if (std::fread(entry, 1, sizeof entry, shx) != sizeof entry) break;
      const int64_t offset = int64_t(uint32_t(bytes::be32(entry))) * 2;
      // A damaged entry or record is skipped: the index locates the next one.
      if (offset + 12 > shp_length || fseeko(shp, offset, SEEK_SET) != 0) {
        if (offset + 12 > shp_length) note_cut_short();
        if (!read_attributes()) break;
        continue;
      }
    }
    uint8_t h[12];
    const size_t got = std::fread(h, 1, sizeof h, shp);
    if (got != sizeof h) {
      if (got > 0) note_cut_short();
      break;
    }
    const int32_t words = bytes::be32(h + 4);
    const int32_t type = bytes::le32(h + 8);
    // The content length counts the shape type: below 2 words, or ending
    // past the file, the record is not there. Without an index nothing says
    // where the next record starts and the loop ends.
    const int64_t size = int64_t(words) * 2 - 4;
    const int64_t p = ftello(shp);
    if (words < 2 || p < 0 || p + size > shp_length) {
      note_cut_short();
      if (!shx || !read_attributes()) break;
      continue;
    }
    shp_end = std::max(shp_end, p + size);
    // An index that points at records already read again and again would
    // make more records than the file holds: the records read may add up to
    // the file's length at most.
    records_bytes += size + 12;
    if (records_bytes > shp_length) break;
    if (!read_attributes()) break;
    if (progress) progress->SetPos(p);
    content.resize(size_t(size));
    if (size && std::fread(content.data(), 1, size_t(size), shp) != size_t(size)) break;
    intrusive_ptr<Object> object(create_object(type));
    if (!object) continue;
    if (!object->load(content.data(), content.size())) continue;
    if (dbf) object->set_recdata(m_fields, record.data(), m_record_length);
    m_objects.push_back(std::move(object));
    m_type_bits |= int32_t(1u << type);
  }
  // Records in the main file after the last one the index lists.
  if (shx && !cut_short && shp_end + 12 <= shp_length) add_warning(keloview_resources().formatString(
      keloview_text::shxFewerRecords, names.shx.c_str()));
  if (!m_warning.IsEmpty())
    add_warning(m_objects.size() == 1
                    ? keloview_resources().getString(keloview_text::shpOneWholeRecordRead)
                    : keloview_resources().formatString(keloview_text::shpWholeRecordsRead,
                                                        FormatCString(u"%d", int(m_objects.size())).GetString()));
}

void Shape::add_warning(const CKeloString& text) {
  if (!m_warning.IsEmpty()) m_warning += u"\n";
  m_warning += text;
}

bool Shape::read_streams(FILE* shp, int64_t shp_length, FILE* shx, FILE* dbf) {
  clear();
  if (!read_main_header(shp)) return false;
  if (shx && !read_main_header(shx)) shx = nullptr;
  if (dbf && !read_dbf_header(dbf, pathname(u"dbf"))) return false;
  read_records(shp, shp_length, shx, dbf, nullptr, {pathname(u"shp"), pathname(u"shx"), pathname(u"dbf")});
  return true;
}

bool Shape::load(const pathname& path, CKeloFrameProgress* progress) {
  clear();
  const pathname shx_path = pathname(path).append_suffix(u".shx", true);
  const pathname dbf_path = pathname(path).append_suffix(u".dbf", true);
  const pathname cpg_path = pathname(path).append_suffix(u".cpg", true);
  const pathname prj_path = pathname(path).append_suffix(u".prj", true);
  const pathname atr_path = pathname(path).append_suffix(u".atr", true);

  http_stdio_file shp;
  if (!shp.open(path, u"rb")) {
    const int32_t code = shp.hr();
    if (code == 0 || !set_sys_error_message(code))
      set_error_message(keloview_resources().formatString(keloview_text::shpOpenFailed, path.c_str()));
    else
      m_error = keloview_resources().formatString(keloview_text::shpOpenFailed, path.c_str()) + u"\n" + m_error;
    return false;
  }
  if (!read_main_header(shp)) {
    const bool empty = std::ftell(shp) == 0 && std::feof(shp);
    set_error_message(keloview_resources().formatString(
        empty ? keloview_text::fileIsEmpty : keloview_text::shpInvalidHeader, path.c_str()));
    return false;
  }
  http_stdio_file shx;
  if (shx.open(shx_path, u"rb") && !read_main_header(shx)) shx.close();
  http_stdio_file dbf;
  if (dbf.open(dbf_path, u"rb") && !read_dbf_header(dbf, dbf_path)) return false;
  // A ".cpg" declares the table's encoding ahead of its header's language
  // driver; one that names nothing known leaves the header's word. Neither:
  // the legacy code page of the interface language.
  if (dbf.is_open()) {
    http_stdio_file cpg;
    char name[64] = {};
    if (cpg.open(cpg_path, u"rb")) {
      const size_t n = std::fread(name, 1, sizeof name - 1, cpg);
      if (const int named = code_page_from_name(std::string_view(name, n))) m_code_page = named;
    }
  }

  read_records(shp, shp.file_length(), shx.is_open() ? static_cast<FILE*>(shx) : nullptr,
               dbf.is_open() ? static_cast<FILE*>(dbf) : nullptr, progress, {path, shx_path, dbf_path});

  // The coordinate system: undefined when the ".prj" is missing or unusable.
  {
    http_stdio_file prj;
    OGC::WKT::CoordinateSystem wkt;
    if (prj.open(prj_path, u"rb") && wkt.load(static_cast<FILE*>(prj)))
      m_cs = wkt.detect_type();
    else
      m_cs = CoordinateSystem();
  }
  m_source_scheme = shp.scheme() == http_stdio_file::scheme_url ? source_url : source_file;
  if (m_source_scheme != source_url) load_attributes(atr_path);
  *m_filename = path;
  return true;
}

}  // namespace Kelo::SHP
