// The built-in poster layouts, layout files good and bad, and where user
// layouts are looked up.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/poster/PosterLayout.h"
#include "core/text/Gbk.h"
#include "support/ScratchFolder.h"
#include "support/TestPaths.h"

namespace quellix::poster {
namespace {

namespace fs = std::filesystem;

// Holds the folder "good", with one complete layout and its pictures, and "bad", with one file for
// each fault.
fs::path PosterData() {
  return fs::path(testing::TestDataDir()) / "poster";
}

// Binary mode keeps line ends and invalid bytes as they are stored, which the CRLF and not-UTF-8
// checks depend on. A file that cannot be opened reads as an empty text.
std::string FileText(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void WriteFile(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  // The temporary stream is closed at the end of this statement, so the text is on file before
  // anything reads it.
  std::ofstream(file, std::ios::binary) << text;
}

// A box may touch the edge: on a canvas 750 wide, x 700 with width 50 is inside, and width 51 is
// not.
bool Inside(const Box& box, const PosterLayout& layout) {
  return box.x >= 0 && box.y >= 0 && box.width > 0 && box.height > 0 && box.x + box.width <= layout.width &&
         box.y + box.height <= layout.height;
}

// Strict comparisons let boxes share an edge: one from x 0 to 100 and one that starts at x 100 do
// not overlap.
bool Overlap(const Box& a, const Box& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

int Count(const PosterLayout& layout, BoxKind kind) {
  return static_cast<int>(
      std::count_if(layout.boxes.begin(), layout.boxes.end(), [kind](const Box& b) { return b.kind == kind; }));
}

TEST(BuiltInLayouts, HaveTheirSizesAndEveryBoxInsideTheCanvas) {
  struct Size {
    const char* name;
    int width;
    int height;
    bool sharePassword;
  };
  // The order counts as well, because layouts are matched to these entries by index.
  const Size sizes[] = {{"tall", 750, 1334, true}, {"square", 1080, 1080, true}, {"wide", 1200, 628, true}};
  // Ends the test on a different count, before the loop could index past the end of the layouts.
  ASSERT_EQ(BuiltInLayouts().size(), std::size(sizes));
  for (std::size_t i = 0; i < std::size(sizes); ++i) {
    const PosterLayout& layout = BuiltInLayouts()[i];
    SCOPED_TRACE(layout.name);
    EXPECT_EQ(layout.name, sizes[i].name);
    EXPECT_EQ(layout.width, sizes[i].width);
    EXPECT_EQ(layout.height, sizes[i].height);
    for (const Box& box : layout.boxes) EXPECT_TRUE(Inside(box, layout)) << static_cast<int>(box.kind);
    // No box lies on another, where it would hide part of it.
    for (std::size_t a = 0; a < layout.boxes.size(); ++a) {
      // Starting at a + 1 checks each pair once and never a box against itself.
      for (std::size_t b = a + 1; b < layout.boxes.size(); ++b) {
        EXPECT_FALSE(Overlap(layout.boxes[a], layout.boxes[b])) << a << " " << b;
      }
    }
    for (BoxKind kind :
         {BoxKind::Picture, BoxKind::Title, BoxKind::Price, BoxKind::FinalPrice, BoxKind::Coupon, BoxKind::Qr}) {
      EXPECT_EQ(Count(layout, kind), 1) << static_cast<int>(kind);
    }
    EXPECT_EQ(Count(layout, BoxKind::SharePassword), sizes[i].sharePassword ? 1 : 0);
    const auto title =
        std::find_if(layout.boxes.begin(), layout.boxes.end(), [](const Box& b) { return b.kind == BoxKind::Title; });
    // A title gets two or three lines in each built-in layout.
    EXPECT_GE(title->lines, 2);
    EXPECT_LE(title->lines, 3);
    EXPECT_TRUE(std::any_of(layout.boxes.begin(), layout.boxes.end(),
                            [](const Box& b) { return b.kind == BoxKind::Text && b.text == "长按识别二维码"; }));
  }
}

TEST(LayoutFile, GoodFileGivesEveryBoxWithItsSettings) {
  const fs::path folder = PosterData() / "good";
  LayoutError error;
  // The folder is where picture names in the text are looked up; the text itself is passed in
  // already read.
  const auto layout = ParseLayout(FileText(folder / "layout.txt"), "good", folder, &error);
  ASSERT_TRUE(layout) << error.line << " " << Utf8FromGbk(error.message);
  EXPECT_EQ(layout->name, "good");
  EXPECT_EQ(layout->width, 800);
  EXPECT_EQ(layout->height, 1200);
  EXPECT_EQ(layout->backgroundPicture, folder / "paper.png");
  ASSERT_EQ(layout->boxes.size(), 9u);

  // Boxes keep the order of the file, so the checks below go by index.
  const Box& title = layout->boxes[1];
  EXPECT_EQ(title.kind, BoxKind::Title);
  // A box remembers the line it was read from, counted from 1.
  EXPECT_EQ(title.line, 6);
  // Four numbers compared as one vector, so a failure prints the whole rectangle. The extra
  // parentheses keep the commas in the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<int>{title.x, title.y, title.width, title.height}), (std::vector<int>{30, 820, 740, 120}));
  EXPECT_EQ(title.fontSize, 34);
  EXPECT_EQ(title.colour, (Colour{0x22, 0x22, 0x22, 255}));
  EXPECT_TRUE(title.bold);
  EXPECT_EQ(title.lines, 3);
  EXPECT_EQ(title.align, Box::Align::Left);

  EXPECT_EQ(layout->boxes[2].kind, BoxKind::FinalPrice);
  // The fourth number is the opacity: 0xcc is 204 of 255, so a colour in the file can be partly
  // transparent.
  EXPECT_EQ(layout->boxes[2].colour, (Colour{0xe6, 0x21, 0x29, 0xcc}));
  EXPECT_EQ(layout->boxes[3].colour, (Colour{0x88, 0x88, 0x88, 255}));  // "color" as well as "colour"
  EXPECT_FALSE(layout->boxes[3].bold);
  EXPECT_EQ(layout->boxes[4].kind, BoxKind::Coupon);
  EXPECT_EQ(layout->boxes[4].fill, (Colour{0xe6, 0x21, 0x29, 255}));
  EXPECT_EQ(layout->boxes[4].align, Box::Align::Centre);
  EXPECT_EQ(layout->boxes[5].kind, BoxKind::SharePassword);
  EXPECT_EQ(layout->boxes[5].align, Box::Align::Right);
  EXPECT_EQ(layout->boxes[6].kind, BoxKind::Qr);
  EXPECT_EQ(layout->boxes[6].fill, (Colour{0, 0, 0, 0}));  // no fill unless one is given
  EXPECT_EQ(layout->boxes[7].kind, BoxKind::Text);
  // The space is part of the text and must not end it.
  EXPECT_EQ(layout->boxes[7].text, "长按 识别二维码");
  EXPECT_EQ(layout->boxes[7].align, Box::Align::Centre);
  EXPECT_EQ(layout->boxes[8].kind, BoxKind::Logo);
  EXPECT_EQ(layout->boxes[8].file, folder / "logo.png");

  // The same file with CRLF line ends and a byte-order mark reads the same.
  std::string crlf = "\xEF\xBB\xBF";
  // Puts a '\r' before each '\n', after the three bytes of the mark that crlf starts with.
  for (char c : FileText(folder / "layout.txt")) {
    if (c == '\n') crlf += '\r';
    crlf += c;
  }
  const auto again = ParseLayout(crlf, "good", folder, &error);
  ASSERT_TRUE(again) << error.line << " " << Utf8FromGbk(error.message);
  EXPECT_EQ(again->boxes.size(), layout->boxes.size());
  // A '\r' taken into a text would make the two differ.
  EXPECT_EQ(again->boxes[7].text, layout->boxes[7].text);
}

TEST(LayoutFile, EveryFaultNamesItsLine) {
  struct Case {
    const char* file;
    int line;
    const char* message;  // part of the message
  };
  const Case cases[] = {
      {"unknown-key.txt", 3, "layout.txt 第 3 行：不认识的设置“sizes”"},
      {"unknown-kind.txt", 2, "不认识“banner”"},
      {"bad-number.txt", 2, "“75O”不是整数"},
      {"bad-colour.txt", 4, "“#12345g”不是颜色"},
      {"canvas-too-small.txt", 1, "画布每边须在 100 到 4000 像素之间"},
      {"canvas-too-large.txt", 1, "画布每边须在 100 到 4000 像素之间"},
      {"box-leaves-canvas.txt", 3, "框超出了画布（750×1334）"},
      {"missing-logo.txt", 3, "版式文件夹里没有图片“nologo.png”"},
      {"missing-background.txt", 2, "版式文件夹里没有图片“paper.jpg”"},
      {"logo-outside-folder.txt", 3, "要写成版式文件夹里的文件名"},
      {"logo-without-file.txt", 3, "logo 框要写 file="},
      {"text-without-words.txt", 3, "text 框要写 text="},
      {"box-of-no-width.txt", 3, "框的宽和高须大于 0"},
      {"unknown-weight.txt", 3, "weight 只能是 normal 或 bold"},
      {"unknown-alignment.txt", 3, "align 只能是 left、centre 或 right"},
      {"font-size-out-of-range.txt", 4, "size 须在 6 到 400 之间"},
      {"unclosed-quote.txt", 3, "引号没有配对"},
      {"not-utf8.txt", 2, "不是 UTF-8"},
      {"no-qr-box.txt", 0, "没有二维码框"},
      {"no-canvas.txt", 0, "没有画布"},
  };
  // The pictures the files name are looked up in the good layout's folder.
  const fs::path folder = PosterData() / "good";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Fresh for each case, so a line or message from the case before cannot satisfy the checks.
    LayoutError error;
    EXPECT_FALSE(ParseLayout(FileText(PosterData() / "bad" / c.file), "bad", folder, &error));
    EXPECT_EQ(error.line, c.line);
    // Messages are GBK, so the expected part is converted before the search, and the message is
    // converted back for printing.
    EXPECT_NE(error.message.find(Gbk(c.message)), std::string::npos) << Utf8FromGbk(error.message);
  }
}

// Keeps the help page and the parser in step: the example printed there must be a layout that
// loads, with no box on another. A change to the layout format therefore needs the manual changed
// with it.
TEST(LayoutFile, ManualsExampleReads) {
  const std::string manual = FileText(fs::path(testing::SourceDir()) / "data/help/index.html");
  const auto section = manual.find("id=\"poster-layouts\"");
  ASSERT_NE(section, std::string::npos);
  // Needs no check of its own: if "<pre>" is not found, the search for "</pre>" starts at npos and
  // finds nothing either, which the assertion on end catches.
  const auto start = manual.find("<pre>", section);
  const auto end = manual.find("</pre>", start);
  ASSERT_NE(end, std::string::npos);
  // 5 is the length of "<pre>". The text is taken as it stands, without decoding HTML entities, so
  // the example has to do without them.
  const std::string example = manual.substr(start + 5, end - start - 5);
  LayoutError error;
  const auto layout = ParseLayout(example, "shop", PosterData() / "good", &error);
  ASSERT_TRUE(layout) << error.line << " " << Utf8FromGbk(error.message);
  EXPECT_EQ(layout->boxes.size(), 8u);
  for (std::size_t a = 0; a < layout->boxes.size(); ++a) {
    for (std::size_t b = a + 1; b < layout->boxes.size(); ++b) {
      EXPECT_FALSE(Overlap(layout->boxes[a], layout->boxes[b])) << a << " " << b;
    }
  }
}

TEST(LayoutFile, FileOver64KiBIsRefusedWhole) {
  // These two lines have the form of a complete small layout and the padding is all comments,
  // which leaves the size as the one thing to refuse.
  std::string text = "canvas 750 1334\nqr 10 10 200 200\n";
  while (text.size() <= std::size_t{64} * 1024) text += "# a comment line to make the file long\n";
  LayoutError error;
  EXPECT_FALSE(ParseLayout(text, "long", PosterData() / "good", &error));
  EXPECT_EQ(error.line, 0);
  EXPECT_NE(error.message.find(Gbk("超过 64 KiB")), std::string::npos) << Utf8FromGbk(error.message);
}

// The two "shop" layouts differ in width, 400 in the data folder and 500 beside the configuration,
// so the width tells which one was loaded.
TEST(LayoutFolders, BesideConfigWinsAndBuiltInNamesCannotBeTaken) {
  const fs::path scratch = testing::MakeScratchFolder("poster-layouts");
  const fs::path data = scratch / "data";
  const fs::path config = scratch / "config";
  const std::string good = FileText(PosterData() / "good" / "layout.txt");
  const std::string small = "canvas 400 400\nqr 10 10 200 200\n";
  WriteFile(data / "template/poster/shop/layout.txt", small);
  WriteFile(data / "template/poster/tall/layout.txt", small);  // a built-in name: not a user layout
  WriteFile(data / "template/poster/empty/readme.txt", "no layout here");
  WriteFile(config / "template/poster/shop/layout.txt", "canvas 500 500\nqr 10 10 200 200\n");
  WriteFile(config / "template/poster/bad/layout.txt", "canvas 5 5\n");
  // Joining with "" ends the path with a separator.
  const std::string dataDir = (data / "").string();
  // No such file is written; the path serves to find the folder beside it.
  const std::string configFile = (config / "config.ini").string();

  // Built-in names come first in their own order, then the user's, sorted. "shop" is listed once
  // although both folders have it, "bad" is listed although it does not parse, and "empty" is left
  // out because it has no layout.txt.
  EXPECT_EQ(LayoutNames(dataDir, configFile), (std::vector<std::string>{"tall", "square", "wide", "bad", "shop"}));

  LayoutError error;
  const auto shop = LoadLayout("shop", dataDir, configFile, &error);
  ASSERT_TRUE(shop) << Utf8FromGbk(error.message);
  EXPECT_EQ(shop->width, 500);  // the one beside config.ini
  const auto tall = LoadLayout("tall", dataDir, configFile, &error);
  ASSERT_TRUE(tall);
  // 750 is the built-in width; the file stored under this name would give 400.
  EXPECT_EQ(tall->width, 750);
  EXPECT_FALSE(LoadLayout("bad", dataDir, configFile, &error));
  EXPECT_EQ(error.line, 1);
  // A path in place of a name gets the same answer as an unknown name, even though a layout exists
  // in that data folder.
  for (const char* name : {"none", "../data/template/poster/shop", "empty"}) {
    SCOPED_TRACE(name);
    error = {};
    EXPECT_FALSE(LoadLayout(name, dataDir, configFile, &error));
    EXPECT_NE(error.message.find(Gbk("没有叫")), std::string::npos) << Utf8FromGbk(error.message);
  }
  fs::remove_all(scratch);
}

}  // namespace
}  // namespace quellix::poster
