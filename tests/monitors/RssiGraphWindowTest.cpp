// The RSSI graph window as the suite and the diagnostics program use it, and
// the start of the diagnostics program, offscreen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "monitors/RssiToolStart.h"
#include "monitors/UrssiGraph.h"

using namespace verdalo;

namespace {

// Created once on the first call; argc and argv are static because QApplication keeps references
// to them.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_monitors";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Counts the nonzero samples; Sample takes indices from 1 to kRssiSampleCount.
int Held(const TRSSIgraph& g) {
  int n = 0;
  for (int i = 1; i <= kRssiSampleCount; ++i) n += g.Model().Sample(i) != 0;
  return n;
}

TEST(RssiGraphWindow, OneClassTwoBehaviours) {
  App();
  TRSSIgraph suite(SuiteRssiGraphOptions());
  // The suite's title follows SetCaption, while the tool keeps its fixed caption.
  suite.SetCaption("Last RSSI Graph");
  EXPECT_EQ(suite.windowTitle(), "Last RSSI Graph");
  EXPECT_TRUE(suite.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(suite.Model().Zoom(), 1);

  TRSSIgraph tool(ToolRssiGraphOptions());
  tool.SetCaption("Last RSSI Graph");
  EXPECT_EQ(tool.windowTitle(), "Cont RSSI Graph");
  EXPECT_FALSE(tool.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_EQ(tool.Model().Zoom(), 2);

  for (TRSSIgraph* g : {&suite, &tool}) {
    // Whatever size was set before, ShowGraph puts the window at its minimum size and places the
    // buttons at fixed x positions.
    g->resize(600, 400);
    g->ShowGraph();
    EXPECT_EQ(g->size(), QSize(TRSSIgraph::kMinWidth, TRSSIgraph::kMinHeight));
    EXPECT_EQ(g->Button3->x(), 11);   // Zoom
    EXPECT_EQ(g->Button1->x(), 79);   // Pause
    EXPECT_EQ(g->Button2->x(), 172);  // Clear
    EXPECT_EQ(g->Button4->x(), 266);  // Close
    EXPECT_FALSE(g->Button5->isVisible());
    g->hide();
  }
}

TEST(RssiGraphWindow, SamplesAreKeptOnlyWhileShownAndRunning) {
  App();
  TRSSIgraph g(ToolRssiGraphOptions());
  // Samples added while the window is hidden are not kept.
  g.AddSample(-70);  // hidden
  EXPECT_EQ(Held(g), 0);
  g.ShowGraph();
  g.AddSample(-71);
  EXPECT_EQ(Held(g), 1);
  QTest::mouseClick(g.Button1, Qt::LeftButton);  // Pause
  EXPECT_EQ(g.Button1->text(), "Run");
  // While paused the sample is dropped; Button1 switches between Pause and Run.
  g.AddSample(-72);
  EXPECT_EQ(Held(g), 1);
  QTest::mouseClick(g.Button1, Qt::LeftButton);  // Run
  EXPECT_EQ(g.Button1->text(), "Pause");
  g.AddSample(-90);
  EXPECT_EQ(Held(g), 2);
  // Maximum and Minimum are refreshed by painting, so grab forces a paint before they are read.
  g.grab();  // paints
  EXPECT_EQ(g.Maximum(), -71);
  EXPECT_EQ(g.Minimum(), -90);
  QTest::mouseClick(g.Button2, Qt::LeftButton);  // Clear
  EXPECT_EQ(Held(g), 0);
  g.grab();  // paints
  // After Clear, painting leaves the empty-curve maximum of -1000.
  EXPECT_EQ(g.Maximum(), -1000);

  // The Close button hides the window and emits Hidden exactly once.
  QSignalSpy hidden(&g, &TRSSIgraph::Hidden);
  QTest::mouseClick(g.Button4, Qt::LeftButton);  // Close
  EXPECT_FALSE(g.isVisible());
  EXPECT_EQ(hidden.count(), 1);
}

TEST(RssiGraphWindow, SaveWritesTheSamplesAndThePicture) {
  App();
  QTemporaryDir dir;
  TRSSIgraph g(ToolRssiGraphOptions());
  g.ShowGraph();
  for (int v : {-75, -85, -95}) g.AddSample(v);
  // The save dialog is replaced: it checks that the suggested name ends in .csv and answers at
  // once with a path.
  g.SetSaveDialog([&](const QString& suggested, std::function<void(const QString&)> done) {
    EXPECT_TRUE(suggested.endsWith(".csv"));
    done(dir.filePath("run.csv"));
  });
  QTest::mouseClick(g.Button6, Qt::LeftButton);
  QFile csv(dir.filePath("run.csv"));
  ASSERT_TRUE(csv.open(QIODevice::ReadOnly));
  const QList<QByteArray> lines = csv.readAll().trimmed().split('\n');
  // The header plus the three samples, oldest first, so -95 comes last.
  ASSERT_EQ(lines.size(), 4);
  EXPECT_EQ(lines[0], "time,dBm");
  EXPECT_TRUE(lines[3].endsWith(",-95"));
  // The picture is saved beside the CSV under the same stem with .png, at the window's size.
  const QImage png(dir.filePath("run.png"));
  EXPECT_EQ(png.size(), g.size());

  // A folder that does not exist makes SaveTo return a nonempty error.
  EXPECT_FALSE(g.SaveTo(dir.filePath("missing/x.csv"), dir.filePath("x.png")).isEmpty());
  g.hide();
}

TEST(RssiToolStart, PassesThePortAndAddressAsArgumentsInItsFolder) {
  App();
  QTemporaryDir suite;
  QDir(suite.path()).mkpath("SLU RSSI Mon");
  const QString folder = suite.filePath("SLU RSSI Mon");
  const QString program = folder + "/SLU_RSSI_Monitor";
  {
    QFile f(program);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The script writes its working folder and arguments to a temporary file and then renames it,
    // so the wait below never reads a half-written file.
    f.write(
        "#!/bin/sh\nprintf '%s\\n' \"$PWD\" \"$@\" > \"$PWD/args.tmp\"\n"
        "mv \"$PWD/args.tmp\" \"$PWD/args.txt\"\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  // A port with spaces and a semicolon must reach the program as one unchanged argument.
  const QString port = "/dev/serial/by-id/usb-FTDI cable; rm -rf x";
  EXPECT_EQ(StartRssiTool(suite.path() + "/", port, 0x0C01), QString());
  const QString out = folder + "/args.txt";
  // StartRssiTool returns without waiting, so the file appears only once the script has run.
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 5000));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts);
  // The first line is the working folder, compared in canonical form; the address 0x0C01 is passed
  // as four hex digits.
  EXPECT_EQ(lines, QStringList({QDir(folder).canonicalPath(), "Port:" + port, "Unidad:0C01",
                                "Delay:500", "AutoRSSI:"}));

  // A program that is not there gives an error naming the full path that was tried.
  const QString missing = StartRssiTool(suite.path() + "/nowhere/", "3", 1);
  EXPECT_TRUE(missing.contains("was not found"));
  EXPECT_TRUE(missing.contains(suite.path() + "/nowhere/SLU RSSI Mon/SLU_RSSI_Monitor"));
}

}  // namespace
