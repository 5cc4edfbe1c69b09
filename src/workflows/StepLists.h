#pragma once
// The conversations of the connection managers, as the StepLists they hand to
// the sequencer. The windows and the command line take them from here.
#include <string>

namespace verdalo::workflows {

// Field unit: detect the address and model, read configuration, status,
// radio, programs and overflow; the summary shows after 708 (classic and G5
// layouts) or 712 (extended layout); 0 closes the port.
inline constexpr const char* kFieldConnectSteps =
    "2,3,700,701,703,710,711,704,705,706,707,713,708,712,0";

// The offline window: the same reading, without the extended layout's
// second configuration and radio blocks.
inline constexpr const char* kOfflineReadSteps = "2,3,700,701,703,704,705,706,707,708,0";

// "M": order the supply measurement, wait, read monitor block 1 again.
inline constexpr const char* kSupplyMeasurementSteps = "709,703,0";

// What a connection window runs when the unit stops answering: close the port.
inline constexpr const char* kCloseSteps = "0";

// Hub: with a remote address the address detection (step 5) is left out and
// the hub is asked directly at the address the user gave.
inline std::string HubConnectSteps(bool remote) {
  return remote ? "4,1100,1101,1103,1104,1105,1106,1107,0"
                : "5,4,1100,1101,1103,1104,1105,1106,1107,0";
}

}  // namespace verdalo::workflows
