#pragma once
// What the link layer tells the application shell. The main window implements
// it in the suite; the command line and the tests have their own.
#include <string>

namespace verdalo {

class IShellHost {
 public:
  virtual ~IShellHost() = default;
  // Status bar panel 0: progress and errors.
  virtual void ShowStatus(const std::string& /*text*/) {}
  // Status bar panel 1: "Offline", "Online" or the connection summary.
  virtual void ShowConnection(const std::string& /*text*/) {}
  // An error box with an OK button.
  virtual void ShowErrorBox(const std::string& /*text*/) {}
  // Window name of the active child window ("" when none is open); the step
  // handlers' "if active is X" cases ask this.
  virtual std::string ActiveWindowName() const { return {}; }
};

}  // namespace verdalo
