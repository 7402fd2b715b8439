// The HTML sanitiser and the cell escapes: whatever the cell, the page that
// holds it runs no script, as a browser parses it (the export tests' oracle,
// support/ScriptRisks.h).

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/export/HtmlSafe.h"
#include "support/ScriptRisks.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string text = fuzz::AsText(data, size);

  const std::string clean = SanitiseHtml(text);
  QUELLIX_FUZZ_CHECK(testing::ScriptRisks(clean).empty());
  QUELLIX_FUZZ_CHECK(testing::ScriptRisks("<div>" + clean + "</div><p>" + clean + "</p>").empty());

  // The escaped cell as element text and in quoted attributes, as the
  // templates put it.
  const std::string escaped = EscapeHtmlText(text);
  QUELLIX_FUZZ_CHECK(
      testing::ScriptRisks("<div title=\"" + escaped + "\" data-x='" + escaped + "'>" + escaped + "</div>").empty());
  const std::string address = SafeHtmlAddress(text);
  QUELLIX_FUZZ_CHECK(
      testing::ScriptRisks("<a href=\"" + address + "\"><img src='" + address + "'></a>" + address).empty());
  return 0;
}
