/*
 * Builds the `verdalo` command line on one CLI::App. Each Add function defines a subcommand whose
 * options CLI11 fills into a struct held by a shared_ptr, and the subcommand's callback passes
 * that struct to CommandContext::Run, which either runs the command or keeps the options. MakeApp
 * adds the built-in commands, then any registered through RegisterCommand, then the monitor
 * command. Run and ParseOnly both hand CLI11 the arguments reversed, as its vector overload of
 * parse expects, and read the outcome back from the context.
 */
#include "cli/CliApp.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <sstream>

#include "cli/CliConnect.h"
#include "cli/CliMonitor.h"
#include "cli/CmdFirmware.h"
#include "cli/CmdProfile.h"
#include "version/VersionInfo.h"

namespace verdalo::cli {
namespace {

// CLI11's help, with the usage line first and, when given, written by hand
// (a command with actions reads better as "save|apply ... FILE").
class HelpFormatter : public CLI::Formatter {
 public:
  explicit HelpFormatter(std::string usage) : FUsage(std::move(usage)) {}
  std::string make_help(const CLI::App* app, std::string name,
                        CLI::AppFormatMode mode) const override {
    // When this command is printed inside another command's help, CLI11's expanded form is kept
    // unchanged.
    if (mode == CLI::AppFormatMode::Sub) return make_expanded(app);
    std::ostringstream out;
    // The usage line comes before the description here, and every later section follows in CLI11's
    // own order.
    out << make_usage(app, name);
    const std::string description = make_description(app);
    if (!description.empty()) out << "\n" << description;
    out << make_positionals(app) << make_groups(app, mode) << make_subcommands(app, mode);
    const std::string footer = make_footer(app);
    if (!footer.empty()) out << "\n" << footer;
    return out.str();
  }
  std::string make_usage(const CLI::App* app, std::string name) const override {
    // An empty usage falls back to the generated line; the added newline separates a hand-written
    // line from the description that follows.
    return FUsage.empty() ? CLI::Formatter::make_usage(app, name) : FUsage + "\n";
  }

 private:
  std::string FUsage;
};

}  // namespace

void SetHelpLayout(CLI::App& cmd, const std::string& usage, const std::string& footer) {
  // Each command gets its own formatter, so each keeps its own usage text.
  cmd.formatter(std::make_shared<HelpFormatter>(usage));
  if (!footer.empty()) cmd.footer(footer);
}

void RefuseUnknownCommands(CLI::App& cmd) {
  // Any leftover word that names no subcommand lands in this positional and is refused here, so
  // the message reads "unknown command" rather than reporting a missing one. The empty group keeps
  // it out of the help.
  cmd.add_option_function<std::string>(
         "COMMAND",
         [](const std::string& word) {
           throw CLI::ValidationError("unknown command \"" + word + "\"");
         })
      ->group("");
}

void AddPortsCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd = app.add_subcommand("ports", "list the serial devices of this machine");
  // Shared, because the callback runs after this function returns and reads what CLI11 wrote into
  // the struct during parsing.
  auto options = std::make_shared<PortsOptions>();
  AddJsonOption(*cmd, options->json);
  SetHelpLayout(*cmd, "",
                "Lists the serial devices: /dev/ttyUSB*, /dev/ttyACM* and /dev/ttyS* (a\n"
                "ttyS device only when the kernel found a UART behind it, with its port\n"
                "number), each with its USB adapter's description, vendor:product and\n"
                "serial number, the stable /dev/serial/by-id/ names that lead to it, and\n"
                "what keeps this user from opening it (with the fix).");
  // The context is captured by reference, so it must outlive the app.
  cmd->callback([options, &context] {
    context.Run<PortsOptions>(
        *options, [&context](const PortsOptions& o) { return RunPorts(o, context.out); });
  });
}

void AddConnectCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd = app.add_subcommand("connect", "connect to a unit, read it and print its summary");
  auto options = std::make_shared<ConnectOptions>();
  AddLinkOptions(*cmd, *options);
  AddJsonOption(*cmd, options->json);
  // disable_flag_override refuses forms such as --config=false, and --config cannot be combined
  // with --hub or --json.
  cmd->add_flag("--config", options->config,
                "after the summary, print the unit's settings, one 'Page / Caption: value' a "
                "line (field units)")
      ->disable_flag_override()
      ->excludes(cmd->get_option("--hub"))
      ->excludes(cmd->get_option("--json"));
  SetHelpLayout(*cmd, "Usage: verdalo connect --port DEV [OPTIONS]",
                "Connects to the unit on DEV, reads it as the suite's Connection Manager\n"
                "does and prints its summary, one field a line, then 'Status: ...'\n"
                "(with --json: one object, described in the docs' cli.md).\n"
                "Options not given come from the settings file.\n"
                "Exit status 0 when the summary was shown, 1 when the connection failed,\n"
                "2 on a bad command line.");
  cmd->callback([options, &context] {
    context.Run<ConnectOptions>(*options, [&context](const ConnectOptions& o) {
      return RunConnect(o, context.exeDir, context.out, context.err);
    });
  });
}

namespace {
std::vector<CommandAdder>& RegisteredCommands() {
  // A function-local static exists before any registration from another translation unit can reach
  // it.
  static std::vector<CommandAdder> adders;
  return adders;
}
}  // namespace

void RegisterCommand(CommandAdder adder) {
  auto& adders = RegisteredCommands();
  // Registering the same adder twice adds its command only once.
  if (std::find(adders.begin(), adders.end(), adder) == adders.end()) adders.push_back(adder);
}

std::unique_ptr<CLI::App> MakeApp(CommandContext& context) {
  auto app = std::make_unique<CLI::App>(
      "Talks to Verdalo field units (SLU) and hubs (HCU) over a serial line.", "verdalo");
  SetHelpLayout(*app, "Usage: verdalo COMMAND [OPTIONS]",
                "Run 'verdalo COMMAND --help' for the options of a command.");
  app->set_version_flag("--version", VersionText("verdalo"),
                        "print the version and the git revision");
  // Exactly one subcommand must be given.
  app->require_subcommand(1);
  RefuseUnknownCommands(*app);
  // Help is printed only on a real run. a is the app itself, which stays alive for as long as this
  // callback can be called.
  app->add_subcommand("help", "show this help")->callback([&context, a = app.get()] {
    if (!context.parseOnly) context.out << a->help();
  });
  AddPortsCommand(*app, context);
  AddConnectCommand(*app, context);
  AddProfileCommands(*app, context);
  AddFirmwareCommand(*app, context);
  for (CommandAdder add : RegisteredCommands()) add(*app, context);
  AddMonitorCommand(*app, context);
  return app;
}

int Run(CLI::App& app, CommandContext& context, const std::vector<std::string>& args) {
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app.parse(reversed);
  } catch (const CLI::ParseError& e) {
    // CLI11 sends help and --version to out with code 0 and refusals to err. Every nonzero code
    // becomes kExitUsage.
    const int code = app.exit(e, context.out, context.err);
    return code == 0 ? kExitOk : kExitUsage;
  }
  // The status set by the callback of the command that ran; help leaves it at kExitOk.
  return context.status;
}

int Main(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
         std::ostream& err) {
  // Declared before the app, so the context is destroyed after it and the callbacks never outlive
  // their context.
  CommandContext context(exeDir, out, err);
  auto app = MakeApp(context);
  return Run(*app, context, args);
}

std::any ParseOnly(const std::vector<std::string>& args, std::string* error) {
  std::ostringstream out, err;
  // Output goes into local streams that are discarded, and no folder is needed because nothing
  // runs.
  CommandContext context("", out, err);
  context.parseOnly = true;
  auto app = MakeApp(context);
  std::vector<std::string> reversed(args.rbegin(), args.rend());
  try {
    app->parse(reversed);
  } catch (const CLI::ParseError& e) {
    if (error) *error = e.what();
    return {};
  }
  // Empty when the chosen command never reaches Run, as help does.
  return context.parsed;
}

}  // namespace verdalo::cli
