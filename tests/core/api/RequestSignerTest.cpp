/*
 * Checks the request signature, the percent encoding and the timestamps that together make up a
 * gateway call. Signing joins the sorted parameters into one text, which SigningText exposes, and
 * then hashes it with the secret by the chosen method. The timestamp is always China time, so the
 * zone of the machine must not influence it; ScopedTimeZone changes that zone for a test and puts
 * it back.
 */
#include "core/api/RequestSigner.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

#include "core/api/ChinaTime.h"

namespace quellix::api {
namespace {

// The platform's published example: secret "helloworld" and these parameters.
ApiParams PublishedParams(const std::string& signMethod) {
  return {{"app_key", "12345678"},
          {"fields", "num_iid,title,nick,price,num"},
          {"format", "json"},
          {"method", "taobao.item.seller.get"},
          {"num_iid", "11223344"},
          {"session", "test"},
          {"sign_method", signMethod},
          {"timestamp", "2016-01-01 12:00:00"},
          {"v", "2.0"}};
}

TEST(RequestSigner, ReproducesThePublishedVectorAndTheHmacMethods) {
  // Names and values follow each other without any separator, sorted by name. Checking this text
  // first shows whether a wrong signature comes from the joining or from the hash.
  EXPECT_EQ(SigningText(PublishedParams("md5")),
            "app_key12345678fieldsnum_iid,title,nick,price,numformatjsonmethodtaobao.item.seller.getnum_iid11223344"
            "sessiontestsign_methodmd5timestamp2016-01-01 12:00:00v2.0");
  EXPECT_EQ(SignRequest(PublishedParams("md5"), "helloworld", SignMethod::Md5), "66987CB115214E59E6EC978214934FB8");
  // Values computed independently (HMAC over the same concatenation).
  EXPECT_EQ(SignRequest(PublishedParams("hmac"), "helloworld", SignMethod::Hmac), "D56D7858309C31B6251083A874D48273");
  EXPECT_EQ(SignRequest(PublishedParams("hmac-sha256"), "helloworld", SignMethod::HmacSha256),
            "04DB15AD0774D5CFCE2C837DE43E3FCEA9011ED74F3038FB6AB5F3C4CEA119E8");
}

TEST(RequestSigner, LeavesOutTheSignAndEmptyParametersAndSortsByBytes) {
  ApiParams params = PublishedParams("md5");
  params["sign"] = "ANYTHING";
  params["empty"] = "";
  // Equal to the signature without the two additions. The sign has to be left out because it
  // cannot be part of its own input.
  EXPECT_EQ(SignRequest(params, "helloworld", SignMethod::Md5), "66987CB115214E59E6EC978214934FB8");
  // Upper-case letters sort before lower-case ones, "_" between them.
  EXPECT_EQ(SigningText({{"b", "1"}, {"B", "2"}, {"a_b", "3"}, {"aB", "4"}}), "B2aB4a_b3b1");
  // A different secret gives a different signature.
  EXPECT_NE(SignRequest(PublishedParams("md5"), "helloworlD", SignMethod::Md5), "66987CB115214E59E6EC978214934FB8");
}

TEST(RequestSigner, SignMethodNamesRoundTrip) {
  for (SignMethod method : {SignMethod::Md5, SignMethod::Hmac, SignMethod::HmacSha256}) {
    EXPECT_EQ(SignMethodFromName(SignMethodName(method)), method);
  }
  // Names are compared with their case, so "MD5" is not taken for "md5".
  EXPECT_FALSE(SignMethodFromName("MD5"));
  EXPECT_FALSE(SignMethodFromName("sha1"));
}

TEST(RequestSigner, PercentEncodesUtf8AndReservedBytes) {
  // A blank becomes %20 and not "+", and a literal "+" becomes %2B, so the two cannot be confused.
  EXPECT_EQ(PercentEncode("2016-01-01 12:00:00"), "2016-01-01%2012%3A00%3A00");
  EXPECT_EQ(PercentEncode("包邮"), "%E5%8C%85%E9%82%AE");
  EXPECT_EQ(PercentEncode("a&b=c+d/~._-"), "a%26b%3Dc%2Bd%2F~._-");
  // The output is sorted by name, whatever the order in which the parameters were given.
  EXPECT_EQ(EncodeParams({{"q", "a b"}, {"cat", "16"}}), "cat=16&q=a%20b");
}

// Sets the time zone of the whole process for the length of a scope. The environment is shared, so
// no other thread should use local time meanwhile.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    // The value is copied, because the pointer from getenv may become invalid with the setenv
    // below.
    if (const char* old = std::getenv("TZ")) saved_ = old;
    setenv("TZ", zone, 1);
    // Makes the C library take up the changed TZ at once.
    tzset();
  }
  ~ScopedTimeZone() {
    if (saved_.empty()) {
      unsetenv("TZ");
    } else {
      setenv("TZ", saved_.c_str(), 1);
    }
    tzset();
  }
  // A copy would restore the zone a second time, possibly in the middle of another scope.
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::string saved_;
};

TEST(ChinaTime, IsEightHoursAheadOfUtcWhateverTheMachinesZone) {
  using namespace std::chrono;
  // 2015-12-31 20:00:00 UTC is 2016-01-01 04:00:00 in China.
  const SystemTime instant = sys_days{year{2015} / 12 / 31} + hours{20};
  for (const char* zone : {"UTC", "America/New_York", "Asia/Shanghai", "Pacific/Kiritimati"}) {
    ScopedTimeZone scoped(zone);
    EXPECT_EQ(ChinaTimestamp(instant), "2016-01-01 04:00:00") << zone;
  }
  // 16:05:09 UTC plus eight hours passes midnight, and in the leap year 2024 the day after 28
  // February is the 29th.
  EXPECT_EQ(ChinaTimestamp(sys_days{year{2024} / 2 / 28} + hours{16} + minutes{5} + seconds{9}), "2024-02-29 00:05:09");
  EXPECT_EQ(ParseChinaTimestamp("2016-01-01 04:00:00"), instant);
}

TEST(ChinaTime, RefusesTimestampsThatAreNotExactlyTheForm) {
  // Besides a wrong shape, values that do not exist are refused: month 13, 30 February, hour 24
  // and minute 60. None of them may roll over into the next unit.
  for (const char* text :
       {"", "2016-01-01", "2016-01-01T04:00:00", "2016-13-01 04:00:00", "2016-02-30 04:00:00", "2016-01-01 24:00:00",
        "2016-01-01 04:60:00", "2016-01-01 04:00:0x", " 2016-01-01 04:00:00", "2016-1-01 04:00:00"}) {
    EXPECT_FALSE(ParseChinaTimestamp(text)) << text;
  }
}

}  // namespace
}  // namespace quellix::api
