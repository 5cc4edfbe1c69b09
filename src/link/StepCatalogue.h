#pragma once
// What every step number of the field-unit and hub conversations sends, and
// what its reply does: the suite's map of the units' memory. Requests go to
// the session's station address through the sequencer's codec; replies are
// stored into the session's image and reported to the sequencer's owner
// window and to the shell.
#include <memory>

#include "link/StepOwner.h"
#include "link/USecuencia.h"
#include "model/Session.h"

namespace verdalo {

// The byte a restart or loader order carries in all three parameter bytes,
// and the byte written at a page-marker address. Both are fixed by the units'
// firmware, and the firmware updater's loader orders and page map use these
// same two values: keep one definition of each.
inline constexpr Byte kOrderConfirmation = 0xA5;
inline constexpr Byte kPageMarkerValue = 0x5A;
// The first parameter byte of order 17 that closes a firmware transfer (the
// other two are the file's trailer values). Fixed by the units' loader.
// NOT YET CONFIRMED against a real loader: check it on a bench unit before an
// update is run on one in the field.
inline constexpr Byte kLoaderClosingByte = 0xC3;

// The catalogue keeps a reference to the sequencer it serves only inside its
// calls and in the short waits it schedules (before closing a window, before
// the read that follows a hub restart); those do nothing once the catalogue
// is gone, so the sequencer must simply outlive it.
class TStepCatalogue : public IStepCatalogue {
 public:
  explicit TStepCatalogue(TSession& session);
  ~TStepCatalogue() override;
  TStepCatalogue(const TStepCatalogue&) = delete;
  TStepCatalogue& operator=(const TStepCatalogue&) = delete;

  // Builds and sends the step's request, or does its local work. Unknown
  // step numbers do nothing. Errors (a closed port, a station address not
  // yet known, a value the owner did not give) propagate to the sequencer,
  // which reports them and stops the conversation with the reason.
  void ExecuteStep(TSecuencia& seq, int step) override;
  // Stores the step's reply and reports it. Errors propagate to the
  // sequencer, which stops the conversation and tells the owner why.
  void ProcessReply(TSecuencia& seq, int step) override;

  // Model codes the suite can talk to.
  static bool SupportedSlu(int model);
  static bool SupportedHub(int model);

 private:
  void Reply(TSecuencia& seq, int step);
  // Closes the port, then the owner window 200 ms later; with sayClosed the
  // owner is told "Closed" just before.
  void CloseWindow(TSecuencia& seq, bool sayClosed = false);
  // Closes the owner window once the current reply has been handled.
  void CloseOwnerLater(TSecuencia& seq);

  TSession& FSession;
  std::shared_ptr<bool> FAlive;
};

}  // namespace verdalo
