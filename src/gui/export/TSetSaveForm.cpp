/*
 * Manages the two lists of export formats, ordinary and picture-text, on two stacked pages. The
 * store is the master copy: it is loaded from the control centre's profile in the constructor,
 * changed by the add, edit and delete handlers, and saved in the destructor, while FillList
 * rebuilds a table from it after a change. Adding or editing notes the job in pending_, opens an
 * editor through ShowEditor and returns at once; the editor's finished signal later brings the
 * result to Edit1Finished or Edit2Finished. SetEditors has to run before those buttons do
 * anything.
 */
#include "gui/export/TSetSaveForm.h"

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

#include "gui/app/GbkText.h"
#include "gui/app/ResultListModel.h"
#include "gui/app/TForm1.h"
#include "gui/collect/TCondForm.h"
#include "gui/export/ExportSupport.h"
#include "gui/export/TFormatEdit1.h"
#include "gui/export/TFormatEdit2.h"
#include "gui/export/TViewHTML.h"

namespace quellix {
namespace {

QString U(const char* utf8) {
  return QString::fromUtf8(utf8);
}

// Indexes into pages_, fixed by the order of the addWidget calls in the constructor.
constexpr int kOrdinaryPage = 0;
constexpr int kCodePage = 1;
constexpr int kIconSize = 32;
constexpr int kRowHeight = 21;

// The two page pictures: a sheet of lines for the ordinary files, a picture
// beside lines of text for the picture-text code.
QIcon PagePicture(bool pictureText) {
  QPixmap pixmap(kIconSize, kIconSize);
  // A new pixmap has undefined content, so it must be cleared before anything is drawn on it.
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
    // Three short lines beside the picture, at y = 7, 12 and 17, then two of full width below it,
    // at 23 and 28.
    for (int y = 7; y <= 17; y += 5) painter.drawLine(QPointF(21, y), QPointF(29, y));
    for (int y = 23; y <= 28; y += 5) painter.drawLine(QPointF(3, y), QPointF(29, y));
  }
  return QIcon(pixmap);
}

// Builds an empty, read-only table whose columns and minimum width follow from the caption and
// width pairs. Selection is one whole row at a time, which lets Selected answer with a single
// index.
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
  list->horizontalHeader()->setStretchLastSection(true);
  list->verticalHeader()->hide();
  list->verticalHeader()->setDefaultSectionSize(kRowHeight);
  list->setShowGrid(true);
  list->setSelectionBehavior(QAbstractItemView::SelectRows);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list->setWordWrap(false);
  list->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  // For list1 the widths 60 + 70 + 120 give 250; with a frame of 1 the minimum width is 250 + 2 +
  // 20 = 272.
  list->setMinimumSize(width + 2 * list->frameWidth() + 20, 190);
  return list;
}

QPushButton* MakeButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(U(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Otherwise Enter on a focused button would press it instead of the default button, which the
  // constructor sets.
  button->setAutoDefault(false);
  return button;
}

}  // namespace

// Builds the widgets first and loads the store afterwards, because filling and selecting touch
// both tables and both delete buttons. The control centre must already exist, and must outlive
// this form, whose destructor writes to its profile.
TSetSaveForm::TSetSaveForm(TForm1* main, TCondForm* centre)
    : QDialog(main, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      main_(main),
      centre_(centre) {
  setObjectName(QStringLiteral("TSetSaveForm"));
  setWindowModality(Qt::ApplicationModal);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSizeConstraint(QLayout::SetFixedSize);
  // One widget holds all the controls, so that ShowEditor can disable them together without
  // disabling the dialog window itself.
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
  root->addWidget(pages_);

  auto* column = new QVBoxLayout();
  column->setSpacing(6);
  auto makePicture = [this](const char* name, const char* caption, bool pictureText) {
    auto* button = new QToolButton(content_);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(PagePicture(pictureText));
    button->setIconSize(QSize(kIconSize, kIconSize));
    button->setText(U(caption));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setFixedSize(64, 60);
    return button;
  };
  left0_ = makePicture("left0", "普通文件", false);
  left1_ = makePicture("left1", "图文代码", true);
  connect(left0_, &QToolButton::clicked, this, [this] { left0Click(); });
  connect(left1_, &QToolButton::clicked, this, [this] { left1Click(); });
  column->addWidget(left0_);
  column->addWidget(left1_);
  column->addStretch(1);
  auto* ok = new QPushButton(U("确定"), content_);
  ok->setObjectName(QStringLiteral("Button1"));
  ok->setDefault(true);
  ok->setFixedWidth(64);
  connect(ok, &QPushButton::clicked, this, &QDialog::accept);
  column->addWidget(ok);
  root->addLayout(column);

  // FormCreate: the built-in formats come with the store; then config.ini.
  store_.Load(centre_->Profile());
  // The spin box's range, set in BuildOrdinaryPage, clamps a stored count to 1 up to
  // kMaxFileCount.
  m_size1_->setValue(store_.FileCount());
  FillList(list1_, store_.OrdinaryFormats());
  FillList(list2_, store_.PictureTextCodes());
  SelectRow(list1_, 0);
  SelectRow(list2_, 0);
  ShowPage(kOrdinaryPage);
}

// Child widgets are deleted after this body, by the base class, so the spin box can still be read
// here.
TSetSaveForm::~TSetSaveForm() {
  // FormDestroy: written into the control centre's config.ini, which the
  // control centre saves when it goes.
  store_.SetFileCount(FileCount());
  store_.Save(centre_->Profile());
}

QWidget* TSetSaveForm::BuildOrdinaryPage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("OrdinaryPage"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  list1_ = MakeList(page, "list1", {{"格式名", 60}, {"格式说明", 70}, {"数据样式", 120}});
  // The handler reads both lists, and list2_ is not built yet at this point. The table is still
  // empty, so no selection change can arrive before BuildCodePage has run.
  connect(list1_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateDeleteButtons(); });
  connect(list1_, &QTableWidget::cellDoubleClicked, this, [this] { edit1Click(); });
  layout->addWidget(list1_, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(6);
  auto* add1 = MakeButton(page, "add1", "新增");
  auto* edit1 = MakeButton(page, "edit1", "编辑");
  del1_ = MakeButton(page, "del1", "删除");
  connect(add1, &QPushButton::clicked, this, [this] { add1Click(); });
  connect(edit1, &QPushButton::clicked, this, [this] { edit1Click(); });
  connect(del1_, &QPushButton::clicked, this, [this] { del1Click(); });
  for (QPushButton* button : {add1, edit1, del1_}) bar->addWidget(button);
  bar->addStretch(1);
  bar->addWidget(new QLabel(U("导出文件数:"), page));
  m_size1_ = new QSpinBox(page);
  m_size1_->setObjectName(QStringLiteral("m_size1"));
  m_size1_->setRange(1, kMaxFileCount);
  m_size1_->setAlignment(Qt::AlignCenter);
  m_size1_->setFixedWidth(58);
  bar->addWidget(m_size1_);
  layout->addLayout(bar);
  return page;
}

QWidget* TSetSaveForm::BuildCodePage() {
  auto* page = new QWidget(pages_);
  page->setObjectName(QStringLiteral("CodePage"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  list2_ = MakeList(page, "list2", {{"名称", 70}, {"说明", 80}, {"图文代码", 125}});
  connect(list2_, &QTableWidget::itemSelectionChanged, this, [this] { UpdateDeleteButtons(); });
  connect(list2_, &QTableWidget::cellDoubleClicked, this, [this] { edit2Click(); });
  layout->addWidget(list2_, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(6);
  auto* add2 = MakeButton(page, "add2", "新增");
  auto* edit2 = MakeButton(page, "edit2", "编辑");
  del2_ = MakeButton(page, "del2", "删除");
  auto* view2 = MakeButton(page, "view2", "预览效果");
  view2->setToolTip(U("点击这里可以看看效果"));
  connect(add2, &QPushButton::clicked, this, [this] { add2Click(); });
  connect(edit2, &QPushButton::clicked, this, [this] { edit2Click(); });
  connect(del2_, &QPushButton::clicked, this, [this] { del2Click(); });
  connect(view2, &QPushButton::clicked, this, [this] { view2Click(); });
  for (QPushButton* button : {add2, edit2, del2_}) bar->addWidget(button);
  bar->addStretch(1);
  bar->addWidget(view2);
  layout->addLayout(bar);
  return page;
}

// Both editors must exist, since their signals are connected here; preview may be null, and then
// the preview actions do nothing. The editors are reused for one entry after another, so
// connecting them once is enough.
void TSetSaveForm::SetEditors(TFormatEdit1* edit1, TFormatEdit2* edit2, TViewHTML* preview) {
  edit1_ = edit1;
  edit2_ = edit2;
  preview_ = preview;
  connect(edit1_, &QDialog::finished, this, [this](int result) { Edit1Finished(result); });
  connect(edit2_, &QDialog::finished, this, [this](int result) { Edit2Finished(result); });
  // The filler runs when the editor previews, so it uses the rows held at that moment.
  edit2_->SetPreview(preview_, [this](std::string_view gbkTemplate) { return FilledCode(gbkTemplate); });
}

int TSetSaveForm::FileCount() const {
  return m_size1_->value();
}

bool TSetSaveForm::OrdinaryPageShown() const {
  return pages_->currentIndex() == kOrdinaryPage;
}

// A window already visible keeps its place and is brought to the front. With the ordinary page up,
// the file count starts again at 1.
void TSetSaveForm::Open() {
  if (OrdinaryPageShown()) {
    // At most one file per result row: 0 rows still give a maximum of 1, the lower bound, and 7
    // rows give 7 if kMaxFileCount is not smaller.
    m_size1_->setMaximum(qBound(1, main_->Model()->RowCount(), kMaxFileCount));
    m_size1_->setValue(1);
  }
  if (!isVisible()) {
    adjustSize();
    // Centred on the main window.
    const QRect mainFrame = main_->frameGeometry();
    move(mainFrame.center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
  }
  show();
  raise();
  activateWindow();
}

void TSetSaveForm::ShowPage(int page) {
  pages_->setCurrentIndex(page);
  setWindowTitle(page == kOrdinaryPage ? U("普通文件之导出设置") : U("图文代码之导出设置"));
  // The button of the shown page is framed; the other only under the pointer.
  left0_->setAutoRaise(page != kOrdinaryPage);
  left1_->setAutoRaise(page != kCodePage);
  UpdateDeleteButtons();
}

void TSetSaveForm::left0Click() {
  ShowPage(kOrdinaryPage);
}

void TSetSaveForm::left1Click() {
  ShowPage(kCodePage);
}

// Table rows mirror the store entry by entry, so a row number doubles as a store index. The fill
// clears the selection with signals blocked; the caller has to follow with SelectRow, which sets
// the selection and the delete buttons again.
void TSetSaveForm::FillList(QTableWidget* list, const std::vector<ExportFormat>& entries) {
  const QSignalBlocker quiet(list);
  list->clearContents();
  list->setRowCount(static_cast<int>(entries.size()));
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const int row = static_cast<int>(i);
    const QString name = FromGbk(entries[i].name);
    const QString description = FromGbk(entries[i].description);
    const QString templateText = TemplateForList(entries[i].templateText);
    list->setItem(row, 0, new QTableWidgetItem(name));
    list->setItem(row, 1, new QTableWidgetItem(description));
    list->setItem(row, 2, new QTableWidgetItem(templateText));
    list->item(row, 1)->setToolTip(description);
  }
}

std::optional<std::size_t> TSetSaveForm::Selected(const QTableWidget* list) {
  const QList<QTableWidgetItem*> items = list->selectedItems();
  if (items.isEmpty()) return std::nullopt;
  return static_cast<std::size_t>(items.front()->row());
}

// Takes nullopt, or a row past the end, as a request for no selection.
void TSetSaveForm::SelectRow(QTableWidget* list, std::optional<std::size_t> row) {
  if (row && *row < static_cast<std::size_t>(list->rowCount())) {
    list->selectRow(static_cast<int>(*row));
  } else {
    list->clearSelection();
  }
  // Called directly because no signal may come: after FillList the selection is already empty, and
  // clearing it again changes nothing, which would leave a delete button enabled.
  UpdateDeleteButtons();
}

void TSetSaveForm::UpdateDeleteButtons() {
  // Entries 0-2 of either list cannot be deleted.
  const std::optional<std::size_t> ordinary = Selected(list1_);
  const std::optional<std::size_t> code = Selected(list2_);
  del1_->setEnabled(ordinary && !FormatStore::IsBuiltInFormat(*ordinary));
  del2_->setEnabled(code && !FormatStore::IsFixedCode(*code));
}

QString TSetSaveForm::FilledCode(std::string_view gbkTemplate) const {
  return TViewHTML::FilledCode(gbkTemplate, main_->Rows(), main_->HostSettings());
}

// ---- Ordinary formats --------------------------------------------------------------

void TSetSaveForm::add1Click() {
  if (edit1_ == nullptr) return;
  // Edit1Finished reads this to know what the accepted fields are for, so it must be set before
  // the editor can close.
  pending_ = Pending::AddFormat;
  edit1_->setWindowTitle(U("新增格式"));
  edit1_->SetReadOnlyMode(false);
  edit1_->ClearFields();
  ShowEditor(edit1_);
}

void TSetSaveForm::edit1Click() {
  const std::optional<std::size_t> row = Selected(list1_);
  if (edit1_ == nullptr || !row) return;
  pending_ = Pending::EditFormat;
  pendingRow_ = *row;
  // A built-in format still opens, so that its text can be read, but with the fields locked and
  // another title.
  if (FormatStore::IsBuiltInFormat(*row)) {
    edit1_->SetReadOnlyMode(true);
    edit1_->setWindowTitle(U("默认格式，不能修改。"));
  } else {
    edit1_->SetReadOnlyMode(false);
    edit1_->setWindowTitle(U("编辑格式"));
  }
  edit1_->Fill(store_.OrdinaryFormats()[*row]);
  ShowEditor(edit1_);
}

void TSetSaveForm::ShowEditor(QDialog* editor) {
  // Modal on top of the manager: the manager takes no input until the
  // editor is closed, while the preview window stays usable beside both.
  content_->setEnabled(false);
  // Set before show, since a change of modality has no effect on a visible window.
  editor->setWindowModality(Qt::NonModal);
  editor->adjustSize();
  const QRect mainFrame = main_->frameGeometry();
  editor->move(mainFrame.center() - QPoint(editor->frameGeometry().width() / 2, editor->frameGeometry().height() / 2));
  editor->show();
  editor->raise();
  editor->activateWindow();
}

bool TSetSaveForm::EditorOpen() const {
  return (edit1_ != nullptr && edit1_->isVisible()) || (edit2_ != nullptr && edit2_->isVisible());
}

void TSetSaveForm::Edit1Finished(int result) {
  // Must happen whatever the result; otherwise cancelling would leave the manager disabled.
  content_->setEnabled(true);
  // Takes the job and clears it, so a finish with no job noted changes nothing in the store.
  const Pending pending = std::exchange(pending_, Pending::None);
  if (result == QDialog::Accepted && !edit1_->ReadOnlyMode()) {
    if (pending == Pending::AddFormat) {
      store_.AddOrdinaryFormat(edit1_->Format());
      // Read before FillList, which would clear it: with row 4 selected, adding a format leaves
      // row 4 selected.
      const std::optional<std::size_t> keep = Selected(list1_);
      FillList(list1_, store_.OrdinaryFormats());
      SelectRow(list1_, keep);
    } else if (pending == Pending::EditFormat && store_.ReplaceOrdinaryFormat(pendingRow_, edit1_->Format())) {
      // Reached when the store accepted the replacement; a refusal leaves the table as it is.
      FillList(list1_, store_.OrdinaryFormats());
      SelectRow(list1_, pendingRow_);
    }
  }
  // Comes last, because ReadOnlyMode is tested above and an earlier reset would let a locked entry
  // through.
  edit1_->SetReadOnlyMode(false);
}

void TSetSaveForm::del1Click() {
  const std::optional<std::size_t> row = Selected(list1_);
  // The store has the last word: when it refuses the row, the table and the selection stay.
  if (!row || !store_.RemoveOrdinaryFormat(*row)) return;
  FillList(list1_, store_.OrdinaryFormats());
  // With nothing selected the delete button goes off, so a second click cannot remove the entry
  // that moved up.
  SelectRow(list1_, std::nullopt);
}

// ---- Picture-text codes -------------------------------------------------------------

void TSetSaveForm::add2Click() {
  if (edit2_ == nullptr) return;
  pending_ = Pending::AddCode;
  edit2_->setWindowTitle(U("新增图文代码"));
  edit2_->ClearFields();
  ShowEditor(edit2_);
}

void TSetSaveForm::edit2Click() {
  const std::optional<std::size_t> row = Selected(list2_);
  if (edit2_ == nullptr || !row) return;
  pending_ = Pending::EditCode;
  pendingRow_ = *row;
  edit2_->setWindowTitle(U("编辑图文代码"));
  edit2_->Fill(store_.PictureTextCodes()[*row]);
  ShowEditor(edit2_);
}

void TSetSaveForm::Edit2Finished(int result) {
  content_->setEnabled(true);
  const Pending pending = std::exchange(pending_, Pending::None);
  // This editor is given no read-only mode, so a refusal of an edit can come only from
  // ReplacePictureTextCode.
  if (result != QDialog::Accepted) return;
  if (pending == Pending::AddCode) {
    store_.AddPictureTextCode(edit2_->Format());
    const std::optional<std::size_t> keep = Selected(list2_);
    FillList(list2_, store_.PictureTextCodes());
    SelectRow(list2_, keep);
  } else if (pending == Pending::EditCode && store_.ReplacePictureTextCode(pendingRow_, edit2_->Format())) {
    FillList(list2_, store_.PictureTextCodes());
    SelectRow(list2_, pendingRow_);
  }
}

void TSetSaveForm::del2Click() {
  const std::optional<std::size_t> row = Selected(list2_);
  if (!row || !store_.RemovePictureTextCode(*row)) return;
  FillList(list2_, store_.PictureTextCodes());
  SelectRow(list2_, std::nullopt);
}

void TSetSaveForm::view2Click() {
  const std::optional<std::size_t> row = Selected(list2_);
  if (preview_ == nullptr || !row) return;
  // Shows the code as stored; text still being typed in the editor is previewed by TFormatEdit2
  // itself.
  preview_->ShowHtml(TViewHTML::PreviewCaption(), FilledCode(store_.PictureTextCodes()[*row].templateText));
}

// accept and reject both call done, so the ok button, Esc and the close button pass through here.
// With an editor open the call returns before QDialog::done, and the manager stays.
void TSetSaveForm::done(int result) {
  // Not while one of its editors is open.
  if (EditorOpen()) return;
  // Closing the manager hides the preview.
  if (preview_ != nullptr && preview_->isVisible()) preview_->hide();
  QDialog::done(result);
}

}  // namespace quellix
