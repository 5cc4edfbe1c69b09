#pragma once
// TfTxTestHCU ("fTxTestHCU"): the hub's transmit test, the field unit's test
// with the hub's orders.
#include "monitors/uTxTest.h"

namespace verdalo {

class TfTxTestHCU : public TfTxTest {
  Q_OBJECT

 public:
  explicit TfTxTestHCU(TSecuencia& seq, int left = 20, QWidget* parent = nullptr);
};

}  // namespace verdalo
