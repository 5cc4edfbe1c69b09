/*
 * Replaces a file by filling an mkstemp temporary beside it, syncing it with fsync, closing it and
 * renaming it over the target. It also reads a whole file in 8 KiB reads and splits text into
 * lines. ErrorText turns each failing call into one message that holds the path and the strerror
 * text. An empty returned string means success.
 */
#include "shell/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace verdalo {

namespace {

std::string ErrorText(const char* what, const std::string& path, int err) {
  return std::string(what) + " \"" + path + "\" : " + std::strerror(err);
}

}  // namespace

std::string WriteFileReplacing(const std::string& path, std::string_view content) {
  // mkstemp replaces the six X characters. Because the temporary sits in the target's own folder,
  // the final rename stays on one file system.
  std::string tmp = path + ".XXXXXX";
  int fd = ::mkstemp(tmp.data());
  if (fd < 0) return ErrorText("Unable to write file", path, errno);

  // Keep the permissions of the file being replaced; a new file gets the
  // usual rw-r--r--.
  struct stat st {};
  // Masking with 07777 keeps the permission, setuid, setgid and sticky bits of st_mode and drops
  // its file type bits.
  mode_t mode = (::stat(path.c_str(), &st) == 0) ? (st.st_mode & 07777) : 0644;
  ::fchmod(fd, mode);

  int err = 0;
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  // The first error wins: a failed close is reported only when nothing failed before it, and close
  // runs either way so the descriptor is not kept.
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  if (err != 0) {
    ::unlink(tmp.c_str());
    return ErrorText("Unable to write file", path, err);
  }
  return {};
}

std::string ReadWholeFile(const std::string& path, std::string* content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return ErrorText("Unable to open file", path, errno);
  std::string data;
  char buf[8192];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      return ErrorText("Unable to read file", path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  *content = std::move(data);
  return {};
}

std::vector<std::string> SplitLines(std::string_view text, bool* usedCrLf) {
  std::vector<std::string> lines;
  bool crlf = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
    // Example: "a\r\nb" gives "a" and "b" with crlf true; "x\n" gives only "x"; "\n\n" gives two
    // empty lines; empty text gives no lines and crlf false.
    if (stop > start && text[stop - 1] == '\r') {
      --stop;
      crlf = true;
    }
    lines.emplace_back(text.substr(start, stop - start));
    start = next;
  }
  if (usedCrLf != nullptr) *usedCrLf = crlf;
  return lines;
}

}  // namespace verdalo
