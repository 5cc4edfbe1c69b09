/*
 * Runs the transmit test window with the hub's test kind and caption.
 */
#include "monitors/uTxTestHCU.h"

namespace verdalo {

TfTxTestHCU::TfTxTestHCU(TSecuencia& seq, int left, QWidget* parent)
    : TfTxTest(seq, monitor::kTxTestHcu, "Tx Test HCU", left, parent) {}

}  // namespace verdalo
