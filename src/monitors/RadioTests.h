#pragma once
// The small radio windows' conversations without their windows: a test mode
// switched on in the unit when the window opens and off again when it
// closes (field-unit transmit test, hub transmit and receive tests), and the
// radio register correction. A timeout skips to the next step, so the
// switch-off list always reaches its closing step, which closes the port
// and then the window.
#include <functional>
#include <memory>
#include <string>

#include "link/StepOwner.h"
#include "link/USecuencia.h"

namespace verdalo::monitor {

struct RadioTestKind {
  const char* WindowName;
  const char* StartSteps;
  const char* StopSteps;    // nullptr: nothing to switch off
  const char* ClosingText;  // status panel 0 during the switch-off
};

inline constexpr RadioTestKind kTxTest{"fTxTest", "1000,0", "1001,1002", "Tx Test Closing"};
inline constexpr RadioTestKind kTxTestHcu{"fTxTestHCU", "1500,0", "1501,1502", "Tx Test Closing"};
inline constexpr RadioTestKind kRxTestHcu{"fRxTestHCU", "1600,0", "1601,1602", "Rx Test Closing"};
inline constexpr RadioTestKind kCorrigeRegRadio{"fCorrigeRegRadio", "1800,1801,1802,0", nullptr,
                                                ""};
// The receive test's level read.
inline constexpr const char* kRxLevelSteps = "1603,0";

struct RadioTestHooks {
  std::function<void(const std::string&)> Label;  // the window's status label
  std::function<void()> CloseWindow;              // the closing step is done
  std::function<void(int)> RxLevel;               // the receive test's level byte
};

class TRadioTestRun : public IRadioTestOwner {
 public:
  TRadioTestRun(TSecuencia& seq, const RadioTestKind& kind, RadioTestHooks hooks);
  // A test whose switch-off never ran sends it anyway (without an owner).
  ~TRadioTestRun() override;
  TRadioTestRun(const TRadioTestRun&) = delete;
  TRadioTestRun& operator=(const TRadioTestRun&) = delete;

  // Becomes the sequencer's owner and runs the start list.
  void Start();
  // The port's events: replies go to the sequencer, a timeout says
  // "Error : Timeout" and skips to the next step.
  void PortData(const Bytes& reply);
  void PortTimeout();
  // A close request. The first one starts the switch-off list (after a short
  // pause) and returns false: the window stays until the closing step asks
  // again. Later requests return true.
  bool CloseRequested();
  bool Closing() const { return FClosing; }
  // Receive test: a new level read may start (the last list has ended).
  bool Ready() const { return FReady; }
  // Receive test: reads the level once when ready and not closing.
  void PollLevel();

  // IRadioTestOwner.
  std::string WindowName() const override { return FKind.WindowName; }
  void ShowStatusText(const std::string& text) override;
  void CloseWindow() override;
  void RxLevel(int value) override;

 private:
  void RunList(const std::string& steps, IStepOwner* owner);
  void SwitchOff();

  TSecuencia& FSeq;
  RadioTestKind FKind;
  RadioTestHooks FHooks;
  bool FClosing = false;
  bool FSwitchedOff = false;
  bool FReady = false;
  bool FDone = false;
  std::shared_ptr<TRadioTestRun*> FAlive;
};

}  // namespace verdalo::monitor
