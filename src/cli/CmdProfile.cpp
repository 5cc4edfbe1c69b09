#include "cli/CmdProfile.h"

#include <chrono>
#include <set>

#include "cli/CliConnect.h"
#include "cli/CliLink.h"
#include "cli/CmdProfileShow.h"
#include "shell/ProfileFiles.h"
#include "workflows/SendCore.h"

namespace verdalo::cli {
namespace {

std::string Name(const ProfileCommand& c) {
  if (c.programs) return c.save ? "program save" : "program load";
  return c.save ? "profile save" : "profile apply";
}

// The send window's texts, one a line as they change.
class SendView : public ISendView {
 public:
  explicit SendView(std::ostream& out) : FOut(out) {}
  void ShowText(const std::string& text) override {
    FLabel = text;
    if (!text.empty() && text != FLast) FOut << text << "\n";
    FLast = text;
  }
  void ShowBackup(const std::string& text) override { FOut << text << "\n"; }
  std::string FLabel;

 private:
  std::ostream& FOut;
  std::string FLast;
};

bool IsHelpArg(const std::string& a) { return a == "--help" || a == "-h"; }

}  // namespace

ProfileCommand ParseProfileCommand(const std::vector<std::string>& args) {
  ProfileCommand c;
  c.programs = !args.empty() && args[0] == "program";
  const std::string what = c.programs ? "program" : "profile";
  if (args.size() < 2 || IsHelpArg(args[1])) {
    c.help = args.size() >= 2;
    if (!c.help)
      c.error = what + ": say " + (c.programs ? "save or load" : "save, apply, show or diff");
    return c;
  }
  const std::string& action = args[1];
  if (action == "save") {
    c.save = true;
  } else if (action != (c.programs ? "load" : "apply")) {
    c.error = what + ": unknown action \"" + action + "\"";
    return c;
  }
  // The link options are those of `connect`; the one argument that is not an
  // option or an option's value is the file.
  static const std::set<std::string> kWithValue = {
      "--port", "--baud", "--format", "--timeout", "--remote", "--settings", "--step-delay"};
  std::vector<std::string> link = {"connect"};
  std::vector<std::string> files;
  for (std::size_t i = 2; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (IsHelpArg(a)) {
      c.help = true;
      return c;
    }
    if (a.rfind("--", 0) == 0) {
      link.push_back(a);
      if (a.find('=') == std::string::npos && kWithValue.count(a) && i + 1 < args.size())
        link.push_back(args[++i]);
    } else {
      files.push_back(a);
    }
  }
  const std::string name = Name(c);
  ParsedCommandLine parsed = ParseCommandLine(link);
  if (!parsed.error.empty()) {
    std::string e = parsed.error;
    if (e.rfind("connect:", 0) == 0) e = name + ":" + e.substr(8);
    c.error = e;
    return c;
  }
  if (files.size() != 1) {
    c.error = name + ": give exactly one FILE";
    return c;
  }
  c.link = parsed.connect;
  c.file = files.front();
  return c;
}

std::string ProfileUsageText() {
  return "Usage: verdalo profile save  --port DEV [--hub] [OPTIONS] FILE\n"
         "       verdalo profile apply --port DEV [--hub] [OPTIONS] FILE\n"
         "       verdalo profile show [--model CODE] FILE\n"
         "       verdalo profile diff [--model CODE] A B\n"
         "\n"
         "save   connects and writes the unit's profile to exactly FILE.\n"
         "apply  connects, merges FILE into the setup read (the same checks as the\n"
         "       suite's Merge Profile), sends it with the unit's SEND list and\n"
         "       compares what the unit reads back with what was sent. Before\n"
         "       anything is written, the setup read is backed up as a profile\n"
         "       under the Backups folder of the user's data folder.\n"
         "\n"
         "Exit status 0 when the file was written, or the send completed and the\n"
         "read-back matched; 1 when the unit failed or the file was refused (the\n"
         "unit is then untouched); 2 on a bad command line.\n"
         "The link options are those of 'verdalo connect --help'.\n"
         "show and diff name a profile's settings: see 'verdalo profile show --help'.\n";
}

std::string ProgramUsageText() {
  return "Usage: verdalo program save --port DEV [--hub] [OPTIONS] FILE\n"
         "       verdalo program load --port DEV [--hub] [OPTIONS] FILE\n"
         "\n"
         "As 'verdalo profile', for program files: save writes the unit's program\n"
         "table (a hub's polling table) to exactly FILE; load copies FILE into the\n"
         "setup read and sends it, with a backup first and the read-back checked.\n"
         "The link options are those of 'verdalo connect --help'.\n";
}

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
  images.Take(session);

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
  if (c.programs)
    merged = o.hub ? LoadHcuPrograms(c.file, session) : LoadSluPrograms(c.file, session);
  else
    merged = o.hub ? MergeHcuProfile(c.file, session) : MergeSluProfile(c.file, session);
  if (!merged.ok) {
    err << merged.message << "\n";
    return kExitFailed;
  }
  out << merged.message << "\n";

  SendView sendView(out);
  CliShell& shell = link.Shell();
  TSendRun sender(o.hub ? TSendRun::Kind::Hub : TSendRun::Kind::Slu, link.Sequencer(), session,
                  &images, sendView);
  link.Route([&sender](const Bytes& data) { sender.PortData(data); },
             [&sender] { sender.PortTimeout(); });
  shell.FActive = sender.WindowName();
  // A pause asked for on the command line holds for the hub's send as well.
  if (o.stepDelayMs) sender.SetHubStepDelay(*o.stepDelayMs);
  if (tune) tune(sender);
  out << sender.PendingChangesReport() << "\n";
  sender.Start();
  const long long hubWaits =
      o.hub ? 25LL * o.stepDelayMs.value_or(TSendRun::kHubStepDelay) + 10000 : 0;
  const bool ended =
      link.RunUntil([&] { return !sender.Running() || shell.FStalled; },
                    std::chrono::milliseconds(25 * link.PerStepMs() + hubWaits + 10000));
  // No port event may reach the run once it is gone.
  link.Route(nullptr, nullptr);
  int status = kExitFailed;
  if (!ended || shell.FStalled) {
    err << (shell.FStalled ? shell.FStatus : std::string(workflows::kTimeoutText)) << "\n";
  } else if (sender.Outcome() != SendOutcome::Completed) {
    if (sender.Outcome() == SendOutcome::BackupFailed)
      err << "Nothing was sent: the backup could not be written.\n";
    else
      err << sendView.FLabel << "\n";
  } else if (!sender.Mismatches().empty()) {
    const ReadBackMismatch& m = sender.Mismatches().front();
    err << "Read-back differs from the image sent at " << sender.Mismatches().size()
        << " byte(s); first at address " << m.Address << ": sent " << m.Sent << ", read "
        << m.ReadBack << "\n";
  } else {
    status = kExitOk;
  }
  return status;
}

int ProfileMain(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
                std::ostream& err) {
  if (args.size() >= 2 && args[0] == "profile" && (args[1] == "show" || args[1] == "diff")) {
    const ProfileShowOptions o = ParseProfileShow(args);
    if (o.help) {
      out << ProfileShowUsageText();
      return kExitOk;
    }
    if (!o.error.empty()) {
      err << "verdalo: " << o.error << "\n";
      err << "Run 'verdalo profile show --help' for the options.\n";
      return kExitUsage;
    }
    return RunProfileShow(o, out, err);
  }
  const ProfileCommand c = ParseProfileCommand(args);
  const bool programs = !args.empty() && args[0] == "program";
  if (c.help) {
    out << (programs ? ProgramUsageText() : ProfileUsageText());
    return kExitOk;
  }
  if (!c.error.empty()) {
    err << "verdalo: " << c.error << "\n";
    err << "Run 'verdalo " << (programs ? "program" : "profile") << " --help' for the options.\n";
    return kExitUsage;
  }
  return RunProfileCommand(c, exeDir, out, err);
}

}  // namespace verdalo::cli
