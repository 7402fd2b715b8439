#pragma once

// Export of up to 15 ticked rows as one static web page built from a template
// folder: data folder + "template/N/" holds "template.temp" (GBK), the sample
// page "shili.html" and the folder "style", which is copied beside the page
// without following any link in it (each link left out is named in the
// export's notice) and only up to a size limit.
// The shipped templates keep their style files in "style/N/" so that pages of
// different templates can share a folder.
//
// The template holds three blocks, each written tmp_sta{...}tmp_end: the page
// head, the item block and the page tail. The head gets the page variables
// "$(网页标题)", "$(网页关键字)", "$(网页描述)" and "$(PID)"; the item block,
// once per row, "$(序号)" (the row number from 1), the class rewrites of
// templates 1 and 2 and the fields in Page mode; the tail "$(PID)".

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/ExportFile.h"
#include "core/export/SubstituteFields.h"
#include "core/fields/ItemFields.h"
#include "core/settings/Hosts.h"

namespace quellix {

class ProfileFile;

inline constexpr std::size_t kPageRowLimit = 15;

// The fixed list of templates; number names the folder.
struct PageTemplate {
  int number;
  std::string caption;  // "1.服装服饰"
  std::string description;
  std::string typeName;  // the caption without its number prefix ("服装服饰"), for the save dialog
};
const std::vector<PageTemplate>& PageTemplates();

// The texts the page variables stand for (GBK).
struct PageSettings {
  std::string title;
  std::string keywords;
  std::string description;
  std::string pid;
  // What stands in for empty cells: FactsOnly with [SetSave] fallbacks=0.
  EmptyCells emptyCells = EmptyCells::Fallbacks;
  // The most bytes of the template's style folder that are copied beside
  // the page ([SinglePage] StyleLimitMB); a larger folder is not copied.
  std::uintmax_t styleLimitBytes = kDefaultStyleLimitMegabytes * 1024 * 1024;

  static constexpr std::uintmax_t kDefaultStyleLimitMegabytes = 50;
};
// The wizard's defaults for title, keywords and description; the PID empty.
PageSettings DefaultPageSettings();
// Defaults that name no shop or platform, for a page that states only facts:
// "精选好物推荐" and a description saying that prices and sales are those of
// the item pages; the PID empty, EmptyCells::FactsOnly.
PageSettings NeutralPageSettings();
// The defaults for this choice of stand-ins: DefaultPageSettings with the
// stand-ins on (settings of an earlier version), NeutralPageSettings without.
PageSettings DefaultPageSettingsFor(EmptyCells emptyCells);
// The size limit of the style folder from config.ini, section "SinglePage",
// key "StyleLimitMB" (a whole number of megabytes above 0; anything else
// gives the default).
std::uintmax_t LoadStyleLimitBytes(const ProfileFile& profile);

// dataDir ends with '/' (AppPaths::dataDir). The folder has no trailing '/'.
std::string PageTemplateFolder(std::string_view dataDir, int number);
std::string PageTemplateFile(std::string_view dataDir, int number);
std::string PageSampleFile(std::string_view dataDir, int number);

// "tmp_sta\{([\s\S]*?)\}tmp_end"
inline constexpr std::string_view kPageBlockPattern = "tmp_sta\\{([\\s\\S]*?)\\}tmp_end";

// Messages of the export (GBK).
const std::string& PageLimitMessage();            // more than 15 rows ticked
const std::string& PageNoRowMessage();            // no row ticked
const std::string& PageTemplateMissingMessage();  // the template file does not exist
const std::string& PageSampleMissingMessage();    // the sample page does not exist
const std::string& PageNoBlockMessage();          // the template gave no line
const std::string& PageDoneMessage();             // the page was written
// The style folder's links that were left out (GBK names, "style" for the
// folder itself), and the style folder that is over the size limit.
std::string PageStyleLinksMessage(const std::vector<std::string>& links);
std::string PageStyleTooLargeMessage(std::uintmax_t limitBytes);

// The page's lines (each to be followed by CR LF) for the template text of
// template `templateNumber` and the rows numbered 1, 2, ... in order. Empty
// when the template holds no block.
std::vector<std::string> BuildPageLines(std::string_view templateText, int templateNumber,
                                        std::span<const ItemRow> rows, const PageSettings& settings,
                                        const Hosts& hosts);

// The chosen name with its extension replaced by ".html".
std::string PageFileName(std::string_view chosenName);

// The whole export for the first 15 of `rows` (the ticked rows in display
// order; more rows: notice holds the limit message): reads the template file,
// builds the lines, copies the template's "style" folder beside the page
// (replacing files, never following a symbolic link found there; a failed
// copy is not reported) and writes
// PageFileName(chosenName). Failures: NothingToExport, TemplateMissing,
// NoBlocks (nothing copied or written), FileError.
ExportOutcome ExportSinglePage(std::string_view dataDir, int templateNumber, std::span<const ItemRow> rows,
                               const PageSettings& settings, std::string_view chosenName, const Hosts& hosts);

}  // namespace quellix
