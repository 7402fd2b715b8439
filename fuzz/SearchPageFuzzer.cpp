// The search-result page: cut into item blocks as the run does, each block
// through ParseItemBlock. The promotion-code page is the input as well.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/collect/CollectionEngine.h"
#include "core/text/Matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string page = fuzz::AsText(data, size);
  fuzz::EchoFetcher fetcher(page);
  CollectionEngine engine(fuzz::FuzzHosts(), "mm_1_2_3", StartColumns(), fetcher);
  Matcher blocks(R"re(<div class="zck_list1">[\s\S]*?clearing)re");
  blocks.SetSubject(page);
  while (blocks.MatchNext()) {
    engine.ClearRowBuffer();
    const bool parsed = engine.ParseItemBlock(blocks.Group(0), "mm_1_2_3");
    if (!parsed) break;
    // A parsed row always has its promotion link and its units.
    QUELLIX_FUZZ_CHECK(!engine.Cells()[ItemField::PromotionLink].empty());
    QUELLIX_FUZZ_CHECK(engine.Cells()[ItemField::Price].size() > 3);
  }
  return 0;
}
