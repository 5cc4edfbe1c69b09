#pragma once
// The session's connection state: the image of the connected unit, its
// station address and descriptors. The windows reach the one process-wide
// instance through Session(); every core function takes a TSession& so that
// tests and the command line can use instances of their own.
#include "model/Descriptors.h"
#include "model/UnitImage.h"

namespace verdalo {

struct TSession {
  UnitImage Image;
  // 16-bit station address every frame goes to; -1 when no unit is connected.
  int StationAddress = -1;
  TSlu Slu;
  THcu Hcu;
  // "Remote Connection" menu flag and the address the hub send list
  // remembered in that mode (-1 when none).
  bool RemoteConnection = false;
  int RemoteAddress = -1;

  // The field unit's model code (configuration address 522), -1 if unknown.
  int ModelCode() const { return Image.At(522); }
  // The hub's model code (hub address 10), -1 if unknown.
  int HubModelCode() const { return Image.Hub(10); }
};

// The process-wide session.
TSession& Session();

}  // namespace verdalo
