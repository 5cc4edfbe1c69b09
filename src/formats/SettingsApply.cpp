#include "formats/SettingsApply.h"

#include <stdexcept>

namespace verdalo {

namespace {

void Put(const std::optional<int>& value, std::int32_t& target) {
  if (value) target = *value;
}

}  // namespace

std::string ApplySettings(const SettingsValues& v, TComPort& port, TComunic& com,
                          TComunicModbus& modbus, TSession& session) {
  if (v.portSettings) {
    try {
      port.SetSettings(*v.portSettings);
    } catch (const std::exception&) {
      return kSettingsError;
    }
  }
  if (v.stationAddress) session.StationAddress = *v.stationAddress;
  Put(v.overhead, com.FOverhead);
  Put(v.perUnit, com.FPerUnit);
  Put(v.stepDelay, com.FStepDelay);
  Put(v.orderDelay, com.FOrderDelay);
  Put(v.modbusOverhead, modbus.FOverhead);
  Put(v.modbusPerUnit, modbus.FPerUnit);
  Put(v.modbusStepDelay, modbus.FStepDelay);
  Put(v.modbusSpare, modbus.FSpare);
  Put(v.hubOrderDelay, com.FHubOrderDelay);
  return {};
}

}  // namespace verdalo
