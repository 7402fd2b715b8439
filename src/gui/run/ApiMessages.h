#pragma once

// The desktop's texts for the open platform: why an API run stopped and what
// a connection test found, in Chinese like the rest of the program, with the
// platform's own code and message kept beside them. The core's texts (plain
// English) are used for what has no Chinese text here.

#include <QString>

#include <string>

#include "core/api/ApiSearch.h"

namespace quellix {

// Why the run stopped and what the user can do; empty when it ended normally
// or was stopped by the user.
QString ApiStopText(const api::ApiRunResult& result, const std::string& method);

// What a platform error means and what the user can do, with its code and message.
QString PlatformErrorText(const api::PlatformError& error, const std::string& method);

// The platform's code and messages, as "code 29 Invalid app Key (isv.appkey-not-exists: ...)".
QString PlatformCodeText(const api::PlatformError& error);

// The result of a connection test: one signed call that brought back reply.
struct ConnectionTestResult {
  bool ok = false;
  QString text;
};
ConnectionTestResult ConnectionTestText(const api::GatewayReply& reply, const std::string& method);

}  // namespace quellix
