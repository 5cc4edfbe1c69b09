#pragma once
// The symbolic link that `verdalo-unitsim --link PATH` puts beside the pty, so
// that a user can give the suite a fixed name. Only links are ever replaced
// or removed: a regular file or a folder at PATH is left alone.
#include <string>

namespace verdalo::sim {

// Makes `linkPath` a symbolic link to `target`. A symbolic link already there
// (an earlier run's) is replaced; anything else there is refused with a reason.
bool MakeTerminalLink(const std::string& linkPath, const std::string& target, std::string* error);
// Removes `linkPath` when it is still a symbolic link to `target`.
void RemoveTerminalLink(const std::string& linkPath, const std::string& target);

}  // namespace verdalo::sim
