/*
 * Prints the programs held in a field-unit program file. RunProgramShow reads the whole file,
 * settles the model from --model or from the line count, loads the file into an empty session that
 * carries that model, and prints ProgramLines. AddProgramShowCommand registers the command under
 * `program` and binds its options.
 */
#include "cli/CmdProgramShow.h"

#include <CLI/CLI.hpp>
#include <memory>

#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "model/Session.h"
#include "programs/ProgramRecords.h"

namespace verdalo::cli {

namespace {

// The model a program file was saved from, told by its length: the classic
// layout (weekly programs, model 20), the extended one (dated programs,
// model 70) or the generic table (model 72). -1 when none fits.
int ModelByLength(std::size_t lines) {
  // Only these three exact line counts are recognised: a 323-line file gives 70, and a 324-line
  // one gives -1.
  switch (lines) {
    case 266:
      return 20;
    case 323:
      return 70;
    case 482:
      return 72;
    default:
      return -1;
  }
}

}  // namespace

int RunProgramShow(const ProgramShowOptions& o, std::ostream& out, std::ostream& err) {
  std::string text;
  // An unreadable file exits with 2, the same status as a file that does not fit.
  if (const std::string error = ReadWholeFile(o.file, &text); !error.empty()) {
    err << "verdalo: " << o.file << ": " << error << "\n";
    return kExitUsage;
  }
  const std::size_t lines = SplitLines(text).size();
  // A given --model skips the length check, so a file of any length is handed to the loader for
  // that model.
  const int model = o.model ? *o.model : ModelByLength(lines);
  if (model < 0) {
    err << "verdalo: " << o.file << " is not a field-unit program file (" << lines
        << " lines; a program file has 266, 323 or 482)\n";
    return kExitUsage;
  }
  TSession unit;
  // The empty session gets the chosen model in its image before the file is loaded into it.
  unit.Image.Set(522, model);
  const FileResult r = LoadSluPrograms(o.file, unit);
  if (!r.ok) {
    err << "verdalo: " << o.file << ": " << r.message;
    // "(for model N)" is added only when the model came from --model.
    if (o.model) err << " (for model " << model << ")";
    err << "\n";
    return kExitUsage;
  }
  for (const std::string& line : programs::ProgramLines(unit.Image, model)) out << line << "\n";
  return kExitOk;
}

void AddProgramShowCommand(CLI::App& program, CommandContext& context) {
  CLI::App* cmd = program.add_subcommand("show", "print a program file's programs, one a line");
  auto o = std::make_shared<ProgramShowOptions>();
  cmd->add_option("FILE", o->file, "the program file (.pgm)")->required();
  // A code outside 0..255 is refused while parsing.
  cmd->add_option_function<int>(
         "--model", [o](const int& v) { o->model = v; },
         "the model code of the unit the file was saved from, when its length does not tell "
         "(26 for a key table, 63 or 69 for dated programs, 52 or 58 for 12-byte programs)")
      ->type_name("CODE")
      ->check(CLI::Range(0, 255));
  SetHelpLayout(*cmd, "Usage: verdalo program show [--model CODE] FILE",
                "Prints one program a line: number, on/off, output, the days (or the date,\n"
                "or the validity dates), the start times, the stop time and volume.\n"
                "The file's length tells its table: 266 lines weekly programs (model 20),\n"
                "323 dated programs (model 70), 482 generic programs (model 72).\n"
                "\n"
                "Exit status: 0, or 2 when the file cannot be read or does not fit.");
  cmd->callback([o, &context] {
    context.Run<ProgramShowOptions>(*o, [&context](const ProgramShowOptions& run) {
      return RunProgramShow(run, context.out, context.err);
    });
  });
}

}  // namespace verdalo::cli
