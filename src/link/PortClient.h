#pragma once
// What a child window that talks to a unit offers the main window. The main
// window routes every port event to the open child by its window name (its
// objectName); a child in the routing table implements this.
#include <functional>

#include "transport/Bytes.h"

namespace verdalo {

class IPortClient {
 public:
  virtual ~IPortClient() = default;
  // A complete reply.
  virtual void PortData(const Bytes& /*data*/) {}
  // No reply, or a short one (its bytes are not passed on).
  virtual void PortTimeout() {}
  // Asked before the suite quits while this window is open. A window whose
  // work must not be cut short without the user's word asks and returns
  // true; once the user agrees it calls quit (and nothing when not).
  virtual bool HoldQuit(std::function<void()> /*quit*/) { return false; }
  // True while the window is in the middle of a conversation, also between
  // two of its lists.
  virtual bool Talking() const { return false; }
};

}  // namespace verdalo
