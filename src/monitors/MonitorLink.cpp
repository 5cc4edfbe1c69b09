/*
 * Adapts the shared sequencer to one monitor window. RunList starts a step list with this link as
 * the list's owner, passing the write values gathered from the hooks. StopList clears the list
 * only while this link owns the sequencer. Port replies and timeouts reach the sequencer only
 * while this link owns it and a list runs. The sequencer's owner callbacks are passed on to the
 * matching hook, and each is skipped when its hook is empty.
 */
#include "monitors/MonitorLink.h"

namespace verdalo::monitor {

TSequencerMonitorLink::TSequencerMonitorLink(TSecuencia& seq, std::string windowName, int tag,
                                             MonitorHooks hooks)
    : FSeq(seq), FWindowName(std::move(windowName)), FTag(tag), FHooks(std::move(hooks)) {}

// The list is stopped only when this link owns it, so closing one monitor leaves another window's
// conversation running; Release is called either way.
TSequencerMonitorLink::~TSequencerMonitorLink() {
  if (Owning()) StopList();
  Release();
}

void TSequencerMonitorLink::Release() { FSeq.Release(this); }

// The output word is 0 without a hook; totalizers 1..16 and user totalizers 1..32 get an entry
// only when their payload carries data.
StepValues TSequencerMonitorLink::CycleValues() {
  StepValues values;
  values.OutputCommandWord = FHooks.OutputWord ? FHooks.OutputWord() : 0;
  for (int n = 1; n <= 16 && FHooks.TotalizerPayload; ++n) {
    OwnerWrite w = FHooks.TotalizerPayload(n);
    if (!w.Data.empty()) values.Totalizers[n] = std::move(w);
  }
  for (int n = 1; n <= 32 && FHooks.UserTotalizerPayload; ++n) {
    OwnerWrite w = FHooks.UserTotalizerPayload(n);
    if (!w.Data.empty()) values.UserTotalizers[n] = std::move(w);
  }
  if (FHooks.ClockPayload) values.Clock = FHooks.ClockPayload();
  return values;
}

void TSequencerMonitorLink::RunList(const std::string& steps) {
  // Another window's conversation is left alone; the poller's watchdog
  // tries again later.
  if (FSeq.Running() && !Owning()) {
    FSeq.Shell().ShowStatus("A conversation with the unit is running");
    return;
  }
  auto ended = [this](TSecuencia&, const std::string&) {
    if (FHooks.ListEnded) FHooks.ListEnded();
  };
  // The finished and given-up events share one lambda, so either end reaches the poller as a
  // single ListEnded.
  FSeq.SetEvents(ended, ended);
  FSeq.Start(steps, this, CycleValues());
}

void TSequencerMonitorLink::StopList() {
  if (!Owning()) return;
  // An empty list: a pause in progress sends nothing, a late reply is not
  // handed on (PortData checks Running below).
  FSeq.Clear();
  // The communication layer is reset after the list is emptied, so a reply already in flight finds
  // no list to continue.
  FSeq.Com().Reset();
}

void TSequencerMonitorLink::ClosePort() {
  FSeq.Com().Port().Purge();
  FSeq.Com().Port().Close();
}

void TSequencerMonitorLink::PortData(const Bytes& reply) {
  if (!Owning() || !FSeq.Running()) return;
  FSeq.DataReceived(reply);
}

void TSequencerMonitorLink::PortTimeout() {
  if (!Owning() || !FSeq.Running()) return;
  FSeq.ReplyTimedOut();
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

void TSequencerMonitorLink::UserTotalizerWritten(int n) {
  if (FHooks.UserTotalizerWritten) FHooks.UserTotalizerWritten(n);
}

}  // namespace verdalo::monitor
