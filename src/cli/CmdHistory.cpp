#include "cli/CmdHistory.h"

#include <unistd.h>

#include <ctime>
#include <set>

#include "cli/CliConnect.h"
#include "cli/CliLink.h"
#include "history/HistoryDownload.h"
#include "history/HistoryG5.h"
#include "history/HistoryLog.h"

namespace verdalo::cli {

using namespace verdalo::history;

namespace {

bool IsHelpArg(const std::string& a) { return a == "--help" || a == "-h"; }

Stamp Now() {
  const std::time_t t = std::time(nullptr);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return Stamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

}  // namespace

HistoryCommand ParseHistoryCommand(const std::vector<std::string>& args) {
  HistoryCommand c;
  static const std::set<std::string> kWithValue = {
      "--port", "--baud", "--format", "--timeout", "--remote", "--settings", "--step-delay"};
  std::vector<std::string> link = {"connect"};
  for (std::size_t i = 1; i < args.size(); ++i) {
    std::string a = args[i];
    if (IsHelpArg(a)) {
      c.help = true;
      return c;
    }
    std::string value;
    bool hasValue = false;
    if (const auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
      value = a.substr(eq + 1);
      a = a.substr(0, eq);
      hasValue = true;
    }
    auto take = [&]() -> bool {
      if (hasValue) return true;
      if (i + 1 >= args.size()) {
        c.error = "history: " + a + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if (a == "--share") {
      if (!take()) return c;
      std::string digits = value;
      if (!digits.empty() && digits.back() == '%') digits.pop_back();
      int pct = -1;
      try {
        std::size_t used = 0;
        pct = std::stoi(digits, &used);
        if (used != digits.size()) pct = -1;
      } catch (...) {
      }
      if (SharePosition(pct) < 0) {
        c.error = "history: --share takes 100, 75, 50, 30, 20, 10, 5, 2 or 1";
        return c;
      }
      c.share = pct;
    } else if (a == "--format" &&
               (hasValue ? (value == "txt" || value == "csv" || value == "xml")
                         : (i + 1 < args.size() && (args[i + 1] == "txt" || args[i + 1] == "csv" ||
                                                    args[i + 1] == "xml")))) {
      take();
      c.format = value;
    } else if (a == "--output" || a == "-o") {
      if (!take()) return c;
      c.output = value;
    } else if (a.rfind("--", 0) == 0) {
      // A link option (the character format is "--format 8N1").
      link.push_back(hasValue ? a + "=" + value : a);
      if (!hasValue && kWithValue.count(a) && i + 1 < args.size()) link.push_back(args[++i]);
    } else {
      c.error = "history: unexpected argument \"" + a + "\"";
      return c;
    }
  }
  ParsedCommandLine parsed = ParseCommandLine(link);
  if (!parsed.error.empty()) {
    std::string e = parsed.error;
    if (e.rfind("connect:", 0) == 0) e = "history:" + e.substr(8);
    c.error = e;
    return c;
  }
  c.link = parsed.connect;
  return c;
}

std::string HistoryUsageText() {
  return "Usage: verdalo history --port DEV [OPTIONS] [--share PERCENT] [--format txt|csv|xml]\n"
         "                      [--output FILE]\n"
         "\n"
         "Connects, downloads the unit's history log and writes its events as text,\n"
         "CSV or XML to FILE (through a temporary file and a rename) or to standard\n"
         "output. Generation-5 units (models 34, 48, 52, 58, 63, 69, 70, 72) keep a\n"
         "fixed history area instead of the event log; theirs is written as CSV.\n"
         "--share   the part of the log read, newest first: 100 (default), 75, 50,\n"
         "          30, 20, 10, 5, 2 or 1 percent.\n"
         "A frame the unit does not answer is asked for again; when it still fails\n"
         "the rest is read and the missing frames are listed.\n"
         "Progress goes to standard error when it is a terminal.\n"
         "\n"
         "Exit status 0 when the whole share was read and written; 1 on failure;\n"
         "3 when the export was written but frames are missing (listed on standard\n"
         "error); 2 on a bad command line.\n"
         "The link options are those of 'verdalo connect --help'.\n";
}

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
  link.Route([&](const Bytes& d) { seq.DataReceived(d); }, [&] { seq.ReplyTimedOut(); });
  const TSession& session = link.Session();
  const int model = session.ModelCode();
  const HistoryKind kind = HistoryKindOf(model);

  bool ended = false;
  HistoryDownload::Events events;
  if (progressToErr)
    events.progress = [&](const DownloadProgress& p) { err << "\r" << ProgressText(p) << "   "; };
  events.finished = [&] { ended = true; };
  HistoryDownload dl(seq, "fHistorico", events);
  auto run = [&](const std::function<bool()>& start) {
    ended = false;
    if (!start()) return false;
    link.RunUntil([&] { return ended; }, std::chrono::hours(4));
    if (progressToErr) err << "\n";
    return ended;
  };
  // One pass and, for the frames it left, one Resume.
  auto download = [&](const std::function<bool()>& start) {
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
    if (!download([&] { return dl.StartRing(c.share, c.frameSize); }) || dl.Book().Total() == 0) {
      err << "verdalo: history: " << (dl.FailureText().empty() ? "no reply" : dl.FailureText())
          << "\n";
      link.Close();
      return kExitFailed;
    }
    gaps = dl.Book().Gaps();
    const Unpacked u = Unpack(dl.Book().Segments(), DecodeClock{now.year, now.month});
    const UnitIdentity unit{session.Image.At(592) & 0xFF, session.Image.At(593) & 0xFF};
    if (c.format == "csv")
      content = ExportCsv(u.events);
    else if (c.format == "xml")
      content = ExportXml(u.events, unit, now, gaps);
    else
      content = ExportText(u.events);
    if (progressToErr) err << u.events.size() << " events found\n";
  } else if (kind == HistoryKind::Week) {
    if (!download([&] { return dl.StartFixed(1402, kG5IndexAddress, kG5IndexSize, 1); }) ||
        !dl.Book().Complete()) {
      err << "verdalo: history: the week index could not be read\n";
      link.Close();
      return kExitFailed;
    }
    const auto week = DecodeWeekIndex(dl.Book().Joined());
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
      content += G5DayCsv(week[d]->DateText(), *block);
    }
  } else {
    const bool active = kind == HistoryKind::Active;
    const int size = active ? kActiveReadSize : kIrrigationReadSize;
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
    return kExitIncomplete;
  }
  return kExitOk;
}

int HistoryMain(const std::vector<std::string>& args, const std::string& exeDir, std::ostream& out,
                std::ostream& err) {
  const HistoryCommand c = ParseHistoryCommand(args);
  if (c.help) {
    out << HistoryUsageText();
    return kExitOk;
  }
  if (!c.error.empty()) {
    err << "verdalo: " << c.error << "\n";
    err << "Run 'verdalo history --help' for its options.\n";
    return kExitUsage;
  }
  return RunHistoryCommand(c, exeDir, out, err, ::isatty(STDERR_FILENO) == 1);
}

}  // namespace verdalo::cli
