/*
 * Adds a single STOP button, which closes the window, to the shared radio-test window. The
 * protected constructor lets a subclass supply its own test kind and caption.
 */
#include "monitors/uTxTest.h"

#include <QLayout>
#include <QPushButton>

namespace verdalo {

TfTxTest::TfTxTest(TSecuencia& seq, int left, QWidget* parent)
    : TfTxTest(seq, monitor::kTxTest, "Tx Test", left, parent) {}

TfTxTest::TfTxTest(TSecuencia& seq, const monitor::RadioTestKind& kind, const char* caption,
                   int left, QWidget* parent)
    : TRadioTestWindow(seq, kind, caption, QSize(180, 151), left, parent) {
  Button1 = new QPushButton("STOP Tx Test", this);
  Button1->setObjectName("Button1");
  layout()->addWidget(Button1);
  connect(Button1, &QPushButton::clicked, this, &QWidget::close);
}

}  // namespace verdalo
