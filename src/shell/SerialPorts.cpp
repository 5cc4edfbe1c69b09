/*
 * Lists a Linux machine's serial devices from the dev and sysfs tty folders named in a
 * SerialPortScan. ttyUSB and ttyACM devices come first in natural order, then devices named only
 * by a /dev/serial/by-id link, then ttyS devices that have a real UART, each numbered as a COM
 * port. USB details come from the nearest sysfs folder above the tty's device that has an
 * idVendor. Each listed device is then checked for read-write access and for a process holding it,
 * using the scan's callbacks when set and the system otherwise. DeviceHolder looks for the holder
 * in UUCP lock files first, then among the processes' open file descriptors.
 */
#include "shell/SerialPorts.h"

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <system_error>

namespace verdalo {
namespace fs = std::filesystem;
namespace {

// ttyUSB10 after ttyUSB9.
bool NaturalLess(const std::string& a, const std::string& b) {
  // When both names share the text before their first digit, the shorter digit tail sorts first:
  // "ttyUSB9" has tail "9" and "ttyUSB10" has tail "10", so 9 comes first. Tails of equal length
  // compare as text.
  const size_t da = a.find_first_of("0123456789");
  const size_t db = b.find_first_of("0123456789");
  if (da != std::string::npos && db != std::string::npos && a.substr(0, da) == b.substr(0, db)) {
    const std::string na = a.substr(da), nb = b.substr(db);
    if (na.size() != nb.size()) return na.size() < nb.size();
    return na < nb;
  }
  return a < b;
}

std::vector<std::string> NamesWithPrefix(const std::string& dir, const std::string& prefix) {
  std::vector<std::string> names;
  std::error_code ec;
  // A missing or unreadable folder ends the loop on its error code and yields an empty list,
  // without throwing.
  for (fs::directory_iterator it(dir, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    // Only the prefix followed by one or more digits counts, so a bare "ttyUSB" or "ttyS0a" is
    // left out.
    if (name.rfind(prefix, 0) == 0 && name.size() > prefix.size() &&
        std::all_of(name.begin() + static_cast<long>(prefix.size()), name.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      names.push_back(name);
  }
  std::sort(names.begin(), names.end(), NaturalLess);
  return names;
}

// The first line of a sysfs attribute, printable characters only (the
// strings come from the adapter).
std::string Attribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  if (!in || !std::getline(in, line)) return {};
  std::string clean;
  for (char ch : line) {
    const auto c = static_cast<unsigned char>(ch);
    // Control bytes and DEL are dropped. Bytes above 0x7F are kept, so UTF-8 text survives.
    if (c >= 0x20 && c != 0x7F) clean.push_back(ch);
  }
  while (!clean.empty() && clean.back() == ' ') clean.pop_back();
  return clean;
}

bool HasUart(const std::string& sysTtyDir, const std::string& name) {
  std::ifstream in(sysTtyDir + "/" + name + "/type");
  int type = 0;
  // A missing type file, a non-number, or type 0 all leave a ttyS device out of the list.
  return in && (in >> type) && type != 0;
}

// The USB device a tty hangs off: the nearest folder above its device that
// has an idVendor (the interface of a ttyACM, the port of a ttyUSB, and the
// interface above that, lie between).
void ReadUsbDetails(const std::string& sysTtyDir, const std::string& name, SerialPortInfo& info) {
  std::error_code ec;
  // canonical follows the device link; a tty without one gets no USB details.
  fs::path dir = fs::canonical(fs::path(sysTtyDir) / name / "device", ec);
  if (ec) return;
  // Checks the device folder and at most three folders above it, stopping early at the filesystem
  // root.
  for (int up = 0; up < 4 && dir.has_relative_path(); ++up, dir = dir.parent_path()) {
    if (!fs::exists(dir / "idVendor", ec)) continue;
    info.vendorId = Attribute(dir / "idVendor");
    info.productId = Attribute(dir / "idProduct");
    info.description = Attribute(dir / "product");
    info.manufacturer = Attribute(dir / "manufacturer");
    info.serialNumber = Attribute(dir / "serial");
    return;
  }
}

std::string GroupOf(const std::string& path) {
  struct stat st {};
  // A stat failure or a group id without a name gives an empty group, which AccessProblemText
  // treats like root.
  if (::stat(path.c_str(), &st) != 0) return {};
  if (const group* g = ::getgrgid(st.st_gid)) return g->gr_name;
  return {};
}

int SystemAccessError(const std::string& path) {
  // Returns 0 only when both read and write are allowed; otherwise it returns the errno set by
  // access.
  return ::access(path.c_str(), R_OK | W_OK) == 0 ? 0 : errno;
}

}  // namespace

std::string SerialPortInfo::UsbId() const {
  if (vendorId.empty() || productId.empty()) return {};
  return vendorId + ":" + productId;
}

std::string SerialPortInfo::Details() const {
  // COM ports show only their number. A manufacturer equal to the description is not repeated, so
  // description "USB UART" with ids 1234 and 5678 gives "USB UART, USB 1234:5678".
  if (portNumber > 0) return "port " + std::to_string(portNumber);
  std::string text;
  auto add = [&text](const std::string& part) {
    if (part.empty()) return;
    if (!text.empty()) text += ", ";
    text += part;
  };
  add(description);
  if (manufacturer != description) add(manufacturer);
  if (!UsbId().empty()) add("USB " + UsbId());
  if (!serialNumber.empty()) add("SN " + serialNumber);
  return text;
}

std::string AccessProblemText(const std::string& path, int error, const std::string& group) {
  if (error == EACCES || error == EPERM) {
    // Debian's serial devices belong to dialout; a device of another group
    // (not root) is opened through that group instead.
    const std::string g = group.empty() || group == "root" ? "dialout" : group;
    // The text names the group and the command that adds the user to it.
    return "no permission to open " + path + ": add your user to the " + g +
           " group (sudo usermod -aG " + g + " $USER) and log in again";
  }
  // Any other error is reported with the system's text for it.
  return "cannot open " + path + ": " + std::strerror(error);
}

std::vector<SerialPortInfo> ListSerialPorts(const SerialPortScan& scan) {
  std::vector<SerialPortInfo> ports;
  auto add = [&](const std::string& name) {
    SerialPortInfo info;
    info.path = scan.devDir + "/" + name;
    ReadUsbDetails(scan.sysTtyDir, name, info);
    ports.push_back(info);
  };
  for (const char* prefix : {"ttyUSB", "ttyACM"})
    for (const auto& name : NamesWithPrefix(scan.devDir, prefix)) add(name);

  // The by-id links, by the device they lead to; a device only a link names
  // (an adapter with a driver of its own) is listed too.
  std::error_code ec;
  // A map, so devices are handled in path order and each gets all its links.
  std::map<std::string, std::vector<std::string>> links;
  for (fs::directory_iterator it(scan.devDir + "/serial/by-id", ec), end; !ec && it != end;
       it.increment(ec)) {
    std::error_code lec;
    // Links that cannot be read are skipped. A relative target such as "../../ttyUSB0" is joined
    // to the by-id folder and normalised to /dev/ttyUSB0; an absolute target stays as it is.
    const fs::path target = fs::read_symlink(it->path(), lec);
    if (lec) continue;
    const fs::path device = (it->path().parent_path() / target).lexically_normal();
    links[device.string()].push_back(it->path().string());
  }
  for (auto& link : links) {
    const std::string& device = link.first;
    std::vector<std::string>& names = link.second;
    std::sort(names.begin(), names.end());
    auto found = std::find_if(ports.begin(), ports.end(),
                              [&device](const SerialPortInfo& p) { return p.path == device; });
    // Only a link target lying directly in devDir gets a new entry; a target elsewhere adds
    // nothing.
    if (found == ports.end() && fs::path(device).parent_path() == fs::path(scan.devDir)) {
      add(fs::path(device).filename().string());
      // found now points at the entry just added, so the links attach to it.
      found = ports.end() - 1;
    }
    if (found != ports.end()) found->byId = names;
  }

  for (const auto& name : NamesWithPrefix(scan.devDir, "ttyS")) {
    if (!HasUart(scan.sysTtyDir, name)) continue;
    add(name);
    // The digits after "ttyS" plus one: ttyS0 becomes COM 1.
    ports.back().portNumber = std::stoi(name.substr(4)) + 1;
  }

  for (SerialPortInfo& p : ports) {
    // The callbacks let the access and holder checks be replaced; when they are empty, the system
    // calls run.
    const int error = scan.accessError ? scan.accessError(p.path) : SystemAccessError(p.path);
    if (error != 0) p.accessProblem = AccessProblemText(p.path, error, GroupOf(p.path));
    p.heldBy = scan.holder ? scan.holder(p.path) : DeviceHolder(p.path);
  }
  return ports;
}

namespace {

bool AllDigits(const std::string& s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string ProcessName(const std::string& procDir, const std::string& pid) {
  std::ifstream in(procDir + "/" + pid + "/comm");
  std::string name;
  std::getline(in, name);
  // The name is the other program's: only printable characters are kept.
  name.erase(
      std::remove_if(name.begin(), name.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7F; }),
      name.end());
  // An empty or missing comm gives "pid 123"; otherwise the result is "name (pid 123)".
  return name.empty() ? "pid " + pid : name + " (pid " + pid + ")";
}

}  // namespace

std::string DeviceHolder(const std::string& path, const std::string& procDir,
                         const std::vector<std::string>& lockDirs) {
  // The program's own process is skipped, so a port it has open itself is not reported as busy.
  const std::string self = std::to_string(::getpid());
  std::error_code ec;
  // A UUCP lock file, "LCK..ttyUSB0", holds the locking process's id.
  const std::string base = fs::path(path).filename().string();
  for (const std::string& dir : lockDirs) {
    std::ifstream in(dir + "/LCK.." + base);
    std::string pid;
    // The lock's first token must be a decimal pid that is not this process; other contents are
    // passed over.
    if (!(in >> pid) || !AllDigits(pid) || pid == self) continue;
    if (!fs::exists(procDir + "/" + pid, ec)) continue;  // a stale lock
    return ProcessName(procDir, pid);
  }
  // The processes whose open files this user may read.
  fs::directory_iterator it(procDir, fs::directory_options::skip_permission_denied, ec);
  if (ec) return {};
  // weakly_canonical resolves a by-id path to its device, so fd links are compared with both the
  // resolved path and the path as given.
  const fs::path target = fs::weakly_canonical(path, ec);
  for (const fs::directory_entry& proc : it) {
    const std::string pid = proc.path().filename().string();
    if (!AllDigits(pid) || pid == self) continue;
    std::error_code fdError;
    fs::directory_iterator fds(proc.path() / "fd", fs::directory_options::skip_permission_denied,
                               fdError);
    // A process whose fd folder cannot be opened is passed over.
    if (fdError) continue;
    for (const fs::directory_entry& fd : fds) {
      std::error_code linkError;
      const fs::path link = fs::read_symlink(fd.path(), linkError);
      if (!linkError && (link == target || link == fs::path(path)))
        return ProcessName(procDir, pid);
    }
  }
  // Empty means no holder was found.
  return {};
}

}  // namespace verdalo
