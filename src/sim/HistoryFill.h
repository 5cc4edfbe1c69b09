#pragma once
// `--history-events N`: refills the event ring with N events.
#include <ctime>

#include "sim/UnitMemory.h"

namespace verdalo::sim {

// Clears the ring and appends `events` events ending at `now`: overflow
// alarms (one in seven, some with no solenoid flagged) among totalizer
// snapshots of every size, every ninety minutes. More than the ring holds
// wraps it, and then its oldest bytes are the tail of a record whose head
// was overwritten.
void FillHistoryEvents(UnitMemory& memory, std::time_t now, int events);

}  // namespace verdalo::sim
