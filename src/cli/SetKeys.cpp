/*
 * Builds the help text for the keys of --set from three fixed tables, one per profile section.
 * Each table is made on first use and kept for the rest of the process, and SetKeysHelp strings
 * them together through AppendKeys. Because the meanings pass through Tr while a table is being
 * built, the language has to be settled before the first call.
 */
#include "cli/SetKeys.h"

#include <algorithm>
#include <string_view>
#include <vector>

#include "cli/Translate.h"

namespace quellix::cli {
namespace {

// Owns no text: both members point at characters that must outlive the table. The keys are string
// literals, and the meanings are the pointers Tr returns.
struct KeyMeaning {
  std::string_view key;
  const char* meaning;  // English; translated when shown
};

// What each key of section Condition means.
const std::vector<KeyMeaning>& ConditionMeanings() {
  // The entries appear in the help in the order written here. This list is for display only, so
  // adding a key here does not make --set accept it.
  static const std::vector<KeyMeaning> meanings = {
      {"m_key", Tr("the keyword")},
      {"m_cid", Tr("the category, its number in the control centre's list from 0 (0: all)")},
      {"m_sort", Tr("the order, its number in the control centre's list from 0 (0: the default order)")},
      {"m_sc", Tr("the lowest seller credit, 0 to 19")},
      {"m_ec", Tr("the highest seller credit, 0 to 19")},
      {"m_scom", Tr("the lowest commission rate (per cent)")},
      {"m_ecom", Tr("the highest commission rate (per cent)")},
      {"m_st", Tr("the lowest number promoted in 30 days")},
      {"m_et", Tr("the highest number promoted in 30 days")},
      {"m_sp", Tr("the lowest price")},
      {"m_ep", Tr("the highest price")},
      {"m_pid", Tr("the PID (mm_...) the promotion links carry")},
      {"m_loc", Tr("the location, its number in the control centre's list from 0 (0: all)")},
      {"m_pagesize", Tr("how many pages to collect, counted from 0: 0 is 1 page, 99 is 100 pages")},
      {"m_7days", Tr("1: only items with returns within 7 days")},
      {"m_overseas", Tr("1: only items from overseas")},
      {"m_mall", Tr("1: only Tmall shops")},
      {"m_vip", Tr("1: only items with a VIP discount")},
      {"m_real", Tr("1: only items as described")},
      {"m_30day", Tr("1: only items with 30 days of repair")},
      {"m_cash", Tr("1: only items that take vouchers")},
  };
  return meanings;
}

// What each key of section Collection (one optional field) means: 1 collects it.
const std::vector<KeyMeaning>& FieldMeanings() {
  // Built once, on the first call; later calls return the same list with the meanings as they were
  // translated then.
  static const std::vector<KeyMeaning> meanings = {
      {"loc", Tr("the item's location")},
      {"pay", Tr("the means of payment")},
      {"desc", Tr("the item's description")},
      {"goods", Tr("the share of good ratings")},
      {"level", Tr("the seller's credit")},
      {"volume", Tr("the number sold in 30 days")},
      {"special", Tr("the other services")},
      {"shopclick", Tr("the shop's promotion link")},
      {"itemtype", Tr("the kind of item")},
      {"shopname", Tr("the shop's name")},
      {"shopgrade", Tr("the shop's scores")},
      {"evaluation", Tr("the ratings in detail")},
      {"itemattribute", Tr("the item's attributes")},
      {"coupon", Tr("the coupon")},
      {"coupon_url", Tr("the coupon's link")},
      {"final_price", Tr("the price after the coupon")},
      {"tpwd", Tr("the Taobao password (Tao code)")},
      {"first_seen", Tr("when the history first saw the item")},
      {"change", Tr("what changed since the history last saw the item")},
  };
  return meanings;
}

// What each key of section Network means.
const std::vector<KeyMeaning>& NetworkMeanings() {
  static const std::vector<KeyMeaning> meanings = {
      {"connections", Tr("how many transfers run at once")},
      {"connections_per_host", Tr("how many transfers run at once to one host")},
      {"min_interval_ms", Tr("the least time between two requests to one host, in milliseconds")},
      {"page_timeout_s", Tr("the longest a page may take, in seconds")},
      {"min_bytes_per_s", Tr("a transfer slower than this many bytes a second for a while is given up")},
  };
  return meanings;
}

// Starts with a newline, so each section is set off from the text before it by a blank line,
// provided that text ended its own line.
void AppendKeys(std::string& text, const char* heading, const std::vector<KeyMeaning>& meanings) {
  text += std::string("\n") + heading + "\n";
  for (const KeyMeaning& entry : meanings) {
    std::string line = "  " + std::string(entry.key);
    // Pads the key so that the meanings line up at column 24. "connections_per_host" with its
    // indent takes 22 characters and gets 2 spaces. A key of 23 characters would make 25, and the
    // size + 1 then still leaves one space instead of cutting the key off.
    line.resize(std::max<std::size_t>(line.size() + 1, 24), ' ');
    text += line + entry.meaning + "\n";
  }
}

}  // namespace

// The newline after the title ends its line; the one AppendKeys begins with then makes the blank
// line before the first section.
std::string SetKeysHelp() {
  std::string text = Tr("Keys of --set (KEY=VALUE):");
  text += "\n";
  AppendKeys(text, Tr("Conditions (section Condition):"), ConditionMeanings());
  AppendKeys(text, Tr("Fields (section Collection; 1 collects the field, 0 leaves it out):"), FieldMeanings());
  AppendKeys(text, Tr("Network (section Network; whole numbers):"), NetworkMeanings());
  return text;
}

}  // namespace quellix::cli
