#pragma once

// Shared pieces of the export tests: a scratch folder per test, whole-file
// reading (support/ScratchFolder.h) and sample rows.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/fields/ItemFields.h"
#include "core/text/Gbk.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace quellix::testing {

namespace fs = std::filesystem;

// A row whose fixed cells name its number n; optional cells empty.
inline ItemRow MakeRow(int n) {
  const std::string id = std::to_string(n);
  ItemRow row;
  row.cells[ItemField::Title] = Gbk("商品") + id;
  row.cells[ItemField::PictureUrl] = "http://img.example/p" + id + ".jpg";
  row.cells[ItemField::Price] = id + ".50" + Gbk(" 元");
  row.cells[ItemField::SellerNick] = Gbk("卖家") + id;
  row.cells[ItemField::Commission] = "1." + id + Gbk(" 元");
  row.cells[ItemField::CommissionRate] = "5.00 %";
  row.cells[ItemField::PromotionCount] = id + Gbk(" 件");
  row.cells[ItemField::CommissionPaid] = "0.40" + Gbk(" 元");
  row.cells[ItemField::ItemUrl] = "http://item.example/item.htm?id=" + id;
  row.cells[ItemField::ShopUrl] = "http://shop" + id + ".example/";
  row.cells[ItemField::PromotionLink] = "http://s.example/t?pid=mm_1_2_3&id=" + id;
  return row;
}

inline std::vector<ItemRow> MakeRows(int count) {
  std::vector<ItemRow> rows;
  for (int i = 1; i <= count; ++i) rows.push_back(MakeRow(i));
  return rows;
}

// Splits at CR LF; the text after the last CR LF is the last element.
inline std::vector<std::string> SplitCrLf(const std::string& text) {
  // There is always at least one element: "a\r\nb\r\n" gives "a", "b" and an empty text, and an
  // empty input gives one empty text.
  std::vector<std::string> parts;
  std::size_t pos = 0;
  while (true) {
    const std::size_t end = text.find("\r\n", pos);
    if (end == std::string::npos) {
      parts.push_back(text.substr(pos));
      return parts;
    }
    parts.push_back(text.substr(pos, end - pos));
    pos = end + 2;
  }
}

// The hostile rows of tests/data/export/hostile: the file names (without
// ".row") and the row each one describes, built on MakeRow(1).
inline std::vector<std::string> HostileRowNames() {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(quellix::testing::TestDataDir() + "/export/hostile")) {
    if (entry.path().extension() == ".row") names.push_back(entry.path().stem().string());
  }
  // Tests pick a fixture by its position, so the order must be the same on every call and in every
  // process.
  std::sort(names.begin(), names.end());
  return names;
}

// Each line of a fixture is a field position, a tab and the value with backslash escapes. Fields
// without a line keep the text of MakeRow(1), and a later line for the same field replaces the
// earlier one.
inline ItemRow HostileRow(const std::string& name) {
  ItemRow row = MakeRow(1);
  std::istringstream lines(ReadAll(quellix::testing::TestDataDir() + "/export/hostile/" + name + ".row"));
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t tab = line.find('\t');
    // Lines without a tab are passed over. Only the first tab separates, so further tabs belong to
    // the value.
    if (tab == std::string::npos) continue;
    const std::size_t field = std::stoul(line.substr(0, tab));  // the field's position
    std::string value;
    for (std::size_t i = tab + 1; i < line.size(); ++i) {
      // A backslash that ends the line has nothing to escape and is kept as it is.
      if (line[i] != '\\' || i + 1 >= line.size()) {
        value += line[i];
        continue;
      }
      const char code = line[++i];
      if (code == 't') {
        value += '\t';
      } else if (code == 'r') {
        value += '\r';
      } else if (code == 'n') {
        value += '\n';
      } else if (code == 'x' && i + 2 < line.size()) {
        // Reads two hex digits, so \x41 gives the letter A, and then steps over them. With fewer
        // than two characters left, the branch below keeps the x as a plain letter.
        value += static_cast<char>(std::stoi(line.substr(i + 1, 2), nullptr, 16));
        i += 2;
      } else {
        // Any other character stands for itself, which is how a doubled backslash gives a single
        // one.
        value += code;
      }
    }
    // The escapes are resolved before the conversion, so a byte written as \x is part of the text
    // handed to Gbk and not a finished cell byte.
    row.cells[FieldAt(field)] = Gbk(value);
  }
  return row;
}

}  // namespace quellix::testing
