/*
 * Shows the share formats in a list whose selected row is the format in use, and saves the user's
 * own as files in a folder. Fill() is the centre: it reloads formats_, rebuilds the table, selects
 * a row and brings chosenName_ in line with it. Adding and editing open a window without waiting
 * for it; adding_ and editedName_ carry the state to EditorFinished(), which checks and saves.
 * SetFolder() has to run before LoadFrom(): without a folder just the built-in formats are known,
 * and a stored choice of a user's format would give way to the first row.
 */
#include "gui/export/ShareFormatPage.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include "core/convert/ShareTemplates.h"
#include "core/export/FormatStore.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"

namespace quellix {
namespace {

constexpr std::string_view kChosenFormatKey = "share_format";

// One line of a format's text for the list.
QString OneLine(const std::string& text) {
  QString line = Utf8(text);
  // Affects the list cell alone: "A", a line break and "B" appear as "A ⏎ B", while formats_ and
  // the tooltip keep the real line break.
  line.replace(QLatin1Char('\n'), QStringLiteral(" ⏎ "));
  return line;
}

}  // namespace

QPushButton* MakeFormatButton(QWidget* parent, const char* name, const char* caption) {
  auto* button = new QPushButton(U(caption), parent);
  button->setObjectName(QString::fromLatin1(name));
  // Otherwise Enter in the editor's name field would press a button, because a dialog makes an
  // auto-default button its default.
  button->setAutoDefault(false);
  return button;
}

QIcon ShareFormatPicture() {
  constexpr int kSize = 32;
  QPixmap pixmap(kSize, kSize);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  // A speech bubble with two lines of text.
  QPainterPath bubble;
  bubble.addRoundedRect(QRectF(3, 4, 26, 18), 4, 4);
  QPainterPath tail;
  tail.moveTo(9, 21);
  tail.lineTo(8, 28);
  tail.lineTo(15, 21);
  tail.closeSubpath();
  // The body reaches down to y = 22 and the tail starts at y = 21, so the shapes overlap and unite
  // into one outline. Drawn separately, they would show a line between bubble and tail.
  bubble = bubble.united(tail);
  painter.fillPath(bubble, QColor(0xE8, 0xF6, 0xE8));
  painter.setPen(QPen(QColor(0x2E, 0x8B, 0x3E), 1.5));
  painter.drawPath(bubble);
  painter.setPen(QPen(QColor(0x8A, 0x9B, 0xC0), 1.5));
  painter.drawLine(QPointF(8, 10), QPointF(24, 10));
  painter.drawLine(QPointF(8, 15), QPointF(19, 15));
  return QIcon(pixmap);
}

ShareFormatEditor::ShareFormatEditor(QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
  setObjectName(QStringLiteral("TShareEdit"));
  auto* layout = new QVBoxLayout(this);
  auto* nameRow = new QHBoxLayout();
  nameRow->addWidget(new QLabel(U("格式名:"), this));
  name_ = new QLineEdit(this);
  name_->setObjectName(QStringLiteral("m_shareName"));
  name_->setMaxLength(64);
  nameRow->addWidget(name_, 1);
  layout->addLayout(nameRow);
  text_ = new QPlainTextEdit(this);
  text_->setObjectName(QStringLiteral("m_shareFormatText"));
  text_->setMinimumSize(420, 160);
  layout->addWidget(text_, 1);
  auto* variables =
      new QLabel(U("可用变量：$(标题) $(价格) $(券后价) $(优惠券) $(淘口令) $(短链接) $(佣金) $(佣金比率)，"
                   "以及普通文件格式的全部变量，如 $(商品标题)、$(店铺名称)。\n"
                   "$[优惠券]…$[/优惠券] 之间的内容只在该项不为空时保留。文件以 UTF-8 保存在 share-templates 文件夹。"),
                 this);
  variables->setWordWrap(true);
  layout->addWidget(variables);
  auto* buttons = new QHBoxLayout();
  buttons->addStretch(1);
  ok_ = MakeFormatButton(this, "Button1", "确定");
  auto* cancel = MakeFormatButton(this, "Button2", "取消");
  buttons->addWidget(ok_);
  buttons->addWidget(cancel);
  layout->addLayout(buttons);
  // Accepting just closes the window with a result; the page checks the name afterwards and shows
  // the editor again if it has to be corrected.
  connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

// Sets every part that depends on readOnly, since the same window serves built-in and user formats
// in turn. With "确定" disabled, a built-in format can be viewed and copied from but not accepted.
void ShareFormatEditor::Fill(const convert::ShareTemplate& format, bool readOnly) {
  name_->setText(Utf8(format.name));
  text_->setPlainText(Utf8(format.text));
  name_->setReadOnly(readOnly);
  text_->setReadOnly(readOnly);
  ok_->setEnabled(!readOnly);
  setWindowTitle(readOnly ? U("内置的分享文案格式，不能修改。") : U("编辑分享文案格式"));
}

convert::ShareTemplate ShareFormatEditor::Format() const {
  // Spaces around the name are dropped, so " A " and "A" count as the same name in later
  // comparisons; the text is taken as typed.
  return {name_->text().trimmed().toStdString(), text_->toPlainText().toStdString()};
}

ShareFormatPage::ShareFormatPage(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("SharePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(6);
  list_ = new QTableWidget(0, 2, this);
  list_->setObjectName(QStringLiteral("list3"));
  list_->setHorizontalHeaderLabels({U("名称"), U("分享文案")});
  list_->setColumnWidth(0, 80);
  list_->horizontalHeader()->setStretchLastSection(true);
  list_->verticalHeader()->hide();
  list_->setSelectionBehavior(QAbstractItemView::SelectRows);
  list_->setSelectionMode(QAbstractItemView::SingleSelection);
  list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  list_->setWordWrap(false);
  list_->setMinimumSize(300, 190);
  connect(list_, &QTableWidget::itemSelectionChanged, this, [this] {
    // With nothing selected, SelectedRow() equals formats_.size() and the last choice is kept.
    if (SelectedRow() < formats_.size()) chosenName_ = formats_[SelectedRow()].name;
    UpdateButtons();
  });
  connect(list_, &QTableWidget::cellDoubleClicked, this, [this] { EditFormat(); });
  layout->addWidget(list_, 1);

  auto* bar = new QHBoxLayout();
  bar->setSpacing(6);
  auto* add = MakeFormatButton(this, "add3", "新增");
  edit_ = MakeFormatButton(this, "edit3", "编辑");
  delete_ = MakeFormatButton(this, "del3", "删除");
  connect(add, &QPushButton::clicked, this, [this] { AddFormat(); });
  connect(edit_, &QPushButton::clicked, this, [this] { EditFormat(); });
  connect(delete_, &QPushButton::clicked, this, [this] { DeleteFormat(); });
  for (QPushButton* button : {add, edit_, delete_}) bar->addWidget(button);
  bar->addStretch(1);
  bar->addWidget(new QLabel(U("换行符:"), this));
  lineEnd_ = new QComboBox(this);
  lineEnd_->setObjectName(QStringLiteral("m_shareLineEnd"));
  lineEnd_->addItem(U("LF（手机、Linux）"));
  lineEnd_->addItem(U("CR LF（Windows）"));
  lineEnd_->setToolTip(U("quellix-cli 写分享文案文件时使用的换行符"));
  bar->addWidget(lineEnd_);
  layout->addLayout(bar);
  auto* hint = new QLabel(U("“复制分享文案”使用这里选中的格式。"), this);
  hint->setObjectName(QStringLiteral("m_shareHint"));
  layout->addWidget(hint);

  Fill(chosenName_);
}

void ShareFormatPage::SetFolder(std::string folder) {
  folder_ = std::move(folder);
  Reload();
}

void ShareFormatPage::Reload() {
  Fill(chosenName_);
}

// Rereads the formats and selects the one called selectName, or the first row if there is none by
// that name. Callers may pass chosenName_ itself, so it must not change before the lookup below is
// done.
void ShareFormatPage::Fill(const std::string& selectName) {
  std::vector<std::string> skipped;
  formats_ = folder_.empty() ? convert::DefaultShareTemplates() : convert::LoadShareTemplates(folder_, &skipped);
  {
    // Rebuilding the table changes the selection. Unblocked, the selection handler could overwrite
    // chosenName_, and with it selectName, before the wanted row is looked up.
    const QSignalBlocker quiet(list_);
    list_->clearContents();
    list_->setRowCount(static_cast<int>(formats_.size()));
    for (std::size_t i = 0; i < formats_.size(); ++i) {
      const int row = static_cast<int>(i);
      list_->setItem(row, 0, new QTableWidgetItem(Utf8(formats_[i].name)));
      list_->setItem(row, 1, new QTableWidgetItem(OneLine(formats_[i].text)));
      list_->item(row, 1)->setToolTip(Utf8(formats_[i].text));
    }
    const std::size_t row = convert::FindShareTemplate(formats_, selectName);
    list_->selectRow(row < formats_.size() ? static_cast<int>(row) : 0);
  }
  // The handler did not run while signals were blocked, so its work is done here. If the wanted
  // format is gone, the choice now moves to the format that was selected instead.
  if (SelectedRow() < formats_.size()) chosenName_ = formats_[SelectedRow()].name;
  UpdateButtons();
  // Told where the user looks at the list, not while the program starts.
  for (const std::string& name : isVisible() ? skipped : std::vector<std::string>{}) {
    Messages().Information(
        this, U("分享文案"),
        U("分享文案格式“%1”无法读取或文件太大（超过 64 KB），已跳过。请检查 share-templates 文件夹里的这个文件。")
            .arg(Utf8(name)));
  }
}

void ShareFormatPage::LoadFrom(const ProfileFile& settings) {
  // The index follows the order in which the constructor adds the items: 0 is LF, 1 is CR LF.
  // LineEnd() reads it back the same way, so all three must change together.
  lineEnd_->setCurrentIndex(convert::ShareLineEnd(settings) == convert::LineEnd::CrLf ? 1 : 0);
  // config.ini holds GBK text; the names are UTF-8.
  chosenName_ = Utf8FromGbk(settings.ReadString(kSetSaveSection, kChosenFormatKey, ""));
  Fill(chosenName_);
}

void ShareFormatPage::StoreInto(ProfileFile& settings) const {
  convert::SetShareLineEnd(settings, LineEnd());
  settings.WriteString(kSetSaveSection, kChosenFormatKey, GbkFromUtf8(Chosen().name));
}

// Needs at least one entry in formats_, because front() of an empty vector is undefined. The
// reference is good until the next Fill(), which replaces the vector; copy the format to keep it
// longer.
const convert::ShareTemplate& ShareFormatPage::Chosen() const {
  const std::size_t row = convert::FindShareTemplate(formats_, chosenName_);
  return row < formats_.size() ? formats_[row] : formats_.front();
}

convert::LineEnd ShareFormatPage::LineEnd() const {
  return lineEnd_->currentIndex() == 1 ? convert::LineEnd::CrLf : convert::LineEnd::Lf;
}

bool ShareFormatPage::EditorOpen() const {
  return editor_ != nullptr && editor_->isVisible();
}

ShareFormatEditor* ShareFormatPage::Editor() {
  // Created at first use and then reused, so the finished signal is connected once and each
  // closing is handled once. By then the page sits in its final window, which window() needs in
  // order to find the right owner.
  if (editor_ == nullptr) {
    // A child window of the manager, not of the page: the manager's content
    // is disabled while the editor is open.
    editor_ = new ShareFormatEditor(window());
    connect(editor_, &QDialog::finished, this, [this](int result) { EditorFinished(result); });
  }
  return editor_;
}

void ShareFormatPage::ShowEditor() {
  // Sent before the window appears, so a listener can prepare for the open editor first;
  // EditorFinished() sends the matching false. The callers go through Editor() beforehand, as
  // editor_ must exist here.
  Q_EMIT editorShown(true);
  editor_->show();
  editor_->raise();
  editor_->activateWindow();
}

// Returns formats_.size() when nothing is selected, so callers need the single test row <
// formats_.size() for both "no row" and "out of range".
std::size_t ShareFormatPage::SelectedRow() const {
  const QList<QTableWidgetItem*> items = list_->selectedItems();
  return items.isEmpty() ? formats_.size() : static_cast<std::size_t>(items.front()->row());
}

void ShareFormatPage::UpdateButtons() {
  // The built-in formats are shown, never changed or removed.
  const std::size_t row = SelectedRow();
  edit_->setEnabled(row < formats_.size());
  // The built-in formats take the first positions. With 3 of them among 5 formats, rows 0 to 2 can
  // be opened but not deleted, and rows 3 and 4 allow both.
  delete_->setEnabled(row < formats_.size() && row >= convert::DefaultShareTemplates().size());
}

void ShareFormatPage::AddFormat() {
  adding_ = true;
  editedName_.clear();
  Editor()->Fill({}, false);
  // Has to follow Fill(), which sets the title for editing.
  editor_->setWindowTitle(U("新增分享文案格式"));
  ShowEditor();
}

void ShareFormatPage::EditFormat() {
  const std::size_t row = SelectedRow();
  if (row >= formats_.size()) return;
  adding_ = false;
  // The original name identifies the format when the editor closes: it shows whether the format
  // was renamed and which old file must then go.
  editedName_ = formats_[row].name;
  Editor()->Fill(formats_[row], row < convert::DefaultShareTemplates().size());
  ShowEditor();
}

// Runs each time the editor closes, also on cancel. The steps go from name check to duplicate
// check to saving to removing the old file, and each is skipped once a problem has been found.
void ShareFormatPage::EditorFinished(int result) {
  Q_EMIT editorShown(false);
  // A format being added has no original name, so this test concerns editing alone. It is a second
  // guard beside the disabled button against saving over a built-in format.
  const bool builtIn = !adding_ && convert::FindShareTemplate(convert::DefaultShareTemplates(), editedName_) <
                                       convert::DefaultShareTemplates().size();
  if (result != QDialog::Accepted || builtIn) return;
  const convert::ShareTemplate format = editor_->Format();
  const bool renamed = !adding_ && format.name != editedName_;
  QString problem;
  // The duplicate test applies to new names alone: keeping "A" while editing "A" must pass
  // although the list holds "A", but renaming "A" to an existing "B" is refused.
  if (!convert::IsShareTemplateName(format.name)) {
    problem = U("格式名不能为空、不能与内置格式同名，也不能含有 / \\ : * ? \" < > | 等字符，请换一个名称。");
  } else if ((adding_ || renamed) && convert::FindShareTemplate(formats_, format.name) < formats_.size()) {
    problem = U("已有名为“%1”的分享文案格式，请换一个名称。").arg(Utf8(format.name));
  }
  std::string error;
  if (problem.isEmpty() && !convert::SaveShareTemplate(folder_, format, &error)) {
    problem = U("无法保存分享文案格式：%1。请检查 share-templates 文件夹是否可写。").arg(Utf8(error));
  }
  // The old file goes only after the new one has been saved, so a failure in between leaves the
  // format on disk under at least one name.
  if (problem.isEmpty() && renamed && !convert::RemoveShareTemplate(folder_, editedName_, &error)) {
    problem = U("新名称已保存，但旧文件无法删除：%1。请手动删除它。").arg(Utf8(error));
  }
  if (!problem.isEmpty()) {
    Messages().Information(this, U("分享文案"), problem);
    if (!renamed || error.empty()) {
      // Back to the editor with what was typed.
      ShowEditor();
      return;
    }
  }
  // Rereads the folder, so the list shows what was really stored, with the saved format selected
  // and therefore in use.
  Fill(format.name);
}

void ShareFormatPage::DeleteFormat() {
  const std::size_t row = SelectedRow();
  // Repeats the rule behind the button's state, so a direct call cannot remove a built-in format
  // either.
  if (row >= formats_.size() || row < convert::DefaultShareTemplates().size()) return;
  std::string error;
  if (!convert::RemoveShareTemplate(folder_, formats_[row].name, &error)) {
    Messages().Information(this, U("分享文案"),
                           U("无法删除分享文案格式：%1。请检查 share-templates 文件夹是否可写。").arg(Utf8(error)));
  }
  // Reached after a failed removal too, so the list matches the folder in both cases.
  Fill(std::string());
}

}  // namespace quellix
