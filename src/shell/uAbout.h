#pragma once
// The about box: product name and version.
#include <QDialog>

namespace verdalo {

class TfAbout : public QDialog {
  Q_OBJECT

 public:
  explicit TfAbout(QWidget* parent = nullptr);
};

}  // namespace verdalo
