#pragma once
// What the dataset tests share: description text in code page 932 and gzip
// members made by the system's own tools, a small texture image, a tile kind
// that records its loads, a data source whose reads wait at a gate, and a
// manager that answers for one test dataset.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/data/dataset.h"
#include "kernel/data/dataset_manager.h"
#include "kernel/foundation/event.h"
#include "kernel/foundation/kelo_string.h"

namespace kelo_test {

// Runs a filter command over bytes (a tool of the system, not our code).
inline std::string filter_through(const std::string& command, const std::string& input) {
  char in_name[] = "/tmp/kelo-filter-XXXXXX";
  const int fd = mkstemp(in_name);
  if (fd < 0) throw std::runtime_error("mkstemp");
  close(fd);
  std::ofstream(in_name, std::ios::binary) << input;
  std::string out;
  if (FILE* p = popen((command + " < " + in_name).c_str(), "r")) {
    char buf[65536];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    if (pclose(p) != 0) out.clear();
  }
  std::remove(in_name);
  return out;
}
inline std::string cp932(const std::string& utf8) { return filter_through("iconv -f UTF-8 -t CP932", utf8); }
inline std::string gzipped(const std::string& bytes) { return filter_through("gzip -c -n", bytes); }

// A 2 x 2 bitmap, 24 bits, bottom row first.
inline std::string bmp_2x2() {
  std::string b;
  auto u16 = [&](unsigned v) { b += char(v & 0xFF); b += char(v >> 8 & 0xFF); };
  auto u32 = [&](unsigned v) { u16(v & 0xFFFF); u16(v >> 16); };
  b += "BM";
  u32(54 + 16); u32(0); u32(54);
  u32(40); u32(2); u32(2); u16(1); u16(24); u32(0); u32(16); u32(2835); u32(2835); u32(0); u32(0);
  const char rows[] = "\x10\x20\x30\x40\x50\x60\0\0\x70\x80\x90\xA0\xB0\xC0\0\0";
  b.append(rows, 16);
  return b;
}

class test_tile;
using test_dataset_interface = Kelo::typed_dataset_interface<test_tile>;

// Loads succeed for bytes that start with "ok"; "throw" throws.
class test_tile : public Kelo::datum {
 public:
  test_tile(const Kelo::intrusive_ptr<test_dataset_interface>& dataset, const Kelo::datum_id& id,
            const Kelo::metadata_ptr& md)
      : datum(id, md), m_dataset(dataset) {}
  Kelo::intrusive_ptr<Kelo::dataset_interface> dataset() const override { return m_dataset; }
  bool load(Kelo::xbuffer& bytes) override {
    ++loads;
    const std::string text(reinterpret_cast<const char*>(bytes.cdata()), bytes.size());
    if (text == "throw") throw std::runtime_error("bad tile");
    content = text;
    if (text.rfind("ok", 0) != 0) return false;
    initialized(true);
    return true;
  }
  std::atomic<int> loads{0};
  std::string content;

 private:
  Kelo::intrusive_ptr<test_dataset_interface> m_dataset;
};

using test_dataset = Kelo::dataset_impl<test_tile, test_dataset_interface>;

// Reads of names under "gate:" wait until the gate opens; the content of a
// name is set per name, else "ok " + name. Every read is recorded in order.
class gate_source : public Kelo::data_source_interface {
 public:
  static gate_source& instance() {
    static gate_source s;
    return s;
  }
  bool read(const char16_t* name, Kelo::xbuffer& buffer, unsigned, int64_t*) override {
    const std::string n = Kelo::to_utf8(CKeloString(name));
    {
      std::lock_guard<std::mutex> lock(m_lock);
      reads.push_back(n);
    }
    m_read_cv.notify_all();
    if (gated) gate.wait();
    for (int i = 0; i < spin; ++i) std::this_thread::yield();
    std::string content;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      auto it = contents.find(n);
      if (it != contents.end() && it->second == "\x01missing") return false;
      content = it == contents.end() ? "ok " + n : it->second;
    }
    buffer.clear();
    buffer.append(content.data(), content.size());
    return true;
  }
  bool write(const char16_t*, const Kelo::xbuffer&) override { return false; }
  const Kelo::pathname& location() const override { return m_location; }

  void reset(bool gated_reads) {
    std::lock_guard<std::mutex> lock(m_lock);
    reads.clear();
    contents.clear();
    gated = gated_reads;
    gate.reset();
    spin = 0;
  }
  // Waits until n reads have begun.
  void wait_reads(size_t n) {
    std::unique_lock<std::mutex> lock(m_lock);
    m_read_cv.wait(lock, [&] { return reads.size() >= n; });
  }
  std::vector<std::string> read_names() {
    std::lock_guard<std::mutex> lock(m_lock);
    return reads;
  }
  void set(const std::string& name, const std::string& content) {
    std::lock_guard<std::mutex> lock(m_lock);
    contents[name] = content;
  }

  platform::event gate{platform::event::manual_reset};
  std::atomic<bool> gated{false};
  std::atomic<int> spin{0};  // yields per read: a slow source

 private:
  gate_source() : Kelo::data_source_interface() { add_ref(); }
  std::mutex m_lock;
  std::condition_variable m_read_cv;
  std::vector<std::string> reads;
  std::map<std::string, std::string> contents;
  Kelo::pathname m_location{u"gate:"};
};

class gate_source_factory : public Kelo::data_source_factory {
 public:
  Kelo::data_source_ptr create_source(const Kelo::data_source_ptr&, const Kelo::pathname&,
                                      const Kelo::metadata_impl*) override {
    return Kelo::data_source_ptr(&gate_source::instance());
  }
  bool accepts(const Kelo::pathname& l) const override { return is_valid(l); }
  bool is_valid(const Kelo::pathname& l) const override {
    return std::u16string_view(l.c_str()).rfind(u"gate:", 0) == 0;
  }
  bool location_exists(const Kelo::pathname& l) const override { return is_valid(l); }
};

// Answers for one dataset: "test" with id 1 unless told otherwise (a null
// name answers to every name), and as the DEM or the vector dataset when it
// serves as one. It lives where it is made: a counted pointer to it never
// deletes it.
class one_dataset_manager : public Kelo::dataset_manager_interface {
 public:
  enum class serves { nothing_else, dem, vector };
  explicit one_dataset_manager(Kelo::dataset_ptr d, serves as = serves::nothing_else, int id = 1,
                               const char16_t* name = u"test")
      : m_dataset(std::move(d)), m_as(as), m_id(id), m_name(name), m_attributes(*this) {
    add_ref();
  }
  bool start() override { return true; }
  bool stop() override { return true; }
  Kelo::world* get_world() const override { return nullptr; }
  Kelo::dataset_ptr get_dem_dataset() const override { return m_as == serves::dem ? m_dataset : Kelo::dataset_ptr(); }
  Kelo::intrusive_ptr<Kelo::texture_dataset_interface> get_texture_dataset() const override { return {}; }
  Kelo::dataset_ptr get_vector_dataset() const override {
    return m_as == serves::vector ? m_dataset : Kelo::dataset_ptr();
  }
  Kelo::dataset_ptr get_drm_dataset() const override { return {}; }
  bool load(const Kelo::pathname&, Kelo::world_notify_handler*) override { return false; }
  bool is_loading() override { return false; }
  uint64_t loading_count() override { return 0; }
  unsigned find_dataset(const char16_t* name) const override {
    if (!m_name) return unsigned(m_id);
    return name && std::u16string_view(name) == m_name ? unsigned(m_id) : 0;
  }
  Kelo::dataset_ptr get_dataset(int id) const override { return id == m_id ? m_dataset : Kelo::dataset_ptr(); }
  int dataset_count() const override { return 1; }
  bool purge_dataset(int, Kelo::systime, bool) override { return false; }
  void purge_all(Kelo::systime, bool) override {}
  Kelo::dataset_attributes& get_attributes() override { return m_attributes; }
  const Kelo::dataset_attributes& get_attributes() const override { return m_attributes; }

 private:
  Kelo::dataset_ptr m_dataset;
  serves m_as;
  int m_id;
  const char16_t* m_name;
  Kelo::dataset_attributes m_attributes;
};

inline Kelo::profile profile_of(const std::u16string& text) {
  Kelo::profile p;
  p.load(text);
  return p;
}

}  // namespace kelo_test
