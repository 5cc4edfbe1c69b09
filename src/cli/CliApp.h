#pragma once
// The `verdalo` program: its commands on one CLI::App.
//
// Each command is added by one function, AddXxxCommand(app, context), which
// defines its subcommand and options (the link options through
// AddLinkOptions) into a plain options struct and, once the command line has
// parsed, hands that struct to the command's run function through
// CommandContext::Run. To add a command, write its options struct, its run
// function taking that struct, and its Add function, and call the Add
// function from MakeApp.
#include <any>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace verdalo::cli {

// Exit statuses.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFailed = 1;  // the unit, the device or a file failed
inline constexpr int kExitUsage = 2;   // the command line was refused

struct CommandContext {
  CommandContext(std::string exe, std::ostream& o, std::ostream& e)
      : exeDir(std::move(exe)), out(o), err(e) {}

  std::string exeDir;  // the program's folder, with a trailing '/'
  std::ostream& out;
  std::ostream& err;
  int status = kExitOk;  // of the command that ran

  // Parse only: the chosen command keeps a copy of its options in parsed
  // (tests look at what a command line means without running it).
  bool parseOnly = false;
  std::any parsed;

  // Called by a command's callback: runs it, or keeps its options.
  template <class Options>
  void Run(const Options& options, const std::function<int(const Options&)>& run) {
    if (parseOnly)
      parsed = options;
    else
      status = run(options);
  }
};

// Help with "Usage: ..." first; usage replaces CLI11's generated usage line
// when not empty.
void SetHelpLayout(CLI::App& cmd, const std::string& usage, const std::string& footer = {});

// For a command made of subcommands: a word that names none of them is
// refused as an unknown command (rather than as a missing one).
void RefuseUnknownCommands(CLI::App& cmd);

void AddPortsCommand(CLI::App& app, CommandContext& context);
void AddConnectCommand(CLI::App& app, CommandContext& context);
void AddProfileCommands(CLI::App& app, CommandContext& context);  // profile and program

// Commands kept in libraries of their own (they need more than the core
// libraries, e.g. Qt SerialPort) are registered by the program before it
// parses; MakeApp adds them after the built-in ones.
using CommandAdder = void (*)(CLI::App& app, CommandContext& context);
void RegisterCommand(CommandAdder adder);

// The whole program's command line.
std::unique_ptr<CLI::App> MakeApp(CommandContext& context);

// Parses args (without the program name) and runs the command. Help and
// --version go to out with status 0; a refused command line gets CLI11's
// message on err and status 2.
int Run(CLI::App& app, CommandContext& context, const std::vector<std::string>& args);

// The whole program.
int Main(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
         std::ostream& err);

// Parses without running: the chosen command's options (a ConnectOptions,
// a ProfileCommand, ...) or, when refused, the empty any and CLI11's message
// in *error.
std::any ParseOnly(const std::vector<std::string>& args, std::string* error);

}  // namespace verdalo::cli
