#include "hubdata/HubRead.h"

#include "hubdata/HubDataTable.h"

namespace verdalo::hubdata {

THubReadResult ReadHubTable(THubPort& port, std::uint16_t station, const std::atomic<bool>& stop,
                            const std::function<void(int, int)>& progress) {
  THubReadResult r;
  THCUG3Object hub;
  hub.SetStopFlag(&stop);
  hub.OnProgress = progress;
  hub.SetPort(&port);
  hub.SetStationAddress(station);
  hub.SetConnected(1);
  if (!hub.IsConnected()) {
    r.error = kCannotOpenPort;
    return r;
  }
  try {
    // Without an address the hub is asked for its own (station 0 reaches it).
    if (station == 0) hub.ReadStationAddress();
    hub.SetReadPlan(hub.ReadModelCode());
    hub.Plan().ReadSerials = 1;
    hub.ReadAll(0, 0, 0, 1, 0);
    r.ok = true;
  } catch (const EHubCancelled&) {
    r.cancelled = true;
    r.error = "Cancelled";
  } catch (const EHubIOError& e) {
    // The model and plan reads come before the full read: the user learns
    // the same way that the reading stopped.
    r.error = e.what();
    const std::string tail = kReadAllAborted;
    if (r.error.size() < tail.size() ||
        r.error.compare(r.error.size() - tail.size(), tail.size(), tail) != 0)
      r.error += tail;
  }
  hub.SetConnected(0);
  r.model = hub.ModelCode();
  r.rows = TableRows(r.model);
  r.slotCount = SlotCountOf(r.model);
  if (r.ok) r.data = std::make_shared<THubDecoded>(hub.Decoded());
  return r;
}

}  // namespace verdalo::hubdata
