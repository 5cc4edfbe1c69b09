/*
 * Keeps the diagnostics tool's settings as a fixed sequence of lines and chooses where its files
 * live. ApplySettingsLines reads up to eleven lines by position and keeps the current setting for
 * any line that is missing or out of range; SettingsLines writes them back in the same order.
 * WriteLines replaces a file through a temporary file and a rename. ToolDataDir prefers the
 * executable's directory when it and the tool's files are writable, otherwise a per-user
 * directory.
 */
#include "rssi_tool/ToolFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "rssi_tool/ToolTables.h"

namespace verdalo::rssi {

namespace {

// Accepts decimals up to 10000000, which keeps the conversion to int in range; anything larger or
// not a number is refused.
bool WholeNumber(const std::string& text, int* value) {
  std::uint32_t v = 0;
  if (!ParseDecimal(text, &v) || v > 10000000) return false;
  *value = static_cast<int>(v);
  return true;
}

// Only spaces and tabs are trimmed, from both ends.
std::string Trimmed(std::string s) {
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
  std::size_t b = 0;
  while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
  return s.substr(b);
}

bool Exists(const std::string& path) { return ::access(path.c_str(), F_OK) == 0; }

// File names are appended directly, so dir is expected to end in "/"; an existing file that is
// read-only makes the directory unusable.
bool CanWriteIn(const std::string& dir) {
  if (::access(dir.c_str(), W_OK) != 0) return false;
  for (const char* name : {kSettingsFileName, kOrdersFileName}) {
    const std::string file = dir + name;
    if (Exists(file) && ::access(file.c_str(), W_OK) != 0) return false;
  }
  return true;
}

// A directory is made at each "/" after the first character, so "/a/b/" creates "/a" and "/a/b",
// while "/a/b" creates only "/a" and then succeeds only if "/a/b" already exists.
bool MakeDirs(const std::string& dir) {
  std::size_t pos = 0;
  while ((pos = dir.find('/', pos + 1)) != std::string::npos) {
    const std::string part = dir.substr(0, pos);
    if (::mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
  }
  struct stat st {};
  return ::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Example: 1000 ms gives lround(18.2) = 18 ticks, and 18 ticks give lround(989.01) = 989 ms, so a
// round trip need not restore the value.
int TicksFromMs(int ms) { return static_cast<int>(std::lround(ms * 0.0182)); }
int MsFromTicks(int ticks) { return static_cast<int>(std::lround(ticks / 0.0182)); }

void ApplySettingsLines(const std::vector<std::string>& lines, ToolSettings* s) {
  // Lines count from 1; a missing line gives empty text, which fails every check below.
  const auto line = [&](std::size_t n) -> std::string {
    return n <= lines.size() ? Trimmed(lines[n - 1]) : std::string();
  };
  int v = 0;
  const std::string port = line(1);
  // The port is either a number of at least 1 or an absolute device path.
  if ((WholeNumber(port, &v) && v >= 1) || (!port.empty() && port[0] == '/')) s->port = port;
  if (WholeNumber(line(2), &v) && v > 0) s->baud = v;
  if (WholeNumber(line(3), &v) && v >= 5 && v <= 8) s->dataBits = v;
  const std::string parity = line(4);
  // Parity must be exactly one of the characters N, E, O, M or S.
  if (parity.size() == 1 && std::strchr("NEOMS", parity[0]) != nullptr) s->parity = parity[0];
  if (WholeNumber(line(5), &v) && (v == 1 || v == 2)) s->stopBits = v;
  if (WholeNumber(line(6), &v)) s->timeoutTicks = TicksFromMs(v);
  std::uint32_t hex = 0;
  // Hexadecimal fields are kept as the text given, once they parse to at most 0xFFFF.
  if (ParseHex(line(7), &hex) && hex <= 0xFFFF) s->unit = line(7);
  if (ParseHex(line(8), &hex) && hex <= 0xFFFF) s->base = line(8);
  if (WholeNumber(line(9), &v) && v <= 999) s->count = line(9);
  if (ParseHex(line(10), &hex) && hex <= 0xFFFF) s->orderRegister = line(10);
  // The separator changes only when an eleventh line exists; anything but "," there gives ';'.
  if (lines.size() >= 11) s->separator = line(11) == "," ? ',' : ';';
}

std::vector<std::string> SettingsLines(const ToolSettings& s) {
  return {s.port,
          std::to_string(s.baud),
          std::to_string(s.dataBits),
          std::string(1, s.parity),
          std::to_string(s.stopBits),
          std::to_string(MsFromTicks(s.timeoutTicks)),
          s.unit,
          s.base,
          s.count,
          s.orderRegister,
          std::string(1, s.separator)};
}

// Returns false without touching lines when the file cannot be opened or read. One trailing "\r"
// is removed from each line, so CRLF files read the same as LF ones.
bool ReadLines(const std::string& path, std::vector<std::string>* lines) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream all;
  all << in.rdbuf();
  if (in.bad()) return false;
  lines->clear();
  std::istringstream text(all.str());
  std::string line;
  while (std::getline(text, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines->push_back(line);
  }
  return true;
}

// Every line, the last included, ends in "\r\n". The temporary file sits beside the target, so the
// rename swaps it in whole.
std::string WriteLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string content;
  for (const std::string& l : lines) content += l + "\r\n";
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkstemp(temp.data());
  if (fd < 0) return "Cannot write " + path + ": " + std::strerror(errno);
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t n = ::write(fd, content.data() + done, content.size() - done);
    // An interrupted write is retried; an error or a zero-byte write ends the loop and leaves ok
    // false.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  const bool ok = done == content.size() && ::fsync(fd) == 0;
  // errno is saved before fchmod and close can change it, so the message names the failure of
  // write or fsync.
  const int saved = errno;
  ::fchmod(fd, 0644);
  ::close(fd);
  // On any failure the temporary file is removed and the target keeps its old content.
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    const int err = ok ? errno : saved;
    ::unlink(temp.c_str());
    return "Cannot write " + path + ": " + std::strerror(err);
  }
  return {};
}

// The executable's directory is used when writable or when there is no user directory, and again
// if the user directory cannot be created.
std::string ToolDataDir(const std::string& exeDir, const std::string& userDir) {
  if (CanWriteIn(exeDir) || userDir.empty()) return exeDir;
  return MakeDirs(userDir) ? userDir : exeDir;
}

// Only absolute values count; a relative XDG_DATA_HOME falls back to HOME, and without either the
// result is empty.
std::string ToolUserDir(const char* xdgDataHome, const char* home) {
  std::string base;
  if (xdgDataHome != nullptr && xdgDataHome[0] == '/')
    base = xdgDataHome;
  else if (home != nullptr && home[0] == '/')
    base = std::string(home) + "/.local/share";
  else
    return {};
  if (base.back() != '/') base += '/';
  return base + "verdalo/SLU RSSI Mon/";
}

// A copy in the data directory takes precedence; otherwise the file is read from the executable's
// directory.
std::string ToolFileToRead(const std::string& dataDir, const std::string& exeDir,
                           const std::string& name) {
  return Exists(dataDir + name) ? dataDir + name : exeDir + name;
}

}  // namespace verdalo::rssi
