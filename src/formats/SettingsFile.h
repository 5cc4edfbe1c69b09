#pragma once
// The suite's settings file: Data/Config.ini under the suite's folder, one
// value per line, addressed by line number (counted from 0). The whole list of
// lines is kept in memory, so lines the suite does not read are written back
// unchanged at exit.
#include <array>
#include <optional>
#include <string>
#include <vector>

namespace verdalo {

// Line numbers of the settings file. Even lines are never read.
namespace settings_line {
inline constexpr int kPort = 1;               // port, baud, data bits, parity, stop bits, timeout
inline constexpr int kStation = 3;            // station address, hexadecimal
inline constexpr int kOverhead = 7;           // codec FOverhead (no effect)
inline constexpr int kPerUnit = 9;            // codec FPerUnit (no effect)
inline constexpr int kStepDelay = 11;         // ms between a reply and the next request
inline constexpr int kOrderDelay = 13;        // ms after a field-unit order
inline constexpr int kModbusOverhead = 15;    // register codec, no effect
inline constexpr int kModbusPerUnit = 17;     // register codec, no effect
inline constexpr int kModbusStepDelay = 19;   // register codec, ms between reply and next step
inline constexpr int kModbusSpare = 21;       // register codec, read, no effect
inline constexpr int kMonitorHeight = 23;     // monitor window height in pixels
inline constexpr int kFrequencyCheck = 25;    // "N" widens the editors' frequency limits
inline constexpr int kHubOrderDelay = 27;     // ms after hub orders 17 and 22
inline constexpr int kHistoryFrameSize = 29;  // bytes per history read frame
inline constexpr int kHistoryLogSize = 31;    // history window slider position 0..8
inline constexpr int kConfirmations = 33;     // "Y" turns on confirmation questions
inline constexpr int kMonitorSections = 35;   // 8 characters "0"/"1"
inline constexpr int kTerminal = 37;          // "S" enables "View Terminal"
}  // namespace settings_line

inline constexpr char kSettingsError[] = "Error : Unable to process initialization file !!!";
inline constexpr char kSettingsRelativePath[] = "Data/Config.ini";

// The lines of the settings file, as the main window keeps them.
class SettingsFile {
 public:
  // Reads the file into the list. Returns "" or the file error; on failure
  // the list is left empty.
  std::string Load(const std::string& path);
  // Writes the whole list back through a temporary file and a rename.
  // Returns "" or the error text; on failure the old file stays as it was.
  std::string Save(const std::string& path) const;

  int Count() const { return static_cast<int>(lines_.size()); }
  bool Has(int line) const { return line >= 0 && line < Count(); }
  // The text of a line; "" when the file has no such line.
  std::string Line(int line) const;
  // Sets a line, adding empty lines when the file is shorter.
  void SetLine(int line, std::string text);
  // The line as a whole number (blanks around it allowed); nullopt when the
  // line is missing or not a number.
  std::optional<int> IntLine(int line) const;

  const std::vector<std::string>& Lines() const { return lines_; }
  void SetLines(std::vector<std::string> lines) { lines_ = std::move(lines); }

 private:
  std::vector<std::string> lines_;
  bool crlf_ = false;  // written back with the line ending it was read with
};

// What start-up takes from the file. A value is set only when its line was
// read before loading stopped; the rest keep the defaults of whatever they
// are applied to.
struct SettingsValues {
  std::optional<std::string> portSettings;     // line 1, for the port's SetSettings
  std::optional<int> stationAddress;           // line 3
  std::optional<int> overhead;                 // line 7
  std::optional<int> perUnit;                  // line 9
  std::optional<int> stepDelay;                // line 11
  std::optional<int> orderDelay;               // line 13
  std::optional<int> modbusOverhead;           // line 15
  std::optional<int> modbusPerUnit;            // line 17
  std::optional<int> modbusStepDelay;          // line 19
  std::optional<int> modbusSpare;              // line 21
  std::optional<int> hubOrderDelay;            // line 27
  std::optional<int> historyFrameSize;         // line 29
  std::optional<int> historyLogSize;           // line 31
  std::optional<bool> confirmations;           // line 33 == "Y"
  std::optional<std::string> monitorSections;  // line 35, trimmed
  bool terminalEnabled = false;                // line 37 == "S"
};

struct SettingsLoadResult {
  SettingsValues values;
  std::string error;    // "" or kSettingsError
  int failedLine = -1;  // the line where loading stopped, -1 when all went well
};

// Reads the values out of the list, in start-up order. The first missing
// line or bad value stops it with kSettingsError.
SettingsLoadResult ParseSettings(const SettingsFile& file);

// Loads path into file and parses it. A file that cannot be read gives
// kSettingsError with nothing set.
SettingsLoadResult LoadSettings(const std::string& path, SettingsFile& file);

// Whether a port settings line would be accepted by the port: fields 1, 2, 3,
// 5 and 6 whole numbers (field 1 may also be a device path).
bool PortSettingsLineValid(const std::string& line);

// Monitor section flags to and from the 8-character "0"/"1" text. A section
// is hidden only when its character is "0"; missing characters leave it shown.
using MonitorSectionFlags = std::array<bool, 8>;
MonitorSectionFlags MonitorSectionsFromText(const std::string& text);
std::string MonitorSectionsText(const MonitorSectionFlags& flags);

// The executable's folder with a trailing "/", from /proc/self/exe; "./" if
// that cannot be read.
std::string ExeDirOfProcess();
// The folder part of an executable path, with a trailing "/".
std::string DirOfPath(const std::string& path);

// Where the shipped files are (Data/Config.ini, the help/ pages), with a
// trailing "/": exeDir when the settings file lies beside the program (a build
// tree, or a folder copied as a whole); else exeDir + "../share/verdalo/"
// when that holds it (an installed suite, bin/ and share/verdalo/ under one
// prefix); else exeDir.
std::string SharedDataDir(const std::string& exeDir);

// The user's data folder for the suite, with a trailing "/":
// $XDG_DATA_HOME/verdalo/ when XDG_DATA_HOME is an absolute path, else
// $HOME/.local/share/verdalo/. "" when neither can be formed.
std::string UserDataDir(const char* xdgDataHome, const char* home);

// Creates dir and its parents. Returns "" on success, else a text that says
// which folder could not be made.
std::string MakeDirectories(const std::string& dir);

// The base folder for the suite's writable files (Data/Config.ini, Profiles):
// exeDir when its Data folder can be written, else the user's data folder,
// where the shipped Data/Config.ini (from SharedDataDir) is copied on first
// use. *note, when given,
// receives a text if the folder or the copy could not be made.
std::string WritableBaseDir(const std::string& exeDir, const std::string& userDir,
                            std::string* note = nullptr);
// The same with the user's data folder taken from the environment.
std::string WritableBaseDir(const std::string& exeDir, std::string* note = nullptr);

}  // namespace verdalo
