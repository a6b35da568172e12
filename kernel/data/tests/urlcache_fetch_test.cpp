// The fetcher against the scripted loopback server: cache first, tries,
// remembered 404, shared requests, encodings, time-outs and the cache files.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "kernel/data/http_headers.h"
#include "kernel/data/http_transport.h"
#include "kernel/data/url_cache.h"
#include "kernel/data/urlcache_fetch.h"
#include "kernel/foundation/kelo_string.h"
#include "kernel/foundation/tests/log_capture.h"
#include "kernel/foundation/tests/memory_limit.h"
#include "kernel/foundation/tests/scope_end.h"
#include "kernel/foundation/tests/temp_tree.h"
#include "loopback_server.h"

namespace urlcache_fetch_test {

using namespace Kelo;
using kelo_test::served_bytes;
using kelo_test::shared_server;

std::string text_of(const xbuffer& b) { return std::string(reinterpret_cast<const char*>(b.cdata()), b.size()); }

class Fetcher : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(shared_server().port(), 0) << "the loopback server did not start";
    urlcache_set_folder(m_tree.path("cache/"));
    urlcache_set_size_limit(uint64_t(1) << 30);
  }
  // What a case changed for the whole process goes back however it ended.
  void TearDown() override {
    urlcache_set_folder(pathname());
    urlcache_set_size_limit(uint64_t(1) << 30);
    urlcache_set_retry_pause(50);
    http_reset_timeouts();
  }
  // A URL of its own per test: the server counts requests per token.
  std::u16string url(const std::string& token, const std::string& query = "") {
    return to_u16string(shared_server().base() + "/d/" + token + (query.empty() ? "" : "?" + query));
  }
  int count(const std::string& token) { return shared_server().count(token); }

  bool get(const std::u16string& u, xbuffer& body, DownloadDetail& d, bool use_cache = true,
           bool remember = false, int64_t* expiry = nullptr) {
    return urlcache_download(nullptr, u.c_str(), body, expiry, use_cache, remember, d);
  }

  kelo_test::temp_tree m_tree;
};

TEST_F(Fetcher, SecondReadComesFromTheCache) {
  auto u = url("cached", "n=70000&cc=max-age%3D600");
  xbuffer body;
  DownloadDetail d;
  int64_t expiry = 0;
  int64_t before = file_time_now();
  ASSERT_TRUE(get(u, body, d, true, false, &expiry));
  EXPECT_EQ(d, DownloadDetail());
  EXPECT_EQ(text_of(body), served_bytes("cached", 70000));
  EXPECT_GE(expiry, before + 600 * file_time_per_second);
  EXPECT_LE(expiry, file_time_now() + 600 * file_time_per_second);

  xbuffer again;
  int64_t expiry2 = 0;
  ASSERT_TRUE(get(u, again, d, true, false, &expiry2));
  EXPECT_EQ(text_of(again), text_of(body));
  EXPECT_EQ(expiry2, expiry);
  EXPECT_EQ(count("cached"), 1);

  // Without the cache flag the network is asked and nothing is stored.
  auto u2 = url("uncached", "cc=max-age%3D600");
  ASSERT_TRUE(get(u2, body, d, false));
  ASSERT_TRUE(get(u2, body, d, false));
  EXPECT_EQ(count("uncached"), 2);
  EXPECT_FALSE(urlcache_lookup(u2.c_str()).found());
}

TEST_F(Fetcher, FreshnessDecidesWhetherTheCacheServes) {
  xbuffer body;
  DownloadDetail d;
  int64_t expiry = -1;
  // max-age=0: stored without expiry, so the next read downloads again.
  auto zero = url("maxage0", "cc=max-age%3D0");
  ASSERT_TRUE(get(zero, body, d, true, false, &expiry));
  EXPECT_EQ(expiry, 0);
  ASSERT_TRUE(get(zero, body, d));
  EXPECT_EQ(count("maxage0"), 2);

  // An unusable max-age leaves it to Expires.
  auto expires = url("expires", "cc=max-age%3D600%2C%20private&exp=Sun%2C%2006%20Nov%202044%2008%3A49%3A37%20GMT");
  ASSERT_TRUE(get(expires, body, d, true, false, &expiry));
  int64_t when = 0;
  ASSERT_TRUE(parse_http_date("Sun, 06 Nov 2044 08:49:37 GMT", when));
  EXPECT_EQ(expiry, when);

  // An entry whose time has passed is fetched again.
  auto stale = url("stale");
  ASSERT_TRUE(urlcache_store(stale.c_str(), xbuffer(), file_time_now() - 1, 0, false));
  ASSERT_TRUE(get(stale, body, d));
  EXPECT_EQ(text_of(body), served_bytes("stale", 100));
  EXPECT_EQ(count("stale"), 1);
}

TEST_F(Fetcher, StatusCodesAndTries) {
  xbuffer body;
  DownloadDetail d;
  urlcache_set_retry_pause(5);
  EXPECT_FALSE(get(url("s500", "status=500"), body, d));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::http_status, 500));
  EXPECT_EQ(count("s500"), 5);

  EXPECT_FALSE(get(url("s404", "status=404"), body, d));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::http_status, 404));
  EXPECT_EQ(count("s404"), 1);

  // Two failures, then the answer.
  ASSERT_TRUE(get(url("flaky", "fail=2"), body, d));
  EXPECT_EQ(text_of(body), served_bytes("flaky", 100));
  EXPECT_EQ(count("flaky"), 3);

  // Nothing listens: no HTTP answer at all.
  std::u16string closed = u"http://127.0.0.1:9/d/x";
  EXPECT_FALSE(get(closed, body, d));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::no_answer, 0));
  // Not a URL the fetcher can split.
  EXPECT_FALSE(get(u"http//nothing", body, d));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::no_answer, 0));
  EXPECT_FALSE(get(u"ftp://127.0.0.1/x", body, d));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::no_answer, 0));
}

TEST_F(Fetcher, RememberedMissingStaysMissingWithoutRequests) {
  auto u = url("gone", "status=404");
  xbuffer body;
  DownloadDetail d;
  int64_t expiry = 0;
  EXPECT_FALSE(get(u, body, d, true, true, &expiry));
  int64_t hour = 3600 * file_time_per_second;
  EXPECT_NEAR(double(expiry - file_time_now()), double(hour), double(60 * file_time_per_second));
  for (int i = 0; i < 3; ++i) {
    d = DownloadDetail();
    EXPECT_FALSE(get(u, body, d, true, true));
    EXPECT_EQ(d, DownloadDetail(DownloadDetail::http_status, 404));
  }
  EXPECT_EQ(count("gone"), 1);
  // Without the cache flag the server is asked again.
  EXPECT_FALSE(get(u, body, d, false, true));
  EXPECT_EQ(count("gone"), 2);
}

TEST_F(Fetcher, EncodedBodiesArriveDecoded) {
  xbuffer body;
  DownloadDetail d;
  ASSERT_TRUE(get(url("gz", "n=300000&gzip=1"), body, d, false));
  EXPECT_EQ(text_of(body), served_bytes("gz", 300000));
  ASSERT_TRUE(get(url("defl", "n=5000&deflate=1"), body, d, false));
  EXPECT_EQ(text_of(body), served_bytes("defl", 5000));
  // An empty answer is a success with an empty buffer of its own.
  ASSERT_TRUE(get(url("empty", "n=0"), body, d, false));
  EXPECT_TRUE(bool(body));
  EXPECT_EQ(body.size(), 0u);
}

TEST_F(Fetcher, TruncatedAndStalledBodiesFail) {
  urlcache_set_retry_pause(5);
  xbuffer body;
  DownloadDetail d;
  // The server announces 100 more bytes than it sends.
  EXPECT_FALSE(get(url("short", "n=1000&lie=100"), body, d));
  EXPECT_EQ(count("short"), 5);
  EXPECT_FALSE(urlcache_lookup(url("short", "n=1000&lie=100").c_str()).found());
  // Announcing fewer: the body is what was announced.
  ASSERT_TRUE(get(url("long", "n=1000&lie=-10"), body, d, false));
  EXPECT_EQ(text_of(body), served_bytes("long", 990));

  // A server that never answers: the low-speed limit ends the wait.
  http_set_timeouts(1000, 1000);
  auto start = std::chrono::steady_clock::now();
  xbuffer stalled;
  EXPECT_EQ(http_fetch(nullptr, url("silent", "silent=8").c_str(), stalled, nullptr, true, d), http_fetch_failed);
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::no_answer, 0));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  // Half a body, then silence until the server hangs up: a failure, not a short success.
  EXPECT_EQ(http_fetch(nullptr, url("stall", "n=4000&stall=1").c_str(), stalled, nullptr, true, d),
            http_fetch_failed);
}

TEST_F(Fetcher, ThreadsAskingForOneUrlShareOneRequest) {
  auto u = url("shared", "n=200000&delay=400");
  constexpr int threads = 6;
  std::vector<std::thread> pool;
  std::vector<xbuffer> bodies(threads);
  std::atomic<int> ok{0};
  for (int i = 0; i < threads; ++i)
    pool.emplace_back([&, i] {
      DownloadDetail d;
      if (urlcache_download(nullptr, u.c_str(), bodies[i], nullptr, false, false, d)) ++ok;
    });
  for (auto& t : pool) t.join();
  EXPECT_EQ(ok.load(), threads);
  EXPECT_EQ(count("shared"), 1);
  for (auto& b : bodies) EXPECT_EQ(text_of(b), served_bytes("shared", 200000));
}

TEST_F(Fetcher, DamagedEntriesCountAsAbsent) {
  auto u = url("damaged", "cc=max-age%3D600");
  xbuffer body;
  DownloadDetail d;
  ASSERT_TRUE(get(u, body, d));
  std::string rec, data;
  for (auto& e : std::filesystem::directory_iterator(m_tree.at("cache"))) {
    if (e.path().extension() == ".rec") rec = e.path();
    if (e.path().extension() == ".body") data = e.path();
  }
  ASSERT_FALSE(rec.empty());
  // A body cut short, or grown, no longer matches its record.
  std::filesystem::resize_file(data, 10);
  ASSERT_TRUE(get(u, body, d));
  EXPECT_EQ(text_of(body), served_bytes("damaged", 100));
  EXPECT_EQ(count("damaged"), 2);
  std::ofstream(data, std::ios::binary | std::ios::app) << "more";
  ASSERT_TRUE(get(u, body, d));
  EXPECT_EQ(text_of(body), served_bytes("damaged", 100));
  EXPECT_EQ(count("damaged"), 3);
  // A record overwritten with junk.
  std::ofstream(rec, std::ios::binary | std::ios::trunc) << "KUCRjunk";
  ASSERT_TRUE(get(u, body, d));
  EXPECT_EQ(count("damaged"), 4);
  ASSERT_TRUE(get(u, body, d));
  EXPECT_EQ(count("damaged"), 4);  // the download repaired the entry

  // An empty body is served from the cache as an empty buffer of its own.
  auto empty = url("emptycached", "n=0&cc=max-age%3D600");
  ASSERT_TRUE(get(empty, body, d));
  xbuffer again;
  ASSERT_TRUE(get(empty, again, d));
  EXPECT_TRUE(bool(again));
  EXPECT_EQ(again.size(), 0u);
  EXPECT_EQ(count("emptycached"), 1);
}

TEST(FetchMutex, WaitsAreBoundedAndAReleaseLetsTheNextIn) {
  urlcache_set_mutex_wait(30);
  kelo_test::at_scope_end default_wait([] { urlcache_set_mutex_wait(20000); });
  std::promise<bool> held;
  std::promise<void> release;
  std::thread holder([&] {
    std::unique_lock<urlcache_mutex> lock;
    held.set_value(urlcache_lock_fetch_mutex(lock));
    release.get_future().wait();
  });
  // The holder lets go and ends however this case ends.
  kelo_test::at_scope_end let_go([&] {
    release.set_value();
    holder.join();
  });
  std::future<bool> locked = held.get_future();
  ASSERT_EQ(locked.wait_for(std::chrono::seconds(60)), std::future_status::ready);
  ASSERT_TRUE(locked.get());
  std::unique_lock<urlcache_mutex> mine;
  EXPECT_FALSE(urlcache_lock_fetch_mutex(mine));  // held elsewhere: gives up after its wait
  EXPECT_FALSE(urlcache_fetch_mutex().try_lock());
  let_go.now();
  EXPECT_TRUE(urlcache_lock_fetch_mutex(mine));
}

TEST_F(Fetcher, RecordClaimingAHugeBodyAllocatesNothing) {
  const std::u16string u = u"http://example.invalid/planted";
  xbuffer body;
  body.append("twelve bytes", 12);
  ASSERT_TRUE(urlcache_store(u.c_str(), body, 0, 0, false));
  std::string rec;
  for (auto& e : std::filesystem::directory_iterator(m_tree.at("cache")))
    if (e.path().extension() == ".rec") rec = e.path();
  ASSERT_FALSE(rec.empty());
  // A record in the cache folder claiming 2 GB for a body of twelve bytes.
  urlcache_record claim;
  claim.key = to_utf8(CKeloString(u.c_str()));
  claim.size = xbuffer::max_size - 1;
  std::ofstream(rec + ".new", std::ios::binary) << encode_urlcache_record(claim);
  std::filesystem::rename(rec + ".new", rec);
  const std::string outcome = kelo_test::run_with_memory_limit(256 << 20, [&] {
    urlcache_entry e = urlcache_lookup(u.c_str());
    xbuffer got;
    return e.found() && !e.load_body(got);
  });
  EXPECT_EQ(outcome, "ok");
}

TEST_F(Fetcher, SizeBoundRemovesTheOldestEntries) {
  urlcache_set_size_limit(20000);
  std::vector<std::u16string> urls;
  for (int i = 0; i < 6; ++i) {
    urls.push_back(to_u16string("http://127.0.0.1/bound/" + std::to_string(i)));
    xbuffer b;
    b.resize(5000);
    ASSERT_TRUE(urlcache_store(urls.back().c_str(), b, file_time_now() + file_time_per_second * 600, 0, false));
    // Distinct use times for the oldest-first order.
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
  }
  uint64_t total = 0;
  for (auto& e : std::filesystem::directory_iterator(m_tree.at("cache")))
    if (e.path().extension() != ".lock" && e.path().filename() != "lock") total += e.file_size();
  EXPECT_LE(total, 20000u);
  EXPECT_FALSE(urlcache_lookup(urls.front().c_str()).found());
  EXPECT_TRUE(urlcache_lookup(urls.back().c_str()).found());
}

TEST_F(Fetcher, CertificatesAreChecked) {
  // A server whose certificate nobody vouches for.
  std::string cert = m_tree.at("cert.pem"), key = m_tree.at("key.pem");
  std::string cmd = "openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj /CN=127.0.0.1 -keyout " + key +
                    " -out " + cert + " >/dev/null 2>&1";
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  kelo_test::loopback_server tls({"--tls", cert, key});
  ASSERT_GT(tls.port(), 0);
  urlcache_set_retry_pause(5);
  xbuffer body;
  DownloadDetail d;
  EXPECT_FALSE(get(to_u16string(tls.base("https") + "/d/tls"), body, d, false));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::no_answer, 0));
}

TEST_F(Fetcher, BufferLoadGoesThroughTheFetcher) {
  xbuffer b;
  DownloadDetail d;
  ASSERT_TRUE(b.load_http(url("xbuf", "n=777").c_str(), d, nullptr, true, false));
  EXPECT_EQ(text_of(b), served_bytes("xbuf", 777));
  ASSERT_TRUE(b.load_http(url("xbuf", "n=777").c_str(), nullptr, true, false));
  EXPECT_EQ(count("xbuf"), 1);
  EXPECT_FALSE(b.load_http(url("xbuf404", "status=404").c_str(), d, nullptr, true, false));
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::http_status, 404));
}

TEST_F(Fetcher, ProcessesShareTheCacheFolder) {
  // Two other processes rewrite one entry while this one reads it: each read
  // is one writer's whole body or no entry, never a mix.
  const std::u16string key = u"Tarvel://tiles/shared";
  std::vector<pid_t> writers;
  for (int c = 1; c <= 2; ++c) {
    pid_t pid = fork();
    if (pid == 0) {
      xbuffer b;
      std::memset(b.resize(4000u * unsigned(c)), c, 4000u * unsigned(c));
      bool ok = true;
      for (int i = 0; i < 150; ++i)
        ok = urlcache_store(key.c_str(), b, file_time_now() + 600 * file_time_per_second, 0, false) && ok;
      _exit(ok ? 0 : 1);
    }
    ASSERT_GT(pid, 0);
    writers.push_back(pid);
  }
  int whole = 0;
  for (int i = 0; i < 300; ++i) {
    urlcache_entry e = urlcache_lookup(key.c_str());
    xbuffer b;
    if (!e.found() || !e.load_body(b)) continue;
    ++whole;
    ASSERT_TRUE(b.size() == 4000 || b.size() == 8000) << b.size();
    const unsigned char c = static_cast<unsigned char>(b.size() / 4000);
    for (size_t k = 0; k < b.size(); ++k) ASSERT_EQ(b[k], c) << k;
  }
  for (pid_t pid : writers) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  EXPECT_TRUE(urlcache_lookup(key.c_str()).found());
  // No writer left a temporary file behind.
  for (auto& e : std::filesystem::directory_iterator(m_tree.at("cache")))
    EXPECT_NE(e.path().extension(), ".tmp") << e.path();
}

// A server that accepts and never answers: the fetch waits for one time-out
// (five tries waited 100 s with the time-outs of 20 s), and its
// diagnostics go to the log file, never to standard output.
TEST_F(Fetcher, ASilentServerCostsOneTimeOutAndLogsToTheFileOnly) {
  http_set_timeouts(1000, 1000);
  urlcache_set_retry_pause(5);
  kelo_test::log_capture log(false);  // lines may also go to standard output
  // Standard output into a file for the call.
  std::fflush(stdout);
  const int saved_stdout = dup(1);
  const std::string out_path = m_tree.at("stdout.txt");
  FILE* out = std::fopen(out_path.c_str(), "w");
  ASSERT_TRUE(out && saved_stdout >= 0);
  dup2(fileno(out), 1);
  xbuffer body;
  DownloadDetail d;
  const bool got = get(url("never", "silent=8"), body, d, false);
  std::fflush(stdout);
  dup2(saved_stdout, 1);
  close(saved_stdout);
  std::fclose(out);

  EXPECT_FALSE(got);
  EXPECT_EQ(d, DownloadDetail(DownloadDetail::no_answer, 0));
  EXPECT_EQ(count("never"), 1);  // one try: the pause between tries is no wait
  EXPECT_EQ(m_tree.read("stdout.txt"), "");
  EXPECT_NE(log.text().find("HttpSendRequest: "), std::string::npos) << log.text();
}
}  // namespace urlcache_fetch_test
