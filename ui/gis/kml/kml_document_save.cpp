// Writing a KML document as .kml or .kmz. The target is replaced only by a
// complete file: everything goes into a temporary file beside it, every
// write and the close are checked, and the rename comes last.
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "kernel/foundation/zip_archive.h"
#include "platform/xml/dom_write.h"
#include "ui/framework/frame_progress.h"
#include "ui/framework/keloview_resources.h"
#include "ui/gis/kml/kml_document.h"

namespace Kelo::KML {
namespace {

constexpr int k_progress_steps = 500;
constexpr int k_utf8_code_page = 65001;
constexpr char k_declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

bool is_kmz(const pathname& path) { return path.suffix().string().CompareNoCase(u"kmz") == 0; }

// The library's text naming the path; the bare path when texts are not loaded.
CKeloString path_text(unsigned id, const pathname& path) {
  CKeloString text = keloview_resources().formatString(id, path.c_str());
  return text.IsEmpty() ? CKeloString(path.c_str()) : text;
}

// The writer steps the frame's bar by one per object.
class frame_progress_sink : public progress_sink {
 public:
  explicit frame_progress_sink(CKeloFrameProgress& bar) : m_bar(bar) {}
  int32_t GetPos() const override { return int32_t(m_bar.pos()); }
  void SetPos(int32_t pos) override { m_bar.SetPos(pos); }

 private:
  CKeloFrameProgress& m_bar;
};

// A temporary file beside the target, removed unless it became the target.
class replacement_file {
 public:
  explicit replacement_file(const pathname& target) : m_target(target) {}
  ~replacement_file() {
    if (!m_temp.empty()) m_temp.delete_file();
  }
  bool create() { return m_temp.temporary_file_name(m_target, u".tmp"); }
  const pathname& path() const { return m_temp; }
  bool commit() {
    if (!m_temp.rename_file(m_target, true)) return false;
    m_temp.clear();
    return true;
  }

 private:
  pathname m_target;
  pathname m_temp;
};

// The declaration, the indented document and CR LF into a new file; every
// write and the close checked.
bool write_kml(const pathname& path, const dom::document& doc) {
  FILE* f = std::fopen(path.native().c_str(), "wb");
  if (!f) return false;
  bool ok = std::fwrite(k_declaration, 1, sizeof k_declaration - 1, f) == sizeof k_declaration - 1;
  ok = ok && dom::write_indented_utf8(doc, f);
  ok = ok && std::fwrite("\r\n", 1, 2, f) == 2;
  ok = std::fflush(f) == 0 && ok;
  ok = std::fclose(f) == 0 && ok;
  return ok;
}

// The serialiser's text without its own declaration and final line breaks.
std::string_view body_of(const std::string& text) {
  size_t start = 0;
  if (text.compare(0, 5, "<?xml") == 0) {
    size_t end = text.find("?>");
    start = end == std::string::npos ? 0 : end + 2;
    while (start < text.size() && (text[start] == '\r' || text[start] == '\n')) ++start;
  }
  size_t stop = text.size();
  while (stop > start && (text[stop - 1] == '\n' || text[stop - 1] == '\r')) --stop;
  return std::string_view(text).substr(start, stop - start);
}

void replace_hrefs(const dom::document& doc, const dom::node& from,
                   const std::map<CKeloString, std::string, ordinal_less>& moved) {
  for (dom::node c = from.first_child(); c; c = c.next_sibling()) {
    if (c.type() != dom::node_element) continue;
    if (c.name() == u"href") {
      auto it = moved.find(icon_cache_key(c.text()));
      if (it != moved.end()) {
        while (dom::node t = c.first_child()) c.remove_child(t);
        c.append_child(doc.create_text(from_utf8(it->second)));
      }
      continue;
    }
    replace_hrefs(doc, c, moved);
  }
}

}  // namespace

std::string Kml::text_of(const dom::document& doc) const {
  const std::string serialised = doc.to_indented_utf8();
  const std::string_view body = body_of(serialised);
  std::string text;
  text.reserve(sizeof k_declaration + body.size() + 2);
  text.append(k_declaration);
  text.append(body);
  text.append("\r\n");
  return text;
}

bool Kml::save(const pathname& path, CKeloFrameProgress* progress, const char16_t* entry_name) const {
  const bool kmz = is_kmz(path);
  std::string text;
  dom::document doc;
  try {
    doc = dom::document::create();
    dom::node kml = doc.create_element(u"kml");
    kml.attributes().set_named_item(doc.create_attribute(u"xmlns", u"http://www.opengis.net/kml/2.2"));
    std::unique_ptr<frame_progress_sink> sink;
    if (progress) {
      uint64_t count = 0;
      if (m_root) m_root->count_objects(count);
      progress->SetRange(int64_t(count), k_progress_steps);
      progress->SetPos(0);
      sink = std::make_unique<frame_progress_sink>(*progress);
    }
    if (m_root) m_root->save(doc, kml, sink.get());
    doc.as_node().append_child(kml);
    if (kmz) {
      // Icons whose href would leave the archive go under a safe name; the
      // written hrefs follow them.
      std::map<CKeloString, std::string, ordinal_less> moved;
      for (const auto& [href, name] : m_icons.entry_names())
        if (to_utf8(href) != name) moved[href] = name;
      if (!moved.empty()) replace_hrefs(doc, kml, moved);
      text = text_of(doc);
    }
  } catch (const dom::dom_error& e) {
    set_error_message(CKeloString(path.c_str()) + u"\n" + e.text());
    return false;
  }

  replacement_file file(path);
  if (!file.create()) {
    set_error_message(path_text(keloview_text::kmlCreateFailed, path));
    return false;
  }
  if (!kmz) {
    // Streamed from the tree: the text is never held whole.
    if (!write_kml(file.path(), doc)) {
      set_error_message(path_text(keloview_text::kmlWriteFailed, path));
      return false;
    }
  } else {
    pathname entry(entry_name ? entry_name : u"");
    entry.trim();
    if (entry.empty() || !is_safe_entry_name(to_utf8(entry.string()).c_str())) {
      entry = path.filename();
      entry.append_suffix(u".kml", true);
    }
    CZip zip(k_utf8_code_page);
    if (!zip.create(file.path())) {
      set_error_message(path_text(keloview_text::kmlCreateFailed, path));
      return false;
    }
    bool ok = zip.add(to_utf8(entry.string()).c_str(), text.data(), text.size(), nullptr, nullptr) &&
              m_icons.save(zip);
    ok = zip.close() && ok;
    if (!ok) {
      set_error_message(path_text(keloview_text::kmzAddFailed, path));
      return false;
    }
  }
  if (!file.commit()) {
    set_error_message(path_text(keloview_text::kmlCreateFailed, path));
    return false;
  }
  m_path = path;
  m_modified = false;
  return true;
}

}  // namespace Kelo::KML
