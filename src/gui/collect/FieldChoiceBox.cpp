#include "gui/collect/FieldChoiceBox.h"

#include <QCheckBox>
#include <QGridLayout>

#include "gui/common/GbkText.h"

namespace quellix {

FieldChoiceBox::FieldChoiceBox(QWidget* parent) : QGroupBox(U("需要采集的数据"), parent) {
  setObjectName(QStringLiteral("Collection"));
  auto* grid = new QGridLayout(this);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(5);
  const struct {
    ItemField field;
    const char* hint;
  } hints[] = {{ItemField::ItemUrl, "非推广链接，而是普通的商品地址"},
               {ItemField::ShopUrl, "这是普通的店铺地址，不是推广链接"},
               {ItemField::PromotionLink, "商品推广链接"},
               {ItemField::ShopPromotionLink, "店铺推广链接"}};
  for (const FieldInfo& info : FieldCatalogue()) {
    auto* box = new QCheckBox(FromGbk(info.boxCaption), this);
    box->setObjectName(QString::fromStdString(info.boxName));
    for (const auto& hint : hints) {
      if (hint.field == info.index) box->setToolTip(U(hint.hint));
    }
    if (info.fixed) {
      box->setChecked(true);
      box->setEnabled(false);
    } else {
      const ItemField field = info.index;
      connect(box, &QCheckBox::toggled, this,
              [this, field](bool checked) { Q_EMIT fieldBoxToggled(Field(field).boxCaption, checked); });
    }
    grid->addWidget(box, static_cast<int>(Index(info.index) / 3), static_cast<int>(Index(info.index) % 3));
    boxes_.push_back(box);
  }
}

FieldChoices FieldChoiceBox::Read() const {
  FieldChoices choices;
  for (ItemField f : OptionalFields()) choices.Set(f, boxes_[Index(f)]->isChecked());
  return choices;
}

void FieldChoiceBox::Write(const FieldChoices& choices) {
  for (ItemField f : OptionalFields()) boxes_[Index(f)]->setChecked(choices.IsOn(f));
}

void FieldChoiceBox::EnableChoices(bool enabled) {
  for (ItemField f : OptionalFields()) boxes_[Index(f)]->setEnabled(enabled);
}

}  // namespace quellix
