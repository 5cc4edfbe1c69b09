/*
 * Runs the history command: connects, routes port data into the sequencer, and picks one of three
 * downloads by the model's history kind. The kinds are the event ring, the generation-5 week index
 * with its day blocks, and a fixed active or irrigation area. The frames read become export text,
 * which goes to the output file or to out. Every pass shares `ended`, which the finished event
 * sets, and waits for it for up to four hours; a pass that failed after reading part of its frames
 * gets one Resume. Missing frames are collected as gaps, which turn into exit status 3 after the
 * export has been written.
 */
#include "cli/CmdHistory.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <ctime>
#include <iostream>
#include <memory>
#include <optional>

#include "cli/CliApp.h"
#include "cli/CliLink.h"
#include "history/HistoryDownload.h"
#include "history/HistoryG5.h"
#include "history/HistoryLog.h"

namespace verdalo::cli {

using namespace verdalo::history;

namespace {

// The local wall-clock time; it supplies the decode clock's year and month and the XML export's
// stamp.
Stamp Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return Stamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

int RunHistoryCommand(const HistoryCommand& c, const std::string& exeDir, std::ostream& out,
                      std::ostream& err, bool progressToErr) {
  CliLink link(c.link, err);
  if (const int status = link.Open(exeDir); status != kExitOk) return status;
  if (!link.Connect()) {
    err << link.FailureText() << "\n";
    return kExitFailed;
  }
  link.ReleaseManager();
  TSecuencia& seq = link.Sequencer();
  // From here on, replies and reply timeouts drive the sequencer that the download uses.
  link.Route([&](const Bytes& d) { seq.DataReceived(d); }, [&] { seq.ReplyTimedOut(); });
  const TSession& session = link.Session();
  const int model = session.ModelCode();
  const HistoryKind kind = HistoryKindOf(model);

  // Set only by the download's finished event, and reset by run before each pass.
  bool ended = false;
  HistoryDownload::Events events;
  if (progressToErr)
    events.progress = [&](const DownloadProgress& p) { err << "\r" << ProgressText(p) << "   "; };
  events.finished = [&] { ended = true; };
  HistoryDownload dl(seq, "fHistorico", events);
  // Returns false when the pass could not start or did not finish within four hours; otherwise it
  // returns true whatever the pass's stage.
  auto run = [&](const std::function<bool()>& start) {
    ended = false;
    if (!start()) return false;
    link.RunUntil([&] { return ended; }, std::chrono::hours(4));
    if (progressToErr) err << "\n";
    return ended;
  };
  // One pass and, for the frames it left, one Resume.
  auto download = [&](const std::function<bool()>& start) {
    // A Resume runs only after a Failed pass that planned frames and got at least one. Its result
    // is not checked; callers judge the download by Book() afterwards.
    if (!run(start)) return false;
    if (dl.GetStage() == HistoryDownload::Stage::Failed && dl.Book().Total() > 0 &&
        dl.Book().Done() > 0)
      run([&] { return dl.Resume(); });
    return true;
  };

  std::string content;
  std::vector<std::string> gaps;
  std::string failure;
  const Stamp now = Now();
  if (kind == HistoryKind::Ring) {
    // A ring download that plans no frames counts as a failure, as does one that never ends. An
    // empty failure text is reported as "no reply".
    if (!download([&] { return dl.StartRing(c.share, c.frameSize); }) || dl.Book().Total() == 0) {
      err << "verdalo: history: " << (dl.FailureText().empty() ? "no reply" : dl.FailureText())
          << "\n";
      link.Close();
      return kExitFailed;
    }
    gaps = dl.Book().Gaps();
    // The decoder takes its clock from the current year and month.
    const Unpacked u = Unpack(dl.Book().Segments(), DecodeClock{now.year, now.month});
    // Only the low byte of each of the two image values is kept.
    const UnitIdentity unit{session.Image.At(592) & 0xFF, session.Image.At(593) & 0xFF};
    // Any format other than csv or xml gives the text export.
    if (c.format == "csv")
      content = ExportCsv(u.events);
    else if (c.format == "xml")
      content = ExportXml(u.events, unit, now, gaps);
    else
      content = ExportText(u.events);
    if (progressToErr) err << u.events.size() << " events found\n";
  } else if (kind == HistoryKind::Week) {
    // Every day read depends on the week index, so an incomplete index stops the command.
    if (!download([&] { return dl.StartFixed(1402, kG5IndexAddress, kG5IndexSize, 1); }) ||
        !dl.Book().Complete()) {
      err << "verdalo: history: the week index could not be read\n";
      link.Close();
      return kExitFailed;
    }
    const auto week = DecodeWeekIndex(dl.Book().Joined());
    // Days with no index entry are skipped. A day whose block is incomplete or does not decode is
    // listed as a gap, numbered from 1. The generation-5 output is this CSV whatever --format
    // asked for.
    for (int d = 0; d < 7; ++d) {
      if (!week[d]) continue;
      download([&] {
        return dl.StartFixed(1403, kG5AreaAddress + d * kG5DayBytes, kG5DayReadSize, kG5DayReads);
      });
      const auto block = dl.Book().Complete() ? DecodeDayBlock(dl.Book().Joined()) : std::nullopt;
      if (!block) {
        gaps.push_back("day " + std::to_string(d + 1));
        continue;
      }
      content += G5DayCsv(ShortDateText(*week[d]), *block);
    }
  } else {
    const bool active = kind == HistoryKind::Active;
    const int size = active ? kActiveReadSize : kIrrigationReadSize;
    // The number of reads is cut down to the requested share of the full area.
    const int reads = PlannedReads(c.share, active ? kActiveReads : kIrrigationReads);
    if (!download(
            [&] { return dl.StartFixed(active ? 1407 : 1404, kG5AreaAddress, size, reads); }) ||
        dl.Book().Done() == 0) {
      err << "verdalo: history: " << (dl.FailureText().empty() ? "no reply" : dl.FailureText())
          << "\n";
      link.Close();
      return kExitFailed;
    }
    gaps = dl.Book().Gaps();
    // Records of missing frames are left out; the others keep their place
    // numbers in the area.
    const int perFrame = size / 8;
    std::vector<ActiveRecord> activeRecords;
    std::vector<IrrigationRecord> irrigation;
    for (int i = 0; i < dl.Book().Total(); ++i) {
      const auto& data = dl.Book().FrameData(i);
      if (!data) continue;
      for (int r = 0; r < perFrame; ++r) {
        const std::uint8_t* rec = data->data() + 8 * r;
        if (active)
          activeRecords.push_back(DecodeActive(rec, i * perFrame + r + 1));
        else
          irrigation.push_back(DecodeIrrigation(rec, i * perFrame + r + 1));
      }
    }
    content = active ? ActiveCsv(activeRecords) : IrrigationCsv(irrigation);
  }
  // The link is closed before anything is written, so a failed save leaves no open port.
  link.Close();

  if (c.output.empty()) {
    out << content;
  } else if (const std::string e = SaveExport(c.output, content); !e.empty()) {
    err << "verdalo: history: Unable to save file: " << e << "\n";
    return kExitFailed;
  }
  if (!gaps.empty()) {
    err << "verdalo: history: incomplete, missing:\n";
    for (const auto& g : gaps) err << "  " << g << "\n";
    // The export is already written when gaps are reported, so exit status 3 still means there is
    // a usable file or output.
    return kExitIncomplete;
  }
  return kExitOk;
}

namespace {

const char* const kUsage =
    "Usage: verdalo history --port DEV [OPTIONS] [--share PERCENT] [--format txt|csv|xml] "
    "[--output FILE]";
const char* const kFooter =
    "Connects, downloads the unit's history log and writes its events as text,\n"
    "CSV or XML to FILE (through a temporary file and a rename) or to standard\n"
    "output. Generation-5 units (models 34, 48, 52, 58, 63, 69, 70, 72) keep a\n"
    "fixed history area instead of the event log; theirs is written as CSV.\n"
    "--format takes the export's format (txt, csv, xml) or the line's character\n"
    "format (8N1 and the like); both may be given.\n"
    "A frame the unit does not answer is asked for again; when it still fails\n"
    "the rest is read and the missing frames are listed.\n"
    "Progress goes to standard error when it is a terminal.\n"
    "\n"
    "Exit status 0 when the whole share was read and written; 1 on failure;\n"
    "3 when the export was written but frames are missing (listed on standard\n"
    "error); 2 on a bad command line.";

// Export names; every other --format value is treated as a character format.
bool IsExportFormat(const std::string& v) { return v == "txt" || v == "csv" || v == "xml"; }

// "5", "5%": one of the shares the window offers.
std::optional<int> ParseShare(std::string text) {
  // One trailing '%' is dropped, and then one to three digits are required. "5%" gives 5 and
  // "1000" is rejected for its length. The value must also be a position that SharePosition
  // accepts.
  if (!text.empty() && text.back() == '%') text.pop_back();
  if (text.empty() || text.size() > 3) return std::nullopt;
  int pct = 0;
  for (char ch : text) {
    if (ch < '0' || ch > '9') return std::nullopt;
    pct = pct * 10 + (ch - '0');
  }
  if (SharePosition(pct) < 0) return std::nullopt;
  return pct;
}

}  // namespace

void AddHistoryCommand(CLI::App& app, CommandContext& context) {
  CLI::App* cmd = app.add_subcommand("history", "download a unit's history log and export it");
  auto c = std::make_shared<HistoryCommand>();
  AddLinkOptions(*cmd, c->link);
  // --format names the export (txt, csv, xml) as well as the line's
  // character format of the link options.
  cmd->remove_option(cmd->get_option("--format"));
  // The link's --format is replaced by one that accepts repeated values. Each value sets either
  // the export or the character format, so "--format csv --format 7E1" sets both, and a later
  // value of the same kind wins. The validator rejects anything else before the function runs.
  cmd->add_option_function<std::vector<std::string>>(
         "--format",
         [c](const std::vector<std::string>& values) {
           for (const std::string& v : values) {
             if (IsExportFormat(v))
               c->format = v;
             else
               c->link.format = ParseCharFormat(v);
           }
         },
         "the export: txt (default), csv or xml; or the line's character format, as in 8N1")
      ->type_name("FORMAT")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll)
      ->check(CLI::Validator(
          [](std::string& v) {
            return IsExportFormat(v) || ParseCharFormat(v)
                       ? std::string()
                       : "wants txt, csv, xml or a character format as in 8N1, not " + v;
          },
          ""));
  // Bad shares are rejected by the validator first, so the fallback of 100 only covers what the
  // validator already accepted.
  cmd->add_option_function<std::string>(
         "--share", [c](const std::string& v) { c->share = ParseShare(v).value_or(100); },
         "the part of the log read, newest first: 100 (default), 75, 50, 30, 20, 10, 5, 2 or 1 "
         "percent")
      ->type_name("PERCENT")
      ->check(CLI::Validator(
          [](std::string& v) {
            return ParseShare(v) ? std::string()
                                 : "takes 100, 75, 50, 30, 20, 10, 5, 2 or 1, not " + v;
          },
          ""));
  cmd->add_option("--output,-o", c->output, "write the export to FILE")->type_name("FILE");
  SetHelpLayout(*cmd, kUsage, kFooter);
  cmd->callback([c, &context] {
    // Progress goes to err only when err is std::cerr and standard error is a terminal.
    const bool progress = &context.err == &std::cerr && ::isatty(STDERR_FILENO) == 1;
    context.Run<HistoryCommand>(*c, [&context, progress](const HistoryCommand& command) {
      return RunHistoryCommand(command, context.exeDir, context.out, context.err, progress);
    });
  });
}

}  // namespace verdalo::cli
