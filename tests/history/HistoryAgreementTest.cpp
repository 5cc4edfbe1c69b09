// The history windows and `verdalo history` export the same events from a
// simulated unit of each history kind, over a line that drops and spoils
// replies. The window is driven through its buttons; where it offers
// "Resume", the unit also goes silent half-way through the window's download.
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QFileDialog>
#include <QRegularExpression>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "cli/CliApp.h"
#include "cli/CmdHistory.h"
#include "history/uHistorico.h"
#include "history/uHistoricoG5.h"
#include "history/uHistoricoG5ACTIVE.h"
#include "history/uHistoricoG5Esp.h"
#include "link/PortClient.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "sim/UnitSimulator.h"
#include "transport/QtDispatcher.h"
#include "transport/UComPort.h"

namespace verdalo {
namespace {

namespace fs = std::filesystem;
using Stage = history::HistoryDownload::Stage;

QApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct QuietShell : IShellHost {
  void ShowStatus(const std::string&) override {}
  void ShowConnection(const std::string&) override {}
};

bool WaitFor(const std::function<bool()>& done, int ms = 60000) {
  return QTest::qWaitFor(done, ms);
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The window's line to the unit, as the main window routes it.
struct WindowLine {
  explicit WindowLine(sim::UnitSimulator& unit)
      : port(
            "history", [this](TComPort&, const Bytes& d) { client->PortData(d); },
            [this](TComPort&, const Bytes&) { client->PortTimeout(); }, loop),
        com(port),
        seq(com, loop, shell),
        catalogue(session) {
    port.SetSettings(unit.SlavePath() + " 9600 8 N 1 40");
    com.FStepDelay = 1;
    seq.SetCatalogue(&catalogue);
    session.StationAddress = unit.StationAddress();
    for (int a : {512, 513, 514, 515, 516, 517, 518, 519, 522, 592, 593})
      session.Image.Set(a, unit.Peek(static_cast<std::uint32_t>(a)));
  }
  ~WindowLine() {
    port.Close();
    window.reset();
  }
  QtDispatcher loop;
  QuietShell shell;
  IPortClient* client = nullptr;
  TComPort port;
  TComunic com;
  TSession session;
  TSecuencia seq;
  TStepCatalogue catalogue;
  std::unique_ptr<QWidget> window;
};

// Presses the window's export button and saves through its dialog.
void ExportThrough(QWidget& window, QPushButton* button, const fs::path& file) {
  button->click();
  QFileDialog* dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] { return (dialog = window.findChild<QFileDialog*>()) != nullptr; }));
  dialog->selectFile(QString::fromStdString(file.string()));
  static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  QApplication::processEvents();
}

// Runs a download started by `start` to its end. With `silentHalfWay` the
// unit stops answering after a few frames: the window marks the gap and
// offers Resume, which completes the download once the unit answers again.
// Frames lost to the faulty line are resumed as well.
void DownloadWithResume(sim::UnitSimulator& unit, history::HistoryDownload& dl, QPushButton* start,
                        QPushButton* resume, QLabel* status, bool silentHalfWay) {
  auto ended = [&] { return dl.GetStage() == Stage::Done || dl.GetStage() == Stage::Failed; };
  start->click();
  if (silentHalfWay) {
    ASSERT_TRUE(WaitFor([&] { return dl.Book().Done() >= 4 || ended(); }));
    unit.SetSilent(true);
    ASSERT_TRUE(WaitFor(ended));
    EXPECT_EQ(dl.GetStage(), Stage::Failed);
    EXPECT_FALSE(dl.Book().Gaps().empty());
    EXPECT_TRUE(status->text().contains("missing, Resume reads them"))
        << status->text().toStdString();
    EXPECT_TRUE(resume->isEnabled());
    unit.SetSilent(false);
  }
  for (int i = 0; i < 5 && dl.GetStage() != Stage::Done; ++i) {
    ASSERT_TRUE(WaitFor(ended));
    if (dl.GetStage() == Stage::Done) break;
    ASSERT_TRUE(resume->isEnabled());
    resume->click();
    ASSERT_TRUE(WaitFor(ended));
  }
  ASSERT_EQ(dl.GetStage(), Stage::Done) << dl.FailureText();
  EXPECT_FALSE(resume->isEnabled());
}

// The window of the unit's history kind: download, then export to `file`.
void WindowExport(sim::UnitSimulator& unit, int model, int sliderPosition, bool silentHalfWay,
                  const fs::path& file) {
  WindowLine line(unit);
  switch (history::HistoryKindOf(model)) {
    case history::HistoryKind::Ring: {
      auto* w = new TfHistorico(line.seq, line.session, sliderPosition, 64);
      line.window.reset(w);
      line.client = w;
      DownloadWithResume(unit, w->Download(), w->Button1, w->btnResume, w->Label1, silentHalfWay);
      EXPECT_FALSE(w->Memo1->toPlainText().contains("[missing frame"));
      ExportThrough(*w, w->Button4, file);  // XML
      break;
    }
    case history::HistoryKind::Week: {
      auto* w = new TFHistoricoG5(line.seq, line.session);
      line.window.reset(w);
      line.client = w;
      w->ReadIndex();
      ASSERT_TRUE(WaitFor([&] { return w->Button1->isEnabled(); }));
      ExportThrough(*w, w->Button1, file);  // reads every day first
      break;
    }
    case history::HistoryKind::Irrigation: {
      auto* w = new TFHistoricoG5Esp(line.seq, line.session);
      line.window.reset(w);
      line.client = w;
      w->JvxSlider1->setValue(sliderPosition);
      DownloadWithResume(unit, w->Download(), w->Button1, w->btnResume, w->Label1, silentHalfWay);
      ExportThrough(*w, w->Button2, file);
      break;
    }
    case history::HistoryKind::Active: {
      auto* w = new TFHistoricoG5ACTIVE(line.seq, line.session);
      line.window.reset(w);
      line.client = w;
      w->JvxSlider1->setValue(sliderPosition);
      DownloadWithResume(unit, w->Download(), w->Button1, w->btnResume, w->Label1, silentHalfWay);
      ExportThrough(*w, w->Button2, file);
      break;
    }
  }
}

// The export's own date-time (XML root line) is not part of the records.
std::string Records(std::string text) {
  static const QRegularExpression stamp(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)");
  return QString::fromStdString(text).replace(stamp, "STAMP").toStdString();
}

TEST(HistoryWindowAndCommand, ExportTheSameEventsOverAFaultyLine) {
  App();
  struct Kind {
    int model;
    int sliderPosition;  // the window's log share
    const char* share;   // the same share for the command
    const char* format;
    bool silentHalfWay;
    int minLines;  // export lines expected at least
  };
  const Kind kinds[] = {
      {20, 0, "100", "xml", true, 300},  // event ring, full log
      {34, 0, "100", "csv", false, 24},  // week of hourly records
      {52, 3, "30", "csv", true, 20},    // irrigation records
      {63, 4, "20", "csv", true, 20},    // typed event records
  };
  const fs::path dir =
      fs::path(::testing::TempDir()) / ("history_agree_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  cli::RegisterCommand(&cli::AddHistoryCommand);
  for (const Kind& k : kinds) {
    SCOPED_TRACE("model " + std::to_string(k.model));
    sim::UnitSimulator unit(k.model);
    unit.SetLateDelay(60);
    ASSERT_TRUE(unit.Start());
    sim::FaultRates rates;
    rates.drop = 0.03;
    rates.corrupt = 0.03;
    unit.SetFaultRates(rates, 11);
    // Whatever the draw, the window's first frames meet a drop and a
    // corruption.
    unit.FailExchange(2, sim::FaultKind::Drop);
    unit.FailExchange(4, sim::FaultKind::Corrupt);

    const fs::path fromWindow = dir / ("window_" + std::to_string(k.model) + "." + k.format);
    WindowExport(unit, k.model, k.sliderPosition, k.silentHalfWay, fromWindow);
    if (HasFatalFailure()) return;

    const fs::path fromCommand = dir / ("command_" + std::to_string(k.model) + "." + k.format);
    std::ostringstream out, err;
    const int status = cli::Main({"history", "--port", unit.SlavePath(), "--share", k.share,
                                  "--format", k.format, "--output", fromCommand.string()},
                                 dir.string(), out, err);
    ASSERT_EQ(status, cli::kExitOk) << err.str();

    const std::string window = Read(fromWindow), command = Read(fromCommand);
    EXPECT_GE(std::count(window.begin(), window.end(), '\n'), k.minLines);
    EXPECT_EQ(Records(window), Records(command));
  }
  fs::remove_all(dir);
}

}  // namespace
}  // namespace verdalo
