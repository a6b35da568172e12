// Resource texts: the chain of module managers and their loading.
#include "kernel/xml/resource_mgr.h"

#include <mutex>

#include "kernel/foundation/kernel_text_ids.h"
#include "kernel/foundation/message_box.h"
#include "kernel/foundation/parse.h"
#include "kernel/foundation/syslog.h"
#include "kernel/xml/path_conf.h"

namespace Kelo {

namespace {

// The process-wide chain: created on the first construction, never destroyed
// (modules may unload in any order).
struct resource_chain {
  // Held by the constructor and destructor while they relink the chain, so head, tail, count and
  // the neighbours' links change together.
  std::mutex lock;
  // Null exactly when tail is null, which is the empty chain.
  resource_mgr* head = nullptr;
  resource_mgr* tail = nullptr;
  std::size_t count = 0;
};

// Set by build_kernel_resources() and reset by teardown_kernel_resources(). initialize() compares
// itself with it to know when to install kernel_lookup.
resource_mgr* g_kernel = nullptr;
const char16_t* kernel_lookup(unsigned id);

// The local static creates the chain on the first call, so a manager constructed during static
// initialization already finds it, whatever the order of the translation units.
resource_chain& chain() {
  static resource_chain* c = new resource_chain;
  return *c;
}

}  // namespace

// The test for *p < 128 comes before is_blank(), so a wide space such as U+3000 at the front stops
// the loop and is kept as text. The terminator stops it too.
CKeloString trimmed_text_value(const CKeloString& text) {
  const char16_t* p = text.GetString();
  while (*p && *p < 128 && is_blank(*p)) ++p;
  // The end is searched from the advanced p, so the length counts from the first kept character. p
  // still points into text's own buffer, and the result is built from it here.
  return CKeloString(p, static_cast<int>(rskip_white(p) - p));
}

// Construction only links the manager at the tail; no file is read. Until initialize() succeeds
// m_strings is empty, so getString() answers with empty strings. data is kept by pointer.
resource_mgr::resource_mgr(const char16_t* file_name, const resource_initialize_data& data)
    : m_fileName(file_name), m_data(&data) {
  resource_chain& c = chain();
  std::lock_guard guard(c.lock);
  // The old tail becomes the predecessor, so this must come before c.tail is set to this.
  m_node.chain(c.tail, nullptr);
  if (c.tail)
    c.tail->m_node.chain_next(this);
  else
    c.head = this;
  c.tail = this;
  m_node.set_cookie(&c);
  ++c.count;
}

// Unlinks from any position. With A, B, C in the chain, removing B joins A and C; removing A makes
// B the head and clears B's prev; removing the last one left sets head and tail to null.
resource_mgr::~resource_mgr() {
  resource_chain& c = chain();
  std::lock_guard guard(c.lock);
  // Both neighbours are read before the links are cleared below, since each is needed to repair
  // the other's side.
  resource_mgr* prev = m_node.prev();
  resource_mgr* next = m_node.next();
  (prev ? prev->m_node.chain_next(next) : void(c.head = next));
  (next ? next->m_node.chain_prev(prev) : void(c.tail = prev));
  m_node.chain(nullptr, nullptr);
  m_node.set_cookie(nullptr);
  --c.count;
}

// A loaded manager returns true without touching the file, so a change of language takes effect
// only after cleanup(). When the document can't be loaded, m_initialized stays false and the next
// call tries again.
bool resource_mgr::initialize(xml::LoadErrorInfo* error) {
  if (m_initialized) return true;
  const pathname file = CPathConf::GetLangSpecificConfigFileName(m_fileName.GetString());
  if (!m_conf.loadDocument(file, error, false, false, u"resources")) return false;
  // Needs the document just loaded into m_conf. The dialog and control names below come straight
  // from the module's tables and don't read it.
  init_strings();
  init_ids(m_dialogs, m_data->dialogs, m_data->dialog_rows);
  init_ids(m_controls, m_data->controls, m_data->control_rows);
  m_initialized = true;
  // Kernel texts asked for before this point fall back to their id names.
  if (this == g_kernel) set_kernel_text_lookup(&kernel_lookup);
  return true;
}

// Drops the document and the flag but keeps m_strings and the name maps, so getString() goes on
// returning the old texts until the next initialize() overwrites them.
bool resource_mgr::cleanup() {
  m_conf = xml::CConfiguration();
  m_initialized = false;
  return true;
}

// Loads in order of construction and stops at the first failure. If the second of three fails, the
// first stays loaded and the third is untouched; another call passes over the first and resumes at
// the second.
bool resource_mgr::initialize_instances(xml::LoadErrorInfo* error) {
  for (resource_mgr* m = chain().head; m; m = m->m_node.next())
    if (!m->initialize(error)) return false;
  return true;
}

// The managers stay linked, so initialize_instances() can load them all again, for example in
// another language.
void resource_mgr::cleanup_instances() {
  for (resource_mgr* m = chain().head; m; m = m->m_node.next()) m->cleanup();
}

// Gives each id one slot and fills it row by row: the document's text if there is one, otherwise
// the row's name. An id without a row keeps an empty slot. When two rows share an id, the later
// one wins.
void resource_mgr::init_strings() {
  const uint64_t ids = m_data->string_ids;
  m_strings.resize(static_cast<std::size_t>(ids));
  for (uint64_t row = 0; row < m_data->string_rows; ++row) {
    const resource_id_name_pair& pair = m_data->strings[row];
    if (!pair.name) continue;
    // Protects the index into m_strings below. With 100 ids, 99 is the last one accepted; ids from
    // 0x80000000 up are negative as int32_t and are refused whatever the count. A refused row is
    // logged and the rest still load.
    if (static_cast<int32_t>(pair.id) < 0 || pair.id >= ids) {
      KeloSysLog(syslog_error, u"resource_mgr: invalid resource id: %s: %d\n", m_fileName.GetString(),
                 static_cast<int>(pair.id));
      continue;
    }
    CKeloString text;
    // The try block covers a single row, so a failed lookup leaves just that text empty and the
    // loop goes on.
    try {
      // The pattern has no quotes around %s, so escapeXPathString() has to supply them: XPath
      // would read a bare word there as a child element, not as a string.
      const CKeloString path =
          FormatCString(u"/resources/strings/string[@id=%s]", xml::escapeXPathString(pair.name).GetString());
      dom::node element = m_conf.document().root_element().select_single(path);
      if (element) text = trimmed_text_value(element.text());
    } catch (const dom::dom_error& e) {
      KeloSysLog(syslog_error, u"resource_mgr: load string: %s: %s: %s\n", m_fileName.GetString(), pair.name,
                 e.text().GetString());
    }
    // Catches a missing element, a failed lookup and a text that is blank after trimming, so a gap
    // in the file shows up as the id name.
    if (text.IsEmpty()) text = pair.name;
    m_strings[pair.id] = text;
  }
}

// Stores the table's pointers, not copies, which is why the table must outlive the manager. A
// repeated id keeps the last name, and loading again writes the same entries over the old ones.
void resource_mgr::init_ids(name_map& map, const resource_id_name_pair* rows, uint64_t count) {
  for (uint64_t row = 0; row < count; ++row)
    if (rows[row].name) map[rows[row].id] = rows[row].name;
}

const char16_t* resource_mgr::getName(const name_map& map, unsigned id) {
  auto it = map.find(id);
  return it == map.end() ? nullptr : it->second;
}

// The bounds check also covers the time before the first load, when the vector is empty and every
// id is out of range.
CKeloString resource_mgr::getString(unsigned id) const {
  return id < m_strings.size() ? m_strings[id] : CKeloString();
}

// Searches the module's table, not the document, from the first row on. The id found still goes
// through the bounds check of the other overload. An unknown name gives an empty string.
CKeloString resource_mgr::getString(const CKeloString& name) const {
  for (uint64_t row = 0; row < m_data->string_rows; ++row) {
    const resource_id_name_pair& pair = m_data->strings[row];
    if (pair.name && name == pair.name) return getString(pair.id);
  }
  return CKeloString();
}

CKeloString resource_mgr::formatString(unsigned id, const char16_t* const* args, unsigned count) const {
  CKeloString out;
  return appendFormatString(out, id, args, count);
}

CKeloString& resource_mgr::appendFormatString(CKeloString& target, unsigned id, const char16_t* const* args,
                                              unsigned count) const {
  // The named local keeps the pattern's buffer alive while AppendFormatString() reads it through a
  // raw pointer.
  const CKeloString pattern = getString(id);
  return AppendFormatString(target, pattern.GetString(), args, count);
}

// The pointer leads into the module's table; an id without a name gives null.
const char16_t* resource_mgr::getDialogName(unsigned id) const { return getName(m_dialogs, id); }
const char16_t* resource_mgr::getControlName(unsigned id) const { return getName(m_controls, id); }

// ---- the kernel's own texts ----

namespace {

// Stringizes the digits and joins the adjacent literals: KELO_TWO("landuse", 0, 1) becomes
// u"landuse01". The leading u"" makes the whole literal char16_t.
#define KELO_TWO(p, a, b) u"" p #a #b
// kernel_format() uses an id as an index into this table, so the rows must stay in id order
// without gaps, with the null row last, at index count.
const resource_id_name_pair kernel_rows[] = {
    {0, u"unexpectedRootElement"},
    {1, u"loadXmlError"},
    {2, u"parseXmlError"},
    {3, u"notEnoughMemory"},
    {4, u"win32Error"},
    {5, u"unknownError"},
    {6, u"invalidFormat"},
    {7, u"readError"},
    {8, u"writeError"},
    {9, u"maxVal"},
    {10, u"minVal"},
    {11, u"rangeMark"},
    {12, u"coordinateSystemUndefined"},
    {13, u"coordinateSystemGeogGrs"},
    {14, u"coordinateSystemGeogBsl"},
    {15, u"coordinateSystemProjJprJgd"},
    {16, u"coordinateSystemProjJprTky"},
    {17, u"coordinateSystemProjUtmN"},
    {18, u"coordinateSystemProjUtmS"},
    {19, u"overwritePrompt"},
    {20, u"createFileFailed"},
    {21, u"isReadOnlyFile"},
    {22, u"folderNotExists"},
    {23, u"folderIsNotADirectory"},
    {24, u"createFolderFailed_selectOther"},
    {25, u"invalidPointer"},
    {26, u"pointerReferenceNotFound"},
    {27, u"pointerReferenceIsNotAnElement"},
    {28, u"circularReference"},
    {29, u"pointerUnspecified"},
    {30, u"seErrOOMR"},
    {31, u"seErrAssocIncomplete"},
    {32, u"seErrDDEBusy"},
    {33, u"seErrDDEFail"},
    {34, u"seErrDDETimeout"},
    {35, u"seErrUnknown"},
    {36, KELO_TWO("landuse", 0, 1)}, {37, KELO_TWO("landuse", 0, 2)}, {38, KELO_TWO("landuse", 0, 3)},
    {39, KELO_TWO("landuse", 0, 4)}, {40, KELO_TWO("landuse", 0, 5)}, {41, KELO_TWO("landuse", 0, 6)},
    {42, KELO_TWO("landuse", 0, 7)}, {43, KELO_TWO("landuse", 0, 8)}, {44, KELO_TWO("landuse", 0, 9)},
    {45, KELO_TWO("landuse", 1, 0)}, {46, KELO_TWO("landuse", 1, 1)}, {47, KELO_TWO("landuse", 1, 2)},
    {48, KELO_TWO("landuse", 1, 3)}, {49, KELO_TWO("landuse", 1, 4)}, {50, KELO_TWO("landuse", 1, 5)},
    {51, KELO_TWO("landuse", 1, 6)},
    {52, KELO_TWO("glcc", 0, 0)}, {53, KELO_TWO("glcc", 0, 1)}, {54, KELO_TWO("glcc", 0, 2)},
    {55, KELO_TWO("glcc", 0, 3)}, {56, KELO_TWO("glcc", 0, 4)}, {57, KELO_TWO("glcc", 0, 5)},
    {58, KELO_TWO("glcc", 0, 6)}, {59, KELO_TWO("glcc", 0, 7)}, {60, KELO_TWO("glcc", 0, 8)},
    {61, KELO_TWO("glcc", 0, 9)}, {62, KELO_TWO("glcc", 1, 0)}, {63, KELO_TWO("glcc", 1, 1)},
    {64, KELO_TWO("glcc", 1, 2)}, {65, KELO_TWO("glcc", 1, 3)}, {66, KELO_TWO("glcc", 1, 4)},
    {67, KELO_TWO("glcc", 1, 5)}, {68, KELO_TWO("glcc", 1, 6)}, {69, KELO_TWO("glcc", 1, 7)},
    {70, KELO_TWO("glcc", 1, 8)}, {71, KELO_TWO("glcc", 1, 9)}, {72, KELO_TWO("glcc", 2, 0)},
    {73, KELO_TWO("glcc", 2, 1)}, {74, KELO_TWO("glcc", 2, 2)}, {75, KELO_TWO("glcc", 2, 3)},
    {76, KELO_TWO("glcc", 2, 4)},
    {kernel_text_id::xmlDocumentEmpty, u"xmlDocumentEmpty"},
    {kernel_text_id::xmlStartTagExpected, u"xmlStartTagExpected"},
    {kernel_text_id::xmlStartTagNotClosed, u"xmlStartTagNotClosed"},
    {kernel_text_id::xmlElementNotClosed, u"xmlElementNotClosed"},
    {kernel_text_id::xmlEndTagMismatch, u"xmlEndTagMismatch"},
    {kernel_text_id::xmlExtraContent, u"xmlExtraContent"},
    {kernel_text_id::xmlInvalidCharacter, u"xmlInvalidCharacter"},
    {kernel_text_id::xmlUndefinedEntity, u"xmlUndefinedEntity"},
    {kernel_text_id::xmlNotWellFormed, u"xmlNotWellFormed"},
    {kernel_text_id::enterInteger, u"enterInteger"},
    {kernel_text_id::enterNumber, u"enterNumber"},
    {kernel_text_id::enterIntegerBetween, u"enterIntegerBetween"},
    {kernel_text_id::enterNumberBetween, u"enterNumberBetween"},
    {kernel_text_id::enterNoMoreChars, u"enterNoMoreChars"},
    {kernel_text_id::licenseTitle1 + 0, u"licenseTitle1"},
    {kernel_text_id::licenseTitle1 + 1, u"licenseTitle2"},
    {kernel_text_id::licenseTitle1 + 2, u"licenseTitle3"},
    {kernel_text_id::licenseTitle1 + 3, u"licenseTitle4"},
    {kernel_text_id::licenseTitle1 + 4, u"licenseTitle5"},
    {kernel_text_id::licenseTitle1 + 5, u"licenseTitle6"},
    {kernel_text_id::licenseTitle1 + 6, u"licenseTitle7"},
    {kernel_text_id::licenseTitle1 + 7, u"licenseTitle8"},
    {kernel_text_id::licenseTitle1 + 8, u"licenseTitle9"},
    {0, nullptr},
};
#undef KELO_TWO
// One row for each id plus the closing null row. This checks the number of rows only, not their
// order or ids.
static_assert(std::size(kernel_rows) == kernel_text_id::count + 1);

// An array can't have zero elements, so an empty table is one null row, which init_ids() skips.
const resource_id_name_pair no_rows[] = {{0, nullptr}};

// The row count includes the closing null row, which init_strings() skips; the id count doesn't,
// so valid ids run from 0 to count - 1.
const resource_initialize_data kernel_data = {kernel_rows, kernel_text_id::count + 1, kernel_text_id::count,
                                              no_rows, 1, no_rows, 1};

// Answers null for an unknown id, an empty text or a missing manager, so that the caller can use
// its fallback.
const char16_t* kernel_lookup(unsigned id) {
  if (!g_kernel || id >= kernel_text_id::count) return nullptr;
  // Texts stay readable after cleanup; before the first load they are empty.
  static thread_local CKeloString text;
  // The returned pointer leads into this thread's own string and holds until the next lookup on
  // the same thread, so a caller must copy a text it wants to keep.
  text = g_kernel->getString(id);
  return text.IsEmpty() ? nullptr : text.GetString();
}

}  // namespace

resource_mgr* kernel_resources() { return g_kernel; }

CKeloString kernel_format(unsigned id, const char16_t* const* args, unsigned count) {
  // An id out of range selects the closing null row, whose missing name turns into an empty
  // fallback. Id 3 falls back to "notEnoughMemory".
  const unsigned key_row = id < kernel_text_id::count ? id : kernel_text_id::count;
  const CKeloString pattern = kernel_text(id, kernel_rows[key_row].name ? kernel_rows[key_row].name : u"");
  return FormatString(pattern.GetString(), args, count);
}

namespace startup {

// Only creates and links the manager. g_kernel has to be set before the texts load, or
// initialize() wouldn't install the lookup.
void build_kernel_resources() {
  g_kernel = new resource_mgr(u"kelobase.res.xml", kernel_data);
}

// The lookup is withdrawn first, so that kernel texts are no longer requested through a manager
// about to be deleted. Deleting it also takes it off the chain.
void teardown_kernel_resources() {
  set_kernel_text_lookup(nullptr);
  delete g_kernel;
  g_kernel = nullptr;
}

}  // namespace startup

}  // namespace Kelo
