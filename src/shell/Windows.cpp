// The child windows the suite can open, by class name. A window that is not
// listed here makes its button say that it is not available yet.
#include "history/uHistorico.h"
#include "history/uHistoricoG5.h"
#include "history/uHistoricoG5ACTIVE.h"
#include "history/uHistoricoG5Esp.h"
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
  // HISTORY of the units with a week of hourly records: the index is read at once.
  form.RegisterWindow("TFHistoricoG5", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TFHistoricoG5(c.Secuencia(), c.Session());
    w->ReadIndex();
    return w;
  });
  // HISTORY of the units with irrigation records.
  form.RegisterWindow("TFHistoricoG5Esp", [](TAppContext& c, TMainForm&) -> QWidget* {
    return new TFHistoricoG5Esp(c.Secuencia(), c.Session());
  });
  // HISTORY of the units with typed event records.
  form.RegisterWindow("TFHistoricoG5ACTIVE", [](TAppContext& c, TMainForm&) -> QWidget* {
    return new TFHistoricoG5ACTIVE(c.Secuencia(), c.Session());
  });
  // HISTORY of the units that keep the event log.
  form.RegisterWindow("TfHistorico", [](TAppContext& c, TMainForm&) -> QWidget* {
    SettingsFile& s = c.Settings();
    const SettingsValues v = ParseSettings(s).values;
    return new TfHistorico(c.Secuencia(), c.Session(), v.historyLogSize.value_or(4),
                           v.historyFrameSize.value_or(64), [&s](int position) {
                             s.SetLine(settings_line::kHistoryLogSize, std::to_string(position));
                           });
  });
}

}  // namespace verdalo
