// The thirteen extractors over one page; the second pages (description
// script, rating page, shop promotion code) are the same input.

#include <cstddef>
#include <cstdint>

#include "FuzzSupport.h"
#include "core/collect/CollectionEngine.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string page = fuzz::AsText(data, size);
  fuzz::EchoFetcher fetcher(page);
  CollectionEngine engine(fuzz::FuzzHosts(), "mm_1_2_3", fuzz::AllFieldsOn(), fetcher);
  engine.Cells()[0] = "title";
  engine.Cells()[8] = "http://127.0.0.1:8765/item.htm?id=520000000004";
  engine.Cells()[9] = "http://127.0.0.1:8765/shop/view_shop.htm?user_number_id=633333334";
  engine.SetGroupPage(page);
  static constexpr FieldExtractor kExtractors[13] = {
      &CollectionEngine::ExtractVolume,       &CollectionEngine::ExtractType,
      &CollectionEngine::ExtractService,      &CollectionEngine::ExtractDesc,
      &CollectionEngine::ExtractPropsStr,     &CollectionEngine::ExtractPayment,
      &CollectionEngine::ExtractShopScore,    &CollectionEngine::ExtractEvaluation,
      &CollectionEngine::ExtractGoods,        &CollectionEngine::ExtractShopCredit,
      &CollectionEngine::ExtractItemLocation, &CollectionEngine::ExtractShopName,
      &CollectionEngine::ExtractShopClickUrl,
  };
  for (std::size_t i = 0; i < 13; ++i) {
    const RowBuffer before = engine.Cells();
    (engine.*kExtractors[i])();
    // Each extractor writes only its own cell.
    for (std::size_t f = 0; f < before.size(); ++f) {
      if (f != 11 + i) QUELLIX_FUZZ_CHECK(engine.Cells()[f] == before[f]);
    }
  }
  // At most one further fetch each for fields 14, 18 and 23.
  QUELLIX_FUZZ_CHECK(fetcher.Requests() <= 3);
  return 0;
}
