#pragma once
// `verdalo program show FILE`: a field unit's program file, one program a
// line in the program list's terms (number, enabled, output, days or dates,
// starts, time and volume).
#include <optional>
#include <ostream>
#include <string>

#include "cli/CliApp.h"

namespace verdalo::cli {

struct ProgramShowOptions {
  std::string file;
  std::optional<int> model;  // --model CODE: the unit the file was saved from
};

// Adds `show` to the `program` command.
void AddProgramShowCommand(CLI::App& program, CommandContext& context);

// 0, or 2 when the file cannot be read or does not fit the model.
int RunProgramShow(const ProgramShowOptions& options, std::ostream& out, std::ostream& err);

}  // namespace verdalo::cli
