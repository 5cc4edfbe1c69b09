#include "monitors/MonitorRun.h"

namespace verdalo::monitor {

TMonitorRun::TMonitorRun(TSecuencia& seq, TSession& session, IMonitorView& view)
    : FSeq(seq),
      FSession(session),
      FViewSink(view),
      FView(ClearedView(session.ModelCode())),
      FClock(ClockPayloadNow),
      FLink(seq, kWindowName, kTag,
            MonitorHooks{
                .ListEnded = [this] { FPoller.ListEnded(); },
                .Refresh = [this] { Refresh(); },
                .Acknowledged =
                    [this](int step) {
                      Acknowledge(FRequests, step);
                      FViewSink.RequestsChanged();
                    },
                .TotalizerWritten =
                    [this](int n) {
                      monitor::TotalizerWritten(FRequests, n);
                      FViewSink.RequestsChanged();
                    },
                .OutputWord = [this] { return FLast.OutputWord; },
                .TotalizerPayload =
                    [this](int n) {
                      const auto i = static_cast<std::size_t>(n - 1);
                      return monitor::TotalizerPayload(n, FRequests.TotalizerValue.at(i),
                                                       ExtendedTotalizers(Model()));
                    },
                .ClockPayload = [this] { return FClock(); },
            }),
      FPoller(
          FLink, seq.Dispatcher(), [this] { return NextList(); },
          [this](const std::string& text) { FSeq.Shell().ShowStatus(text); }) {
  BuildAnalogTable(session.Image, session.ModelCode(), FAnalog);
}

TMonitorRun::~TMonitorRun() { Stop(); }

void TMonitorRun::Start() {
  FSeq.Shell().ShowStatus("Monitor Start");
  FPoller.Start();
}

void TMonitorRun::Stop() {
  if (!FPoller.Monitoring()) return;
  FPoller.Stop();
  FLink.ClosePort();
}

void TMonitorRun::PortData(const Bytes& reply) {
  if (!Monitoring()) return;
  FPoller.PortEvent();
  FSeq.Shell().ShowStatus("Monitor Data In");
  FViewSink.Activity(true);
  FLink.PortData(reply);
}

void TMonitorRun::PortTimeout() {
  if (!Monitoring()) return;
  FPoller.PortEvent();
  FSeq.Shell().ShowStatus("Monitor Timeout");
  FViewSink.Activity(false);
  FLink.PortTimeout();
}

std::string TMonitorRun::NextList() {
  const bool hadSend = FRequests.SendOutputs;
  FLast = ChooseCycle(FRequests, FSession.Image, Model(), Outputs());
  if (FLast.What == CycleChoice::Kind::Poll) ++FPolls;
  if (hadSend && !FRequests.SendOutputs) FViewSink.RequestsChanged();
  return FLast.Steps;
}

void TMonitorRun::Refresh() {
  FView = BuildView(FSession.Image, FSession.Slu, FAnalog, FFrames);
  if (FView.ManualLock && FRequests.SendOutputs) {
    FRequests.SendOutputs = false;
    FViewSink.RequestsChanged();
  }
  FViewSink.ShowView(FView);
}

}  // namespace verdalo::monitor
