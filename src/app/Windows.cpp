// The child windows the suite can open, by class name. A window that is not
// listed here makes its button say that it is not available yet.
#include "app/Windows.h"

#include <QPointer>
#include <QTimer>
#include <cctype>

#include "editors/EntryRules.h"
#include "editors/uCalibAna.h"
#include "editors/uConfigHcu.h"
#include "editors/uConfigSlu.h"
#include "firmware/UFirmwareUpdate.h"
#include "history/uHistorico.h"
#include "history/uHistoricoG5.h"
#include "history/uHistoricoG5ACTIVE.h"
#include "history/uHistoricoG5Esp.h"
#include "hubdata/UVariablesHCU.h"
#include "monitors/UrssiGraph.h"
#include "monitors/uCorrigeRegRadio.h"
#include "monitors/uMonitor.h"
#include "monitors/uMonitorBtn.h"
#include "monitors/uMonitorHcu.h"
#include "monitors/uMonitoreSeep.h"
#include "monitors/uRxTestHCU.h"
#include "monitors/uTxTest.h"
#include "monitors/uTxTestHCU.h"
#include "programs/uProgramSLUFec.h"
#include "programs/uProgramSLUG6STD.h"
#include "programs/uProgramSlu.h"
#include "programs/uProgramSluBtn.h"
#include "shell/AppContext.h"
#include "shell/MAIN.h"
#include "workflows/uCreaPerfil.h"
#include "workflows/uEstablecerConexion.h"
#include "workflows/uHcuEstablecerConexion.h"
#include "workflows/uSend.h"
#include "workflows/uSendHcu.h"

namespace verdalo {

void RegisterWindows(TMainForm& form) {
  // The connection managers start reading the unit as soon as they open.
  form.RegisterWindow("TfEstablecerConexion", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfEstablecerConexion(c.Secuencia(), c.Session(), c.Shell(), c.ShareDir);
    w->Manager().SetConnectionImages(&c.ConnectionImages());
    w->Start();
    return w;
  });
  form.RegisterWindow("TfHcuEstablecerConexion", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfHcuEstablecerConexion(c.Secuencia(), c.Session(), c.Shell());
    w->Manager().SetConnectionImages(&c.ConnectionImages());
    w->Start();
    return w;
  });
  // CONNECT while working offline, with no image loaded.
  form.RegisterWindow("TfCreaPerfil", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfCreaPerfil(c.Secuencia(), c.Session(), c.Shell());
    w->Manager().SetConnectionImages(&c.ConnectionImages());
    w->InitOfflineConnection();
    return w;
  });
  // SEND waits for its button; the setup read at connection is its backup.
  form.RegisterWindow("TfSend", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfSend(c.Secuencia(), c.Session(), &c.ConnectionImages());
    w->SetAskBeforeSending(c.Confirmations);
    return w;
  });
  // CONFIG on a field unit: the editor changes the image only; SEND writes it.
  form.RegisterWindow("TfConfigSlu", [](TAppContext& c, TMainForm& f) -> QWidget* {
    TfConfigSlu::Options o;
    o.FreeFrequencyEntry = editors::Trim(c.Settings().Line(25)) == "N";
    o.Confirmations = c.Confirmations;
    o.ExeDir = c.ExeDir;
    QPointer<TMainForm> main(&f);
    o.OnCalibrate = [main] {
      if (!main) return;
      main->ShowStatus("");
      main->OpenCalibAna();
    };
    o.ShowConnection = [main](const std::string& text) {
      if (main) main->ShowConnection(text);
    };
    // The firmware window takes the checked file and the session's unit.
    o.OnFirmwareUpgrade = [main](const editors::FirmwareRequest& r) {
      return main && OpenFirmwareUpdate(*main, r.File, false).empty();
    };
    auto* w = new TfConfigSlu(c.Session(), c.EnterValue(), std::move(o));
    w->InitConfig();
    return w;
  });
  // CONFIG on a hub: the editor changes the image only; SEND writes it.
  form.RegisterWindow("TfConfigHcu", [](TAppContext& c, TMainForm& f) -> QWidget* {
    TfConfigHcu::Options o;
    o.FreeFrequencyEntry = editors::Trim(c.Settings().Line(25)) == "N";
    o.ExeDir = c.ExeDir;
    QPointer<TMainForm> main(&f);
    o.OnFirmwareUpgrade = [main](const std::string& file) -> std::string {
      return main ? OpenFirmwareUpdate(*main, file, true) : std::string();
    };
    o.ShowStatus = [main](const std::string& text) {
      if (main) main->ShowStatus(text);
    };
    o.ShowConnection = [main](const std::string& text) {
      if (main) main->ShowConnection(text);
    };
    auto* w = new TfConfigHcu(c.Session(), c.EnterValue(), c.Secuencia(), std::move(o));
    w->InitConfig();
    return w;
  });
  // "Cal" of the field-unit editor.
  form.RegisterWindow("TfCalibAna", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfCalibAna(c.Session(), c.Secuencia());
    w->InitCalibration();
    return w;
  });
  form.RegisterWindow("TfSendHcu", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfSendHcu(c.Secuencia(), c.Session(), &c.ConnectionImages());
    w->SetAskBeforeSending(c.Confirmations);
    return w;
  });
  // The firmware update is opened by OpenFirmwareUpdate, which gives it its
  // file and unit.
  form.RegisterWindow("TfFirmwareUpdate", [](TAppContext& c, TMainForm&) -> QWidget* {
    return new TfFirmwareUpdate(c.Comunic(), c.Dispatcher());
  });
  // PROGRAM: the table that fits the unit. The lists change the image only,
  // except the dated and generic ones, which send their table themselves.
  form.RegisterWindow("TfProgramSlu", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfProgramSlu(c.Secuencia(), c.Session(), c.Shell(), c.EnterValue(), &c.Port());
    w->InitProgramList();
    return w;
  });
  form.RegisterWindow("TfProgramSluBtn", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfProgramSluBtn(c.Session());
    w->InitKeyTable();
    return w;
  });
  form.RegisterWindow("TFProgramSLUFec", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TFProgramSLUFec(c.Secuencia(), c.Session(), c.Shell(), c.EnterValue());
    w->InitProgramTable();
    return w;
  });
  form.RegisterWindow("TFProgramSLUG6STD", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TFProgramSLUG6STD(c.Secuencia(), c.Session(), c.Shell(), c.EnterValue());
    w->InitProgramTable();
    return w;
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
