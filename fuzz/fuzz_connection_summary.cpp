// The connection summaries of an image of arbitrary bytes: the descriptors
// built from it the three ways a field unit's is built and the hub's way,
// then every summary and its texts, and the help page the product name leads
// to.
//
// Input: the detected hub model, then the image bytes, area after area
// (field-unit configuration, monitor, program, overflow and over-pressure
// areas, then the hub's); entries the input does not reach stay unknown.
#include <cstdint>
#include <string>

#include "FuzzInput.h"
#include "model/Descriptors.h"
#include "model/Session.h"
#include "workflows/ConnectionSummary.h"
#include "workflows/HelpPage.h"

using namespace verdalo;
using namespace verdalo::workflows;

namespace {

struct Area {
  int first, last;
  bool hub;
};

constexpr Area kAreas[] = {
    {UnitImage::kConfigFirst, UnitImage::kConfigLast, false},
    {UnitImage::kMonitorFirst, UnitImage::kMonitorLast, false},
    {UnitImage::kOverflowFirst, UnitImage::kOverflowLast, false},
    {UnitImage::kOverPressureFirst, UnitImage::kOverPressureLast, false},
    {UnitImage::kHubConfigFirst, UnitImage::kHubConfigLast, true},
    {UnitImage::kHubStatusFirst, UnitImage::kHubStatusLast, true},
    {UnitImage::kProgramFirst, UnitImage::kProgramLast, false},
    {UnitImage::kHubPollingFirst, UnitImage::kHubPollingLast, true},
};

void Use(const ConnectionSummary& s) {
  std::size_t n = s.OnlineText().size() + s.ConnectionText().size();
  for (const std::string& line : s.Lines()) n += line.size();
  if (n == 0) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const int detectedHub = in.Byte();
  TSession s;
  for (const Area& area : kAreas) {
    for (int a = area.first; a <= area.last && !in.Empty(); ++a) {
      if (area.hub)
        s.Image.SetHub(a, in.Byte());
      else
        s.Image.Set(a, in.Byte());
    }
  }
  BuildHcu(s.Image, s.Hcu);
  Use(HubSummary(s, detectedHub));
  for (DescriptorPath path : {DescriptorPath::A, DescriptorPath::B, DescriptorPath::C}) {
    BuildSlu(path, s.Image, s.Slu, [](const std::string&) {});
    for (FieldLayout layout : {FieldLayout::Classic, FieldLayout::G5})
      Use(FieldUnitSummary(s, layout));
    (void)HelpPagePath("/opt/verdalo/", s.Slu.ProductName, s.Slu.Outputs);
  }
  return 0;
}
