// Compiles a module's dialog source (<module>.dialogs.xml) into a C++ source
// that embeds each dialog's template bytes and registers them as dialog
// resources of the module, with the module's tables of dialog and control
// names. A source that is not well formed or holds an unknown style, class
// or number stops the build with the file and line.
//
//   keloview_dlgc SOURCE.dialogs.xml OUT.cpp OUT.h SYMBOL
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/ui/dialog_template.h"
#include "platform/ui/style_names.h"
#include "platform/ui/win_types.h"

namespace {

struct source_error {
  long line;
  std::string text;
};

std::string g_file;

[[noreturn]] void fail(const xmlNode* at, const std::string& text) { throw source_error{at ? xmlGetLineNo(at) : 0, text}; }

bool attr(const xmlNode* n, const char* name, std::string& out) {
  xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
  if (!v) return false;
  out = reinterpret_cast<const char*>(v);
  xmlFree(v);
  return true;
}

std::u16string utf16(const xmlNode* at, const std::string& s) {
  std::u16string out;
  for (std::size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    unsigned cp = 0, extra = 0;
    if (c < 0x80) cp = c;
    else if ((c & 0xE0) == 0xC0) cp = c & 0x1F, extra = 1;
    else if ((c & 0xF0) == 0xE0) cp = c & 0x0F, extra = 2;
    else if ((c & 0xF8) == 0xF0) cp = c & 0x07, extra = 3;
    else fail(at, "text is not UTF-8");
    if (i + extra >= s.size()) fail(at, "text is not UTF-8");
    for (unsigned k = 1; k <= extra; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    i += extra + 1;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
  }
  return out;
}

long number(const xmlNode* at, const std::string& what, const std::string& text, long lo, long hi) {
  char* end = nullptr;
  errno = 0;
  const long v = std::strtol(text.c_str(), &end, 0);
  if (text.empty() || *end || errno || v < lo || v > hi)
    fail(at, what + ": \"" + text + "\" is not a number from " + std::to_string(lo) + " to " + std::to_string(hi));
  return v;
}

std::uint32_t styles(const xmlNode* at, const std::string& what, const std::string& text) {
  std::uint32_t value = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('|', start);
    if (end == std::string::npos) end = text.size();
    std::string token = text.substr(start, end - start);
    while (!token.empty() && token.front() == ' ') token.erase(token.begin());
    while (!token.empty() && token.back() == ' ') token.pop_back();
    if (token.empty()) fail(at, what + ": empty style in \"" + text + "\"");
    if (token[0] >= '0' && token[0] <= '9')
      value |= static_cast<std::uint32_t>(number(at, what, token, 0, 0xFFFFFFFFL));
    else if (auto v = kwin::style_value(token))
      value |= *v;
    else
      fail(at, what + ": unknown style " + token);
    start = end + 1;
  }
  return value;
}

void rect(const xmlNode* at, const std::string& text, std::int16_t& x, std::int16_t& y, std::int16_t& cx,
          std::int16_t& cy) {
  long v[4] = {};
  std::size_t start = 0;
  for (int i = 0; i < 4; ++i) {
    std::size_t end = text.find(',', start);
    if ((end == std::string::npos) != (i == 3)) fail(at, "rect: \"" + text + "\" is not x,y,cx,cy");
    if (end == std::string::npos) end = text.size();
    std::string part = text.substr(start, end - start);
    while (!part.empty() && part.front() == ' ') part.erase(part.begin());
    while (!part.empty() && part.back() == ' ') part.pop_back();
    v[i] = number(at, "rect", part, -32768, 32767);
    start = end + 1;
  }
  x = static_cast<std::int16_t>(v[0]);
  y = static_cast<std::int16_t>(v[1]);
  cx = static_cast<std::int16_t>(v[2]);
  cy = static_cast<std::int16_t>(v[3]);
}

// Names go into the generated tables as they stand: letters, digits, '_', '.', '-'.
std::string checked_name(const xmlNode* at, const std::string& name) {
  if (name.empty()) fail(at, "empty name");
  for (char c : name)
    if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.' || c == '-'))
      fail(at, "name \"" + name + "\" holds a character other than letters, digits, '_', '.' and '-'");
  return name;
}

bool is_element(const xmlNode* n, const char* name) {
  return n->type == XML_ELEMENT_NODE && xmlStrcmp(n->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

struct compiled_dialog {
  unsigned id;
  std::string name;
  std::vector<std::uint8_t> bytes;
};

struct module_source {
  std::vector<compiled_dialog> dialogs;
  std::map<unsigned, std::string> control_names;
};

kwin::dialog_item read_control(const xmlNode* n, module_source& module) {
  kwin::dialog_item item;
  std::string text;
  if (!attr(n, "id", text)) fail(n, "control without id");
  item.id = static_cast<std::uint32_t>(number(n, "id", text, -1, 0xFFFF)) & 0xFFFF;
  if (attr(n, "name", text)) {
    auto [it, added] = module.control_names.emplace(item.id, checked_name(n, text));
    if (!added && it->second != text)
      fail(n, "control id " + std::to_string(item.id) + " is named both " + it->second + " and " + text);
  }
  if (!attr(n, "class", text)) fail(n, "control without class");
  if (const std::uint16_t ord = kwin::class_ordinal(text))
    item.window_class = kwin::sz_or_ord::of(ord);
  else
    item.window_class = kwin::sz_or_ord::of(utf16(n, text));
  item.style = kwin::WS_CHILD | kwin::WS_VISIBLE;
  if (attr(n, "style", text)) item.style |= styles(n, "style", text);
  if (attr(n, "exStyle", text)) item.ex_style = styles(n, "exStyle", text);
  if (attr(n, "helpId", text)) item.help_id = static_cast<std::uint32_t>(number(n, "helpId", text, 0, 0x7FFFFFFF));
  if (!attr(n, "rect", text)) fail(n, "control without rect");
  rect(n, text, item.x, item.y, item.cx, item.cy);
  if (attr(n, "icon", text))
    item.title = kwin::sz_or_ord::of(static_cast<std::uint16_t>(number(n, "icon", text, 0, 0xFFFF)));
  else if (attr(n, "text", text))
    item.title = kwin::sz_or_ord::of(utf16(n, text));
  if (attr(n, "data", text)) {  // creation data as hexadecimal bytes
    if (text.size() % 2) fail(n, "data: odd number of hexadecimal digits");
    for (std::size_t i = 0; i < text.size(); i += 2)
      item.creation_data.push_back(static_cast<std::uint8_t>(number(n, "data", "0x" + text.substr(i, 2), 0, 255)));
  }
  return item;
}

compiled_dialog read_dialog(const xmlNode* n, module_source& module) {
  kwin::dialog_template t;
  compiled_dialog out;
  std::string text;
  if (!attr(n, "id", text)) fail(n, "dialog without id");
  out.id = static_cast<unsigned>(number(n, "id", text, 1, 0xFFFF));
  if (attr(n, "name", text)) out.name = checked_name(n, text);
  std::string form = "extended";
  attr(n, "form", form);
  if (form != "extended" && form != "classic") fail(n, "form: \"" + form + "\" is neither extended nor classic");
  t.extended = form == "extended";
  if (attr(n, "style", text)) t.style = styles(n, "style", text);
  if (attr(n, "exStyle", text)) t.ex_style = styles(n, "exStyle", text);
  if (attr(n, "helpId", text)) t.help_id = static_cast<std::uint32_t>(number(n, "helpId", text, 0, 0x7FFFFFFF));
  if (!attr(n, "rect", text)) fail(n, "dialog without rect");
  rect(n, text, t.x, t.y, t.cx, t.cy);
  if (attr(n, "caption", text)) t.title = utf16(n, text);
  if (attr(n, "menu", text)) t.menu = kwin::sz_or_ord::of(static_cast<std::uint16_t>(number(n, "menu", text, 1, 0xFFFF)));
  if (attr(n, "class", text)) t.window_class = kwin::sz_or_ord::of(utf16(n, text));
  if (attr(n, "font", text)) {
    kwin::dialog_font f;
    f.face = utf16(n, text);
    f.point_size = 8;
    if (attr(n, "fontSize", text)) f.point_size = static_cast<std::uint16_t>(number(n, "fontSize", text, 1, 0xFFFF));
    if (attr(n, "fontWeight", text)) f.weight = static_cast<std::uint16_t>(number(n, "fontWeight", text, 0, 1000));
    if (attr(n, "italic", text)) f.italic = static_cast<std::uint8_t>(number(n, "italic", text, 0, 1));
    if (attr(n, "charset", text)) f.charset = static_cast<std::uint8_t>(number(n, "charset", text, 0, 255));
    t.font = f;
    t.style |= kwin::DS_SETFONT;
  } else if (t.style & kwin::DS_SETFONT) {
    fail(n, "DS_SETFONT without a font");
  }
  for (const xmlNode* c = n->children; c; c = c->next) {
    if (c->type != XML_ELEMENT_NODE) continue;
    if (!is_element(c, "control")) fail(c, std::string("unexpected element ") + reinterpret_cast<const char*>(c->name));
    t.items.push_back(read_control(c, module));
  }
  if (t.items.size() > 0xFFFF) fail(n, "more than 65535 controls");
  out.bytes = kwin::serialize_template(t);
  return out;
}

std::string c_string(const std::string& s) { return "u\"" + s + "\""; }

void write_outputs(const module_source& m, const std::string& cpp, const std::string& header,
                   const std::string& symbol) {
  std::ostringstream h;
  h << "#pragma once\n// Generated from " << g_file << "; do not edit.\n"
    << "#include <cstdint>\n#include \"kernel/xml/resource_mgr.h\"\n\n"
    << "// Registers the module's dialog templates as its dialog resources.\n"
    << "void " << symbol << "_register_dialogs(const void* module);\n"
    << "extern const Kelo::resource_id_name_pair " << symbol << "_dialog_names[];\n"
    << "extern const std::uint64_t " << symbol << "_dialog_name_rows;\n"
    << "extern const Kelo::resource_id_name_pair " << symbol << "_control_names[];\n"
    << "extern const std::uint64_t " << symbol << "_control_name_rows;\n";
  std::ostringstream c;
  c << "// Generated from " << g_file << "; do not edit.\n#include \"" << header.substr(header.find_last_of('/') + 1)
    << "\"\n#include \"kernel/foundation/binary_resource.h\"\n\nnamespace {\n";
  for (const compiled_dialog& d : m.dialogs) {
    c << "alignas(4) const unsigned char dialog_" << d.id << "[" << d.bytes.size() << "] = {";
    for (std::size_t i = 0; i < d.bytes.size(); ++i) c << (i % 16 ? " " : "\n    ") << unsigned(d.bytes[i]) << ",";
    c << "\n};\n";
  }
  c << "}  // namespace\n\nvoid " << symbol << "_register_dialogs(const void* module) {\n  (void)module;\n";
  for (const compiled_dialog& d : m.dialogs)
    c << "  Kelo::register_binary_resource(module, " << d.id << "u, \"#5\", dialog_" << d.id << ", sizeof dialog_"
      << d.id << ");\n";
  c << "}\n\nconst Kelo::resource_id_name_pair " << symbol << "_dialog_names[] = {\n";
  std::size_t rows = 0;
  for (const compiled_dialog& d : m.dialogs)
    if (!d.name.empty()) c << "    {" << d.id << "u, " << c_string(d.name) << "},\n", ++rows;
  c << "    {0u, nullptr}};\nconst std::uint64_t " << symbol << "_dialog_name_rows = " << rows + 1 << ";\n";
  c << "const Kelo::resource_id_name_pair " << symbol << "_control_names[] = {\n";
  for (const auto& [id, name] : m.control_names) c << "    {" << id << "u, " << c_string(name) << "},\n";
  c << "    {0u, nullptr}};\nconst std::uint64_t " << symbol << "_control_name_rows = " << m.control_names.size() + 1
    << ";\n";
  for (const auto& [path, text] : {std::pair{cpp, c.str()}, std::pair{header, h.str()}}) {
    // Rewritten only when changed, so that dependants do not rebuild.
    std::ifstream in(path, std::ios::binary);
    std::stringstream old;
    old << in.rdbuf();
    if (in && old.str() == text) continue;
    const std::string tmp = path + ".tmp";
    std::ofstream(tmp, std::ios::binary) << text;
    if (std::rename(tmp.c_str(), path.c_str()) != 0) {
      std::fprintf(stderr, "%s: cannot write\n", path.c_str());
      std::exit(1);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: keloview_dlgc SOURCE.dialogs.xml OUT.cpp OUT.h SYMBOL\n");
    return 2;
  }
  g_file = argv[1];
  xmlDocPtr doc = xmlReadFile(argv[1], nullptr, XML_PARSE_NONET | XML_PARSE_NOBLANKS);
  if (!doc) {
    const xmlError* e = xmlGetLastError();
    std::fprintf(stderr, "%s:%d:%d: error: %s", argv[1], e ? e->line : 0, e ? e->int2 : 0,
                 e && e->message ? e->message : "not well formed\n");
    return 1;
  }
  module_source module;
  try {
    const xmlNode* root = xmlDocGetRootElement(doc);
    if (!is_element(root, "dialogs")) fail(root, "the root element is not dialogs");
    std::map<unsigned, long> seen;
    for (const xmlNode* n = root->children; n; n = n->next) {
      if (n->type != XML_ELEMENT_NODE) continue;
      if (!is_element(n, "dialog")) fail(n, std::string("unexpected element ") + reinterpret_cast<const char*>(n->name));
      compiled_dialog d = read_dialog(n, module);
      if (!seen.emplace(d.id, xmlGetLineNo(n)).second)
        fail(n, "dialog id " + std::to_string(d.id) + " already defined on line " + std::to_string(seen[d.id]));
      module.dialogs.push_back(std::move(d));
    }
  } catch (const source_error& e) {
    std::fprintf(stderr, "%s:%ld: error: %s\n", argv[1], e.line, e.text.c_str());
    xmlFreeDoc(doc);
    return 1;
  }
  xmlFreeDoc(doc);
  write_outputs(module, argv[2], argv[3], argv[4]);
  return 0;
}
