// The update window, offscreen, against simulated units, with its own timer:
// what it shows through an update, the question before an update is cut
// off, and the main window's quit while one runs.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "firmware/FirmwareRig.h"
#include "firmware/UFirmwareUpdate.h"
#include "shell/AppContext.h"
#include "shell/MAIN.h"
#include "transport/QtDispatcher.h"

namespace verdalo {
namespace {

using testing::PatternBlock;
using namespace std::chrono_literals;

// Returns the QApplication that already exists, as one may from another test file in the same
// program, since Qt allows one per process. Otherwise it creates one that is never deleted.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_firmware";
  static char* argv[] = {name, nullptr};
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

struct QtLoop : QtDispatcher {
  // qWaitFor processes Qt events while it waits, so port events, the ticker and the window run. It
  // returns pred's last value when pred holds or the time runs out.
  bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
    return QTest::qWaitFor(pred, static_cast<int>(timeout.count()));
  }
};
using Rig = fw_test::BasicFirmwareRig<QtLoop>;

// Answers the window's questions as the test says, and counts them.
struct Answers {
  int asked = 0;
  bool yes = false;
  QString text;
  // Answers at once with the current value of yes, so a test sets yes before each click that may
  // ask.
  TfFirmwareUpdate::Question Hook() {
    return [this](const QString& t, std::function<void(bool)> answer) {
      ++asked;
      text = t;
      answer(yes);
    };
  }
};

// The window has no parent and is not owned here. Tests watch it through QPointer to see it delete
// itself on close. Port replies and timeouts go to the window instead of the rig's automaton.
TfFirmwareUpdate* OpenOn(Rig& rig, const FirmwareTarget& target) {
  auto* w = new TfFirmwareUpdate(rig.com, rig.loop);
  w->SetTarget(target);
  w->Automaton().SetBackupDirectory(rig.dir.path() + "/Backups");
  rig.onData = [w](const Bytes& r) { w->PortData(r); };
  rig.onTimeout = [w] { w->PortTimeout(); };
  w->show();
  return w;
}

TEST(FirmwareWindow, ShowsAnUpdateThroughToItsEnd) {
  App();
  Rig rig(44);
  ASSERT_TRUE(rig.Connect());
  const std::vector<FirmwareBlock> blocks = {PatternBlock(0x0000, 300)};
  QPointer<TfFirmwareUpdate> w = OpenOn(rig, rig.Target(rig.WriteFile(blocks)));
  EXPECT_EQ(w->objectName(), "fFirmwareUpdate");
  EXPECT_EQ(w->windowTitle(), "Firmware Update");
  ASSERT_EQ(w->ComboBox1->count(), 4);
  EXPECT_EQ(w->ComboBox1->itemText(0), "16");
  EXPECT_EQ(w->ComboBox1->itemText(3), "240");
  EXPECT_EQ(w->ComboBox1->currentText(), "240");  // a hub
  // rig.Target("") is built only for its old version text.
  EXPECT_EQ(w->StaticText1->text().toStdString(), rig.Target("").OldVersion);
  EXPECT_FALSE(w->Label2->isVisibleTo(w));
  EXPECT_EQ(w->Button1->text(), "Start");
  EXPECT_EQ(w->Button2->text(), "Close");

  // 64 is chosen over the default, and clicking Start disables the button.
  w->ComboBox1->setCurrentText("64");
  w->Button1->click();
  EXPECT_FALSE(w->Button1->isEnabled());
  ASSERT_TRUE(rig.loop.RunUntil([&] { return !w->Automaton().Running(); }, 20s));
  EXPECT_EQ(w->Label4->text(), "UPDATE COMPLETED");
  EXPECT_EQ(w->StaticText2->text().toStdString(), w->Automaton().NewVersion());
  EXPECT_FALSE(w->Label2->isVisibleTo(w));
  // 300 bytes in frames of 64, then the 128-byte map: 5 + 2 frames.
  EXPECT_EQ(w->ProgressBar1->maximum(), 7);
  EXPECT_EQ(w->ProgressBar1->value(), 7);
  EXPECT_TRUE(w->Label5->text().startsWith("Setup read at connection saved to "));
  EXPECT_TRUE(rig.UnitHolds(blocks));
  EXPECT_FALSE(w->Button1->isEnabled());  // one update per window

  w->Button2->click();
  QApplication::processEvents();
  // The window's deletion is deferred, so processEvents has to run before the pointer clears.
  EXPECT_TRUE(w.isNull());
}

TEST(FirmwareWindow, ClosingDuringAnUpdateAsksFirst) {
  App();
  Rig rig(72);
  ASSERT_TRUE(rig.Connect());
  // 4000 bytes in frames of 16 give 250 data frames, so the update is still running when state 2
  // is reached.
  QPointer<TfFirmwareUpdate> w = OpenOn(rig, rig.Target(rig.WriteFile({PatternBlock(0, 4000)})));
  Answers answers;
  w->SetQuestion(answers.Hook());
  w->ComboBox1->setCurrentText("16");
  w->Button1->click();
  ASSERT_TRUE(rig.loop.RunUntil([&] { return w->Automaton().State() == 2; }, 10s));

  answers.yes = false;
  // Answering no drops the close: the window stays, one question has been asked and the update
  // runs on.
  w->Button2->click();
  QApplication::processEvents();
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(answers.asked, 1);
  EXPECT_TRUE(answers.text.contains("loader"));
  EXPECT_TRUE(w->Automaton().Running());

  answers.yes = true;
  // Answering yes cuts the update off and the window closes; its deletion is awaited for up to 2
  // s.
  w->Button2->click();
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 2000));
  EXPECT_EQ(answers.asked, 2);
  EXPECT_FALSE(rig.port.IsOpen());
  EXPECT_TRUE(rig.unit.Status().loader);  // cut off: the unit waits in its loader
}

TEST(FirmwareWindow, OpenedFromTheMainWindowWhichAsksBeforeQuitting) {
  App();
  QTemporaryDir dir;
  // The main window gets dir as its folder, with a 38-line Data/Config.ini written before it is
  // built.
  QDir().mkpath(dir.path() + "/Data");
  {
    QFile f(dir.path() + "/Data/Config.ini");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    QTextStream out(&f);
    for (int n = 0; n < 38; ++n) {
      if (n == 1)
        out << "1 9600 8 N 1 300\n";
      else if (n == 3)
        out << "501\n";
      else if (n == 35)
        out << "11111111\n";
      else if (n % 2 == 1 && n < 32)
        out << "0\n";
      else
        out << "\n";
    }
  }
  auto form = std::make_unique<TMainForm>(72, dir.path().toStdString());
  // The factory lets the main form build the update window from the context's comunic and
  // dispatcher.
  form->RegisterWindow("TfFirmwareUpdate", [](TAppContext& c, TMainForm&) -> QWidget* {
    return new TfFirmwareUpdate(c.Comunic(), c.Dispatcher());
  });
  // The session is filled in by hand. The expected text "2.1   (0A 0B)" shows 0x21 at 1301 read as
  // "2.1" and the values at 1298 and 1299 shown in hex.
  TSession& session = form->Context().Session();
  session.StationAddress = 0x0501;
  session.Image.Set(512, '1');
  session.Image.Set(522, 72);
  session.Image.Set(1301, 0x21);
  session.Image.Set(1298, 0x0A);
  session.Image.Set(1299, 0x0B);

  EXPECT_EQ(OpenFirmwareUpdate(*form, "", false), "There is no file selected, try again.");
  const std::string file = dir.path().toStdString() + "/fw.txt";
  // The checksum line "0000" does not match, so the file is refused with the CRC message and no
  // child window opens.
  WriteFileReplacing(file, "0001 0000 00\r\n01\r\n02\r\n0000\r\n");
  EXPECT_EQ(OpenFirmwareUpdate(*form, file, false), "ERROR: WRONG CRC IN FILE: " + file);
  EXPECT_FALSE(form->ChildOpen());

  // A valid 24-bit file for model 72 gives an empty message and opens the window as the active
  // child.
  WriteFileReplacing(file, testing::FirmwareText({PatternBlock(0, 3000)}, FirmwareLayout::Addr24));
  EXPECT_EQ(OpenFirmwareUpdate(*form, file, false), "");
  QPointer<TfFirmwareUpdate> w = qobject_cast<TfFirmwareUpdate*>(form->ActiveChild());
  ASSERT_FALSE(w.isNull());
  EXPECT_EQ(w->StaticText1->text(), "2.1   (0A 0B)");
  EXPECT_FALSE(session.Image.SluPresent());
  EXPECT_EQ(form->StatusPanel1->text(), "Offline");

  Answers answers;
  w->SetQuestion(answers.Hook());
  w->Automaton().SetBackupDirectory("");
  w->ComboBox1->setCurrentText("16");
  w->Button1->click();
  ASSERT_TRUE(QTest::qWaitFor([&] { return w->Automaton().State() == 2; }, 10000));

  answers.yes = false;
  // Quitting the main form goes through the window's question; answering no leaves the update
  // running.
  form->close();
  QApplication::processEvents();
  EXPECT_EQ(answers.asked, 1);
  EXPECT_TRUE(form->isVisible() || !w.isNull());
  EXPECT_TRUE(w->Automaton().Running());

  answers.yes = true;
  form->close();
  // Answering yes lets the form close and the window be deleted.
  EXPECT_TRUE(QTest::qWaitFor([&] { return w.isNull(); }, 5000));
  EXPECT_EQ(answers.asked, 2);
  // The main window is destroyed inside the test, before the temporary directory goes.
  form.reset();
}

}  // namespace
}  // namespace verdalo
