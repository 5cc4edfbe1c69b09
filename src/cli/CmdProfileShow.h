#pragma once
// `verdalo profile show FILE` and `verdalo profile diff A B`: a field-unit
// profile's settings by name, and the settings two profiles of one model set
// differently. `verdalo connect --config` prints a unit's settings the same
// way.
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliApp.h"
#include "formats/ProfileFiles.h"
#include "model/Session.h"

namespace verdalo::cli {

struct ProfileShowOptions {
  bool diff = false;               // diff A B, else show FILE
  std::vector<std::string> files;  // one for show, two for diff
  std::optional<int> model;        // --model CODE: the profiles' model code
};

// Adds `show` and `diff` to the `profile` command.
void AddProfileShowCommands(CLI::App& profile, CommandContext& context);

// show: 0, or 2 on error. diff: 0 when the profiles set everything alike,
// 1 when they differ, 2 on error.
int RunProfileShow(const ProfileShowOptions& options, std::ostream& out, std::ostream& err);

// The model code a profile was saved from, told by its format and the name
// on its first line; -1 when the name does not tell.
int ProfileModel(const SluProfileContents& profile);

// "Page / Caption: value", one line per setting known in the unit's image.
void PrintSettings(const TSession& unit, std::ostream& out);

}  // namespace verdalo::cli
