#pragma once

// The search query of the affiliate collection: NormaliseRanges puts reversed
// ranges in order inside the conditions, BuildSearchQuery turns the conditions
// into the query text of "/spreader/auction_list.htm?", and SearchBaseUrl puts
// the affiliate host and path in front. Range text that does not read as a
// number gives a QueryError that the caller shows; no run starts then.

#include <optional>
#include <string>
#include <string_view>

#include "core/collect/Conditions.h"

namespace quellix {

class Hosts;

struct QueryError {
  std::string control;  // the range field that did not convert, e.g. "m_scom"
  std::string message;  // GBK, e.g. "'abc' is not a valid floating point value"
};

// In this order: exchanges the credit selections when the minimum is above
// the maximum; reads the commission rates (decimal, "." as point, empty = 0)
// and, when the first is greater, writes them back exchanged in shortest
// general decimal form (up to 15 significant digits); the same for the
// promotion counts as signed 32-bit whole numbers; the same for the prices.
// Stops at the first text that does not convert and returns its error; the
// steps before it have taken effect.
std::optional<QueryError> NormaliseRanges(Conditions& conditions);

// Text as a value in an address: a blank, "&", "#", "%", "+" and the control
// characters percent-encoded ("%20", "%26", ...), every other byte (GBK
// characters included) as it is.
std::string EncodeQueryValue(std::string_view text);

struct SearchQuery {
  std::string query;                // GBK; the keyword through EncodeQueryValue
  std::optional<QueryError> error;  // set when a range did not convert
  bool ok() const { return !error.has_value(); }
};

// NormaliseRanges, then the query parts in order: keyword, encoded ("q=包邮" for all
// categories without keyword), cat, sort, rs/re, conts/conte, hs/he, cs/ce,
// loc, service flags.
SearchQuery BuildSearchQuery(Conditions& conditions);

// The shortest general decimal form of a number, as written back by
// NormaliseRanges: 2.5, 10, 0.1, 1E20.
std::string ShortestDecimal(double value);

// SearchBaseUrl of a run: "http://", the affiliate host,
// "/spreader/auction_list.htm?" and the query.
std::string SearchBaseUrl(const Hosts& hosts, const std::string& query);

}  // namespace quellix
