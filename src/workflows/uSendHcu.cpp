/*
 * Builds the hub's send window on the shared send base with the Hub run kind, at least 186 pixels
 * tall.
 */
#include "workflows/uSendHcu.h"

namespace verdalo {

TfSendHcu::TfSendHcu(TSecuencia& seq, TSession& session, const TConnectionImages* images,
                     QWidget* parent)
    : TfSendBase(TSendRun::Kind::Hub, "fSendHcu", seq, session, images, parent) {
  resize(255, height() < 186 ? 186 : height());
}

}  // namespace verdalo
