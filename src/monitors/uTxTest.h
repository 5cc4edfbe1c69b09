#pragma once
// TfTxTest ("fTxTest"): the field unit's transmit test. The unit transmits
// while the window is open; "STOP Tx Test" or any other close switches the
// transmission off before the window goes.
#include "monitors/RadioTestWindow.h"

namespace verdalo {

class TfTxTest : public TRadioTestWindow {
  Q_OBJECT

 public:
  explicit TfTxTest(TSecuencia& seq, int left = 20, QWidget* parent = nullptr);

  QPushButton* Button1 = nullptr;  // "STOP Tx Test"

 protected:
  TfTxTest(TSecuencia& seq, const monitor::RadioTestKind& kind, const char* caption, int left,
           QWidget* parent);
};

}  // namespace verdalo
