#pragma once
// The window that runs a conversation is told about its progress through this
// interface. Every method has a default that does nothing, so that a window
// implements only what it uses. The step catalogue adds the methods it needs.
#include <string>

namespace verdalo {

class IStepOwner {
 public:
  virtual ~IStepOwner() = default;
  // The owner's window name, as the shell routes port events by it.
  virtual std::string WindowName() const { return {}; }
};

}  // namespace verdalo
