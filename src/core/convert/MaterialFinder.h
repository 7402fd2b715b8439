#pragma once

// Finding item materials in pasted text: links to item pages, short and
// promotion links of the platform, 淘口令 and lines that hold only an item
// id. The finder works on UTF-8 text (ConversionText turns other input into
// it) and gives each material with its place, so that a rewriter can replace
// it and leave every other byte alone. Material texts and titles are UTF-8,
// as the gateway's answers are.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quellix::convert {

enum class MaterialKind {
  Link,      // an address on the platform (item page, short or promotion link)
  Password,  // a 淘口令
  ItemId,    // a line that is only an item id
};

// "link", "tpwd", "id".
std::string_view MaterialKindName(MaterialKind kind);

struct Span {
  std::size_t begin = 0;  // byte offsets in the text
  std::size_t end = 0;
  bool operator==(const Span&) const = default;
};

struct Material {
  MaterialKind kind = MaterialKind::Link;
  Span span;
  std::string text;        // the material as found
  std::string host;        // Link: the host, in lower case
  bool shortLink = false;  // Link: a short or promotion link, whose item is behind it
  std::string itemId;      // the item id the material names itself (item page or id line)
  // Password: the letters and digits between the marks; Link: the tk= code of
  // a share link.
  std::string code;
  std::string lead;   // Password: the digit before the first mark, as phones copy it
  std::string open;   // Password: the opening mark
  std::string close;  // Password: the closing mark
  std::string title;  // the item's title from the share text around it, when it gives one
  // The 口令 of the same share text (same code as the link's tk=): replaced
  // with the material, not a material of its own.
  std::vector<Span> companions;
};

// The text as UTF-8: valid UTF-8 as it is; else, when it is valid GBK, that
// text turned into UTF-8; else as it is (broken bytes are skipped by the finder).
std::string ConversionText(std::string_view raw);

// Every material of the text, in the order of their places.
std::vector<Material> FindMaterials(std::string_view text);

// The part of an item id that stays the same for one item: after the last
// '-' of a new id; a numeric id is all suffix.
std::string_view IdSuffix(std::string_view id);

// Whether two item ids name the same item (the same suffix, at least one byte).
bool SameItem(std::string_view a, std::string_view b);

// Whether the text is a numeric or new item id.
bool IsItemId(std::string_view text);

// Whether the host (lower case, no port) is one of the platform's short- or
// promotion-link hosts, or one of its item-page hosts.
bool IsShortLinkHost(std::string_view host);
bool IsItemPageHost(std::string_view host);

// The item id of an item page's address: its id= parameter, or the number of
// a.m.taobao.com/i….htm; empty when there is none.
std::string ItemIdOfAddress(std::string_view url);

// The host of an http(s) address in lower case without port and user; empty
// when the text is no such address.
std::string HostOfAddress(std::string_view url);

// The value of a query parameter of an address, as written (not decoded).
std::string QueryValue(std::string_view url, std::string_view name);

}  // namespace quellix::convert
