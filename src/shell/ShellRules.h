#pragma once
// Main-window decisions that need no widget: which window hears the port,
// which units need the radio register correction after CONNECT, and how the
// port settings dialog reads and writes settings line 1.
#include <string>
#include <string_view>

#include "model/UnitImage.h"

namespace verdalo {

// What the main window hands a child window, chosen by its window name.
enum class PortRoute { None, DataAndTimeout, DataOnly };
PortRoute RouteOf(std::string_view windowName);

// Serial number (configuration 512..519 as text): "111N" with 9001..9150 or
// 9500..9501, or "113N" with 9250..9549. The prefix is compared in upper case;
// the last four characters must read as a number.
bool NeedsRadioRegisterCorrection(std::string_view serial);
// The same for the field unit in the image; an unknown serial byte reads as a
// blank.
bool NeedsRadioRegisterCorrection(const UnitImage& image);

// The window a field-unit button opens for the unit's model code (class
// names, as the main window registers them).
std::string ProgramWindowFor(int modelCode);  // "PROGRAM"
std::string HistoryWindowFor(int modelCode);  // "HISTORY"
std::string MonitorWindowFor(int modelCode);  // "MONITOR"

// Settings line 1 as the port dialog shows it.
struct PortLineView {
  std::string port;    // field 1: a number or a device path
  std::string baud;    // field 2
  std::string format;  // first five characters after field 2, trimmed ("8 E 1")
};
PortLineView ReadPortLine(const std::string& line);

// The line "OK" stores: port, baud and character format, then the old line's
// sixth field (its first five characters, trimmed).
std::string MakePortLine(const std::string& port, const std::string& baud,
                         const std::string& format, const std::string& oldLine);

// Port number 1..30 from field 1 ("3" gives 3); 0 when it is not one of those.
int ComPortNumber(const std::string& portField);

// A port the user typed into the port box, as field 1 of line 1: a port
// number (1..255) or an absolute device path without blanks (a blank would
// split the line's fields). Empty when the text is neither.
std::string TypedPortField(const std::string& text);

}  // namespace verdalo
