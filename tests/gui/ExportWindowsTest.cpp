// The export windows driven by object name, with the message seam answering
// the dialogs: the ordinary export behind its progress window, the
// picture-text export, the single-page wizard, the format manager with its
// editors and the preview.

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTableWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QToolButton>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineSettings>
#include <QWebEngineView>

#include <filesystem>
#include <memory>
#include <optional>

#include "GuiTestSupport.h"
#include "core/export/DataExport.h"
#include "core/text/Gbk.h"
#include "gui/collect/ControlCentre.h"
#include "gui/common/GbkText.h"
#include "gui/common/SaveDialog.h"
#include "gui/export/CodeFormatEditor.h"
#include "gui/export/ExportProgressDialog.h"
#include "gui/export/FormatManager.h"
#include "gui/export/OrdinaryFormatEditor.h"
#include "gui/export/PageExportWizard.h"
#include "gui/export/SnippetPreview.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/run/ResultListModel.h"
#include "samplesite/SampleSite.h"
#include "support/TestPaths.h"

using namespace quellix;

namespace {

// These texts are compared as whole strings, including the "\r\n" inside kSnippetLimit and the
// punctuation. A changed wording in the program has to be changed here too.
const QString kOrdinaryDone = U("o~_~o 导出完毕！！！");
const QString kSnippetDone = U("图文代码导出完毕");
const QString kSnippetLimit = U("灰常遗憾,图文形式最多只能选择40个导出\r\n如果超过40个的话就会导出前40个");
const QString kSnippetNoRow = U("麻烦请选择要导出的商品,只要不超过40个就行了");
const QString kPageLimit = U("单页HTML最多只能容纳15条商品,超出的部分将不被保存。");
const QString kPageNoRow = U("请选择要弄成单页的商品,15条之内,超出部分会被无视……");
const QString kTemplateMissing = U("模板文件不存在，请到官网下载吧");
const QString kSampleMissing = U("模板示例文件不存在，请到官网下载吧");
const QString kPageDone = U("对于你所要保存的HTML单页，鄙软件表示已经完成了。");

// Rows titled 商品1, 商品2, ..., the first `ticked` of them ticked.
std::vector<ListRow> NumberedRows(int count, int ticked = 0) {
  // NumberedRows(10, 3) gives 商品1号 to 商品10号 with prices from 11.00 to 20.00 元, the first three
  // rows ticked. The 号 after the number keeps 商品1号 from being found inside 商品10号.
  std::vector<ListRow> rows;
  for (int i = 1; i <= count; ++i) {
    const std::string title = "商品" + std::to_string(i) + "号";
    const std::string price = std::to_string(10 + i) + ".00 元";
    rows.push_back(MakeRow({{ItemField::Title, title.c_str()},
                            {ItemField::PictureUrl, "http://img.example/bao/uploaded/i1/T1.jpg"},
                            {ItemField::Price, price.c_str()},
                            {ItemField::SellerNick, "店主"},
                            {ItemField::Commission, "1.10 元"},
                            {ItemField::PromotionCount, "12 件"},
                            {ItemField::ItemUrl, "http://item.example/1"},
                            {ItemField::ShopUrl, "http://shop.example/1"},
                            {ItemField::PromotionLink, "http://click.example/1"}},
                           i <= ticked));
  }
  return rows;
}

// Follows whether Qt blocks a window's input because of a modal window.
class BlockTracker : public QObject {
 public:
  // The state starts as not blocked and follows events from here on, so the tracker has to be made
  // before the modal window opens.
  explicit BlockTracker(QWidget* window) : window_(window) { window->installEventFilter(this); }
  ~BlockTracker() override {
    // The QPointer turns null when the window is destroyed first, so the filter is removed only
    // from a window that still exists.
    if (window_) window_->removeEventFilter(this);
  }
  Q_DISABLE_COPY_MOVE(BlockTracker)
  bool Blocked() const { return blocked_; }
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::WindowBlocked) blocked_ = true;
    if (event->type() == QEvent::WindowUnblocked) blocked_ = false;
    // Returning false lets the event go on to the window; the filter only watches.
    return false;
  }

 private:
  QPointer<QWidget> window_;
  bool blocked_ = false;
};

// A loopback HTTP server that answers every request with a 2x2 PNG picture
// and keeps the paths asked for.
class PictureServer : public QObject {
 public:
  PictureServer() {
    // The picture is encoded once into png_ and the same bytes answer each request. Its width of 2
    // is what the preview test later reads back as naturalWidth.
    QImage image(2, 2, QImage::Format_RGB32);
    image.fill(Qt::red);
    QBuffer buffer(&png_);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // With no port given, the system picks a free one, so parallel runs do not collide. Address()
    // is meaningful only after this call.
    server_.listen(QHostAddress::LocalHost);
    connect(&server_, &QTcpServer::newConnection, this, [this] {
      // One signal may stand for several waiting connections, so the queue is emptied each time.
      while (QTcpSocket* socket = server_.nextPendingConnection()) {
        connect(socket, &QTcpSocket::readyRead, socket, [this, socket] {
          const QByteArray head = socket->readAll();
          // The second word of the request line is the path: "GET /pixel.png HTTP/1.1" gives
          // "/pixel.png". The path is recorded before the answer goes out, so a picture that has
          // loaded is already in the list.
          paths.append(QString::fromLatin1(head.split(' ').value(1)));
          socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                        QByteArray::number(png_.size()) + "\r\n\r\n" + png_);
          // Closes only after the pending bytes are written, so the picture is not cut short.
          socket->disconnectFromHost();
        });
      }
    });
  }
  QString Address(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(server_.serverPort()).arg(QLatin1String(path));
  }

  QStringList paths;

 private:
  QTcpServer server_;
  QByteArray png_;
};

// The result of a script run in the application's own world of the page
// (which page script cannot reach), or an invalid QVariant after 10 seconds.
QVariant Inspect(QWebEnginePage* page, const QString& script) {
  // Shared with the callback because the answer may arrive after the wait has timed out, when a
  // plain local would be gone. The optional tells "no answer yet" from an answer that is itself an
  // invalid value.
  auto result = std::make_shared<std::optional<QVariant>>();
  page->runJavaScript(script, QWebEngineScript::ApplicationWorld, [result](const QVariant& v) { *result = v; });
  if (!QTest::qWaitFor([result] { return result->has_value(); }, 10000)) return {};
  return **result;
}

// A file that cannot be opened reads as an empty string, so callers check for content and not
// merely for the absence of something. No text mode is used, so the "\r\n" counted in the tests
// are the ones in the file.
QString ReadGbkFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return FromGbk(std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())));
}

}  // namespace

class ExportWindowsTest : public QObject {
  Q_OBJECT

 private Q_SLOTS:
  void init() {
    // The recorder comes first, so that it is in place before Start() builds a program whose
    // windows ask questions or show messages.
    messages_ = std::make_unique<RecordingMessages>();
    dir_ = std::make_unique<TempProgramDir>();
    QVERIFY(dir_->IsValid());
  }

  void cleanup() {
    // The program goes first because its windows may still write settings into the folder and show
    // messages; the folder and the recorder have to outlive it.
    program_.reset();
    dir_.reset();
    messages_.reset();
  }

  // ---- Ordinary files -------------------------------------------------------------

  void ordinaryExportOfTenRowsWithFileCountThree() {
    Start(NumberedRows(10));
    FormatManager* formats = program_->windows->Formats();
    ExportProgressDialog* progress = program_->windows->ExportProgress();

    // The file count is set in the format manager.
    Click("addformat");
    QVERIFY(formats->isVisible());
    auto* size = Find<QSpinBox>(formats, "m_size1");
    // The maximum is the number of rows, here 10, as fileCountBounds checks for other sizes.
    QCOMPARE(size->maximum(), 10);
    size->setValue(3);
    QTest::mouseClick(Find<QPushButton>(formats, "Button1"), Qt::LeftButton);
    QVERIFY(!formats->isVisible());

    // The progress window as the completion message finds it.
    QString counterAtEnd;
    int barAtEnd = -1;
    bool shownAtEnd = false;
    // Runs while the completion message is being shown, which is the only moment to see the
    // window's final state: shortly afterwards the progress window hides. The values are stored
    // here and compared once the export is over.
    messages_->onShown = [&](const ShownMessage&) {
      counterAtEnd = Find<QLabel>(progress, "m_msg")->text();
      barAtEnd = Find<QProgressBar>(progress, "m_prog")->value();
      shownAtEnd = progress->isVisible();
    };
    const QString chosen = Out("goods.txt");
    messages_->ChooseFileNext(chosen, 1);  // CSV
    Click("save");
    // The click returns while the export is still under way: the window is already up and the
    // completion message is not there yet, hence the polling below.
    QVERIFY(progress->isVisible());
    QCOMPARE(progress->windowModality(), Qt::ApplicationModal);
    QCOMPARE(progress->windowTitle(), U("正在导出文件……"));
    QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QCOMPARE(counterAtEnd, QStringLiteral("10/10"));
    QCOMPARE(barAtEnd, 10);
    QVERIFY(shownAtEnd);
    QTRY_VERIFY(!progress->isVisible());

    // The dialog: its title, the types of the ordinary formats, the overwrite question.
    QCOMPARE(messages_->dialogs.size(), std::size_t{1});
    const SaveFileRequest& request = messages_->dialogs.front();
    QCOMPARE(request.title, U("导出文件……"));
    // The types list the extensions written (JSON files end in ".js").
    QStringList types{U("XML (*.xml)"), U("CSV (*.csv)"), U("JSON (*.js)")};
    // The formats for other programs follow the ordinary formats.
    for (DataFormat format : AvailableDataFormats())
      types << FromGbk(DataFormatCaption(format)) + QStringLiteral(" (*") + FromGbk(DataExtension(format)) +
                   QLatin1Char(')');
    QCOMPARE(request.filters, types);
    // The dialog's own question would name the file typed, not the files written.
    QVERIFY(!request.confirmOverwrite);
    // The name without its extension is offered next time.
    QCOMPARE(program_->centre()->SaveDlg()->FileName(), Out("goods"));

    // 10 rows over a file count of 3: 3, 3, 3 and 1 rows, each file with its header.
    const int expected[] = {3, 3, 3, 1};
    // The number set is the rows per file: 10 rows by 3 make four files. Files are numbered from 1
    // and the array from 0, so goods4.csv has 1 + expected[3] = 2 lines, the header and one row.
    for (int j = 1; j <= 4; ++j) {
      const QString text = ReadGbkFile(Out(QStringLiteral("goods%1.csv").arg(j)));
      QVERIFY2(text.endsWith(QStringLiteral("\r\n")), qPrintable(QString::number(j)));
      QCOMPARE(text.count(QStringLiteral("\r\n")), 1 + expected[j - 1]);
      QVERIFY(text.startsWith(U("\"商品标题\"")));
    }
    QVERIFY(ReadGbkFile(Out("goods4.csv")).contains(U("商品10号")));
    // No fifth file for a remainder of zero rows, and no unnumbered file beside the numbered ones.
    QVERIFY(!QFile::exists(Out("goods5.csv")));
    QVERIFY(!QFile::exists(Out("goods.csv")));
  }

  void failedOrdinaryExportShowsTheFailure() {
    Start(NumberedRows(4));
    ExportProgressDialog* progress = program_->windows->ExportProgress();
    // The folder "missing" is never created, and the export must not create it. The failure then
    // has to name the full path and the system's reason instead of the completion text.
    const QString chosen = dir_->Path() + QStringLiteral("/missing/goods.xml");
    messages_->ChooseFileNext(chosen, 0);  // XML
    Click("save");
    QVERIFY(progress->isVisible());
    QTRY_COMPARE(messages_->shown.size(), std::size_t{1});
    const QString shown = messages_->shown.front().text;
    QVERIFY2(shown.contains(dir_->Path() + QStringLiteral("/missing/goods.xml")), qPrintable(shown));
    QVERIFY2(shown.contains(QStringLiteral("No such file or directory")), qPrintable(shown));
    QVERIFY(!messages_->Texts().contains(kOrdinaryDone));
    QTRY_VERIFY(!progress->isVisible());
    // After a failure the window must be free again as well as hidden, otherwise no further export
    // could follow.
    QVERIFY(!progress->Busy());
  }

  // With 3 of 10 rows ticked the export asks once which rows to write and
  // keeps the answer: asked again only after a new start with rows=ask.
  void ordinaryExportAsksOnceForTickedOrAllRows_data() {
    QTest::addColumn<bool>("tickedOnly");
    QTest::addColumn<int>("lines");
    QTest::addColumn<QString>("kept");
    QTest::newRow("ticked") << true << 3 << QStringLiteral("rows=ticked\r\n");
    QTest::newRow("all") << false << 10 << QStringLiteral("rows=all\r\n");
  }
  void ordinaryExportAsksOnceForTickedOrAllRows() {
    QFETCH(bool, tickedOnly);
    QFETCH(int, lines);
    QFETCH(QString, kept);
    Start(NumberedRows(10, 3));
    // One answer is queued for two exports. The second export must use the answer it kept and ask
    // nothing.
    messages_->AnswerNext(tickedOnly);
    std::vector<std::size_t> questions;
    for (const char* name : {"first.csv", "second.csv"}) {
      messages_->ChooseFileNext(Out(name), 1);  // CSV
      Click("save");
      QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
      QTRY_VERIFY(!program_->windows->ExportProgress()->isVisible());
      const QString csv = ReadGbkFile(Out(name));
      QCOMPARE(csv.count(QStringLiteral("\r\n")), lines + 1);
      // 商品3 is the last ticked row and 商品4 the first unticked one, so this pair shows exactly
      // where the selection ends. The line count adds 1 for the header.
      QCOMPARE(csv.contains(U("商品3")), true);
      QCOMPARE(csv.contains(U("商品4")), !tickedOnly);
      std::size_t asked = 0;
      for (const QString& text : messages_->Texts()) asked += text.contains(U("只导出勾选的行吗")) ? 1 : 0;
      // Questions are counted per round, because the messages are cleared after each export. The
      // expected {1, 0} means asked in the first round and not in the second.
      questions.push_back(asked);
      messages_->shown.clear();
    }
    QCOMPARE(questions, (std::vector<std::size_t>{1, 0}));
    // Closing the main window writes the settings, and the program is gone before the file is
    // read, so the kept answer is on disk by then.
    QVERIFY(program_->main()->close());
    program_.reset();
    QVERIFY(dir_->ReadConfig().contains(kept));
  }

  void ordinaryExportAsksNothingWhenEveryRowOrNoRowIsTicked() {
    // With no row or all rows ticked there is nothing to choose between: both cases write all 4
    // rows and show only the completion message, giving 5 lines with the header.
    for (const int ticked : {0, 4}) {
      Start(NumberedRows(4, ticked));
      const QString name = Out(QStringLiteral("goods%1.csv").arg(ticked));
      messages_->ChooseFileNext(name, 1);
      Click("save");
      QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
      QCOMPARE(messages_->shown.size(), std::size_t{1});
      QCOMPARE(ReadGbkFile(name).count(QStringLiteral("\r\n")), 5);
      QTRY_VERIFY(!program_->windows->ExportProgress()->isVisible());
      program_.reset();
      messages_->shown.clear();
    }
  }

  // The JSON for other programs, chosen in the same dialog, read back by
  // Qt's JSON parser: numbers as numbers; a price that is no number is null
  // and the notice names it before the end message.
  void ordinaryExportWritesJsonForOtherPrograms() {
    std::vector<ListRow> rows = NumberedRows(3);
    // Index 1 is the second row, which the notice calls 第 2 行, as it counts from 1.
    rows[1].row.cells[ItemField::Price] = "--";
    Start(rows);
    // Index 3 chosen below is this format only while it comes first among those for other programs
    // and no custom format stands before it.
    QCOMPARE(AvailableDataFormats().front(), DataFormat::Json);
    messages_->ChooseFileNext(Out("goods.txt"), 3);  // the type after XML, CSV and JSON
    Click("save");
    QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
    QCOMPARE(messages_->Texts().size(), 2);
    QVERIFY2(messages_->Texts().front().contains(U("第 2 行“商品价格”（--）")), qPrintable(messages_->Texts().front()));
    // The typed name was goods.txt; the chosen type decides the extension that is written.
    QFile file(Out("goods.json"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &error);
    QCOMPARE(error.error, QJsonParseError::NoError);
    const QJsonArray items = doc.array();
    QCOMPARE(items.size(), 3);
    for (int i = 0; i < 3; ++i) {
      const QJsonObject item = items.at(i).toObject();
      QCOMPARE(item.value(QStringLiteral("title")).toString(),
               FromGbk(rows[static_cast<std::size_t>(i)].row.cells[ItemField::Title]));
      // The cell holds "1.10 元", so the unit has to be removed for the value to be a JSON number
      // and not a string.
      QVERIFY(item.value(QStringLiteral("commission_num")).isDouble());
    }
    QVERIFY(items.at(1).toObject().value(QStringLiteral("price")).isNull());
    QVERIFY(items.at(0).toObject().value(QStringLiteral("price")).isDouble());
  }

  void emptyListExportsOneEmptyFile() {
    // Possible while a run without rows yet is paused.
    Start({});
    // Start() leaves the export buttons off when there are no rows, and Click() insists on an
    // enabled button.
    program_->centre()->EnableExportButtons(true);
    ExportProgressDialog* progress = program_->windows->ExportProgress();
    messages_->ChooseFileNext(Out("empty.js"), 2);  // JSON
    Click("save");
    QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
    QCOMPARE(Find<QLabel>(progress, "m_msg")->text(), QStringLiteral("0/0"));
    // The maximum is 1 although there are no rows: a QProgressBar whose minimum and maximum are
    // both 0 shows an endless busy animation instead of a position.
    QCOMPARE(Find<QProgressBar>(progress, "m_prog")->maximum(), 1);
    QVERIFY(ReadGbkFile(Out("empty.js")).contains(QStringLiteral("'taobaoke_item':[]},'total_results':0}}")));
  }

  void cancelledDialogExportsNothing() {
    Start(NumberedRows(3));
    messages_->CancelFileNext();
    Click("save");
    QVERIFY(!program_->windows->ExportProgress()->isVisible());
    QVERIFY(messages_->shown.empty());
    QVERIFY(QDir(dir_->Path()).entryList({QStringLiteral("*.xml")}, QDir::Files).isEmpty());
  }

  // The question before an export names the files it writes that exist
  // already (the format's extension, every split file), once; No goes back
  // to the dialog and replaces nothing, Yes replaces them.
  void overwriteQuestionNamesTheFilesWritten() {
    Start(NumberedRows(10));
    ExportProgressDialog* progress = program_->windows->ExportProgress();
    Click("addformat");
    // With 3 rows per file, the ten rows go to goods1.csv to goods4.csv, so the question has four
    // names to look for.
    Find<QSpinBox>(program_->windows->Formats(), "m_size1")->setValue(3);
    QTest::mouseClick(Find<QPushButton>(program_->windows->Formats(), "Button1"), Qt::LeftButton);
    // goods.txt is typed but never written; goods2.csv and goods4.csv are written.
    for (const char* name : {"goods.txt", "goods2.csv", "goods4.csv"}) WriteText(Out(name), "old");

    // Answers are queued in the order in which they are used: the name, No to replacing, then
    // cancelling the dialog that comes back.
    messages_->ChooseFileNext(Out("goods.txt"), 1);  // CSV
    messages_->AnswerNext(false);
    messages_->CancelFileNext();
    Click("save");
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    // A copy, because the recorded messages are cleared further down.
    const ShownMessage question = messages_->shown.front();
    QVERIFY(question.kind == ShownMessage::Kind::Question);
    QCOMPARE(question.caption, U("导出文件……"));
    // Only the two files that exist are named: goods1.csv and goods3.csv would be new, and
    // goods.txt is not among the files written.
    QCOMPARE(question.text, SaveDialog::ReplaceQuestion({Out("goods2.csv"), Out("goods4.csv")}));
    // No: the dialog again, with the name chosen; cancelled there, nothing is written.
    QCOMPARE(messages_->dialogs.size(), std::size_t{2});
    // The dialog that returns after No offers the full typed name and the same type, so the user
    // does not have to enter them again.
    QCOMPARE(messages_->dialogs[1].fileName, Out("goods.txt"));
    QCOMPARE(messages_->dialogs[1].filterIndex, 1);
    QVERIFY(!progress->isVisible());
    QCOMPARE(ReadGbkFile(Out("goods2.csv")), QStringLiteral("old"));
    QVERIFY(!QFile::exists(Out("goods1.csv")));

    // Yes: the four files are written, the typed name is left alone.
    messages_->shown.clear();
    messages_->ChooseFileNext(Out("goods.txt"), 1);
    messages_->AnswerNext(true);
    Click("save");
    QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
    // The question and the completion message; all existing files are covered by one question.
    QCOMPARE(messages_->shown.size(), std::size_t{2});
    for (const char* name : {"goods1.csv", "goods2.csv", "goods3.csv", "goods4.csv"}) {
      QVERIFY2(ReadGbkFile(Out(name)).startsWith(U("\"商品标题\"")), name);
    }
    QCOMPARE(ReadGbkFile(Out("goods.txt")), QStringLiteral("old"));
  }

  void overwriteQuestionOfEachExport_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("written");
    // Typed without extension, an ordinary export adds the format's.
    QTest::newRow("ordinary, no extension") << "save"
                                            << "goods" << 1 << "goods.csv";
    QTest::newRow("ordinary, other extension") << "save"
                                               << "goods.xml" << 1 << "goods.csv";
    // Type 3 is the fourth entry. AddCustomFormat puts "txt" there, ahead of the formats for other
    // programs, and its files end in .txt whatever extension was typed.
    QTest::newRow("ordinary, custom format") << "save"
                                             << "list.csv" << 3 << "list.txt";
    QTest::newRow("picture text") << "SavePicHTML"
                                  << "codes" << 0 << "codes.htm";
    QTest::newRow("single page") << "SaveHTML"
                                 << "page.htm" << 0 << "page.html";
  }

  void overwriteQuestionOfEachExport() {
    QFETCH(QString, button);
    QFETCH(QString, typed);
    QFETCH(int, type);
    QFETCH(QString, written);
    Start(NumberedRows(3, 3));
    // Only the single page needs the template; without it the wizard stops before its dialog
    // opens.
    CopyTemplate(1);
    if (type == 3) AddCustomFormat();
    // Both the typed and the written name exist beforehand. The question must name the written one
    // alone, and the typed file must keep its content.
    WriteText(Out(typed), "typed");
    WriteText(Out(written), "old");

    messages_->ChooseFileNext(Out(typed), type);
    messages_->AnswerNext(true);
    // The single page goes through its wizard, whose "ok" opens the dialog. The wizard stays open
    // after writing, so it is closed here.
    if (button == QStringLiteral("SaveHTML")) {
      Click("SaveHTML");
      QTest::mouseClick(Find<QPushButton>(program_->windows->PageWizard(), "ok"), Qt::LeftButton);
      program_->windows->PageWizard()->close();
    } else {
      Click(button.toLatin1().constData());
    }
    QTRY_VERIFY(!program_->windows->ExportProgress()->Busy());
    QTRY_COMPARE(messages_->shown.size(), std::size_t{2});
    QVERIFY(messages_->shown[0].kind == ShownMessage::Kind::Question);
    QCOMPARE(messages_->shown[0].text, SaveDialog::ReplaceQuestion({Out(written)}));
    QVERIFY(ReadGbkFile(Out(written)) != QStringLiteral("old"));
    if (typed != written) QCOMPARE(ReadGbkFile(Out(typed)), QStringLiteral("typed"));
    // Yes leads straight to writing, without a second dialog.
    QCOMPARE(messages_->dialogs.size(), std::size_t{1});
  }

  // ---- Picture-text code ------------------------------------------------------------

  void pictureTextLimits_data() {
    QTest::addColumn<int>("ticked");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<int>("blocks");
    QTest::newRow("40 ticked") << 40 << QStringList{kSnippetDone} << 40;
    // 41 is the first number over the limit: the notice comes before the export, which then writes
    // the first 40 blocks. 40 itself passes without a notice.
    QTest::newRow("41 ticked") << 41 << QStringList{kSnippetLimit, kSnippetDone} << 40;
    QTest::newRow("one ticked") << 1 << QStringList{kSnippetDone} << 1;
  }

  void pictureTextLimits() {
    QFETCH(int, ticked);
    QFETCH(QStringList, messages);
    QFETCH(int, blocks);
    Start(NumberedRows(45, ticked));
    messages_->ChooseFileNext(Out("codes"), 1);  // 默认代码2, a name without extension
    Click("SavePicHTML");
    // Compared without polling: the picture-text export finishes within the click, unlike the
    // ordinary one.
    QCOMPARE(messages_->Texts(), messages);

    QCOMPARE(messages_->dialogs.size(), std::size_t{1});
    const SaveFileRequest& request = messages_->dialogs.front();
    QCOMPARE(request.filters, (QStringList{U("默认代码1 (*.htm)"), U("默认代码2 (*.htm)"), U("默认代码3 (*.htm)")}));
    QCOMPARE(request.defaultSuffix, QStringLiteral("htm"));

    const QString text = ReadGbkFile(Out("codes.htm"));
    // Each block ends with an empty line, so the pairs of line ends count the blocks. The next two
    // checks show that they are the first ones: with 41 ticked, 商品40号 is in the file and 商品41号 is
    // not.
    QCOMPARE(text.count(QStringLiteral("\r\n\r\n")), blocks);
    QVERIFY(text.contains(U("商品%1号").arg(blocks)));
    QVERIFY(!text.contains(U("商品%1号").arg(blocks + 1)));
    QVERIFY(text.contains(QStringLiteral("width:200px")));  // 默认代码2
  }

  void pictureTextWithoutTicksAndUnwritableFile() {
    Start(NumberedRows(3));
    Click("SavePicHTML");
    QCOMPARE(messages_->Texts(), QStringList{kSnippetNoRow});
    // The missing tick is told before a file name is asked for.
    QVERIFY(messages_->dialogs.empty());

    program_->main()->Model()->SetTicked(0, true);
    messages_->shown.clear();
    messages_->ChooseFileNext(dir_->Path() + QStringLiteral("/missing/codes.htm"), 0);
    Click("SavePicHTML");
    QCOMPARE(messages_->shown.size(), std::size_t{1});
    QVERIFY2(messages_->shown.front().text.contains(QStringLiteral("No such file or directory")),
             qPrintable(messages_->shown.front().text));
    QVERIFY(!messages_->Texts().contains(kSnippetDone));
  }

  // Each export's dialog starts from that export's last name and folder,
  // never from the name another export chose.
  void eachExportOffersItsOwnLastName() {
    Start(NumberedRows(3, 3));
    CopyTemplate(1);
    // Both folders have to exist beforehand, since an export into a missing folder fails.
    QDir().mkpath(Out("codes"));
    QDir().mkpath(Out("pages"));
    ExportProgressDialog* progress = program_->windows->ExportProgress();
    PageExportWizard* wizard = program_->windows->PageWizard();
    auto exportPage = [&] {
      Click("SaveHTML");
      QVERIFY(wizard->isVisible());
      QTest::mouseClick(Find<QPushButton>(wizard, "ok"), Qt::LeftButton);
      // The wizard is application-modal and stays open after "ok", so it is closed before another
      // button of the control centre is used.
      wizard->close();
    };

    messages_->ChooseFileNext(Out("goods.xml"), 0);
    Click("save");
    // The ordinary export goes on after the click, so the next export waits until it is done.
    QTRY_VERIFY(!progress->Busy());
    messages_->ChooseFileNext(Out("codes/snippet.htm"), 0);
    Click("SavePicHTML");
    messages_->ChooseFileNext(Out("pages/page3.html"));
    exportPage();
    QCOMPARE(messages_->dialogs.size(), std::size_t{3});
    // In the first round nothing is offered, not even in the second and third dialog, although
    // names had by then been chosen in another export.
    for (const SaveFileRequest& request : messages_->dialogs) QCOMPARE(request.fileName, QString());
    QVERIFY(QFileInfo(Out("goods.xml")).isFile());
    QVERIFY(QFileInfo(Out("codes/snippet.htm")).isFile());
    QVERIFY(QFileInfo(Out("pages/page3.html")).isFile());

    // Second round, in another order: each offers its own last choice.
    messages_->dialogs.clear();
    // The order is now page, codes, ordinary. A last name shared by all exports would offer the
    // page's name in the second and third dialog and fail below.
    messages_->CancelFileNext();
    exportPage();
    messages_->CancelFileNext();
    Click("SavePicHTML");
    messages_->CancelFileNext();
    Click("save");
    QCOMPARE(messages_->dialogs.size(), std::size_t{3});
    QCOMPARE(messages_->dialogs[0].fileName, Out("pages/page3.html"));
    QCOMPARE(messages_->dialogs[0].defaultSuffix, QString());
    QCOMPARE(messages_->dialogs[1].fileName, Out("codes/snippet.htm"));
    QCOMPARE(messages_->dialogs[1].defaultSuffix, QStringLiteral("htm"));
    // The ordinary export offers "goods" without ".xml", because the type chosen in the dialog
    // decides the extension. The other two offer the full name.
    QCOMPARE(messages_->dialogs[2].fileName, Out("goods"));
    QCOMPARE(messages_->dialogs[2].defaultSuffix, QString());
  }

  // Each export's end message offers "打开所在文件夹"; taking it opens the
  // written file's folder, and a desktop that cannot is told.
  void endMessagesOfferTheFolder() {
    Start(NumberedRows(3, 3));
    QDir().mkpath(Out("codes"));
    messages_->ChooseFileNext(Out("goods.csv"), 1);
    // Queues the extra button of the end message as the answer; without a queued answer the
    // message is simply closed with OK.
    messages_->choiceAnswers = {true};
    Click("save");
    QTRY_VERIFY(!program_->windows->ExportProgress()->Busy());
    QCOMPARE(messages_->choices, QStringList{U("打开所在文件夹")});
    QCOMPARE(messages_->opened, std::vector<QUrl>{QUrl::fromLocalFile(dir_->Path() + QStringLiteral("/out"))});
    QVERIFY(QFileInfo(Out("goods.csv")).isFile());

    messages_->shown.clear();
    // The attempt is still recorded in opened, but reported as failed. That adds a second message
    // after the completion text, and it has to name the folder so the user can find it by hand.
    messages_->openFails = true;
    messages_->ChooseFileNext(Out("codes/snippet.htm"), 0);
    messages_->choiceAnswers = {true};
    Click("SavePicHTML");
    QCOMPARE(messages_->choices.size(), qsizetype{2});
    QCOMPARE(messages_->opened.back(), QUrl::fromLocalFile(Out("codes")));
    QCOMPARE(messages_->shown.size(), std::size_t{2});
    QVERIFY(messages_->shown[1].text.contains(Out("codes")));

    // OK alone opens nothing; a failed export offers no folder.
    messages_->shown.clear();
    const std::size_t openedBefore = messages_->opened.size();
    messages_->ChooseFileNext(Out("codes/again.htm"), 0);
    Click("SavePicHTML");
    QCOMPARE(messages_->opened.size(), openedBefore);
    messages_->ChooseFileNext(Out("missing/folder/x.htm"), 0);
    Click("SavePicHTML");
    // Three offers in all: goods.csv, snippet.htm and again.htm. The failed export into the
    // missing folder adds none.
    QCOMPARE(messages_->choices.size(), qsizetype{3});
  }

  // ---- Single page ---------------------------------------------------------------------

  // The settings of an earlier version keep the earlier texts and stand-ins.
  void wizardOfAnEarlierVersionKeepsItsTexts() {
    // An existing [SetSave] section is what makes the program keep the earlier texts; without a
    // config file the wizard starts with the new ones checked in
    // wizardLimitMissingTemplateAndWrittenPage.
    dir_->WriteConfig(QStringLiteral("[SetSave]\r\nsize1=1\r\n"));
    Start(NumberedRows(2, 1));
    PageExportWizard* wizard = program_->windows->PageWizard();
    Click("SaveHTML");
    QVERIFY(wizard->isVisible());
    QCOMPARE(Find<QLineEdit>(wizard, "title")->text(), U("淘宝网特卖频道 - 每日低价商品抢购中！"));
    QVERIFY(Find<QLineEdit>(wizard, "keywords")->text().startsWith(U("淘宝,掏宝,网上购物,C2C")));
    QVERIFY(Find<QLineEdit>(wizard, "desc")->text().startsWith(U("亚洲最大、最安全的网上交易平台")));
    QCOMPARE(wizard->Settings().emptyCells, EmptyCells::Fallbacks);
  }

  void wizardLimitMissingTemplateAndWrittenPage() {
    Start(NumberedRows(20, 16));
    PageExportWizard* wizard = program_->windows->PageWizard();
    Click("SaveHTML");
    QCOMPARE(messages_->Texts(), QStringList{kPageLimit});
    QVERIFY(wizard->isVisible());
    QCOMPARE(wizard->windowModality(), Qt::ApplicationModal);
    QCOMPARE(wizard->windowTitle(), U("单页HTML导出向导"));
    // 16 rows are ticked, one over the limit. The wizard opens after the notice with the first 15,
    // so 商品16号 must be missing from the page written below.
    QCOMPARE(wizard->Positions().size(), std::size_t{15});
    // A new installation: texts that name no shop or platform.
    QCOMPARE(Find<QLineEdit>(wizard, "title")->text(), U("精选好物推荐"));
    QCOMPARE(Find<QLineEdit>(wizard, "keywords")->text(), U("精选,好物,推荐,优惠,网购"));
    QVERIFY(Find<QLineEdit>(wizard, "desc")->text().startsWith(U("精选商品推荐。")));
    auto* list = Find<QTableWidget>(wizard, "list");
    QCOMPARE(list->rowCount(), 3);
    QCOMPARE(list->item(0, 0)->text(), U("1.服装服饰"));
    QCOMPARE(list->item(2, 1)->text(), U("什么类别的都无所谓,其实上面两个模板也可以做为综合使用。。"));
    QCOMPARE(wizard->TemplateNumber(), 1);

    // The program folder has no template yet.
    messages_->shown.clear();
    QTest::mouseClick(Find<QPushButton>(wizard, "ok"), Qt::LeftButton);
    QCOMPARE(messages_->Texts(), QStringList{kTemplateMissing});
    // The template is looked for before the dialog opens, so the user does not choose a name for a
    // page that cannot be made.
    QVERIFY(messages_->dialogs.empty());
    QTest::mouseClick(Find<QPushButton>(wizard, "Button1"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().last(), kSampleMissing);
    QVERIFY(messages_->opened.empty());

    // With template 1 in place: the sample page opens, the page is written with its style folder.
    CopyTemplate(1);
    QTest::mouseClick(Find<QPushButton>(wizard, "Button1"), Qt::LeftButton);
    QCOMPARE(messages_->opened.size(), std::size_t{1});
    QCOMPARE(messages_->opened.front(), QUrl::fromLocalFile(dir_->Path() + QStringLiteral("/template/1/shili.html")));

    Find<QLineEdit>(wizard, "title")->setText(U("我的特卖页"));
    // The PID is set in the control centre after the wizard has opened, and the page still carries
    // it, so it is read when the page is written.
    Find<QLineEdit>(program_->centre(), "m_pid")->setText(QStringLiteral("mm_11_22_33"));
    messages_->shown.clear();
    messages_->ChooseFileNext(Out("page.htm"));
    QTest::mouseClick(Find<QPushButton>(wizard, "ok"), Qt::LeftButton);
    QCOMPARE(messages_->Texts(), QStringList{kPageDone});
    QCOMPARE(messages_->dialogs.back().filters, QStringList{U("服装服饰(*.html)")});
    const QString page = ReadGbkFile(Out("page.html"));
    QVERIFY(page.contains(U("<title>我的特卖页</title>")));
    QVERIFY(page.contains(U("商品15号")));
    QVERIFY(!page.contains(U("商品16号")));
    QVERIFY(page.contains(QStringLiteral("mm_11_22_33")));
    // The page refers to its style files by folder, so they are copied beside it, under the
    // template's number.
    QVERIFY(QFileInfo(Out("style/1/style.css")).isFile());
    QVERIFY(!QFile::exists(Out("page.htm")));
    // The wizard stays open after a page was written.
    QVERIFY(wizard->isVisible());

    // Kept between uses within one run of the program.
    wizard->close();
    QVERIFY(!wizard->isVisible());
    Click("SaveHTML");
    QVERIFY(wizard->isVisible());
    QCOMPARE(Find<QLineEdit>(wizard, "title")->text(), U("我的特卖页"));
    SaveScreenshot(wizard, "wizard.png");
  }

  // The style folder's size limit comes from config.ini, as on the command line.
  void wizardTakesTheStyleLimitFromConfig() {
    dir_->WriteConfig(QStringLiteral("[SinglePage]\r\nStyleLimitMB=7\r\n"));
    Start(NumberedRows(2));
    // 7 MB are 7 * 1024 * 1024 = 7340032 bytes. The wide type matches that of the setting
    // compared.
    QCOMPARE(program_->windows->PageWizard()->Settings().styleLimitBytes, std::uintmax_t{7} * 1024 * 1024);
  }

  void wizardNeedsATickedRow() {
    Start(NumberedRows(5));
    Click("SaveHTML");
    QCOMPARE(messages_->Texts(), QStringList{kPageNoRow});
    QVERIFY(!program_->windows->PageWizard()->isVisible());
  }

  // ---- Format manager -----------------------------------------------------------------

  void fileCountBounds_data() {
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("maximum");
    // The maximum is the row count held between 1 and 100: 250 rows give 100, 7 give 7, and an
    // empty list still gives 1, so the range is never empty.
    QTest::newRow("250 rows") << 250 << 100;
    QTest::newRow("7 rows") << 7 << 7;
    QTest::newRow("no rows") << 0 << 1;
  }

  void fileCountBounds() {
    QFETCH(int, rows);
    QFETCH(int, maximum);
    Start(NumberedRows(rows));
    FormatManager* formats = program_->windows->Formats();
    program_->centre()->EnableExportButtons(true);
    Click("addformat");
    QVERIFY(formats->isVisible());
    QCOMPARE(formats->windowTitle(), U("普通文件之导出设置"));
    auto* size = Find<QSpinBox>(formats, "m_size1");
    QCOMPARE(size->minimum(), 1);
    QCOMPARE(size->maximum(), maximum);
    QCOMPARE(size->value(), 1);
    // The spin box pulls values outside its range to the nearest bound: 1000 becomes the maximum
    // and 0 becomes 1.
    size->setValue(1000);
    QCOMPARE(size->value(), maximum);
    QCOMPARE(formats->FileCount(), maximum);
    size->setValue(0);
    QCOMPARE(size->value(), 1);
  }

  void fileCountKeptWhenOpenedOnThePictureTextPage() {
    Start(NumberedRows(7));
    FormatManager* formats = program_->windows->Formats();
    Click("addformat");
    auto* size = Find<QSpinBox>(formats, "m_size1");
    size->setValue(5);
    QTest::mouseClick(Find<QToolButton>(formats, "left1"), Qt::LeftButton);
    QCOMPARE(formats->windowTitle(), U("图文代码之导出设置"));
    // The button of the page shown is drawn raised; autoRaise on the other marks it as not chosen.
    QVERIFY(!Find<QToolButton>(formats, "left1")->autoRaise());
    QVERIFY(Find<QToolButton>(formats, "left0")->autoRaise());
    formats->close();
    // Now there are 8 rows, but the manager reopens on the picture-text page. Maximum 7 and value
    // 5 stay, because the file count is set up anew only when the manager opens on the ordinary
    // page.
    program_->main()->Model()->AppendRow(NumberedRows(1).front().row, false);
    Click("addformat");
    QCOMPARE(size->maximum(), 7);
    QCOMPARE(size->value(), 5);
    QTest::mouseClick(Find<QToolButton>(formats, "left0"), Qt::LeftButton);
    QCOMPARE(formats->windowTitle(), U("普通文件之导出设置"));
    formats->close();
    Click("addformat");
    // Opened on the ordinary page, the maximum follows the 8 rows and the value returns to 1.
    QCOMPARE(size->maximum(), 8);
    QCOMPARE(size->value(), 1);
  }

  // Before the first run: the format manager opens and adds a format; the
  // buttons that export rows wait for rows.
  void formatManagerWorksWithAnEmptyList() {
    Start({});
    ControlCentre* centre = program_->centre();
    FormatManager* formats = program_->windows->Formats();
    OrdinaryFormatEditor* editor = program_->windows->OrdinaryEditor();
    for (const char* name : {"save", "SavePicHTML", "SaveHTML"}) {
      QVERIFY2(!Find<QPushButton>(centre, name)->isEnabled(), name);
    }
    Click("addformat");
    QVERIFY(formats->isVisible());
    auto* size = Find<QSpinBox>(formats, "m_size1");
    QCOMPARE(size->minimum(), 1);
    QCOMPARE(size->maximum(), 1);
    QCOMPARE(formats->FileCount(), 1);
    QTest::mouseClick(Find<QPushButton>(formats, "add1"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    Find<QLineEdit>(editor, "name")->setText(QStringLiteral("txt"));
    Find<QPlainTextEdit>(editor, "vformat")->setPlainText(U("$(商品标题)"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    // Three built-in formats and the new one; adding a format does not depend on rows.
    QCOMPARE(Find<QTableWidget>(formats, "list1")->rowCount(), 4);
    formats->close();
    // Rows arrive and go again: the exporting buttons follow, the manager stays usable.
    Start(NumberedRows(2));
    // Start() replaced the program, so the window pointers taken above are no longer valid and
    // have to be fetched again.
    centre = program_->centre();
    for (const char* name : {"save", "SavePicHTML", "SaveHTML", "addformat"}) {
      QVERIFY2(Find<QPushButton>(centre, name)->isEnabled(), name);
    }
    // "All" ticks the rows and "Del" removes the ticked ones, which empties the list the way a
    // user would.
    QTest::mouseClick(Find<QPushButton>(program_->main(), "All"), Qt::LeftButton);
    QTest::mouseClick(Find<QPushButton>(program_->main(), "Del"), Qt::LeftButton);
    QCOMPARE(program_->main()->Model()->RowCount(), 0);
    for (const char* name : {"save", "SavePicHTML", "SaveHTML"}) {
      QVERIFY2(!Find<QPushButton>(centre, name)->isEnabled(), name);
    }
    Click("addformat");
    QVERIFY(program_->windows->Formats()->isVisible());
  }

  void builtInFormatsAreReadOnlyAndCannotBeDeleted() {
    Start(NumberedRows(3));
    FormatManager* formats = program_->windows->Formats();
    OrdinaryFormatEditor* editor = program_->windows->OrdinaryEditor();
    Click("addformat");
    auto* list1 = Find<QTableWidget>(formats, "list1");
    auto* del1 = Find<QPushButton>(formats, "del1");
    QCOMPARE(list1->rowCount(), 3);
    QCOMPARE(list1->item(0, 0)->text(), QStringLiteral("XML"));
    QCOMPARE(list1->item(2, 0)->text(), QStringLiteral("JSON"));
    QCOMPARE(list1->columnWidth(0), 60);
    QCOMPARE(list1->columnWidth(1), 70);
    for (int row = 0; row < 3; ++row) {
      list1->selectRow(row);
      QVERIFY2(!del1->isEnabled(), qPrintable(QString::number(row)));
    }

    // CSV opens read-only.
    list1->selectRow(1);
    QTest::mouseClick(Find<QPushButton>(formats, "edit1"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), U("默认格式，不能修改。"));
    QVERIFY(!Find<QPushButton>(editor, "Button1")->isEnabled());
    QVERIFY(Find<QLineEdit>(editor, "name")->isReadOnly());
    QVERIFY(Find<QLineEdit>(editor, "desc")->isReadOnly());
    QVERIFY(Find<QPlainTextEdit>(editor, "vformat")->isReadOnly());
    QCOMPARE(Find<QLineEdit>(editor, "name")->text(), QStringLiteral("CSV"));
    // The blank after the opening bracket belongs to the built-in CSV template and has to be
    // matched as it stands.
    QVERIFY(Find<QPlainTextEdit>(editor, "vformat")->toPlainText().contains(U("\"$( 推广量)\"")));
    QVERIFY(Find<QPlainTextEdit>(editor, "note")->toPlainText().startsWith(U("请使用下面这些变量来编辑数据格式\n")));
    QTest::mouseClick(Find<QPushButton>(editor, "Button2"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    // The read-only state has to end with the window: the same editor serves the new format added
    // next.
    QVERIFY(!editor->ReadOnlyMode());

    // Adding afterwards works; the empty name is refused first.
    QTest::mouseClick(Find<QPushButton>(formats, "add1"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), U("新增格式"));
    QVERIFY(Find<QPushButton>(editor, "Button1")->isEnabled());
    QVERIFY(Find<QLineEdit>(editor, "name")->text().isEmpty());
    // Name and template are both empty, so the message asks for both. Once the template is filled
    // in, the second message asks for the name alone, and the editor stays open each time.
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().last(), U("麻烦请把 格式名 数据样式 填写完整"));
    Find<QPlainTextEdit>(editor, "vformat")->setPlainText(U("$(商品标题)\n$(商品价格)"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().last(), U("麻烦请把 格式名 填写完整"));
    QVERIFY(editor->isVisible());
    QCOMPARE(list1->rowCount(), 3);
    Find<QLineEdit>(editor, "name")->setText(QStringLiteral("txt"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    QCOMPARE(list1->rowCount(), 4);
    QCOMPARE(list1->item(3, 0)->text(), QStringLiteral("txt"));
    // The editor's "\n" is stored as "\r\n", and the text as GBK, the form in which files are
    // written.
    QCOMPARE(formats->Store().OrdinaryFormats()[3].templateText, Gbk("$(商品标题)\r\n$(商品价格)"));

    // A user format can be edited and deleted.
    list1->selectRow(3);
    QVERIFY(del1->isEnabled());
    QTest::mouseClick(Find<QPushButton>(formats, "edit1"), Qt::LeftButton);
    QCOMPARE(editor->windowTitle(), U("编辑格式"));
    QVERIFY(!Find<QLineEdit>(editor, "name")->isReadOnly());
    Find<QLineEdit>(editor, "desc")->setText(U("两行"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QCOMPARE(list1->item(3, 1)->text(), U("两行"));
    formats->close();

    // The custom format is a file type of the ordinary export at once.
    messages_->ChooseFileNext(Out("list"), 3);
    Click("save");
    QTRY_VERIFY(messages_->Texts().contains(kOrdinaryDone));
    QCOMPARE(messages_->dialogs.back().filters.at(3), QStringLiteral("txt (*.txt)"));
    // 3 rows of 2 lines each make 6 line ends; a custom format writes no header line, unlike CSV.
    QCOMPARE(ReadGbkFile(Out("list.txt")).count(QStringLiteral("\r\n")), 6);

    Click("addformat");
    list1->selectRow(3);
    QTest::mouseClick(del1, Qt::LeftButton);
    QCOMPARE(list1->rowCount(), 3);
    QVERIFY(!del1->isEnabled());
  }

  void pictureTextCodesAndThePreview() {
    // The settings of an earlier version: empty cells get their stand-ins.
    dir_->WriteConfig(QStringLiteral("[SetSave]\r\nsize1=1\r\n"));
    Start(NumberedRows(2));
    FormatManager* formats = program_->windows->Formats();
    CodeFormatEditor* editor = program_->windows->CodeEditor();
    SnippetPreview* preview = program_->windows->Preview();
    // Made before any modal window opens, so that it sees the preview being blocked if that
    // happens.
    BlockTracker blocked(preview);
    Click("addformat");
    QTest::mouseClick(Find<QToolButton>(formats, "left1"), Qt::LeftButton);
    auto* list2 = Find<QTableWidget>(formats, "list2");
    auto* del2 = Find<QPushButton>(formats, "del2");
    QCOMPARE(list2->rowCount(), 3);
    QCOMPARE(list2->item(1, 0)->text(), U("默认代码2"));
    for (int row = 0; row < 3; ++row) {
      list2->selectRow(row);
      QVERIFY(!del2->isEnabled());
    }

    // A new code opens the preview with an empty page.
    QVERIFY(!preview->isVisible());
    QTest::mouseClick(Find<QPushButton>(formats, "add2"), Qt::LeftButton);
    QVERIFY(editor->isVisible());
    QCOMPARE(editor->windowTitle(), U("新增图文代码"));
    QVERIFY(preview->isVisible());
    QCOMPARE(preview->windowTitle(), U("图文代码效果预览"));
    QVERIFY(preview->Html().isEmpty());
    // The manager takes no input while its editor is open; the preview can
    // be used beside both.
    QVERIFY(!Find<QPushButton>(formats, "add2")->isEnabled());
    // The manager is still the active modal window, so the editor does not block it by being
    // modal; the manager switches off its own buttons instead. That is what leaves the preview
    // usable.
    QVERIFY(QApplication::activeModalWidget() == formats);
    QVERIFY(!blocked.Blocked());
    // Closing is refused while the editor is open, since the editor works on an entry of the
    // manager's list.
    formats->close();
    QVERIFY(formats->isVisible());

    // "预览效果" shows the template as it stands, filled from the first row.
    Find<QPlainTextEdit>(editor, "vformat")->setPlainText(QStringLiteral("<b>$(商品标题)</b> $(30天售出)"));
    // The preview takes the text from the editor field, not from a saved entry: this code has no
    // name yet and is not in the list.
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    QCOMPARE(preview->Html(), U("<b>商品1号</b> 12 件"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button2"), Qt::LeftButton);
    QCOMPARE(messages_->Texts().last(), U("麻烦请把 名称 填写完整"));
    Find<QLineEdit>(editor, "name")->setText(U("我的代码"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button2"), Qt::LeftButton);
    QVERIFY(!editor->isVisible());
    QVERIFY(!preview->isVisible());
    QVERIFY(Find<QPushButton>(formats, "add2")->isEnabled());
    QCOMPARE(list2->rowCount(), 4);
    list2->selectRow(3);
    QVERIFY(del2->isEnabled());

    // A default code can be edited; "取消" changes nothing.
    list2->selectRow(0);
    QTest::mouseClick(Find<QPushButton>(formats, "edit2"), Qt::LeftButton);
    QCOMPARE(editor->windowTitle(), U("编辑图文代码"));
    QVERIFY(!Find<QLineEdit>(editor, "name")->isReadOnly());
    QVERIFY(preview->isVisible());
    QVERIFY(preview->Html().contains(U("商品1号")));
    Find<QLineEdit>(editor, "name")->setText(U("改过的"));
    // Leaves the stored name untouched, although the field had been changed. Default codes can be
    // edited, but unlike added ones not deleted.
    QTest::mouseClick(Find<QPushButton>(editor, "Button3"), Qt::LeftButton);
    QCOMPARE(list2->item(0, 0)->text(), U("默认代码1"));

    // "删除" takes the entry selected in list2, whatever list1 holds.
    Find<QTableWidget>(formats, "list1")->selectRow(0);
    list2->selectRow(3);
    QTest::mouseClick(del2, Qt::LeftButton);
    QCOMPARE(list2->rowCount(), 3);
    QCOMPARE(Find<QTableWidget>(formats, "list1")->rowCount(), 3);

    // "预览效果" of the manager; closing the manager hides the preview.
    list2->selectRow(2);
    QTest::mouseClick(Find<QPushButton>(formats, "view2"), Qt::LeftButton);
    QVERIFY(preview->isVisible());
    QVERIFY(preview->Html().contains(U("商品1号")));
    QVERIFY(preview->Html().contains(U("30天售出 ")));
    formats->close();
    QVERIFY(!preview->isVisible());
  }

  // A hostile code in the preview: no script of it runs (script element,
  // event attributes, javascript: link), no local file is read, nothing but
  // its pictures is fetched from the web.
  void previewRunsNoScriptAndReadsNoLocalFile() {
    Start({});
    PictureServer web;
    const QString html =
        QStringLiteral(
            "<html><head><title>quiet</title><link rel=\"stylesheet\" href=\"%1\"></head><body>"
            "<p id=\"t\">plain</p>"
            "<script>document.title='script ran';document.getElementById('t').textContent='script ran';</script>"
            "<img id=\"broken\" src=\"x:nothing\" onerror=\"document.title='onerror ran'\">"
            "<svg onload=\"document.title='onload ran'\"></svg>"
            "<img id=\"local\" src=\"file:///etc/hostname\"><iframe src=\"file:///etc/passwd\"></iframe>"
            "<img id=\"web\" src=\"%2\">"
            "<a id=\"js\" href=\"javascript:document.title='link ran'\">link</a>"
            "</body></html>")
            .arg(web.Address("/style.css"), web.Address("/pixel.png"));
    SnippetPreview* preview = program_->windows->Preview();
    QWebEnginePage* page = preview->Web()->page();
    // Created before ShowHtml, so that a quick load cannot finish unseen.
    QSignalSpy loaded(page, &QWebEnginePage::loadFinished);
    preview->ShowHtml(SnippetPreview::PreviewCaption(), html);
    QTRY_VERIFY_WITH_TIMEOUT(!loaded.isEmpty() && loaded.last().first().toBool(), 20000);
    // A width of 2 means the picture was fetched and decoded. It also marks the point at which the
    // page has handled its contents, so the checks that nothing ran are not made too early.
    QTRY_COMPARE_WITH_TIMEOUT(Inspect(page, QStringLiteral("document.getElementById('web').naturalWidth")).toInt(), 2,
                              10000);
    // A click on the javascript: link, as the user would.
    Inspect(page, QStringLiteral("document.getElementById('js').click()"));
    // Time for the link to act if it could; an immediate check would pass even when a title change
    // was on its way.
    QTest::qWait(300);

    QCOMPARE(page->title(), QStringLiteral("quiet"));
    QCOMPARE(Inspect(page, QStringLiteral("document.title")).toString(), QStringLiteral("quiet"));
    QCOMPARE(Inspect(page, QStringLiteral("document.getElementById('t').textContent")).toString(),
             QStringLiteral("plain"));
    // A picture that did not load has a natural width of 0.
    QCOMPARE(Inspect(page, QStringLiteral("document.getElementById('local').naturalWidth")).toInt(), 0);
    QVERIFY(!page->settings()->testAttribute(QWebEngineSettings::JavascriptEnabled));
    QVERIFY(page->profile()->isOffTheRecord());
    // The picture came over http; the style sheet was refused before it left.
    QCOMPARE(web.paths, QStringList{QStringLiteral("/pixel.png")});
    const QList<QUrl> refused = preview->Refused();
    QVERIFY(refused.contains(QUrl(web.Address("/style.css"))));
    // The page itself is loaded from a data: address, which previewRequestRule allows for the main
    // frame. It must not turn up among the refused ones.
    for (const QUrl& url : refused) QVERIFY2(url.scheme() != QStringLiteral("data"), qPrintable(url.toString()));
  }

  void previewRequestRule() {
    const struct {
      const char* url;
      bool picture;
      bool mainFrame;
      bool allowed;
    } cases[] = {
        {"data:text/html;charset=UTF-8,x", false, true, true},
        {"about:blank", false, true, true},
        {"http://img.example/a.jpg", true, false, true},
        {"HTTPS://img.example/a.jpg", true, false, true},
        {"http://shop.example/", false, true, false},  // a link followed inside the preview
        {"http://img.example/s.css", false, false, false},
        {"file:///etc/hostname", true, false, false},
        {"file:///etc/passwd", false, true, false},
        {"data:image/png;base64,AAAA", true, false, false},
        {"ftp://img.example/a.jpg", true, false, false},
        {"qrc:/quellix/icons/quellix.svg", true, false, false},
        {"http:///a.jpg", true, false, false},
    };
    for (const auto& c : cases) {
      QVERIFY2(SnippetPreview::RequestAllowed(QUrl(QString::fromLatin1(c.url)), c.picture, c.mainFrame) == c.allowed,
               c.url);
    }
  }

  void previewWithoutRowsShowsTheTemplate() {
    Start({});
    FormatManager* formats = program_->windows->Formats();
    // Opened directly; a preview needs neither rows nor the control centre's button.
    formats->OpenModal();
    QTest::mouseClick(Find<QToolButton>(formats, "left1"), Qt::LeftButton);
    Find<QTableWidget>(formats, "list2")->selectRow(0);
    QTest::mouseClick(Find<QPushButton>(formats, "view2"), Qt::LeftButton);
    SnippetPreview* preview = program_->windows->Preview();
    QVERIFY(preview->isVisible());
    // With no first row to fill it from, the template is shown with its variables as written.
    QVERIFY(preview->Html().contains(U("$(商品标题)")));
    QVERIFY(preview->Html().contains(U("$(推广链接)")));
  }

  void formatsAreWrittenAtExitAndReadAtStart() {
    Start(NumberedRows(3));
    FormatManager* formats = program_->windows->Formats();
    OrdinaryFormatEditor* editor = program_->windows->OrdinaryEditor();
    Click("addformat");
    QTest::mouseClick(Find<QPushButton>(formats, "add1"), Qt::LeftButton);
    Find<QLineEdit>(editor, "name")->setText(QStringLiteral("txt"));
    Find<QPlainTextEdit>(editor, "vformat")->setPlainText(U("第一行\n$(商品标题)"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    Find<QSpinBox>(formats, "m_size1")->setValue(2);
    formats->close();
    // The settings are written as the main window closes, so this has to come before the program
    // is destroyed and the file read.
    QVERIFY(program_->main()->close());
    program_.reset();

    const QString config = dir_->ReadConfig();
    QVERIFY2(config.contains(QStringLiteral("[SetSave]\r\n")), qPrintable(config));
    // The size counts the built-in formats too, while the names are numbered from 0: the fourth
    // entry is list1_name_3.
    QVERIFY(config.contains(QStringLiteral("list1_size=4\r\n")));
    QVERIFY(config.contains(QStringLiteral("size1=2\r\n")));
    QVERIFY(config.contains(QStringLiteral("list1_name_3=txt\r\n")));
    QVERIFY(config.contains(QStringLiteral("list2_size=3\r\n")));

    Start({});
    const FormatStore& store = program_->windows->Formats()->Store();
    QCOMPARE(store.OrdinaryFormats().size(), std::size_t{4});
    QCOMPARE(store.OrdinaryFormats()[3].templateText, Gbk("第一行\r\n$(商品标题)"));
    // The stored 2 is kept although the list is empty, as the limit by rows is applied only when
    // the manager opens.
    QCOMPARE(program_->windows->Formats()->FileCount(), 2);
  }

  // ---- Screenshots (QUELLIX_SCREENSHOT_DIR) ----------------------------------------------

  void screenshotsOfTheFormatWindows() {
    if (qEnvironmentVariableIsEmpty("QUELLIX_SCREENSHOT_DIR")) QSKIP("QUELLIX_SCREENSHOT_DIR is not set");
    // The product pictures come from the sample site.
    samplesite::SampleSite site;
    // Port 0 lets the system choose a free port; HostPort() then gives the address used in the
    // rows and the options.
    QVERIFY(site.Start(0));
    std::vector<ListRow> rows = NumberedRows(6, 6);
    const std::string host = "http://" + site.HostPort();
    rows[0].row.cells[ItemField::Title] = Gbk("韩版修身显瘦长袖连衣裙 秋冬新款");
    rows[0].row.cells[ItemField::PictureUrl] = host + "/bao/uploaded/i1/T1520000000001.jpg";
    rows[0].row.cells[ItemField::ItemUrl] = host + "/item.htm?id=520000000001";
    rows[0].row.cells[ItemField::PromotionLink] = host + "/click?e=520000000001&pid=mm_12121262_0_0";
    Start(rows, dir_->Options(site.HostPort()));
    FormatManager* formats = program_->windows->Formats();
    Click("addformat");
    QTest::qWait(200);
    SaveScreenshot(formats, "format-manager.png");
    QTest::mouseClick(Find<QToolButton>(formats, "left1"), Qt::LeftButton);
    auto* list2 = Find<QTableWidget>(formats, "list2");
    list2->selectRow(0);
    QTest::qWait(100);
    SaveScreenshot(formats, "format-manager-codes.png");

    SnippetPreview* preview = program_->windows->Preview();
    // Watches the view before the click that loads it, so wait() cannot miss the signal.
    QSignalSpy loaded(preview->Web(), &QWebEngineView::loadFinished);
    QTest::mouseClick(Find<QPushButton>(formats, "view2"), Qt::LeftButton);
    QVERIFY(loaded.wait(10000));
    // Extra time after loading, so that the pictures are painted before the window is captured.
    QTest::qWait(1500);
    SaveScreenshot(preview, "preview.png");

    list2->selectRow(1);
    QTest::mouseClick(Find<QPushButton>(formats, "edit2"), Qt::LeftButton);
    QTest::qWait(300);
    SaveScreenshot(program_->windows->CodeEditor(), "format-editor-codes.png");
    QTest::mouseClick(Find<QPushButton>(program_->windows->CodeEditor(), "Button3"), Qt::LeftButton);
    QTest::mouseClick(Find<QToolButton>(formats, "left0"), Qt::LeftButton);
    Find<QTableWidget>(formats, "list1")->selectRow(0);
    QTest::mouseClick(Find<QPushButton>(formats, "edit1"), Qt::LeftButton);
    QTest::qWait(300);
    SaveScreenshot(program_->windows->OrdinaryEditor(), "format-editor-readonly.png");
    // The browser's connections to the site go before the site.
    program_.reset();
  }

 private:
  void Start(const std::vector<ListRow>& rows, const StartupOptions& options) {
    // Pointers to windows of an earlier program are invalid after this. The folder stays the same,
    // so the new program reads the settings the former one wrote.
    program_ = std::make_unique<Program>(options);
    MainWindow* form = program_->main();
    for (const ListRow& listed : rows) form->Model()->AppendRow(listed.row, listed.ticked);
    // An empty list leaves the buttons as they are at program start, with the exports switched
    // off; tests that need them on enable them by hand.
    if (!rows.empty()) {
      // As after a run with data.
      form->EnableListButtons(true);
      program_->centre()->SetRunControlsEnabled(true);
      form->UpdateCounter();
    }
    // Made for each start because exports do not create missing folders. It also keeps the written
    // files apart from the program's own.
    QDir().mkpath(dir_->Path() + QStringLiteral("/out"));
  }
  void Start(const std::vector<ListRow>& rows) { Start(rows, dir_->Options()); }

  void Click(const char* button) {
    auto* found = Find<QPushButton>(program_->centre(), button);
    // A simulated click on a disabled button has no effect, so without this check a test would
    // fail later and with a less clear reason.
    QVERIFY2(found->isEnabled(), button);
    QTest::mouseClick(found, Qt::LeftButton);
  }

  // The custom ordinary format "txt" (the fourth type), added in the format manager.
  void AddCustomFormat() {
    FormatManager* formats = program_->windows->Formats();
    OrdinaryFormatEditor* editor = program_->windows->OrdinaryEditor();
    Click("addformat");
    QTest::mouseClick(Find<QPushButton>(formats, "add1"), Qt::LeftButton);
    Find<QLineEdit>(editor, "name")->setText(QStringLiteral("txt"));
    Find<QPlainTextEdit>(editor, "vformat")->setPlainText(U("$(商品标题)"));
    QTest::mouseClick(Find<QPushButton>(editor, "Button1"), Qt::LeftButton);
    // Checks that the format really was added, because callers choose it by its position, index 3.
    QCOMPARE(Find<QTableWidget>(formats, "list1")->rowCount(), 4);
    formats->close();
  }

  // Truncates an existing file and writes the bytes unchanged. It returns nothing because the
  // QVERIFY macros leave a function with a plain return.
  static void WriteText(const QString& path, const QByteArray& text) {
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(text);
  }

  QString Out(const char* name) const { return Out(QString::fromUtf8(name)); }
  QString Out(const QString& name) const { return dir_->Path() + QStringLiteral("/out/") + name; }

  // Copies a template from the source tree into the temporary program folder, which starts without
  // one; tests rely on that to see the missing-template messages first.
  void CopyTemplate(int number) {
    namespace fs = std::filesystem;
    const fs::path from = fs::path(quellix::testing::SourceDir()) / "data" / "template" / std::to_string(number);
    const fs::path to = fs::path(dir_->Path().toStdString()) / "template" / std::to_string(number);
    std::error_code ec;
    // The overload with an error code does not throw, so a failed copy is reported as a test
    // failure with the system's text.
    fs::copy(from, to, fs::copy_options::recursive, ec);
    QVERIFY2(!ec, ec.message().c_str());
  }

  // Declared in the order in which they are needed, so destruction runs the other way: the
  // program, the folder, then the recorder, the same order as in cleanup().
  std::unique_ptr<RecordingMessages> messages_;
  std::unique_ptr<TempProgramDir> dir_;
  std::unique_ptr<Program> program_;
};

QUELLIX_GUI_TEST_MAIN(ExportWindowsTest)

#include "ExportWindowsTest.moc"
