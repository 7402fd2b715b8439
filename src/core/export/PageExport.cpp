#include "core/export/PageExport.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "core/export/OrdinaryExport.h"
#include "core/export/SubstituteFields.h"
#include "core/export/TextReplace.h"
#include "core/platform/Files.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/Matcher.h"
#include "core/text/MessageLanguage.h"
#include "core/text/ProfileFile.h"

namespace quellix {
namespace {

namespace fs = std::filesystem;

// The placeholders are converted to GBK because they are compared with the template's bytes; the
// PID one is plain ASCII and needs no conversion.
struct PageVariables {
  std::string title = Gbk("$(网页标题)");
  std::string keywords = Gbk("$(网页关键字)");
  std::string description = Gbk("$(网页描述)");
  std::string pid = "$(PID)";
  std::string number = Gbk("$(序号)");
};

const PageVariables& Variables() {
  static const PageVariables variables;
  return variables;
}

// What the style folder holds: its links (relative names, GBK) and the
// bytes of its regular files. Links are not followed, so there is no loop.
struct StyleContents {
  std::vector<std::string> links;
  std::uintmax_t bytes = 0;
};

StyleContents ScanStyleFolder(const fs::path& style) {
  StyleContents contents;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(style, fs::directory_options::none, ec);
       !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::file_status status = it->symlink_status(ec);
    if (fs::is_symlink(status)) {
      contents.links.push_back(
          GbkFromUtf8(platform::Utf8Text(fs::path("style") / it->path().lexically_relative(style))));
    } else if (fs::is_regular_file(status)) {
      contents.bytes += it->file_size(ec);
    }
  }
  return contents;
}

void AddNotice(std::string& notice, const std::string& text) {
  if (!notice.empty()) notice += '\n';
  notice += text;
}

// Copies the template's style folder beside the page; what was left out
// goes into the notice.
void CopyStyleFolder(const fs::path& style, const std::string& pageName, std::uintmax_t limitBytes,
                     std::string& notice) {
  std::error_code ec;
  const fs::file_status status = fs::symlink_status(style, ec);
  if (fs::is_symlink(status)) {
    AddNotice(notice, PageStyleLinksMessage({"style"}));
    return;
  }
  if (!fs::is_directory(status)) return;
  const StyleContents contents = ScanStyleFolder(style);
  if (contents.bytes > limitBytes) {
    AddNotice(notice, PageStyleTooLargeMessage(limitBytes));
    return;
  }
  fs::path folder = platform::Utf8Path(pageName).parent_path();
  if (folder.empty()) folder = ".";
  platform::CopyFolderWithoutLinks(style, folder, "style");
  if (!contents.links.empty()) AddNotice(notice, PageStyleLinksMessage(contents.links));
}

// The item block of row number n (from 1) before the fields are filled.
std::string NumberedItemBlock(std::string_view block, int templateNumber, std::size_t n) {
  // This runs before the cells are inserted, so a title that happens to contain "_one" or the
  // number placeholder is not altered.
  std::string text = ReplaceEvery(block, Variables().number, std::to_string(n));
  // Template 1 alternates two styles and gives ranks from 4 on another one: row 2 changes only
  // "_one", row 5 only the rank class, row 4 both. Template 2 changes only the rank class, and
  // other templates get just the number.
  if (templateNumber == 1) {
    if (n % 2 == 0) ReplaceEveryInPlace(text, "_one", "_two");
    if (n > 3) ReplaceEveryInPlace(text, "li_Number1-3", "li_Number4-10");
  } else if (templateNumber == 2) {
    if (n > 3) ReplaceEveryInPlace(text, "Number1-3", "Number4-10");
  }
  return text;
}

bool ReadWholeFile(const fs::path& path, std::string* content) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return false;
  *content = buffer.str();
  return true;
}

}  // namespace

const std::vector<PageTemplate>& PageTemplates() {
  static const std::vector<PageTemplate> templates = {
      {1, Gbk("1.服装服饰"), Gbk("最好是服装鞋之类的商品,其他类的商品也行。"), Gbk("服装服饰")},
      {2, Gbk("2.美容护肤"), Gbk("顾名思义,美容护肤单页,当然其他类商品的都可以使用。"), Gbk("美容护肤")},
      {3, Gbk("3.综合类型"), Gbk("什么类别的都无所谓,其实上面两个模板也可以做为综合使用。。"), Gbk("综合类型")},
  };
  return templates;
}

PageSettings NeutralPageSettings() {
  PageSettings settings;
  settings.title = Gbk("精选好物推荐");
  settings.keywords = Gbk("精选,好物,推荐,优惠,网购");
  settings.description = Gbk("精选商品推荐。价格、销量和优惠以商品页面显示的为准。");
  settings.emptyCells = EmptyCells::FactsOnly;
  return settings;
}

PageSettings DefaultPageSettingsFor(EmptyCells emptyCells) {
  return emptyCells == EmptyCells::FactsOnly ? NeutralPageSettings() : DefaultPageSettings();
}

PageSettings DefaultPageSettings() {
  // The pid is not set here and keeps the value PageSettings starts with.
  PageSettings settings;
  settings.title = Gbk("淘宝网特卖频道 - 每日低价商品抢购中！");
  settings.keywords =
      Gbk("淘宝,掏宝,网上购物,C2C,在线交易,交易市场,网上交易,交易市场,网上买,网上卖,购物网站,团购,网上贸易,安全购物,"
          "电子商务,放心买,供应,买卖信息,网店,一口价,拍卖,网上开店,网络购物,打折,免费开店,网购,频道,店铺");
  settings.description =
      Gbk("亚洲最大、最安全的网上交易平台，提供各类服饰、美容、家居、数码、话费/点卡充值… "
          "2亿优质特价商品，同时提供担保交易(先收货后付款)、先行赔付、假一赔三、七天无理由退换货、"
          "数码免费维修等安全交易保障服务，让你全面安心享受网上购物乐趣！");
  return settings;
}

std::string PageTemplateFolder(std::string_view dataDir, int number) {
  // No separator is added, so a non-empty dataDir must end with "/": "data/" and 2 give
  // "data/template/2".
  return std::string(dataDir) + "template/" + std::to_string(number);
}

std::string PageTemplateFile(std::string_view dataDir, int number) {
  return platform::Utf8Text(platform::Utf8Path(PageTemplateFolder(dataDir, number)) / "template.temp");
}

std::string PageSampleFile(std::string_view dataDir, int number) {
  return platform::Utf8Text(platform::Utf8Path(PageTemplateFolder(dataDir, number)) / "shili.html");
}

const std::string& PageLimitMessage() {
  static const std::string text = Gbk("单页HTML最多只能容纳15条商品,超出的部分将不被保存。",
                                      "A single page holds at most 15 items; the rest is not saved.");
  return text;
}

const std::string& PageNoRowMessage() {
  static const std::string text = Gbk("请选择要弄成单页的商品,15条之内,超出部分会被无视……",
                                      "Choose the items for the single page, at most 15; more are left out.");
  return text;
}

const std::string& PageTemplateMissingMessage() {
  static const std::string text = Gbk("模板文件不存在，请到官网下载吧",
                                      "The template file does not exist; download it from the program's website.");
  return text;
}

const std::string& PageSampleMissingMessage() {
  static const std::string text =
      Gbk("模板示例文件不存在，请到官网下载吧",
          "The template's sample file does not exist; download it from the program's website.");
  return text;
}

const std::string& PageNoBlockMessage() {
  static const std::string text =
      Gbk("你所要保存的HTML单页，软件表示压力太大使得保存失败。", "The single HTML page could not be saved.");
  return text;
}

const std::string& PageDoneMessage() {
  static const std::string text =
      Gbk("对于你所要保存的HTML单页，鄙软件表示已经完成了。", "The single HTML page is saved.");
  return text;
}

std::string PageStyleLinksMessage(const std::vector<std::string>& links) {
  std::string names;
  for (const std::string& link : links) {
    if (!names.empty()) names += Gbk("、", ", ");
    names += link;
  }
  return Gbk("模板的样式文件夹里有链接，没有复制：",
             "The template's style folder holds links, which are not copied: ") +
         names +
         Gbk("。网页要用这些文件时，请把文件本身（而不是链接）放进模板的 style 文件夹。",
             ". Where the page needs these files, put the files themselves (not links) into the template's style "
             "folder.");
}

std::string PageStyleTooLargeMessage(std::uintmax_t limitBytes) {
  return Gbk("模板的样式文件夹超过 ", "The template's style folder is larger than ") +
         std::to_string(limitBytes / (std::uintmax_t{1024} * 1024)) +
         Gbk(" MB，没有复制。请删去其中不用的文件，或在 config.ini 的 [SinglePage] 节用 StyleLimitMB 放宽上限。",
             " MB and is not copied. Delete the files it does not need, or raise the limit with StyleLimitMB in "
             "section [SinglePage] of config.ini.");
}

std::uintmax_t LoadStyleLimitBytes(const ProfileFile& profile) {
  const int megabytes = profile.ReadInteger("SinglePage", "StyleLimitMB", 0);
  const std::uintmax_t chosen =
      megabytes > 0 ? static_cast<std::uintmax_t>(megabytes) : PageSettings::kDefaultStyleLimitMegabytes;
  return chosen * 1024 * 1024;
}

std::vector<std::string> BuildPageLines(std::string_view templateText, int templateNumber,
                                        std::span<const ItemRow> rows, const PageSettings& settings,
                                        const Hosts& hosts) {
  const PageVariables& v = Variables();
  std::vector<std::string> lines;

  // A matcher of its own: the blocks are searched one after the other.
  Matcher blocks(kPageBlockPattern);
  blocks.SetSubject(std::string(templateText));

  if (!blocks.Match()) return lines;
  std::string head = blocks.Group(1);
  ReplaceEveryInPlace(head, v.title, settings.title);
  ReplaceEveryInPlace(head, v.keywords, settings.keywords);
  ReplaceEveryInPlace(head, v.description, settings.description);
  ReplaceEveryInPlace(head, v.pid, settings.pid);
  lines.push_back(std::move(head));

  if (!blocks.MatchNext()) return lines;
  const std::string item = blocks.Group(1);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string numbered = NumberedItemBlock(item, templateNumber, i + 1);
    lines.push_back(SubstituteFields(numbered, rows[i], SubstitutionMode::Page, hosts, settings.emptyCells));
  }

  if (!blocks.MatchNext()) return lines;
  lines.push_back(ReplaceEvery(blocks.GroupView(1), v.pid, settings.pid));
  return lines;
}

std::string PageFileName(std::string_view chosenName) {
  // "out/page.htm" and "out/page" both give "out/page.html".
  return BaseName(chosenName) + ".html";
}

ExportOutcome ExportSinglePage(std::string_view dataDir, int templateNumber, std::span<const ItemRow> rows,
                               const PageSettings& settings, std::string_view chosenName, const Hosts& hosts) {
  ExportOutcome outcome;
  if (rows.empty()) {
    outcome.status = ExportStatus::NothingToExport;
    outcome.message = PageNoRowMessage();
    return outcome;
  }
  if (rows.size() > kPageRowLimit) {
    outcome.notice = PageLimitMessage();
    rows = rows.first(kPageRowLimit);
  }

  const fs::path templateFile = platform::Utf8Path(PageTemplateFile(dataDir, templateNumber));
  std::error_code ec;
  std::string templateText;
  if (!fs::is_regular_file(templateFile, ec) || !ReadWholeFile(templateFile, &templateText)) {
    outcome.status = ExportStatus::TemplateMissing;
    outcome.message = PageTemplateMissingMessage();
    return outcome;
  }

  const std::vector<std::string> lines = BuildPageLines(templateText, templateNumber, rows, settings, hosts);
  if (lines.empty()) {
    outcome.status = ExportStatus::NoBlocks;
    outcome.message = PageNoBlockMessage();
    return outcome;
  }

  const std::string pageName = PageFileName(chosenName);
  const fs::path style = platform::Utf8Path(PageTemplateFolder(dataDir, templateNumber)) / "style";
  CopyStyleFolder(style, pageName, settings.styleLimitBytes, outcome.notice);

  std::string page;
  for (const std::string& line : lines) {
    page += line;
    page += "\r\n";
  }
  std::string error;
  if (!WriteFileSafely(pageName, page, &error)) {
    outcome.status = ExportStatus::FileError;
    outcome.fileError = std::move(error);
    return outcome;
  }
  outcome.files.push_back(pageName);
  outcome.message = PageDoneMessage();
  return outcome;
}

}  // namespace quellix
