// The diagnostics program's window driven by its command line against the
// simulated unit on a pseudo-terminal, offscreen; and the program itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "monitors/UrssiGraph.h"
#include "rssi_tool/ToolFiles.h"
#include "rssi_tool/ToolPort.h"
#include "rssi_tool/Unit1.h"
#include "sim/UnitSimulator.h"

using namespace verdalo;
using namespace verdalo::rssi;

namespace {

// Builds one QApplication on the first call and keeps it for the whole process. The counts and
// names are static because QApplication keeps references to argc and argv for as long as it lives.
// It is not set to quit on the last window closed, so closing a form or the graph does not ask it
// to quit while later tests still need it.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_rssi_tool";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  app->setQuitOnLastWindowClosed(false);
  return *app;
}

// Keeps only the low 16 bits as four upper-case, zero-padded hex digits. For example, 0x0C01 gives
// "0C01" and 0x12345 gives "2345".
std::string Hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v & 0xFFFF);
  return buf;
}

// A simulated field unit, a folder for the program's files, and the window.
struct ToolRun {
  sim::UnitSimulator unit{72};
  // The form reads and writes its settings and order-name files here, and they are removed with
  // the run.
  QTemporaryDir dir;
  std::unique_ptr<TForm1> form;
  // This stays -1 until the form's Finished signal stores its exit code. WaitFinished polls for a
  // value of zero or more.
  int code = -1;

  // App() runs first so the application exists before any widget is built. A failed simulator
  // start is recorded, but the run goes on.
  ToolRun() {
    App();
    std::string error;
    EXPECT_TRUE(unit.Start(&error)) << error;
  }
  // The trailing slash matters: the form gets this text as both of its folders, and FileLines adds
  // file names straight after it.
  std::string Dir() const { return dir.path().toStdString() + "/"; }
  std::string Station() const { return Hex4(unit.StationAddress()); }
  // "{P}" and "{U}" in an argument become the unit's port and address.
  std::vector<std::string> Expand(std::vector<std::string> args) const {
    // Only the first "{P}" and the first "{U}" in each argument are replaced. For example,
    // "Compare:{U}" with station 0x0C01 becomes "Compare:0C01".
    for (std::string& a : args) {
      for (const auto& [from, to] :
           {std::pair<std::string, std::string>{"{P}", unit.SlavePath()}, {"{U}", Station()}})
        if (auto at = a.find(from); at != std::string::npos) a.replace(at, from.size(), to);
    }
    return args;
  }
  void Start(const std::vector<std::string>& args) {
    form = std::make_unique<TForm1>(Expand(args), Dir(), Dir());
    // The exit code only arrives through Finished; nothing else sets it.
    QObject::connect(form.get(), &TForm1::Finished, [this](int c) { code = c; });
    form->show();
  }
  bool WaitFinished(int ms) {
    // qWaitFor keeps processing events while it polls, so the form's timers and port reads go on
    // running during the wait. It returns false if the time runs out first.
    return QTest::qWaitFor([&] { return code >= 0; }, ms);
  }
  std::vector<std::string> FileLines(const char* name) const {
    std::vector<std::string> lines;
    ReadLines(Dir() + name, &lines);
    return lines;
  }
};

// Each case gets a fresh simulator, folder and form. The keys are carried out in the order given,
// and the form ends with exit code 0 or 1 before the case's check runs.
TEST(ToolCommandLine, KeysCarriedOutInOrder) {
  struct Case {
    const char* what;
    std::vector<std::string> args;
    int code;
    std::function<void(ToolRun&)> check;
  };
  const Case cases[] = {
      {"Unidad:C01 then Bytes:4 lay out 4 rows for unit 0C01",
       {"Unidad:C01", "Bytes:4", "Close:"},
       0,
       [](ToolRun& r) {
         EXPECT_EQ(r.form->Table().Unit, "0C01");
         // Four bytes give five rows: the model and the grid both hold one row more than there are
         // bytes.
         EXPECT_EQ(r.form->Table().RowCount(), 5);
         EXPECT_EQ(r.form->StringGrid1->rowCount(), 5);
       }},
      {"read, wait, compare equal",
       {"Port:{P}", "Unidad:{U}", "Base:0050", "Bytes:2", "Read:", "Delay:300", "Compare:{U}",
        "Close:"},
       0,
       [](ToolRun& r) { EXPECT_FALSE(r.form->Label4->isVisibleTo(r.form.get())); }},
      {"read, wait, compare different",
       {"Port:{P}", "Unidad:{U}", "Base:0050", "Bytes:2", "Read:", "Delay:300", "Compare:0A0B",
        "Close:"},
       1,
       [](ToolRun& r) {
         // Label4 is shown only after a failed comparison. The equal case expects it hidden.
         EXPECT_TRUE(r.form->Label4->isVisibleTo(r.form.get()));
         EXPECT_EQ(r.form->Label4->text(), "ERROR EN COMPARACION");
       }},
      {"Delay:5 waits nothing, so the reply is not in yet",
       {"Port:{P}", "Unidad:{U}", "Base:0050", "Bytes:2", "Read:", "Delay:5", "Compare:{U}",
        "Close:"},
       1,
       nullptr},
      {"Write:0A0B0C with 2 bytes sends 0A 0B only",
       {"Port:{P}", "Unidad:{U}", "Base:0600", "Bytes:2", "Write:0A0B0C", "Send:", "Delay:300",
        "Close:"},
       0,
       [](ToolRun& r) {
         // Three bytes were typed but Bytes:2 limits the write, so 0x0602 keeps its 0x00.
         EXPECT_EQ(r.unit.PeekBlock(0x0600, 3), Bytes({0x0A, 0x0B, 0x00}));
         EXPECT_EQ(r.form->StatusPanel0->text(), "Escritura completada OK.");
       }},
      {"an order value above 24 bits sends 00 00 00",
       {"Port:{P}", "Unidad:{U}", "Order:0,1000000", "Delay:300", "Close:"},
       0,
       [](ToolRun& r) {
         const auto orders = r.unit.Orders();
         ASSERT_EQ(orders.size(), 1u);
         EXPECT_EQ(orders[0].code, 0);
         // 0x1000000 is 16777216, one above the largest 24-bit value 0xFFFFFF. The unit still gets
         // order code 0, but with parameter 0.
         EXPECT_EQ(orders[0].parameter, 0u);
         // The grid keeps the value as typed, in hex and in decimal, even though the unit was sent
         // 0.
         EXPECT_EQ(r.form->StringGrid2->item(1, TOrderTable::kHex)->text(), "1000000");
         EXPECT_EQ(r.form->StringGrid2->item(1, TOrderTable::kDec)->text(), "16777216");
       }},
      {"an order with an invalid value is refused",
       {"Port:{P}", "Unidad:{U}", "Order:0,XYZ", "Delay:300", "Close:"},
       0,
       [](ToolRun& r) { EXPECT_TRUE(r.unit.Orders().empty()); }},
      {"CloseIfNoError after a failed comparison stays open",
       {"Bytes:1", "Compare:12", "CloseIfNoError:", "Delay:100", "Compare:", "CloseIfNoError:"},
       0,
       nullptr},
  };
  for (const Case& c : cases) {
    // Failures are labelled with the case's description. A time-out stops the remaining cases
    // through ASSERT.
    SCOPED_TRACE(c.what);
    ToolRun r;
    r.Start(c.args);
    ASSERT_TRUE(r.WaitFinished(5000));
    EXPECT_EQ(r.code, c.code);
    if (c.check) c.check(r);
  }
}

TEST(ToolCommandLine, SettingsAndOrderNamesAreSavedOnClose) {
  ToolRun r;
  // WriteLines reports success with an empty string. The file holds 11 lines, the last being ";".
  ASSERT_EQ(WriteLines(r.Dir() + kSettingsFileName,
                       {"7", "2400", "8", "N", "1", "250", "0000", "0050", "2", "500", ";"}),
            "");
  r.Start({"Port:{P}", "Unidad:C01", "Close:"});
  ASSERT_TRUE(r.WaitFinished(3000));
  // A tick is 55 ms (275 / 5), so the 250 ms read from the file becomes 5 ticks.
  EXPECT_EQ(r.form->Settings().timeoutTicks, 5);
  const std::vector<std::string> saved = r.FileLines(kSettingsFileName);
  ASSERT_EQ(saved.size(), 11u);
  EXPECT_EQ(saved[0], r.unit.SlavePath());
  EXPECT_EQ(saved[1], "2400");
  EXPECT_EQ(saved[5], "275");  // 250 ms -> 5 ticks -> 275 ms
  EXPECT_EQ(saved[6], "0C01");
  const std::vector<std::string> names = r.FileLines(kOrdersFileName);
  ASSERT_EQ(names.size(), 257u);
  EXPECT_EQ(names[0], "Orden");
}

TEST(ToolCommandLine, AUnitAlwaysAnsweringWithABadChecksumEndsWithinTheBound) {
  ToolRun r;
  sim::FaultRates bad;
  // A rate of 1.0 corrupts every reply, so no read ever succeeds.
  bad.corrupt = 1.0;
  r.unit.SetFaultRates(bad);
  QElapsedTimer clock;
  clock.start();
  // Delay:30000 is longer than the 10 s wait, so finishing in time shows the read gave up on its
  // own.
  r.Start({"Port:{P}", "Unidad:{U}", "Base:0050", "Bytes:2", "Read:", "Delay:30000", "Close:"});
  ASSERT_TRUE(r.WaitFinished(10000));
  // Ten time-outs of 275 ms after the first bad reply, plus the start-up.
  EXPECT_LT(clock.elapsed(), 6000);
  // 2750 ms is ten time-outs of 275 ms each.
  EXPECT_GE(clock.elapsed(), 2750);
  EXPECT_EQ(r.code, 1);
  EXPECT_TRUE(r.form->StatusPanel0->text().startsWith("Error de CRC"));
  EXPECT_GT(r.unit.ExchangeCount(), 10) << "the read was asked again";
}

TEST(ToolAutomaticTest, RunsToItsEndAndLeavesTheUnitReset) {
  ToolRun r;
  // The simulator is slowed to 9600 baud.
  r.unit.SetBaud(9600);  // a real line's pace
  r.Start({"Port:{P}", "Delay:500", "AutoRSSI:"});
  TRSSIgraph& graph = r.form->Graph();
  // Counts the non-zero samples in the 1-based range 1 to kRssiSampleCount.
  const auto held = [&] {
    int n = 0;
    for (int i = 1; i <= kRssiSampleCount; ++i) n += graph.Model().Sample(i) != 0;
    return n;
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return graph.isVisible() && held() >= 10; }, 10000));
  // Label5 shows the high byte of the station address as a decimal number.
  EXPECT_EQ(r.form->Label5->text().toInt(), r.unit.StationAddress() >> 8);
  EXPECT_TRUE(r.form->ContinuousRead());
  EXPECT_FALSE(r.form->isVisible()) << "the main window steps aside for the graph";
  EXPECT_TRUE(r.form->Shapes[3]->isVisibleTo(r.form.get()));
  EXPECT_TRUE(r.unit.Status().rxTest);
  EXPECT_EQ(graph.windowTitle(), "Cont RSSI Graph");
  // The newest ten samples, at the top of the range, must all lie between -98 and -62.
  for (int i = kRssiSampleCount; i > kRssiSampleCount - 10; --i) {
    EXPECT_LE(graph.Model().Sample(i), -62);
    EXPECT_GE(graph.Model().Sample(i), -98);
  }

  QTest::mouseClick(graph.Button4, Qt::LeftButton);  // the user closes the graph
  ASSERT_TRUE(r.WaitFinished(5000));
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.form->ContinuousRead());
  const sim::UnitStatus status = r.unit.Status();
  EXPECT_FALSE(status.rxTest);
  // Closing the graph leaves exactly one reset and two orders on the unit, codes 2 then 19 in that
  // order.
  EXPECT_EQ(status.resets, 1);
  const auto orders = r.unit.Orders();
  ASSERT_EQ(orders.size(), 2u);
  EXPECT_EQ(orders[0].code, 2);
  EXPECT_EQ(orders[1].code, 19);
  const int exchanges = r.unit.ExchangeCount();
  // After 300 ms the exchange count must not have changed, which shows continuous reading stopped
  // at the end.
  QTest::qWait(300);
  EXPECT_EQ(r.unit.ExchangeCount(), exchanges) << "no read after the end";
  EXPECT_FALSE(r.form->Port().IsOpen());
}

TEST(ToolAutomaticTest, NoUnitEndsWithTheCommunicationsError) {
  ToolRun r;
  r.unit.SetSilent(true);
  r.Start({"Port:{P}", "AutoRSSI:"});
  QMessageBox* box = nullptr;
  // The box is found by its object name among the form's children, so it must be parented to the
  // form and named "AutoErrorBox".
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return (box = r.form->findChild<QMessageBox*>("AutoErrorBox")) != nullptr; }, 5000));
  EXPECT_EQ(box->text(), "Error on communications, check connections and launch this test again.");
  // With no reply to any request, no order reaches the unit.
  EXPECT_TRUE(r.unit.Orders().empty());
  box->button(QMessageBox::Ok)->click();
  ASSERT_TRUE(r.WaitFinished(3000));
  EXPECT_EQ(r.code, 1);
}

// The program itself, copied into a folder of its own so that its files
// land there.
struct Program {
  QTemporaryDir dir;
  QString exe;
  Program() {
    // The program writes config.ini beside itself, so a private copy keeps that file inside this
    // temporary folder. RSSI_TOOL_EXE comes from the build.
    exe = dir.filePath("SLU_RSSI_Monitor");
    EXPECT_TRUE(QFile::copy(RSSI_TOOL_EXE, exe));
  }
  int Run(const QStringList& args, QByteArray* out = nullptr, QByteArray* err = nullptr) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The offscreen platform lets the program show its windows with no display.
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(exe, args);
    // Returns -1 when the program takes longer than 15 s; a crash also gives -1. The output is
    // read only once the program has exited.
    if (!p.waitForFinished(15000)) return -1;
    if (out) *out = p.readAllStandardOutput();
    if (err) *err = p.readAllStandardError();
    return p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
  }
};

TEST(ToolProgram, HelpAndExitCodes) {
  App();
  Program program;
  QByteArray out, err;
  EXPECT_EQ(program.Run({"--help"}, &out), 0);
  for (const char* key : {"Port:", "Read:", "Compare:", "Order:", "AutoRSSI:"})
    EXPECT_TRUE(out.contains(key)) << key;

  sim::UnitSimulator unit(72);
  ASSERT_TRUE(unit.Start());
  const QString port = "Port:" + QString::fromStdString(unit.SlavePath());
  const QString station = QString::fromStdString(Hex4(unit.StationAddress()));
  const QStringList read = {port,    "Unidad:" + station, "Base:0050", "Bytes:2",
                            "Read:", "Delay:300"};
  // The unknown key "Bogus:" is reported on standard error, but the run still ends with code 0.
  EXPECT_EQ(program.Run(read + QStringList{"Compare:" + station, "Bogus:1", "Close:"}, &out, &err),
            0);
  EXPECT_TRUE(err.contains("Bogus:")) << err.constData();
  EXPECT_EQ(program.Run(read + QStringList{"Compare:0A0B", "Close:"}), 1);
  EXPECT_TRUE(QFile::exists(program.dir.filePath("config.ini")));
}

}  // namespace
