#pragma once

// Pieces shared by the fuzz targets.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/collect/Conditions.h"
#include "core/fetch/PageFetcher.h"
#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"

namespace quellix::fuzz {

// Answers every address with the same page (the fuzz input), so that second
// pages and promotion codes are fuzzed too.
class EchoFetcher final : public PageFetcher {
 public:
  explicit EchoFetcher(std::string page) : page_(std::move(page)) {}
  std::string FetchPage(const std::string&) override {
    ++requests_;
    return page_;
  }
  int Requests() const { return requests_; }

 private:
  std::string page_;
  int requests_ = 0;
};

inline std::vector<ColumnHeader> AllFieldsOn() {
  FieldChoices all;
  all.on.fill(true);
  return ColumnsForChoices(all);
}

// Hosts as the sample site's pages name them.
inline Hosts FuzzHosts() {
  Hosts hosts;
  hosts.SetAll("127.0.0.1:8765");
  return hosts;
}

inline std::string AsText(const std::uint8_t* data, std::size_t size) {
  return std::string(reinterpret_cast<const char*>(data), size);
}

// Stops the process with a message when a property does not hold; libFuzzer
// then keeps the input.
#define QUELLIX_FUZZ_CHECK(condition)                                                   \
  do {                                                                                  \
    if (!(condition)) {                                                                 \
      __builtin_printf("%s:%d: property failed: %s\n", __FILE__, __LINE__, #condition); \
      __builtin_trap();                                                                 \
    }                                                                                   \
  } while (false)

}  // namespace quellix::fuzz
