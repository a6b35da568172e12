// Writing a KML document as .kml or .kmz. The target is replaced only by a
// complete file: everything goes into a temporary file beside it, every
// write and the close are checked, and the rename comes last.
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kernel/dom/element_writer.h"
#include "kernel/foundation/systime.h"
#include "kernel/foundation/zip_archive.h"
#include "ui/base/keloview_resources.h"
#include "ui/framework/frame_progress.h"
#include "ui/gis/kml/kml_document.h"

namespace Kelo::KML {
namespace {

constexpr int k_save_progress_steps = 500;
constexpr int k_utf8_code_page = 65001;
constexpr char k_declaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n";

bool save_is_kmz(const pathname& path) { return path.suffix().string().CompareNoCase(u"kmz") == 0; }

// An archive's entries are dated when they are written, as a file is.
ZipFileAttribute written_now() {
  ZipFileAttribute entry;
  entry.attributes = 0x20;  // archive, as an entry without a record has
  entry.time.ticks = std::uint64_t(systime::current_time().value() - systime::file_time_origin) * 10000;
  return entry;
}

// The library's text naming the path; the bare path when texts are not loaded.
CKeloString save_path_text(unsigned id, const pathname& path) {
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

// Passes everything on, with the archive's entry name in place of every
// href whose icon went into the archive under a safe name.
class moved_href_writer final : public dom::element_writer {
 public:
  using moved_map = std::map<CKeloString, std::string, ordinal_less>;
  moved_href_writer(dom::element_writer& out, const moved_map& moved) : m_out(out), m_moved(moved) {}

  void start_element(std::u16string_view name) override {
    m_out.start_element(name);
    m_in_href.push_back(name == u"href");
  }
  void attribute(std::u16string_view name, std::u16string_view value) override { m_out.attribute(name, value); }
  void text(std::u16string_view text) override {
    if (!m_in_href.empty() && m_in_href.back()) {
      auto it = m_moved.find(icon_cache_key(CKeloString(text)));
      if (it != m_moved.end()) return m_out.text_utf8(it->second);
    }
    m_out.text(text);
  }
  void text_utf8(std::string_view text) override {
    if (!m_in_href.empty() && m_in_href.back()) return this->text(from_utf8(text).view());
    m_out.text_utf8(text);
  }
  void end_element() override {
    m_out.end_element();
    m_in_href.pop_back();
  }

 private:
  dom::element_writer& m_out;
  const moved_map& m_moved;
  std::vector<bool> m_in_href;
};

// The declaration, the indented document and CR LF, each piece handed to
// the sink; false when the sink refused one. The file ends its lines with
// CR LF throughout, as its declaration does: the indenter's LFs become
// CR LF too. A LF inside a text reads back as the same LF, and the
// indenter writes a CR of a text as a character reference, so no text
// changes.
template <class Write>
bool write_text(const Write& write, const std::function<void(dom::element_writer&)>& body) {
  if (!write(std::string_view(k_declaration, sizeof k_declaration - 1))) return false;
  dom::indented_writer out([&write](std::string_view piece) {
    for (std::size_t from = 0;;) {
      const std::size_t lf = piece.find('\n', from);
      if (lf == std::string_view::npos) return write(piece.substr(from));
      if (!write(piece.substr(from, lf - from)) || !write(std::string_view("\r\n", 2))) return false;
      from = lf + 1;
    }
  });
  body(out);
  return out.finish() && write(std::string_view("\r\n", 2));
}

}  // namespace

bool Kml::save(const pathname& path, CKeloFrameProgress* progress, const char16_t* entry_name) const {
  const bool kmz = save_is_kmz(path);
  std::unique_ptr<frame_progress_sink> sink;
  if (progress) {
    uint64_t count = 0;
    if (m_root) m_root->count_objects(count);
    progress->SetRange(int64_t(count), k_save_progress_steps);
    progress->SetPos(0);
    sink = std::make_unique<frame_progress_sink>(*progress);
  }
  // Icons whose href would leave the archive go under a safe name; the
  // written hrefs follow them.
  moved_href_writer::moved_map moved;
  if (kmz)
    for (const auto& [href, name] : m_icons.entry_names())
      if (to_utf8(href) != name) moved[href] = name;
  const auto body = [&](dom::element_writer& out) {
    moved_href_writer mover(out, moved);
    dom::element_writer& to = moved.empty() ? out : mover;
    to.start_element(u"kml");
    to.attribute(u"xmlns", u"http://www.opengis.net/kml/2.2");
    if (m_root) m_root->save(to, sink.get());
    to.end_element();
  };

  replacement_file file(path);
  if (!file.create()) {
    set_error_message(save_path_text(keloview_text::kmlCreateFailed, path));
    return false;
  }
  try {
    if (!kmz) {
      // Written straight into the file: the text is never held whole.
      std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(file.path().native().c_str(), "wb"), &std::fclose);
      bool ok = f != nullptr;
      if (ok) {
        FILE* to = f.get();
        ok = write_text(
            [to](std::string_view piece) { return std::fwrite(piece.data(), 1, piece.size(), to) == piece.size(); },
            body);
        ok = std::fflush(to) == 0 && ok;
        ok = std::fclose(f.release()) == 0 && ok;
      }
      if (!ok) {
        set_error_message(save_path_text(keloview_text::kmlWriteFailed, path));
        return false;
      }
    } else {
      std::string text;
      write_text(
          [&text](std::string_view piece) {
            text.append(piece);
            return true;
          },
          body);
      pathname entry(entry_name ? entry_name : u"");
      entry.trim();
      if (entry.empty() || !is_safe_entry_name(to_utf8(entry.string()).c_str())) {
        entry = path.filename();
        entry.append_suffix(u".kml", true);
      }
      CZip zip(k_utf8_code_page);
      if (!zip.create(file.path())) {
        set_error_message(save_path_text(keloview_text::kmlCreateFailed, path));
        return false;
      }
      const ZipFileAttribute dated = written_now();
      bool ok = zip.add(to_utf8(entry.string()).c_str(), text.data(), text.size(), &dated, nullptr) &&
                m_icons.save(zip, &dated);
      ok = zip.close() && ok;
      if (!ok) {
        set_error_message(save_path_text(keloview_text::kmzAddFailed, path));
        return false;
      }
    }
  } catch (const dom::dom_error& e) {
    set_error_message(CKeloString(path.c_str()) + u"\n" + e.text());
    return false;
  }
  if (!file.commit()) {
    set_error_message(save_path_text(keloview_text::kmlCreateFailed, path));
    return false;
  }
  m_path = path;
  m_modified = false;
  return true;
}

}  // namespace Kelo::KML
