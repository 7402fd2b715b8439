#pragma once

// The sample site as an open-platform gateway at /router/rest: it checks the
// system parameters and the signature (md5, hmac, hmac-sha256) of one demo
// app, answers both search methods from the same catalogue as the affiliate
// pages (so both sources give the same items), pages with page_no/page_size,
// honours the filters it can, and has fault switches for the tests. Answers
// are UTF-8 JSON as the real gateway sends them.

#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "samplesite/SampleCallLimit.h"
#include "samplesite/SampleData.h"
#include "samplesite/SampleOrders.h"

namespace quellix::samplesite {

// The demo app the gateway knows (tools/samplesite/README.md).
inline constexpr const char* kDemoAppKey = "12345678";
inline constexpr const char* kDemoAppSecret = "quellix-sample-secret";
// An ad zone of another member's site: a search with it is answered as the
// platform answers a PID that does not belong to the app key ("pid不正确").
inline constexpr const char* kForeignAdZone = "999";

struct GatewaySwitches {
  int limitAfter = 0;              // the (N+1)th call of any method starts a ban (code 7) of every method; 0: no limit
  int banSeconds = 60;             // how long a ban lasts
  int ispEveryNth = 0;             // every Nth search call fails with an isp.* fault; 0: never
  bool noPermission = false;       // every search call is refused with code 11 (isv.permission-*)
  bool numericIdRefused = false;   // the older method is refused with 15/-4003 (new item ids)
  bool hostileTexts = false;       // refusals' messages carry escape sequences and line breaks
  bool badJson = false;            // search answers are cut short in the middle
  bool conversionRefused = false;  // general.link.convert and tpwd.convert: code 11 (the search route is used)
  bool parseRefused = false;       // general.link.parse: code 11
  OrderSwitches orders;            // the order book of taobao.tbk.order.details.get (SampleOrders.h)
};

// An error envelope of the gateway.
std::string GatewayError(int code, const std::string& msg, const std::string& subCode = {},
                         const std::string& subMsg = {});

class SampleGateway {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  SampleGateway(const Catalogue& catalogue, GatewaySwitches switches, Clock clock = {});

  // The JSON answer to one call with these parameters (the first value of
  // each name); host is the site's "host:port", for the addresses inside.
  std::string Answer(const std::map<std::string, std::string>& params, const std::string& host);

  // The order book of taobao.tbk.order.details.get, for tests that check what was synced.
  const SampleOrderBook& OrderBook() const { return orders_; }

 private:
  // The ban's answer while a ban lasts or when this call starts one; else empty.
  std::string BanAnswer();
  std::string Search(const std::map<std::string, std::string>& params, const std::string& host, bool upgrade);

  const Catalogue& catalogue_;
  const GatewaySwitches switches_;
  SampleCallLimit searchLimit_;
  Clock clock_;
  SampleOrderBook orders_;
  std::mutex mutex_;
  int calls_ = 0;  // calls of any method since the last ban
  long long ispCalls_ = 0;
  unsigned answers_ = 0;  // answers of the conversion methods: the new ids' prefix
  std::chrono::steady_clock::time_point banUntil_{};
};

}  // namespace quellix::samplesite
