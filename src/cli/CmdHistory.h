#pragma once
// `verdalo history`: connects as `verdalo connect` does, downloads the
// unit's history (the event ring, or the generation-5 area by model) and
// writes the export to FILE or standard output.
#include <ostream>
#include <string>
#include <vector>

#include "cli/CliOptions.h"

namespace CLI {
class App;
}

namespace verdalo::cli {

struct CommandContext;

inline constexpr int kExitIncomplete = 3;  // written, but frames are missing

struct HistoryCommand {
  ConnectOptions link;
  int share = 100;             // percent of the log: 100, 75, 50, 30, 20, 10, 5, 2, 1
  std::string format = "txt";  // txt, csv, xml (generation-5 units: csv)
  std::string output;          // empty: standard output
  int frameSize = 64;
};

// Exit 0 complete, 1 failure, 3 written but incomplete (gaps listed on err).
// `progressToErr`: progress lines on err (the program passes whether err is
// a terminal).
int RunHistoryCommand(const HistoryCommand& command, const std::string& exeDir, std::ostream& out,
                      std::ostream& err, bool progressToErr);

void AddHistoryCommand(CLI::App& app, CommandContext& context);

}  // namespace verdalo::cli
