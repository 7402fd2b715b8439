#pragma once

// The control centre's group "需要采集的数据": one box per field of the
// catalogue, three to a row. The fixed fields are ticked and cannot be
// changed; ticking an optional one switches its column of the result list.

#include <QGroupBox>

#include <string>
#include <vector>

#include "core/collect/Conditions.h"

class QCheckBox;

namespace quellix {

class FieldChoiceBox : public QGroupBox {
  Q_OBJECT

 public:
  explicit FieldChoiceBox(QWidget* parent);

  FieldChoices Read() const;
  // Sets the optional boxes; every change switches its column as a click does.
  void Write(const FieldChoices& choices);
  void EnableChoices(bool enabled);

 Q_SIGNALS:
  // A box was ticked or unticked (box caption, GBK).
  void fieldBoxToggled(const std::string& boxCaption, bool checked);

 private:
  std::vector<QCheckBox*> boxes_;  // in field order, one per field
};

}  // namespace quellix
