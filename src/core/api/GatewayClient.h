#pragma once

// Signed calls to the open platform's gateway. A call carries the system
// parameters (method, app_key, timestamp in China time, v=2.0, format=json,
// sign_method, sign) beside its business parameters, all UTF-8 and
// percent-encoded in the query of a GET request. The transport is the
// program's fetcher (HttpFetcher::Fetch in the programs: https with
// certificate verification, the run's stop and abort flags and time-outs);
// tests may hand in their own.
//
// The secret is used to sign and for nothing else: it is never part of an
// address, a message or a log line.
//
// A ban (code 7 with "This ban will last for N more seconds") is a state of
// the client, shared by every method it calls: once an answer announces one,
// each later call waits it out when it is no longer than the client's ban
// wait (SetBanWait), or else is answered at once, without a request, with the
// platform's envelope and the seconds still left (GatewayReply::fromBan).

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/api/ChinaTime.h"
#include "core/api/RequestSigner.h"
#include "core/fetch/HttpFetcher.h"

namespace quellix::api {

struct ApiCredentials {
  std::string gateway = "https://eco.taobao.com/router/rest";  // whole address
  std::string appKey;
  std::string secret;
  SignMethod signMethod = SignMethod::Md5;
};

using ApiTransport = std::function<FetchResult(const std::string& url)>;
using ApiClock = std::function<SystemTime()>;

// What a call brought back: the body, or why there is none.
struct GatewayReply {
  FetchResult fetch;
  // Empty when an answer came with a status below 400; otherwise what went
  // wrong, in plain Chinese words (UTF-8).
  std::string problem;
  bool Answered() const { return problem.empty(); }
  // The client answered for the platform during a ban: no request was made,
  // and fetch.body holds the ban's envelope with the seconds left.
  bool fromBan = false;
};

// Sleeps for a pause; false when the run was stopped meanwhile.
using ApiPause = std::function<bool(std::chrono::milliseconds)>;

class GatewayClient {
 public:
  GatewayClient(ApiCredentials credentials, ApiTransport transport, ApiClock clock = {});

  // Every parameter of the call, "sign" included.
  ApiParams SignedParams(const std::string& method, const ApiParams& business) const;
  // The gateway address with the signed parameters as its query.
  std::string SignedUrl(const std::string& method, const ApiParams& business) const;

  // One call; several threads may call at once when the transport allows it.
  GatewayReply Call(const std::string& method, const ApiParams& business);

  // Bans up to `longest` are waited out with `pause` before a call; longer
  // ones refuse the calls until they end. Without it no ban is waited out.
  void SetBanWait(std::chrono::seconds longest, ApiPause pause);
  // The seconds the present ban still lasts, rounded up; 0 when there is none.
  long long BanSecondsLeft() const;

  const ApiCredentials& Credentials() const { return credentials_; }

 private:
  struct BanState;

  ApiCredentials credentials_;
  ApiTransport transport_;
  ApiClock clock_;
  std::shared_ptr<BanState> ban_;
};

// One call of taobao.tbk.tpwd.create: the share password for a promotion
// link (UTF-8), or empty text with *error set to what went wrong, in plain
// Chinese words (UTF-8) with the platform's code when it refused.
std::string CreateSharePassword(GatewayClient& client, const std::string& link, const std::string& text,
                                std::string* error);

// The reason of a failed fetch in plain Chinese words, for messages (UTF-8).
std::string TransportProblem(const FetchResult& result);

}  // namespace quellix::api
