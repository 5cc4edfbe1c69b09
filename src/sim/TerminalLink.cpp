/*
 * Makes and removes the symbolic link that gives the pty a fixed name. MakeTerminalLink unlinks
 * only a symlink before creating its own, so a file or folder there makes symlink fail with
 * EEXIST. RemoveTerminalLink deletes the link only while it still points at this run's target.
 */
#include "sim/TerminalLink.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace verdalo::sim {

namespace {

bool IsLink(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Where the link at `path` points, or "" when it is no link.
std::string LinkTarget(const std::string& path) {
  std::vector<char> buffer(4096);
  const ssize_t n = ::readlink(path.c_str(), buffer.data(), buffer.size());
  // A result that fills the buffer may be cut off, so it counts as no link and RemoveTerminalLink
  // leaves it.
  if (n <= 0 || static_cast<std::size_t>(n) >= buffer.size()) return {};
  return std::string(buffer.data(), static_cast<std::size_t>(n));
}

}  // namespace

bool MakeTerminalLink(const std::string& linkPath, const std::string& target, std::string* error) {
  if (IsLink(linkPath)) {
    ::unlink(linkPath.c_str());  // an earlier run's link
  }
  if (::symlink(target.c_str(), linkPath.c_str()) != 0) {
    if (error) {
      *error = "cannot make link " + linkPath + ": " + std::strerror(errno);
      if (errno == EEXIST) *error += " (only an older link is replaced)";
    }
    return false;
  }
  return true;
}

void RemoveTerminalLink(const std::string& linkPath, const std::string& target) {
  if (IsLink(linkPath) && LinkTarget(linkPath) == target) ::unlink(linkPath.c_str());
}

}  // namespace verdalo::sim
