// The child windows the suite can open, by class name. A window that is not
// listed here makes its button say that it is not available yet.
#include <QPointer>
#include <QTimer>

#include "monitors/UrssiGraph.h"
#include "monitors/uCorrigeRegRadio.h"
#include "monitors/uMonitor.h"
#include "monitors/uMonitorBtn.h"
#include "monitors/uMonitorHcu.h"
#include "monitors/uMonitoreSeep.h"
#include "monitors/uRxTestHCU.h"
#include "monitors/uTxTest.h"
#include "monitors/uTxTestHCU.h"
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

  // The field-unit monitor polls from the moment it opens.
  form.RegisterWindow("TfMonitor", [](TAppContext& c, TMainForm& f) -> QWidget* {
    MonitorWindowEnv env;
    env.seq = &c.Secuencia();
    env.session = &c.Session();
    env.shell = &c.Shell();
    env.enterValue = &c.EnterValue();
    env.graph = f.RssiGraph();
    env.graphOwner = &f;
    env.confirmations = c.Confirmations;
    env.sections = &c.MonitorSections;
    env.height = c.Settings().IntLine(settings_line::kMonitorHeight).value_or(0);
    env.heightChanged = [&c](int h) {
      c.Settings().SetLine(settings_line::kMonitorHeight, std::to_string(h));
    };
    QPointer<TMainForm> main(&f);
    env.startRxTool = [main] {
      if (main) main->StartRssiMonitor();
    };
    // The transmit test opens half a second after the monitor is gone.
    env.openTxTest = [main] {
      if (!main) return;
      QTimer::singleShot(500, main.data(), [main] {
        if (main) main->OpenTxTest();
      });
    };
    auto* w = new TfMonitor(std::move(env));
    w->Start();
    return w;
  });
  // The push-button and e-Seep units' monitors: no remembered sections.
  const auto smallUnitMonitor = [](TAppContext& c, TMainForm& f, bool button) -> QWidget* {
    MonitorWindowEnv env;
    env.seq = &c.Secuencia();
    env.session = &c.Session();
    env.shell = &c.Shell();
    env.enterValue = &c.EnterValue();
    env.graph = f.RssiGraph();
    env.graphOwner = &f;
    env.confirmations = c.Confirmations;
    QPointer<TMainForm> main(&f);
    env.startRxTool = [main] {
      if (main) main->StartRssiMonitor();
    };
    env.openTxTest = [main] {
      if (!main) return;
      QTimer::singleShot(500, main.data(), [main] {
        if (main) main->OpenTxTest();
      });
    };
    TfSmallUnitMonitor* w = nullptr;
    if (button)
      w = new TfMonitorBtn(std::move(env));
    else
      w = new TfMonitoreSeep(std::move(env));
    w->Start();
    return w;
  };
  form.RegisterWindow("TfMonitorBtn", [smallUnitMonitor](TAppContext& c, TMainForm& f) {
    return smallUnitMonitor(c, f, true);
  });
  form.RegisterWindow("TfMonitoreSeep", [smallUnitMonitor](TAppContext& c, TMainForm& f) {
    return smallUnitMonitor(c, f, false);
  });
  // The hub monitor polls on the link and sets the clock over the registers.
  form.RegisterWindow("TfMonitorHcu", [](TAppContext& c, TMainForm& f) -> QWidget* {
    HubMonitorEnv env;
    env.seq = &c.Secuencia();
    env.modbus = &c.SecuenciaModbus();
    env.session = &c.Session();
    env.shell = &c.Shell();
    env.graph = f.RssiGraph();
    env.graphOwner = &f;
    env.confirmations = c.Confirmations;
    QPointer<TMainForm> main(&f);
    env.openTxTest = [main] {
      if (!main) return;
      QTimer::singleShot(500, main.data(), [main] {
        if (main) main->OpenTxTestHCU();
      });
    };
    env.openRxTest = [main] {
      if (!main) return;
      QTimer::singleShot(500, main.data(), [main] {
        if (main) main->OpenRxTestHCU();
      });
    };
    auto* w = new TfMonitorHcu(std::move(env));
    w->Start();
    return w;
  });
  // The radio tests switch their mode on as they open.
  form.RegisterWindow("TfTxTest", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfTxTest(c.Secuencia());
    w->Start();
    return w;
  });
  form.RegisterWindow("TfTxTestHCU", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfTxTestHCU(c.Secuencia());
    w->Start();
    return w;
  });
  form.RegisterWindow("TfRxTestHCU", [](TAppContext& c, TMainForm& f) -> QWidget* {
    auto* w = new TfRxTestHCU(c.Secuencia(), f.RssiGraph(), &f);
    w->Start();
    return w;
  });
  form.RegisterWindow("TfCorrigeRegRadio", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfCorrigeRegRadio(c.Secuencia());
    w->Start();
    return w;
  });
}

}  // namespace verdalo
