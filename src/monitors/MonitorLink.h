#pragma once
// The monitors' hold on the step sequencer. It runs each cycle's list on the
// suite's TSecuencia, stands in as the list's owner (answering what the step
// catalogue asks of a monitor and passing on what it reports), and gives the
// sequencer back when it goes. Everything the monitors need from the link
// layer goes through this one class.
#include <functional>
#include <string>

#include "link/StepOwner.h"
#include "link/USecuencia.h"
#include "monitors/MonitorPoller.h"
#include "transport/Bytes.h"

namespace verdalo::monitor {

// What the owner of a monitor conversation answers and hears.
struct MonitorHooks {
  std::function<void()> ListEnded;
  std::function<void()> Refresh;                // fresh status in the image
  std::function<void(int step)> Acknowledged;   // an action's reply
  std::function<void(int n)> TotalizerWritten;  // totalizer n written
  std::function<int()> OutputWord;
  std::function<OwnerWrite(int n)> TotalizerPayload;
  std::function<Bytes()> ClockPayload;
  std::function<void(int n)> UserTotalizerWritten;  // user totalizer n
  std::function<OwnerWrite(int n)> UserTotalizerPayload;
};

class TSequencerMonitorLink : public IMonitorLink, public IMonitorOwner {
 public:
  // tag: which display the status poll refreshes (1 field-unit monitor).
  TSequencerMonitorLink(TSecuencia& seq, std::string windowName, int tag, MonitorHooks hooks);
  // Stops a list still running and leaves the sequencer without an owner.
  ~TSequencerMonitorLink() override;
  TSequencerMonitorLink(const TSequencerMonitorLink&) = delete;
  TSequencerMonitorLink& operator=(const TSequencerMonitorLink&) = delete;

  // IMonitorLink.
  void RunList(const std::string& steps) override;
  void StopList() override;
  // Purges and closes the port (the monitor is done with the line).
  void ClosePort();
  // The port's events, as routed to the monitor.
  void PortData(const Bytes& reply);
  void PortTimeout();
  bool Owning() const { return FSeq.Owner() == this; }

  // IMonitorOwner.
  std::string WindowName() const override { return FWindowName; }
  int Tag() const override { return FTag; }
  void RefreshFromImage() override;
  void ActionAcknowledged(int step) override;
  void TotalizerWritten(int n) override;
  void UserTotalizerWritten(int n) override;

 private:
  void Release();
  // What this cycle's steps write, taken from the monitor as the list starts.
  StepValues CycleValues();

  TSecuencia& FSeq;
  std::string FWindowName;
  int FTag;
  MonitorHooks FHooks;
};

}  // namespace verdalo::monitor
