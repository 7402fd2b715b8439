// Share texts in the desktop program: "复制分享文案" of the control centre puts
// the share texts of the ticked rows on the clipboard in the format chosen on
// the format manager's page "分享文案", whose user formats are files beside
// config.ini that the page adds, edits and removes.

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "GuiTestSupport.h"
#include "core/convert/ShareTemplates.h"
#include "core/platform/Utf8Path.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "gui/collect/ControlCentre.h"
#include "gui/export/FormatManager.h"
#include "gui/export/ShareFormatPage.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/run/ResultListModel.h"

using namespace quellix;

namespace {

// Three rows, the first two ticked: a coupon, no coupon, and an emoji title.
std::vector<ListRow> ShareRows() {
  // The second row has no coupon cells, so the expected texts below show the fallbacks: its price
  // 12.00 stands in as the price after coupon, "无券" as the coupon, and its promotion link as the
  // order link. The third row is unticked, so its title must not turn up in a copied text.
  return {MakeRow({{ItemField::Title, "保温杯🔥"},
                   {ItemField::Price, "39.00 元"},
                   {ItemField::PromotionLink, "http://click.example/1"},
                   {ItemField::CouponText, "满39元减5元"},
                   {ItemField::CouponUrl, "http://coupon.example/1"},
                   {ItemField::PriceAfterCoupon, "34.00 元"}},
                  true),
          MakeRow({{ItemField::Title, "水杯"},
                   {ItemField::Price, "12.00 元"},
                   {ItemField::PromotionLink, "http://click.example/2"}},
                  true),
          MakeRow({{ItemField::Title, "没勾选"}, {ItemField::Price, "1.00 元"}}, false)};
}

// Binary mode keeps line ends and UTF-8 bytes exactly as they are on disk. A file that cannot be
// opened reads as an empty string, so compare the result with non-empty text, as the callers do.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

// init() makes the message recorder and the program folder but leaves the program to Start(), so a
// test can first put a config.ini or format files into the folder for the program to find.
class ShareTextDesktopTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    messages_ = std::make_unique<RecordingMessages>();
    dir_ = std::make_unique<TempProgramDir>();
    QVERIFY(dir_->IsValid());
  }

  // The program goes first because it was started on the folder's options, then the folder, then
  // the recorder. If a test ended before Start(), program_ is still null and its reset does
  // nothing.
  void cleanup() {
    program_.reset();
    dir_.reset();
    messages_.reset();
  }

  void copyButtonPutsTheTickedRowsShareTextsOnTheClipboard() {
    Start(ShareRows());
    auto* copy = Find<QPushButton>(program_->centre(), "m_copyShare");
    QVERIFY(copy->isEnabled());
    // Cleared so that text left by an earlier test cannot satisfy the comparison.
    QApplication::clipboard()->clear();
    QTest::mouseClick(copy, Qt::LeftButton);
    // The two texts are parted by one blank line, and nothing follows the last one, not even a
    // line end.
    QCOMPARE(QApplication::clipboard()->text(),
             U("保温杯🔥\n券后价：34.00 元\n优惠券：满39元减5元\n下单链接：http://coupon.example/1\n\n"
               "水杯\n券后价：12.00 元\n优惠券：无券\n下单链接：http://click.example/2"));

    // The format chosen on the page "分享文案" is the one copied with, and kept.
    FormatManager* formats = program_->windows->Formats();
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "addformat"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>(formats, "left2"), Qt::LeftButton);
    // Selecting the row is enough to choose the format; the window is then closed without a
    // confirming click. Row 1 is the second format in the list, "QQ群".
    Find<QTableWidget>(formats, "list3")->selectRow(1);
    formats->close();
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(),
             U("【保温杯🔥】\n券后 34.00 元（满39元减5元）\n领券下单：http://coupon.example/1\n\n"
               "【水杯】\n券后 12.00 元（无券）\n领券下单：http://click.example/2"));
    ProfileFile settings;
    formats->StoreInto(settings);
    // The name is stored in GBK, so the expected UTF-8 literal is converted before comparing.
    QCOMPARE(settings.ReadString("SetSave", "share_format", ""), GbkFromUtf8("QQ群"));

    // Nothing ticked: the clipboard stays, a message says what to do.
    program_->main()->Model()->SetTicked(0, false);
    // The third row was never ticked, so clearing these two leaves no ticked row.
    program_->main()->Model()->SetTicked(1, false);
    // A known text tells an untouched clipboard from one that was emptied or written again.
    QApplication::clipboard()->setText(QStringLiteral("kept"));
    QTest::mouseClick(copy, Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("kept"));
    QVERIFY(messages_->Texts().last().contains(U("勾选")));
  }

  void theChosenFormatAndLineEndsComeBackFromConfig() {
    // Written before Start(), since the settings have to be there when the program is created.
    dir_->WriteConfig(U("[SetSave]\nshare_format=QQ群\nshare_line_end=crlf\n"));
    Start(ShareRows());
    FormatManager* formats = program_->windows->Formats();
    // The chosen name is held as UTF-8, unlike the GBK value StoreInto writes, so it is compared
    // with the plain literal.
    QCOMPARE(formats->SharePage().Chosen().name, std::string("QQ群"));
    // Index 1 stands for "crlf" and index 0 for "lf", as the value stored after the change below
    // shows.
    QCOMPARE(Find<QComboBox>(formats, "m_shareLineEnd")->currentIndex(), 1);
    Find<QComboBox>(formats, "m_shareLineEnd")->setCurrentIndex(0);
    ProfileFile settings;
    formats->StoreInto(settings);
    QCOMPARE(settings.ReadString("SetSave", "share_line_end", ""), std::string("lf"));
  }

  void formatManagerAddsEditsAndRemovesShareFormatFiles() {
    const std::filesystem::path folder =
        platform::Utf8Path(convert::ShareTemplateFolder(dir_->ConfigFile().toStdString()));
    std::filesystem::create_directories(folder);
    // One byte over the limit, the smallest size that must be refused. The temporary stream is
    // destroyed at the end of the statement, so the file is flushed and closed before the program
    // starts.
    std::ofstream(folder / platform::Utf8Path("太大.txt"), std::ios::binary)
        << std::string(convert::kLargestShareTemplate + 1, 'x');
    Start(ShareRows());
    QVERIFY(messages_->shown.empty());  // nothing told while the program starts
    FormatManager* formats = program_->windows->Formats();
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "addformat"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>(formats, "left2"), Qt::LeftButton);
    QCOMPARE(formats->windowTitle(), U("分享文案之导出设置"));
    // The file too large to be a format is left out and named.
    QVERIFY(messages_->Texts().join(QString()).contains(U("“太大”")));
    auto* list = Find<QTableWidget>(formats, "list3");
    // The two built-in formats; the oversized file gets no row.
    QCOMPARE(list->rowCount(), 2);

    // The built-in ones are shown read-only and cannot be removed.
    list->selectRow(0);
    QVERIFY(!Find<QPushButton>(formats, "del3")->isEnabled());
    QTest::mouseClick(Find<QPushButton>(formats, "edit3"), Qt::LeftButton);
    // The same dialog serves viewing, adding and editing, so this pointer is used for the rest of
    // the test.
    auto* editor = Find<QDialog>(formats, "TShareEdit");
    QVERIFY(editor->isVisible());
    QVERIFY(!Find<QPushButton>(editor, "Button1")->isEnabled());
    QTest::mouseClick(Find<QPushButton>(editor, "Button2"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());

    // Added: a file NAME.txt in UTF-8.
    QTest::mouseClick(Find<QPushButton>(formats, "add3"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    Find<QLineEdit>(editor, "m_shareName")->setText(U("朋友圈"));
    Find<QPlainTextEdit>(editor, "m_shareFormatText")->setPlainText(U("$(标题) 到手 $(券后价) 元 🎁"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    // An accepted format closes the editor. If it stays open, the recorded messages are printed to
    // show why.
    QVERIFY2(!editor->isVisible(), qPrintable(messages_->Texts().join(QLatin1Char('\n'))));
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->item(2, 0)->text(), U("朋友圈"));
    // The bytes must match exactly: no byte order mark, no added line end, and the emoji intact.
    QCOMPARE(ReadFile(folder / platform::Utf8Path("朋友圈.txt")), std::string("$(标题) 到手 $(券后价) 元 🎁"));

    // A name that is no plain file name is refused and the editor stays.
    QTest::mouseClick(Find<QPushButton>(formats, "add3"), Qt::LeftButton);
    // Joined to the folder, this name would lead to up.txt in the parent folder, which is why that
    // path is checked below.
    Find<QLineEdit>(editor, "m_shareName")->setText(QStringLiteral("../up"));
    Find<QPlainTextEdit>(editor, "m_shareFormatText")->setPlainText(QStringLiteral("x"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QVERIFY(messages_->Texts().last().contains(U("换一个名称")));
    QVERIFY(editor->isVisible());
    // The refusal must not cost the user the text already typed.
    QCOMPARE(Find<QPlainTextEdit>(editor, "m_shareFormatText")->toPlainText(), QStringLiteral("x"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button2"), Qt::LeftButton);
    QVERIFY(!std::filesystem::exists(folder.parent_path() / "up.txt"));
    QCOMPARE(list->rowCount(), 3);

    // Edited and renamed: the old file goes, the new one holds the text.
    list->selectRow(2);
    QTest::mouseClick(Find<QPushButton>(formats, "edit3"), Qt::LeftButton);
    QCOMPARE(Find<QPlainTextEdit>(editor, "m_shareFormatText")->toPlainText(), U("$(标题) 到手 $(券后价) 元 🎁"));
    Find<QLineEdit>(editor, "m_shareName")->setText(U("朋友圈2"));
    Find<QPlainTextEdit>(editor, "m_shareFormatText")->setPlainText(U("$(标题)\n$(短链接)"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QVERIFY(!std::filesystem::exists(folder / platform::Utf8Path("朋友圈.txt")));
    QCOMPARE(ReadFile(folder / platform::Utf8Path("朋友圈2.txt")), std::string("$(标题)\n$(短链接)"));
    QCOMPARE(list->item(2, 0)->text(), U("朋友圈2"));
    SaveScreenshot(formats, "format-manager-share.png");

    // The copy takes the user's format too.
    formats->close();
    // The edited format is still the chosen one after the window closes. The rows carry no short
    // link, so $(短链接) gives the coupon link for the first row and the promotion link for the
    // second.
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "m_copyShare"), Qt::LeftButton);
    QCOMPARE(QApplication::clipboard()->text(), U("保温杯🔥\nhttp://coupon.example/1\n\n水杯\nhttp://click.example/2"));

    // Removed.
    QTest::mouseClick(Find<QPushButton>(program_->centre(), "addformat"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>(formats, "left2"), Qt::LeftButton);
    // The list pointer is still good here, because closing the manager and opening it again keeps
    // the same table.
    list->selectRow(2);
    QVERIFY(Find<QPushButton>(formats, "del3")->isEnabled());
    QTest::mouseClick(Find<QPushButton>(formats, "del3"), Qt::LeftButton);
    QCOMPARE(list->rowCount(), 2);
    QVERIFY(!std::filesystem::exists(folder / platform::Utf8Path("朋友圈2.txt")));
  }

 private:
  // Puts the rows straight into the model without a collection run, so the list buttons, run
  // controls and counter have to be brought up to date by hand. Files the program should find at
  // its start must be written before this call.
  void Start(const std::vector<ListRow>& rows) {
    program_ = std::make_unique<Program>(dir_->Options());
    MainWindow* form = program_->main();
    for (const ListRow& listed : rows) form->Model()->AppendRow(listed.row, listed.ticked);
    form->EnableListButtons(true);
    program_->centre()->SetRunControlsEnabled(true);
    form->UpdateCounter();
  }

  // Members are destroyed in reverse order of declaration, so program_ would go before dir_ and
  // messages_ even without cleanup(). Keep this order.
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<TempProgramDir> dir_;
  std::unique_ptr<Program> program_;
};

// The .moc include that follows is needed because the Q_OBJECT class is defined in a .cpp file and
// not in a header.
QUELLIX_GUI_TEST_MAIN(ShareTextDesktopTest)
#include "ShareTextDesktopTest.moc"
