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

// What a pause line that was not read leaves in the codec: the value already
// there (the suite, whose link keeps what an earlier read gave it), or the
// link's defaults below (the command line, which starts afresh each run).
enum class UnreadLines { Keep, Defaults };
inline constexpr int kDefaultStepDelayMs = 50;        // line 11
inline constexpr int kDefaultOrderDelayMs = 500;      // line 13
inline constexpr int kDefaultHubOrderDelayMs = 2000;  // line 27

// Line 3 to the station address and lines 7, 9, 11, 13 and 27 to the codec.
void ApplyLinkSettings(const SettingsValues& values, TComunic& com, TSession& session,
                       UnreadLines unread = UnreadLines::Keep);

// Applies every value that was read: line 1 to the port's SetSettings, line 3
// to the station address, lines 7, 9, 11, 13 and 27 to the codec, lines 15 to
// 21 to the register codec. Values that were not read leave their target as
// it is. Returns "" or kSettingsError when the port refuses line 1 (nothing
// after it is applied then).
std::string ApplySettings(const SettingsValues& values, TComPort& port, TComunic& com,
                          TComunicModbus& modbus, TSession& session);

}  // namespace verdalo
