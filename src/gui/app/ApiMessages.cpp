/*
 * Turns the outcome of gateway calls into the Chinese texts shown to the user. A platform error
 * becomes advice chosen from its codes, followed by the platform's own answer; ApiStopText adds
 * how many rows were kept, and ConnectionTestText pairs its text with success or failure. The
 * functions keep no state, and all text from the core is taken as UTF-8.
 */
#include "gui/app/ApiMessages.h"

namespace quellix {
namespace {

QString U8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

bool StartsWith(const std::string& text, const char* lead) {
  // Searching backwards from position 0 can match only at the start, so the rest of the text is
  // not scanned.
  return text.rfind(lead, 0) == 0;
}

QString KeptRows(int rows) {
  if (rows > 0) return QString::fromUtf8("之前采集到的 %1 条数据已保留。").arg(rows);
  return QString::fromUtf8("没有采集到数据。");
}

}  // namespace

QString PlatformCodeText(const api::PlatformError& error) {
  QString text = QStringLiteral("code ") + U8(error.code);
  if (!error.message.empty()) text += QLatin1Char(' ') + U8(error.message);
  // The bracket holds whichever sub fields are present, with the colon only between two: code 15,
  // message Failed, sub-code a and sub-message b give "code 15 Failed (a: b)".
  if (!error.subCode.empty() || !error.subMessage.empty()) {
    text += QStringLiteral(" (") + U8(error.subCode);
    if (!error.subCode.empty() && !error.subMessage.empty()) text += QStringLiteral(": ");
    text += U8(error.subMessage) + QLatin1Char(')');
  }
  return text;
}

QString PlatformErrorText(const api::PlatformError& error, const std::string& method) {
  QString meaning;
  // The first matching branch decides, so rate limits and passing faults are recognised before
  // single codes are compared.
  if (api::IsRateLimit(error)) {
    const long long seconds = api::BanSeconds(error);
    meaning = QString::fromUtf8("开放平台限制了这个 App Key 的调用次数");
    // A negative number of seconds means the length of the ban is not known, and the sentence is
    // left out.
    if (seconds >= 0) meaning += QString::fromUtf8("，限制还要持续 %1 秒").arg(seconds);
    meaning += QString::fromUtf8("。请过一会儿再采集，或者一次少采集几页，或者向开放平台申请更高的调用量。");
  } else if (api::IsPassingFault(error)) {
    meaning = QString::fromUtf8("开放平台暂时出了故障，重试几次后仍未恢复。请过几分钟再试。");
  } else if (error.subCode == "-4003") {
    meaning =
        QString::fromUtf8("开放平台要求使用新的商品 ID：请把接口改为 %1。").arg(U8(std::string(api::kUpgradeMethod)));
  } else if (error.code == "11" || StartsWith(error.subCode, "isv.permission")) {
    meaning = QString::fromUtf8(
                  "这个应用没有调用 %1 的权限：请在开放平台控制台为应用添加淘宝客 API 权限包，"
                  "或者换用有这个权限的应用的 App Key。")
                  .arg(U8(method));
  } else if (error.code == "25") {
    meaning = QString::fromUtf8(
        "签名被拒绝：请检查 App Secret 是否属于这个 App Key，以及签名方法（md5、hmac 或 hmac-sha256）。");
  } else if (error.code == "29") {
    meaning = QString::fromUtf8("开放平台不认识这个 App Key：请对照开放平台控制台里应用的页面检查 App Key。");
  } else if (error.code == "31" || error.code == "32" || error.code == "33") {
    meaning = QString::fromUtf8("网关拒绝了请求的时间：请校准这台电脑的时钟（网关只允许相差十分钟）。");
  } else {
    meaning = QString::fromUtf8(
        "开放平台拒绝了这次请求：请检查 "
        "PID（mm_账户_网站_推广位）和筛选条件，并在开放平台的错误码列表里查找这个错误码。");
  }
  // The platform's answer is joined on after the arg() calls, so a %1 inside it stays as text.
  return meaning + QString::fromUtf8("\n平台的回答：") + PlatformCodeText(error);
}

QString ApiStopText(const api::ApiRunResult& result, const std::string& method) {
  switch (result.stop) {
    case api::ApiStop::None:
    case api::ApiStop::Stopped:
      // An empty text means there is nothing to report: the run ended normally or was stopped.
      return {};
    case api::ApiStop::BadSetup:
      return U8(result.message);
    case api::ApiStop::Refused:
    case api::ApiStop::RateLimited:
    case api::ApiStop::Fault:
      // These three stops take their details from result.platform; the cases below use
      // result.message, or result.error for a program error.
      return QString::fromUtf8("采集已停止。") + PlatformErrorText(result.platform, method) + QLatin1Char('\n') +
             KeptRows(result.rows);
    case api::ApiStop::BadAnswer:
      return QString::fromUtf8("采集已停止：网关的回答无法使用。") + KeptRows(result.rows) +
             QString::fromUtf8("\n详情：") + U8(result.message);
    case api::ApiStop::NoAnswer:
      return QString::fromUtf8("采集已停止：网关没有回答，请检查网络连接和网关地址。") + KeptRows(result.rows) +
             QString::fromUtf8("\n详情：") + U8(result.message);
    case api::ApiStop::Failed:
      return QString::fromUtf8("采集因程序错误中止，请把这条消息报告给开发者。") + KeptRows(result.rows) +
             QString::fromUtf8("\n错误：") + U8(result.error);
  }
  // The switch has no default, so a compiler can warn when a new ApiStop value lacks a case; this
  // line covers a value that matches none.
  return U8(result.message);
}

ConnectionTestResult ConnectionTestText(const api::GatewayReply& reply, const std::string& method) {
  // Checked before the body is read, since without an answer only reply.problem has something to
  // tell.
  if (!reply.Answered()) {
    return {false, QString::fromUtf8("连接失败：网关没有回答，请检查网络连接和网关地址。\n详情：") + U8(reply.problem)};
  }
  const api::ApiAnswer answer = api::ReadSearchAnswer(reply.fetch.body);
  switch (answer.kind) {
    case api::AnswerKind::Items:
      // An empty item list still counts as success: the test is about the key and the signature
      // being accepted, not about finding goods.
      return {true,
              QString::fromUtf8("连接成功：开放平台接受了 App Key 和签名，试搜索%1。")
                  .arg(answer.items.empty() ? QString::fromUtf8("没有找到商品") : QString::fromUtf8("找到了商品"))};
    case api::AnswerKind::Error:
      return {false, QString::fromUtf8("连接失败。") + PlatformErrorText(answer.error, method)};
    case api::AnswerKind::Malformed:
      // Leaves the switch for the shared failure text below, which quotes the reader's problem.
      break;
  }
  return {false, QString::fromUtf8("连接失败：网关的回答无法读取，请检查网关地址。\n详情：") + U8(answer.problem)};
}

}  // namespace quellix
