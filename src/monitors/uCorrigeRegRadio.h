#pragma once
// TfCorrigeRegRadio ("fCorrigeRegRadio", "Checking Data"): writes the radio
// register correction to the unit and has it restart; closes by itself.
#include "monitors/RadioTestWindow.h"

namespace verdalo {

class TfCorrigeRegRadio : public TRadioTestWindow {
  Q_OBJECT

 public:
  explicit TfCorrigeRegRadio(TSecuencia& seq, int left = 20, QWidget* parent = nullptr);
};

}  // namespace verdalo
