// The document object model over libxml2 (see dom.h).
//
// Nodes are linked and unlinked here by hand rather than with libxml2's tree
// helpers, because those merge adjacent text nodes and free one of them,
// which would leave a dangling handle behind. Every node that leaves a tree,
// and every node created loose, is remembered by its document and freed with
// it, so a handle stays valid as long as its document lives.
#include "kernel/dom/dom.h"

#include "kernel/dom/parse_limits.h"
#include "kernel/dom/parse_reason.h"
#include "kernel/dom/xml_chars.h"

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlsave.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string_view>
#include <unordered_map>

namespace Kelo::dom {

namespace {

// No network, no DTD loading and no entity substitution (neither DTDLOAD nor
// NOENT); CDATA sections stay nodes of their own. Text nodes may pass 10 MB
// (HUGE); the nesting and entity limits that option lifts are kept by
// parse_limits.
constexpr int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_NOBLANKS |
                              XML_PARSE_COMPACT | XML_PARSE_HUGE;

// Declared ahead because init_library calls it, while its definition has to follow the error
// handlers it installs.
void quiet_thread();

// Runs for each new doc_state, each save and each streaming parse. Parser set-up and encoding
// aliases are process-wide and happen once under call_once; the error handlers belong to a thread
// and are therefore set outside it.
void init_library() {
  static std::once_flag once;
  std::call_once(once, [] {
    xmlInitParser();
    // Files declared Shift_JIS come from Windows and use its code page 932
    // (NEC and IBM extensions, its own wave dash and backslash).
    for (const char* alias : {"Shift_JIS", "SHIFT-JIS", "SJIS", "MS_Kanji", "x-sjis", "Windows-31J"})
      xmlAddEncodingAlias("CP932", alias);
  });
  quiet_thread();
}

void quiet_structured(void*, xmlErrorPtr) {}

// The parser goes on reporting after its first error; the first one says
// where the file went wrong.
thread_local parse_error* t_first_error = nullptr;
// Active only while load_memory has pointed t_first_error at its result. A non-zero code marks the
// result as taken, which is why an error that carries code 0 is stored as XML_ERR_INTERNAL_ERROR:
// otherwise the next error would overwrite it. Warnings are below XML_ERR_ERROR and do not count.
void first_error(void*, xmlErrorPtr e) {
  parse_error* out = t_first_error;
  if (!out || !e || out->code != 0 || e->level < XML_ERR_ERROR) return;
  out->code = e->code ? e->code : XML_ERR_INTERNAL_ERROR;
  out->line = e->line;
  out->column = e->int2;
  out->reason = parse_reason(e);
  out->parser_words = e->message ? from_utf8(e->message) : CKeloString();
}
void quiet_generic(void*, const char*, ...) {}

// libxml2 keeps its error handlers per thread; ours report through results
// and exceptions, never on stderr.
void quiet_thread() {
  thread_local bool done = false;
  // Handles may be used on a thread that created no document, so select_raw calls this too; after
  // the first time it costs one test.
  if (done) return;
  xmlSetGenericErrorFunc(nullptr, quiet_generic);
  xmlSetStructuredErrorFunc(nullptr, quiet_structured);
  done = true;
}

[[noreturn]] void fail(int32_t c, const std::string& what) { throw dom_error(c, what); }

// The pointer is good only while the string lives. A temporary argument lasts to the end of the
// full expression, which suffices where libxml2 copies the text.
const xmlChar* X(const std::string& s) { return reinterpret_cast<const xmlChar*>(s.c_str()); }
CKeloString W(const xmlChar* s) {
  return s ? from_utf8(reinterpret_cast<const char*>(s)) : CKeloString();
}

// Missing content counts as blank, so an empty text node is dropped as well.
bool is_xml_blank(const xmlChar* s) {
  if (!s) return true;
  for (; *s; ++s)
    if (*s != ' ' && *s != '\t' && *s != '\n' && *s != '\r') return false;
  return true;
}

// Drops text nodes of white space only, as the original DOM did on loading.
void drop_blank_text(xmlNodePtr parent) {
  xmlNodePtr cur = parent->children;
  while (cur) {
    // Read before the node may be freed, since its next pointer is gone afterwards.
    xmlNodePtr next = cur->next;
    // CDATA sections have a type of their own and stay, even when they hold only blanks.
    if (cur->type == XML_TEXT_NODE && is_xml_blank(cur->content)) {
      xmlUnlinkNode(cur);
      xmlFreeNode(cur);
    } else if (cur->type == XML_ELEMENT_NODE && cur->children) {
      drop_blank_text(cur);
    }
    cur = next;
  }
}

xmlNodePtr N(void* p) { return static_cast<xmlNodePtr>(p); }

}  // namespace

// Element names already checked, by their UTF-16 text, mapped to the
// dictionary's copy; documents are built from a handful of names.
struct name_hash {
  using is_transparent = void;
  // Hashing a view lets create_element look a name up without first building a std::u16string for
  // it.
  size_t operator()(std::u16string_view s) const noexcept { return std::hash<std::u16string_view>()(s); }
};
using name_cache = std::unordered_map<std::u16string, const xmlChar*, name_hash, std::equal_to<>>;

// The state that a document and its node handles share through a shared_ptr, and the owner of the
// libxml2 memory they point to. Each node is freed in one of two ways: with the tree it is linked
// in, or from the loose list when it has no parent at the end. Code that takes a node out of a
// tree must therefore add it to loose, or it would never be freed.
struct doc_state {
  xmlDocPtr doc = nullptr;
  std::vector<xmlDocPtr> retired;    // earlier contents, still referenced by handles
  std::vector<xmlNodePtr> loose;     // nodes created or removed, outside every tree
  parse_error error;
  name_cache names;                  // names of created elements, in doc's dictionary
  std::string scratch;               // UTF-8 of the text being created
  bool forbidden_logged = false;     // a forbidden character was replaced and logged

  doc_state() {
    init_library();
    doc = new_empty_doc();
  }
  // Created content takes its names from the document's dictionary, as
  // parsed content does, instead of a copy per node.
  static xmlDocPtr new_empty_doc() {
    xmlDocPtr d = xmlNewDoc(BAD_CAST "1.0");
    if (!d) fail(code::out_of_memory, "cannot create a document");
    d->dict = xmlDictCreate();
    if (!d->dict) {
      xmlFreeDoc(d);
      fail(code::out_of_memory, "cannot create a document");
    }
    return d;
  }
  // Loose nodes go before the documents, because libxml2 looks in the dictionary of a node's
  // document to tell whether the name is the node's own to free.
  ~doc_state() {
    // Decide what is loose while every pointer is still valid, then free.
    // Most remembered nodes were linked into the tree since; only the
    // parentless ones are freed here, each once.
    std::vector<xmlNodePtr> roots;
    // Freeing a node frees its children, so parents are tested for the whole list first; testing
    // while freeing could read a child that is already gone.
    for (xmlNodePtr n : loose)
      if (!n->parent) roots.push_back(n);
    // A node can be listed more than once: create_element adds it, and after it was appended
    // remove_child adds it again. Sorting and unique leave one entry, so it is freed once.
    std::sort(roots.begin(), roots.end());
    roots.erase(std::unique(roots.begin(), roots.end()), roots.end());
    for (xmlNodePtr n : roots) {
      if (n->type == XML_ATTRIBUTE_NODE)
        xmlFreeProp(reinterpret_cast<xmlAttrPtr>(n));
      else
        xmlFreeNode(n);
    }
    for (xmlDocPtr d : retired) xmlFreeDoc(d);
    xmlFreeDoc(doc);
  }
  // New contents; handles into the earlier ones stay valid.
  void replace(xmlDocPtr next) {
    retired.push_back(doc);
    doc = next;
    // The cached names point into the dictionary of the earlier contents and must not be used for
    // nodes of the new ones.
    names.clear();
  }
  // The UTF-8 of a text in the scratch buffer (valid until the next call),
  // fit for writing.
  const xmlChar* utf8(const CKeloString& text, int& length) {
    const std::u16string_view v = text.view();
    // Three bytes per UTF-16 unit are enough: a unit on its own needs at most three, and a
    // surrogate pair takes four bytes for its two units, where six are reserved.
    scratch.resize(v.size() * 3 + 1);
    const size_t n = utf16_to_utf8(v.data(), v.size(), scratch.data(), scratch.size());
    scratch.resize(n);
    writable(scratch);
    // Taken after the replacement, which may change the number of bytes.
    length = int(scratch.size());
    return reinterpret_cast<const xmlChar*>(scratch.c_str());
  }
  // Created content never holds a character XML 1.0 forbids: the document
  // could not be read back. Logged once per document.
  void writable(std::string& utf8) {
    forbidden_chars seen;
    replace_forbidden_xml_chars(utf8, seen);
    // The flag belongs to the state and not to the contents, so loading again does not bring
    // another log entry.
    if (seen.count && !forbidden_logged) {
      log_forbidden_xml_chars(seen);
      forbidden_logged = true;
    }
  }
  // A null pointer becomes an empty handle, which is how missing parents, children and siblings
  // are reported.
  node wrap(const std::shared_ptr<doc_state>& self, xmlNodePtr n) const { return n ? node(self, n) : node(); }
};

// ---- document ----

document document::create() { return document(std::make_shared<doc_state>()); }

static doc_state& need(const std::shared_ptr<doc_state>& s) {
  if (!s) fail(code::invalid_pointer, "no document");
  return *s;
}

// Parses into a separate tree and swaps it in only when it is well-formed and within the limits;
// otherwise the document becomes empty and the error says why. Either way the earlier contents are
// retired, so existing handles still work but show the old tree.
bool document::load_memory(const void* data, size_t size) {
  doc_state& s = need(m_state);
  s.error = parse_error{};
  xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
  if (!ctxt) fail(code::out_of_memory, "cannot create a parser");
  ctxt->sax->serror = first_error;
  // xmlCtxtReadMemory takes the size as an int, so a larger one could not be passed without being
  // cut.
  if (size > size_t(INT32_MAX)) {
    xmlFreeParserCtxt(ctxt);
    s.error = {XML_ERR_DOCUMENT_END, 0, 0, u"document too large", {}};
    s.replace(doc_state::new_empty_doc());
    return false;
  }
  t_first_error = &s.error;
  bool refused = false;
  xmlDocPtr parsed = nullptr;
  {
    // The limits work on the parser context, so they get a block of their own and end before the
    // context is freed.
    parse_limits limits(ctxt, size, s.error);
    parsed = xmlCtxtReadMemory(ctxt, static_cast<const char*>(data), int(size), nullptr, nullptr, kParseOptions);
    refused = limits.refused();
  }
  t_first_error = nullptr;
  // A refusal counts even when the parser returned a complete tree, which is then freed below.
  if (!parsed || !ctxt->wellFormed || refused) {
    // Nothing was recorded on the way, so the parser's last error is used. The code is made
    // non-zero here too, so that a failed load can be told from a good one.
    if (s.error.code == 0) {
      const xmlError* e = xmlCtxtGetLastError(ctxt);
      s.error.code = e && e->code ? e->code : XML_ERR_INTERNAL_ERROR;
      s.error.line = e ? e->line : 0;
      s.error.column = e ? e->int2 : 0;
      s.error.reason = parse_reason(e);
      s.error.parser_words = e && e->message ? from_utf8(e->message) : CKeloString();
    }
    if (parsed) xmlFreeDoc(parsed);
    xmlFreeParserCtxt(ctxt);
    // Nothing is half-loaded: the document is left empty.
    s.replace(doc_state::new_empty_doc());
    return false;
  }
  xmlFreeParserCtxt(ctxt);
  // XML_PARSE_NOBLANKS keeps blank text where the content looks mixed, so the finished tree is
  // walked once more.
  drop_blank_text(reinterpret_cast<xmlNodePtr>(parsed));
  s.replace(parsed);
  return true;
}

bool document::load_file(const std::string& utf8_path) {
  doc_state& s = need(m_state);
  // A refused file leaves the document empty, just as a failed parse does, with the reason in
  // last_parse_error.
  const auto refuse = [&](const char16_t* reason) {
    s.replace(doc_state::new_empty_doc());
    s.error = {XML_IO_LOAD_ERROR, 0, 0, reason, {}};
    return false;
  };
  // Only a regular file, read for the length it had when opened: a device or
  // a pipe (/dev/zero, a FIFO) would be read without end. Opened without
  // blocking, as opening a FIFO waits for a writer.
  const int fd = ::open(utf8_path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return refuse(u"The system cannot open the file.");
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return refuse(u"The file is not a regular file.");
  }
  // Checked before the buffer is allocated, so a huge file costs no memory; load_memory has the
  // same bound.
  if (uint64_t(st.st_size) > uint64_t(INT32_MAX)) {
    ::close(fd);
    return refuse(u"document too large");
  }
  std::string bytes(size_t(st.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
    // A signal may interrupt a read before it delivers anything, and the same read is then tried
    // again.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  ::close(fd);
  // If the file shrank after fstat, the loop ended early, and the zero bytes that were never
  // filled must not reach the parser.
  bytes.resize(done);
  return load_memory(bytes.data(), bytes.size());
}

const parse_error& document::last_parse_error() const { return need(m_state).error; }

void document::set_declaration(const CKeloString& encoding) {
  doc_state& s = need(m_state);
  if (s.doc->encoding) xmlFree(const_cast<xmlChar*>(s.doc->encoding));
  // The document frees this string itself, so it gets a copy of its own. An empty encoding removes
  // the declaration: has_declaration turns false and to_own_text writes none.
  s.doc->encoding = encoding.IsEmpty() ? nullptr : xmlStrdup(X(to_utf8(encoding)));
}

CKeloString document::declaration_encoding() const { return W(need(m_state).doc->encoding); }
bool document::has_declaration() const { return need(m_state).doc->encoding != nullptr; }

node document::root_element() const {
  doc_state& s = need(m_state);
  return s.wrap(m_state, xmlDocGetRootElement(s.doc));
}

// libxml2 lays out a document with the same leading fields as a node, so the cast lets it serve as
// a parent and a starting point for paths.
node document::as_node() const { return need(m_state).wrap(m_state, reinterpret_cast<xmlNodePtr>(m_state->doc)); }

static void check_name(const std::string& name) {
  // The 0 forbids blanks around the name. A colon is allowed: "a:b" is taken as a whole name,
  // without a namespace being looked up for it.
  if (name.empty() || xmlValidateName(X(name), 0) != 0) fail(code::fail, "invalid name: " + name);
}

node document::create_element(const CKeloString& name) const {
  doc_state& s = need(m_state);
  // Only names that passed check_name get into the cache, so a repeated name skips both the
  // conversion to UTF-8 and the check.
  auto known = s.names.find(name.view());
  if (known == s.names.end()) {
    std::string n = to_utf8(name);
    check_name(n);
    // Without a dictionary there is nowhere to keep a shared name, so the node gets its own copy
    // and the cache is left alone.
    if (!s.doc->dict) {
      xmlNodePtr e = xmlNewDocNode(s.doc, nullptr, X(n), nullptr);
      if (!e) fail(code::out_of_memory, "cannot create an element");
      s.loose.push_back(e);
      return node(m_state, e);
    }
    const xmlChar* interned = xmlDictLookup(s.doc->dict, X(n), -1);
    if (!interned) fail(code::out_of_memory, "cannot create an element");
    known = s.names.emplace(std::u16string(name.view()), interned).first;
  }
  // The name belongs to the dictionary, which the node does not free.
  xmlNodePtr e = xmlNewDocNodeEatName(s.doc, nullptr, const_cast<xmlChar*>(known->second), nullptr);
  if (!e) fail(code::out_of_memory, "cannot create an element");
  // The element has no owner until it is inserted. The entry may stay after that, because the
  // destructor passes over nodes that have a parent.
  s.loose.push_back(e);
  return node(m_state, e);
}

node document::create_text(const CKeloString& text) const {
  doc_state& s = need(m_state);
  int length = 0;
  const xmlChar* utf8 = s.utf8(text, length);
  // libxml2 copies the text, so the scratch buffer is free for the next one. The length is passed
  // along to save it from being counted again.
  xmlNodePtr t = xmlNewDocTextLen(s.doc, utf8, length);
  if (!t) fail(code::out_of_memory, "cannot create a text node");
  s.loose.push_back(t);
  return node(m_state, t);
}

node document::create_comment(const CKeloString& text) const {
  doc_state& s = need(m_state);
  std::string utf8 = to_utf8(text);
  s.writable(utf8);
  xmlNodePtr t = xmlNewDocComment(s.doc, X(utf8));
  if (!t) fail(code::out_of_memory, "cannot create a comment");
  s.loose.push_back(t);
  return node(m_state, t);
}

node document::create_attribute(const CKeloString& name, const CKeloString& value) const {
  doc_state& s = need(m_state);
  std::string n = to_utf8(name);
  check_name(n);
  xmlAttrPtr a = xmlNewDocProp(s.doc, X(n), nullptr);
  if (!a) fail(code::out_of_memory, "cannot create an attribute");
  std::string utf8 = to_utf8(value);
  s.writable(utf8);
  // The value is attached as a ready text node instead of being given to xmlNewDocProp, which
  // would take "&" for the start of an entity reference. A value such as "R&D" is thus kept as it
  // stands and escaped on writing.
  xmlNodePtr t = xmlNewDocText(s.doc, X(utf8));
  t->parent = reinterpret_cast<xmlNodePtr>(a);
  a->children = a->last = t;
  s.loose.push_back(reinterpret_cast<xmlNodePtr>(a));
  return node(m_state, a);
}

node document::create_fragment() const {
  doc_state& s = need(m_state);
  xmlNodePtr f = xmlNewDocFragment(s.doc);
  if (!f) fail(code::out_of_memory, "cannot create a fragment");
  s.loose.push_back(f);
  return node(m_state, f);
}

static int append_to_string(void* context, const char* buffer, int len) {
  // Returning the full length tells libxml2 that everything was taken; a smaller number would
  // count as a short write.
  static_cast<std::string*>(context)->append(buffer, size_t(len));
  return len;
}

// Written through an output callback into a growing string: a plain libxml2
// buffer grows by exact reallocation and copies the whole text each time.
static std::string save_with(xmlDocPtr doc, const char* encoding, int options) {
  init_library();
  // Looked up only to report an unknown encoding before anything is written; the save context
  // finds its own handler by name.
  xmlCharEncodingHandlerPtr handler = xmlFindCharEncodingHandler(encoding);
  if (!handler) fail(code::fail, std::string("cannot write the encoding ") + encoding);
  xmlCharEncCloseFunc(handler);
  std::string out;
  xmlSaveCtxtPtr ctxt = xmlSaveToIO(append_to_string, nullptr, &out, encoding, options);
  if (!ctxt) fail(code::fail, std::string("cannot write the encoding ") + (encoding ? encoding : ""));
  long rc = xmlSaveDoc(ctxt, doc);
  // Closing flushes what is still buffered into the string, so it must come before the return, and
  // a failure here means that text is missing.
  if (xmlSaveClose(ctxt) < 0) rc = -1;
  if (rc < 0) fail(code::fail, "cannot serialise the document");
  return out;
}

std::string document::to_indented_utf8() const {
  doc_state& s = need(m_state);
  init_library();
  // Written as UTF-8 whatever the declaration said; the declaration follows.
  // libxml2's memory dump is several times faster than a save context over
  // an output callback.
  const xmlChar* saved = s.doc->encoding;
  s.doc->encoding = nullptr;
  xmlChar* text = nullptr;
  int size = 0;
  xmlDocDumpFormatMemoryEnc(s.doc, &text, &size, "UTF-8", 1);
  // Put back before the result is examined, so the document keeps its declaration when the dump
  // fails as well.
  s.doc->encoding = saved;
  if (!text || size < 0) {
    if (text) xmlFree(text);
    fail(code::fail, "cannot serialise the document");
  }
  std::string out(reinterpret_cast<const char*>(text), size_t(size));
  xmlFree(text);
  return out;
}

std::string document::to_own_text() const {
  doc_state& s = need(m_state);
  // No declaration on the document means none in the output, and the text is then UTF-8, which XML
  // assumes when nothing is declared.
  if (!s.doc->encoding) return save_with(s.doc, "UTF-8", XML_SAVE_NO_DECL);
  return save_with(s.doc, reinterpret_cast<const char*>(s.doc->encoding), 0);
}

// ---- node ----

static xmlNodePtr need(void* n) {
  if (!n) fail(code::invalid_pointer, "no node");
  return N(n);
}

node_type node::type() const {
  // HTML documents are reported as documents too. Types without a case of their own are passed on
  // with libxml2's number.
  switch (need(m_node)->type) {
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: return node_document;
    case XML_DOCUMENT_FRAG_NODE: return node_fragment;
    default: return node_type(N(m_node)->type);
  }
}

// The name as written in the file: prefix, colon and local name, or the local name alone when
// there is no prefix. Attribute look-ups compare this form.
static std::string qualified(xmlNodePtr n) {
  std::string out;
  if (n->ns && n->ns->prefix) {
    out = reinterpret_cast<const char*>(n->ns->prefix);
    out += ':';
  }
  if (n->name) out += reinterpret_cast<const char*>(n->name);
  return out;
}

CKeloString node::name() const {
  xmlNodePtr n = need(m_node);
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE: return from_utf8(qualified(n));
    case XML_TEXT_NODE: return u"#text";
    case XML_CDATA_SECTION_NODE: return u"#cdata-section";
    case XML_COMMENT_NODE: return u"#comment";
    case XML_DOCUMENT_NODE: return u"#document";
    case XML_DOCUMENT_FRAG_NODE: return u"#document-fragment";
    default: return W(n->name);
  }
}

CKeloString node::base_name() const {
  xmlNodePtr n = need(m_node);
  switch (n->type) {
    case XML_ELEMENT_NODE:
    case XML_ATTRIBUTE_NODE:
    case XML_PI_NODE:
    case XML_ENTITY_REF_NODE: return W(n->name);
    default: return CKeloString();
  }
}

bool node::value(CKeloString& out) const {
  xmlNodePtr n = need(m_node);
  switch (n->type) {
    case XML_TEXT_NODE:
    case XML_CDATA_SECTION_NODE:
    case XML_COMMENT_NODE:
    case XML_PI_NODE:
      out = W(n->content);
      return true;
    case XML_ATTRIBUTE_NODE:
      // The usual case of a single text child is read in place. An attribute with no child, or
      // with several because entity references split its value, is put together by libxml2 into a
      // copy that has to be freed.
      if (n->children && !n->children->next && n->children->type == XML_TEXT_NODE) {
        out = W(n->children->content);
      } else {
        xmlChar* v = xmlNodeGetContent(n);
        out = W(v);
        xmlFree(v);
      }
      return true;
    default: return false;
  }
}

CKeloString node::text() const {
  // Collects the text of the whole subtree, in a copy made by libxml2 that is released after the
  // conversion.
  xmlChar* v = xmlNodeGetContent(need(m_node));
  CKeloString out = W(v);
  xmlFree(v);
  return out;
}

std::string node::text_utf8() const {
  xmlNodePtr n = need(m_node);
  // An element holding one text node: its content, without a copy made by libxml2.
  if (n->type == XML_ELEMENT_NODE && n->children && !n->children->next && n->children->type == XML_TEXT_NODE)
    return n->children->content ? reinterpret_cast<const char*>(n->children->content) : "";
  xmlChar* v = xmlNodeGetContent(n);
  std::string out = v ? reinterpret_cast<const char*>(v) : "";
  xmlFree(v);
  return out;
}

node node::parent() const {
  xmlNodePtr n = need(m_node);
  if (n->type == XML_ATTRIBUTE_NODE) return node();  // attributes have an owner, not a parent
  return m_state->wrap(m_state, n->parent);
}

node node::first_child() const {
  xmlNodePtr n = need(m_node);
  if (n->type == XML_ENTITY_REF_NODE) return node();  // its children belong to the entity
  return m_state->wrap(m_state, n->children);
}

node node::next_sibling() const {
  xmlNodePtr n = need(m_node);
  if (n->type == XML_ATTRIBUTE_NODE) return node();
  return m_state->wrap(m_state, n->next);
}

document node::owner() const {
  need(m_node);
  return document(m_state);
}

namespace {

bool can_hold_children(xmlNodePtr n) {
  return n->type == XML_ELEMENT_NODE || n->type == XML_DOCUMENT_NODE || n->type == XML_DOCUMENT_FRAG_NODE;
}

// Puts an unlinked child before ref, or at the end when ref is null. The caller has made sure that
// ref is a child of parent and that the child is no longer linked elsewhere, since its old
// neighbours are not touched. When the child comes first or last, parent's children or last
// pointer must move with it.
void link_before(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  child->parent = parent;
  if (!ref) {
    child->next = nullptr;
    child->prev = parent->last;
    if (parent->last)
      parent->last->next = child;
    else
      parent->children = child;
    parent->last = child;
    return;
  }
  child->next = ref;
  child->prev = ref->prev;
  if (ref->prev)
    ref->prev->next = child;
  else
    parent->children = child;
  ref->prev = child;
}

// All the tests for an insertion run here before anything is linked, so a refused insertion leaves
// both trees as they were.
void check_insert(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr ref) {
  if (!can_hold_children(parent)) fail(code::fail, "this node cannot have children");
  // Names may live in the dictionary of the content they were parsed into,
  // so a node cannot move into another document or into reloaded content.
  if (child->doc != parent->doc && child->type != XML_DOCUMENT_NODE) fail(code::invalid_arg, "node of another document");
  switch (child->type) {
    case XML_ATTRIBUTE_NODE:
    case XML_DOCUMENT_NODE:
    case XML_HTML_DOCUMENT_NODE: fail(code::fail, "this node cannot be inserted");
    default: break;
  }
  // Walks from the parent up to the top; meeting the child on the way would mean closing the tree
  // into a loop.
  for (xmlNodePtr up = parent; up; up = up->parent)
    if (up == child) fail(code::fail, "a node cannot be inserted below itself");
  if (ref && ref->parent != parent) fail(code::invalid_arg, "the reference node is not a child");
  if (parent->type == XML_DOCUMENT_NODE) {
    auto check_one = [&](xmlNodePtr c) {
      if (c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE)
        fail(code::fail, "text cannot stand at the top of a document");
      if (c->type == XML_ELEMENT_NODE && xmlDocGetRootElement(reinterpret_cast<xmlDocPtr>(parent)))
        fail(code::fail, "a document has only one root element");
    };
    if (child->type == XML_DOCUMENT_FRAG_NODE) {
      // The nodes of a fragment are tested against the document before any of them is moved, so
      // two elements bound for an empty document would each pass check_one. The count catches the
      // second.
      int elements = 0;
      for (xmlNodePtr c = child->children; c; c = c->next) {
        check_one(c);
        if (c->type == XML_ELEMENT_NODE && ++elements > 1) fail(code::fail, "a document has only one root element");
      }
    } else {
      check_one(child);
    }
  }
}

}  // namespace

node node::insert_before(const node& child, const node& ref) const {
  xmlNodePtr parent = need(m_node);
  xmlNodePtr c = need(child.m_node);
  xmlNodePtr r = N(ref.m_node);
  check_insert(parent, c, r);
  // A node placed before itself is already in position. Going on would unlink it and then make it
  // its own neighbour.
  if (r == c) return child;
  if (c->type == XML_DOCUMENT_FRAG_NODE) {
    // A fragment hands over its children and stays empty.
    while (xmlNodePtr first = c->children) {
      // Unlinking makes the next child the first one, which moves the loop on. Each goes in before
      // the same reference node, so A, B put before X gives A, B, X.
      xmlUnlinkNode(first);
      link_before(parent, first, r);
    }
    return child;
  }
  if (c->parent) {
    // A node that already has a place is moved, not copied. It goes straight to its new parent and
    // needs no entry in loose.
    xmlUnlinkNode(c);
  }
  link_before(parent, c, r);
  return child;
}

node node::append_child(const node& child) const { return insert_before(child, node()); }

void node::append_text_elements(const CKeloString& name, std::string_view lines) const {
  xmlNodePtr parent = need(m_node);
  if (parent->type != XML_ELEMENT_NODE) fail(code::fail, "only an element takes text elements");
  // The name is converted and checked once for all lines, which makes this cheaper than a
  // create_element and append_child pair for each.
  std::string n = to_utf8(name);
  check_name(n);
  xmlDocPtr doc = parent->doc;
  std::string cleaned;
  // The text is copied only when the first scan finds something suspicious. The view then points
  // into the copy, which has to live until the loop ends.
  if (may_hold_forbidden_xml_chars(lines)) {
    cleaned = lines;
    m_state->writable(cleaned);
    lines = cleaned;
  }
  while (!lines.empty()) {
    size_t end = lines.find('\n');
    std::string_view text = lines.substr(0, end);
    // The line break is consumed with its line, so "a\n\nb\n" gives three elements, the middle one
    // empty, and the final break adds no fourth.
    lines.remove_prefix(end == std::string_view::npos ? lines.size() : end + 1);
    xmlNodePtr e = xmlNewDocNode(doc, nullptr, X(n), nullptr);
    if (!e) fail(code::out_of_memory, "cannot create an element");
    // Linked before its text is created, so the tree already owns the element if the next
    // allocation fails. For the same reason it needs no entry in loose.
    link_before(parent, e, nullptr);
    if (text.empty()) continue;  // an empty element, as parsing gives it
    xmlNodePtr t = xmlNewDocTextLen(doc, reinterpret_cast<const xmlChar*>(text.data()), int(text.size()));
    if (!t) fail(code::out_of_memory, "cannot create a text node");
    link_before(e, t, nullptr);
  }
}

node node::remove_child(const node& child) const {
  xmlNodePtr parent = need(m_node);
  xmlNodePtr c = need(child.m_node);
  // An attribute has its element as parent but is not in the list of children; it is taken off
  // through the attribute map.
  if (c->parent != parent || c->type == XML_ATTRIBUTE_NODE) fail(code::invalid_arg, "not a child of this node");
  xmlUnlinkNode(c);
  m_state->loose.push_back(c);
  return child;
}

node node::replace_child(const node& replacement, const node& old) const {
  xmlNodePtr parent = need(m_node);
  xmlNodePtr o = need(old.m_node);
  if (o->parent != parent) fail(code::invalid_arg, "not a child of this node");
  if (replacement == old) return old;
  // Take the old node out first so that a root element can be replaced.
  xmlNodePtr next = o->next;
  remove_child(old);
  try {
    // When the replacement is the old node's next sibling, it is asked to stand before itself and
    // simply stays, which is the right place once the old node is gone.
    insert_before(replacement, m_state->wrap(m_state, next));
  } catch (...) {
    // Puts the old node back where it was before passing the error on. Its entry in loose does no
    // harm, as it has a parent again.
    link_before(parent, o, next);
    throw;
  }
  return old;
}

attribute_map node::attributes() const {
  xmlNodePtr n = need(m_node);
  if (n->type != XML_ELEMENT_NODE) return attribute_map();
  return attribute_map(*this);
}

std::vector<std::pair<CKeloString, CKeloString>> node::namespace_declarations() const {
  std::vector<std::pair<CKeloString, CKeloString>> out;
  xmlNodePtr n = need(m_node);
  if (n->type != XML_ELEMENT_NODE) return out;
  // libxml2 keeps declarations apart from the other attributes, so the attribute map does not list
  // them. The default namespace comes out as "xmlns", a prefixed one as "xmlns:p".
  for (xmlNsPtr ns = n->nsDef; ns; ns = ns->next) {
    std::string name = ns->prefix ? "xmlns:" + std::string(reinterpret_cast<const char*>(ns->prefix)) : "xmlns";
    out.emplace_back(from_utf8(name.c_str()), W(ns->href));
  }
  return out;
}

// ---- selection ----

std::string translate_zero_based_path(std::string_view p) {
  std::string out;
  out.reserve(p.size() + 4);
  size_t i = 0;
  while (i < p.size()) {
    char c = p[i];
    // Quoted text is copied unchanged, so the brackets in [@n='[0]'] are not taken for an index.
    // Without a closing quote the rest of the path is copied as it is.
    if (c == '\'' || c == '"') {
      size_t end = p.find(c, i + 1);
      if (end == std::string_view::npos) end = p.size() - 1;
      out.append(p.substr(i, end - i + 1));
      i = end + 1;
      continue;
    }
    if (c == '[') {
      size_t j = i + 1;
      while (j < p.size() && (p[j] == ' ' || p[j] == '\t')) ++j;
      size_t digits = j;
      while (j < p.size() && p[j] >= '0' && p[j] <= '9') ++j;
      size_t digits_end = j;
      while (j < p.size() && (p[j] == ' ' || p[j] == '\t')) ++j;
      // Only a plain number between brackets is an index: "item[0]" becomes "item[1]" and "item[ 2
      // ]" becomes "item[3]". Any other predicate, such as [@id], is copied character by
      // character. Nine digits at most keep the conversion from overflowing; longer numbers stay
      // as they are.
      if (digits_end > digits && digits_end - digits < 10 && j < p.size() && p[j] == ']') {
        long long n = std::stoll(std::string(p.substr(digits, digits_end - digits)));
        out += '[';
        out += std::to_string(n + 1);
        out += ']';
        i = j + 1;
        continue;
      }
    }
    out += c;
    ++i;
  }
  return out;
}

namespace {

struct xpath_errors {
  std::string message;
};

void xpath_error(void* data, xmlErrorPtr e) {
  auto* errs = static_cast<xpath_errors*>(data);
  // The first message is kept, as later ones tend to follow from it. Trailing line breaks are cut
  // because the path is added behind it.
  if (e && e->message && errs->message.empty()) {
    errs->message = e->message;
    while (!errs->message.empty() && (errs->message.back() == '\n' || errs->message.back() == ' '))
      errs->message.pop_back();
  }
}

// Fast path for plain child steps ("/a/b/c" or "a/b"): the first match in
// document order, found by walking the tree instead of compiling XPath.
bool simple_steps(std::string_view p, std::vector<std::string_view>& steps) {
  size_t i = 0;
  if (!p.empty() && p[0] == '/') i = 1;
  // A second slash at the start means any depth in XPath, which plain steps cannot express.
  if (i < p.size() && p[i] == '/') return false;
  while (i < p.size()) {
    size_t end = p.find('/', i);
    if (end == std::string_view::npos) end = p.size();
    std::string_view s = p.substr(i, end - i);
    if (s.empty()) return false;
    for (char c : s) {
      bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
                c == '-' || (static_cast<unsigned char>(c) >= 0x80);
      if (!ok) return false;  // '.', ':', '@', '*', '[' and the rest go to XPath
    }
    // XML names do not start with a digit or a hyphen, so such a step is left for XPath to judge.
    if (s[0] == '-' || (s[0] >= '0' && s[0] <= '9')) return false;
    // The steps are views into the path string, which must outlive them.
    steps.push_back(s);
    i = end + 1;
    if (end == p.size() - 1) return false;  // trailing '/'
  }
  return !steps.empty();
}

bool name_is(xmlNodePtr n, std::string_view name) {
  // A step without a prefix selects only elements in no namespace, the rule XPath 1.0 has, so both
  // ways find the same nodes.
  if (n->type != XML_ELEMENT_NODE || n->ns) return false;
  return std::string_view(reinterpret_cast<const char*>(n->name)) == name;
}

void walk_steps(xmlNodePtr from, const std::vector<std::string_view>& steps, size_t k, bool first_only,
                std::vector<xmlNodePtr>& out) {
  // Follows one step per level. For "a/b" on <r><a/><a><b/></a></r>, started at r, the first a has
  // no children and is passed over; the second is entered with k = 1, where b matches the last
  // step and is added.
  for (xmlNodePtr c = from->children; c; c = c->next) {
    if (!name_is(c, steps[k])) continue;
    if (k + 1 == steps.size()) {
      out.push_back(c);
    } else if (c->children) {
      walk_steps(c, steps, k + 1, first_only, out);
    }
    // The test runs on every level, so one match ends the whole descent and not just the innermost
    // loop.
    if (first_only && !out.empty()) return;
  }
}

}  // namespace

// Shared by select_nodes and select_single. Plain child steps are answered by walking the tree;
// everything else, and an absolute path in a loose tree topped by an element, goes through XPath
// with its indexes raised by one.
static std::vector<xmlNodePtr> select_raw(const std::shared_ptr<doc_state>& st, xmlNodePtr n, const CKeloString& path,
                                          bool first_only) {
  quiet_thread();
  std::string p = to_utf8(path);
  std::vector<xmlNodePtr> out;
  std::vector<std::string_view> steps;
  if (simple_steps(p, steps)) {
    xmlNodePtr from = n;
    if (p[0] == '/') from = reinterpret_cast<xmlNodePtr>(st->doc);
    // A loose node's absolute path starts at its own top, as in XPath.
    if (p[0] == '/' && n->doc == st->doc) {
      xmlNodePtr top = n;
      while (top->parent) top = top->parent;
      from = top;
    }
    // Absolute steps are walked only from a document or a fragment, whose children are what "/a"
    // refers to. If the top is a loose element, the path is left to XPath below.
    if (p[0] != '/' || from->type == XML_DOCUMENT_NODE || from->type == XML_DOCUMENT_FRAG_NODE) {
      // An attribute's children are its text, so a child path from it matches nothing and the
      // result stays empty.
      if (from->type != XML_ATTRIBUTE_NODE) walk_steps(from, steps, 0, first_only, out);
      return out;
    }
  }
  std::string xp = translate_zero_based_path(p);
  xmlXPathContextPtr ctxt = xmlXPathNewContext(st->doc);
  if (!ctxt) fail(code::out_of_memory, "cannot create a path context");
  xpath_errors errs;
  ctxt->error = xpath_error;
  ctxt->userData = &errs;
  // Relative paths start at this node.
  ctxt->node = n;
  xmlXPathObjectPtr r = xmlXPathEvalExpression(X(xp), ctxt);
  xmlXPathFreeContext(ctxt);
  if (!r) fail(code::fail, errs.message.empty() ? "invalid path: " + p : errs.message + ": " + p);
  // Expressions such as count(a) evaluate to a number, not to nodes, and are refused; the result
  // object is freed before the throw.
  if (r->type != XPATH_NODESET) {
    xmlXPathFreeObject(r);
    fail(code::fail, "the path does not select nodes: " + p);
  }
  if (r->nodesetval) {
    for (int i = 0; i < r->nodesetval->nodeNr; ++i) {
      xmlNodePtr m = r->nodesetval->nodeTab[i];
      // A namespace in the result is an xmlNs, which lacks the layout of a node, so no handle can
      // be made for it.
      if (m->type == XML_NAMESPACE_DECL) continue;
      out.push_back(m);
      if (first_only) break;
    }
  }
  xmlXPathFreeObject(r);
  return out;
}

node_list node::select_nodes(const CKeloString& path) const {
  xmlNodePtr n = need(m_node);
  node_list list;
  // Set even when nothing matches; a bad path throws instead of returning a list.
  list.m_valid = true;
  for (xmlNodePtr m : select_raw(m_state, n, path, false)) list.m_nodes.push_back(node(m_state, m));
  return list;
}

node node::select_single(const CKeloString& path) const {
  xmlNodePtr n = need(m_node);
  auto found = select_raw(m_state, n, path, true);
  return found.empty() ? node() : node(m_state, found.front());
}

// ---- attribute map ----

node attribute_map::get_named_item(const CKeloString& name) const {
  xmlNodePtr e = need(m_owner.m_node);
  std::string n = to_utf8(name);
  // Names are compared with their prefix, so "a:x" and "x" are two different attributes.
  for (xmlAttrPtr a = e->properties; a; a = a->next)
    if (qualified(reinterpret_cast<xmlNodePtr>(a)) == n) return node(m_owner.m_state, a);
  return node();
}

node attribute_map::set_named_item(const node& attribute) const {
  xmlNodePtr e = need(m_owner.m_node);
  xmlNodePtr a = need(attribute.m_node);
  if (a->type != XML_ATTRIBUTE_NODE) fail(code::invalid_arg, "not an attribute");
  // An attribute can hang on one element only; it has to be removed there before it can be set
  // here. Setting it again on its own element changes nothing.
  if (a->parent && a->parent != e) fail(code::fail, "the attribute belongs to another element");
  if (a->parent == e) return attribute;
  std::string n = qualified(a);
  xmlAttrPtr at = reinterpret_cast<xmlAttrPtr>(a);
  xmlAttrPtr prev = nullptr;
  // When no attribute of that name is found, prev ends at the last one, and the new attribute is
  // linked behind it.
  for (xmlAttrPtr o = e->properties; o; prev = o, o = o->next) {
    if (qualified(reinterpret_cast<xmlNodePtr>(o)) != n) continue;
    // Take the new one in the old one's place.
    at->prev = o->prev;
    at->next = o->next;
    if (o->prev) o->prev->next = at; else e->properties = at;
    if (o->next) o->next->prev = at;
    at->parent = e;
    // The replaced attribute is cut off completely and remembered, so handles to it stay usable
    // and the destructor frees it as a parentless node.
    o->parent = nullptr;
    o->prev = o->next = nullptr;
    m_owner.m_state->loose.push_back(reinterpret_cast<xmlNodePtr>(o));
    return attribute;
  }
  at->parent = e;
  at->next = nullptr;
  at->prev = prev;
  if (prev) prev->next = at; else e->properties = at;
  return attribute;
}

void attribute_map::remove_named_item(const CKeloString& name) const {
  node a = get_named_item(name);
  // Removing a name that is not there does nothing.
  if (!a) return;
  xmlNodePtr e = N(m_owner.m_node);
  xmlAttrPtr at = static_cast<xmlAttrPtr>(a.m_node);
  // Unlinked by hand, and the first attribute hangs directly on the element, so its properties
  // pointer has to move on when that one goes.
  if (at->prev) at->prev->next = at->next; else e->properties = at->next;
  if (at->next) at->next->prev = at->prev;
  at->parent = nullptr;
  at->prev = at->next = nullptr;
  m_owner.m_state->loose.push_back(reinterpret_cast<xmlNodePtr>(at));
}

long attribute_map::length() const {
  long count = 0;
  for (xmlAttrPtr a = need(m_owner.m_node)->properties; a; a = a->next) ++count;
  return count;
}

node attribute_map::item(long index) const {
  long i = 0;
  // Counts from 0 along the linked list, so each call takes time in proportion to the index. A
  // negative index or one past the end gives an empty node.
  for (xmlAttrPtr a = need(m_owner.m_node)->properties; a; a = a->next, ++i)
    if (i == index) return node(m_owner.m_state, a);
  return node();
}

// ---- streaming reader ----

namespace {

// Carries the handler into the C callback through the parser's _private pointer; stopped tells the
// read loop that the handler has had enough.
struct sax_context {
  sax_handler* handler;
  xmlParserCtxtPtr ctxt = nullptr;
  bool stopped = false;
};

void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar*, int, const xmlChar**, int,
              int, const xmlChar**) {
  auto* parser = static_cast<xmlParserCtxtPtr>(ctx);
  auto* sc = static_cast<sax_context*>(parser->_private);
  // Keeps the handler from being called again once it has returned false.
  if (sc->stopped) return;
  std::string q;
  if (prefix) {
    q = reinterpret_cast<const char*>(prefix);
    q += ':';
  }
  q += reinterpret_cast<const char*>(localname);
  if (!sc->handler->start_element(from_utf8(q))) {
    sc->stopped = true;
    xmlStopParser(parser);
  }
}

}  // namespace

bool sax_parse_file(const std::string& utf8_path, sax_handler& handler) {
  init_library();
  std::FILE* f = std::fopen(utf8_path.c_str(), "rb");
  if (!f) return false;
  xmlSAXHandler sax;
  // Callbacks left null are skipped by the parser, so no tree is built and memory use does not
  // grow with the file.
  std::memset(&sax, 0, sizeof sax);
  sax.initialized = XML_SAX2_MAGIC;
  sax.startElementNs = on_start;
  sax.serror = quiet_structured;
  sax_context sc{&handler};
  char chunk[4096];
  // libxml2 detects the encoding from the first four bytes, which are therefore handed over when
  // the parser is created.
  size_t got = std::fread(chunk, 1, 4, f);
  // With no user data given, libxml2 passes the parser context itself to the callbacks, which is
  // what on_start casts its argument to.
  xmlParserCtxtPtr ctxt = xmlCreatePushParserCtxt(&sax, nullptr, chunk, int(got), nullptr);
  if (!ctxt) {
    std::fclose(f);
    return false;
  }
  // Must be set before the first xmlParseChunk, since on_start reads it.
  ctxt->_private = &sc;
  xmlCtxtUseOptions(ctxt, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
  bool ok = true;
  while (!sc.stopped) {
    got = std::fread(chunk, 1, sizeof chunk, f);
    // A read of 0 bytes passes the terminate flag, which lets the parser report a document that
    // ends too early; the loop leaves after that call.
    int rc = xmlParseChunk(ctxt, chunk, int(got), got == 0);
    if (rc != 0 || !ctxt->wellFormed) {
      ok = false;
      break;
    }
    if (got == 0) break;
  }
  std::fclose(f);
  // True only for a file that was well-formed to its end. A parse stopped by the handler gives
  // false, just as a broken or unreadable file does, so a caller that stops on purpose must keep
  // its own note of that.
  ok = ok && !sc.stopped && ctxt->wellFormed;
  xmlFreeParserCtxt(ctxt);
  return ok;
}

}  // namespace Kelo::dom
