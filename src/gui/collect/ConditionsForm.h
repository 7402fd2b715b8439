#pragma once

// The control centre's group "商品筛选条件": keyword, category, sort order,
// credit range, the number ranges, the PID with its "…" button, location,
// page count and the service boxes. Its layout is ConditionsForm.ui; the lists
// are filled from the core's catalogues. The number fields and the PID take
// half-width input, and the number fields refuse keys as the core's key
// filters decide.

#include <QGroupBox>

#include <memory>
#include <vector>

#include "core/collect/Conditions.h"

class QCheckBox;
class QComboBox;
class QLineEdit;

namespace Ui {
class ConditionsForm;
}

namespace quellix {

class ConditionsForm : public QGroupBox {
  Q_OBJECT

 public:
  explicit ConditionsForm(QWidget* parent);
  ~ConditionsForm() override;
  ConditionsForm(const ConditionsForm&) = delete;
  ConditionsForm& operator=(const ConditionsForm&) = delete;
  ConditionsForm(ConditionsForm&&) = delete;
  ConditionsForm& operator=(ConditionsForm&&) = delete;

  Conditions Read() const;
  void Write(const Conditions& conditions);
  // The credit and number ranges as given (a run shows them put in order).
  void WriteRanges(const Conditions& conditions);

  void EnableControls(bool enabled);
  void CentreNumberEdits();
  QLineEdit* PidEdit() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ExplainPid();
  // The six number fields, in Conditions' order (commission, promotion, price).
  std::vector<QLineEdit*> NumberEdits() const;

  std::unique_ptr<Ui::ConditionsForm> ui_;
  QComboBox* categoryId_ = nullptr;       // m_cid2: the category ids, hidden, following m_cid
  std::vector<QCheckBox*> serviceBoxes_;  // in ServiceFlags() order
};

}  // namespace quellix
