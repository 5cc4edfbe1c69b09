// The child windows the suite can open, by class name. A window that is not
// listed here makes its button say that it is not available yet.
#include "shell/AppContext.h"
#include "shell/MAIN.h"
#include "workflows/uEstablecerConexion.h"
#include "workflows/uHcuEstablecerConexion.h"
#include "workflows/uSend.h"
#include "workflows/uSendHcu.h"

namespace verdalo {

void RegisterWindows(TMainForm& form) {
  // The connection managers start reading the unit as soon as they open.
  form.RegisterWindow("TfEstablecerConexion", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfEstablecerConexion(c.Secuencia(), c.Session(), c.Shell(), c.ShareDir);
    w->Start();
    return w;
  });
  form.RegisterWindow("TfHcuEstablecerConexion", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfHcuEstablecerConexion(c.Secuencia(), c.Session(), c.Shell());
    w->Start();
    return w;
  });
  // SEND waits for its button; the setup read at connection is its backup.
  form.RegisterWindow("TfSend", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfSend(c.Secuencia(), c.Session(), &ConnectionImages());
    w->SetAskBeforeSending(c.Confirmations);
    return w;
  });
  form.RegisterWindow("TfSendHcu", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfSendHcu(c.Secuencia(), c.Session(), &ConnectionImages());
    w->SetAskBeforeSending(c.Confirmations);
    return w;
  });
}

}  // namespace verdalo
