/*
 * Collects the texts and template choice for a single HTML page and has the core write it. The
 * window is built once; Open() stores list positions, and the rows behind them are fetched when
 * WritePage() runs. The table is filled from PageTemplates() in order, which lets a selected row
 * lead back to its template. WritePage() and PreviewClicked() both check that the file they need
 * exists before they go on. Texts are Unicode in the widgets and GBK in the core, so they are
 * converted at each crossing.
 */
#include "gui/export/PageExportWizard.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QUrl>
#include <QVBoxLayout>

#include "core/export/SnippetExport.h"
#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "gui/common/SaveDialog.h"
#include "gui/mainwindow/MainWindow.h"

namespace quellix {
namespace {

constexpr int kRowHeight = 21;
constexpr int kEditWidth = 450;

}  // namespace

PageExportWizard::PageExportWizard(MainWindow* main, SaveDialog* saveDialog, PidSource pid)
    : QDialog(main, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(main),
      saveDialog_(saveDialog),
      pid_(std::move(pid)) {
  setObjectName(QStringLiteral("THtmlForm"));
  setWindowTitle(U("单页HTML导出向导"));
  setWindowModality(Qt::ApplicationModal);

  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(10, 10, 10, 10);
  root->setSpacing(6);
  // The window takes the size its layout asks for and the user cannot resize it.
  root->setSizeConstraint(QLayout::SetFixedSize);

  const PageSettings defaults = DefaultPageSettings();
  auto addEdit = [this, root](const char* caption, const char* name, const std::string& text) {
    auto* group = new QGroupBox(U(caption), this);
    auto* layout = new QVBoxLayout(group);
    layout->setContentsMargins(8, 4, 8, 6);
    auto* edit = new QLineEdit(FromGbk(text), group);
    edit->setObjectName(QString::fromLatin1(name));
    edit->setFixedWidth(kEditWidth);
    // A default longer than the edit then shows its beginning, not its end.
    edit->setCursorPosition(0);
    layout->addWidget(edit);
    root->addWidget(group);
    return edit;
  };
  title_ = addEdit("标题 title", "title", defaults.title);
  keywords_ = addEdit("关键 keywords", "keywords", defaults.keywords);
  desc_ = addEdit("描述 description", "desc", defaults.description);

  auto* group = new QGroupBox(U("选择模板类型"), this);
  auto* groupLayout = new QVBoxLayout(group);
  groupLayout->setContentsMargins(8, 4, 8, 6);
  const std::vector<PageTemplate>& templates = PageTemplates();
  list_ = new QTableWidget(static_cast<int>(templates.size()), 2, group);
  list_->setObjectName(QStringLiteral("list"));
  list_->horizontalHeader()->hide();
  list_->verticalHeader()->hide();
  list_->verticalHeader()->setDefaultSectionSize(kRowHeight);
  list_->setColumnWidth(0, 70);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->setShowGrid(true);
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  for (std::size_t i = 0; i < templates.size(); ++i) {
    const int row = static_cast<int>(i);
    list_->setItem(row, 0, new QTableWidgetItem(FromGbk(templates[i].caption)));
    auto* description = new QTableWidgetItem(FromGbk(templates[i].description));
    // Long descriptions are cut off, since wrapping and horizontal scrolling are both off; the
    // tooltip shows the whole text.
    description->setToolTip(description->text());
    list_->setItem(row, 1, description);
  }
  // The height fits all rows without scrolling: 3 templates with a frame of 1 give 21 * 3 + 2 * 1
  // + 1 = 66 pixels.
  list_->setFixedSize(kEditWidth, kRowHeight * static_cast<int>(templates.size()) + 2 * list_->frameWidth() + 1);
  list_->selectRow(0);
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { WritePage(); });
  groupLayout->addWidget(list_);
  root->addWidget(group);

  auto* buttons = new QHBoxLayout();
  buttons->setSpacing(8);
  buttons->addStretch(1);
  auto* previewSample = new QPushButton(U("预览示例"), this);
  previewSample->setObjectName(QStringLiteral("Button1"));
  // Keeps Enter for the default button "确定" even while this button has the focus.
  previewSample->setAutoDefault(false);
  auto* ok = new QPushButton(U("确定"), this);
  ok->setObjectName(QStringLiteral("ok"));
  ok->setDefault(true);
  connect(previewSample, &QPushButton::clicked, this, [this] { PreviewClicked(); });
  connect(ok, &QPushButton::clicked, this, [this] { WritePage(); });
  buttons->addWidget(previewSample);
  buttons->addWidget(ok);
  root->addLayout(buttons);
}

// Replaces the positions of the previous call. A window that is already visible stays where the
// user put it; otherwise it is centred on the main window, after adjustSize() so that the width
// and height used are the final ones.
void PageExportWizard::Open(std::vector<std::size_t> positions) {
  positions_ = std::move(positions);
  if (!isVisible()) {
    adjustSize();
    const QRect mainFrame = main_->frameGeometry();
    move(mainFrame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  show();
  raise();
  activateWindow();
}

// Numbers start at 1, which leaves 0 free to mean that no row is selected; callers must test for
// it before using the number as an index.
int PageExportWizard::TemplateNumber() const {
  const QList<QTableWidgetItem*> selected = list_->selectedItems();
  if (selected.isEmpty()) return 0;
  return PageTemplates()[static_cast<std::size_t>(selected.front()->row())].number;
}

// Decides by comparing text, not by tracking edits: on a switch to FactsOnly, a title equal to the
// Fallbacks default is replaced, while one that differs by a single character stays. A second call
// with the same value therefore changes nothing in fields that were already switched.
void PageExportWizard::SetEmptyCells(EmptyCells emptyCells) {
  const EmptyCells other = emptyCells == EmptyCells::FactsOnly ? EmptyCells::Fallbacks : EmptyCells::FactsOnly;
  const PageSettings before = DefaultPageSettingsFor(other);
  const PageSettings now = DefaultPageSettingsFor(emptyCells);
  const auto follow = [](QLineEdit* edit, const std::string& old, const std::string& text) {
    if (edit->text() == FromGbk(old)) {
      edit->setText(FromGbk(text));
      edit->setCursorPosition(0);
    }
  };
  follow(title_, before.title, now.title);
  follow(keywords_, before.keywords, now.keywords);
  follow(desc_, before.description, now.description);
  emptyCells_ = emptyCells;
}

PageSettings PageExportWizard::Settings() const {
  PageSettings settings;
  settings.title = ToGbk(title_->text());
  settings.keywords = ToGbk(keywords_->text());
  settings.description = ToGbk(desc_->text());
  // Calling an empty std::function throws, so a wizard without a PID source gives an empty PID.
  settings.pid = pid_ ? pid_() : std::string();
  settings.emptyCells = emptyCells_;
  settings.styleLimitBytes = styleLimitBytes_;
  return settings;
}

// Checks the template before asking for a file name, so the user is not sent through the save
// dialog for a page that cannot be made. Cancelling the dialog ends the call with nothing written.
void PageExportWizard::WritePage() {
  const int number = TemplateNumber();
  const std::string& dataDir = main_->Paths().dataDir;
  if (number == 0 || !QFileInfo(FromNativePath(PageTemplateFile(dataDir, number))).isFile()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(PageTemplateMissingMessage()));
    return;
  }

  // Relies on the templates being numbered 1, 2, 3 and so on in list order: number 2 is read from
  // index 1. A gap in the numbers would pick the wrong type name here.
  const PageTemplate& chosen = PageTemplates()[static_cast<std::size_t>(number - 1)];
  SaveDialog* dialog = saveDialog_;
  dialog->SetFilter(FromGbk(chosen.typeName) + QStringLiteral("(*.html)|*.html"));
  // Hands the dialog the name PageFileName() makes of the choice, which may differ from what was
  // typed.
  const auto written = [](const QString& fileName, int) {
    return std::vector<std::string>{PageFileName(NativePath(fileName))};
  };
  if (!dialog->Execute(this, written)) return;

  // The positions index the list as it is now, so they must still fit the rows that were ticked
  // when Open() was called.
  const std::vector<ItemRow> rows = RowsAt(main_->Rows(), positions_);
  const ExportOutcome outcome =
      ExportSinglePage(dataDir, number, rows, Settings(), NativePath(dialog->FileName()), main_->HostSettings());
  const QString text =
      outcome.status == ExportStatus::FileError ? FromNativePath(outcome.fileError) : FromGbk(outcome.message);
  // A finished export with a text is reported together with the file name; any other text is shown
  // as a plain message, and an empty text shows nothing.
  if (outcome.status == ExportStatus::Done && !text.isEmpty()) {
    TellExportDone(this, text, dialog->FileName());
  } else if (!text.isEmpty()) {
    Messages().Information(this, ApplicationCaption(), text);
  }
}

void PageExportWizard::PreviewClicked() {
  const int number = TemplateNumber();
  const QString sample = FromNativePath(PageSampleFile(main_->Paths().dataDir, number));
  if (number == 0 || !QFileInfo(sample).isFile()) {
    Messages().Information(this, ApplicationCaption(), FromGbk(PageSampleMissingMessage()));
    return;
  }
  // The absolute path keeps the URL independent of the program's working folder.
  OpenOnDesktop(this, QUrl::fromLocalFile(QFileInfo(sample).absoluteFilePath()));
}

}  // namespace quellix
