/*
 * Passes the sequencer's traffic to one program window while this link owns the sequencer. Run
 * installs end handlers and starts a list with this link as owner. The port callbacks pass data
 * and timeouts on only while this link is the owner, and the owner callbacks become the window's
 * hooks. Release acts once and is also called from the destructor.
 */
#include "programs/ProgramLink.h"

namespace verdalo::programs {

TProgramLink::TProgramLink(TSecuencia& seq, std::string windowName, int tag, ListWindow window,
                           ProgramLinkHooks hooks)
    : FSeq(seq),
      FWindowName(std::move(windowName)),
      FTag(tag),
      FWindow(window),
      FHooks(std::move(hooks)) {}

TProgramLink::~TProgramLink() { Release(); }

bool TProgramLink::Run(const std::string& steps) {
  if (FReleased) return false;
  if (FSeq.Running() && FSeq.Owner() != this) return false;
  if (FSeq.Running()) return false;  // one list at a time
  // The handlers are this link's while its list runs.
  FSeq.SetEvents(
      [this](TSecuencia&, const std::string&) {
        if (FHooks.Ended) FHooks.Ended(true, {});
      },
      [this](TSecuencia&, const std::string& reason) {
        if (FHooks.Ended) FHooks.Ended(false, reason);
      });
  // Only the window is filled in the values handed to Start with the steps.
  StepValues values;
  values.Window = FWindow;
  return FSeq.Start(steps, this, std::move(values));
}

void TProgramLink::Stop() {
  if (FSeq.Owner() != this) return;
  // Ended is moved aside during the abort so the window hears nothing of the stop, then put back
  // so a later Run still reports its end.
  auto ended = std::move(FHooks.Ended);
  FHooks.Ended = nullptr;
  FSeq.Abort("Stopped");
  FHooks.Ended = std::move(ended);
}

void TProgramLink::Release() {
  if (FReleased) return;
  FReleased = true;
  FSeq.Release(this);
}

void TProgramLink::PortData(const Bytes& reply) {
  if (FSeq.Owner() == this) FSeq.DataReceived(reply);
}

void TProgramLink::PortTimeout() {
  if (FSeq.Owner() == this) FSeq.ReplyTimedOut();
}

void TProgramLink::ShowStatusText(const std::string& text) {
  if (FHooks.Status) FHooks.Status(text);
}

void TProgramLink::RefreshFromImage() {
  if (FHooks.Refresh) FHooks.Refresh();
}

void TProgramLink::CloseWindow() {
  if (FHooks.Close) FHooks.Close();
}

}  // namespace verdalo::programs
