/*
 * Copies optional settings values into the port, the link and Modbus objects and the session, and
 * a value left empty keeps its target's current value.
 */
#include "formats/SettingsApply.h"

#include <stdexcept>

namespace verdalo {

namespace {

void Put(const std::optional<int>& value, std::int32_t& target) {
  if (value) target = *value;
}

}  // namespace

void ApplyLinkSettings(const SettingsValues& v, TComunic& com, TSession& session,
                       UnreadLines unread) {
  if (v.stationAddress) session.StationAddress = *v.stationAddress;
  Put(v.overhead, com.FOverhead);
  Put(v.perUnit, com.FPerUnit);
  // Resetting the delays before the Put calls lets a delay present in v override the default,
  // while an absent one falls back to it.
  if (unread == UnreadLines::Defaults) {
    com.FStepDelay = kDefaultStepDelayMs;
    com.FOrderDelay = kDefaultOrderDelayMs;
    com.FHubOrderDelay = kDefaultHubOrderDelayMs;
  }
  Put(v.stepDelay, com.FStepDelay);
  Put(v.orderDelay, com.FOrderDelay);
  Put(v.hubOrderDelay, com.FHubOrderDelay);
}

std::string ApplySettings(const SettingsValues& v, TComPort& port, TComunic& com,
                          TComunicModbus& modbus, TSession& session) {
  if (v.portSettings) {
    try {
      // Port settings go first, so a std::exception here returns the error before any link or
      // Modbus value changes.
      port.SetSettings(*v.portSettings);
    } catch (const std::exception&) {
      return kSettingsError;
    }
  }
  ApplyLinkSettings(v, com, session);
  Put(v.modbusOverhead, modbus.FOverhead);
  Put(v.modbusPerUnit, modbus.FPerUnit);
  Put(v.modbusStepDelay, modbus.FStepDelay);
  Put(v.modbusSpare, modbus.FSpare);
  return {};
}

}  // namespace verdalo
