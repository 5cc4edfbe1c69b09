// The push-button, e-Seep and hub monitor windows against a simulated unit,
// offscreen: their named fields fill, and closing them in the middle of a
// cycle leaves no list running.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <chrono>

#include "MonitorRig.h"
#include "editors/uEnterValue.h"
#include "link/UComunicacionModbus.h"
#include "monitors/uMonitorBtn.h"
#include "monitors/uMonitorHcu.h"
#include "monitors/uMonitoreSeep.h"

namespace verdalo {
namespace {

using monitor_test::MonitorRig;
using namespace std::chrono_literals;

QApplication& App() {
  // QApplication keeps references to argc and argv, so both are static and stay alive as long as
  // it does.
  static int argc = 1;
  static char name[] = "test_monitors";
  static char* argv[] = {name, nullptr};
  // Qt allows one QApplication per process, so an existing instance is reused and a new one is
  // made only when none exists yet.
  static QApplication* app = QApplication::instance()
                                 ? static_cast<QApplication*>(QApplication::instance())
                                 : new QApplication(argc, argv);
  return *app;
}

// Alternates one pass of Qt's event queue with up to 5 ms of the rig's dispatcher until pred
// holds; once the limit (5 s by default) runs out it returns pred's last value, so a success at
// the deadline still counts.
bool Spin(MonitorRig& rig, const std::function<bool()>& pred,
          std::chrono::milliseconds limit = 5000ms) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    QApplication::processEvents();
    if (pred()) return true;
    // The dispatcher can return early when pred becomes true, hence the check straight after it.
    rig.dispatcher.RunUntil(pred, 5ms);
    if (pred()) return true;
  }
  return pred();
}

// The parameter, 26 or 27, is passed to the rig and also picks the window class: 26 opens the
// push-button window and any other value opens the e-Seep one.
class SmallUnitWindow : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
    App();
    // Stops the test here if the rig failed to start or to connect, since no window could poll it.
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Connect());
  }
  // Builds the environment from the rig's sequence, session and shell plus the fixture's value
  // editor, and returns the window already shown and started.
  TfSmallUnitMonitor* Open() {
    MonitorWindowEnv env;
    env.seq = &rig.seq;
    env.session = &rig.session;
    env.shell = &rig.shell;
    env.enterValue = &enter;
    TfSmallUnitMonitor* w = nullptr;
    if (GetParam() == 26)
      w = new TfMonitorBtn(std::move(env));
    else
      w = new TfMonitoreSeep(std::move(env));
    // The window's object name is recorded as the shell's active window before the first cycle
    // starts.
    rig.shell.active = w->objectName().toStdString();
    // The callbacks hold QPointers, which Qt nulls when the window is destroyed, so replies
    // arriving after its deferred deletion are dropped.
    rig.onData = [p = QPointer<TfSmallUnitMonitor>(w)](const Bytes& r) {
      if (p) p->PortData(r);
    };
    rig.onTimeout = [p = QPointer<TfSmallUnitMonitor>(w)] {
      if (p) p->PortTimeout();
    };
    w->show();
    w->Start();
    return w;
  }

  QApplication& app = App();  // before any widget
  // Built after app, as members initialise in declaration order.
  MonitorRig rig{GetParam()};
  TfEnterValue enter;
};

TEST_P(SmallUnitWindow, ShowsTheUnitAndClosesMidCycle) {
  QPointer<TfSmallUnitMonitor> w = Open();
  const bool button = GetParam() == 26;
  EXPECT_EQ(w->objectName(), button ? "fMonitorBtn" : "fMonitoreSeep");
  EXPECT_EQ(w->windowTitle(), button ? "UNIT MonitorBtn" : "UNIT MONITOR");
  EXPECT_EQ(w->property("Tag").toInt(), button ? 1 : 3);
  // Waits for the first poll to fill the voltage label; the expected texts below come from the
  // rig's simulated unit.
  ASSERT_TRUE(Spin(rig, [&] { return !w->stVoltage->text().isEmpty(); }));
  EXPECT_EQ(w->stVoltage->text(), "12.61 V");
  EXPECT_TRUE(w->BResetOverflow->isEnabled());
  EXPECT_FALSE(w->BStart->isVisible());
  if (button) {
    EXPECT_EQ(w->findChild<QLabel*>("pUT1")->text(), "0 0 0 0 4 3 2 1");
  } else {
    EXPECT_FALSE(w->findChild<QFrame*>("PSensor1")->findChild<QLabel*>()->text().isEmpty());
    EXPECT_EQ(w->LProgAuto->text(), "Activados");
  }

  // "Reset Overflow Alarms" clears the unit's alarm word.
  w->BResetOverflow->click();
  // The button goes disabled once the reset has gone through, and only then is the unit's value
  // read back.
  ASSERT_TRUE(Spin(rig, [&] { return !w->BResetOverflow->isEnabled(); }));
  EXPECT_EQ(rig.unit.Snapshot().PeekValue(1486, 2), 0u);

  // Waits until the poller is busy with steps queued, so the close lands in the middle of a cycle.
  ASSERT_TRUE(Spin(rig, [&] { return w->Run().Poller().Busy() && rig.seq.StepCount() != 0; }));
  w->close();
  // Close empties the sequence at once, while the window object still exists.
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_EQ(rig.shell.status, button ? "MonitorBtn Closing" : "Monitor Closing");
  // The window is deleted later from the event loop, so Spin is needed before the pointer goes
  // null; by then the sequence must have no owner.
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_EQ(rig.seq.Owner(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Models, SmallUnitWindow, ::testing::Values(26, 27));

TEST(HubWindow, ShowsTheHubSetsItsClockAndClosesMidCycle) {
  App();
  // Unlike the fixture tests, this one adds its own Modbus layer and sequence on the rig's port,
  // so two lists are checked at close.
  MonitorRig rig{44};
  ASSERT_TRUE(rig.started);
  rig.session.StationAddress = rig.unit.StationAddress();
  rig.session.Image.SetHub(0, 1);
  rig.session.Image.SetHub(10, 44);
  rig.shell.active = "fMonitorHcu";
  TComunicModbus modbus{rig.port};
  modbus.FStepDelay = 0;
  TSecuenciaModbus mseq{modbus, rig.dispatcher, rig.shell};
  HubMonitorEnv env;
  env.seq = &rig.seq;
  env.modbus = &mseq;
  env.session = &rig.session;
  env.shell = &rig.shell;
  QPointer<TfMonitorHcu> w = new TfMonitorHcu(std::move(env));
  rig.onData = [w](const Bytes& r) {
    if (w) w->PortData(r);
  };
  rig.onTimeout = [w] {
    if (w) w->PortTimeout();
  };
  w->show();
  w->Start();
  EXPECT_EQ(w->objectName(), "fMonitorHcu");
  EXPECT_GE(w->width(), 410);
  ASSERT_TRUE(Spin(rig, [&] { return !w->stPower->text().isEmpty(); }));
  EXPECT_EQ(w->stPower->text(), "992 mW");
  // The address shows as high byte, a dash, then low byte: 0x0C01 would read 12-1.
  EXPECT_EQ(
      w->EUnitAddress->text(),
      QString("%1-%2").arg(rig.unit.StationAddress() / 256).arg(rig.unit.StationAddress() % 256));
  EXPECT_FALSE(w->StaticText18->text().isEmpty());

  // A fixed clock makes the write predictable: the fourth and fifth bytes, 8 and 9, are expected
  // as high and low byte of one register, 0x0809.
  w->Run().SetClock([] { return Bytes{0, 5, 6, 7, 8, 9, 27, 3}; });
  w->BSetTime->click();
  // BSetTime stays checked while the write is in progress and unchecks when it ends.
  EXPECT_TRUE(w->BSetTime->isChecked());
  ASSERT_TRUE(Spin(rig, [&] { return !w->BSetTime->isChecked(); }));
  EXPECT_EQ(rig.unit.PeekRegister(0x300A), (8 << 8) | 9);

  ASSERT_TRUE(Spin(rig, [&] { return w->Run().Poller().Busy() && rig.seq.StepCount() != 0; }));
  w->close();
  // Close empties both the rig's sequence and the Modbus sequence straight away.
  EXPECT_EQ(rig.seq.StepCount(), 0);
  EXPECT_EQ(mseq.StepCount(), 0);
  ASSERT_TRUE(Spin(rig, [&] { return w.isNull(); }));
  EXPECT_EQ(mseq.Owner(), nullptr);
  EXPECT_EQ(rig.seq.Owner(), nullptr);
  // Clears the callbacks so nothing set up by this test is called while its locals unwind.
  rig.onData = nullptr;
  rig.onTimeout = nullptr;
}

}  // namespace
}  // namespace verdalo
