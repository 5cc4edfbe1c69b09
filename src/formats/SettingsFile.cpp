/*
 * Keeps the settings file as a list of lines, reads the start-up values out of it and finds the
 * folders the suite reads from and writes to. Load fills the list and Save writes it back with the
 * line ending it was read with. ParseSettings walks the lines in a fixed order and stops at the
 * first missing or bad one, so the values read before that stay set. SharedDataDir locates the
 * shipped settings file and UserDataDir a per-user folder. WritableBaseDir picks between the
 * program's folder and the user folder, copying the shipped settings file into the user folder the
 * first time it is chosen.
 */
#include "formats/SettingsFile.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "formats/AtomicFile.h"
#include "transport/UComPort.h"

namespace verdalo {

namespace {

// Returns "" when the text is empty or all blanks; otherwise the length e - b + 1 keeps both end
// characters, so "  42\r" gives "42".
std::string Trim(const std::string& s) {
  const char* blanks = " \t\r\n";
  std::size_t b = s.find_first_not_of(blanks);
  if (b == std::string::npos) return {};
  std::size_t e = s.find_last_not_of(blanks);
  return s.substr(b, e - b + 1);
}

// A whole decimal number with an optional sign, blanks around it allowed.
std::optional<int> ParseInt(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty()) return std::nullopt;
  std::size_t i = 0;
  bool negative = false;
  if (t[0] == '+' || t[0] == '-') {
    negative = t[0] == '-';
    i = 1;
  }
  // A sign with no digits after it, such as "-", is refused.
  if (i == t.size()) return std::nullopt;
  long long v = 0;
  for (; i < t.size(); ++i) {
    if (t[i] < '0' || t[i] > '9') return std::nullopt;
    v = v * 10 + (t[i] - '0');
    // Checked inside the loop so a long run of digits cannot overflow v. The bound INT_MAX + 1
    // lets "-2147483648" reach the final check and pass, while "+2147483648" is refused there.
    if (v > static_cast<long long>(INT_MAX) + 1) return std::nullopt;
  }
  if (negative) v = -v;
  if (v > INT_MAX || v < INT_MIN) return std::nullopt;
  return static_cast<int>(v);
}

// The station address line: hexadecimal digits without prefix.
std::optional<int> ParseHex(const std::string& text) {
  std::string t = Trim(text);
  if (t.empty() || t.size() > 8) return std::nullopt;
  unsigned long long v = 0;
  for (char c : t) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      d = c - 'a' + 10;
    } else if (c >= 'A' && c <= 'F') {
      d = c - 'A' + 10;
    } else {
      return std::nullopt;
    }
    v = v * 16 + static_cast<unsigned>(d);
  }
  if (v > INT_MAX) return std::nullopt;
  return static_cast<int>(v);
}

}  // namespace

std::string SettingsFile::Load(const std::string& path) {
  // Cleared before reading, so a failed read leaves no lines from an earlier file.
  lines_.clear();
  std::string text;
  std::string err = ReadWholeFile(path, &text);
  if (!err.empty()) return err;
  lines_ = SplitLines(text, &crlf_);
  return {};
}

std::string SettingsFile::Save(const std::string& path) const {
  // Each line, the last one too, is followed by the end-of-line mark.
  const char* eol = crlf_ ? "\r\n" : "\n";
  std::string text;
  for (const std::string& line : lines_) {
    text += line;
    text += eol;
  }
  return WriteFileReplacing(path, text);
}

std::string SettingsFile::Line(int line) const {
  // A line out of range, negative ones included, reads as "".
  return Has(line) ? lines_[static_cast<std::size_t>(line)] : std::string();
}

void SettingsFile::SetLine(int line, std::string text) {
  if (line < 0) return;
  if (line >= Count()) lines_.resize(static_cast<std::size_t>(line) + 1);
  lines_[static_cast<std::size_t>(line)] = std::move(text);
}

std::optional<int> SettingsFile::IntLine(int line) const {
  if (!Has(line)) return std::nullopt;
  return ParseInt(Line(line));
}

bool PortSettingsLineValid(const std::string& line) {
  std::string port = SettingsField(line, 1);
  // Field 1 passes either as a path starting with '/' or as a whole number. Field 4 is not checked
  // here.
  if (!(!port.empty() && port[0] == '/') && !ParseInt(port)) return false;
  for (int k : {2, 3, 5, 6}) {
    if (!ParseInt(SettingsField(line, k))) return false;
  }
  return true;
}

SettingsLoadResult ParseSettings(const SettingsFile& file) {
  namespace L = settings_line;
  SettingsLoadResult r;
  SettingsValues& v = r.values;
  // Returns a copy of r, so the values read before the failing line stay set in the result.
  auto fail = [&r](int line) {
    r.error = kSettingsError;
    r.failedLine = line;
    return r;
  };

  // The checks run in line order. The first failure stops parsing, and every later value stays
  // nullopt.
  if (!file.Has(L::kPort) || !PortSettingsLineValid(file.Line(L::kPort))) return fail(L::kPort);
  v.portSettings = file.Line(L::kPort);

  if (!file.Has(L::kStation)) return fail(L::kStation);
  v.stationAddress = ParseHex(file.Line(L::kStation));
  if (!v.stationAddress) return fail(L::kStation);

  struct IntField {
    int line;
    std::optional<int> SettingsValues::*field;
  };
  static constexpr IntField kInts[] = {
      {L::kOverhead, &SettingsValues::overhead},
      {L::kPerUnit, &SettingsValues::perUnit},
      {L::kStepDelay, &SettingsValues::stepDelay},
      {L::kOrderDelay, &SettingsValues::orderDelay},
      {L::kModbusOverhead, &SettingsValues::modbusOverhead},
      {L::kModbusPerUnit, &SettingsValues::modbusPerUnit},
      {L::kModbusStepDelay, &SettingsValues::modbusStepDelay},
      {L::kModbusSpare, &SettingsValues::modbusSpare},
      {L::kHubOrderDelay, &SettingsValues::hubOrderDelay},
      {L::kHistoryFrameSize, &SettingsValues::historyFrameSize},
      {L::kHistoryLogSize, &SettingsValues::historyLogSize},
  };
  for (const IntField& f : kInts) {
    std::optional<int> value = file.IntLine(f.line);
    if (!value) return fail(f.line);
    v.*f.field = value;
  }

  if (!file.Has(L::kConfirmations)) return fail(L::kConfirmations);
  // The line must exist. Any text other than "Y" after trimming, "y" included, gives false.
  v.confirmations = Trim(file.Line(L::kConfirmations)) == "Y";

  if (!file.Has(L::kMonitorSections)) return fail(L::kMonitorSections);
  v.monitorSections = Trim(file.Line(L::kMonitorSections));

  // Line 37 is optional: a file that stops before it leaves the terminal off.
  v.terminalEnabled = file.Has(L::kTerminal) && Trim(file.Line(L::kTerminal)) == "S";
  return r;
}

SettingsLoadResult LoadSettings(const std::string& path, SettingsFile& file) {
  // failedLine 0 marks a file that could not be read. Failures inside the file always give one of
  // the odd line numbers from 1 up.
  if (!file.Load(path).empty()) {
    SettingsLoadResult r;
    r.error = kSettingsError;
    r.failedLine = 0;
    return r;
  }
  return ParseSettings(file);
}

MonitorSectionFlags MonitorSectionsFromText(const std::string& text) {
  MonitorSectionFlags flags;
  // Only a '0' hides a section. Characters past the eighth are ignored, so "10" hides section 1
  // and shows the other seven.
  for (std::size_t i = 0; i < flags.size(); ++i) flags[i] = !(i < text.size() && text[i] == '0');
  return flags;
}

std::string MonitorSectionsText(const MonitorSectionFlags& flags) {
  std::string text;
  // Always gives 8 characters, one per flag.
  for (bool shown : flags) text += shown ? '1' : '0';
  return text;
}

std::string DirOfPath(const std::string& path) {
  std::size_t slash = path.rfind('/');
  // "/usr/bin/verdalo" gives "/usr/bin/". A name without a slash gives the current folder "./".
  if (slash == std::string::npos) return "./";
  return path.substr(0, slash + 1);
}

std::string ExeDirOfProcess() {
  char buf[PATH_MAX];
  // readlink does not add a terminating zero, so the string is built from the returned length n. A
  // failure or an empty result gives "./".
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return "./";
  return DirOfPath(std::string(buf, static_cast<std::size_t>(n)));
}

std::string SharedDataDir(const std::string& exeDir) {
  auto holdsSettings = [](const std::string& dir) {
    return ::access((dir + kSettingsRelativePath).c_str(), F_OK) == 0;
  };
  if (holdsSettings(exeDir)) return exeDir;
  std::string installed =
      std::filesystem::path(exeDir + "../share/verdalo/").lexically_normal().string();
  if (!installed.empty() && installed.back() != '/') installed += '/';
  if (holdsSettings(installed)) return installed;
  // If neither folder holds the settings file, exeDir is returned anyway.
  return exeDir;
}

std::string UserDataDir(const char* xdgDataHome, const char* home) {
  // A relative XDG_DATA_HOME is ignored and HOME is used instead. back() is safe here because the
  // first character is '/'.
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/') {
    std::string base = xdgDataHome;
    if (base.back() != '/') base += '/';
    return base + "verdalo/";
  }
  if (home != nullptr && home[0] == '/') {
    std::string base = home;
    if (base.back() != '/') base += '/';
    return base + ".local/share/verdalo/";
  }
  return {};
}

std::string MakeDirectories(const std::string& dir) {
  // Creates each prefix that ends before a '/'. The search starts at pos + 1, so the leading '/'
  // of an absolute path is not an empty prefix. "/a/b/" tries "/a", "/a/b", then "/a/b/" again,
  // which fails with EEXIST.
  if (dir.empty()) return "No folder given";
  std::size_t pos = 0;
  while (pos != std::string::npos) {
    pos = dir.find('/', pos + 1);
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST)
      return "Cannot create folder " + part + ": " + std::strerror(errno);
  }
  struct stat st {};
  // mkdir reports EEXIST for a plain file as well, so this final stat is what catches a path that
  // names a file.
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return dir + " is not a folder";
  return {};
}

namespace {

// The folder must be writable, and Config.ini in it must either not exist or be writable.
bool Writable(const std::string& dataDir) {
  if (::access(dataDir.c_str(), W_OK) != 0) return false;
  std::string file = dataDir + "Config.ini";
  return ::access(file.c_str(), F_OK) != 0 || ::access(file.c_str(), W_OK) == 0;
}

}  // namespace

std::string WritableBaseDir(const std::string& exeDir, const std::string& userDir,
                            std::string* note) {
  // With no user folder to fall back on, exeDir is returned even when it cannot be written.
  if (Writable(exeDir + "Data/") || userDir.empty()) return exeDir;
  std::string dataDir = userDir + "Data/";
  if (!MakeDirectories(dataDir).empty()) {
    if (note != nullptr) *note = "Unable to create folder \"" + dataDir + "\"";
    return exeDir;
  }
  std::string target = userDir + kSettingsRelativePath;
  // The copy is made only when the user file does not exist yet, so later edits to it are never
  // overwritten. A failed copy is reported through note, but userDir is still returned.
  if (::access(target.c_str(), F_OK) != 0) {
    std::string text;
    std::string err = ReadWholeFile(SharedDataDir(exeDir) + kSettingsRelativePath, &text);
    if (err.empty()) err = WriteFileReplacing(target, text);
    if (!err.empty() && note != nullptr) *note = err;
  }
  return userDir;
}

std::string WritableBaseDir(const std::string& exeDir, std::string* note) {
  // Either variable may be unset (null); UserDataDir then falls back or returns "".
  return WritableBaseDir(exeDir, UserDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")),
                         note);
}

}  // namespace verdalo
