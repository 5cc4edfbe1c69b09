#pragma once
// The demo unit: a simulated field unit or hub on a pseudo-terminal, for
// trying the suite without hardware.
#include <memory>
#include <string>

namespace verdalo {

namespace sim {
class UnitSimulator;
}

// A G6 STD field unit; hub codes (10, 44, 73) give a hub.
inline constexpr int kDefaultDemoModel = 72;

class TDemoUnit {
 public:
  explicit TDemoUnit(int modelCode);
  ~TDemoUnit();
  TDemoUnit(const TDemoUnit&) = delete;
  TDemoUnit& operator=(const TDemoUnit&) = delete;

  // "" or why the pseudo-terminal could not be made.
  std::string Start();
  int ModelCode() const { return FModel; }
  // The device the port opens.
  std::string Path() const;

 private:
  int FModel;
  std::unique_ptr<sim::UnitSimulator> FUnit;
};

}  // namespace verdalo
