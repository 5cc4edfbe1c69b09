#pragma once
// TfSendHcu ("fSendHcu"): the hub's "Send to Unit" window. Its conversations
// run with a one-second step pause; "Close" puts the earlier pause back.
#include "workflows/uSend.h"

namespace verdalo {

class TfSendHcu : public TfSendBase {
  Q_OBJECT

 public:
  TfSendHcu(TSecuencia& seq, TSession& session, const TConnectionImages* images,
            QWidget* parent = nullptr);
};

}  // namespace verdalo
