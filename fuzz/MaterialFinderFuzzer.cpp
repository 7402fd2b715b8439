// The material finder: any bytes give materials in order, inside the text,
// never overlapping, each the very bytes of its place, with an id or a code
// of the form the finder promises; the GBK reading never loses a material
// of an ASCII text.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/convert/MaterialFinder.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix::convert;
  const std::string raw = quellix::fuzz::AsText(data, size);
  const std::string text = ConversionText(raw);
  const auto found = FindMaterials(text);
  std::size_t previousEnd = 0;
  for (const Material& m : found) {
    QUELLIX_FUZZ_CHECK(m.span.begin >= previousEnd);
    QUELLIX_FUZZ_CHECK(m.span.begin < m.span.end && m.span.end <= text.size());
    QUELLIX_FUZZ_CHECK(text.compare(m.span.begin, m.span.end - m.span.begin, m.text) == 0);
    previousEnd = m.span.end;
    if (!m.itemId.empty()) QUELLIX_FUZZ_CHECK(IsItemId(m.itemId));
    if (m.kind == MaterialKind::ItemId) QUELLIX_FUZZ_CHECK(m.itemId == m.text);
    if (m.kind == MaterialKind::Password) QUELLIX_FUZZ_CHECK(m.code.size() >= 8 && m.code.size() <= 13);
    if (m.kind == MaterialKind::Link) QUELLIX_FUZZ_CHECK(IsShortLinkHost(m.host) || IsItemPageHost(m.host));
    for (const Span& s : m.companions) QUELLIX_FUZZ_CHECK(s.begin < s.end && s.end <= text.size());
  }
  bool ascii = true;
  for (const char c : raw) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  if (ascii) QUELLIX_FUZZ_CHECK(text == raw);
  return 0;
}
