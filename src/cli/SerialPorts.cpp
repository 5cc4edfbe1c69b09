/*
 * Lists the serial devices a user can pass as a port. ListSerialPorts collects the serial/by-id
 * links with their targets, then numbered ttyUSB and ttyACM nodes, then ttyS nodes that HasUart
 * confirms; NamesWithPrefix filters the numbered names and NaturalLess orders them. Any directory
 * that cannot be read contributes nothing rather than failing the listing.
 */
#include "cli/SerialPorts.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace verdalo::cli {
namespace fs = std::filesystem;
namespace {

// ttyUSB10 after ttyUSB9.
bool NaturalLess(const std::string& a, const std::string& b) {
  // With the same prefix before the first digit, the digit tails are ordered by length first:
  // "ttyUSB9" has tail "9" and "ttyUSB10" has "10", so 9 comes first.
  const size_t da = a.find_first_of("0123456789");
  const size_t db = b.find_first_of("0123456789");
  if (da != std::string::npos && db != std::string::npos && a.substr(0, da) == b.substr(0, db)) {
    const std::string na = a.substr(da), nb = b.substr(db);
    if (na.size() != nb.size()) return na.size() < nb.size();
    return na < nb;
  }
  // Names whose prefixes differ, or that have no digit, compare as plain strings.
  return a < b;
}

std::vector<std::string> NamesWithPrefix(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // An iteration error ends the loop and keeps the names found so far.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only the prefix followed by one or more digits qualifies: "ttyUSB0" does, while "ttyUSB" and
    // "ttyUSB0a" do not.
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

bool HasUart(const std::string& sysTtyDir, const std::string& name) {
  std::ifstream in(sysTtyDir + "/" + name + "/type");
  // An unreadable type file, or a type of 0, counts as no UART, so that ttyS node is skipped.
  int type = 0;
  return in && (in >> type) && type != 0;
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts(const std::string& devDir,
                                             const std::string& sysTtyDir) {
  std::vector<SerialPortEntry> out;
  std::error_code ec;
  std::vector<SerialPortEntry> byId;
  for (fs::directory_iterator it(devDir + "/serial/by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code lec;
    const fs::path target = fs::read_symlink(it->path(), lec);
    std::string note;
    // The link target is resolved against the link's own directory and normalised; a link that
    // cannot be read keeps an empty note.
    if (!lec) note = "-> " + (it->path().parent_path() / target).lexically_normal().string();
    byId.push_back({it->path().string(), note});
  }
  // by-id links are sorted by full path and listed ahead of every tty node.
  std::sort(byId.begin(), byId.end(), [](const auto& a, const auto& b) { return a.path < b.path; });
  out.insert(out.end(), byId.begin(), byId.end());
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (const auto& name : NamesWithPrefix(devDir, prefix))
      out.push_back({devDir + "/" + name, ""});
  for (const auto& name : NamesWithPrefix(devDir, "ttyS")) {
    if (!HasUart(sysTtyDir, name)) continue;
    // The name holds only digits after "ttyS", and the note counts from one: ttyS0 becomes "port
    // 1".
    const int n = std::stoi(name.substr(4));
    out.push_back({devDir + "/" + name, "port " + std::to_string(n + 1)});
  }
  return out;
}

}  // namespace verdalo::cli
