#pragma once
// One full read of a hub's data table, as the hub data view and the command
// line run it: open the port, read the model, set the read plan, read
// everything, close the port. Runs on the thread that owns the port.
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "hubdata/HCUObject.h"

namespace verdalo::hubdata {

struct THubReadResult {
  bool ok = false;
  bool cancelled = false;
  std::string error;  // the text to show when !ok
  std::shared_ptr<const THubDecoded> data;
  std::uint8_t model = 0;
  int rows = 128;     // rows the table shows
  int slotCount = 0;  // slots the hub serves (0 for an unknown model)
};

// progress(done, total) is told after each table.
THubReadResult ReadHubTable(THubPort& port, std::uint16_t station, const std::atomic<bool>& stop,
                            const std::function<void(int, int)>& progress);

}  // namespace verdalo::hubdata
