/*
 * Reads addresses through four fixed statements and matches typed text against the rows read. A
 * caller takes the areas first, passes an area's code to Rows for level 1, then passes a chosen
 * row back as the parent for the next level. Rows go to the caller's sink and nothing is kept
 * here. The two search functions work on vectors the caller has filled and return indices into
 * them.
 */
#include "plugins/std/std_address.h"

#include "kernel/foundation/text_utils.h"

namespace std_plugin {

using namespace Kelo;

namespace address_sql {
const char16_t* const areas = u"SELECT CODE0, NAME, READ\n  FROM ADDR0\n ORDER BY CODE0";
// The area code is bound as a prefix: 13 becomes the pattern 13%. The join drops a municipality
// that has no level 0 entry in ADDR.
const char16_t* const municipalities =
    u"SELECT A.CODE1, A.NAME, A.READ, J.LEVEL, J.LAT, J.LON\n  FROM ADDR1 A, ADDR J\n WHERE A.CODE1 LIKE ? || '%'\n"
    u"   AND A.CODE1 = J.CODE1\n   AND J.LEVEL = 0\n ORDER BY A.READ";
const char16_t* const towns =
    u"SELECT A.CODE1, A.CODE2, A.NAME, A.READ, J.LEVEL, J.LAT, J.LON\n  FROM ADDR2 A, ADDR J\n WHERE A.CODE1 = ?\n"
    u"   AND A.CODE1 = J.CODE1\n   AND A.CODE2 = J.CODE2\n   AND J.LEVEL = 1\n ORDER BY A.READ, A.CODE2";
const char16_t* const blocks =
    u"SELECT A.CODE1, A.CODE2, A.CODE3, A.NAME, A.READ, J.LEVEL, J.LAT, J.LON\n  FROM ADDR3 A, ADDR J\n"
    u" WHERE A.CODE1 = ?\n   AND A.CODE2 = ?\n   AND A.CODE1 = J.CODE1\n   AND A.CODE2 = J.CODE2\n"
    u"   AND A.CODE3 = J.CODE3\n   AND J.LEVEL = 2\n ORDER BY A.CODE3";
}  // namespace address_sql

namespace {
CKeloString text_at(const SQLiteQuery& q, int column) {
  const char16_t* t = q.GetText(column);
  return t ? CKeloString(t) : CKeloString();
}
}  // namespace

void address_source::Areas(const std::function<void(AddressArea&&)>& sink) {
  SQLiteQuery q(m_db, address_sql::areas);
  // The statement gives code, name, reading, while AddressArea starts with the name, hence columns
  // 1, 2, 0.
  for (; !q.IsEOF(); q.MoveNext()) sink({text_at(q, 1), text_at(q, 2), text_at(q, 0)});
}

void address_source::Rows(int level, const CKeloString& code0, const AddressRow* parent,
                          const std::function<void(AddressRow&&)>& sink) {
  const char16_t* sql = level == 1 ? address_sql::municipalities : level == 2 ? address_sql::towns : address_sql::blocks;
  SQLiteQuery q(m_db, sql);
  // The codes a level's statement gives; the name, reading and position
  // follow them.
  const int codes = level;
  // The columns after the codes shift with the level: at level 2 the codes are columns 0 and 1,
  // the name 2, the reading 3, the level 4 and the position 5 and 6. A column added to a statement
  // must keep this order.
  if (level == 1) {
    q.BindText(1, code0.GetString());
  } else {
    // Without a parent there is no code to bind, so the sink gets no rows.
    if (!parent) return;
    q.BindText(1, parent->code1.GetString());
    if (level == 3) q.BindText(2, parent->code2.GetString());
  }
  for (; !q.IsEOF(); q.MoveNext()) {
    AddressRow r;
    r.code1 = text_at(q, 0);
    if (codes > 1) r.code2 = text_at(q, 1);
    if (codes > 2) r.code3 = text_at(q, 2);
    r.name = text_at(q, codes);
    r.reading = text_at(q, codes + 1);
    r.level = q.GetInt(codes + 2);
    r.latitude = q.GetDouble(codes + 3);
    r.longitude = q.GetDouble(codes + 4);
    sink(std::move(r));
  }
}

// Only the typed text is mapped; the searches below compare it with the stored readings as they
// are.
CKeloString address_reading_key(const CKeloString& text) {
  // Upper case again after the width mapping: full-width letters only become
  // ASCII there.
  const CKeloString kana = LCMapStringW(lcmap_uppercase | lcmap_katakana | lcmap_halfwidth, text.GetString(), -1);
  return LCMapStringW(lcmap_uppercase, kana.GetString(), -1);
}

std::vector<std::size_t> filter_address_rows(const std::vector<AddressRow>& rows, const CKeloString& text) {
  std::vector<std::size_t> out;
  const CKeloString key = address_reading_key(text);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (text.IsEmpty() || rows[i].name.Find(text.GetString()) >= 0 || rows[i].reading.Find(key.GetString()) >= 0)
      out.push_back(i);
  }
  return out;
}

int find_area_by_prefix(const std::vector<AddressArea>& areas, const CKeloString& text) {
  if (text.IsEmpty()) return -1;
  const CKeloString key = address_reading_key(text);
  // An empty prefix is refused, since it would otherwise match the first area whatever was typed.
  auto begins = [](const CKeloString& s, const CKeloString& prefix) {
    return !prefix.IsEmpty() && s.GetLength() >= prefix.GetLength() && s.Left(prefix.GetLength()) == prefix;
  };
  for (std::size_t i = 0; i < areas.size(); ++i)
    if (begins(areas[i].name, text) || begins(areas[i].reading, key)) return int(i);
  return -1;
}

// The level is the one stored in the row, which counts from 0: municipalities 0, towns 1, blocks
// 2. It is one less than the level given to Rows, so a municipality takes the default distance.
double address_distance(std::int32_t level) {
  switch (level) {
    case 1: return 6372500.0;
    case 2: return 6372000.0;
    default: return 6374000.0;
  }
}

}  // namespace std_plugin
