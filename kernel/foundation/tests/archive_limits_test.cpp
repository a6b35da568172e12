// Compressed input that would expand past the archive limits: zip and gzip
// bombs are made here, in memory and in a few milliseconds, by repeating one
// flushed deflate block of zeros, and must be refused at once.
#include "kernel/foundation/archive_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <zlib.h>

#include <time.h>
#include <cstring>
#include <string>
#include <vector>

#include "kernel/foundation/last_error.h"
#include "kernel/foundation/stdio_file.h"
#include "kernel/foundation/xbuffer.h"
#include "kernel/foundation/zip_archive.h"
#include "sanitized_build.h"
#include "temp_tree.h"

namespace archive_limits_test {

namespace {

using Kelo::archive_limits;
using Kelo::CUnzip;
using Kelo::UnzipEntry;
using Kelo::xbuffer;

constexpr uint64_t MiB = 1 << 20;

// Sets the process-wide limits for one test and puts the old ones back.
struct limits_guard {
  explicit limits_guard(const archive_limits& l) : old(Kelo::get_archive_limits()) { Kelo::set_archive_limits(l); }
  ~limits_guard() { Kelo::set_archive_limits(old); }
  archive_limits old;
};

struct deflated {
  std::string data;  // raw deflate
  uint32_t crc = 0;
  uint64_t size = 0;
};

deflated deflate_raw(const std::string& plain) {
  deflated d;
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  d.data.resize(deflateBound(&zs, plain.size()) + 16);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(plain.data()));
  zs.avail_in = static_cast<uInt>(plain.size());
  zs.next_out = reinterpret_cast<Bytef*>(d.data.data());
  zs.avail_out = static_cast<uInt>(d.data.size());
  deflate(&zs, Z_FINISH);
  d.data.resize(zs.total_out);
  deflateEnd(&zs);
  d.crc = static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(plain.data()), uInt(plain.size())));
  d.size = plain.size();
  return d;
}

// Raw deflate data of `mib` MiB of zeros: one block of a MiB, flushed to a
// byte boundary, repeated, then an empty final block. Its matches reach back
// only over zeros, so every copy decodes the same.
deflated zero_bomb(uint64_t mib) {
  const std::string zeros(MiB, '\0');
  z_stream zs{};
  deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
  std::string block(4096, '\0');
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zeros.data()));
  zs.avail_in = static_cast<uInt>(zeros.size());
  zs.next_out = reinterpret_cast<Bytef*>(block.data());
  zs.avail_out = static_cast<uInt>(block.size());
  deflate(&zs, Z_FULL_FLUSH);
  block.resize(zs.total_out);
  deflateEnd(&zs);
  const uLong one = crc32(0, reinterpret_cast<const Bytef*>(zeros.data()), uInt(zeros.size()));
  deflated d;
  d.data.reserve(block.size() * mib + 2);
  uLong crc = 0;
  for (uint64_t i = 0; i < mib; ++i) {
    d.data += block;
    crc = i == 0 ? one : crc32_combine(crc, one, static_cast<z_off_t>(MiB));
  }
  d.data += std::string("\x03\x00", 2);  // final fixed block holding no symbol but its end
  d.crc = static_cast<uint32_t>(crc);
  d.size = mib * MiB;
  return d;
}

void put16(std::string& s, uint32_t v) {
  for (int i = 0; i < 2; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}
void put32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s += static_cast<char>((v >> (8 * i)) & 0xFF);
}

struct zip_item {
  std::string name;
  deflated body;
  uint64_t claimed_size;      // written as the expanded size
  uint64_t claimed_stored;    // written as the stored size
};

// A zip archive with deflated entries, written field by field.
std::string make_zip(const std::vector<zip_item>& items) {
  std::string out, central;
  for (const auto& it : items) {
    const uint32_t offset = static_cast<uint32_t>(out.size());
    auto common = [&](std::string& s) {
      put16(s, 20);  // version needed
      put16(s, 0);   // flags
      put16(s, 8);   // deflate
      put16(s, 0);   // time
      put16(s, 0x21);  // 1980-01-01
      put32(s, it.body.crc);
      put32(s, static_cast<uint32_t>(it.claimed_stored));
      put32(s, static_cast<uint32_t>(it.claimed_size));
      put16(s, static_cast<uint32_t>(it.name.size()));
      put16(s, 0);  // extra field
    };
    put32(out, 0x04034b50);
    common(out);
    out += it.name + it.body.data;
    put32(central, 0x02014b50);
    put16(central, 20);  // made by
    common(central);
    put16(central, 0);  // comment
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, 0);  // external attributes
    put32(central, offset);
    central += it.name;
  }
  const uint32_t cd_offset = static_cast<uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<uint32_t>(items.size()));
  put16(out, static_cast<uint32_t>(items.size()));
  put32(out, static_cast<uint32_t>(central.size()));
  put32(out, cd_offset);
  put16(out, 0);
  return out;
}

zip_item honest(const std::string& name, const deflated& d) { return {name, d, d.size, d.data.size()}; }

std::string make_gzip(const deflated& d) {
  std::string out("\x1f\x8b\x08\x00\x00\x00\x00\x00\x00\x03", 10);
  out += d.data;
  put32(out, d.crc);
  put32(out, static_cast<uint32_t>(d.size));
  return out;
}

// Peak resident memory of the process so far.
uint64_t peak_rss() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<uint64_t>(u.ru_maxrss) * 1024;
}

// CPU seconds of the calling thread: unlike the wall clock, it does not grow
// when other processes load the machine.
double thread_cpu_seconds() {
  timespec ts{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return double(ts.tv_sec) + double(ts.tv_nsec) * 1e-9;
}

// A quick refusal's CPU time: the sanitizers check every memory access and
// make the same work several times slower.
constexpr double quick_seconds = 1.0 * kelo_test::k_sanitizer_slowdown;

// Runs one refusal and checks that it was quick and cheap.
template <typename F>
void expect_quick_refusal(const char* what, F&& refuse) {
  const uint64_t rss_before = peak_rss();
  const double start = thread_cpu_seconds();
  EXPECT_FALSE(refuse()) << what;
  EXPECT_LT(thread_cpu_seconds() - start, quick_seconds) << what;
  EXPECT_LT(peak_rss() - rss_before, 64 * MiB) << what;
}

TEST(ArchiveLimits, DefaultsAndRatioRule) {
  const archive_limits d;
  EXPECT_EQ(d.max_total_bytes, uint64_t(4) << 30);
  EXPECT_EQ(d.max_ratio, 500u);
  EXPECT_TRUE(d.ratio_allows(MiB, 1));           // small output always passes
  EXPECT_TRUE(d.ratio_allows(500 * 4 * MiB, 4 * MiB));
  EXPECT_FALSE(d.ratio_allows(501 * 4 * MiB, 4 * MiB));
  EXPECT_FALSE(d.ratio_allows(UINT64_MAX, 0));
  limits_guard g({0, 0});  // zeros mean the defaults
  EXPECT_EQ(Kelo::get_archive_limits().max_ratio, 500u);
}

TEST(ArchiveLimits, ZipBombsAreRefusedBeforeAnythingIsAllocated) {
  kelo_test::temp_tree t;
  const deflated big = zero_bomb(1600), bigger = zero_bomb(3200);
  ASSERT_LT(big.data.size(), 2 * MiB);
  const deflated hello = deflate_raw("hello, hello, hello");
  zip_item claims_2g = honest("claims.bin", hello);
  claims_2g.claimed_size = 2000000000;
  zip_item claims_stored = honest("stored.bin", hello);
  claims_stored.claimed_stored = 0xFFFFFF00u;  // more stored bytes than the archive has
  t.file("a.zip", make_zip({honest("zeros.bin", big)}));
  t.file("b.zip", make_zip({honest("more-zeros.bin", bigger)}));
  t.file("c.zip", make_zip({claims_2g}));
  t.file("d.zip", make_zip({claims_stored}));
  EXPECT_LT(t.read("c.zip").size(), 256u);

  struct row {
    const char* archive;
    const char* entry;
    bool to_file;
  } const rows[] = {
      {"a.zip", "zeros.bin", false},      {"a.zip", "zeros.bin", true},       {"b.zip", "more-zeros.bin", true},
      {"b.zip", "more-zeros.bin", false}, {"c.zip", "claims.bin", false},    {"d.zip", "stored.bin", false},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(std::string(r.archive) + (r.to_file ? " to a file" : " to a buffer"));
    CUnzip unzip;
    ASSERT_TRUE(unzip.open(t.path(r.archive)));
    UnzipEntry e;
    ASSERT_TRUE(unzip.get_first_item(e));
    xbuffer target;
    target.append("old", 3);
    Kelo::set_last_archive_error("");
    expect_quick_refusal(r.archive, [&] {
      return r.to_file ? unzip.extract(e, t.path("out.bin"), nullptr) : unzip.extract(e, target, nullptr);
    });
    EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::invalid_data);
    const std::string why = Kelo::last_archive_error();
    EXPECT_NE(why.find(t.at(r.archive)), std::string::npos) << why;
    EXPECT_NE(why.find(r.entry), std::string::npos) << why;
    if (r.to_file) EXPECT_FALSE(t.exists("out.bin"));
    else EXPECT_TRUE(target.empty());
  }
}

TEST(ArchiveLimits, ZipEntryThatExpandsPastItsClaimFails) {
  // The header claims a MiB; the data hold 1600. Reading stops at the claim.
  zip_item liar = honest("liar.bin", zero_bomb(1600));
  liar.claimed_size = MiB;
  const std::string zip = make_zip({liar});
  CUnzip unzip;
  ASSERT_TRUE(unzip.open(zip.data(), zip.size()));
  UnzipEntry e;
  ASSERT_TRUE(unzip.get_first_item(e));
  xbuffer target;
  expect_quick_refusal("liar", [&] { return unzip.extract(e, target, nullptr); });
  EXPECT_TRUE(target.empty());
}

TEST(ArchiveLimits, TotalCountsEveryEntryOfTheArchive) {
  limits_guard g({3 * MiB + 100, 0});
  std::string text;
  for (uint32_t i = 0; text.size() < 3 * MiB / 2; ++i) text += std::to_string(i * 2654435761u) + ",";
  text.resize(3 * MiB / 2);
  const deflated part = deflate_raw(text);
  const std::string zip = make_zip({honest("one.csv", part), honest("two.csv", part), honest("three.csv", part)});
  CUnzip unzip;
  ASSERT_TRUE(unzip.open(zip.data(), zip.size()));
  UnzipEntry e;
  xbuffer b;
  ASSERT_TRUE(unzip.get_first_item(e));
  ASSERT_TRUE(unzip.extract(e, b, nullptr));
  EXPECT_EQ(b.size(), text.size());
  ASSERT_TRUE(unzip.get_next_item(e));
  ASSERT_TRUE(unzip.extract(e, b, nullptr));
  ASSERT_TRUE(unzip.get_next_item(e));
  EXPECT_FALSE(unzip.extract(e, b, nullptr));
  EXPECT_TRUE(b.empty());
  EXPECT_NE(Kelo::last_archive_error().find("three.csv"), std::string::npos);
  EXPECT_NE(Kelo::last_archive_error().find(std::to_string(3 * MiB + 100)), std::string::npos);
  EXPECT_EQ(unzip.extracted_bytes(), 3 * MiB);
  // A lower ratio refuses the ordinary entries too.
  CUnzip strict;
  ASSERT_TRUE(strict.open(zip.data(), zip.size()));
  ASSERT_TRUE(strict.get_first_item(e));
  strict.set_limits({uint64_t(1) << 40, 1});
  EXPECT_FALSE(strict.extract(e, b, nullptr));
  EXPECT_NE(Kelo::last_archive_error().find("to 1"), std::string::npos);
}

TEST(ArchiveLimits, GzipBombIsRefusedAtOnce) {
  kelo_test::temp_tree t;
  const std::string gz = make_gzip(zero_bomb(1900));
  ASSERT_LT(gz.size(), 2 * MiB);
  t.file("bomb.gz", gz);
  xbuffer target;
  target.append("old", 3);
  expect_quick_refusal("inflate", [&] { return target.inflate(gz.data(), gz.size()); });
  EXPECT_TRUE(target.empty());
  EXPECT_NE(Kelo::last_archive_error().find("500"), std::string::npos);

  // A total limit below the data stops a stream that keeps to the ratio.
  {
    limits_guard g({8 * MiB, 5000});
    expect_quick_refusal("total", [&] { return target.inflate(gz.data(), gz.size()); });
    EXPECT_NE(Kelo::last_archive_error().find(std::to_string(8 * MiB)), std::string::npos);
  }

  // The same file read as a stream stops with an error naming it.
  Kelo::gzip_file f;
  ASSERT_TRUE(f.open(Kelo::from_utf8(t.at("bomb.gz")).GetString(), u"rb", false));
  std::vector<char> piece(256 * 1024);
  expect_quick_refusal("stream", [&] {
    int n;
    while ((n = f.read(piece.data(), uint32_t(piece.size()))) > 0) {
    }
    return n == 0;
  });
  EXPECT_NE(Kelo::last_archive_error().find(t.at("bomb.gz")), std::string::npos);
  EXPECT_EQ(Kelo::get_last_error(), Kelo::win_error::invalid_data);

  // A modest member still inflates.
  const std::string fine = make_gzip(zero_bomb(1));
  ASSERT_TRUE(target.inflate(fine.data(), fine.size()));
  EXPECT_EQ(target.size(), MiB);
}

}  // namespace

}  // namespace archive_limits_test
