#include "core/taobao/ItemXml.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <climits>

#include "core/text/Gbk.h"
#include "core/text/LibXml.h"

namespace quellix {

std::string WithHtmlEntitiesAsReferences(std::string_view xml) {
  static constexpr std::string_view kXmlEntities[] = {"amp", "lt", "gt", "quot", "apos"};
  std::string out;
  out.reserve(xml.size());
  std::size_t i = 0;
  while (i < xml.size()) {
    const std::size_t amp = xml.find('&', i);
    if (amp == std::string_view::npos) break;
    out.append(xml.substr(i, amp - i));
    i = amp + 1;
    std::size_t end = i;
    while (end < xml.size() && end - i < 32 &&
           ((xml[end] >= 'a' && xml[end] <= 'z') || (xml[end] >= 'A' && xml[end] <= 'Z') ||
            (end > i && xml[end] >= '0' && xml[end] <= '9'))) {
      ++end;
    }
    out += '&';
    if (end == i || end >= xml.size() || xml[end] != ';') continue;
    const std::string name(xml.substr(i, end - i));
    bool predefined = false;
    for (std::string_view known : kXmlEntities) predefined = predefined || name == known;
    if (predefined) continue;
    const htmlEntityDesc* entity = htmlEntityLookup(reinterpret_cast<const xmlChar*>(name.c_str()));
    if (entity == nullptr) continue;
    out += '#';
    out += std::to_string(entity->value);
    out += ';';
    i = end + 1;
  }
  out.append(xml.substr(std::min(i, xml.size())));
  return out;
}

ItemXmlDocument::ItemXmlDocument() = default;
ItemXmlDocument::~ItemXmlDocument() = default;
ItemXmlDocument::ItemXmlDocument(ItemXmlDocument&&) noexcept = default;
ItemXmlDocument& ItemXmlDocument::operator=(ItemXmlDocument&&) noexcept = default;

bool ItemXmlDocument::Load(std::string_view gbkXml) {
  doc_.reset();
  // The text is GBK but its declaration may name another encoding (gb2312
  // cannot hold every character it carries), so it is parsed as UTF-8 with
  // the declaration ignored.
  const std::string utf8 = WithHtmlEntitiesAsReferences(Utf8FromGbk(gbkXml));
  if (utf8.empty() || utf8.size() > static_cast<std::size_t>(INT_MAX)) return false;
  libxml::EnsureInitialised();
  doc_.reset(xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), nullptr, "UTF-8",
                           XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING | XML_PARSE_IGNORE_ENC));
  if (doc_ && xmlDocGetRootElement(doc_.get()) == nullptr) doc_.reset();
  return doc_ != nullptr;
}

const xmlNode* ItemXmlDocument::Item() const {
  if (!doc_) return nullptr;
  return ChildElement(xmlDocGetRootElement(doc_.get()), "item");
}

void ItemXmlDocument::Clear() {
  doc_.reset();
}

const xmlNode* ChildElement(const xmlNode* parent, std::string_view name) {
  if (parent == nullptr) return nullptr;
  for (const xmlNode* child = parent->children; child != nullptr; child = child->next) {
    if (child->type == XML_ELEMENT_NODE && child->name != nullptr &&
        name == reinterpret_cast<const char*>(child->name)) {
      return child;
    }
  }
  return nullptr;
}

std::string ElementText(const xmlNode* element) {
  if (element == nullptr) return {};
  std::string utf8;
  for (const xmlNode* child = element->children; child != nullptr; child = child->next) {
    switch (child->type) {
      case XML_TEXT_NODE:
      case XML_CDATA_SECTION_NODE:
        if (child->content != nullptr) utf8 += reinterpret_cast<const char*>(child->content);
        break;
      case XML_ELEMENT_NODE:
        return {};
      default:
        break;  // comments, processing instructions, unexpanded entity references
    }
  }
  return GbkFromUtf8(utf8);
}

AssistantRow& AddItemRow(std::vector<AssistantRow>& list, const xmlNode* item) {
  AssistantRow& row = list.emplace_back();
  for (const AssistantColumn& column : AssistantColumns()) {
    if (column.element.empty()) continue;
    const xmlNode* parent = column.parent.empty() ? item : ChildElement(item, column.parent);
    row.Cell(column.number) = ElementText(ChildElement(parent, column.element));
  }
  return row;
}

std::optional<AssistantRow> ItemRowFromXml(std::string_view gbkXml) {
  ItemXmlDocument document;
  if (!document.Load(gbkXml)) return std::nullopt;
  std::vector<AssistantRow> list;
  return AddItemRow(list, document.Item());
}

}  // namespace quellix
