/*
 * Builds the modal about box as one centred column: the product name eight points larger and bold,
 * the build's version, a short description, and an OK button that accepts the dialog.
 */
#include "shell/uAbout.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "Version.h"

namespace verdalo {

TfAbout::TfAbout(QWidget* parent) : QDialog(parent) {
  setObjectName("AboutBox");
  setWindowTitle("About Verdalo Suite");
  setModal(true);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(24, 20, 24, 16);
  layout->setSpacing(10);

  auto* product = new QLabel("Verdalo Suite", this);
  product->setObjectName("ProductName");
  QFont big = product->font();
  big.setPointSize(big.pointSize() + 8);
  big.setBold(true);
  product->setFont(big);
  product->setAlignment(Qt::AlignCenter);
  layout->addWidget(product);

  auto* version = new QLabel(QString("Version %1").arg(VERDALO_VERSION), this);
  version->setObjectName("Version");
  version->setAlignment(Qt::AlignCenter);
  layout->addWidget(version);

  auto* what = new QLabel(
      "Set-up, checks and maintenance of radio-linked\nirrigation networks: field units and hubs.",
      this);
  what->setObjectName("Comments");
  what->setAlignment(Qt::AlignCenter);
  layout->addWidget(what);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->button(QDialogButtonBox::Ok)->setObjectName("OKButton");
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
  layout->addWidget(buttons);
  // This runs after every widget is added, so the fixed size fits the finished contents and the
  // box cannot be resized.
  setFixedSize(sizeHint());
}

}  // namespace verdalo
