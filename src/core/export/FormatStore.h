#pragma once

// The export formats the user chooses from, in two ordered lists, and the
// number of files an ordinary export is split over. Kept in config.ini,
// section "SetSave".
//
// Ordinary formats: entries 0-2 are the built-in XML, CSV and JSON formats
// (always present, never stored, never changed; their templates are samples
// to look at), entries 3 and on are the user's custom formats, filled in
// Plain mode. Picture-text codes: every entry is stored; the first three
// (the default codes on first start) can be edited but not removed.
//
// All texts are GBK.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/export/ExportRows.h"
#include "core/export/SubstituteFields.h"

namespace quellix {

class ProfileFile;

struct ExportFormat {
  std::string name;  // for an ordinary format also the file extension
  std::string description;
  std::string templateText;  // may hold CR LF line breaks

  bool operator==(const ExportFormat&) const = default;
};

inline constexpr std::string_view kSetSaveSection = "SetSave";
inline constexpr std::size_t kBuiltInFormatCount = 3;  // XML, CSV, JSON
inline constexpr std::size_t kFixedCodeCount = 3;      // picture-text codes that cannot be removed
inline constexpr int kMaxFileCount = 100;              // the format manager's upper bound
inline constexpr int kMaxStoredFormats = 1000;         // entries read from one list at most

// XML, CSV and JSON with their descriptions and sample templates.
const std::vector<ExportFormat>& BuiltInOrdinaryFormats();
// 默认代码1, 默认代码2, 默认代码3: single-line HTML snippets. Their links go
// to the item's and the shop's promotion links only; their pictures are the
// item's own and the inline buttons below.
const std::vector<ExportFormat>& DefaultPictureTextCodes();
// The templates of the three default codes of earlier versions (GBK), three
// a version, oldest first: entry i was the default of code i % 3 (those of
// 2.0, then those of 3.x, before codes 1 and 2 showed coupons). Load replaces
// a stored code 0-2 that still equals one of its former defaults by the
// present one; codes the user changed stay as written.
const std::vector<std::string>& FormerDefaultCodes();

// What stands for a line break in stored ordinary templates. It starts with
// a byte below 0x40, so it can never begin inside a GBK character.
inline constexpr std::string_view kOrdinaryLineBreakMarker = "#CRLF#";
// The web address that versions up to 2.0 wrote instead; still read as a line break.
inline constexpr std::string_view kFormerOrdinaryLineBreakMarker = "http://www.quellix.org/crlf";
// What stands for a line break in stored picture-text templates.
inline constexpr std::string_view kCodeLineBreakMarker = "#13#10";

// The buttons of the default picture-text codes, written into them as inline
// "data:" pictures, so a snippet shows them offline and loads nothing from
// any site: "立即购买" (to the item) and "进入店铺" (to the shop).
const std::string& BuyItemPicture();
const std::string& VisitShopPicture();

// Every line break (CR LF, and a lone CR or LF, which a value line could not
// hold) becomes the marker.
std::string EncodeLineBreaks(std::string_view text, std::string_view marker);
// Every occurrence of the marker becomes CR LF.
std::string DecodeLineBreaks(std::string_view text, std::string_view marker);

class FormatStore {
 public:
  // The state without a configuration: the built-ins, the three default
  // codes and a file count of 1.
  FormatStore();

  const std::vector<ExportFormat>& OrdinaryFormats() const { return ordinary_; }
  const std::vector<ExportFormat>& PictureTextCodes() const { return codes_; }

  // Custom ordinary formats. Replace and Remove refuse the built-ins
  // (positions 0-2) and positions past the end, returning false.
  void AddOrdinaryFormat(ExportFormat format);
  bool ReplaceOrdinaryFormat(std::size_t position, ExportFormat format);
  bool RemoveOrdinaryFormat(std::size_t position);
  static bool IsBuiltInFormat(std::size_t position) { return position < kBuiltInFormatCount; }

  // Picture-text codes: every position can be replaced, positions 0-2 not removed.
  void AddPictureTextCode(ExportFormat code);
  bool ReplacePictureTextCode(std::size_t position, ExportFormat code);
  bool RemovePictureTextCode(std::size_t position);
  static bool IsFixedCode(std::size_t position) { return position < kFixedCodeCount; }

  // First entry with exactly this name.
  std::optional<std::size_t> FindOrdinaryFormat(std::string_view name) const;
  std::optional<std::size_t> FindPictureTextCode(std::string_view name) const;

  // At least 1.
  int FileCount() const { return fileCount_; }
  void SetFileCount(int count) { fileCount_ = count < 1 ? 1 : count; }

  // Which rows the ordinary export writes when ticks leave rows out (`rows`).
  ExportRows Rows() const { return rows_; }
  void SetRows(ExportRows rows) { rows_ = rows; }
  // Whether pages and picture-text codes put the old stand-ins into empty
  // cells (`fallbacks`): on for a file of an earlier version that has the
  // section but not the key, off for a new one.
  bool Fallbacks() const { return fallbacks_; }
  void SetFallbacks(bool on) { fallbacks_ = on; }

  // Reads section "SetSave"; missing keys give the defaults. Replaces both
  // lists (the built-ins stay first) and the file count.
  void Load(const ProfileFile& profile);
  // Writes section "SetSave". Keys of entries beyond the new counts stay.
  void Save(ProfileFile& profile) const;

 private:
  std::vector<ExportFormat> ordinary_;
  std::vector<ExportFormat> codes_;
  int fileCount_ = 1;
  ExportRows rows_ = ExportRows::Ask;
  bool fallbacks_ = false;
};

// What stands in for empty cells in pages and picture-text codes under the
// store's `fallbacks`.
inline EmptyCells EmptyCellsOf(const FormatStore& store) {
  return store.Fallbacks() ? EmptyCells::Fallbacks : EmptyCells::FactsOnly;
}

}  // namespace quellix
