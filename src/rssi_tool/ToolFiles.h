#pragma once
// The diagnostics program's two files and where they live.
//
// "config.ini" holds eleven lines: port (a number n for COM n, or a device
// path), baud rate, data bits, parity letter (N, E, O, M, S), stop bits,
// reply time-out in ms, unit address, base address, byte count, order
// register, separator. "Orders.txt" holds the order names, one per line,
// the first being the header "Orden".
//
// Both files sit beside the program; when that folder cannot be written
// (an installed program) they live in the user's data folder instead,
// $XDG_DATA_HOME/verdalo/SLU RSSI Mon/ (by default
// ~/.local/share/verdalo/SLU RSSI Mon/), read from beside the program until
// a first save.
#include <string>
#include <vector>

namespace verdalo::rssi {

inline constexpr const char* kSettingsFileName = "config.ini";
inline constexpr const char* kOrdersFileName = "Orders.txt";

// The reply time-out is kept in ticks of 1/18.2 s: round(ms * 0.0182), and
// saved back as round(ticks / 0.0182) ms (250 ms -> 5 ticks -> 275 ms).
int TicksFromMs(int ms);
int MsFromTicks(int ticks);

struct ToolSettings {
  std::string port = "1";  // "3" = COM 3 (/dev/ttyS2), or a device path
  int baud = 9600;
  int dataBits = 8;
  char parity = 'N';
  int stopBits = 1;
  int timeoutTicks = 5;
  std::string unit = "0000";
  std::string base = "0000";
  std::string count = "255";
  std::string orderRegister = "500";
  char separator = ';';
};

// Lays the lines of config.ini over settings: each line present and valid
// replaces its value, the others keep theirs.
void ApplySettingsLines(const std::vector<std::string>& lines, ToolSettings* settings);
// The eleven lines.
std::vector<std::string> SettingsLines(const ToolSettings& settings);

// Reads a text file into lines (CR before LF dropped); false when it cannot
// be read.
bool ReadLines(const std::string& path, std::vector<std::string>* lines);
// Writes lines (CR LF after each) through a temporary file in the same
// folder and a rename. Returns "" or the reason it failed; a failed write
// leaves the earlier file as it was.
std::string WriteLines(const std::string& path, const std::vector<std::string>& lines);

// Where the files are written: exeDir when both files can be written there,
// else userDir (created when missing). Both with a trailing "/".
std::string ToolDataDir(const std::string& exeDir, const std::string& userDir);
// The user's folder: $XDG_DATA_HOME/verdalo/SLU RSSI Mon/ when XDG_DATA_HOME
// is absolute, else $HOME/.local/share/verdalo/SLU RSSI Mon/; "" when
// neither can be formed.
std::string ToolUserDir(const char* xdgDataHome, const char* home);
// Which file to read: the one in dataDir when it exists, else the one in
// exeDir (the shipped defaults).
std::string ToolFileToRead(const std::string& dataDir, const std::string& exeDir,
                           const std::string& name);

}  // namespace verdalo::rssi
