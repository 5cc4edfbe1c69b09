#pragma once
// A simulated field unit on a pty and the suite's link objects talking to
// it, read once as CONNECT reads it, for the monitor tests. Port events go to
// whatever the test routes them to, as the main window routes them to the
// open window.
#include <chrono>
#include <functional>
#include <string>

#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/StepLists.h"

namespace verdalo::monitor_test {

using namespace std::chrono_literals;

struct Shell : IShellHost {
  std::string status;
  std::string active;
  void ShowStatus(const std::string& t) override { status = t; }
  std::string ActiveWindowName() const override { return active; }
};

struct ReadOwner : IStepOwner {
  std::string WindowName() const override { return "fEstablecerConexion"; }
};

class MonitorRig {
 public:
  explicit MonitorRig(int model) : unit(model) {
    unit.SetLiveStatus(true);
    started = unit.Start();
    port.SetSettings(unit.SlavePath() + " 9600 8 N 1 300");
    com.FStepDelay = 0;
    seq.SetCatalogue(&catalogue);
  }
  ~MonitorRig() {
    seq.Release(seq.Owner());
    port.Close();
  }

  // Reads the unit as the connection window does.
  bool Connect() {
    ReadOwner owner;
    shell.active = owner.WindowName();
    bool done = false;
    seq.SetOnFinished([&](TSecuencia&, const std::string&) { done = true; });
    onData = [this](const Bytes& r) { seq.DataReceived(r); };
    onTimeout = [] {};
    seq.Start(workflows::kFieldConnectSteps, &owner);
    const bool ok = dispatcher.RunUntil([&] { return done; }, 5000ms);
    seq.Release(&owner);
    onData = nullptr;
    shell.active = "fMonitor";
    return ok;
  }

  bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds limit = 5000ms) {
    return dispatcher.RunUntil(pred, limit);
  }

  sim::UnitSimulator unit;
  bool started = false;
  // Real time: the monitor's watchdog is always scheduled, so a virtual
  // clock would jump to it while a reply is on its way.
  LoopDispatcher dispatcher;
  std::function<void(const Bytes&)> onData;
  std::function<void()> onTimeout;
  TComPort port{"monitor",
                [this](TComPort&, const Bytes& d) {
                  if (onData) onData(d);
                },
                [this](TComPort&, const Bytes&) {
                  if (onTimeout) onTimeout();
                },
                dispatcher};
  TComunic com{port};
  Shell shell;
  TSecuencia seq{com, dispatcher, shell};
  TSession session;
  TStepCatalogue catalogue{session};
};

}  // namespace verdalo::monitor_test
