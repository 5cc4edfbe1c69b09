/*
 * Gives each test its own new folder under /tmp, made by mkdtemp, and deletes it with everything
 * inside when the object goes. The type cannot be copied, because two copies would both delete the
 * same folder. The path it holds ends in "/", so operator/ just appends a name. Write and Read
 * move whole files as raw bytes, and Names lists the folder's entries without "." and "..".
 */
#pragma once
// A fresh folder under /tmp for one test, removed with everything in it.
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace verdalo::testing {

class TempDir {
 public:
  TempDir() {
    std::string tmpl = "/tmp/verdalo_shell_XXXXXX";
    // If mkdtemp fails, path_ stays empty. Names then finds nothing, and RemoveTree does nothing.
    if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl + "/";
  }
  ~TempDir() { RemoveTree(path_); }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + name; }

  static void Write(const std::string& file, const std::string& text) {
    std::ofstream(file, std::ios::binary) << text;
  }
  static std::string Read(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    if (DIR* d = ::opendir(path_.c_str())) {
      while (dirent* e = ::readdir(d)) {
        std::string n = e->d_name;
        if (n != "." && n != "..") names.push_back(n);
      }
      ::closedir(d);
    }
    return names;
  }

 private:
  // Depth-first removal. lstat means a symbolic link is unlinked itself and never followed. Each
  // folder is set to 0700 first, so one a test left read-only can still be listed and emptied.
  // Failures are ignored.
  static void RemoveTree(const std::string& p) {
    if (p.empty()) return;
    struct stat st {};
    if (::lstat(p.c_str(), &st) != 0) return;
    if (S_ISDIR(st.st_mode)) {
      ::chmod(p.c_str(), 0700);
      if (DIR* d = ::opendir(p.c_str())) {
        while (dirent* e = ::readdir(d)) {
          std::string n = e->d_name;
          if (n != "." && n != "..") RemoveTree((p.back() == '/' ? p : p + "/") + n);
        }
        ::closedir(d);
      }
      ::rmdir(p.c_str());
    } else {
      ::unlink(p.c_str());
    }
  }
  std::string path_;
};

}  // namespace verdalo::testing
