// The open platform's answers: any body is read as a search answer (either
// method), an error envelope or a refusal with a reason, never a crash; every
// item becomes a row of 24 cells with completed addresses.

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "core/api/ApiAnswer.h"
#include "core/api/ApiRows.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace quellix;
  const std::string body = quellix::fuzz::AsText(data, size);
  static const std::vector<ColumnHeader> columns = quellix::fuzz::AllFieldsOn();

  const api::ApiAnswer answer = api::ReadSearchAnswer(body);
  QUELLIX_FUZZ_CHECK((answer.kind == api::AnswerKind::Malformed) == !answer.problem.empty());
  QUELLIX_FUZZ_CHECK(answer.kind == api::AnswerKind::Items || answer.items.empty());
  for (const api::ApiItem& item : answer.items) {
    QUELLIX_FUZZ_CHECK(!item.id.empty());
    QUELLIX_FUZZ_CHECK(item.clickUrl.rfind("//", 0) != 0);
    QUELLIX_FUZZ_CHECK(item.pictureUrl.rfind("//", 0) != 0);
    const ItemRow row = api::RowOfItem(item, columns);
    QUELLIX_FUZZ_CHECK(!row.cells[ItemField::ItemUrl].empty());
  }

  std::string password;
  const api::ApiAnswer shared = api::ReadPasswordAnswer(body, &password);
  QUELLIX_FUZZ_CHECK(shared.kind != api::AnswerKind::Items || !password.empty());

  const auto hundredths = api::Hundredths(body.substr(0, 24));
  if (hundredths) QUELLIX_FUZZ_CHECK(api::Hundredths(api::TwoDecimals(*hundredths)) == hundredths);
  return 0;
}
