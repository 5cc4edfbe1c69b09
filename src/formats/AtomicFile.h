#pragma once
// Whole-file reading and writing for the suite's own text files (settings,
// profiles, programs). A write goes to a temporary file in the same folder,
// is flushed to disk and then renamed over the target, and the folder is
// flushed after the rename, so a crash, a power cut or a full disk leaves
// either the old file or the new one, never a half-written one.
//
// Whatever path the user gives is handled safely: a read takes only regular
// files of a bounded size (a device, a FIFO or a huge file gives an error at
// once instead of a hang or a flood of memory), and a write refuses to replace
// anything but a regular file; a symbolic link is followed and its target is
// replaced, not the link.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace verdalo {

// Far above any settings, profile or program file (the largest is a few
// kilobytes).
inline constexpr std::size_t kMaxTextFileBytes = 4 * 1024 * 1024;

// Writes content to path. Returns "" on success, else a text for the user.
// On failure the earlier file at path, if any, is left as it was and no
// temporary file is left behind.
std::string WriteFileReplacing(const std::string& path, std::string_view content);

// Reads the whole file into *content. Returns "" on success, else a text: the
// path is not a regular file, is larger than maxBytes, or holds NUL bytes
// (a binary file, not text).
std::string ReadWholeFile(const std::string& path, std::string* content,
                          std::size_t maxBytes = kMaxTextFileBytes);

// The file a write to path replaces: path itself, or the end of the chain of
// symbolic links it starts (relative links taken from their own folder).
std::string ResolveLinks(const std::string& path);

// A piece of outside text fit for a message: at most maxChars characters,
// printable ASCII as it is, every other byte as \xNN, and "..." when cut.
std::string Excerpt(std::string_view text, std::size_t maxChars = 40);

// Splits text into lines the way a text list loads a file: each line ends at
// a line feed, a carriage return before it is dropped, and a final line
// ending does not start an extra empty line.
std::vector<std::string> SplitLines(std::string_view text, bool* usedCrLf = nullptr);

}  // namespace verdalo
