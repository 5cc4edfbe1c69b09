// The child windows the suite can open, by class name. A window that is not
// listed here makes its button say that it is not available yet.
#include <cctype>

#include "hubdata/UVariablesHCU.h"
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
    auto* w = new TfEstablecerConexion(c.Secuencia(), c.Session(), c.Shell(), c.ExeDir);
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
    return new TfSend(c.Secuencia(), c.Session(), &ConnectionImages());
  });
  form.RegisterWindow("TfSendHcu", [](TAppContext& c, TMainForm&) -> QWidget* {
    return new TfSendHcu(c.Secuencia(), c.Session(), &ConnectionImages());
  });
  // The hub's data tables, read on a port of the window's own with the
  // suite's port settings.
  form.RegisterWindow("TFVariablesHCU", [](TAppContext& c, TMainForm&) -> QWidget* {
    hubdata::THubPortSettings port;
    port.device = c.Port().DevicePath();
    port.baud = c.Port().BaudRate();
    port.dataBits = c.Port().DataBits();
    port.parity =
        c.Port().Parity().empty()
            ? 'N'
            : static_cast<char>(std::toupper(static_cast<unsigned char>(c.Port().Parity()[0])));
    port.stopBits = c.Port().StopBits() >= 2 ? 2 : 1;
    const int station = c.Session().StationAddress;
    return new hubdata::TFVariablesHCU(port, static_cast<std::uint16_t>(station < 0 ? 0 : station),
                                       QString::fromStdString(c.DataDir + "Profiles/"));
  });
}

}  // namespace verdalo
