#include "monitors/MonitorLink.h"

namespace verdalo::monitor {

TSequencerMonitorLink::TSequencerMonitorLink(TSecuencia& seq, std::string windowName, int tag,
                                             MonitorHooks hooks)
    : FSeq(seq), FWindowName(std::move(windowName)), FTag(tag), FHooks(std::move(hooks)) {}

TSequencerMonitorLink::~TSequencerMonitorLink() {
  if (Owning()) StopList();
  Release();
}

void TSequencerMonitorLink::Release() {
  if (!Owning()) return;
  FSeq.FOnFinished = nullptr;
  FSeq.FOnTimeout = nullptr;
  FSeq.FOwner = nullptr;
}

void TSequencerMonitorLink::RunList(const std::string& steps) {
  FSeq.FOwner = this;
  auto ended = [this](TSecuencia&, const std::string&) {
    if (FHooks.ListEnded) FHooks.ListEnded();
  };
  FSeq.FOnFinished = ended;
  FSeq.FOnTimeout = ended;
  FSeq.Clear();
  FSeq.LoadSteps(steps);
  FSeq.SetIdle();
  FSeq.NextStep();
}

void TSequencerMonitorLink::StopList() {
  if (!Owning()) return;
  // An empty list: a pause in progress sends nothing, a late reply is not
  // handed on (PortData checks Running below).
  FSeq.Clear();
  FSeq.Com().Reset();
}

void TSequencerMonitorLink::ClosePort() {
  FSeq.Com().Port().Purge();
  FSeq.Com().Port().Close();
}

void TSequencerMonitorLink::PortData(const Bytes& reply) {
  if (!Owning() || FSeq.FSteps[0] == 0) return;
  FSeq.DataReceived(reply);
}

void TSequencerMonitorLink::PortTimeout() {
  if (!Owning() || FSeq.FSteps[0] == 0) return;
  FSeq.RetryStep();
}

void TSequencerMonitorLink::RefreshFromImage() {
  if (FHooks.Refresh) FHooks.Refresh();
}

void TSequencerMonitorLink::ActionAcknowledged(int step) {
  if (FHooks.Acknowledged) FHooks.Acknowledged(step);
}

void TSequencerMonitorLink::TotalizerWritten(int n) {
  if (FHooks.TotalizerWritten) FHooks.TotalizerWritten(n);
}

int TSequencerMonitorLink::OutputCommandWord() {
  return FHooks.OutputWord ? FHooks.OutputWord() : 0;
}

OwnerWrite TSequencerMonitorLink::TotalizerPayload(int n) {
  return FHooks.TotalizerPayload ? FHooks.TotalizerPayload(n) : OwnerWrite{};
}

Bytes TSequencerMonitorLink::ClockPayload() {
  return FHooks.ClockPayload ? FHooks.ClockPayload() : Bytes{};
}

void TSequencerMonitorLink::UserTotalizerWritten(int n) {
  if (FHooks.UserTotalizerWritten) FHooks.UserTotalizerWritten(n);
}

OwnerWrite TSequencerMonitorLink::UserTotalizerPayload(int n) {
  return FHooks.UserTotalizerPayload ? FHooks.UserTotalizerPayload(n) : OwnerWrite{};
}

}  // namespace verdalo::monitor
