// The monitor and radio test windows against a simulated unit, offscreen:
// what they show, the actions from their buttons, and closing them at any
// moment.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <chrono>

#include "MonitorRig.h"
#include "editors/uEnterValue.h"
#include "monitors/uMonitor.h"
#include "monitors/uTxTest.h"

namespace verdalo {
namespace {

using monitor_test::MonitorRig;
using namespace std::chrono_literals;

// The static is initialised on the first call only, so every later call returns the same
// application; argc and argv stay alive with it.
QApplication& WindowApp() {
  static int argc = 1;
  static char name[] = "test_monitors";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Runs both loops: the link's and Qt's.
bool Spin(MonitorRig& rig, const std::function<bool()>& pred,
          std::chrono::milliseconds limit = 5000ms) {
  // The deadline is fixed on entry; each round gives Qt one event pass and the dispatcher up to 5
  // ms.
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    if (pred()) return true;
    rig.dispatcher.RunUntil(pred, 5ms);
    if (pred()) return true;
  }
  // One last check once the deadline has passed.
  return pred();
}

// Each test gets a rig built with 72, checked as started and connected before the window opens.
class MonitorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    WindowApp();
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Connect());
  }
  // With confirmations set, buttons such as BTx ask first; sections points at the fixture's array
  // so the window's choices land there, and openTxTest only counts calls.
  TfMonitor* Open(bool confirmations = false) {
    MonitorWindowEnv env;
    env.seq = &rig.seq;
    env.session = &rig.session;
    env.shell = &rig.shell;
    env.enterValue = &enter;
    env.confirmations = confirmations;
    env.sections = &sections;
    env.openTxTest = [this] { ++txOpened; };
    auto* w = new TfMonitor(std::move(env));
    rig.onData = [p = QPointer<TfMonitor>(w)](const Bytes& r) {
      if (p) p->PortData(r);
    };
    rig.onTimeout = [p = QPointer<TfMonitor>(w)] {
      if (p) p->PortTimeout();
    };
    w->show();
    w->Start();
    return w;
  }

  // Declared first because members initialise in declaration order and the editor below is a
  // widget that needs the application.
  QApplication& app = WindowApp();
  MonitorRig rig{72};
  TfEnterValue enter;
  // All eight sections start shown; the window writes its choices back into this array.
  std::array<bool, 8> sections{true, true, true, true, true, true, true, true};
  int txOpened = 0;
};

TEST_F(MonitorWindow, ShowsTheUnitInItsNamedFields) {
  QPointer<TfMonitor> w = Open();
  // Waits for the first poll to fill a label, then checks that every named widget can still be
  // found by name.
  ASSERT_TRUE(Spin(rig, [&] { return !w->findChild<QLabel*>("StaticText16")->text().isEmpty(); }));
  EXPECT_EQ(w->windowTitle(), "UNIT MONITOR");
  EXPECT_EQ(w->objectName(), "fMonitor");
  EXPECT_EQ(w->findChild<QLabel*>("StaticText16")->text(), QString::fromUtf8("25 \u00baC"));
  for (const char* name :
       {"pDI1", "pT1", "pC1", "stVolt12V", "StaticText17", "StaticText18", "StaticText15",
        "StTextMD", "StaticText70", "StaticText71", "StaticText69", "StaticText72", "LProgAuto",
        "SAutonomos", "LOverflow", "SCierreSC", "stValRSSITx", "stValErrorsTx"})
    EXPECT_NE(w->findChild<QLabel*>(name), nullptr) << name;
  for (const char* name : {"pAI1", "Panel6", "Panel13"})
    EXPECT_NE(w->findChild<QFrame*>(name), nullptr) << name;
  EXPECT_NE(w->findChild<QPushButton*>("BSol"), nullptr);
  EXPECT_FALSE(w->findChild<QLabel*>("pT1")->text().isEmpty());
  // Hiding a section is remembered when the window closes.
  w->CheckBoxes[6]->setChecked(false);
  EXPECT_FALSE(w->Sections[6]->isVisible());
  w->close();
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  EXPECT_FALSE(sections[6]);
}

TEST_F(MonitorWindow, OutputSwitchedFromTheWindowReachesTheUnit) {
  QPointer<TfMonitor> w = Open();
  ASSERT_TRUE(
      Spin(rig, [&] { return w->Run().Polls() >= 1 && !w->StaticText18->text().isEmpty(); }));
  // The output count comes from the session filled by the poll, so every output is switched off
  // first and then only output 1 is switched on.
  const int outputs = rig.session.Slu.Outputs;
  ASSERT_GE(outputs, 2);
  for (int k = 0; k < outputs; ++k) w->BOff[static_cast<std::size_t>(k)]->click();
  EXPECT_TRUE(w->BSol->isEnabled());
  w->BOn[1]->click();
  EXPECT_FALSE(w->BOff[1]->isChecked());
  w->BSol->click();
  // With only output 1 on, the expected word is 1 << 1 = 0x0002.
  ASSERT_TRUE(Spin(rig, [&] { return rig.unit.Snapshot().PeekValue(1488, 2) == 0x0002u; }));
  w->close();
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
}

TEST_F(MonitorWindow, TotalizerEnteredInTheDialogIsWrittenToTheUnit) {
  QPointer<TfMonitor> w = Open();
  ASSERT_TRUE(Spin(rig, [&] { return w->Run().Polls() >= 1; }));
  // Totalizers are numbered from one: 3 maps to pT[2] and TotalizerPending[2].
  w->TotalizerClick(3);
  ASSERT_TRUE(enter.IsRunning());
  EXPECT_EQ(enter.windowTitle(), "Totalizer Value");
  EXPECT_EQ(enter.Label1->text(), "Enter new value for Totalizer 3 :");
  EXPECT_EQ(enter.Label3->text(), "Allowed range : from 0 to 99999999");
  enter.Edit1->setText("5000000");
  enter.Button1->click();
  // The label shows the new value at once as eight digits, 05000000, before the write completes.
  EXPECT_EQ(w->pT[2]->text(), "0 5 0 0 0 0 0 0");
  ASSERT_TRUE(Spin(rig, [&] { return !w->Run().Requests().TotalizerPending[2]; }));
  const auto hi = rig.unit.Snapshot().PeekValue(1368, 2);
  // 500 is the upper four of the eight decimal digits 0500 0000.
  EXPECT_EQ(hi, 500u);
  w->close();
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
}

TEST_F(MonitorWindow, ClosingMidCycleStopsTheListAndNothingCallsBack) {
  QPointer<TfMonitor> w = Open();
  // Two polls plus a busy line ensure the close happens while a request is in flight.
  ASSERT_TRUE(Spin(rig, [&] { return w->Run().Polls() >= 2 && !rig.seq.Com().Idle(); }));
  w->close();
  // First pass: the window stays a moment, but the line is already quiet.
  ASSERT_FALSE(w.isNull());
  // In this first pass the list is already empty and the port closed, although the window object
  // is still alive.
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_FALSE(rig.port.IsOpen());
  EXPECT_EQ(rig.shell.status, "Monitor Closing");
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  EXPECT_EQ(rig.seq.Owner(), nullptr);
  EXPECT_FALSE(rig.seq.HasOnFinished());
  // Clears the unit's request log, then runs both loops for 600 ms with a never-true predicate to
  // show that no request follows and the status line is reset.
  rig.unit.ClearRequests();
  Spin(
      rig, [] { return false; }, 600ms);
  EXPECT_TRUE(rig.unit.Requests().empty());
  EXPECT_EQ(rig.shell.status, "");
}

TEST_F(MonitorWindow, ClosingMidActionAndDuringAConfirmation) {
  // With confirmations on, BTx opens a ConfirmBox instead of acting at once.
  QPointer<TfMonitor> w = Open(true);
  ASSERT_TRUE(Spin(rig, [&] { return w->Run().Polls() >= 1; }));
  w->BVolt->click();
  // Waits until the cycle started by BVolt reports the expected steps, so the window is in the
  // middle of an action.
  ASSERT_TRUE(Spin(rig, [&] { return w->Run().LastCycle().Steps == "931"; }));
  w->BTx->click();  // asks first
  QPointer<QMessageBox> box = w->findChild<QMessageBox*>("ConfirmBox");
  ASSERT_FALSE(box.isNull());
  w->close();
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  // Closing the window also destroys its open confirmation, and the Tx test is never requested.
  EXPECT_TRUE(box.isNull());
  EXPECT_EQ(txOpened, 0);
  EXPECT_EQ(rig.seq.Owner(), nullptr);
  EXPECT_FALSE(rig.port.IsOpen());
}

TEST_F(MonitorWindow, TxButtonClosesThenAsksForTheTest) {
  QPointer<TfMonitor> w = Open();
  ASSERT_TRUE(Spin(rig, [&] { return w->Run().Polls() >= 1; }));
  // Without confirmations the button closes the window, and openTxTest is called exactly once.
  w->BTx->click();
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  EXPECT_EQ(txOpened, 1);
}

TEST_F(MonitorWindow, TxTestIsSwitchedOffHoweverItCloses) {
  // Built directly on the rig's sequence, without the monitor window's environment.
  QPointer<TfTxTest> w = new TfTxTest(rig.seq);
  rig.onData = [w](const Bytes& r) {
    if (w) w->PortData(r);
  };
  rig.onTimeout = [w] {
    if (w) w->PortTimeout();
  };
  w->show();
  w->Start();
  ASSERT_TRUE(Spin(rig, [&] { return rig.unit.Status().txTest; }));
  ASSERT_TRUE(Spin(rig, [&] { return w->Label1->text() == "Tx Test is ON"; }));
  w->close();  // the close box: switch-off first
  // The close is held back while the switch-off is sent, so the window still exists right after
  // close returns.
  ASSERT_FALSE(w.isNull());
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  EXPECT_FALSE(rig.unit.Status().txTest);
  EXPECT_FALSE(rig.port.IsOpen());

  // A test window freed without its close still sends the switch-off.
  QPointer<TfTxTest> again = new TfTxTest(rig.seq);
  rig.onData = [again](const Bytes& r) {
    if (again) again->PortData(r);
  };
  again->Start();
  ASSERT_TRUE(Spin(rig, [&] { return rig.unit.Status().txTest; }));
  // Lets the switch-on list drain; its result is not asserted.
  Spin(rig, [&] { return rig.seq.StepCount() == 0; });
  // Deleted without being closed, and the unit's Tx test must still end up off.
  delete again.data();
  ASSERT_TRUE(Spin(rig, [&] { return !rig.unit.Status().txTest; }));
}

}  // namespace
}  // namespace verdalo
