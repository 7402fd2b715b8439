/*
 * Turns a method name and its business parameters into a signed address, hands it to the transport
 * and looks for a ban in the answer. Call checks the remembered ban first, then builds the address
 * through SignedUrl and SignedParams, and last records a newly announced ban for the calls that
 * follow. A refusal made here has the same JSON form as one from the platform, so callers parse
 * both alike. The ban state is the one member that Call changes, and its mutex guards it;
 * SetBanWait has to come before the first call that should wait.
 */
#include "core/api/GatewayClient.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "core/api/ApiAnswer.h"
#include "core/api/ApiSearch.h"
#include "core/text/MessageLanguage.h"

namespace quellix::api {

// Held through a shared_ptr, so copies of a client see the same ban. The end is kept on the steady
// clock, which changes of the system time do not move.
struct GatewayClient::BanState {
  mutable std::mutex mutex;
  std::chrono::steady_clock::time_point until{};
  std::chrono::seconds longestWait{0};
  ApiPause pause;
};

namespace {

// The envelope of a ban with these seconds left, as the platform sends it.
std::string BanEnvelope(long long seconds) {
  return R"({"error_response":{"code":7,"msg":"App Call Limited","sub_code":"accesscontrol.limited-by-app-access-count","sub_msg":"This ban will last for )" +
         std::to_string(seconds) + R"( more seconds"}})";
}

// The seconds of the ban an answer announces, or -1 when it announces none.
long long AnnouncedBan(const std::string& body) {
  // A text search spares the JSON parse for bodies that cannot hold an error envelope.
  if (body.find("error_response") == std::string::npos) return -1;
  const ApiAnswer answer = ReadSearchAnswer(body);
  if (answer.kind != AnswerKind::Error || !IsRateLimit(answer.error)) return -1;
  return BanSeconds(answer.error);
}

}  // namespace

GatewayClient::GatewayClient(ApiCredentials credentials, ApiTransport transport, ApiClock clock)
    : credentials_(std::move(credentials)), transport_(std::move(transport)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
  ban_ = std::make_shared<BanState>();
}

void GatewayClient::SetBanWait(std::chrono::seconds longest, ApiPause pause) {
  const std::lock_guard<std::mutex> lock(ban_->mutex);
  ban_->longestWait = longest;
  ban_->pause = std::move(pause);
}

long long GatewayClient::BanSecondsLeft() const {
  const std::lock_guard<std::mutex> lock(ban_->mutex);
  const auto now = std::chrono::steady_clock::now();
  if (now >= ban_->until) return 0;
  return std::chrono::ceil<std::chrono::seconds>(ban_->until - now).count();
}

ApiParams GatewayClient::SignedParams(const std::string& method, const ApiParams& business) const {
  ApiParams params = business;
  params["method"] = method;
  params["app_key"] = credentials_.appKey;
  params["timestamp"] = ChinaTimestamp(clock_());
  params["v"] = "2.0";
  params["format"] = "json";
  params["sign_method"] = std::string(SignMethodName(credentials_.signMethod));
  // A "sign" among the business parameters must not enter the signature; the new one is computed
  // last because it is made from all the other parameters.
  params.erase("sign");
  params["sign"] = SignRequest(params, credentials_.secret, credentials_.signMethod);
  return params;
}

std::string GatewayClient::SignedUrl(const std::string& method, const ApiParams& business) const {
  const std::string& gateway = credentials_.gateway;
  const char joint = gateway.find('?') == std::string::npos ? '?' : '&';
  return gateway + joint + EncodeParams(SignedParams(method, business));
}

GatewayReply GatewayClient::Call(const std::string& method, const ApiParams& business) {
  GatewayReply reply;
  if (const long long left = BanSecondsLeft(); left > 0) {
    ApiPause pause;
    std::chrono::seconds longest{0};
    std::chrono::steady_clock::time_point until;
    {
      // Copied under the lock and used after it, so a long pause does not block other threads that
      // check or record a ban.
      const std::lock_guard<std::mutex> lock(ban_->mutex);
      pause = ban_->pause;
      longest = ban_->longestWait;
      until = ban_->until;
    }
    const auto rest = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // With a longest wait of 60, a ban with 45 seconds left is paused for and one with 90 is
    // refused without pausing; a pause that returns false counts as not waited out.
    const bool waitedOut = pause && std::chrono::seconds(left) <= longest && pause(rest);
    // The ban is read again because another thread may have extended it during the pause.
    if (const long long still = BanSecondsLeft(); !waitedOut || still > 0) {
      reply.fromBan = true;
      reply.fetch.status = 200;
      // The ban can run out between the two readings; the 1 then keeps the envelope announcing a
      // time above zero.
      reply.fetch.body = BanEnvelope(std::max(still, 1LL));
      return reply;
    }
  }
  reply.fetch = transport_(SignedUrl(method, business));
  reply.problem = TransportProblem(reply.fetch);
  if (reply.Answered()) {
    if (const long long seconds = AnnouncedBan(reply.fetch.body); seconds > 0) {
      const std::lock_guard<std::mutex> lock(ban_->mutex);
      // The later end wins: an answer announcing 5 seconds does not shorten a ban with 60 still to
      // run.
      ban_->until = std::max(ban_->until, std::chrono::steady_clock::now() + std::chrono::seconds(seconds));
    }
  }
  return reply;
}

std::string CreateSharePassword(GatewayClient& client, const std::string& link, const std::string& text,
                                std::string* error) {
  const GatewayReply reply = client.Call("taobao.tbk.tpwd.create", {{"url", link}, {"text", text}});
  if (!reply.Answered()) {
    *error = reply.problem;
    return {};
  }
  std::string password;
  const ApiAnswer answer = ReadPasswordAnswer(reply.fetch.body, &password);
  // Tested before the general error so that the message can name the remaining time; the client's
  // own ban envelope takes this branch too.
  if (answer.kind == AnswerKind::Error && IsRateLimit(answer.error)) {
    const long long seconds = BanSeconds(answer.error);
    *error = "开放平台限制了这个 App Key 的调用次数" +
             (seconds > 0 ? "，限制还要持续 " + std::to_string(seconds) + " 秒" : std::string()) +
             "，限制期间不再请求淘口令：请过一会儿再采集，或者一次少采集几页。";
    return {};
  }
  if (answer.kind == AnswerKind::Error) {
    *error = Wording("开放平台没有生成淘口令：code ", "the open platform made no Taobao password: code ") +
             answer.error.code + " " + answer.error.message + " (" + answer.error.subCode + ": " +
             answer.error.subMessage + ")";
    return {};
  }
  if (answer.kind == AnswerKind::Malformed) {
    *error = answer.problem;
    return {};
  }
  return password;
}

std::string TransportProblem(const FetchResult& result) {
  switch (result.error) {
    case FetchError::None:
      // Empty text is what Answered() takes as success, so status 399 passes and 400 becomes a
      // problem.
      if (result.status >= 400) {
        return Wording("网关回答了 HTTP 状态 ", "the gateway answered with HTTP status ") +
               std::to_string(result.status);
      }
      return {};
    case FetchError::Stopped:
    case FetchError::Aborted:
      return Wording("采集已被停止", "the run was stopped");
    case FetchError::TimedOut:
      return Wording("网关没有及时回答", "the gateway did not answer in time");
    case FetchError::Connect:
      return Wording("连不上网关（请检查网关地址和网络）",
                     "no connection to the gateway (check the gateway's address and the network)");
    case FetchError::BadAddress:
    case FetchError::UnsupportedScheme:
      return Wording("网关地址不是可用的 http 或 https 地址",
                     "the gateway's address is not a usable http or https address");
    case FetchError::TooLarge:
      return Wording("网关的回答太大", "the gateway's answer is too large");
    default:
      break;
  }
  std::string text = std::string(Wording("网关的回答无法读取（", "the gateway's answer cannot be read (")) +
                     FetchErrorText(result.error) + Wording("）", ")");
  if (!result.detail.empty()) text += ": " + result.detail;
  return text;
}

}  // namespace quellix::api
