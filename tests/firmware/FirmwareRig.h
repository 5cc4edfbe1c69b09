#pragma once
// A simulated unit on a pty and the suite's link objects talking to it, on a
// real event loop, for whole firmware updates. The connection list reads the
// unit first, as the Connection Manager does, so the update has a setup to
// back up and a version to compare with.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "firmware/FirmwareFixture.h"
#include "firmware/UAutomUpdateFW.h"
#include "formats/AtomicFile.h"
#include "link/StepCatalogue.h"
#include "link/USecuencia.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/StepLists.h"

namespace verdalo::fw_test {

using namespace std::chrono_literals;

// Everything the update told its owner.
struct Owner : IFirmwareUpdateOwner {
  std::vector<int> states;
  std::vector<std::string> texts;
  std::string backup, version;
  bool equal = false;
  int range = -1, steps = 0;
  FirmwareOutcome outcome = FirmwareOutcome::None;
  std::string endText;
  TDispatcherTicker* ticker = nullptr;

  void StateChanged(int s) override { states.push_back(s); }
  void ShowStatusText(const std::string& t) override { texts.push_back(t); }
  void ProgressRange(int m) override { range = m; }
  void ProgressStep() override { ++steps; }
  void ShowBackup(const std::string& t) override { backup = t; }
  void ShowNewVersion(const std::string& t, bool e) override {
    version = t;
    equal = e;
  }
  void TimerEnabled(bool on) override {
    if (ticker) ticker->SetEnabled(on);
  }
  void UpdateEnded(FirmwareOutcome o, const std::string& t) override {
    outcome = o;
    endText = t;
  }
};

class TempDir {
 public:
  TempDir() {
    char tmpl[] = "/tmp/vd_firmware_XXXXXX";
    path_ = mkdtemp(tmpl);
  }
  ~TempDir() { std::filesystem::remove_all(path_); }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// Loop: a dispatcher with RunUntil(pred, timeout), on which the port's
// events and every pause run.
template <class Loop>
class BasicFirmwareRig {
 public:
  explicit BasicFirmwareRig(int model) : unit(model) {
    started = unit.Start();
    port.SetSettings(unit.SlavePath() + " 9600 8 N 1 250");
    com.FStepDelay = 0;
    com.FOrderDelay = 0;
    com.FHubOrderDelay = 0;
    seq.SetCatalogue(&catalogue);
    unit.SetLateDelay(400);
  }
  ~BasicFirmwareRig() {
    seq.Release(seq.Owner());
    port.Close();
  }

  bool Hub() const { return unit.Kind() == sim::UnitKind::Hub; }

  // Reads the unit as the connection window does, and keeps the setup read.
  bool Connect() {
    bool done = false;
    seq.SetOnFinished([&](TSecuencia&, const std::string&) { done = true; });
    onData = [this](const Bytes& r) { seq.DataReceived(r); };
    onTimeout = [] {};
    seq.Start(Hub() ? workflows::HubConnectSteps(false) : workflows::kFieldConnectSteps,
              seq.Owner());
    const bool ok = loop.RunUntil([&] { return done; }, 10s);
    seq.SetOnFinished(nullptr);
    if (ok) images.Take(session);
    return ok;
  }

  // Writes a firmware file of the unit's layout and returns its path.
  std::string WriteFile(const std::vector<FirmwareBlock>& blocks, Byte v1 = 0x12, Byte v2 = 0x34) {
    const FirmwareLayout layout = FirmwareLayoutFor(Hub(), unit.ModelCode());
    const std::string path = dir.path() + "/fw" + std::to_string(++files) + ".txt";
    WriteFileReplacing(path, testing::FirmwareText(blocks, layout, v1, v2));
    return path;
  }

  FirmwareTarget Target(const std::string& file) {
    return MakeFirmwareTarget(file, session, Hub(), &images);
  }

  // One update from the start to its end.
  FirmwareOutcome Update(const FirmwareTarget& target, int frameSize) {
    owner = Owner{};
    automaton = std::make_unique<TAutomUpdateFW>(com, loop, owner);
    ticker = std::make_unique<TDispatcherTicker>(
        loop, [this] { automaton->TimerTick(); }, 50);
    owner.ticker = ticker.get();
    automaton->SetBackupDirectory(dir.path() + "/Backups");
    onData = [this](const Bytes& r) { automaton->PortData(r); };
    onTimeout = [this] { automaton->PortTimeout(); };
    if (automaton->Start(target, frameSize)) {
      loop.RunUntil([this] { return !automaton->Running(); }, 60s);
    }
    return automaton->Outcome();
  }

  // The image the unit kept, over the blocks of the file.
  bool UnitHolds(const std::vector<FirmwareBlock>& blocks) const {
    const sim::UnitMemory image = unit.FirmwareImage();
    for (const auto& b : blocks) {
      if (image.PeekBlock(static_cast<std::uint32_t>(b.Address), b.Data.size()) != b.Data)
        return false;
    }
    return true;
  }

  sim::UnitSimulator unit;
  bool started = false;
  TempDir dir;
  int files = 0;
  Loop loop;
  std::function<void(const Bytes&)> onData;
  std::function<void()> onTimeout;
  TComPort port{"fw",
                [this](TComPort&, const Bytes& d) {
                  if (onData) onData(d);
                },
                [this](TComPort&, const Bytes&) {
                  if (onTimeout) onTimeout();
                },
                loop};
  TComunic com{port};
  IShellHost shell;
  TSecuencia seq{com, loop, shell};
  TSession session;
  TStepCatalogue catalogue{session};
  TConnectionImages images;
  Owner owner;
  std::unique_ptr<TAutomUpdateFW> automaton;
  std::unique_ptr<TDispatcherTicker> ticker;
};

using FirmwareRig = BasicFirmwareRig<LoopDispatcher>;

}  // namespace verdalo::fw_test
