/*
 * Holds the ordinary export formats and the picture-text codes, supplies their defaults and keeps
 * both lists in a profile section. A new store starts with copies of the defaults; Load replaces
 * the lists with the stored ones and Save writes them back, with line breaks swapped for markers
 * on the way out and restored on the way in. Built-in formats always come from the code, while all
 * picture-text codes are stored, defaults included. Load therefore compares each stored default
 * code with the texts of earlier defaults and swaps a match for the present one, so the template
 * texts here are also data for comparison.
 */
#include "core/export/FormatStore.h"

#include <algorithm>
#include <span>

#include "core/export/TextReplace.h"
#include "core/fields/ItemFields.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

// The sample templates name the fields of the page source (through the shop
// promotion link), so the stored samples stay as they always were.
std::span<const FieldInfo> SampleFields() {
  // The + 1 includes the shop promotion link itself. The count relies on the catalogue being
  // stored in the order of Index.
  return std::span<const FieldInfo>(FieldCatalogue().data(), Index(ItemField::ShopPromotionLink) + 1);
}

std::string XmlSampleTemplate() {
  std::string text = "<taobaoke_item>";
  // Each field gives an element named by its export key with the field variable as content, all on
  // one line.
  for (const FieldInfo& f : SampleFields()) text += "<" + f.key + ">" + f.variable + "</" + f.key + ">";
  text += "</taobaoke_item>";
  return text;
}

std::string CsvSampleTemplate() {
  std::string text;
  for (const FieldInfo& f : SampleFields()) {
    // The text is empty only before the first field, so this puts commas between fields and none
    // at the ends.
    if (!text.empty()) text += ",";
    // The sample spells these two as their list captions do, with blanks.
    if (f.index == ItemField::PromotionCount) {
      text += "\"" + Gbk("$( 推广量)") + "\"";
    } else if (f.index == ItemField::PositiveRate) {
      text += "\"" + Gbk("$(  好评率)") + "\"";
    } else {
      text += "\"" + f.variable + "\"";
    }
  }
  return text;
}

std::string JsonSampleTemplate() {
  std::string text = "{";
  for (const FieldInfo& f : SampleFields()) {
    // The comma is left out for the title alone, so the title has to stay the first field of the
    // catalogue.
    if (f.index != ItemField::Title) text += ",";
    text += "'" + f.key + "':'" + f.variable + "'";
  }
  text += "}";
  return text;
}

// A button of 88 x 26 pixels with a centred caption (UTF-8), as SVG.
std::string ButtonSvg(std::string_view fill, std::string_view stroke, std::string_view ink, std::string_view caption) {
  // The attributes use single quotes, so the address can stand in a double-quoted src. A rectangle
  // of 87 x 25 at offset 0.5 with its stroke of one pixel covers exactly 88 x 26.
  std::string svg =
      "<svg xmlns='http://www.w3.org/2000/svg' width='88' height='26' viewBox='0 0 88 26'>"
      "<rect x='0.5' y='0.5' width='87' height='25' rx='4' fill='";
  svg.append(fill).append("' stroke='").append(stroke).append("'/>");
  svg += "<text x='44' y='18' font-family='sans-serif' font-size='14' font-weight='bold' text-anchor='middle' fill='";
  // The caption and colours go in without escaping, so they must not hold markup characters or
  // single quotes.
  svg.append(ink).append("'>").append(caption).append("</text></svg>");
  return svg;
}

// "data:image/svg+xml," and the picture, percent-encoded: plain ASCII without
// blanks, double quotes or "$(", so it sits in any attribute, survives the
// GBK conversion and is never taken for a field variable.
std::string SvgDataAddress(std::string_view svg) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out = "data:image/svg+xml,";
  for (const char c : svg) {
    // Without the unsigned type, the bytes of a Chinese caption could be negative and the shift
    // below would index outside kHex.
    const auto byte = static_cast<unsigned char>(c);
    // Everything outside this set is encoded, among it "#", which would otherwise begin a fragment
    // and cut the picture off, and "<" and ">".
    const bool plain = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9') ||
                       std::string_view("'-_.:/=,;").find(c) != std::string_view::npos;
    if (plain) {
      out += c;
    } else {
      out += '%';
      // High half first: "#" (0x23) becomes %23, and "立" (E7 AB 8B in UTF-8) becomes %E7%AB%8B.
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    }
  }
  return out;
}

// The three default picture-text codes, each one line of HTML (UTF-8 here).
// Codes 1 and 2 as versions up to 3.x had them, before they showed coupons.
std::string Version3DefaultCode1() {
  // This text has two uses. DefaultCode1 inserts the coupon parts at marks found in it, and
  // FormerDefaultCodes lists it to recognise stored codes that were never edited. Any changed
  // byte, also one in the button picture it contains, stops such stored codes from matching.
  return "<table cellpadding=\"0\" cellspacing=\"0\" style=\"background:#FFFFFF;font-size:12px;width:270px;"
         "border:1px solid #E6E6E6;\"><tr><td rowspan=\"2\" align=\"center\" valign=\"middle\">"
         "<div style=\"width:80px;height:80px;margin:5px auto;overflow:hidden;\">"
         "<a href=\"$(推广链接)\" target=\"_blank\"><img src=\"$(图片地址)_sum.jpg\" title=\"$(商品标题)\" "
         "border=\"0\" style=\"border:none;\" /></a></div></td>"
         "<td colspan=\"2\"><a href=\"$(推广链接)\" target=\"_blank\" style=\"color:#0000FF;line-height:20px;"
         "margin:5px;\">$(商品标题)</a> <a href=\"$(店铺推广)\" target=\"_blank\" "
         "style=\"color:#666666;text-decoration:none;white-space:nowrap;\">进入店铺</a></td></tr>"
         "<tr><td nowrap=\"nowrap\" style=\"font-weight:600;color:#CC0000;line-height:30px;\">$(商品价格)</td>"
         "<td><a href=\"$(推广链接)\" target=\"_blank\"><img src=\"" +
         BuyItemPicture() +
         "\" alt=\"立即购买\" border=\"0\" style=\"border:none;vertical-align:text-bottom;\" /></a></td></tr></table>";
}

std::string Version3DefaultCode2() {
  // Bound in the same way as code 1: its bytes identify stored codes, and DefaultCode2 searches it
  // for the price cell.
  return "<table cellpadding=\"0\" cellspacing=\"0\" style=\"background:#FFFFFF;font-size:12px;width:200px;"
         "border:1px solid #E6E6E6;\"><tr><td align=\"center\">"
         "<div style=\"width:80px;height:80px;margin:5px auto;overflow:hidden;\">"
         "<a href=\"$(推广链接)\" target=\"_blank\"><img src=\"$(图片地址)_sum.jpg\" title=\"$(商品标题)\" "
         "border=\"0\" style=\"border:none;\" /></a></div></td></tr>"
         "<tr><td style=\"height:40px;padding-left:5px;\"><a href=\"$(推广链接)\" target=\"_blank\" "
         "style=\"color:#0000FF;\">$(商品标题)</a> <a href=\"$(店铺推广)\" target=\"_blank\" "
         "style=\"color:#666666;text-decoration:none;white-space:nowrap;\">进入店铺</a></td></tr>"
         "<tr><td align=\"center\" style=\"color:#CC0000;line-height:22px;padding-bottom:8px;\">$(商品价格)</td>"
         "</tr><tr><td align=\"center\" style=\"line-height:22px;padding-bottom:8px;\">"
         "<a href=\"$(推广链接)\" target=\"_blank\"><img src=\"" +
         BuyItemPicture() +
         "\" alt=\"立即购买\" border=\"0\" style=\"border:none;vertical-align:middle;\" /></a></td></tr></table>";
}

// The coupon's text, with "领券" to the coupon link when the row has one.
constexpr std::string_view kCouponWithLink =
    "$(优惠券)$[优惠券链接] <a href=\"$(优惠券链接)\" target=\"_blank\" style=\"color:#FF3300;\">领券</a>"
    "$[/优惠券链接]";

// The price after coupon after `gap`, only for a row with a coupon.
std::string AfterCoupon(std::string_view gap) {
  // The gap stands inside the blocks, so a row without a coupon, or with a coupon but no price
  // after it, gets neither the gap nor the words.
  return "$[优惠券]$[券后价]" + std::string(gap) + "券后 $(券后价)$[/券后价]$[/优惠券]";
}

// The text with `insert` put right after the first `mark`, which it holds.
std::string InsertAfter(std::string text, std::string_view mark, std::string_view insert) {
  // The mark has to occur in the text. For a missing one, npos plus the length wraps round to a
  // small offset, and the insertion would land near the start.
  text.insert(text.find(mark) + mark.size(), insert);
  return text;
}

// The codes of 3.x with the coupon and the price after it, in blocks that a
// row without a coupon leaves out: its snippet stays byte for byte the same.
std::string DefaultCode1() {
  const std::string coupon = "$[优惠券]<br /><span style=\"color:#FF3300;line-height:20px;margin:5px;\">" +
                             std::string(kCouponWithLink) + "</span>$[/优惠券]";
  // The coupon goes below the shop link and the later price below the item price. The second mark
  // includes "line-height:30px" and so cannot match inside the coupon just inserted, which uses
  // 20px.
  return InsertAfter(InsertAfter(Version3DefaultCode1(), ">进入店铺</a>", coupon), "line-height:30px;\">$(商品价格)",
                     AfterCoupon("<br />"));
}

std::string DefaultCode2() {
  const std::string coupon =
      "$[优惠券]<tr><td align=\"center\" style=\"color:#FF3300;line-height:20px;padding-bottom:8px;\">" +
      std::string(kCouponWithLink) + "</td></tr>$[/优惠券]";
  // The order matters. The inner call finds the price directly followed by the end of its cell and
  // row, and adds the coupon as a row of its own. The outer call then puts the price after coupon
  // between the price and that cell end; done first, it would split the mark the inner call looks
  // for.
  return InsertAfter(InsertAfter(Version3DefaultCode2(), "$(商品价格)</td></tr>", coupon),
                     "padding-bottom:8px;\">$(商品价格)", AfterCoupon(" "));
}

std::string DefaultCode3() {
  // The sales figure, the seller's credit picture and the coupon each stand in a conditional
  // block, so a row without the value shows no bare label and no image with an empty address.
  // FormerDefaultCodes lists this text as well.
  return "<div style=\"text-align:center;\">"
         "<p style=\"text-align:center;\"><a href=\"$(推广链接)\" target=\"_blank\">"
         "<img src=\"$(图片地址)_310x310.jpg\" title=\"$(商品标题)\" border=\"0\" /></a></p>"
         "<p style=\"text-align:center;\"><a href=\"$(推广链接)\" target=\"_blank\" style=\"font-weight:bold;"
         "color:#333333;font-size:12px;text-decoration:none;\">$(商品标题)</a> <span style=\"font-weight:bold;"
         "color:#FF3300;font-size:12px;\">$(商品价格)</span></p>"
         "<p style=\"text-align:center;color:#333333;font-size:12px;\">$[30天售出]30天售出 <b>$(30天售出)</b> - "
         "$[/30天售出]<a href=\"$(店铺推广)\" target=\"_blank\">$(卖家昵称)</a>"
         "$[掌柜信用]<img src=\"$(掌柜信用)\" border=\"0\" />$[/掌柜信用]</p>"
         "$[优惠券]<p style=\"text-align:center;color:#FF3300;font-size:12px;\">$(优惠券)"
         "$[券后价] 券后 $(券后价)$[/券后价]$[优惠券链接] <a href=\"$(优惠券链接)\" target=\"_blank\">领券</a>"
         "$[/优惠券链接]</p>$[/优惠券]"
         "<p style=\"text-align:center;\"><a href=\"$(推广链接)\" target=\"_blank\"><img src=\"" +
         BuyItemPicture() +
         "\" alt=\"立即购买\" border=\"0\" /></a> <a href=\"$(店铺推广)\" target=\"_blank\"><img src=\"" +
         VisitShopPicture() + "\" alt=\"进入店铺\" border=\"0\" /></a></p></div>";
}

// The default codes of versions up to 2.0, exactly as those versions stored
// them: they hot-link pictures on a site that is not the project's and on
// the affiliate platform. A stored code still equal to one of them was never
// edited and gets the present default in its place.
constexpr const char* kFormerSite = "http://www.quellix.org";
// Used by former codes 1 and 2; former code 3 builds its button addresses from kFormerSite.
constexpr const char* kFormerButton = "http://img.alimama.cn/images/tbk/cps/fgetccode_btn.gif";

// Serves only for comparison through FormerDefaultCodes and is never offered as a code. It has to
// stay byte for byte as it is, or old stored copies are taken for edited ones and kept.
std::string FormerDefaultCode1() {
  const std::string site = kFormerSite;
  return "<table cellpadding=\"0\" cellspacing=\"0\" style=\"background:#FFFFFF;font-size:12px;width:270px;"
         "border:1px solid #E6E6E6;\"><tr><td rowspan=\"2\" align=\"center\" valign=\"middle\">"
         "<div style=\"width:80px;height:80px;margin:5px auto;overflow:hidden;\">"
         "<a href=\"$(推广链接)\" target=\"_blank\"><img src=\"$(图片地址)_sum.jpg\" title=\"$(商品标题)\" "
         "border=\"0\" style=\"border:none;\" /></a></div></td>"
         "<td colspan=\"2\"><a href=\"$(推广链接)\" target=\"_blank\" style=\"color:#0000FF;line-height:20px;"
         "margin:5px;\">$(商品标题)</a><a href=\"" +
         site +
         "\" target=\"_blank\" style=\"color:#666666;text-decoration:none;\">淘宝网购物</a></td></tr>"
         "<tr><td nowrap=\"nowrap\" style=\"font-weight:600;color:#CC0000;line-height:30px;\">$(商品价格)</td>"
         "<td><a href=\"$(推广链接)\" target=\"_blank\"><img src=\"" +
         kFormerButton + "\" border=\"0\" style=\"border:none;vertical-align:text-bottom;\" /></a></td></tr></table>";
}

// Kept for comparison like code 1, and equally not to be tidied or brought up to date.
std::string FormerDefaultCode2() {
  const std::string site = kFormerSite;
  return "<table cellpadding=\"0\" cellspacing=\"0\" style=\"background:#FFFFFF;font-size:12px;width:200px;"
         "border:1px solid #E6E6E6;\"><tr><td align=\"center\">"
         "<div style=\"width:80px;height:80px;margin:5px auto;overflow:hidden;\">"
         "<a href=\"$(推广链接)\" target=\"_blank\"><img src=\"$(图片地址)_sum.jpg\" title=\"$(商品标题)\" "
         "border=\"0\" style=\"border:none;\" /></a></div></td></tr>"
         "<tr><td style=\"height:40px;padding-left:5px;\"><a href=\"$(推广链接)\" target=\"_blank\" "
         "style=\"color:#0000FF;\">$(商品标题)</a><a href=\"" +
         site +
         "\" target=\"_blank\" style=\"color:#666666;text-decoration:none;\">淘宝网购物</a></td></tr>"
         "<tr><td align=\"center\" style=\"color:#CC0000;line-height:22px;padding-bottom:8px;\">$(商品价格)</td>"
         "</tr><tr><td align=\"center\" style=\"line-height:22px;padding-bottom:8px;\">"
         "<a href=\"$(推广链接)\" target=\"_blank\"><img src=\"" +
         kFormerButton + "\" border=\"0\" style=\"border:none;vertical-align:middle;\" /></a></td></tr></table>";
}

// Unlike the present code 3 it has no conditional blocks, so the sales label and the credit
// picture appear even for rows without those values. That difference is part of what identifies
// it.
std::string FormerDefaultCode3() {
  const std::string site = kFormerSite;
  return "<div style=\"text-align:center;\">"
         "<p style=\"text-align:center;\"><a href=\"$(推广链接)\" target=\"_blank\">"
         "<img src=\"$(图片地址)_310x310.jpg\" title=\"$(商品标题)\" border=\"0\" /></a></p>"
         "<p style=\"text-align:center;\"><a href=\"$(推广链接)\" target=\"_blank\" style=\"font-weight:bold;"
         "color:#333333;font-size:12px;text-decoration:none;\">$(商品标题)</a> <span style=\"font-weight:bold;"
         "color:#FF3300;font-size:12px;\">$(商品价格)</span></p>"
         "<p style=\"text-align:center;color:#333333;font-size:12px;\">30天售出 <b>$(30天售出)</b> - "
         "<a href=\"" +
         site +
         "\" target=\"_blank\">淘宝网购物</a> - <a href=\"$(店铺推广)\" target=\"_blank\">$(卖家昵称)</a>"
         "<img src=\"$(掌柜信用)\" border=\"0\" /></p>"
         "<p style=\"text-align:center;\"><a href=\"$(推广链接)\" target=\"_blank\"><img src=\"" +
         site + "/images/buy_item.gif\" border=\"0\" /></a><a href=\"$(店铺推广)\" target=\"_blank\"><img src=\"" +
         site + "/images/buy_shop.gif\" border=\"0\" /></a></p></div>";
}

std::string Key(const char* prefix, std::size_t n) {
  // Key("list1_name_", 3) gives "list1_name_3"; n is the position in the list, counted from 0.
  return prefix + std::to_string(n);
}

// Compares names exactly, byte for byte. Adding a format does not check for duplicates, so among
// equal names the first position wins.
std::optional<std::size_t> FindByName(const std::vector<ExportFormat>& list, std::string_view name) {
  for (std::size_t i = 0; i < list.size(); ++i) {
    if (list[i].name == name) return i;
  }
  return std::nullopt;
}

}  // namespace

const std::vector<ExportFormat>& BuiltInOrdinaryFormats() {
  // The number of entries has to equal kBuiltInFormatCount: Load puts these in front and reads the
  // stored formats from that position on.
  static const std::vector<ExportFormat> formats = {
      {"XML", Gbk("至于怎么使用该格式,你自己看着办吧,哟嚯嚯嚯嚯！"), XmlSampleTemplate()},
      {"CSV", Gbk("说白了,这只是TXT文件而已,不要因为后缀名不同而以为它很神秘"), CsvSampleTemplate()},
      {"JSON", Gbk("熟悉JS语言的童鞋应该知道这是神马东东吧"), JsonSampleTemplate()},
  };
  return formats;
}

const std::string& BuyItemPicture() {
  // Built once on first use, so the reference stays valid until the program ends.
  // Version3DefaultCode1 and its siblings embed this address, so a new colour or caption also
  // changes texts that are used for comparison.
  static const std::string address = SvgDataAddress(ButtonSvg("#FF5000", "#E04600", "#FFFFFF", "立即购买"));
  return address;
}

const std::string& VisitShopPicture() {
  static const std::string address = SvgDataAddress(ButtonSvg("#FFF3EC", "#FF5000", "#FF5000", "进入店铺"));
  return address;
}

const std::vector<std::string>& FormerDefaultCodes() {
  // Code 3 showed the coupon already in 3.x: its entry there is the present one.
  static const std::vector<std::string> codes = {Gbk(FormerDefaultCode1()),   Gbk(FormerDefaultCode2()),
                                                 Gbk(FormerDefaultCode3()),   Gbk(Version3DefaultCode1()),
                                                 Gbk(Version3DefaultCode2()), Gbk(DefaultCode3())};
  return codes;
}

const std::vector<ExportFormat>& DefaultPictureTextCodes() {
  // The position here is the position under which the code is stored, so reordering the list would
  // pair stored codes with the wrong defaults.
  static const std::vector<ExportFormat> codes = {
      {Gbk("默认代码1"), Gbk("阿里妈妈推广代码获取页面的图文形式一"), Gbk(DefaultCode1())},
      {Gbk("默认代码2"), Gbk("阿里妈妈推广代码获取页面的图文形式二"), Gbk(DefaultCode2())},
      {Gbk("默认代码3"), Gbk("这种代码比上面两个要丰富些"), Gbk(DefaultCode3())},
  };
  return codes;
}

// Makes the text fit on one line of the profile. CR LF, a lone CR and a lone LF each give one
// marker, and decoding always gives CR LF, so "a\nb" comes back as "a\r\nb".
std::string EncodeLineBreaks(std::string_view text, std::string_view marker) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\r') {
      out.append(marker);
      // Skips the LF of a CR LF pair; otherwise the pair would give two markers and each save and
      // load would double the line breaks.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else if (c == '\n') {
      out.append(marker);
    } else {
      out += c;
    }
  }
  return out;
}

std::string DecodeLineBreaks(std::string_view text, std::string_view marker) {
  // A marker typed by the user as ordinary text is also turned into a line break here.
  return ReplaceEvery(text, marker, "\r\n");
}

// The lists are copies, so a store works before Load is called and editing it leaves the shared
// defaults untouched.
FormatStore::FormatStore() : ordinary_(BuiltInOrdinaryFormats()), codes_(DefaultPictureTextCodes()) {}

void FormatStore::AddOrdinaryFormat(ExportFormat format) {
  ordinary_.push_back(std::move(format));
}

bool FormatStore::ReplaceOrdinaryFormat(std::size_t position, ExportFormat format) {
  // Refuses the built-in formats as well as positions beyond the end, and leaves the list
  // unchanged in both cases.
  if (IsBuiltInFormat(position) || position >= ordinary_.size()) return false;
  ordinary_[position] = std::move(format);
  return true;
}

bool FormatStore::RemoveOrdinaryFormat(std::size_t position) {
  if (IsBuiltInFormat(position) || position >= ordinary_.size()) return false;
  // The formats behind it move down by one, so positions a caller has kept must be looked up
  // again.
  ordinary_.erase(ordinary_.begin() + static_cast<std::ptrdiff_t>(position));
  return true;
}

void FormatStore::AddPictureTextCode(ExportFormat code) {
  codes_.push_back(std::move(code));
}

bool FormatStore::ReplacePictureTextCode(std::size_t position, ExportFormat code) {
  // A fixed code may be replaced here; it is only protected from removal.
  if (position >= codes_.size()) return false;
  codes_[position] = std::move(code);
  return true;
}

bool FormatStore::RemovePictureTextCode(std::size_t position) {
  if (IsFixedCode(position) || position >= codes_.size()) return false;
  codes_.erase(codes_.begin() + static_cast<std::ptrdiff_t>(position));
  return true;
}

std::optional<std::size_t> FormatStore::FindOrdinaryFormat(std::string_view name) const {
  return FindByName(ordinary_, name);
}

std::optional<std::size_t> FormatStore::FindPictureTextCode(std::string_view name) const {
  return FindByName(codes_, name);
}

void FormatStore::Load(const ProfileFile& profile) {
  const std::string_view s = kSetSaveSection;

  // A count beyond what the program ever writes comes from a damaged file;
  // reading that many (missing) entries would only stall the start.
  const int ordinaryCount =
      std::min(profile.ReadInteger(s, "list1_size", static_cast<int>(kBuiltInFormatCount)), kMaxStoredFormats);
  SetFileCount(profile.ReadInteger(s, "size1", 1));
  // A missing key and an unknown text both end as Ask.
  rows_ = ExportRowsFromName(profile.ReadString(s, "rows", "ask")).value_or(ExportRows::Ask);
  // A stored value wins. Without one, the setting is on if the section already holds other keys
  // and off if the section is empty, so existing settings and a fresh profile start differently.
  fallbacks_ = profile.HasKey(s, "fallbacks") ? profile.ReadBool(s, "fallbacks", false) : !profile.Keys(s).empty();
  // The built-in formats are never read from the profile, so changes to them in the code take
  // effect at once.
  ordinary_ = BuiltInOrdinaryFormats();
  // Compared as signed numbers: a negative count from the profile then ends the loop at once,
  // where an unsigned comparison would make it huge. With three built-in formats and a count of 5,
  // entries 3 and 4 are read.
  for (std::size_t n = kBuiltInFormatCount; static_cast<long long>(n) < ordinaryCount; ++n) {
    ExportFormat format;
    format.name = profile.ReadString(s, Key("list1_name_", n), "");
    format.description = profile.ReadString(s, Key("list1_desc_", n), "");
    // Files of earlier versions hold the former marker; both stand for a line break.
    format.templateText = DecodeLineBreaks(
        DecodeLineBreaks(profile.ReadString(s, Key("list1_format_", n), ""), kFormerOrdinaryLineBreakMarker),
        kOrdinaryLineBreakMarker);
    // Added even when its keys are missing, so the positions in memory stay those of the profile.
    ordinary_.push_back(std::move(format));
  }

  const std::vector<ExportFormat>& defaults = DefaultPictureTextCodes();
  // Without a stored count all the defaults are loaded. A stored count of 0 or less gives an empty
  // list.
  const int codeCount =
      std::min(profile.ReadInteger(s, "list2_size", static_cast<int>(defaults.size())), kMaxStoredFormats);
  codes_.clear();
  for (std::size_t n = 0; static_cast<long long>(n) < codeCount; ++n) {
    // The fallback works key by key: an entry that lacks only its description takes the default
    // description and keeps its own name and text. Beyond the defaults the fallback is empty.
    const ExportFormat fallback = n < defaults.size() ? defaults[n] : ExportFormat{};
    ExportFormat code;
    code.name = profile.ReadString(s, Key("list2_name_", n), fallback.name);
    code.description = profile.ReadString(s, Key("list2_desc_", n), fallback.description);
    code.templateText = profile.ReadString(s, Key("list2_format_", n), fallback.templateText);
    code.templateText = DecodeLineBreaks(code.templateText, kCodeLineBreakMarker);
    // Entry 0 is compared with former codes 0 and 3 when kFixedCodeCount is 3. The test on n keeps
    // codes added by the user out of this, even if their text equals a former default.
    for (std::size_t former = n; n < defaults.size() && former < FormerDefaultCodes().size();
         former += kFixedCodeCount) {
      // Only the template text is replaced; a name or description the user has changed stays. The
      // profile keeps the old text until the next Save.
      if (code.templateText == FormerDefaultCodes()[former]) code.templateText = defaults[n].templateText;
    }
    codes_.push_back(std::move(code));
  }
}

void FormatStore::Save(ProfileFile& profile) const {
  const std::string_view s = kSetSaveSection;

  // The count includes the built-in formats although they are not written below, because Load
  // counts from the start of the list.
  profile.WriteInteger(s, "list1_size", static_cast<int>(ordinary_.size()));
  profile.WriteInteger(s, "size1", fileCount_);
  profile.WriteString(s, "rows", ExportRowsName(rows_));
  profile.WriteBool(s, "fallbacks", fallbacks_);
  // Save deletes no keys. After a removal the keys of the former last entry may remain in the
  // profile, and the smaller count keeps Load from reading them.
  for (std::size_t n = kBuiltInFormatCount; n < ordinary_.size(); ++n) {
    const ExportFormat& format = ordinary_[n];
    profile.WriteString(s, Key("list1_name_", n), format.name);
    profile.WriteString(s, Key("list1_desc_", n), format.description);
    profile.WriteString(s, Key("list1_format_", n), EncodeLineBreaks(format.templateText, kOrdinaryLineBreakMarker));
  }

  profile.WriteInteger(s, "list2_size", static_cast<int>(codes_.size()));
  // The default codes are written in full too, so a later change to a default reaches existing
  // profiles only if the old text is listed in FormerDefaultCodes.
  for (std::size_t n = 0; n < codes_.size(); ++n) {
    const ExportFormat& code = codes_[n];
    profile.WriteString(s, Key("list2_name_", n), code.name);
    profile.WriteString(s, Key("list2_desc_", n), code.description);
    // The marker differs by name from the one for ordinary formats, and Load must decode each list
    // with the marker used here.
    profile.WriteString(s, Key("list2_format_", n), EncodeLineBreaks(code.templateText, kCodeLineBreakMarker));
  }
}

}  // namespace quellix
