#pragma once
// A simulated unit on a pty and the suite's link objects talking to it, for
// the SEND tests. Port events go to whichever handlers the test routes them
// to, as the main window routes them to the open window.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/SendRun.h"
#include "workflows/StepLists.h"

namespace verdalo::send_test {

using namespace std::chrono_literals;

struct Shell : IShellHost {
  std::string active, status, connection;
  void ShowStatus(const std::string& t) override { status = t; }
  void ShowConnection(const std::string& t) override { connection = t; }
  std::string ActiveWindowName() const override { return active; }
};

struct ConnectOwner : IStepOwner {
  std::string name;
  std::string WindowName() const override { return name; }
};

struct View : ISendView {
  std::string text, backup, halfWritten;
  int progress = 0;
  bool panel = false;
  SendOutcome ended = SendOutcome::None;
  // Called with every status text, for tests that act at a given point.
  std::function<void(const std::string&)> onText;
  void ShowText(const std::string& t) override {
    text = t;
    if (onText) onText(t);
  }
  void ShowHalfWritten(const std::string& t) override { halfWritten = t; }
  void ShowProgress(int w) override { progress = w; }
  void ShowSending() override { panel = true; }
  void ShowBackup(const std::string& t) override { backup = t; }
  void SendEnded(SendOutcome o) override { ended = o; }
};

class SendRig {
 public:
  explicit SendRig(int model) : unit(model) {
    std::string error;
    started = unit.Start(&error);
    port.SetSettings(unit.SlavePath() + " 9600 8 N 1 300");
    com.FStepDelay = 0;
    com.FOrderDelay = 0;
    com.FHubOrderDelay = 0;
    seq.SetCatalogue(&catalogue);
  }
  ~SendRig() {
    seq.Release(seq.Owner());
    port.Close();
  }

  // Runs the connection window's list and keeps the image read.
  bool Connect(bool hub) {
    ConnectOwner owner;
    owner.name = hub ? "fHcuEstablecerConexion" : "fEstablecerConexion";
    shell.active = owner.name;
    bool done = false;
    seq.SetEvents([&](TSecuencia&, const std::string&) { done = true; }, nullptr);
    onData = [this](const Bytes& r) { seq.DataReceived(r); };
    onTimeout = [] {};
    seq.Start(hub ? workflows::HubConnectSteps(false) : workflows::kFieldConnectSteps, &owner);
    const bool ok = dispatcher.RunUntil([&] { return done; }, 5000ms);
    seq.Release(&owner);
    if (ok) images.Take(session);
    return ok;
  }

  // Routes the port to a send run and waits for it to end.
  bool Send(TSendRun& run) {
    onData = [&run](const Bytes& r) { run.PortData(r); };
    onTimeout = [&run] { run.PortTimeout(); };
    run.Start();
    return dispatcher.RunUntil([&] { return !run.Running(); }, 10000ms);
  }

  std::unique_ptr<TSendRun> MakeRun(TSendRun::Kind kind, const std::string& backupDir) {
    shell.active = kind == TSendRun::Kind::Hub ? "fSendHcu" : "fSend";
    auto run = std::make_unique<TSendRun>(kind, seq, session, &images, view);
    run->SetBackupDirectory(backupDir);
    return run;
  }

  sim::UnitSimulator unit;
  bool started = false;
  ManualDispatcher dispatcher;
  std::function<void(const Bytes&)> onData;
  std::function<void()> onTimeout;
  TComPort port{"send",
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
  TConnectionImages images;
  View view;
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vd_send_unit_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

}  // namespace verdalo::send_test
