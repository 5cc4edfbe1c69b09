/*
 * Connects to a unit and either saves its profile or program table to a file, or merges a file
 * into what was read and sends it. AddProfileCommands registers the `profile` and `program`
 * commands, and AddAction binds each save, apply or load action to a shared ProfileCommand that
 * RunProfileCommand receives once parsing is done. RunProfileCommand opens and connects a CliLink,
 * then either writes the session to FILE or merges FILE, reports the pending changes and drives a
 * TSendRun until it ends, stalls or times out. SendView carries the run's texts: status and backup
 * lines go to out, half-written warnings to err. Exit 1 means a refusal before writing; exit 3
 * means a failure after writing began, or a read-back mismatch.
 */
#include "cli/CmdProfile.h"

#include <CLI/CLI.hpp>
#include <chrono>

#include "cli/CliApp.h"
#include "cli/CliConnect.h"
#include "cli/CliLink.h"
#include "cli/CmdProfileShow.h"
#include "cli/CmdProgramShow.h"
#include "formats/ProfileFiles.h"
#include "workflows/SendCore.h"

namespace verdalo::cli {
namespace {

// The send window's texts, one a line as they change. Each line goes out at
// once, also when the output is a pipe, so that a log follows the send.
class SendView : public ISendView {
 public:
  // Both streams are held by reference, so they must outlive the view and the send run that
  // reports through it.
  SendView(std::ostream& out, std::ostream& err) : FOut(out), FErr(err) {}
  // FLabel takes every text, empty ones too, so after the run it holds the last one. A line is
  // printed only when it is non-empty and differs from the text before it, so a repeated status
  // prints once, while the same text after an empty one prints again. std::endl flushes each line.
  void ShowText(const std::string& text) override {
    FLabel = text;
    if (!text.empty() && text != FLast) FOut << text << std::endl;
    FLast = text;
  }
  void ShowBackup(const std::string& text) override { FOut << text << std::endl; }
  void ShowHalfWritten(const std::string& text) override { FErr << text << std::endl; }
  // Read after the run: when the send ends with an outcome other than Completed or BackupFailed,
  // this last status is the error printed.
  std::string FLabel;

 private:
  std::ostream& FOut;
  std::ostream& FErr;
  std::string FLast;
};

// Shared by the command and its actions, so every help screen shows the same usage and footer.
const char* const kProfileUsage =
    "Usage: verdalo profile save  --port DEV [--hub] [OPTIONS] FILE\n"
    "       verdalo profile apply --port DEV [--hub] [OPTIONS] FILE\n"
    "       verdalo profile show [--model CODE] FILE\n"
    "       verdalo profile diff [--model CODE] A B";
const char* const kProfileFooter =
    "save   connects and writes the unit's profile to exactly FILE.\n"
    "apply  connects, merges FILE into the setup read (the same checks as the\n"
    "       suite's Merge Profile), sends it with the unit's SEND list and\n"
    "       compares what the unit reads back with what was sent. Before\n"
    "       anything is written, the setup read is backed up as a profile\n"
    "       under the Backups folder of the user's data folder.\n"
    "\n"
    "       A file that changes no byte of the unit sends nothing (--force\n"
    "       sends it anyway); --dry-run says what would change and writes\n"
    "       nothing.\n"
    "\n"
    "Exit status 0 when the file was written, the send completed and the\n"
    "read-back matched, or nothing needed sending; 1 when the unit failed or\n"
    "the file or the send was refused before anything was written (the unit\n"
    "is then untouched); 2 on a bad command line; 3 when the send failed after\n"
    "writing began (the unit may be half-written: apply the backup profile).\n"
    "show and diff name a profile's settings: see 'verdalo profile show --help'.";
const char* const kProgramUsage =
    "Usage: verdalo program save --port DEV [--hub] [OPTIONS] FILE\n"
    "       verdalo program load --port DEV [--hub] [OPTIONS] FILE\n"
    "       verdalo program show [--model CODE] FILE";
const char* const kProgramFooter =
    "As 'verdalo profile', for program files: save writes the unit's program\n"
    "table (a hub's polling table) to exactly FILE; load copies FILE into the\n"
    "setup read and sends it, with a backup first and the read-back checked.\n"
    "--force and --dry-run and the exit statuses are those of 'verdalo profile'.\n"
    "show prints a field unit's program file, one program a line.";

// One action (save, apply, load) of `profile` or `program`.
void AddAction(CLI::App& command, CommandContext& context, bool programs, bool save,
               const char* name, const char* help, const char* usage, const char* footer) {
  // The options write into c, a shared_ptr the callback also holds, so the parsed values outlive
  // this function.
  CLI::App* cmd = command.add_subcommand(name, help);
  auto c = std::make_shared<ProfileCommand>();
  c->programs = programs;
  c->save = save;
  AddLinkOptions(*cmd, c->link);
  cmd->add_option("FILE", c->file, "the profile or program file")->required();
  // --force and --dry-run are only registered for apply and load.
  if (!save) {
    cmd->add_flag("--force", c->force, "send even when the file changes no byte of the unit");
    cmd->add_flag("--dry-run", c->dryRun, "say what would change and write nothing");
  }
  SetHelpLayout(*cmd, usage, footer);
  // Runs after parsing, when c holds the command line's values; the run gets the context's
  // executable folder and streams.
  cmd->callback([c, &context] {
    context.Run<ProfileCommand>(*c, [&context](const ProfileCommand& run) {
      return RunProfileCommand(run, context.exeDir, context.out, context.err);
    });
  });
}

}  // namespace

void AddProfileCommands(CLI::App& app, CommandContext& context) {
  CLI::App* profile =
      app.add_subcommand("profile",
                         "save a unit's profile, apply one to a unit, or show and compare "
                         "profiles' settings (save|apply|show|diff)");
  // require_subcommand(1) asks for exactly one action, so a bare `verdalo profile` is a
  // command-line error.
  profile->require_subcommand(1);
  RefuseUnknownCommands(*profile);
  SetHelpLayout(*profile, kProfileUsage, kProfileFooter);
  AddAction(*profile, context, false, true, "save", "write the unit's profile to FILE",
            kProfileUsage, kProfileFooter);
  AddAction(*profile, context, false, false, "apply", "send FILE's profile to the unit",
            kProfileUsage, kProfileFooter);
  // show and diff work from files alone and never open a port.
  AddProfileShowCommands(*profile, context);

  CLI::App* program =
      app.add_subcommand("program",
                         "save a unit's programs, load them into a unit, or show a program "
                         "file (save|load|show)");
  program->require_subcommand(1);
  RefuseUnknownCommands(*program);
  SetHelpLayout(*program, kProgramUsage, kProgramFooter);
  AddAction(*program, context, true, true, "save", "write the unit's programs to FILE",
            kProgramUsage, kProgramFooter);
  AddAction(*program, context, true, false, "load", "send FILE's programs to the unit",
            kProgramUsage, kProgramFooter);
  AddProgramShowCommand(*program, context);
}

// Every exit after Open closes or unhooks nothing it did not set up; a nonzero status from Open is
// returned unchanged.
int RunProfileCommand(const ProfileCommand& c, const std::string& exeDir, std::ostream& out,
                      std::ostream& err, const std::function<void(TSendRun&)>& tune) {
  const ConnectOptions& o = c.link;
  CliLink link(o, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  // Connect and read the unit, as `verdalo connect` does.
  if (!link.Connect()) {
    err << link.FailureText() << "\n";
    return kExitFailed;
  }
  link.ReleaseManager();
  TSession& session = link.Session();
  TConnectionImages images;
  // Taken from the session before the merge below, then handed to the send run.
  images.Take(session);

  // Save ends here: the link is closed before the result is reported, and an empty error text
  // means the file was written.
  if (c.save) {
    const std::string error = c.programs ? WriteProgramsTo(c.file, session, o.hub)
                                         : WriteProfileTo(c.file, session, o.hub);
    link.Close();
    if (!error.empty()) {
      err << error << "\n";
      return kExitFailed;
    }
    out << kSaveCompleted << " " << c.file << "\n";
    return kExitOk;
  }

  // Every check of the file before the first image entry changes.
  FileResult merged;
  // Four loaders, chosen by program file or profile and by --hub; any of them refusing the file
  // returns 1 before the send run exists.
  if (c.programs)
    merged = o.hub ? LoadHcuPrograms(c.file, session) : LoadSluPrograms(c.file, session);
  else
    merged = o.hub ? MergeHcuProfile(c.file, session) : MergeSluProfile(c.file, session);
  if (!merged.ok) {
    err << merged.message << "\n";
    return kExitFailed;
  }
  // The merge message goes to out on success; a warning about changes the SEND list will not carry
  // goes to err but does not stop the command.
  out << merged.message << std::endl;
  if (const std::string unsent = UnsentChangesText(merged.changed, session, o.hub); !unsent.empty())
    err << unsent << std::endl;

  SendView sendView(out, err);
  CliShell& shell = link.Shell();
  // The sender is local to this function, so every return after the routing below first unhooks
  // its port handlers.
  TSendRun sender(o.hub ? TSendRun::Kind::Hub : TSendRun::Kind::Slu, link.Sequencer(), session,
                  &images, sendView);
  link.Route([&sender](const Bytes& data) { sender.PortData(data); },
             [&sender] { sender.PortTimeout(); });
  shell.FActive = sender.WindowName();
  // A pause asked for on the command line holds for the hub's send as well.
  if (o.stepDelayMs) sender.SetHubStepDelay(*o.stepDelayMs);
  // tune runs after the step delay is set, so a test's adjustment wins over --step-delay.
  if (tune) tune(sender);
  // The pending-changes report is printed for every path that follows: dry run, nothing to send,
  // or a real send.
  out << sender.PendingChangesReport() << std::endl;
  // Dry run lists each span that would change and returns 0 without ever calling Start.
  if (c.dryRun) {
    for (const ImageSpan& span : sender.PendingChangeSpans())
      out << "Would change the " << DescribeSpan(span) << "\n";
    out << "Dry run: nothing was sent." << std::endl;
    link.Route(nullptr, nullptr);
    link.Close();
    return kExitOk;
  }
  // With no pending change and no --force the run is never started and the exit is 0.
  if (sender.PendingChanges() == 0 && !c.force) {
    // Nothing to write: the unit is not cleared or restarted for nothing.
    out << "Nothing was sent (--force sends anyway)." << std::endl;
    link.Route(nullptr, nullptr);
    link.Close();
    return kExitOk;
  }
  sender.Start();
  // The wait budget, in milliseconds, is 25 per-step times plus 10 s, and a hub adds 25 step
  // delays plus 10 s more. With PerStepMs 200 a field unit gets 25*200 + 10000 = 15000 ms; a hub
  // with a 500 ms step delay gets 5000 + (12500 + 10000) + 10000 = 37500 ms.
  const long long hubWaits =
      o.hub ? 25LL * o.stepDelayMs.value_or(TSendRun::kHubStepDelay) + 10000 : 0;
  const bool ended =
      link.RunUntil([&] { return !sender.Running() || shell.FStalled; },
                    std::chrono::milliseconds(25 * link.PerStepMs() + hubWaits + 10000));
  // No port event may reach the run once it is gone.
  link.Route(nullptr, nullptr);
  // Past the first write a failure may leave the unit half-written.
  const int failed = sender.WritingBegan() ? kExitHalfWritten : kExitFailed;
  // status becomes 0 only in the last branch; a mismatch turns it to 3, and every other branch
  // keeps failed (1, or 3 once writing began).
  int status = failed;
  // A stall prints the shell's status text, a timeout the shared timeout text. The half-written
  // warning is added only when writing began and the run is still going.
  if (!ended || shell.FStalled) {
    err << (shell.FStalled ? shell.FStatus : std::string(workflows::kTimeoutText)) << "\n";
    if (failed == kExitHalfWritten && sender.Running()) err << sender.HalfWrittenText() << "\n";
  } else if (sender.Outcome() != SendOutcome::Completed) {
    // BackupFailed is reported as nothing sent, because the backup comes before any write.
    if (sender.Outcome() == SendOutcome::BackupFailed)
      err << "Nothing was sent: the backup could not be written.\n";
    else
      err << sendView.FLabel << "\n";
  } else if (!sender.Mismatches().empty()) {
    // The send completed, but the unit reads back differently from what was sent, so the exit is 3
    // and the backup's path is printed when one was written.
    err << sender.MismatchText() << "\n";
    if (!sender.BackupPath().empty())
      err << "The setup before the send is saved in " << sender.BackupPath() << "\n";
    status = kExitHalfWritten;
  } else {
    status = kExitOk;
  }
  // Flushed so every error line is out before the exit status is returned.
  err.flush();
  return status;
}

}  // namespace verdalo::cli
