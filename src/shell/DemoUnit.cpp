#include "shell/DemoUnit.h"

#include "sim/UnitSimulator.h"

namespace verdalo {

TDemoUnit::TDemoUnit(int modelCode)
    : FModel(modelCode), FUnit(std::make_unique<sim::UnitSimulator>(modelCode)) {
  // The monitor shows a unit at work: counting, radio readings moving.
  FUnit->SetLiveStatus(true);
}

TDemoUnit::~TDemoUnit() = default;

std::string TDemoUnit::Start() {
  std::string error;
  if (!FUnit->Start(&error)) return error.empty() ? "the demo unit could not start" : error;
  return {};
}

std::string TDemoUnit::Path() const { return FUnit->SlavePath(); }

}  // namespace verdalo
