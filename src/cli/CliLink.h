#pragma once
// The link of one `verdalo` command: the suite's settings with the command's
// link options laid over them, the port (or a simulated unit on a
// pseudo-terminal), the codec, the sequencer and the step catalogue, all on a
// plain event loop. `connect`, `profile` and `program` read the unit through
// it as the Connection Manager windows do.
#include <chrono>
#include <fstream>
#include <functional>
#include <memory>
#include <ostream>
#include <string>

#include "cli/CliOptions.h"
#include "link/ShellHost.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "shell/TrafficLog.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/ConnectionManager.h"

namespace verdalo::cli {

// The status bar and the error boxes of the suite, for a terminal.
class CliShell : public IShellHost {
 public:
  explicit CliShell(std::ostream& err) : FErr(err) {}
  void ShowStatus(const std::string& text) override;
  void ShowConnection(const std::string& text) override { FConnection = text; }
  void ShowErrorBox(const std::string& text) override { FErr << "verdalo: " << text << "\n"; }
  std::string ActiveWindowName() const override { return FActive; }

  std::string FStatus, FConnection, FActive;
  // The sequencer reported a step it could not send, or a reply it could not
  // handle: the conversation stops there without a word to the window.
  bool FStalled = false;

 private:
  std::ostream& FErr;
};

class CliLink {
 public:
  CliLink(const ConnectOptions& options, std::ostream& err);
  ~CliLink();
  CliLink(const CliLink&) = delete;
  CliLink& operator=(const CliLink&) = delete;

  // Reads the settings, starts the simulated unit when one was asked for and
  // opens the device. Returns kExitOk, or the exit status after printing why.
  int Open(const std::string& exeDir);

  // Runs the Connection Manager's conversation (field unit, or hub with
  // --hub) to the end of its list. True when the unit was read and its
  // summary shown; otherwise FailureText() says what the window shows.
  bool Connect();
  const workflows::TConnectionManager& Manager() const { return *FManager; }
  std::string FailureText() const;
  // When the conversation stalled because the device went away: why.
  std::string StallCause() const;
  // Ends the connection conversation: later port events go to the client set
  // with Route.
  void ReleaseManager() { FManager.reset(); }

  // Where the port's replies and timeouts go once the connection is done.
  void Route(std::function<void(const Bytes&)> data, std::function<void()> timeout);

  // Runs the event loop until pred holds or timeout passes; returns pred().
  bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);
  // The most one step can take: the read timeout three times over with the
  // retries, plus its pause and an order's wait.
  long long PerStepMs() const;

  TSecuencia& Sequencer() { return FSeq; }
  TSession& Session() { return FSession; }
  CliShell& Shell() { return FShell; }
  TComPort& Port() { return FPort; }
  void Close() { FPort.Close(); }

 private:
  // A line of the terminal window: to standard error with --trace, to the
  // trace file with its time.
  void Trace(const std::string& line);

  class View;

  const ConnectOptions& FOptions;
  std::ostream& FErr;
  std::unique_ptr<std::ofstream> FTraceFile;
  TraceStamps FStamps;
  std::unique_ptr<sim::UnitSimulator> FDemo;  // outlives the port that talks to it
  LoopDispatcher FLoop;
  CliShell FShell;
  std::unique_ptr<View> FView;
  std::function<void(const Bytes&)> FOnData;
  std::function<void()> FOnTimeout;
  TComPort FPort;
  TComunic FCom;
  TSession FSession;
  TSecuencia FSeq;
  TStepCatalogue FCatalogue;
  std::unique_ptr<workflows::TConnectionManager> FManager;
};

}  // namespace verdalo::cli
