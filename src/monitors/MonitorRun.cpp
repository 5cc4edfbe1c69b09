/*
 * Puts the field-unit monitor together. The link's hooks call back into this object, and the
 * poller asks NextList for each cycle's steps. Port events pass through PortData and PortTimeout,
 * which count one event for the watchdog before the link hands them to the sequencer. A status
 * reply triggers Refresh, which rebuilds the whole view from the session image and hands it to the
 * view sink.
 */
#include "monitors/MonitorRun.h"

namespace verdalo::monitor {

// FLink is declared before FPoller, which takes it by reference; the hooks reach FPoller only once
// lists run.
TMonitorRun::TMonitorRun(TSecuencia& seq, TSession& session, IMonitorView& view,
                         MonitorProfile profile)
    : FProfile(std::move(profile)),
      FSeq(seq),
      FSession(session),
      FViewSink(view),
      FView(ClearedView(session.ModelCode())),
      FClock(ClockPayloadNow),
      FLink(seq, FProfile.WindowName, FProfile.Tag,
            MonitorHooks{
                .ListEnded = [this] { FPoller.ListEnded(); },
                .Refresh = [this] { Refresh(); },
                .Acknowledged = [this](int step) { Acknowledged(step); },
                .TotalizerWritten = [this](int n) { TotalizerWritten(n); },
                .OutputWord = [this] { return FLast.OutputWord; },
                .TotalizerPayload = [this](int n) { return TotalizerPayload(n); },
                .ClockPayload = [this] { return FClock(); },
                .UserTotalizerWritten = [this](int n) { UserTotalizerWritten(n); },
                .UserTotalizerPayload = [this](int n) { return UserTotalizerPayload(n); },
            }),
      FPoller(
          FLink, seq.Dispatcher(), [this] { return NextList(); },
          [this](const std::string& text) { FSeq.Shell().ShowStatus(text); }) {
  // The analog table is built once here; entries the build leaves alone stay zero from FAnalog's
  // value-initialisation.
  BuildAnalogTable(session.Image, session.ModelCode(), FAnalog);
  FPoller.SetWatchdogMs(FProfile.WatchdogMs);
  FPoller.SetWatchdogText(FProfile.StatusPrefix + " Sec Launcher On");
}

void TMonitorRun::Acknowledged(int step) {
  Acknowledge(FRequests, step);
  FViewSink.RequestsChanged();
}

void TMonitorRun::TotalizerWritten(int n) {
  monitor::TotalizerWritten(FRequests, n);
  FViewSink.RequestsChanged();
}

OwnerWrite TMonitorRun::TotalizerPayload(int n) {
  // n is 1-based; at() throws when n falls outside the request array.
  const auto i = static_cast<std::size_t>(n - 1);
  return monitor::TotalizerPayload(n, FRequests.TotalizerValue.at(i), ExtendedTotalizers(Model()));
}

TMonitorRun::~TMonitorRun() { Stop(); }

void TMonitorRun::Start() {
  FSeq.Shell().ShowStatus(FProfile.StatusPrefix + " Start");
  FPoller.Start();
}

void TMonitorRun::Stop() {
  // A second Stop, such as the destructor's after an explicit one, returns here, so the port is
  // closed only once.
  if (!FPoller.Monitoring()) return;
  FPoller.Stop();
  FLink.ClosePort();
}

void TMonitorRun::PortData(const Bytes& reply) {
  // Events arriving after Stop are dropped before any status text, lamp or watchdog count.
  if (!Monitoring()) return;
  FPoller.PortEvent();
  FSeq.Shell().ShowStatus(FProfile.StatusPrefix + " Data In");
  FViewSink.Activity(true);
  FLink.PortData(reply);
}

void TMonitorRun::PortTimeout() {
  if (!Monitoring()) return;
  FPoller.PortEvent();
  FSeq.Shell().ShowStatus(FProfile.StatusPrefix + " Timeout");
  FViewSink.Activity(false);
  FLink.PortTimeout();
}

std::string TMonitorRun::NextList() {
  const bool hadSend = FRequests.SendOutputs;
  FLast = ChooseCycle(FRequests, FSession.Image, Model(), Outputs());
  if (FLast.What == CycleChoice::Kind::Poll) ++FPolls;
  // When ChooseCycle has consumed a pending output send, the view is told so its buttons follow.
  if (hadSend && !FRequests.SendOutputs) FViewSink.RequestsChanged();
  return FLast.Steps;
}

void TMonitorRun::Refresh() {
  FView = BuildView(FSession.Image, FSession.Slu, FAnalog, FFrames);
  // A manual lock seen in fresh status drops a pending output send, and the view hears of it
  // before the new view is shown.
  if (FView.ManualLock && FRequests.SendOutputs) {
    FRequests.SendOutputs = false;
    FViewSink.RequestsChanged();
  }
  FViewSink.ShowView(FView);
}

}  // namespace verdalo::monitor
