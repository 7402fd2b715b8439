// Posters of every built-in layout for a table of contents: the QR code
// reads back as the link, the title stays inside its box, a link too long
// for a QR code makes no poster, and the same input draws the same pixels.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QString>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "core/poster/PosterLayout.h"
#include "core/text/Gbk.h"
#include "render/PosterRenderer.h"
#include "render/RenderApplication.h"
#include "support/QrCodes.h"
#include "support/RenderEnvironment.h"
#include "support/TestPaths.h"

namespace quellix::render {
namespace {

using poster::BoxKind;
using poster::PosterContent;
using poster::PosterLayout;

// An item picture of 800×800 with shapes, the same in every run.
QImage ItemPicture() {
  QImage picture(800, 800, QImage::Format_RGB32);
  picture.fill(QColor(250, 214, 165));
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing, true);
  painter.setBrush(QColor(214, 69, 65));
  // Without a pen the shapes get no outline, so only the two brush colours and the background are
  // used, mixed at the smoothed edge.
  painter.setPen(Qt::NoPen);
  // With its radius of 260 the circle runs from 140 to 660 across and from 160 to 680 down, inside
  // the 800 pixels.
  painter.drawEllipse(QPoint(400, 420), 260, 260);
  painter.setBrush(QColor(60, 120, 200));
  painter.drawRect(120, 80, 180, 120);
  return picture;
}

// Gives a link of exactly this many bytes, the same each time. The fixed start has 42 bytes:
// Link(1000) adds 958 from the repeating row of 18 characters, while Link(40) adds none and is cut
// by resize to end in "edetail?".
std::string Link(std::size_t bytes) {
  std::string link = "https://uland.taobao.com/coupon/edetail?e=";
  for (std::size_t i = 0; link.size() < bytes; ++i) link.push_back("AbC1dE2fG3hI4jK5-_"[i % 18]);
  link.resize(bytes);
  return link;
}

// One row of the table: what is drawn and which notes the poster must have. The name also goes
// into the screenshot's file name, so it has to be unique and fit for one.
struct Case {
  const char* name;
  PosterContent content;
  // When false, the test hands DrawPoster a null image and expects the note about the missing
  // picture.
  bool picture = true;
  bool cut = false;      // the title is cut with "…"
  bool dropped = false;  // characters no font has are left out
};

// The notes are GBK, so the UTF-8 words from the source are converted before the search.
bool HasNote(const DrawnPoster& drawn, const char* words) {
  return std::any_of(drawn.notes.begin(), drawn.notes.end(),
                     [words](const std::string& note) { return note.find(Gbk(words)) != std::string::npos; });
}

// The content the other cases start from, with the coupon, the final price and the password all
// set. Each case clears or replaces only what it is about.
PosterContent WithCoupon() {
  PosterContent c;
  c.itemId = "652332245510";
  c.title = "南极人纯棉四件套 全棉床单被套 1.8m床上用品 简约北欧风 春夏季被罩";
  c.price = "39.00";
  c.finalPrice = "34.00";
  c.couponAmount = "5";
  c.couponText = "满39元减5元";
  c.link = "https://s.click.taobao.com/t?e=m%3D2%26s%3DAbCdEf";
  c.tpwd = "￥AbCd1234XyZ￥";
  return c;
}

// The order matters: the test that draws in another process takes the row with index 3, the emoji
// title. A row put in before it would quietly change what that test compares, so add new ones at
// the end.
std::vector<Case> Cases() {
  std::vector<Case> cases;
  cases.push_back({"coupon_and_password", WithCoupon()});
  PosterContent plain = WithCoupon();
  plain.finalPrice.clear();
  plain.couponAmount.clear();
  plain.couponText.clear();
  plain.tpwd.clear();
  cases.push_back({"no_coupon_no_password", plain});
  PosterContent longTitle = WithCoupon();
  longTitle.title.clear();
  for (int i = 0; i < 50; ++i) longTitle.title += "超长标题测试一二三四五";  // 500 characters
  cases.push_back({"title_of_500_characters", longTitle, true, true});
  PosterContent emoji = WithCoupon();
  // U+10FFFD is a private use code point, for which Unicode defines no character. The row expects
  // a note about characters left out, but no cut title.
  emoji.title = "🔥爆款🔥 限时抢购 👍 古埃及 \U00013000\U00013001 文字 \U0010FFFD 与 ✨ 夏日 T恤";
  cases.push_back({"emoji_and_unknown_characters", emoji, true, false, true});
  PosterContent link40 = WithCoupon();
  link40.link = Link(40);
  cases.push_back({"link_of_40_bytes", link40});
  PosterContent link1000 = WithCoupon();
  link1000.link = Link(1000);
  cases.push_back({"link_of_1000_bytes", link1000});
  cases.push_back({"no_picture", WithCoupon(), false});
  // No title, price or picture: the boxes for them have nothing to show, and the poster must still
  // be made.
  PosterContent empty;
  empty.itemId = "1";
  empty.link = Link(40);
  cases.push_back({"nothing_but_the_link", empty, false});
  return cases;
}

// The layout must have a box of this kind, as the search result is used without a check. The first
// match is returned as a reference into the layout, which has to outlive it.
const poster::Box& BoxOf(const PosterLayout& layout, BoxKind kind) {
  return *std::find_if(layout.boxes.begin(), layout.boxes.end(),
                       [kind](const poster::Box& b) { return b.kind == kind; });
}

QRect RectOf(const poster::Box& box) {
  return QRect(box.x, box.y, box.width, box.height);
}

// Where two pictures of one size differ; empty when they do not.
QRect Difference(const QImage& a, const QImage& b) {
  // Starts as a null rectangle, which a union ignores, and grows to enclose each differing pixel.
  // Differences at (3,4) and (10,6) give the rectangle at 3,4 of size 8×3.
  QRect where;
  for (int y = 0; y < a.height(); ++y) {
    // The rows are read as 32-bit pixels and a's size is used for both pictures, so both need a
    // 32-bit format and equal sizes.
    const auto* left = reinterpret_cast<const QRgb*>(a.constScanLine(y));
    const auto* right = reinterpret_cast<const QRgb*>(b.constScanLine(y));
    for (int x = 0; x < a.width(); ++x) {
      if (left[x] != right[x]) where |= QRect(x, y, 1, 1);
    }
  }
  return where;
}

// Does nothing unless the environment names a folder. The result of saving is not checked, so a
// failed screenshot does not fail a test.
void KeepScreenshot(const QImage& image, const std::string& name) {
  const QString folder = qEnvironmentVariable("QUELLIX_SCREENSHOT_DIR");
  if (folder.isEmpty()) return;
  QDir().mkpath(folder);
  image.save(folder + QStringLiteral("/poster-") + QString::fromStdString(name) + QStringLiteral(".png"));
}

TEST(PosterRenderer, EveryLayoutShowsItsLinkAndKeepsTheTitleInItsBox) {
  const QImage picture = ItemPicture();
  for (const PosterLayout& layout : poster::BuiltInLayouts()) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(layout.name + " " + c.name);
      const DrawnPoster drawn = DrawPoster(layout, c.content, c.picture ? picture : QImage());
      // Stops the test here, since nothing below means anything without an image. The error is GBK
      // and is converted for printing.
      ASSERT_FALSE(drawn.image.isNull()) << Utf8FromGbk(drawn.error);
      EXPECT_TRUE(drawn.error.empty());
      EXPECT_EQ(drawn.image.size(), QSize(layout.width, layout.height));
      EXPECT_EQ(testing::ReadQrCodes(drawn.image), std::vector<std::string>{c.content.link});

      const QRect titleBox = RectOf(BoxOf(layout, BoxKind::Title));
      if (c.content.title.empty()) {
        // Without a title there is no ink to report, so the rectangle must be null, not merely
        // somewhere in the box.
        EXPECT_TRUE(drawn.titleInk.isNull());
      } else {
        EXPECT_FALSE(drawn.titleInk.isEmpty());
        EXPECT_TRUE(titleBox.contains(drawn.titleInk)) << drawn.titleInk.x() << "," << drawn.titleInk.y() << " "
                                                       << drawn.titleInk.width() << "x" << drawn.titleInk.height();
        // Independently of titleInk: what the title changes lies in its box.
        PosterContent untitled = c.content;
        untitled.title.clear();
        // The second poster differs only in its missing title. This holds because DrawPoster gives
        // the same pixels for the same input, which the tests below check.
        const DrawnPoster without = DrawPoster(layout, untitled, c.picture ? picture : QImage());
        const QRect changed = Difference(drawn.image, without.image);
        // QRect::contains is false for a null rectangle, so this also fails when the title changed
        // no pixel at all.
        EXPECT_TRUE(titleBox.contains(changed))
            << changed.x() << "," << changed.y() << " " << changed.width() << "x" << changed.height();
      }
      // Each note is compared with its flag in both directions: it must be there when expected and
      // absent otherwise.
      EXPECT_EQ(HasNote(drawn, "没有商品图片"), !c.picture);
      EXPECT_EQ(HasNote(drawn, "截短"), c.cut);
      EXPECT_EQ(HasNote(drawn, "没有字体能画"), c.dropped);
      KeepScreenshot(drawn.image, layout.name + "-" + c.name);
    }
  }
}

TEST(PosterRenderer, UserLayoutDrawsItsBackgroundPictureLogoAndFixedText) {
  const std::filesystem::path folder = std::filesystem::path(testing::TestDataDir()) / "poster" / "good";
  // Opened as binary, so the parser gets the file's bytes with the line ends as they are.
  std::ifstream in(folder / "layout.txt", std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  poster::LayoutError error;
  // The folder goes in with the text because the layout names picture files that lie beside it.
  const auto layout = poster::ParseLayout(text, "good", folder, &error);
  ASSERT_TRUE(layout) << Utf8FromGbk(error.message);
  PosterContent content = WithCoupon();
  const DrawnPoster drawn = DrawPoster(*layout, content, ItemPicture());
  ASSERT_FALSE(drawn.image.isNull()) << Utf8FromGbk(drawn.error);
  // With complete content and an item picture there is nothing to note, so a note here would point
  // to the layout or its pictures.
  EXPECT_TRUE(drawn.notes.empty());
  EXPECT_EQ(testing::ReadQrCodes(drawn.image), std::vector<std::string>{content.link});
  // paper.png (#fff5f0) covers the canvas where no box is; logo.png
  // (#e62129, 40×20) is scaled to 120×60 in its box at 20,20.
  EXPECT_EQ(drawn.image.pixelColor(790, 1190), QColor(0xff, 0xf5, 0xf0));
  // This is the middle of the logo, 20 + 120/2 across and 20 + 60/2 down, away from edges where
  // scaling may mix colours.
  EXPECT_EQ(drawn.image.pixelColor(80, 50), QColor(0xe6, 0x21, 0x29));
  // The fixed text's grey is drawn in its box.
  const QRect fixed(540, 1140, 230, 40);
  // Smoothed letters have the exact grey only where they cover a whole pixel, so a single match is
  // enough.
  bool grey = false;
  // QRect's bottom and right are the last row and column inside it, here 1179 and 769, hence the
  // <= in both loops.
  for (int y = fixed.top(); y <= fixed.bottom(); ++y) {
    for (int x = fixed.left(); x <= fixed.right(); ++x)
      grey = grey || drawn.image.pixelColor(x, y) == QColor(0x99, 0x99, 0x99);
  }
  EXPECT_TRUE(grey);
  EXPECT_TRUE(QRect(30, 820, 740, 120).contains(drawn.titleInk));
  KeepScreenshot(drawn.image, "user-layout");
}

TEST(PosterRenderer, LinkTooLongForAQrCodeMakesNoPoster) {
  PosterContent content = WithCoupon();
  // The largest QR code holds 2953 bytes in byte mode, at its lowest error correction, so 3000
  // cannot fit whatever the layout.
  content.link = Link(3000);
  for (const PosterLayout& layout : poster::BuiltInLayouts()) {
    SCOPED_TRACE(layout.name);
    const DrawnPoster drawn = DrawPoster(layout, content, ItemPicture());
    EXPECT_TRUE(drawn.image.isNull());
    EXPECT_NE(drawn.error.find(Gbk("二维码装不下")), std::string::npos) << Utf8FromGbk(drawn.error);
  }
}

TEST(PosterRenderer, QrBoxTooSmallForTheLinkMakesNoPoster) {
  poster::LayoutError error;
  const auto layout = poster::ParseLayout("canvas 400 400\nqr 10 10 40 40\n", "tiny", {}, &error);
  ASSERT_TRUE(layout) << Utf8FromGbk(error.message);
  PosterContent content = WithCoupon();
  // A link of 300 bytes fits into a QR code, but one of at least 61 modules a side, so the box of
  // 40 pixels has less than a pixel for each. The error must therefore name the drawing, not the
  // length of the link.
  content.link = Link(300);
  const DrawnPoster drawn = DrawPoster(*layout, content, ItemPicture());
  EXPECT_TRUE(drawn.image.isNull());
  EXPECT_NE(drawn.error.find(Gbk("画不下")), std::string::npos) << Utf8FromGbk(drawn.error);
}

TEST(PosterRenderer, SameContentDrawsTheSamePixels) {
  for (const PosterLayout& layout : poster::BuiltInLayouts()) {
    for (const Case& c : Cases()) {
      SCOPED_TRACE(layout.name + " " + c.name);
      const QImage picture = c.picture ? ItemPicture() : QImage();
      // Two drawings in a row in one process: the second finds whatever the first left in the font
      // caches and must not differ by a pixel.
      const DrawnPoster first = DrawPoster(layout, c.content, picture);
      const DrawnPoster second = DrawPoster(layout, c.content, picture);
      EXPECT_TRUE(first.image == second.image);
      EXPECT_EQ(first.titleInk, second.titleInk);
    }
  }
}

// The child of the test below: draws the layouts in the other order, as
// the first thing of its process, and writes them as PNG files into the
// folder the environment names.
void WriteFreshPosters(const QString& folder) {
  const auto& layouts = poster::BuiltInLayouts();
  for (auto layout = layouts.rbegin(); layout != layouts.rend(); ++layout) {
    // The parent draws the same row for its comparison; the two indexes have to be changed
    // together.
    const QImage image = DrawPoster(*layout, Cases()[3].content, ItemPicture()).image;
    // A failed assertion in this helper only leaves the helper, but it marks the child's test as
    // failed, and the parent sees that in the exit code.
    ASSERT_TRUE(
        image.save(folder + QStringLiteral("/") + QString::fromStdString(layout->name) + QStringLiteral(".png")));
  }
}

TEST(PosterRenderer, AnotherProcessDrawsTheSamePixels) {
  // The test starts its own program again, and this variable tells the two roles apart. Without
  // the early return the child would start a child of its own, and so on.
  const QString childFolder = qEnvironmentVariable("QUELLIX_FRESH_POSTERS");
  if (!childFolder.isEmpty()) {
    WriteFreshPosters(childFolder);
    return;
  }
  // This process has drawn posters of every kind before; the child draws
  // with nothing in its font and glyph caches.
  for (const PosterLayout& layout : poster::BuiltInLayouts()) {
    // The images are thrown away; only what drawing leaves in this process's caches counts.
    for (const Case& c : Cases()) DrawPoster(layout, c.content, ItemPicture());
  }
  // The process id in the name keeps test runs going on at the same time out of each other's
  // folder.
  const QDir folder(
      QDir::temp().filePath(QStringLiteral("quellix-fresh-posters-%1").arg(QCoreApplication::applicationPid())));
  ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUELLIX_FRESH_POSTERS"), folder.path());
  child.setProcessEnvironment(environment);
  // The filter names this very test, so it must be changed along with the test's name; otherwise
  // the child would run no test and write no posters.
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=PosterRenderer.AnotherProcessDrawsTheSamePixels")});
  // Also false when the child could not be started, so a wrong program path fails here and not at
  // the missing files.
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
  for (const PosterLayout& layout : poster::BuiltInLayouts()) {
    SCOPED_TRACE(layout.name);
    const QImage fresh(folder.filePath(QString::fromStdString(layout.name) + QStringLiteral(".png")));
    const QImage here = DrawPoster(layout, Cases()[3].content, ItemPicture()).image;
    ASSERT_FALSE(fresh.isNull());
    // The PNG reader may choose another pixel format than DrawPoster, and images of different
    // formats do not compare equal, hence the conversion.
    EXPECT_TRUE(fresh.convertToFormat(here.format()) == here);
  }
  // Reached only when no assertion above ended the test, so after such a failure the child's
  // posters stay for a look.
  QDir(folder).removeRecursively();
}

// Where the CJK fonts the posters name are not installed (a Windows without
// them, say), the Chinese comes from the fonts the system falls back to: the
// child sees DejaVu Sans (named, no Chinese) and Droid Sans Fallback (not
// named), and leaves nothing out.
TEST(PosterRenderer, TextComesFromTheSystemsOtherFontsWhenTheNamedOnesAreMissing) {
  // The child's part. It has to be a process of its own, because the font configuration is read
  // when the fonts are first set up, and this process has done that already.
  if (qEnvironmentVariableIsSet("QUELLIX_ONLY_UNNAMED_FONT")) {
    const DrawnPoster drawn = DrawPoster(poster::BuiltInLayouts().front(), WithCoupon(), ItemPicture());
    ASSERT_FALSE(drawn.image.isNull()) << drawn.error;
    // The title has Chinese that DejaVu Sans lacks, so the absence of this note shows that the
    // other font was found for it.
    EXPECT_FALSE(HasNote(drawn, "没有字体能画"));
    EXPECT_TRUE(drawn.titleInk.isValid()) << "the title is drawn";
    return;
  }
  const std::filesystem::path fonts = "/usr/share/fonts/truetype";
  // Both font files are needed: without them the child would have other fonts than the test
  // describes, so it is skipped, not failed.
  if (!std::filesystem::exists(fonts / "droid/DroidSansFallbackFull.ttf") ||
      !std::filesystem::exists(fonts / "dejavu/DejaVuSans.ttf")) {
    GTEST_SKIP() << "needs fonts-droid-fallback and fonts-dejavu-core";
  }
  const QDir folder(
      QDir::temp().filePath(QStringLiteral("quellix-unnamed-font-%1").arg(QCoreApplication::applicationPid())));
  ASSERT_TRUE(folder.mkpath(QStringLiteral(".")));
  const std::string config = folder.filePath(QStringLiteral("fonts.conf")).toStdString();
  // The configuration lists just the two font folders and a cache of its own inside the scratch
  // folder. The stream is a temporary, closed at the end of the statement, so the file is complete
  // before the child starts.
  std::ofstream(config) << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig><dir>"
                        << (fonts / "droid").string() << "</dir><dir>" << (fonts / "dejavu").string()
                        << "</dir><cachedir>" << folder.filePath(QStringLiteral("cache")).toStdString()
                        << "</cachedir></fontconfig>\n";
  QProcess child;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("QUELLIX_ONLY_UNNAMED_FONT"), QStringLiteral("1"));
  // Fontconfig reads the file named here in place of the system's configuration, which hides the
  // other installed fonts from the child.
  environment.insert(QStringLiteral("FONTCONFIG_FILE"), QString::fromStdString(config));
  child.setProcessEnvironment(environment);
  child.start(
      QCoreApplication::applicationFilePath(),
      {QStringLiteral("--gtest_filter=PosterRenderer.TextComesFromTheSystemsOtherFontsWhenTheNamedOnesAreMissing")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAllStandardOutput().toStdString();
  QDir(folder).removeRecursively();
}

TEST(PosterRenderer, ThreadsDrawTheSamePixelsAsTheMainThread) {
  const auto& layouts = poster::BuiltInLayouts();
  const std::vector<Case> cases = Cases();
  const QImage picture = ItemPicture();
  // Drawn on the main thread before the others start, layout by layout and case by case; the
  // threads keep the same order, so equal indexes mean equal posters.
  std::vector<QImage> expected;
  for (const PosterLayout& layout : layouts) {
    for (const Case& c : cases) expected.push_back(DrawPoster(layout, c.content, picture).image);
  }
  // Has its full size before the first thread starts and never grows, so the reference each thread
  // holds to its own element stays valid. No two threads write to the same list, and no lock is
  // needed.
  std::vector<std::vector<QImage>> drawn(4);
  std::vector<std::thread> threads;
  for (auto& mine : drawn) {
    // The layouts, cases and picture are shared by the threads and only read.
    threads.emplace_back([&layouts, &cases, &picture, &mine] {
      for (const PosterLayout& layout : layouts) {
        for (const Case& c : cases) mine.push_back(DrawPoster(layout, c.content, picture).image);
      }
    });
  }
  // All threads are joined before the first assertion: one that returned earlier would destroy
  // running threads, which ends the program.
  for (auto& thread : threads) thread.join();
  for (const auto& mine : drawn) {
    ASSERT_EQ(mine.size(), expected.size());
    for (std::size_t i = 0; i < mine.size(); ++i) EXPECT_TRUE(mine[i] == expected[i]) << i;
  }
}

TEST(RenderApplication, StartsOnTheOffscreenPlatformOnlyWhenNoneRuns) {
  // The test environment made the first one.
  QCoreApplication* const running = QCoreApplication::instance();
  ASSERT_NE(running, nullptr);
  EXPECT_EQ(QGuiApplication::platformName(), QStringLiteral("offscreen"));
  {
    // Made while an application exists, this one must leave that in place. The inner block ends
    // its life, and the check after it shows that its destructor did not take the running
    // application down either.
    const RenderApplication second;
    EXPECT_EQ(QCoreApplication::instance(), running);
  }
  EXPECT_EQ(QCoreApplication::instance(), running);
}

}  // namespace
}  // namespace quellix::render
