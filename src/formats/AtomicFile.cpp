/*
 * Reads and writes whole text files through the POSIX API. WriteFileReplacing follows symbolic
 * links to the real file, writes the content to a temporary sibling, syncs it and renames it over
 * the target, so a reader sees either the old file or the new one. ReadWholeFile opens without
 * blocking and accepts only regular files under a size limit with no NUL bytes. Errors come back
 * as message strings built by ErrorText, and an empty string means success. SplitLines breaks text
 * on LF and strips the CR before it.
 */
#include "formats/AtomicFile.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace verdalo {

namespace {

std::string ErrorText(const char* what, const std::string& path, const std::string& why) {
  // The path is cut to 200 characters with odd bytes escaped, so a strange name cannot break the
  // message line.
  return std::string(what) + " \"" + Excerpt(path, 200) + "\" : " + why;
}

std::string ErrorText(const char* what, const std::string& path, int err) {
  return ErrorText(what, path, std::strerror(err));
}

std::string FolderOf(const std::string& path) {
  // "a/b" gives "a", "/x" gives "/", and "x" gives ".".
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Flushes the folder's entries (the rename) to disk. A file system that
// cannot sync a folder has nothing more to do.
void SyncFolder(const std::string& folder) {
  const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// write may take fewer bytes than asked, so the loop advances by n until nothing is left; EINTR is
// retried. *err is set only on failure.
bool WriteAll(int fd, std::string_view content, int* err) {
  const char* p = content.data();
  std::size_t left = content.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, p, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      *err = errno;
      return false;
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

// maxChars counts source bytes, not output characters. For example, "a\nb" with maxChars 2 gives
// "a\x0A...". The backslash is escaped too, so every \x in the output stands for one byte.
std::string Excerpt(std::string_view text, std::size_t maxChars) {
  std::string out;
  std::size_t shown = 0;
  for (const char ch : text) {
    if (shown == maxChars) return out + "...";
    const auto c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c < 0x7F && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      char buf[8];
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      out += buf;
    }
    ++shown;
  }
  return out;
}

std::string ResolveLinks(const std::string& path) {
  std::string current = path;
  // As many links as the system itself follows.
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    // A path that is missing or is not a link ends the walk as it is.
    if (::lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0) return current;
    target.resize(static_cast<std::size_t>(n));
    // A relative target is read against the link's folder: link /etc/x to "y" becomes /etc/y.
    current = target[0] == '/' ? target : FolderOf(current) + "/" + target;
  }
  return current;
}

std::string WriteFileReplacing(const std::string& chosen, std::string_view content) {
  // Resolving first makes the rename replace the link's target, not the link itself; messages
  // still name the chosen path.
  const std::string path = ResolveLinks(chosen);
  struct stat st {};
  const bool exists = ::stat(path.c_str(), &st) == 0;
  if (exists && !S_ISREG(st.st_mode))
    return ErrorText("Unable to write file", chosen, "it is not a regular file");

  // The temporary file sits in the same folder so the rename stays within one file system;
  // mkostemp fills in the X's.
  std::string tmp = path + ".XXXXXX";
  const int fd = ::mkostemp(tmp.data(), O_CLOEXEC);
  if (fd < 0) return ErrorText("Unable to write file", chosen, errno);

  // Keep the permissions of the file being replaced; a new file gets the
  // usual rw-r--r--.
  int err = 0;
  const mode_t mode = exists ? (st.st_mode & 07777) : 0644;
  if (::fchmod(fd, mode) != 0) err = errno;
  // Each step runs only while err is zero, and the first error is kept; close runs in every case.
  if (err == 0) WriteAll(fd, content, &err);
  if (err == 0 && ::fsync(fd) != 0) err = errno;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(tmp.c_str(), path.c_str()) != 0) err = errno;
  // On any failure, including the rename, the temporary file is removed and the target stays
  // untouched.
  if (err != 0) {
    ::unlink(tmp.c_str());
    return ErrorText("Unable to write file", chosen, err);
  }
  // Syncing the folder makes the rename itself durable.
  SyncFolder(FolderOf(path));
  return {};
}

std::string ReadWholeFile(const std::string& path, std::string* content, std::size_t maxBytes) {
  // Non-blocking, so that a FIFO without a writer cannot hold the open.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return ErrorText("Unable to open file", path, errno);
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    const int err = errno;
    ::close(fd);
    return ErrorText("Unable to read file", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return ErrorText("Unable to read file", path, "it is not a regular file");
  }
  // Whole kilobytes, rounded down: 65536 shows "64 KB", and a limit under 1024 shows "0 KB".
  const std::string tooLarge = "it is larger than " + std::to_string(maxBytes / 1024) +
                               " KB, far more than a file of this kind holds";
  if (static_cast<std::size_t>(st.st_size) > maxBytes) {
    ::close(fd);
    return ErrorText("Unable to read file", path, tooLarge);
  }
  std::string data;
  char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      const int err = errno;
      ::close(fd);
      return ErrorText("Unable to read file", path, err);
    }
    if (n == 0) break;
    data.append(buf, static_cast<std::size_t>(n));
    // A file that grows while it is read is still held to the limit.
    if (data.size() > maxBytes) {
      ::close(fd);
      return ErrorText("Unable to read file", path, tooLarge);
    }
  }
  ::close(fd);
  // A NUL byte marks binary data. *content is written only on success.
  if (data.find('\0') != std::string::npos)
    return ErrorText("Unable to read file", path, "it holds binary data, not text");
  *content = std::move(data);
  return {};
}

// Example: "a\r\nb\n" gives {"a","b"} with *usedCrLf true. A final LF adds no empty line, empty
// text gives no lines, and a CR that is not before an LF stays in its line.
std::vector<std::string> SplitLines(std::string_view text, bool* usedCrLf) {
  std::vector<std::string> lines;
  bool crlf = false;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    std::size_t stop = end == std::string_view::npos ? text.size() : end;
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
