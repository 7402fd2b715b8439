/*
 * Answers gateway requests in a test without a network. The transport from BookGateway splits the
 * URL's query into decoded parameters, asks the order book for its answer at the fixed moment
 * `now` and wraps the text in a result of status 200, so that a refusal by the book also arrives
 * as an ordinary HTTP answer. Copies of the transport share one book and one counter through
 * pointers.
 */
#pragma once

// Pieces of the order tests: a scratch history file, and a transport that
// hands each request's parameters to the sample gateway's order book at a
// chosen moment, counting the calls.

#include <atomic>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "core/api/ChinaTime.h"
#include "core/api/GatewayClient.h"
#include "samplesite/SampleOrders.h"
#include "support/ScratchFolder.h"

namespace quellix::test {

inline long long SecondsOf(const std::string& chinaTime) {
  return std::chrono::duration_cast<std::chrono::seconds>(api::ParseChinaTimestamp(chinaTime)->time_since_epoch())
      .count();
}

inline int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return 0;
}

inline std::string PercentDecoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both digits must be there: "a%41" becomes "aA", while the cut "a%4" keeps its '%' as it
    // stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      out += static_cast<char>(HexValue(text[i + 1]) * 16 + HexValue(text[i + 2]));
      i += 2;
    } else {
      out += text[i] == '+' ? ' ' : text[i];
    }
  }
  return out;
}

inline std::map<std::string, std::string> QueryOf(const std::string& url) {
  std::map<std::string, std::string> params;
  std::size_t at = url.find('?');
  while (at != std::string::npos && at < url.size()) {
    // For the last pair find gives npos, which min turns into the size, and that ends the loop.
    const std::size_t end = std::min(url.find('&', at + 1), url.size());
    const std::string pair = url.substr(at + 1, end - at - 1);
    const std::size_t eq = pair.find('=');
    if (eq != std::string::npos) params[PercentDecoded(pair.substr(0, eq))] = PercentDecoded(pair.substr(eq + 1));
    at = end;
  }
  return params;
}

// The book answering at `now`; every request counted.
struct BookGateway {
  std::shared_ptr<samplesite::SampleOrderBook> book;
  std::chrono::system_clock::time_point now;
  std::shared_ptr<std::atomic<int>> calls = std::make_shared<std::atomic<int>>(0);

  // The lambda holds its own copy of `now`, so changing the member later does not reach a
  // transport already made.
  api::ApiTransport Transport() const {
    return [book = book, now = now, calls = calls](const std::string& url) {
      ++*calls;
      FetchResult result;
      result.status = 200;
      result.body = book->Answer(QueryOf(url), now);
      return result;
    };
  }
};

}  // namespace quellix::test
