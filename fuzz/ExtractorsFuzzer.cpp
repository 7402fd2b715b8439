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
  engine.Cells()[ItemField::Title] = "title";
  engine.Cells()[ItemField::ItemUrl] = "http://127.0.0.1:8765/item.htm?id=520000000004";
  engine.Cells()[ItemField::ShopUrl] = "http://127.0.0.1:8765/shop/view_shop.htm?user_number_id=633333334";
  engine.SetGroupPage(page);
  static constexpr FieldExtractor kExtractors[kPageExtractorCount] = {
      &CollectionEngine::ExtractVolume,       &CollectionEngine::ExtractType,
      &CollectionEngine::ExtractService,      &CollectionEngine::ExtractDesc,
      &CollectionEngine::ExtractPropsStr,     &CollectionEngine::ExtractPayment,
      &CollectionEngine::ExtractShopScore,    &CollectionEngine::ExtractEvaluation,
      &CollectionEngine::ExtractGoods,        &CollectionEngine::ExtractShopCredit,
      &CollectionEngine::ExtractItemLocation, &CollectionEngine::ExtractShopName,
      &CollectionEngine::ExtractShopClickUrl,
  };
  for (std::size_t i = 0; i < kPageExtractorCount; ++i) {
    const RowBuffer before = engine.Cells();
    (engine.*kExtractors[i])();
    // Each extractor writes only its own cell.
    const ItemField own = FieldAt(Index(kFirstOptionalField) + i);
    for (ItemField f : AllFields()) {
      if (f != own) QUELLIX_FUZZ_CHECK(engine.Cells()[f] == before[f]);
    }
  }
  // At most one further fetch each for the description, the review details and the shop promotion link.
  QUELLIX_FUZZ_CHECK(fetcher.Requests() <= 3);
  return 0;
}
