/*
 * Manages the export formats in three pages: ordinary formats, picture-text codes and share texts.
 * The first two pages show the format store in tables whose row numbers are the store's indexes,
 * so after each change to the store the table is filled anew and the selection set again. Adding
 * and editing is asynchronous: a pending action is noted, an editor is shown while the manager's
 * content is disabled, and the editor's finished signal applies the result. LoadFrom and StoreInto
 * carry the settings in and out, and SetEditors must have run before entries can be added or
 * edited.
 */
#include "gui/export/FormatManager.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QSpinBox>
#include <QStackedWidget>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "gui/common/ExportSupport.h"
#include "gui/common/GbkText.h"
#include "gui/export/CodeFormatEditor.h"
#include "gui/export/OrdinaryFormatEditor.h"
#include "gui/export/ShareFormatPage.h"
#include "gui/export/SnippetPreview.h"
#include "gui/mainwindow/MainWindow.h"
#include "gui/run/ResultListModel.h"

namespace quellix {
namespace {

// These numbers are indexes into the page stack and must match the order in which the constructor
// adds the pages.
constexpr int kOrdinaryPage = 0;
constexpr int kCodePage = 1;
constexpr int kSharePage = 2;
constexpr int kIconSize = 32;
constexpr int kRowHeight = 21;

// The two page pictures: a sheet of lines for the ordinary files, a picture
// beside lines of text for the picture-text code.
QIcon PagePicture(bool pictureText) {
  QPixmap pixmap(kIconSize, kIconSize);
  // A new pixmap has undefined contents, so it is cleared before anything is drawn.
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  const QColor ink(0x3A, 0x5F, 0xA8);
  if (!pictureText) {
    QPainterPath sheet;
    sheet.moveTo(7, 3);
    sheet.lineTo(20, 3);
    sheet.lineTo(26, 9);
    sheet.lineTo(26, 29);
    sheet.lineTo(7, 29);
    sheet.closeSubpath();
    painter.fillPath(sheet, Qt::white);
    painter.setPen(QPen(ink, 1.5));
    painter.drawPath(sheet);
    painter.drawLine(QPointF(20, 3), QPointF(20, 9));
    painter.drawLine(QPointF(20, 9), QPointF(26, 9));
    painter.setPen(QPen(QColor(0x8A, 0x9B, 0xC0), 1.5));
    // Four text lines, at y = 13, 17, 21 and 25, inside the sheet that ends at 29.
    for (int y = 13; y <= 25; y += 4) painter.drawLine(QPointF(10, y), QPointF(23, y));
  } else {
    painter.setPen(QPen(ink, 1.5));
    painter.setBrush(QColor(0xDD, 0xEE, 0xFF));
    painter.drawRoundedRect(QRectF(3, 5, 15, 14), 2, 2);
    QPainterPath hill;
    hill.moveTo(4, 18);
    hill.lineTo(9, 11);
    hill.lineTo(13, 15);
    hill.lineTo(17, 12);
    hill.lineTo(17, 18);
    hill.closeSubpath();
    painter.fillPath(hill, QColor(0x4C, 0xA0, 0x50));
    painter.setBrush(QColor(0xFF, 0xB0, 0x20));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPointF(13.5, 8.5), 1.8, 1.8);
    painter.setPen(QPen(QColor(0x8A, 0x9B, 0xC0), 1.5));
    // Three short lines beside the picture, at y = 7, 12 and 17; the next loop draws two
    // full-width ones below it, at 23 and 28.
    for (int y = 7; y <= 17; y += 5) painter.drawLine(QPointF(21, y), QPointF(29, y));
    for (int y = 23; y <= 28; y += 5) painter.drawLine(QPointF(3, y), QPointF(29, y));
  }
  return QIcon(pixmap);
}

// Builds an empty table from pairs of caption and column width. Headers cannot be clicked and
// nothing sorts the rows, which keeps row numbers equal to store indexes.
QTableWidget* MakeList(QWidget* parent, const char* name, std::initializer_list<std::pair<const char*, int>> columns) {
  auto* list = new QTableWidget(0, static_cast<int>(columns.size()), parent);
  list->setObjectName(QString::fromLatin1(name));
  QStringList captions;
  int column = 0;
  int width = 0;
  for (const auto& [caption, columnWidth] : columns) {
    captions << U(caption);
    list->setColumnWidth(column++, columnWidth);
    width += columnWidth;
  }
  list->setHorizontalHeaderLabels(captions);
  list->horizontalHeader()->setSectionsClickable(false);
  list->horizontalHeader()->setHighlightSections(false);
  // The last column takes the width left over, so its given width counts mainly towards the
  // minimum size below.
  list->horizontalHeader()->setStretchLastSection(true);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(kRowHeight);
  list->setShowGrid(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  // The cells are only a view of the store; typing into them would change nothing there, so
  // changes go through the editors.
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setWordWrap(false);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // The sum of the columns plus both frames and 20 pixels to spare: the ordinary list has 60 + 70
  // + 120 = 250 before the frames.
  list->setMinimumSize(width + 2 * list->frameWidth() + 20, 190);
  return list;
}

}  // namespace

FormatManager::FormatManager(MainWindow* main)
    : QDialog(main, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(main) {
  setObjectName(QStringLiteral("TSetSaveForm"));
  setWindowModality(Qt::ApplicationModal);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  // Everything visible sits in this one widget, so disabling it blocks the whole manager while an
  // editor is open.
  content_ = new QWidget(this);
  content_->setObjectName(QStringLiteral("Content"));
  outer->addWidget(content_);
  auto* root = new QHBoxLayout(content_);
  root->setContentsMargins(8, 8, 8, 8);
  root->setSpacing(8);

  pages_ = new QStackedWidget(content_);
  pages_->setObjectName(QStringLiteral("Pages"));
  pages_->addWidget(BuildOrdinaryPage());
  pages_->addWidget(BuildCodePage());
  sharePage_ = new ShareFormatPage(pages_);
  pages_->addWidget(sharePage_);
  // The share page has an editor of its own; the content is blocked for it just as ShowEditor does
  // for the other two.
  connect(sharePage_, &ShareFormatPage::editorShown, this, [this](bool shown) { content_->setEnabled(!shown); });
  root->addWidget(pages_);

  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  auto makePicture = [this](const char* name, const char* caption, const QIcon& picture) {
    auto* button = new QToolButton(content_);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(picture);
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setText(U(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(64, 60);
    return button;
  };
  formatPageButton_ = makePicture("left0", "普通文件", PagePicture(false));
  codePageButton_ = makePicture("left1", "图文代码", PagePicture(true));
  sharePageButton_ = makePicture("left2", "分享文案", ShareFormatPicture());
  connect(sharePageButton_, &QToolButton::clicked, this, [this] { ShowSharePage(); });
  connect(formatPageButton_, &QToolButton::clicked, this, [this] { ShowFormatPage(); });
  connect(codePageButton_, &QToolButton::clicked, this, [this] { ShowCodePage(); });
  column->addWidget(formatPageButton_);
  column->addWidget(codePageButton_);
  column->addWidget(sharePageButton_);
  column->addStretch(1);
  auto* ok = new QPushButton(U("确定"), content_);
  ok->setObjectName(QStringLiteral("Button1"));
  ok->setDefault(true);
  ok->setFixedWidth(64);
  // accept() ends in done(), so this button too is refused while an editor is open.
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok);
  root->addLayout(column);

  // The built-in formats come with the store; LoadFrom adds the user's.
  ShowStore();
}

// The store is loaded first and shown last; showing it also returns to the ordinary page and
// selects the first row of both lists.
void FormatManager::LoadFrom(const ProfileFile& settings) {
  store_.Load(settings);
  sharePage_->LoadFrom(settings);
  ShowStore();
}

void FormatManager::StoreInto(ProfileFile& settings) {
  // The spin box holds the current file count, so it has to be copied into the store before the
  // store is saved.
  store_.SetFileCount(FileCount());
  store_.Save(settings);
  sharePage_->StoreInto(settings);
}

void FormatManager::SetShareFolder(std::string folder) {
  sharePage_->SetFolder(std::move(folder));
}

// Needs all widgets of the first two pages and the page buttons, which is why the constructor
// calls it last. An empty list simply ends up without a selection.
void FormatManager::ShowStore() {
  fileCount_->setValue(store_.FileCount());
  FillList(formatList_, store_.OrdinaryFormats());
  FillList(codeList_, store_.PictureTextCodes());
  SelectRow(formatList_, 0);
  SelectRow(codeList_, 0);
  ShowPage(kOrdinaryPage);
}

QWidget* FormatManager::BuildOrdinaryPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("OrdinaryPage"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  formatList_ = MakeList(page, "list1", {{"格式名", 60}, {"格式说明", 70}, {"数据样式", 120}});
  // The slot reads both lists, yet the code list is built only after this page. Both tables stay
  // empty until ShowStore, so no selection change arrives before then.
  connect(formatList_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateDeleteButtons(); });
  connect(formatList_, &QTableWidget::cellDoubleClicked, this, [this] { EditFormat(); });
  layout->addWidget(formatList_, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(6);
  auto* addFormat = MakeFormatButton(page, "add1", "新增");
  auto* editFormat = MakeFormatButton(page, "edit1", "编辑");
  deleteFormat_ = MakeFormatButton(page, "del1", "删除");
  connect(addFormat, &QPushButton::clicked, this, [this] { AddFormat(); });
  connect(editFormat, &QPushButton::clicked, this, [this] { EditFormat(); });
  connect(deleteFormat_, &QPushButton::clicked, this, [this] { DeleteFormat(); });
  for (QPushButton* button : {addFormat, editFormat, deleteFormat_}) bar->addWidget(button);
  bar->addStretch(1);
  bar->addWidget(new QLabel(U("导出文件数:"), page));
  fileCount_ = new QSpinBox(page);
  fileCount_->setObjectName(QStringLiteral("m_size1"));
  // The widest range; OpenModal narrows the upper end to the rows at hand.
  fileCount_->setRange(1, kMaxFileCount);
  fileCount_->setAlignment(Qt::AlignCenter);
  fileCount_->setFixedWidth(58);
  bar->addWidget(fileCount_);
  layout->addLayout(bar);
  return page;
}

QWidget* FormatManager::BuildCodePage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("CodePage"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  codeList_ = MakeList(page, "list2", {{"名称", 70}, {"说明", 80}, {"图文代码", 125}});
  connect(codeList_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateDeleteButtons(); });
  connect(codeList_, &QTableWidget::cellDoubleClicked, this, [this] { EditCode(); });
  layout->addWidget(codeList_, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(6);
  auto* addCode = MakeFormatButton(page, "add2", "新增");
  auto* editCode = MakeFormatButton(page, "edit2", "编辑");
  deleteCode_ = MakeFormatButton(page, "del2", "删除");
  auto* previewCode = MakeFormatButton(page, "view2", "预览效果");
  previewCode->setToolTip(U("点击这里可以看看效果"));
  connect(addCode, &QPushButton::clicked, this, [this] { AddCode(); });
  connect(editCode, &QPushButton::clicked, this, [this] { EditCode(); });
  connect(deleteCode_, &QPushButton::clicked, this, [this] { DeleteCode(); });
  connect(previewCode, &QPushButton::clicked, this, [this] { PreviewCode(); });
  for (QPushButton* button : {addCode, editCode, deleteCode_}) bar->addWidget(button);
  bar->addStretch(1);
  bar->addWidget(previewCode);
  layout->addLayout(bar);
  return page;
}

// Both editors must be non-null, since they are connected and used at once. To be called once: a
// second call with the same editors would connect finished twice and handle each result twice.
void FormatManager::SetEditors(OrdinaryFormatEditor* formatEditor, CodeFormatEditor* codeEditor,
                               SnippetPreview* preview) {
  formatEditor_ = formatEditor;
  codeEditor_ = codeEditor;
  preview_ = preview;
  connect(formatEditor_, &QDialog::finished, this, [this](int result) { FormatEditorFinished(result); });
  connect(codeEditor_, &QDialog::finished, this, [this](int result) { CodeEditorFinished(result); });
  // The filler runs when a preview is asked for and so reads the rows of that moment. It holds
  // this manager, which must exist as long as the editor may call it.
  codeEditor_->SetPreview(preview_, [this](std::string_view gbkTemplate) { return FilledCode(gbkTemplate); });
}

int FormatManager::FileCount() const {
  return fileCount_->value();
}

bool FormatManager::OrdinaryPageShown() const {
  return pages_->currentIndex() == kOrdinaryPage;
}

// Shows the window and returns at once; the modality set in the constructor blocks the other
// windows, not a nested loop. If the window is already visible it keeps its place and is only
// brought to the front.
void FormatManager::OpenModal() {
  if (OrdinaryPageShown()) {
    // No more files than rows, but at least 1: an empty list gives a maximum of 1, and 5 rows give
    // 5 if kMaxFileCount allows it. The value then starts again from 1. When another page is
    // showing, both stay as they were.
    fileCount_->setMaximum(qBound(1, main_->Model()->RowCount(), kMaxFileCount));
    fileCount_->setValue(1);
  }
  if (!isVisible()) {
    // The size must be final before the window is centred by it.
    adjustSize();
    // Centred on the main window.
    const QRect mainFrame = main_->frameGeometry();
    move(mainFrame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  show();
  raise();
  activateWindow();
}

void FormatManager::ShowPage(int page) {
  pages_->setCurrentIndex(page);
  setWindowTitle(page == kOrdinaryPage ? U("普通文件之导出设置")
                 : page == kCodePage   ? U("图文代码之导出设置")
                                       : U("分享文案之导出设置"));
  // The button of the shown page is framed; the other only under the pointer.
  formatPageButton_->setAutoRaise(page != kOrdinaryPage);
  codePageButton_->setAutoRaise(page != kCodePage);
  sharePageButton_->setAutoRaise(page != kSharePage);
  // Reloaded each time the page is shown, not only when the settings are loaded.
  if (page == kSharePage) sharePage_->Reload();
  // ShowPage comes last in ShowStore as well, so the buttons match the selection whichever way a
  // page is opened.
  UpdateDeleteButtons();
}

void FormatManager::ShowFormatPage() {
  ShowPage(kOrdinaryPage);
}

void FormatManager::ShowCodePage() {
  ShowPage(kCodePage);
}

void FormatManager::ShowSharePage() {
  ShowPage(kSharePage);
}

// Rebuilds the table from the store. Callers that want to keep the selection must read it
// beforehand and follow with SelectRow, which also brings the delete buttons up to date.
void FormatManager::FillList(QTableWidget* list, const std::vector<ExportFormat>& entries) {
  // Without the blocker, removing the old rows could report selection changes while the table is
  // only half filled.
  const QSignalBlocker quiet(list);
  list->clearContents();
  list->setRowCount(static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int row = static_cast<int>(i);
    const QString name = FromGbk(entries[i].name);
    const QString description = FromGbk(entries[i].description);
    const QString templateText = TemplateForList(entries[i].templateText);
    // The table takes ownership of the items and deletes the earlier ones itself.
    list->setItem(row, 0, new QTableWidgetItem(name));
    list->setItem(row, 1, new QTableWidgetItem(description));
    list->setItem(row, 2, new QTableWidgetItem(templateText));
    list->item(row, 1)->setToolTip(description);
  }
}

// Gives the store index of the selected entry, or nothing. Whole rows are selected one at a time,
// so the items all lie in one row and the first is enough.
std::optional<std::size_t> FormatManager::Selected(const QTableWidget* list) {
  const QList<QTableWidgetItem*> items = list->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(items.front()->row());
}

// No row, or one past the end, clears the selection; in a table of 4 rows, 3 is the last that can
// be selected.
void FormatManager::SelectRow(QTableWidget* list, std::optional<std::size_t> row) {
  if (row && *row < static_cast<std::size_t>(list->rowCount())) {
    list->selectRow(static_cast<int>(*row));
  } else {
    list->clearSelection();
  }
  // Called directly because selecting a row that is already selected sends no signal, although its
  // entry may have changed.
  UpdateDeleteButtons();
}

void FormatManager::UpdateDeleteButtons() {
  // Entries 0-2 of either list cannot be deleted.
  const std::optional<std::size_t> ordinary = Selected(formatList_);
  const std::optional<std::size_t> code = Selected(codeList_);
  // Without a selection the button is disabled too; the index is looked at only when there is one.
  deleteFormat_->setEnabled(ordinary && !FormatStore::IsBuiltInFormat(*ordinary));
  deleteCode_->setEnabled(code && !FormatStore::IsFixedCode(*code));
}

// Shared by the manager's own preview button and the code editor, so both fill a template with the
// same rows and settings.
QString FormatManager::FilledCode(std::string_view gbkTemplate) const {
  return SnippetPreview::FilledCode(gbkTemplate, main_->Rows(), main_->HostSettings(), EmptyCellsOf(store_));
}

// ---- Ordinary formats --------------------------------------------------------------

void FormatManager::AddFormat() {
  if (formatEditor_ == nullptr) return;
  // Noted before the editor is shown, because FormatEditorFinished has nothing else to tell an
  // addition from a change.
  pending_ = Pending::AddFormat;
  formatEditor_->setWindowTitle(U("新增格式"));
  // The same editor also shows built-in formats read-only, so the mode is set at each opening.
  formatEditor_->SetReadOnlyMode(false);
  formatEditor_->ClearFields();
  ShowEditor(formatEditor_);
}

// Built-in formats open as well, but only to be looked at: the read-only mode set here makes
// FormatEditorFinished ignore the result even if it is accepted.
void FormatManager::EditFormat() {
  const std::optional<std::size_t> row = Selected(formatList_);
  if (formatEditor_ == nullptr || !row) return;
  pending_ = Pending::EditFormat;
  // The row stays valid until the editor closes, since the disabled content lets the user neither
  // delete nor reselect meanwhile.
  pendingRow_ = *row;
  if (FormatStore::IsBuiltInFormat(*row)) {
    formatEditor_->SetReadOnlyMode(true);
    formatEditor_->setWindowTitle(U("默认格式，不能修改。"));
  } else {
    formatEditor_->SetReadOnlyMode(false);
    formatEditor_->setWindowTitle(U("编辑格式"));
  }
  formatEditor_->Fill(store_.OrdinaryFormats()[*row]);
  ShowEditor(formatEditor_);
}

// Returns while the editor is still open; the outcome arrives through finished. The handler of
// that signal must enable the content again, or the manager would stay blocked.
void FormatManager::ShowEditor(QDialog* editor) {
  // Modal on top of the manager: the manager takes no input until the
  // editor is closed, while the preview window stays usable beside both.
  content_->setEnabled(false);
  editor->setWindowModality(Qt::NonModal);
  // Sized first, then centred on the main window, not on the manager.
  editor->adjustSize();
  const QRect mainFrame = main_->frameGeometry();
  editor->move(mainFrame.center() - QPoint(editor->frameGeometry().width() / 2, editor->frameGeometry().height() / 2));
  editor->show();
  editor->raise();
  editor->activateWindow();
}

// The two editors are null until SetEditors has run, hence the checks; the share page answers for
// its own editor.
bool FormatManager::EditorOpen() const {
  return (formatEditor_ != nullptr && formatEditor_->isVisible()) ||
         (codeEditor_ != nullptr && codeEditor_->isVisible()) || sharePage_->EditorOpen();
}

void FormatManager::FormatEditorFinished(int result) {
  // Done for each result, cancelling included, before anything else.
  content_->setEnabled(true);
  // Reading and resetting in one step leaves no action behind that a later finished signal could
  // apply again.
  const Pending pending = std::exchange(pending_, Pending::None);
  if (result == QDialog::Accepted && !formatEditor_->ReadOnlyMode()) {
    if (pending == Pending::AddFormat) {
      store_.AddOrdinaryFormat(formatEditor_->Format());
      // Read before the table is refilled, which replaces the items. The selection stays on the
      // row it was on and does not move to the new entry.
      const std::optional<std::size_t> keep = Selected(formatList_);
      FillList(formatList_, store_.OrdinaryFormats());
      SelectRow(formatList_, keep);
    } else if (pending == Pending::EditFormat && store_.ReplaceOrdinaryFormat(pendingRow_, formatEditor_->Format())) {
      FillList(formatList_, store_.OrdinaryFormats());
      SelectRow(formatList_, pendingRow_);
    }
  }
  // Reset only now, because the check above needs the mode the editor was opened with.
  formatEditor_->SetReadOnlyMode(false);
}

void FormatManager::DeleteFormat() {
  const std::optional<std::size_t> row = Selected(formatList_);
  // The store has the last word: if it refuses to remove the entry, nothing is redrawn.
  if (!row || !store_.RemoveOrdinaryFormat(*row)) return;
  FillList(formatList_, store_.OrdinaryFormats());
  // Left without a selection, so that a second click does not delete the entry that moved up:
  // after removing row 3, the former row 4 stands there.
  SelectRow(formatList_, std::nullopt);
}

// ---- Picture-text codes -------------------------------------------------------------

void FormatManager::AddCode() {
  if (codeEditor_ == nullptr) return;
  // CodeEditorFinished reads this to know that the result is a new code.
  pending_ = Pending::AddCode;
  codeEditor_->setWindowTitle(U("新增图文代码"));
  codeEditor_->ClearFields();
  ShowEditor(codeEditor_);
}

// Unlike ordinary formats, codes have no read-only mode here: the fixed ones cannot be deleted,
// but they open for editing like the others.
void FormatManager::EditCode() {
  const std::optional<std::size_t> row = Selected(codeList_);
  if (codeEditor_ == nullptr || !row) return;
  pending_ = Pending::EditCode;
  pendingRow_ = *row;
  codeEditor_->setWindowTitle(U("编辑图文代码"));
  // The fields are filled before the editor is shown, because it may preview its template as soon
  // as it opens.
  codeEditor_->Fill(store_.PictureTextCodes()[*row]);
  ShowEditor(codeEditor_);
}

void FormatManager::CodeEditorFinished(int result) {
  content_->setEnabled(true);
  const Pending pending = std::exchange(pending_, Pending::None);
  // Leaves only after the content is enabled and the pending action is cleared, both of which a
  // cancelled editor needs too.
  if (result != QDialog::Accepted) return;
  if (pending == Pending::AddCode) {
    store_.AddPictureTextCode(codeEditor_->Format());
    const std::optional<std::size_t> keep = Selected(codeList_);
    FillList(codeList_, store_.PictureTextCodes());
    SelectRow(codeList_, keep);
  } else if (pending == Pending::EditCode && store_.ReplacePictureTextCode(pendingRow_, codeEditor_->Format())) {
    // The refilled table selects the edited row again, so a preview straight afterwards shows the
    // changed code.
    FillList(codeList_, store_.PictureTextCodes());
    SelectRow(codeList_, pendingRow_);
  }
}

void FormatManager::DeleteCode() {
  const std::optional<std::size_t> row = Selected(codeList_);
  if (!row || !store_.RemovePictureTextCode(*row)) return;
  FillList(codeList_, store_.PictureTextCodes());
  // The selection is cleared for the same reason as in DeleteFormat, and the delete button goes
  // off with it.
  SelectRow(codeList_, std::nullopt);
}

// Previews the template as the store holds it; text still being typed is previewed by the code
// editor itself.
void FormatManager::PreviewCode() {
  const std::optional<std::size_t> row = Selected(codeList_);
  if (preview_ == nullptr || !row) return;
  preview_->ShowHtml(SnippetPreview::PreviewCaption(), FilledCode(store_.PictureTextCodes()[*row].templateText));
}

// Accepting, rejecting and closing the window all lead here, so this one check covers each way
// out.
void FormatManager::done(int result) {
  // Not while one of its editors is open.
  if (EditorOpen()) return;
  // Closing the manager hides the preview.
  if (preview_ != nullptr && preview_->isVisible()) preview_->hide();
  // Runs last, since it hides the manager and sends finished.
  QDialog::done(result);
}

}  // namespace quellix
