#pragma once
// The StepLists that write a unit's image back to it and read it again.
// A field unit's list depends on its model code; a hub's list does not, but a
// hub is first asked for its serial number to make sure it is still the hub
// that was read at connection.
#include <string>

namespace verdalo {

// The send list of a field unit with model code `model` (UnitImage 522).
std::string SluSendSteps(int model);

// Detect the hub again and read its serial number.
inline constexpr const char* kHcuSerialSteps = "1200,1218,0";
// Send to the hub found at the detected address, then read it back.
inline constexpr const char* kHcuSendSteps =
    "1201,1202,1203,1204,1205,1206,1207,1208,1209,1210,1211,1212,1213,1214,1215,1216,1217,0";
// Send to a hub reached through a remote connection: no detection after the
// restart, the hub is addressed directly.
inline constexpr const char* kHcuRemoteSendSteps =
    "1201,1202,1203,1204,1205,1206,1207,1208,1209,1211,1212,1213,1214,1215,1216,1217,0";

}  // namespace verdalo
