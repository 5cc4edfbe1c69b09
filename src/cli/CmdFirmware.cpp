/*
 * Runs the firmware command: checks FILE's checksum, connects the link, builds a firmware target
 * from FILE and the session, then drives the update automaton until it stops running or a time
 * budget runs out. Progress is the automaton's owner and turns its callbacks into lines on out,
 * rewriting a single line per frame when out is a terminal. Attach must come before the automaton
 * starts, because ProgressRange and ProgressStep read its frames. The automaton, a ticker on the
 * sequencer's dispatcher, and the link's routed port data and timeouts all drive one run. The exit
 * status is ok only when the outcome is Completed.
 */
#include "cli/CmdFirmware.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/CliApp.h"
#include "cli/CliLink.h"
#include "firmware/UAutomUpdateFW.h"

namespace verdalo::cli {
namespace {

using Clock = std::chrono::steady_clock;

const char* const kUsage = "Usage: verdalo firmware --port DEV [--hub] [OPTIONS] FILE";
const char* const kFooter =
    "Connects to the unit on DEV as 'verdalo connect' does, checks FILE (its\n"
    "checksum, every line, and the address layout of the connected model),\n"
    "backs up the setup read as a profile under the Backups folder of the\n"
    "user's data folder, then switches the unit into its loader, writes the\n"
    "image frame by frame, has the loader check it and restart the unit, and\n"
    "reads the new version back.\n"
    "\n"
    "A unit whose update was cut off waits in its loader: run the same\n"
    "command again to update it from the start.\n"
    "\n"
    "Exit status 0 when the update completed; 1 when the file, the backup,\n"
    "the connection or the update failed; 2 on a bad command line.";

// What the update shows, on a terminal or as plain lines.
class Progress : public IFirmwareUpdateOwner {
 public:
  // terminal picks the rewritten progress line; otherwise ProgressStep prints nothing and only
  // status lines appear.
  Progress(std::ostream& out, bool terminal) : FOut(out), FTerminal(terminal) {}

  const std::string& EndText() const { return FEndText; }

  void Attach(const TAutomUpdateFW* automaton, TDispatcherTicker* ticker) {
    FAutomaton = automaton;
    FTicker = ticker;
  }

  // Once the automaton has stopped, its texts are dropped here. UpdateEnded keeps the end text
  // instead, and RunFirmwareCommand prints it on err.
  void ShowStatusText(const std::string& text) override {
    // The end's text is the command's last word, on out or on err.
    if (FAutomaton && !FAutomaton->Running()) return;
    // rfind with position 0 is a prefix test. Per-frame "Sending Frame" texts are left to
    // ProgressStep, and empty texts and repeats of the previous line are skipped.
    if (text.rfind("Sending Frame", 0) == 0 || text.empty() || text == FLast) return;
    EndLine();
    FLast = text;
    FOut << text << "\n";
  }
  void ShowBackup(const std::string& text) override { FOut << text << "\n"; }
  // Restarts the clock and sums the bytes of every frame, so the rate and the time left are
  // measured from loader entry. maximum is only printed.
  void ProgressRange(int maximum) override {
    FStart = Clock::now();
    FTotal = 0;
    for (const auto& f : FAutomaton->Frames()) FTotal += static_cast<long long>(f.Data.size());
    FOut << "Loader entered. Sending " << maximum << " frames (" << FTotal << " bytes)\n";
  }
  // The bytes done are the sizes of the frames before FrameIndex. For example, 11000 bytes done
  // after 10 s gives 1100 B/s; with FTotal 22000, the time left is 11000 / 1100 = 10 s and prints
  // as "0:10 left", and 65 s prints as "1:05". The leading \r overwrites the previous progress
  // line.
  void ProgressStep() override {
    if (!FTerminal) return;
    const int n = FAutomaton->FrameCount();
    const int i = FAutomaton->FrameIndex();
    long long done = 0;
    for (int k = 0; k < i && k < n; ++k)
      done += static_cast<long long>(FAutomaton->Frames()[static_cast<std::size_t>(k)].Data.size());
    const double seconds = std::chrono::duration<double>(Clock::now() - FStart).count();
    const double rate = seconds > 0 ? static_cast<double>(done) / seconds : 0;
    const long long left =
        rate > 0 ? static_cast<long long>(static_cast<double>(FTotal - done) / rate + 0.5) : -1;
    char line[160];
    std::snprintf(line, sizeof line, "\rFrame %d of %d  %.0f B/s  ", i + 1, n, rate);
    FOut << line;
    if (left >= 0)
      FOut << left / 60 << ":" << (left % 60 < 10 ? "0" : "") << left % 60 << " left   ";
    FOut.flush();
    FOpenLine = true;
  }
  void ShowNewVersion(const std::string& text, bool equal) override {
    EndLine();
    FOut << "New firmware: " << text << "\n";
    if (equal) FOut << "Warning ! Old and New Firmware Versions are equal !\n";
  }
  // Before Attach there is no ticker, so the request is ignored.
  void TimerEnabled(bool enabled) override {
    if (FTicker) FTicker->SetEnabled(enabled);
  }
  // The throughput summary appears only on completion, and only when ProgressRange counted some
  // bytes.
  void UpdateEnded(FirmwareOutcome outcome, const std::string& text) override {
    EndLine();
    FEndText = text;
    if (outcome == FirmwareOutcome::Completed && FTotal > 0) {
      const double seconds = std::chrono::duration<double>(Clock::now() - FStart).count();
      char line[120];
      std::snprintf(line, sizeof line, "%lld bytes in %.1f s (%.0f B/s)\n", FTotal, seconds,
                    seconds > 0 ? static_cast<double>(FTotal) / seconds : 0.0);
      FOut << line;
    }
  }

 private:
  // Ends the open progress line so the next text starts on a fresh line.
  void EndLine() {
    if (FOpenLine) FOut << "\n";
    FOpenLine = false;
  }

  std::ostream& FOut;
  bool FTerminal;
  const TAutomUpdateFW* FAutomaton = nullptr;
  TDispatcherTicker* FTicker = nullptr;
  std::string FLast;
  std::string FEndText;
  bool FOpenLine = false;
  Clock::time_point FStart = Clock::now();
  long long FTotal = 0;
};

}  // namespace

int RunFirmwareCommand(const FirmwareCommand& c, const std::string& exeDir, std::ostream& out,
                       std::ostream& err) {
  const ConnectOptions& o = c.link;
  // The checksum is checked before any port is opened, so a bad file fails without touching the
  // unit.
  if (!FirmwareFileChecksumGood(c.file)) {
    err << "ERROR: WRONG CRC IN FILE: " << c.file << "\n";
    return kExitFailed;
  }
  CliLink link(o, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  if (!link.Connect()) {
    err << link.FailureText() << "\n";
    return kExitFailed;
  }
  link.ReleaseManager();
  TSession& session = link.Session();
  TConnectionImages images;
  images.Take(session);
  const FirmwareTarget target = MakeFirmwareTarget(c.file, session, o.hub, &images);
  out << "Old firmware: " << target.OldVersion << "\n";

  Progress progress(out, c.terminal);
  TSecuencia& seq = link.Sequencer();
  TAutomUpdateFW automaton(seq.Com(), seq.Dispatcher(), progress);
  TDispatcherTicker ticker(
      seq.Dispatcher(), [&automaton] { automaton.TimerTick(); }, c.timerPeriodMs);
  progress.Attach(&automaton, &ticker);
  // Port data and reply timeouts go to the automaton for the rest of the run.
  link.Route([&automaton](const Bytes& data) { automaton.PortData(data); },
             [&automaton] { automaton.PortTimeout(); });
  link.Shell().FActive = "fFirmwareUpdate";

  // When no --frame-size is given, the hub flag picks the family default. If Start refuses,
  // nothing runs and the outcome decides the exit status below.
  if (automaton.Start(target, c.frameSize.value_or(DefaultFrameSize(o.hub)))) {
    // The update ends by itself: every request is answered or times out, and
    // the timeouts are counted.
    const long long budget =
        (automaton.FrameCount() + 3 + TAutomUpdateFW::kMaxTimeouts + 1) * (link.PerStepMs() + 50) +
        4LL * c.timerPeriodMs + 10000;
    // The budget allows every frame, three more steps, and every counted timeout plus one, each at
    // the link's step time plus 50 ms, then four timer periods and 10 s. For example, 100 frames
    // at 200 ms a step with a 1000 ms timer give (104 + kMaxTimeouts) × 250 + 14000 ms. When the
    // budget runs out, the automaton is cancelled.
    if (!link.RunUntil([&] { return !automaton.Running(); }, std::chrono::milliseconds(budget)))
      automaton.Cancel();
  }
  // The ticker is stopped and the routes are cleared before the link closes, while the automaton
  // and the ticker are still in scope.
  ticker.SetEnabled(false);
  link.Route(nullptr, nullptr);
  link.Close();
  if (automaton.Outcome() != FirmwareOutcome::Completed) {
    // A Cancelled outcome is reported as running out of time; any other failure prints the
    // automaton's end text.
    if (automaton.Outcome() == FirmwareOutcome::Cancelled)
      err << "ERROR: FIRMWARE UPDATE HAS NOT BEEN COMPLETED: the update did not end in time\n";
    else
      err << progress.EndText() << "\n";
    return kExitFailed;
  }
  out << TAutomUpdateFW::kCompletedText << "\n";
  return kExitOk;
}

// The options are parsed into one shared FirmwareCommand. The callback copies it and sets terminal
// only when out is std::cout and standard output is a tty.
void AddFirmwareCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd = app.add_subcommand("firmware", "update the firmware of a unit from FILE");
  auto c = std::make_shared<FirmwareCommand>();
  AddLinkOptions(*cmd, c->link);
  cmd->add_option("--frame-size", c->frameSize,
                  "bytes a frame: 16, 64, 110 or 240 (default 110, 240 with --hub)")
      ->check(CLI::IsMember({16, 64, 110, 240}));
  cmd->add_option("FILE", c->file, "the firmware file")->required();
  SetHelpLayout(*cmd, kUsage, kFooter);
  cmd->callback([c, &context] {
    FirmwareCommand run = *c;
    run.terminal = &context.out == &std::cout && ::isatty(STDOUT_FILENO) == 1;
    context.Run<FirmwareCommand>(run, [&context](const FirmwareCommand& command) {
      return RunFirmwareCommand(command, context.exeDir, context.out, context.err);
    });
  });
}

}  // namespace verdalo::cli
