#include "workflows/SendLists.h"

#include "model/Descriptors.h"

namespace verdalo {

std::string SluSendSteps(int m) {
  std::string steps;
  if (m >= 69) {
    // Clear RAM, long write of the configuration, mark page 0, restart and
    // detect again before the programs go out.
    steps += "800,801,802,803,804,805,809,821,822,823,";
  } else {
    steps += "800,801,820,821,822,823,";
  }
  if (m == 72) steps += "836,837,";
  if (m < 63) steps += "824,";
  if (IsG5(m)) steps += "818,819,";
  if (m == 27) steps += "835,";
  steps += "825,826,827,828,829,830,";
  if (RadioBlockAddress(m) != 0) steps += "710,";
  steps += "831,832,833,";
  if (m == 72) steps += "838,";
  if (m < 63) steps += "834,";
  steps += IsG5(m) ? "711,0" : "0";
  return steps;
}

}  // namespace verdalo
