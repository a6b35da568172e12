// Freshness from response headers, and the cache record's bytes.
#include <gtest/gtest.h>

#include <string>

#include "kernel/data/http_headers.h"
#include "kernel/data/url_cache.h"

namespace http_headers_test {

using namespace Kelo;

namespace {
constexpr int64_t now = file_time_unix_epoch + int64_t(1'700'000'000) * file_time_per_second;
constexpr int64_t hour = 3600 * file_time_per_second;
}  // namespace

TEST(HttpHeaders, MaxAge) {
  struct {
    const char* header;
    bool ok;
    int64_t seconds;
  } cases[] = {
      {"max-age=600", true, 600},
      {"public, max-age= 600  ", true, 600},
      {"max-age=0", true, 0},
      {"max-age=600, private", false, 0},  // something follows the number
      {"max-age=", false, 0},
      {"max-age=abc", false, 0},
      {"no-cache", false, 0},
      {"Max-Age=60", false, 0},  // the directive is matched as written
      {"max-age=9223372036854775807", true, INT64_MAX},
      {"max-age=9223372036854775808", false, 0},  // overflow
  };
  for (const auto& c : cases) {
    int64_t s = -1;
    EXPECT_EQ(parse_max_age(c.header, s), c.ok) << c.header;
    if (c.ok) {
      EXPECT_EQ(s, c.seconds) << c.header;
    }
  }
}

TEST(HttpHeaders, Dates) {
  // 1994-11-06 08:49:37 UTC in all three forms.
  const int64_t expected = file_time_unix_epoch + int64_t(784111777) * file_time_per_second;
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994"}) {
    int64_t t = 0;
    EXPECT_TRUE(parse_http_date(text, t)) << text;
    EXPECT_EQ(t, expected) << text;
  }
  for (const char* bad : {"", "0", "-1", "Sun, 31 Feb 2024 00:00:00 GMT", "Sun, 06 Nov 1994 25:00:00 GMT",
                          "Sun, 06 Foo 1994 08:49:37 GMT", "Sun, 06 Nov 1994 08:49:37 CET", "yesterday"}) {
    int64_t t = 0;
    EXPECT_FALSE(parse_http_date(bad, t)) << bad;
  }
}

TEST(HttpHeaders, ExpiryRules) {
  int64_t e = 0;
  EXPECT_TRUE(response_expiry("max-age=600", true, "", false, now, e));
  EXPECT_EQ(e, now + 600 * file_time_per_second);
  // Zero: stored without expiry.
  EXPECT_FALSE(response_expiry("max-age=0", true, "Sun, 06 Nov 2044 08:49:37 GMT", true, now, e));
  // Unusable max-age: Expires decides, then the hour.
  EXPECT_TRUE(response_expiry("max-age=600, private", true, "Sun, 06 Nov 1994 08:49:37 GMT", true, now, e));
  EXPECT_EQ(e, file_time_unix_epoch + int64_t(784111777) * file_time_per_second);
  EXPECT_TRUE(response_expiry("max-age=600, private", true, "junk", true, now, e));
  EXPECT_EQ(e, now + hour);
  EXPECT_TRUE(response_expiry("", false, "", false, now, e));
  EXPECT_EQ(e, now + hour);
  // A huge max-age saturates instead of wrapping into the past.
  EXPECT_TRUE(response_expiry("max-age=9223372036854775807", true, "", false, now, e));
  EXPECT_EQ(e, INT64_MAX);
}

TEST(UrlCacheRecord, RoundTripAndDamage) {
  urlcache_record r;
  r.key = "http://127.0.0.1/a?b=c";
  r.expiry = now;
  r.last_modified = now - hour;
  r.size = 12345;
  std::string bytes = encode_urlcache_record(r);
  urlcache_record back;
  ASSERT_TRUE(decode_urlcache_record(bytes.data(), bytes.size(), back));
  EXPECT_EQ(back.key, r.key);
  EXPECT_EQ(back.expiry, r.expiry);
  EXPECT_EQ(back.last_modified, r.last_modified);
  EXPECT_EQ(back.size, r.size);
  EXPECT_FALSE(back.missing);

  // Every cut and a longer record are refused.
  for (size_t n = 0; n < bytes.size(); ++n) EXPECT_FALSE(decode_urlcache_record(bytes.data(), n, back)) << n;
  std::string longer = bytes + "x";
  EXPECT_FALSE(decode_urlcache_record(longer.data(), longer.size(), back));
  std::string bad_magic = bytes;
  bad_magic[0] = 'X';
  EXPECT_FALSE(decode_urlcache_record(bad_magic.data(), bad_magic.size(), back));
  // A missing mark with a body size is not a record this cache writes.
  std::string odd = bytes;
  odd[8] = 1;
  EXPECT_FALSE(decode_urlcache_record(odd.data(), odd.size(), back));
}

}  // namespace http_headers_test
