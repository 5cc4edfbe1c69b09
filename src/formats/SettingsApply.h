#pragma once
// Puts the start-up values of the settings file into the link objects and the
// session, in the order the file is read.
#include <string>

#include "formats/SettingsFile.h"
#include "link/UComunicacion.h"
#include "link/UComunicacionModbus.h"
#include "model/Session.h"
#include "transport/UComPort.h"

namespace verdalo {

// Applies every value that was read: line 1 to the port's SetSettings, line 3
// to the station address, lines 7, 9, 11, 13 and 27 to the codec, lines 15 to
// 21 to the register codec. Values that were not read leave their target as
// it is. Returns "" or kSettingsError when the port refuses line 1 (nothing
// after it is applied then).
std::string ApplySettings(const SettingsValues& values, TComPort& port, TComunic& com,
                          TComunicModbus& modbus, TSession& session);

}  // namespace verdalo
