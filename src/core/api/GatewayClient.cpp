#include "core/api/GatewayClient.h"

#include <utility>

#include "core/api/ApiAnswer.h"
#include "core/text/MessageLanguage.h"

namespace quellix::api {

GatewayClient::GatewayClient(ApiCredentials credentials, ApiTransport transport, ApiClock clock)
    : credentials_(std::move(credentials)), transport_(std::move(transport)), clock_(std::move(clock)) {
  if (!clock_) clock_ = [] { return std::chrono::system_clock::now(); };
}

ApiParams GatewayClient::SignedParams(const std::string& method, const ApiParams& business) const {
  ApiParams params = business;
  params["method"] = method;
  params["app_key"] = credentials_.appKey;
  params["timestamp"] = ChinaTimestamp(clock_());
  params["v"] = "2.0";
  params["format"] = "json";
  params["sign_method"] = std::string(SignMethodName(credentials_.signMethod));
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
  reply.fetch = transport_(SignedUrl(method, business));
  reply.problem = TransportProblem(reply.fetch);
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
