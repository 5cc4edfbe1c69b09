// TfHistorico offscreen against a simulated unit: the download fills the
// viewer and the grids, and the exports equal those of the core.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "history/uHistorico.h"
#include "history/uHistoricoG5.h"
#include "history/uHistoricoG5ACTIVE.h"
#include "history/uHistoricoG5Esp.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

// One QApplication serves every test in the process. It is created on the first call and never
// deleted, and argc and argv are static because QApplication needs them to stay valid for its
// whole life.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Shell host that discards status and connection text, since these tests only inspect the window.
struct QuietShell : IShellHost {
  void ShowStatus(const std::string&) override {}
  void ShowConnection(const std::string&) override {}
};

TEST(HistoricoWindow, DownloadsViewsAndExports) {
  App();
  sim::UnitSimulator unit(20);
  ASSERT_TRUE(unit.Start());
  LoopDispatcher loop;
  QuietShell shell;
  TfHistorico* window = nullptr;
  // The callbacks capture window by reference, so they reach the window assigned further down; no
  // data can arrive before StartDownload sends the first request.
  TComPort port(
      "history", [&](TComPort&, const Bytes& d) { window->PortData(d); },
      [&](TComPort&, const Bytes&) { window->PortTimeout(); }, loop);
  port.SetSettings(unit.SlavePath() + " 9600 8 N 1 40");
  TComunic com(port);
  // A one-step delay keeps the simulated exchange quick.
  com.FStepDelay = 1;
  TSession session;
  session.StationAddress = unit.StationAddress();
  session.Image.Set(592, 5);
  session.Image.Set(593, 1);
  TSecuencia seq(com, loop, shell);
  TStepCatalogue catalogue(session);
  seq.SetCatalogue(&catalogue);
  int stored = -1;
  // The callback records the value the window reports when it closes; the slider test at the end
  // reads it back.
  window = new TfHistorico(seq, session, 0, 64, [&](int p) { stored = p; });
  EXPECT_EQ(window->Label2->text(), "Full History Log");
  EXPECT_EQ(window->Label3->text(), "0");
  // Widgets are looked up by object name, so renaming one in the window breaks this check.
  for (const char* name : {"JvSGEvContadores", "JvSGAlarmasSC", "JvxSlider1"})
    EXPECT_NE(window->findChild<QWidget*>(name), nullptr) << name;

  window->StartDownload();
  // The loop runs port reads and timers until the download reaches Done, or gives up after 30
  // seconds.
  ASSERT_TRUE(loop.RunUntil(
      [&] { return window->Download().GetStage() == history::HistoryDownload::Stage::Done; }, 30s));
  const auto& events = window->Events();
  ASSERT_GT(events.size(), 50u);
  EXPECT_TRUE(window->Label1->text().endsWith("events found"));
  // The first event shown is number 1; the label text contains a literal carriage return.
  EXPECT_EQ(window->Label3->text(), "Viewing Event : \r   1 of " + QString::number(events.size()));
  // Moving newer from event 1 wraps round to the last event.
  window->NewerEvent();  // from the newest to the oldest
  EXPECT_TRUE(window->Label3->text().startsWith("Viewing Event : \r   " +
                                                QString::number(events.size()) + " of"));
  // Moving older from the last event wraps back to event 1.
  window->OlderEvent();
  EXPECT_TRUE(window->Label3->text().startsWith("Viewing Event : \r   1 of"));
  int alarms = 0;
  // Alarms are the events of type 1, and the alarm grid holds one row per alarm.
  for (const auto& e : events) alarms += e.type == 1;
  EXPECT_EQ(window->JvSGAlarmasSC->rowCount(), alarms);
  EXPECT_EQ(window->JvSGEvContadores->columnCount(), 2 + 12);

  const std::string path = ::testing::TempDir() + "/historico_window.csv";
  // ExportTo returns an empty string on success, otherwise error text.
  EXPECT_EQ(window->ExportTo(TfHistorico::Format::Csv, path), "");
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  // The window's CSV must match the core exporter byte for byte.
  EXPECT_EQ(ss.str(), history::ExportCsv(events));
  std::remove(path.c_str());

  // Closing the window reports the slider position through the callback given at construction.
  window->JvxSlider1->setValue(3);
  window->close();
  EXPECT_EQ(stored, 3);
  port.Close();
}

TEST(HistoricoWindow, ActiveRecordsListAndDetail) {
  App();
  sim::UnitSimulator unit(72);
  ASSERT_TRUE(unit.Start());
  LoopDispatcher loop;
  QuietShell shell;
  TFHistoricoG5ACTIVE* window = nullptr;
  TComPort port(
      "history", [&](TComPort&, const Bytes& d) { window->PortData(d); },
      [&](TComPort&, const Bytes&) { window->PortTimeout(); }, loop);
  port.SetSettings(unit.SlavePath() + " 9600 8 N 1 40");
  TComunic com(port);
  com.FStepDelay = 1;
  TSession session;
  session.StationAddress = unit.StationAddress();
  session.Image.Set(522, 72);
  TSecuencia seq(com, loop, shell);
  TStepCatalogue catalogue(session);
  seq.SetCatalogue(&catalogue);
  window = new TFHistoricoG5ACTIVE(seq, session);
  // The slider share fixes the read count, and 13 reads of 7 records give the 91 records expected
  // below.
  window->JvxSlider1->setValue(5);  // 10 %: 13 reads of 7 records
  window->StartDownload();
  ASSERT_TRUE(loop.RunUntil(
      [&] { return window->Download().GetStage() == history::HistoryDownload::Stage::Done; }, 30s));
  EXPECT_EQ(window->Records().size(), 91u);
  ASSERT_GT(window->ListBox1->count(), 0);
  // List entries begin with a four-digit record number, and the memo shows the selected record's
  // detail.
  EXPECT_EQ(window->ListBox1->item(0)->text().left(4), "0001");
  EXPECT_TRUE(window->Memo1->toPlainText().startsWith("Registry number"));
  // Older selects the next record, whose number 0002 then appears in the memo.
  window->Older();
  EXPECT_TRUE(window->Memo1->toPlainText().contains("0002"));
  EXPECT_EQ(window->ExportTo(::testing::TempDir() + "/active.csv"), "");
  std::remove((::testing::TempDir() + "/active.csv").c_str());
  window->close();
  port.Close();
}

TEST(HistoricoWindow, IrrigationRecordsOfAUnitThatStopsAnswering) {
  App();
  sim::UnitSimulator unit(58);
  ASSERT_TRUE(unit.Start());
  LoopDispatcher loop;
  QuietShell shell;
  TFHistoricoG5Esp* window = nullptr;
  TComPort port(
      "history", [&](TComPort&, const Bytes& d) { window->PortData(d); },
      [&](TComPort&, const Bytes&) { window->PortTimeout(); }, loop);
  port.SetSettings(unit.SlavePath() + " 9600 8 N 1 40");
  TComunic com(port);
  com.FStepDelay = 1;
  TSession session;
  session.StationAddress = unit.StationAddress();
  TSecuencia seq(com, loop, shell);
  TStepCatalogue catalogue(session);
  seq.SetCatalogue(&catalogue);
  window = new TFHistoricoG5Esp(seq, session);
  window->JvxSlider1->setValue(6);  // 5 %: 3 reads
  // Silenced before the download starts, so every frame goes unanswered until the sequencer gives
  // up.
  unit.SetSilent(true);
  window->StartDownload();
  // Waits for the stage to leave Frames, which covers both Done and Failed.
  ASSERT_TRUE(loop.RunUntil(
      [&] { return window->Download().GetStage() != history::HistoryDownload::Stage::Frames; },
      30s));
  // Not answered: shown as missing, never as zero records.
  EXPECT_TRUE(window->Memo1->toPlainText().endsWith(QString::fromUtf8("\u2014")));
  // Resume is enabled while frames are missing.
  EXPECT_TRUE(window->btnResume->isEnabled());
  unit.SetSilent(false);
  // Resume reads the missing frames again, now that the unit answers.
  window->btnResume->click();
  ASSERT_TRUE(loop.RunUntil(
      [&] { return window->Download().GetStage() == history::HistoryDownload::Stage::Done; }, 30s));
  // After Resume, the memo shows real records rather than the missing mark.
  EXPECT_TRUE(window->Memo1->toPlainText().startsWith("Irrigation : 1\n"));
  window->close();
  port.Close();
}

TEST(HistoricoWindow, WeekIndexAndADay) {
  App();
  sim::UnitSimulator unit(48);
  ASSERT_TRUE(unit.Start());
  LoopDispatcher loop;
  QuietShell shell;
  TFHistoricoG5* window = nullptr;
  TComPort port(
      "history", [&](TComPort&, const Bytes& d) { window->PortData(d); },
      [&](TComPort&, const Bytes&) { window->PortTimeout(); }, loop);
  port.SetSettings(unit.SlavePath() + " 9600 8 N 1 40");
  TComunic com(port);
  com.FStepDelay = 1;
  TSession session;
  session.StationAddress = unit.StationAddress();
  TSecuencia seq(com, loop, shell);
  TStepCatalogue catalogue(session);
  seq.SetCatalogue(&catalogue);
  window = new TFHistoricoG5(seq, session);
  // The week index is read on its own, before any day.
  window->ReadIndex();
  ASSERT_TRUE(loop.RunUntil([&] { return window->IndexRead(); }, 30s));
  // A filled index cell differs from the dashes placeholder.
  EXPECT_NE(window->StringGrid1->item(0, 1)->text(), "-----------");
  // Opening a day starts a HistoryDownload for that day's block, which is why Download() is
  // awaited.
  window->OpenDay(0);
  ASSERT_TRUE(loop.RunUntil(
      [&] { return window->Download().GetStage() == history::HistoryDownload::Stage::Done; }, 30s));
  // The opened day's cells hold values, not the missing mark.
  EXPECT_NE(window->StringGrid2->item(0, 1)->text(), QString::fromUtf8("\u2014"));
  EXPECT_TRUE(window->StringGrid2->item(0, 4)->text().startsWith("A1:"));
  std::vector<int> missing;
  const std::string path = ::testing::TempDir() + "/week.csv";
  // ExportTo still succeeds with unread days; it lists their indexes in missing rather than
  // failing.
  EXPECT_EQ(window->ExportTo(path, &missing), "");
  std::remove(path.c_str());
  EXPECT_FALSE(missing.empty());  // the days not opened yet are named
  window->close();
  port.Close();
}

}  // namespace
}  // namespace verdalo
