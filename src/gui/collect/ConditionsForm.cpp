#include "gui/collect/ConditionsForm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include "core/collect/KeyFilter.h"
#include "gui/collect/CreditPictures.h"
#include "gui/common/GbkText.h"
#include "gui/common/MessageSeam.h"
#include "ui_ConditionsForm.h"

namespace quellix {
namespace {

const char* const kDecimalFilter = "EditPress";
const char* const kWholeFilter = "m_TotalPress";

}  // namespace

ConditionsForm::ConditionsForm(QWidget* parent) : QGroupBox(parent), ui_(std::make_unique<Ui::ConditionsForm>()) {
  ui_->setupUi(this);

  categoryId_ = new QComboBox(this);
  categoryId_->setObjectName(QStringLiteral("m_cid2"));
  categoryId_->setMaxVisibleItems(20);
  categoryId_->hide();
  for (const Category& category : Categories()) {
    ui_->m_cid->addItem(FromGbk(category.caption));
    categoryId_->addItem(FromGbk(category.id));
  }
  connect(ui_->m_cid, &QComboBox::currentIndexChanged, categoryId_, &QComboBox::setCurrentIndex);
  for (const std::string& sort : SortOrders()) ui_->m_sort->addItem(FromGbk(sort));
  for (QComboBox* credit : {ui_->m_sc, ui_->m_ec}) {
    credit->setIconSize(QSize(kCreditPictureWidth, kCreditPictureHeight));
    for (int i = 0; i < kCreditLevelCount; ++i) credit->addItem(QIcon(CreditLevelPicture(i)), QString());
  }
  for (const std::string& location : Locations()) ui_->m_loc->addItem(FromGbk(location));
  for (int i = 0; i < kPageCountChoices; ++i) ui_->m_pagesize->addItem(FromGbk(PageCountCaption(i)));
  // The Fusion style would open a list as a menu as high as the screen,
  // ignoring the row count; the list popup keeps to it.
  for (QComboBox* list : findChildren<QComboBox*>())
    list->setStyleSheet(QStringLiteral("QComboBox { combobox-popup: 0; }"));

  for (const ServiceFlag& flag : ServiceFlags()) {
    auto* box = findChild<QCheckBox*>(QString::fromLatin1(flag.name.data(), static_cast<qsizetype>(flag.name.size())));
    box->setText(FromGbk(flag.caption));
    serviceBoxes_.push_back(box);
  }

  const std::vector<QLineEdit*> numbers = NumberEdits();
  for (std::size_t i = 0; i < numbers.size(); ++i) {
    // Commission rate and price take decimals, the promotion count whole numbers.
    const bool decimal = i / 2 != 1;
    numbers[i]->setProperty("keyFilter", QString::fromLatin1(decimal ? kDecimalFilter : kWholeFilter));
    numbers[i]->installEventFilter(this);
  }
  // Half-width input: no input method in the number fields and the PID.
  for (QLineEdit* edit : {numbers[0], numbers[1], numbers[2], numbers[3], numbers[4], numbers[5], ui_->m_pid}) {
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    edit->setInputMethodHints(Qt::ImhLatinOnly | Qt::ImhNoPredictiveText);
  }
  // Wide enough for a whole PID (mm_ and three numbers of up to nine digits).
  QLineEdit* pid = ui_->m_pid;
  pid->setMinimumWidth(pid->fontMetrics().horizontalAdvance(QStringLiteral("mm_000000000_000000000_000000000")) +
                       2 * pid->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 12);

  connect(ui_->m_pidbut, &QPushButton::clicked, this, [this] { ExplainPid(); });
  connect(ui_->m_jiangyou, &QPushButton::clicked, this, [this] {
    Messages().Information(this, ApplicationCaption(), U("其实没什么，只是来打打酱油，你继续吧\\(^o^)/~"));
  });
}

ConditionsForm::~ConditionsForm() = default;

std::vector<QLineEdit*> ConditionsForm::NumberEdits() const {
  return {ui_->m_scom, ui_->m_ecom, ui_->m_st, ui_->m_et, ui_->m_sp, ui_->m_ep};
}

QLineEdit* ConditionsForm::PidEdit() const {
  return ui_->m_pid;
}

Conditions ConditionsForm::Read() const {
  Conditions c;
  c.keyword = ToGbk(ui_->m_key->text());
  c.categoryIndex = ui_->m_cid->currentIndex();
  c.sortIndex = ui_->m_sort->currentIndex();
  c.minCreditIndex = ui_->m_sc->currentIndex();
  c.maxCreditIndex = ui_->m_ec->currentIndex();
  c.minCommissionRate = ToGbk(ui_->m_scom->text());
  c.maxCommissionRate = ToGbk(ui_->m_ecom->text());
  c.minPromotion = ToGbk(ui_->m_st->text());
  c.maxPromotion = ToGbk(ui_->m_et->text());
  c.minPrice = ToGbk(ui_->m_sp->text());
  c.maxPrice = ToGbk(ui_->m_ep->text());
  c.pid = ToGbk(ui_->m_pid->text());
  c.locationIndex = ui_->m_loc->currentIndex();
  c.pageSizeIndex = ui_->m_pagesize->currentIndex();
  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (std::size_t i = 0; i < flags.size(); ++i) c.*(flags[i].member) = serviceBoxes_[i]->isChecked();
  return c;
}

void ConditionsForm::Write(const Conditions& c) {
  ui_->m_key->setText(FromGbk(c.keyword));
  ui_->m_cid->setCurrentIndex(c.categoryIndex);
  ui_->m_sort->setCurrentIndex(c.sortIndex);
  WriteRanges(c);
  ui_->m_pid->setText(FromGbk(c.pid));
  ui_->m_loc->setCurrentIndex(c.locationIndex);
  ui_->m_pagesize->setCurrentIndex(c.pageSizeIndex);
  const std::array<ServiceFlag, 7>& flags = ServiceFlags();
  for (std::size_t i = 0; i < flags.size(); ++i) serviceBoxes_[i]->setChecked(c.*(flags[i].member));
}

void ConditionsForm::WriteRanges(const Conditions& c) {
  ui_->m_sc->setCurrentIndex(c.minCreditIndex);
  ui_->m_ec->setCurrentIndex(c.maxCreditIndex);
  ui_->m_scom->setText(FromGbk(c.minCommissionRate));
  ui_->m_ecom->setText(FromGbk(c.maxCommissionRate));
  ui_->m_st->setText(FromGbk(c.minPromotion));
  ui_->m_et->setText(FromGbk(c.maxPromotion));
  ui_->m_sp->setText(FromGbk(c.minPrice));
  ui_->m_ep->setText(FromGbk(c.maxPrice));
}

void ConditionsForm::EnableControls(bool enabled) {
  for (QWidget* control : findChildren<QWidget*>()) control->setEnabled(enabled);
}

void ConditionsForm::CentreNumberEdits() {
  for (QLineEdit* edit : NumberEdits()) edit->setAlignment(Qt::AlignCenter);
  ui_->m_pid->setAlignment(Qt::AlignCenter);
}

void ConditionsForm::ExplainPid() {
  Messages().Information(this, ApplicationCaption(), U("\\♀（￣▽￣）／请填入你的PID，留默认的话就会便宜作者的了"));
  ui_->m_pid->setFocus();
}

bool ConditionsForm::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() != QEvent::KeyPress) return QGroupBox::eventFilter(watched, event);
  auto* edit = qobject_cast<QLineEdit*>(watched);
  if (edit == nullptr) return QGroupBox::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  const QString text = key->text();
  // Keys without a character (arrows, Delete, ...) and the window's own keys pass.
  if (text.isEmpty()) return false;
  // So do the editing shortcuts; pasted text is checked when the query is built.
  for (QKeySequence::StandardKey shortcut : {QKeySequence::SelectAll, QKeySequence::Copy, QKeySequence::Paste,
                                             QKeySequence::Cut, QKeySequence::Undo, QKeySequence::Redo}) {
    if (key->matches(shortcut)) return false;
  }
  switch (key->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
      return false;
    default:
      break;
  }
  const char32_t character = key->key() == Qt::Key_Backspace ? kBackspaceKey : text.toUcs4().value(0);
  const std::string fieldText = ToGbk(edit->text());
  const KeyDecision decision = edit->property("keyFilter").toString() == QLatin1String(kDecimalFilter)
                                   ? EditPressDecision(fieldText, character)
                                   : TotalPressDecision(fieldText, character);
  switch (decision) {
    case KeyDecision::Accept:
      return false;
    case KeyDecision::Refuse:
      return true;
    case KeyDecision::RefuseWithBeep:
      Messages().Beep();
      return true;
  }
  return false;
}

}  // namespace quellix
