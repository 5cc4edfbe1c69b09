// The main window driven as a user would, offscreen: buttons and menus found
// by their component names, child windows made by test factories.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QInputDialog>
#include <QKeySequence>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <QTimer>
#include <functional>
#include <string>
#include <vector>

#include "formats/ProfileFiles.h"
#include "link/PortClient.h"
#include "shell/AppContext.h"
#include "shell/MAIN.h"
#include "shell/uPort.h"
#include "shell/uTerminal.h"

using namespace verdalo;

namespace {

// Drives the main window offscreen through its buttons, menu actions and dialogs, all looked up by
// object name. MainFormTest gives each test a temporary folder holding Data/Config.ini and the
// desktop settings store. It builds the window only on the first Form() call, so a test can
// rewrite the settings file before that. Fake registers window factories that return FakeChild
// objects and record each open, so tests can check which child the window chose. FileMenuTest
// answers the window's file dialogs from a queue and records each request, and every test shares
// the one QApplication made by TestApp.
QApplication& TestApp() {
  // argc and argv are static because QApplication keeps references to them for its whole life.
  static int argc = 1;
  static char name[] = "test_shell_ui";
  static char* argv[] = {name, nullptr};
  // Never destroyed: tearing it down among the library's own exit-time
  // clean-ups crashes.
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// A child window that records what the main window hands it. With
// closePasses = 2 it refuses the first close and closes itself a moment
// later, as the windows that talk to a unit do.
class FakeChild : public QWidget, public IPortClient {
 public:
  // The window name becomes the object name, and the tests below read it back through
  // ActiveWindowName.
  FakeChild(const QString& windowName, int closePasses = 1) : FClosePasses(closePasses) {
    setObjectName(windowName);
    setWindowTitle(windowName);
    resize(200, 120);
  }
  // Each PortData call appends its bytes, so received.size() counts the data events the main
  // window passed on.
  void PortData(const Bytes& bytes) override { received.push_back(bytes); }
  void PortTimeout() override { ++timeouts; }

  std::vector<Bytes> received;
  int timeouts = 0;

 protected:
  // Each close attempt spends one pass. With closePasses 2 the first close is ignored, and a 20 ms
  // timer tied to this widget closes it again, which then succeeds. With 1 the first close goes
  // through.
  void closeEvent(QCloseEvent* event) override {
    if (--FClosePasses > 0) {
      event->ignore();
      QTimer::singleShot(20, this, [this] { close(); });
      return;
    }
    QWidget::closeEvent(event);
  }

 private:
  // Close attempts left before one is accepted; any value of 1 or less accepts the first.
  int FClosePasses;
};

std::vector<std::string> SettingsLines() {
  std::vector<std::string> lines(38, "");
  auto set = [&](int n, const char* v) { lines[static_cast<std::size_t>(n)] = v; };
  set(1, "3 19200 8 E 1 800");
  set(3, "501");
  for (int n : {7, 9, 11, 13, 15, 17, 19, 21, 23, 27, 29, 31}) set(n, "10");
  set(25, "Y");
  set(33, "N");
  set(35, "11111111");
  set(37, "S");
  return lines;
}

class MainFormTest : public ::testing::Test {
 protected:
  // Order matters: the application exists before any widget, and the settings store is redirected
  // and Config.ini written before Form() first builds the window, which reads both.
  MainFormTest() {
    TestApp();
    // The desktop's settings store (window geometry, last family, ports used
    // last) lives in this test's own folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path() + "/desktop");
    // QFile does not create folders, so Data must exist before WriteSettings opens Config.ini
    // inside it.
    QDir().mkpath(dir.path() + "/Data");
    WriteSettings(SettingsLines());
  }

  // Writes each entry followed by a newline; a failed ASSERT ends only this helper, not the
  // calling test.
  void WriteSettings(const std::vector<std::string>& lines) {
    QFile f(SettingsPath());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&f);
    for (const auto& l : lines) out << QString::fromStdString(l) << "\n";
  }
  // Splitting on the newline leaves an empty last entry, so index n is line n. value() gives an
  // empty string for a missing line or an unreadable file.
  QStringList ReadSettings() const {
    QFile f(SettingsPath());
    if (!f.open(QIODevice::ReadOnly)) return {};
    return QString::fromUtf8(f.readAll()).split('\n');
  }
  QString SettingsPath() const { return dir.path() + "/Data/Config.ini"; }
  // The session of the suite under test.
  TSession& Session() { return Form().Context().Session(); }

  // Builds the window on first use with -1 and the test folder (the demo test passes 72 instead)
  // and expects no startup messages. The load-failure test builds its own window so it can expect
  // one.
  TMainForm& Form() {
    if (!form) {
      form = std::make_unique<TMainForm>(-1, dir.path().toStdString());
      EXPECT_TRUE(form->StartupMessages().isEmpty())
          << form->StartupMessages().join("; ").toStdString();
    }
    return *form;
  }

  // Registers a factory that makes a FakeChild with the given window name
  // and counts the opens by class name.
  void Fake(const QString& className, const QString& windowName, int closePasses = 1) {
    Form().RegisterWindow(className,
                          [this, className, windowName, closePasses](TAppContext&, TMainForm&) {
                            opened << className;
                            auto* child = new FakeChild(windowName, closePasses);
                            lastChild = child;
                            return child;
                          });
  }

  // A failed ASSERT here stops only this helper, so the test goes on after a missing button.
  void Click(const char* button) {
    auto* b = Form().findChild<QPushButton*>(button);
    ASSERT_NE(b, nullptr) << button;
    b->click();
  }

  // Waits up to 2000 ms for the window to report no child and an empty MDI area, which covers
  // children that refuse the first close and close later.
  void CloseChildAndWait() {
    if (QWidget* child = Form().ActiveChild()) child->close();
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return !Form().ChildOpen() && Form().MdiArea()->subWindowList().isEmpty(); },
        2000));
    QApplication::processEvents();  // what the main window runs once the child is gone
  }

  // Writes the first eight characters of serial to image addresses 512 to 519, which the tests
  // treat as a unit having been read; serial must have at least eight.
  void SetSerial(const std::string& serial) {
    for (int i = 0; i < 8; ++i)
      Session().Image.Set(512 + i, static_cast<unsigned char>(serial[static_cast<std::size_t>(i)]));
  }

  // Returns the first visible top-level message box, or null; hidden boxes are skipped.
  static QWidget* MessageBox() {
    for (QWidget* w : QApplication::topLevelWidgets()) {
      if (qobject_cast<QMessageBox*>(w) && w->isVisible()) return w;
    }
    return nullptr;
  }

  // Closes every open message box first; a closed box stops being visible, so the loop ends. The
  // window is then destroyed and pending events run before the next test.
  void TearDown() override {
    while (QWidget* box = MessageBox()) box->close();
    form.reset();
    QApplication::processEvents();
  }

  // Declared before form, so the window is destroyed before its folder is removed.
  QTemporaryDir dir;
  std::unique_ptr<TMainForm> form;
  QStringList opened;
  QPointer<FakeChild> lastChild;
};

}  // namespace

TEST_F(MainFormTest, StartsOnTheFamilyChoiceWithTheSettingsApplied) {
  TMainForm& f = Form();
  EXPECT_EQ(f.objectName(), "MainForm");
  EXPECT_FALSE(f.Panel3->isHidden());
  EXPECT_TRUE(f.Panel1->isHidden());
  EXPECT_TRUE(f.Panel2->isHidden());
  EXPECT_EQ(f.StatusPanel1->text(), "Offline");
  EXPECT_TRUE(f.ViewTerminal1->isEnabled());  // line 37 "S"
  EXPECT_EQ(f.Context().Port().PortNumber(), 3);
  EXPECT_EQ(Session().StationAddress, 0x501);
  EXPECT_FALSE(f.NewProfile1->isVisible());
  EXPECT_FALSE(f.GoOffline1->isVisible());

  // Button20 picks HCU: its panel shows, the family choice hides and Monitor is off. Button19 then
  // shows the other family's panel and turns Monitor on.
  Click("Button20");
  EXPECT_FALSE(f.Panel2->isHidden());
  EXPECT_TRUE(f.Panel3->isHidden());
  EXPECT_EQ(f.Context().SelectedFamily, "HCU");
  EXPECT_FALSE(f.Monitor1->menuAction()->isEnabled());
  Click("Button19");
  EXPECT_FALSE(f.Panel1->isHidden());
  EXPECT_TRUE(f.Monitor1->menuAction()->isEnabled());
}

TEST_F(MainFormTest, FieldUnitActionsNeedAUnitAndNoOpenChild) {
  Fake("TfConfigSlu", "fConfigSlu");
  Fake("TfSend", "fSend");
  Fake("TfEstablecerConexion", "fEstablecerConexion");
  Click("Button19");

  Click("Button3");  // CONFIG with no unit read
  EXPECT_FALSE(Form().ChildOpen());
  EXPECT_TRUE(opened.isEmpty());

  // With a serial in the image, the same button opens the configuration window.
  SetSerial("12345678");
  Click("Button3");
  ASSERT_EQ(opened, QStringList{"TfConfigSlu"});
  EXPECT_EQ(Form().ActiveWindowName(), "fConfigSlu");

  // With a child open, every field unit button is ignored: nothing opens, no message appears and
  // the unit stays in the image.
  for (const char* b :
       {"Button5", "Button4", "Button3", "Button2", "Button6", "Button1", "Button15", "Button11"})
    Click(b);
  EXPECT_EQ(opened, QStringList{"TfConfigSlu"});
  EXPECT_EQ(Form().ChildCount(), 1);
  EXPECT_FALSE(Form().Panel1->isHidden());    // DISCONNECT did nothing
  EXPECT_TRUE(Session().Image.SluPresent());  // nor did either CONNECT
  EXPECT_EQ(MessageBox(), nullptr);

  // Once the child is gone Button4 opens TfSend, so the earlier refusal came from the open child.
  CloseChildAndWait();
  Click("Button4");
  EXPECT_EQ(opened, (QStringList{"TfConfigSlu", "TfSend"}));
}

// A list loaded while a window talks blocks what would change the image or
// close the port; a list left loaded with no window open blocks nothing.
TEST_F(MainFormTest, ImageAndPortActionsWaitForTheConversation) {
  Fake("TfMonitor", "fMonitor");
  Click("Button19");
  SetSerial("12345678");
  Form().OpenChild("TfMonitor");
  TSecuencia& seq = Form().Context().Secuencia();
  // A loaded list with the monitor window open counts as a running conversation, so the three
  // actions below are refused.
  seq.LoadSteps("900,901");
  Form().CloseAll1->trigger();
  Form().GoOffline1->trigger();
  Form().PortSettings1->trigger();
  EXPECT_TRUE(Session().Image.SluPresent());
  EXPECT_FALSE(Form().PortDialog()->isVisible());
  EXPECT_EQ(Form().StatusPanel0->text(), kConversationRunning);

  // With no window open, the list left loaded no longer blocks CloseAll, which clears the image.
  CloseChildAndWait();
  Form().CloseAll1->trigger();
  EXPECT_FALSE(Session().Image.SluPresent());
  seq.Clear();
}

TEST_F(MainFormTest, AWindowNotBuiltSaysSoAndOpensNothing) {
  Click("Button19");
  SetSerial("12345678");
  Click("Button1");  // MONITOR: no monitor window registered
  // With no factory for the class, no child opens and a message box appears instead; TearDown
  // closes it.
  EXPECT_FALSE(Form().ChildOpen());
  ASSERT_NE(MessageBox(), nullptr);
}

TEST_F(MainFormTest, DisconnectForgetsTheUnitAndReturnsToTheFamilyChoice) {
  Click("Button19");
  SetSerial("12345678");
  // A hub is marked in the image too, and the status is set to online, so Button15 is seen
  // clearing both units and the status.
  Session().Image.SetHub(0, 1);
  Form().ShowConnection("Online");
  Click("Button15");
  EXPECT_FALSE(Session().Image.SluPresent());
  EXPECT_FALSE(Session().Image.HubPresent());
  EXPECT_EQ(Form().StatusPanel1->text(), "Offline");
  EXPECT_FALSE(Form().Panel3->isHidden());
}

TEST_F(MainFormTest, PortEventsReachTheChildByItsWindowName) {
  struct Case {
    const char* className;
    const char* windowName;
    bool data;
    bool timeout;
  };
  // Which port events each window name receives: fMonitor gets data and timeouts, FHistoricoG5
  // only data, fConfigSlu neither.
  const Case cases[] = {{"TfMonitor", "fMonitor", true, true},
                        {"TFHistoricoG5", "FHistoricoG5", true, false},
                        {"TfConfigSlu", "fConfigSlu", false, false}};
  Click("Button19");
  Form().Terminal()->show();
  for (const auto& c : cases) {
    SetSerial("12345678");
    Session().Image.Set(522, 34);  // HISTORY of a model 34 is TFHistoricoG5
    Fake(c.className, c.windowName);
    Form().OpenChild(c.className);
    ASSERT_TRUE(lastChild);
    // Cleared each round so Lines() holds only this round's two entries.
    Form().Terminal()->Clear();
    Form().PortRxData({0x01, 0xFE});
    Form().PortRxTimeout({0x01});
    EXPECT_EQ(lastChild->received.size(), c.data ? 1u : 0u) << c.windowName;
    // The index is read only when an entry exists, so a failed count check cannot read past the
    // end.
    if (c.data && !lastChild->received.empty()) {
      EXPECT_EQ(lastChild->received[0], (Bytes{0x01, 0xFE}));
    }
    EXPECT_EQ(lastChild->timeouts, c.timeout ? 1 : 0) << c.windowName;
    // The terminal gets both events whichever window is open.
    EXPECT_EQ(Form().Terminal()->Lines(), (QStringList{"Rx : 01 FE ", "Timeout!!!"}));
    CloseChildAndWait();
  }
  // With no child open the events only reach the terminal.
  Form().PortRxData({0x02});
  EXPECT_EQ(Form().Terminal()->Lines().last(), "Rx : 02 ");
}

TEST_F(MainFormTest, RemoteHubAddressFromTheInputBox) {
  struct Case {
    const char* typed;  // nullptr: the user cancels
    int address;
  };
  // The expected addresses equal the first number times 256 plus the second: 3-7 gives 3*256+7 =
  // 775, 5 alone gives 5*256 = 1280, and -4 gives 0*256+4 = 4. Text that is not numbers, and a
  // cancel, both give -1.
  const Case cases[] = {{"3-7", 775}, {"5", 1280}, {"-4", 4}, {"a-b", -1}, {nullptr, -1}};
  Fake("TfHcuEstablecerConexion", "fHcuEstablecerConexion");
  Form().RemoteConnection1->setChecked(true);
  Click("Button20");
  for (const auto& c : cases) {
    opened.clear();
    // Preset to 99, so a result of -1 shows the address was reset and not left as it was.
    Session().RemoteAddress = 99;
    Click("Button11");
    auto* box = Form().findChild<QInputDialog*>("RemoteAddressBox");
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->windowTitle(), "Remote Unit Address");
    EXPECT_EQ(box->labelText(), "Enter Remote Unit Address (Ex : 1-32) :\n");
    if (c.typed) {
      box->setTextValue(c.typed);
      box->accept();
    } else {
      box->reject();
    }
    // Lets the dialog's answer reach the window before the checks.
    QApplication::processEvents();
    EXPECT_EQ(Session().RemoteAddress, c.address) << (c.typed ? c.typed : "cancel");
    // A child opens only when the address is usable.
    EXPECT_EQ(opened.size(), c.address >= 0 ? 1 : 0) << (c.typed ? c.typed : "cancel");
    if (Form().ChildOpen()) CloseChildAndWait();
    // Deleting the box makes the next round's findChild return the new box rather than this one.
    delete Form().findChild<QInputDialog*>("RemoteAddressBox");
  }
}

TEST_F(MainFormTest, RadioRegisterCorrectionAfterConnect) {
  struct Case {
    const char* serial;
    bool corrected;
  };
  // Serial 111N9100 leads to the radio register correction window after connecting; 111N9200 does
  // not.
  for (const Case& c : {Case{"111N9100", true}, Case{"111N9200", false}}) {
    opened.clear();
    Fake("TfEstablecerConexion", "fEstablecerConexion");
    Fake("TfCorrigeRegRadio", "fCorrigeRegRadio");
    Click("Button19");
    Click("Button5");
    ASSERT_EQ(opened, QStringList{"TfEstablecerConexion"});
    SetSerial(c.serial);  // the connection has read the unit
    CloseChildAndWait();
    // The correction window opens after the connection window is gone, so events run once more
    // before the check.
    QApplication::processEvents();
    EXPECT_EQ(opened.contains("TfCorrigeRegRadio"), c.corrected) << c.serial;
    if (Form().ChildOpen()) CloseChildAndWait();
  }
}

TEST_F(MainFormTest, WorkOfflineConnectGoesThroughTheOfflineWindowWhenNothingIsRead) {
  Fake("TfCreaPerfil", "fCreaPerfil");
  Fake("TfEstablecerConexion", "fEstablecerConexion");
  Form().WorkOffline1->setChecked(true);
  Click("Button19");

  Click("Button5");  // nothing read: the offline window
  ASSERT_EQ(opened, QStringList{"TfCreaPerfil"});
  SetSerial("12345678");  // it has put a unit into the image
  CloseChildAndWait();
  // After the offline window closes with a unit in the image, the connection window opens on its
  // own; this waits up to 2000 ms for it.
  EXPECT_TRUE(QTest::qWaitFor([this] { return Form().ChildOpen(); }, 2000));
  EXPECT_EQ(opened, (QStringList{"TfCreaPerfil", "TfEstablecerConexion"}));
  CloseChildAndWait();

  opened.clear();
  Click("Button5");  // a unit in the image: straight to the connection manager
  EXPECT_EQ(opened, QStringList{"TfEstablecerConexion"});
  EXPECT_TRUE(Session().Image.SluPresent());
}

TEST_F(MainFormTest, PortDialogRoundTrip) {
  TfPort* dlg = Form().PortDialog();
  ASSERT_NE(dlg, nullptr);
  Form().PortSettings1->trigger();
  EXPECT_TRUE(dlg->isVisible());
  EXPECT_EQ(dlg->windowTitle(), "Ports Settings");
  auto* port = dlg->findChild<QComboBox*>("ComboBox1");
  auto* baud = dlg->findChild<QComboBox*>("ComboBox2");
  auto* format = dlg->findChild<QComboBox*>("ComboBox3");
  auto* timeout = dlg->findChild<QSpinBox*>("SpinTimeout");
  ASSERT_NE(timeout, nullptr);
  EXPECT_EQ(port->currentData().toString(), "3");
  EXPECT_TRUE(port->currentText().startsWith("COM 3 (/dev/ttyS2)"));
  EXPECT_EQ(baud->currentText(), "19200");
  EXPECT_EQ(format->currentText(), "8 E 1");
  EXPECT_EQ(timeout->value(), 800);
  EXPECT_EQ(port->itemText(port->count() - 1), "Demo unit");

  // Cancel changes nothing.
  port->setCurrentIndex(port->findData("5"));
  // In this dialog Button2 cancels, Button1 accepts and Button3 restores defaults.
  dlg->findChild<QPushButton*>("Button2")->click();
  EXPECT_EQ(Form().Context().Settings().Line(1), "3 19200 8 E 1 800");

  Form().PortSettings1->trigger();
  EXPECT_EQ(port->currentData().toString(), "3");
  port->setCurrentIndex(port->findData("5"));
  dlg->findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(Form().Context().Settings().Line(1), "5 19200 8 E 1 800");
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  EXPECT_EQ(Form().Context().Port().PortNumber(), 5);
  EXPECT_EQ(Form().Context().Port().Timeout(), 800);

  // The port used last is offered first; a slow line gets a longer timeout.
  Form().PortSettings1->trigger();
  EXPECT_EQ(port->itemData(0).toString(), "5");
  dlg->findChild<QPushButton*>("Button3")->click();  // Default
  // Default gives 9600 8 N 1 but keeps the chosen port.
  EXPECT_EQ(baud->currentText(), "9600");
  EXPECT_EQ(format->currentText(), "8 N 1");
  EXPECT_EQ(port->currentData().toString(), "5");
  baud->setCurrentIndex(baud->findText("1200"));
  timeout->setValue(3000);
  dlg->findChild<QPushButton*>("Button1")->click();
  // 1200 baud with a 3000 ms timeout is written as 5 1200 8 N 1 3000, and the port's timeout
  // follows.
  EXPECT_EQ(Form().Context().Settings().Line(1), "5 1200 8 N 1 3000");
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  EXPECT_EQ(Form().Context().Port().Timeout(), 3000);

  // "Refresh" looks for the devices again and keeps the choice.
  Form().PortSettings1->trigger();
  port->setCurrentIndex(port->findData("7"));
  dlg->findChild<QPushButton*>("ButtonRefresh")->click();
  EXPECT_EQ(port->currentData().toString(), "7");
  dlg->findChild<QPushButton*>("Button2")->click();

  // The demo unit takes the port for this run; line 1 keeps the user's port.
  Form().PortSettings1->trigger();
  port->setCurrentIndex(port->count() - 1);
  dlg->findChild<QPushButton*>("Button1")->click();
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  EXPECT_TRUE(Form().Context().DemoRunning());
  EXPECT_EQ(Form().Context().Port().DevicePath().rfind("/dev/", 0), 0u);
  EXPECT_EQ(Form().Context().Settings().Line(1), "5 1200 8 N 1 3000");
}

TEST_F(MainFormTest, PortDialogLeavesAnUnknownPortEmptyAndKeepsIt) {
  auto lines = SettingsLines();
  // Port 42 is not listed, so no entry is selected (index -1), yet OK must write 42 back
  // unchanged.
  lines[1] = "42 9600 8 N 1 500";
  WriteSettings(lines);
  Form().PortSettings1->trigger();
  TfPort* dlg = Form().PortDialog();
  EXPECT_EQ(dlg->findChild<QComboBox*>("ComboBox1")->currentIndex(), -1);
  dlg->findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(Form().Context().Settings().Line(1), "42 9600 8 N 1 500");
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
}

TEST_F(MainFormTest, PortDialogShowsADevicePathTheMachineDoesNotList) {
  // A pseudo-terminal is not in the machine's list of serial devices; the
  // box shows it anyway, once, before "Demo unit", and OK keeps it.
  auto lines = SettingsLines();
  lines[1] = "/dev/pts/777 9600 8 N 1 500";
  WriteSettings(lines);
  TfPort* dlg = Form().PortDialog();
  auto* port = dlg->findChild<QComboBox*>("ComboBox1");
  // Two rounds check that reopening neither loses the path nor lists it twice, since findText
  // returns the first match and that must be the selected entry.
  for (int round = 0; round < 2; ++round) {
    Form().PortSettings1->trigger();
    EXPECT_EQ(port->currentText(), "/dev/pts/777");
    EXPECT_EQ(port->findText("/dev/pts/777"), port->currentIndex());
    EXPECT_EQ(port->itemText(port->count() - 1), "Demo unit");
    dlg->findChild<QPushButton*>("Button1")->click();
    EXPECT_EQ(Form().Context().Settings().Line(1), "/dev/pts/777 9600 8 N 1 500");
    ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  }
  // While the demo unit runs, the device can be chosen again.
  Form().PortSettings1->trigger();
  port->setCurrentIndex(port->count() - 1);
  dlg->findChild<QPushButton*>("Button1")->click();
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  ASSERT_TRUE(Form().Context().DemoRunning());
  Form().PortSettings1->trigger();
  EXPECT_EQ(port->currentText(), "Demo unit");
  ASSERT_GE(port->findText("/dev/pts/777"), 0);
  port->setCurrentIndex(port->findText("/dev/pts/777"));
  dlg->findChild<QPushButton*>("Button1")->click();
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  EXPECT_FALSE(Form().Context().DemoRunning());
  EXPECT_EQ(Form().Context().Settings().Line(1), "/dev/pts/777 9600 8 N 1 500");
}

TEST_F(MainFormTest, PortDialogTakesATypedDevicePathAndRefusesOtherText) {
  TfPort* dlg = Form().PortDialog();
  auto* port = dlg->findChild<QComboBox*>("ComboBox1");
  Form().PortSettings1->trigger();
  // Text that is not a device path is refused with a PortRefused box inside the dialog.
  port->setEditText("not a port");
  dlg->findChild<QPushButton*>("Button1")->click();
  EXPECT_TRUE(dlg->isVisible());  // refused: the dialog stays, line 1 unchanged
  EXPECT_NE(dlg->findChild<QMessageBox*>("PortRefused"), nullptr);
  EXPECT_EQ(Form().Context().Settings().Line(1), "3 19200 8 E 1 800");

  port->setEditText("/dev/serial/by-id/usb-FTDI-port0");
  dlg->findChild<QPushButton*>("Button1")->click();
  EXPECT_EQ(Form().Context().Settings().Line(1),
            "/dev/serial/by-id/usb-FTDI-port0 19200 8 E 1 800");
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  EXPECT_EQ(Form().Context().Port().DevicePath(), "/dev/serial/by-id/usb-FTDI-port0");
}

TEST_F(MainFormTest, ShutDownClosesTheChildFirstThenWritesTheSettings) {
  // The connection window refuses its first close, so shutting down has to wait for its second.
  Fake("TfEstablecerConexion", "fEstablecerConexion", /*closePasses=*/2);
  Form().show();
  Click("Button19");
  Click("Button5");
  ASSERT_TRUE(Form().ChildOpen());
  Form().Context().MonitorSections = {true, false, true, false, false, false, false, false};

  bool settingsWrittenWithChildOpen = false;
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (Form().ChildOpen() && ReadSettings().value(35) != "11111111")
      settingsWrittenWithChildOpen = true;
  });
  probe.start(5);
  Form().close();
  EXPECT_TRUE(Form().ChildOpen());  // the child refused the first close
  // Waits up to 3000 ms for the child's delayed close and then the window's own close.
  ASSERT_TRUE(QTest::qWaitFor([this] { return !Form().isVisible(); }, 3000));
  probe.stop();
  EXPECT_FALSE(Form().ChildOpen());
  EXPECT_FALSE(settingsWrittenWithChildOpen);
  const QStringList saved = ReadSettings();
  EXPECT_EQ(saved.value(35), "10100000");
  EXPECT_EQ(saved.value(1), "3 19200 8 E 1 800");  // the rest survives
  EXPECT_EQ(saved.value(25), "Y");
}

TEST_F(MainFormTest, ExitWithNoChildClosesAndWritesTheSettings) {
  Form().show();
  // With no child the window closes at once; one false flag followed by seven true ones is written
  // as 01111111.
  Form().Context().MonitorSections = {false, true, true, true, true, true, true, true};
  Form().Exit1->trigger();
  EXPECT_FALSE(Form().isVisible());
  EXPECT_EQ(ReadSettings().value(35), "01111111");
}

TEST_F(MainFormTest, ViewTerminalTogglesAndClears) {
  TfTerminal* term = Form().Terminal();
  term->AddLine("old");
  // Showing the terminal clears the line added before it, and a second trigger hides it.
  Form().ViewTerminal1->trigger();
  EXPECT_TRUE(term->isVisible());
  EXPECT_TRUE(term->Lines().isEmpty());
  EXPECT_EQ(term->objectName(), "fTerminal");
  Form().ViewTerminal1->trigger();
  EXPECT_FALSE(term->isVisible());
}

TEST_F(MainFormTest, ShortSettingsFileLeavesTheTerminalOff) {
  auto lines = SettingsLines();
  lines.resize(36);
  WriteSettings(lines);
  EXPECT_FALSE(Form().ViewTerminal1->isEnabled());
}

TEST_F(MainFormTest, DemoUnitTakesThePortButNotTheSettingsLine) {
  // Built directly with 72 rather than through Form(), so this window starts the demo unit; the
  // startup check is repeated here.
  form = std::make_unique<TMainForm>(72, dir.path().toStdString());
  ASSERT_TRUE(form->StartupMessages().isEmpty())
      << form->StartupMessages().join("; ").toStdString();
  EXPECT_TRUE(form->Context().DemoRunning());
  EXPECT_EQ(form->Context().Port().DevicePath().rfind("/dev/", 0), 0u);
  EXPECT_EQ(form->Context().Settings().Line(1), "3 19200 8 E 1 800");
  EXPECT_TRUE(form->StatusPort->text().startsWith("Demo unit"));

  // Choosing a real port in the dialog ends the demo.
  form->PortSettings1->trigger();
  TfPort* dlg = form->PortDialog();
  EXPECT_EQ(dlg->findChild<QComboBox*>("ComboBox1")->currentText(), "Demo unit");
  auto* box = dlg->findChild<QComboBox*>("ComboBox1");
  box->setCurrentIndex(box->findData("2"));
  dlg->findChild<QPushButton*>("Button1")->click();
  ASSERT_TRUE(QTest::qWaitFor([dlg] { return !dlg->isVisible(); }, 2000));
  EXPECT_FALSE(form->Context().DemoRunning());
  EXPECT_EQ(form->Context().Port().PortNumber(), 2);
  EXPECT_EQ(form->StatusPort->text(), "Port: COM 2 (/dev/ttyS1)  19200 8 E 1");
}

// Size, position and family come back after a restart, from the desktop's
// settings store (the test's own folder), not from the settings file.
TEST_F(MainFormTest, RemembersItselfAcrossRuns) {
  Form().show();
  // A first run fits the screen it starts on.
  const QRect free = QGuiApplication::primaryScreen()->availableGeometry();
  EXPECT_LE(form->width(), free.width());
  EXPECT_LE(form->height(), free.height());
  Click("Button20");
  // HCU and a fixed geometry are chosen before exiting, so both go into the desktop settings
  // store.
  form->setGeometry(QRect(40, 30, 700, 520));
  const QRect before = form->geometry();
  form->Exit1->trigger();
  ASSERT_FALSE(form->isVisible());
  // Destroying the window lets Form() build a second one, which must bring back the geometry and
  // the HCU panel.
  form.reset();

  Form().show();
  EXPECT_EQ(form->geometry(), before);
  EXPECT_EQ(form->Context().SelectedFamily, "HCU");
  EXPECT_FALSE(form->Panel2->isHidden());
  EXPECT_TRUE(form->Panel3->isHidden());
}

TEST_F(MainFormTest, F5ConnectsTheFamilyShown) {
  Fake("TfEstablecerConexion", "fEstablecerConexion");
  Fake("TfHcuEstablecerConexion", "fHcuEstablecerConexion");
  Form().ConnectKey->trigger();  // no family chosen: nothing
  EXPECT_TRUE(opened.isEmpty());
  Click("Button19");
  Form().ConnectKey->trigger();
  EXPECT_EQ(opened, QStringList{"TfEstablecerConexion"});
  EXPECT_EQ(Form().ConnectKey->shortcut(), QKeySequence(Qt::Key_F5));
}

TEST_F(MainFormTest, ASettingsFileThatFailedToLoadIsNotWrittenBack) {
  auto lines = SettingsLines();
  lines[11] = "fifty";
  lines[35] = "10100000";
  WriteSettings(lines);
  QFile before(SettingsPath());
  ASSERT_TRUE(before.open(QIODevice::ReadOnly));
  const QByteArray original = before.readAll();
  before.close();

  // Built directly because Form() expects no startup messages; Session() below reaches this same
  // window through Form().
  form = std::make_unique<TMainForm>(-1, dir.path().toStdString());
  EXPECT_EQ(form->StartupMessages(),
            QStringList{"Error : Unable to process initialization file !!!"});
  EXPECT_EQ(form->Context().Port().PortNumber(), 3);  // read before the bad line
  EXPECT_EQ(Session().StationAddress, 0x501);
  form->show();
  form->Exit1->trigger();
  EXPECT_FALSE(form->isVisible());

  QFile after(SettingsPath());
  ASSERT_TRUE(after.open(QIODevice::ReadOnly));
  EXPECT_EQ(after.readAll(), original);  // line 35 kept, not the defaults in force
}

namespace {

// The File menu with the file dialogs answered by the test: each dialog the
// main window asks for is recorded and given the next of `answers` ("" is a
// cancel).
class FileMenuTest : public MainFormTest {
 protected:
  // SetUp runs after the fixture's constructor, so this call builds the window. The replacement
  // records each request and answers at once with the next queued path, or an empty string once
  // the queue is empty.
  void SetUp() override {
    Form().SetFileDialog([this](const TMainForm::FileDialogRequest& request,
                                std::function<void(const QString&)> done) {
      requests.push_back(request);
      done(answers.isEmpty() ? QString() : answers.takeFirst());
    });
  }

  // A classic field unit (model 6) with its descriptor, or a hub.
  void ReadFieldUnit(int tableValue) {
    TSession& s = Session();
    // Addresses 512 to 715 get (a*7) & 0xFF, which covers the serial at 512 to 519, so a unit
    // counts as read; address 600, for example, holds 4200 & 0xFF = 104.
    for (int a = 512; a <= 715; ++a) s.Image.Set(a, (a * 7) & 0xFF);
    s.Image.Set(522, 6);
    // Model 6 is set at 522, and the 264 addresses from 34464 to 34727 hold tableValue.
    for (int a = 34464; a <= 34727; ++a) s.Image.Set(a, tableValue);
    s.Slu.ProductName = "812";
    s.Slu.DigitalInputs = s.Slu.Totalizers = s.Slu.FlowMeters = 4;
    s.Slu.Outputs = 8;
    s.Slu.AnalogInputs = 2;
    s.Slu.AnalogResolution = 10;
    // Radio band limits; a later test changes TxHigh so that a saved profile's band differs.
    s.Slu.TxHigh = s.Slu.RxHigh = 4700000;
    s.Slu.TxLow = s.Slu.RxLow = 4500000;
  }
  void ReadHub(int tableValue) {
    TSession& s = Session();
    // Hub addresses 0 to 127 hold their own number, and the 512 addresses from 64000 to 64511 hold
    // tableValue.
    for (int a = 0; a <= 127; ++a) s.Image.SetHub(a, a);
    for (int a = 64000; a <= 64511; ++a) s.Image.SetHub(a, tableValue);
    s.Hcu.ModelName = "Verdalo HCU";
    s.Hcu.TxHigh = s.Hcu.RxHigh = 4600000;
    s.Hcu.TxLow = s.Hcu.RxLow = 4550000;
  }

  // An empty name gives the Profiles folder itself with a trailing slash, which is how the dialog
  // requests report it.
  QString Profiles(const QString& name) const { return dir.path() + "/Profiles/" + name; }

  // The text of the visible message box and its kind; closes it with OK.
  std::pair<QString, QMessageBox::Icon> TakeMessage() {
    // With no open box this returns (no message) and NoIcon, so the comparison fails with a
    // readable value. Clicking OK and running events lets the window go on, for instance to ask
    // for the next file.
    auto* box = qobject_cast<QMessageBox*>(MessageBox());
    if (!box) return {"(no message)", QMessageBox::NoIcon};
    const auto seen = std::make_pair(box->text(), box->icon());
    box->button(QMessageBox::Ok)->click();
    QApplication::processEvents();
    return seen;
  }

  static int LineCount(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    // Counts CRLF pairs, which is the line count when every line ends in CRLF; returns -1 when the
    // file cannot be opened.
    return static_cast<int>(f.readAll().count("\r\n"));
  }

  std::vector<TMainForm::FileDialogRequest> requests;
  QStringList answers;
};

}  // namespace

TEST_F(FileMenuTest, SaveWritesEachUnitUnderItsKindFieldUnitFirst) {
  ReadFieldUnit(0x11);
  ReadHub(0x22);
  Click("Button19");
  // Two answers for one trigger: one file per unit, field unit first.
  answers = {Profiles("farm1.pfl"), Profiles("site.a.pfl")};
  Form().SaveFile1->trigger();

  ASSERT_EQ(requests.size(), 1u);  // the hub's dialog waits for the first message
  EXPECT_TRUE(requests[0].save);
  EXPECT_EQ(requests[0].folder, Profiles(""));
  EXPECT_TRUE(QDir(Profiles("")).exists());
  EXPECT_EQ(requests[0].filter, "Profile files (*.pfl)");
  EXPECT_EQ(requests[0].defaultSuffix, "pfl");
  EXPECT_EQ(TakeMessage(), std::make_pair(QString("Save completed OK."), QMessageBox::Information));
  // farm1.pfl becomes farm1_SLU.pfl; with several dots the kind goes before the first, so
  // site.a.pfl becomes site_HCU.a.pfl.
  EXPECT_EQ(LineCount(Profiles("farm1_SLU.pfl")), 357);

  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(TakeMessage(), std::make_pair(QString("Save completed OK."), QMessageBox::Information));
  EXPECT_EQ(LineCount(Profiles("site_HCU.a.pfl")), 567);
  EXPECT_EQ(MessageBox(), nullptr);

  // Programs: one dialog per unit, program files, and a cancelled dialog
  // writes nothing and says nothing.
  requests.clear();
  // The empty first answer cancels the field unit's program, so only the hub's file is written and
  // only one message appears.
  answers = {"", Profiles("hub.pgm")};
  Form().SaveProgram1->trigger();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].filter, "Program files (*.pgm)");
  EXPECT_EQ(requests[0].defaultSuffix, "pgm");
  EXPECT_EQ(TakeMessage(), std::make_pair(QString("Save completed OK."), QMessageBox::Information));
  EXPECT_EQ(MessageBox(), nullptr);
  EXPECT_EQ(LineCount(Profiles("hub_HCU.pgm")), 514);
  // Three files in all: the two profiles and one program.
  EXPECT_EQ(QDir(Profiles("")).entryList(QDir::Files).size(), 3);
}

TEST_F(FileMenuTest, MergeAndLoadPutTheFileIntoTheImage) {
  ReadFieldUnit(0x33);
  Click("Button19");
  answers = {Profiles("unit.pfl")};
  Form().SaveFile1->trigger();
  TakeMessage();
  answers = {Profiles("unit.pgm")};
  Form().SaveProgram1->trigger();
  TakeMessage();

  // Zeroing the table shows that the program load brings the saved 0x33 back.
  for (int a = 34464; a <= 34727; ++a) Session().Image.Set(a, 0);
  requests.clear();
  answers = {Profiles("unit_SLU.pgm")};
  Form().LoadProgram1->trigger();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_FALSE(requests[0].save);
  EXPECT_EQ(requests[0].folder, Profiles(""));
  EXPECT_EQ(TakeMessage(),
            std::make_pair(QString("Load completed OK. Some programs may have changed. You must do "
                                   "a SEND now to make this configuration permanent."),
                           QMessageBox::Information));
  EXPECT_EQ(Session().Image.At(34500), 0x33);

  // Clearing 600 shows that the merge restores (600*7) & 0xFF = 104.
  Session().Image.Set(600, 0);
  answers = {Profiles("unit_SLU.pfl")};
  Form().LoadFile1->trigger();
  EXPECT_EQ(TakeMessage(),
            std::make_pair(QString("Merge completed OK. Some configuration may have changed. You "
                                   "must do a SEND now to make this configuration permanent."),
                           QMessageBox::Information));
  EXPECT_EQ(Session().Image.At(600), (600 * 7) & 0xFF);
}

TEST_F(FileMenuTest, EveryRefusalIsShownInTheErrorBox) {
  Click("Button19");
  // Nothing read: each item says so without asking for a file.
  struct Empty {
    QAction* TMainForm::*item;
    const char* text;
  };
  // Pointers to the menu actions let one loop trigger each item; with nothing read, none of them
  // asks for a file.
  const Empty empties[] = {
      {&TMainForm::SaveFile1, "ERROR : There is nothing to save !!!."},
      {&TMainForm::SaveProgram1, "ERROR : There is nothing to save !!!."},
      {&TMainForm::LoadFile1, "ERROR : You must be connected to a unit before merging a profile."},
      {&TMainForm::LoadProgram1,
       "ERROR : You must be connected to a unit before loading a program."},
  };
  for (const Empty& e : empties) {
    (Form().*e.item)->trigger();
    EXPECT_EQ(TakeMessage(), std::make_pair(QString(e.text), QMessageBox::Critical));
  }
  EXPECT_TRUE(requests.empty());

  ReadFieldUnit(0x44);
  answers = {Profiles("band.pfl")};
  Form().SaveFile1->trigger();
  TakeMessage();
  // A program file of three short lines, one of them empty, which the load must refuse by its
  // size.
  QFile corrupted(Profiles("bad.pgm"));
  ASSERT_TRUE(corrupted.open(QIODevice::WriteOnly));
  corrupted.write("00\r\n\r\n0000\r\n");
  corrupted.close();

  // The saved profile recorded 4700000, so a different TxHigh makes the merge refuse.
  Session().Slu.TxHigh = 4700125;  // another radio band
  const int before = Session().Image.At(34500);
  struct Refusal {
    QAction* TMainForm::*item;
    QString file;
    QString text;
  };
  const Refusal refusals[] = {
      {&TMainForm::LoadFile1, Profiles("band_SLU.pfl"),
       "ERROR : Connected SLU has a different Radio Band. Merge aborted !"},
      {&TMainForm::LoadProgram1, Profiles("bad.pgm"),
       "ERROR : Unexpected file size . Load aborted !"},
  };
  for (const Refusal& r : refusals) {
    answers = {r.file};
    (Form().*r.item)->trigger();
    EXPECT_EQ(TakeMessage(), std::make_pair(r.text, QMessageBox::Critical));
    // Each refusal leaves the table as it was.
    EXPECT_EQ(Session().Image.At(34500), before);
  }
  // A file that cannot be read names itself in the error box.
  answers = {Profiles("gone.pfl")};
  Form().LoadFile1->trigger();
  const auto missing = TakeMessage();
  EXPECT_TRUE(missing.first.contains("gone.pfl")) << missing.first.toStdString();
  EXPECT_EQ(missing.second, QMessageBox::Critical);
}

TEST_F(MainFormTest, RxTestStartsTheDiagnosticsProgramWithThePortAndUnitAddress) {
  TMainForm& main = Form();
  QTemporaryDir suite;
  const QString folder = suite.path() + "/SLU RSSI Mon";
  QDir().mkpath(folder);
  {
    QFile f(folder + "/SLU_RSSI_Monitor");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(
        "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$PWD/args.tmp\"\nmv \"$PWD/args.tmp\" "
        "\"$PWD/args.txt\"\n");
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  }
  const std::string savedExeDir = main.Context().ExeDir;
  // The program is looked for at ExeDir plus SLU RSSI Mon/SLU_RSSI_Monitor, so ExeDir has to end
  // in a slash.
  main.Context().ExeDir = suite.path().toStdString() + "/";
  Session().StationAddress = 0x0C01;
  main.StartRssiMonitor();
  const QString out = folder + "/args.txt";
  ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(out); }, 5000));
  QFile f(out);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts),
            QStringList({"Port:3", "Unidad:0C01", "Delay:500", "AutoRSSI:"}));
  EXPECT_EQ(MessageBox(), nullptr);

  // Without the program: a message naming where it was looked for.
  main.Context().ExeDir = suite.path().toStdString() + "/elsewhere/";
  main.StartRssiMonitor();
  auto* box = qobject_cast<QMessageBox*>(MessageBox());
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().contains(suite.path() + "/elsewhere/SLU RSSI Mon/SLU_RSSI_Monitor"));
  main.Context().ExeDir = savedExeDir;
  Session().StationAddress = -1;
}

// The terminal's "Save…": the lines shown, each with its time stamp, in the
// file chosen; a file that cannot be written is said so, and nothing is lost.
TEST(TerminalSave, WritesTheTrafficWithTimeStamps) {
  // This test has no fixture, so it makes the shared application itself.
  TestApp();
  QTemporaryDir dir;
  TfTerminal term;
  term.AddLine("Tx : 00 00 03 00 50 02 ");
  term.AddLine("Timeout!!!");
  term.SaveButton->click();
  // The Save button leaves a file dialog named SaveTrafficDialog as the terminal's child;
  // selecting a file and accepting the dialog acts as the user.
  auto* dialog = term.findChild<QFileDialog*>("SaveTrafficDialog");
  ASSERT_NE(dialog, nullptr);
  const QString path = dir.filePath("traffic.txt");
  dialog->selectFile(path);
  static_cast<QDialog*>(dialog)->accept();  // as its Save button does
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2);
  // Each line starts with a date, a time with three millisecond digits, and two spaces before the
  // text.
  const QRegularExpression stamp("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d\\.\\d{3}  ");
  EXPECT_TRUE(stamp.match(lines[0]).hasMatch()) << lines[0].toStdString();
  EXPECT_TRUE(lines[0].endsWith("  Tx : 00 00 03 00 50 02 "));
  EXPECT_TRUE(lines[1].endsWith("  Timeout!!!"));

  // Saving into a missing folder returns false and leaves a SaveTrafficFailed box as the
  // terminal's child.
  EXPECT_FALSE(term.SaveTo(dir.filePath("no-such-folder/traffic.txt")));
  auto* box = term.findChild<QMessageBox*>("SaveTrafficFailed");
  ASSERT_NE(box, nullptr);
  box->close();
  // Clear empties the log as well as the lines shown.
  term.Clear();
  EXPECT_TRUE(term.Log().Empty());
}
