/*
 * Prints a profile's settings by name and compares two profiles of one model. RunProfileShow first
 * tries the files as hub profiles through RunHubProfileShow and falls back to field-unit profiles
 * when that returns -1. Each field-unit profile goes through Load, which reads it, settles its
 * model from --model or ProfileModel and checks that the model saves this layout; ContextOf turns
 * the profile's counts into the SettingsContext that SluSettings needs. show prints each setting
 * known in the image; diff prints ChangedSettings and returns 1 when any differ.
 */
#include "cli/CmdProfileShow.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <memory>

#include "editors/HubSettings.h"
#include "model/Descriptors.h"
#include "model/SluSettings.h"

namespace verdalo::cli {
namespace {

// rfind from position 0 can only match at the start, so this is a prefix test.
bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// The unit a profile describes: its model and counts; the channel step and
// the firmware version are not in a profile.
SettingsContext ContextOf(const SluProfileContents& p, int model) {
  // Context fields not set here keep SettingsContext's defaults.
  SettingsContext c;
  c.Model = model;
  c.DigitalInputs = p.Unit.Slu.DigitalInputs;
  c.Totalizers = p.Unit.Slu.Totalizers;
  c.Outputs = p.Unit.Slu.Outputs;
  c.AnalogInputs = p.Unit.Slu.AnalogInputs;
  return c;
}

// Yields the article with the word, for "X is a classic profile" and "X is an extended profile".
std::string FormatName(SluLayout layout) {
  return layout == SluLayout::Classic ? "a classic" : "an extended";
}

// Reads a profile and settles its model; "" or the error.
std::string Load(const std::string& path, const std::optional<int>& given,
                 SluProfileContents* profile, int* model) {
  // A read error is returned as it is and leaves *model untouched.
  std::string error = ReadSluProfile(path, profile);
  if (!error.empty()) return error;
  *model = given ? *given : ProfileModel(*profile);
  if (*model < 0)
    return "cannot tell the model of " + path + " from its first line \"" +
           profile->Unit.Slu.ProductName + "\"; give it with --model CODE";
  // A profile whose layout differs from the one its model saves is refused, for example a
  // classic-layout file given a model whose layout is extended.
  if (SluLayoutFor(*model) != profile->Layout)
    return path + " is " + FormatName(profile->Layout) + " profile, but model " +
           std::to_string(*model) + " (" + ModelName(*model) + ") saves " +
           (SluLayoutFor(*model) == SluLayout::Classic ? "classic" : "extended") + " profiles";
  return {};
}

}  // namespace

// The layout picks which prefixes are tried, in order, and the first match gives the code. For a
// classic profile, "SLUG6CMPG4_" and "VRG5N" are tested before IsClassicProductName; a classic
// name containing "e-Seep" gives 27, any other classic name 20.
int ProfileModel(const SluProfileContents& p) {
  const std::string& name = p.Unit.Slu.ProductName;
  if (p.Layout == SluLayout::Extended) {
    if (StartsWith(name, "SLUG6CMPACT_")) return 69;
    if (StartsWith(name, "SLUG6ACT_")) return 70;
    if (StartsWith(name, "SLUG5ACTIVE_")) return 63;
    return -1;
  }
  if (StartsWith(name, "SLUG6CMPG4_")) return 71;
  if (StartsWith(name, "VRG5N")) return 34;
  if (IsClassicProductName(name)) return name.find("e-Seep") != std::string::npos ? 27 : 20;
  return -1;
}

// The context comes from the session itself, and settings unknown in its image are skipped rather
// than printed empty.
void PrintSettings(const TSession& unit, std::ostream& out) {
  const auto settings = SluSettings(SettingsContext::From(unit));
  for (const Setting& s : settings) {
    if (s.Known(unit.Image)) out << s.Label() << ": " << s.Text(unit.Image) << "\n";
  }
}

void AddProfileShowCommands(CLI::App& profile, CommandContext& context) {
  const char* const usage =
      "Usage: verdalo profile show [--model CODE] FILE\n"
      "       verdalo profile diff [--model CODE] A B";
  const char* const footer =
      "show  prints every setting a field-unit profile holds, one\n"
      "      'Page / Caption: value' a line, as the configuration editor shows it.\n"
      "diff  prints the settings two profiles of the same model set differently,\n"
      "      'Caption: a -> b' a line; a byte no setting names shows as\n"
      "      'Address N'. Profiles of different models are refused.\n"
      "\n"
      "The model is told by the profile's format and first line; --model CODE\n"
      "gives it when the first line does not tell (model 72, say).\n"
      "Frequencies are shown to the nearest 100 Hz: a profile does not hold the\n"
      "unit's channel step.\n"
      "\n"
      "Exit status: show 0, diff 0 when equal and 1 when they differ; 2 on error.";
  // One loop body builds both subcommands; diff only changes the positional count, the help line
  // and the options' diff flag.
  for (const bool diff : {false, true}) {
    CLI::App* cmd = profile.add_subcommand(
        diff ? "diff" : "show", diff ? "the settings two profiles of one model set differently"
                                     : "print a profile's settings by name");
    auto o = std::make_shared<ProfileShowOptions>();
    o->diff = diff;
    // A value outside 0..255 is refused while parsing, before any file is read.
    cmd->add_option_function<int>(
           "--model", [o](const int& v) { o->model = v; },
           "the profiles' model code, when their first line does not tell it")
        ->type_name("CODE")
        ->check(CLI::Range(0, 255));
    // expected(2) makes diff take exactly two files and show exactly one.
    if (diff)
      cmd->add_option("PROFILES", o->files, "the two profiles, A and B")->required()->expected(2);
    else
      cmd->add_option("FILE", o->files, "the profile")->required()->expected(1);
    SetHelpLayout(*cmd, usage, footer);
    cmd->callback([o, &context] {
      context.Run<ProfileShowOptions>(*o, [&context](const ProfileShowOptions& run) {
        return RunProfileShow(run, context.out, context.err);
      });
    });
  }
}

namespace {

// Hub profiles: named by the hub editor's settings. The model comes from the
// first line or --model. Returns -1 when the files are no hub profiles.
int RunHubProfileShow(const ProfileShowOptions& o, std::ostream& out, std::ostream& err) {
  // The first file that does not read as a hub profile returns -1, even after others were read, so
  // a hub profile paired with a field-unit profile goes to the field-unit path.
  std::vector<TSession> hubs;
  for (const std::string& path : o.files) {
    TSession s;
    if (!ReadHcuProfile(path, &s).empty()) return -1;
    // --model overwrites each file's model entry; a negative entry after that means the model is
    // unknown, and the result is exit 2.
    if (o.model) s.Image.SetHub(10, *o.model);
    if (s.Image.Hub(10) < 0) {
      err << "verdalo: cannot tell the hub model of " << path << " from its first line \""
          << s.Hcu.ModelName << "\"; give it with --model CODE\n";
      return kExitUsage;
    }
    hubs.push_back(std::move(s));
  }
  // The first file's model chooses the settings for both files.
  const int model = hubs[0].Image.Hub(10);
  const auto settings = editors::HubSettings(model);
  if (!o.diff) {
    for (const Setting& s : settings)
      if (s.Known(hubs[0].Image)) out << s.Label() << ": " << s.Text(hubs[0].Image) << "\n";
    return kExitOk;
  }
  // Hub models that differ are refused with 2, not reported as a difference.
  if (hubs[1].Image.Hub(10) != model) {
    err << "verdalo: " << o.files[0] << " and " << o.files[1]
        << " are profiles of different hub models: profile diff compares profiles of one model\n";
    return kExitUsage;
  }
  UnitImage a = hubs[0].Image, b = hubs[1].Image;
  a.SetHub(10, -1);
  b.SetHub(10, -1);
  // Changes are looked for in the hub configuration spans; the result is 1 when any are found.
  const auto changes = ChangedSettings(settings, a, b, editors::HubConfigurationSpans());
  for (const SettingChange& change : changes) out << change.Text() << "\n";
  return changes.empty() ? kExitOk : kExitFailed;
}

}  // namespace

int RunProfileShow(const ProfileShowOptions& o, std::ostream& out, std::ostream& err) {
  // Any result from the hub path, 0, 1 or 2, is final; only -1 falls through.
  if (const int hub = RunHubProfileShow(o, out, err); hub >= 0) return hub;
  if (!o.diff) {
    SluProfileContents p;
    int model = -1;
    // show reads only the first file.
    const std::string error = Load(o.files[0], o.model, &p, &model);
    if (!error.empty()) {
      err << "verdalo: " << error << "\n";
      return kExitUsage;
    }
    for (const Setting& s : SluSettings(ContextOf(p, model)))
      if (s.Known(p.Unit.Image)) out << s.Label() << ": " << s.Text(p.Unit.Image) << "\n";
    return kExitOk;
  }

  SluProfileContents a, b;
  int ma = -1, mb = -1;
  // Both profiles load in turn, and the first error ends the command with 2.
  for (auto [path, profile, model] :
       {std::tuple{o.files[0], &a, &ma}, std::tuple{o.files[1], &b, &mb}}) {
    const std::string error = Load(path, o.model, profile, model);
    if (!error.empty()) {
      err << "verdalo: " << error << "\n";
      return kExitUsage;
    }
  }
  // Profiles of two models are refused even when their layouts match.
  if (ma != mb) {
    err << "verdalo: " << o.files[0] << " is a profile of model " << ma << " (" << ModelName(ma)
        << "), " << o.files[1] << " of model " << mb << " (" << ModelName(mb)
        << "): profile diff compares profiles of one model\n";
    return kExitUsage;
  }
  // Rows that either profile has are compared.
  SettingsContext c = ContextOf(a, ma);
  const SettingsContext cb = ContextOf(b, mb);
  // Counts are maxed so that rows present in only one profile are still compared; with 4 outputs
  // in A and 6 in B the context has 6.
  c.DigitalInputs = std::max(c.DigitalInputs, cb.DigitalInputs);
  c.Totalizers = std::max(c.Totalizers, cb.Totalizers);
  c.Outputs = std::max(c.Outputs, cb.Outputs);
  c.AnalogInputs = std::max(c.AnalogInputs, cb.AnalogInputs);
  // A's spans bound the comparison; B's spans are not consulted.
  const auto changes = ChangedSettings(SluSettings(c), a.Unit.Image, b.Unit.Image, a.Spans);
  for (const SettingChange& change : changes) out << change.Text() << "\n";
  return changes.empty() ? kExitOk : kExitFailed;
}

}  // namespace verdalo::cli
