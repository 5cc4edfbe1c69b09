#pragma once
// The program lists' hold on the step sequencer: it stands in as the owner
// of the lists they run (the status poll of the weekly list, the Send of the
// dated and generic lists), passes on what the steps report, and gives the
// sequencer back when the window goes: a list still running is ended and
// the port closed.
#include <functional>
#include <string>

#include "link/StepOwner.h"
#include "link/USecuencia.h"
#include "transport/Bytes.h"

namespace verdalo::programs {

struct ProgramLinkHooks {
  std::function<void(const std::string&)> Status;  // lblTXT
  std::function<void()> Refresh;                   // fresh status in the image
  std::function<void()> Close;                     // the conversation closes the window
  // The list is over: true when it ran to its end, else the reason.
  std::function<void(bool finished, const std::string& reason)> Ended;
};

class TProgramLink : public IProgramOwner {
 public:
  TProgramLink(TSecuencia& seq, std::string windowName, int tag, ListWindow window,
               ProgramLinkHooks hooks);
  ~TProgramLink() override;
  TProgramLink(const TProgramLink&) = delete;
  TProgramLink& operator=(const TProgramLink&) = delete;

  // Runs `steps` with this link as the owner. False when another window's
  // conversation runs (nothing is sent).
  bool Run(const std::string& steps);
  bool Running() const { return FSeq.Running() && FSeq.Owner() == this; }
  // Stops the list this link runs (the port closes) without a word to the
  // window; the link stays usable.
  void Stop();
  // Gives the sequencer up for good (the window closes).
  void Release();

  void PortData(const Bytes& reply);
  void PortTimeout();

  std::string WindowName() const override { return FWindowName; }
  int Tag() const override { return FTag; }
  void ShowStatusText(const std::string& text) override;
  void RefreshFromImage() override;
  void CloseWindow() override;

 private:
  TSecuencia& FSeq;
  std::string FWindowName;
  int FTag;
  ListWindow FWindow;
  ProgramLinkHooks FHooks;
  bool FReleased = false;
};

}  // namespace verdalo::programs
