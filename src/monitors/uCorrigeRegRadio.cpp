/*
 * Passes only the window's id, caption "Checking Data" and size 211 x 105 to TRadioTestWindow.
 */
#include "monitors/uCorrigeRegRadio.h"

namespace verdalo {

TfCorrigeRegRadio::TfCorrigeRegRadio(TSecuencia& seq, int left, QWidget* parent)
    : TRadioTestWindow(seq, monitor::kCorrigeRegRadio, "Checking Data", QSize(211, 105), left,
                       parent) {}

}  // namespace verdalo
