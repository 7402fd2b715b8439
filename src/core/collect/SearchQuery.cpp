#include "core/collect/SearchQuery.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "core/settings/Hosts.h"
#include "core/text/Gbk.h"
#include "core/text/MessageLanguage.h"
#include "core/text/PercentEncoding.h"
#include "core/text/ProfileFile.h"
#include "core/text/Trim.h"

namespace quellix {
namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// A decimal number: optional sign, digits with at most one ".", at least one
// digit, an optional exponent; blanks around it allowed. Empty text is 0.
std::optional<double> ReadDecimal(std::string_view text) {
  // The form is checked by hand first, because from_chars would also take "inf" and "nan" and
  // would stop quietly at trailing text. " -1.5e2 " gives -150; "1,5", "." and "2e" give nothing.
  const std::string_view t = TrimmedView(text);
  if (t.empty()) return 0.0;
  std::size_t i = 0;
  bool negative = false;
  if (t[i] == '+' || t[i] == '-') negative = t[i++] == '-';
  // The number proper starts behind the sign, as from_chars does not accept a leading "+"; the
  // sign is applied at the end.
  const std::size_t numberStart = i;
  std::size_t digits = 0;
  while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  if (i < t.size() && t[i] == '.') {
    ++i;
    while (i < t.size() && IsDigit(t[i])) ++i, ++digits;
  }
  // Digits on both sides of the point count together, so ".5" and "5." pass and a lone "." does
  // not.
  if (digits == 0) return std::nullopt;
  if (i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
    ++i;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t exponentDigits = 0;
    while (i < t.size() && IsDigit(t[i])) ++i, ++exponentDigits;
    if (exponentDigits == 0) return std::nullopt;
  }
  if (i != t.size()) return std::nullopt;
  double value = 0;
  const char* first = t.data() + numberStart;
  const char* last = t.data() + t.size();
  const auto [end, ec] = std::from_chars(first, last, value, std::chars_format::general);
  // A well-formed number can still fail here, such as "1e999", which is outside the range of
  // double.
  if (ec != std::errc() || end != last || !std::isfinite(value)) return std::nullopt;
  return negative ? -value : value;
}

std::optional<int> ReadWhole(std::string_view text) {
  if (TrimmedView(text).empty()) return 0;
  return ParseWholeNumber(text);
}

QueryError FloatError(const char* control, const std::string& text) {
  return QueryError{control, Gbk("“", "'") + GbkFromUtf8(text) +
                                 Gbk("”不是有效的数值，请填写数字", "' is not a valid floating point value")};
}

QueryError IntegerError(const char* control, const std::string& text) {
  return QueryError{control, Gbk("“", "'") + GbkFromUtf8(text) +
                                 Gbk("”不是有效的整数，请填写整数", "' is not a valid integer value")};
}

// Both texts are read before either is written, so an error leaves the pair untouched. "10" and
// "2.50" become "2.5" and "10"; a pair already in order keeps its text as typed.
std::optional<QueryError> OrderDecimals(std::string& low, std::string& high, const char* lowName,
                                        const char* highName) {
  const std::optional<double> a = ReadDecimal(low);
  if (!a) return FloatError(lowName, low);
  const std::optional<double> b = ReadDecimal(high);
  if (!b) return FloatError(highName, high);
  if (*a > *b) {
    low = ShortestDecimal(*b);
    high = ShortestDecimal(*a);
  }
  return std::nullopt;
}

// The result is used to index a table, so an index out of range falls back to entry 0.
int ValidIndex(int index, int count) {
  return index >= 0 && index < count ? index : 0;
}

}  // namespace

std::string EncodeQueryValue(std::string_view text) {
  // The byte has to be unsigned: as a signed char, GBK bytes from 0x80 up would be negative and
  // count as control characters. Second bytes of GBK characters start at 0x40 and skip 0x7F, so no
  // character is split by the encoding.
  return PercentEncodeBytes(text, [](unsigned char byte) {
    return byte <= ' ' || byte == 0x7F || byte == '&' || byte == '#' || byte == '%' || byte == '+';
  });
}

std::string ShortestDecimal(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // Fifteen significant digits, then trailing zeros dropped.
  char buffer[64];
  // One digit before the point and fourteen after it. The exponent is read back from this text, so
  // a value that rounds up to the next power of ten has the matching exponent.
  std::snprintf(buffer, sizeof buffer, "%.14e", value);
  std::string text = buffer;
  const std::size_t e = text.find('e');
  const int exponent = std::atoi(text.c_str() + e + 1);
  std::string digits;
  for (std::size_t i = 0; i < e; ++i) {
    // Picks digits only, which drops the sign and whatever decimal separator the C locale uses.
    if (IsDigit(text[i])) digits += text[i];
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  const std::string sign = value < 0 ? "-" : "";

  // 1E20 has exponent 20 and stays in exponent form; 0.00001 is the smallest size still written
  // out.
  if (exponent >= 15 || std::fabs(value) < 0.00001) {
    std::string result = sign + digits.substr(0, 1);
    if (digits.size() > 1) result += "." + digits.substr(1);
    return result + "E" + std::to_string(exponent);
  }
  // For 0.05 the exponent is -2 and the digits are "5": one zero goes after the point, giving
  // "0.05".
  if (exponent < 0) return sign + "0." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  const std::size_t whole = static_cast<std::size_t>(exponent) + 1;
  // For 10 the digits are "1" and whole is 2, so one zero is put back. For 2.5 whole is 1, and the
  // line below splits "25" into "2.5".
  if (digits.size() <= whole) return sign + digits + std::string(whole - digits.size(), '0');
  return sign + digits.substr(0, whole) + "." + digits.substr(whole);
}

std::optional<QueryError> NormaliseRanges(Conditions& c) {
  if (c.minCreditIndex > c.maxCreditIndex) std::swap(c.minCreditIndex, c.maxCreditIndex);

  if (auto error = OrderDecimals(c.minCommissionRate, c.maxCommissionRate, "m_scom", "m_ecom")) return error;

  // Both counts are converted before the comparison, so a bad maximum leaves the minimum as typed.
  const std::optional<int> st = ReadWhole(c.minPromotion);
  if (!st) return IntegerError("m_st", c.minPromotion);
  const std::optional<int> et = ReadWhole(c.maxPromotion);
  if (!et) return IntegerError("m_et", c.maxPromotion);
  if (*st > *et) {
    c.minPromotion = std::to_string(*et);
    c.maxPromotion = std::to_string(*st);
  }

  return OrderDecimals(c.minPrice, c.maxPrice, "m_sp", "m_ep");
}

SearchQuery BuildSearchQuery(Conditions& c) {
  static const std::string freeShipping = Gbk("q=包邮");
  SearchQuery result;
  result.error = NormaliseRanges(c);
  if (result.error) return result;

  std::string& q = result.query;
  const int category = ValidIndex(c.categoryIndex, kCategoryCount);
  const std::string keyword(TrimmedView(c.keyword));
  // An empty keyword is replaced only when no category is chosen; with a category the query begins
  // with a bare "q=".
  if (category == 0 && keyword.empty()) {
    q = freeShipping;
  } else {
    q = "q=" + EncodeQueryValue(keyword);
  }
  q += "&cat=" + Categories()[static_cast<std::size_t>(category)].id;
  const int sort = ValidIndex(c.sortIndex, kSortOrderCount);
  // Sort order 0 has a parameter of its own; the others send their index, such as "&od=3".
  q += sort == 0 ? std::string("&advsort=advtaobao") : "&od=" + std::to_string(sort);
  // The credit levels in the query count from 1, so selection 0 is sent as 1.
  q += "&rs=" + std::to_string(c.minCreditIndex + 1);
  q += "&re=" + std::to_string(c.maxCreditIndex + 1);
  // The maximum alone decides whether a range is sent; the same holds for the two ranges below.
  if (!c.maxCommissionRate.empty()) q += "&conts=" + c.minCommissionRate + "&conte=" + c.maxCommissionRate;
  if (!c.maxPromotion.empty()) q += "&hs=" + c.minPromotion + "&he=" + c.maxPromotion;
  if (!c.maxPrice.empty()) q += "&cs=" + c.minPrice + "&ce=" + c.maxPrice;
  if (c.locationIndex > 0 && c.locationIndex < kLocationCount) q += "&loc=" + LocationValue(c.locationIndex);
  for (const ServiceFlag& flag : ServiceFlags()) {
    // The flag names its field by a pointer to member, so a further service needs no change in
    // this loop.
    if (c.*flag.member) q += flag.queryPart;
  }
  return result;
}

std::string SearchBaseUrl(const Hosts& hosts, const std::string& query) {
  return "http://" + hosts.Get(HostKind::Affiliate) + "/spreader/auction_list.htm?" + query;
}

}  // namespace quellix
