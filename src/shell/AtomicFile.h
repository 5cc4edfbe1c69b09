#pragma once
// Whole-file reading and writing for the suite's own text files (settings,
// profiles, programs). A write goes to a temporary file in the same folder,
// is flushed to disk and then renamed over the target, so a crash or a full
// disk never leaves a half-written file where a good one was.
#include <string>
#include <string_view>
#include <vector>

namespace verdalo {

// Writes content to path. Returns "" on success, else a text for the user.
// On failure the earlier file at path, if any, is left as it was.
std::string WriteFileReplacing(const std::string& path, std::string_view content);

// Reads the whole file into *content. Returns "" on success, else a text.
std::string ReadWholeFile(const std::string& path, std::string* content);

// Splits text into lines the way a text list loads a file: each line ends at
// a line feed, a carriage return before it is dropped, and a final line
// ending does not start an extra empty line.
std::vector<std::string> SplitLines(std::string_view text, bool* usedCrLf = nullptr);

}  // namespace verdalo
