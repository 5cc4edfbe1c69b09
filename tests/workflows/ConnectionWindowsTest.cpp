// The Connection Manager windows, offscreen, against simulated units: what
// the installer sees after CONNECT, for a good unit, a silent one and an
// unsupported one. A small host stands in for the main window: it keeps the
// status bar texts and routes the port's events to the window.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <chrono>
#include <functional>

#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Descriptors.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/QtDispatcher.h"
#include "transport/UComPort.h"
#include "workflows/test_gui_app.h"
#include "workflows/uEstablecerConexion.h"
#include "workflows/uHcuEstablecerConexion.h"

namespace verdalo {
namespace {

bool WaitFor(const std::function<bool()>& done, int ms = 5000) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 20);
    // Windows closed with delete-on-close go at once, as in a running suite.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  return done();
}

struct Host : IShellHost {
  std::string status, connection;
  QPointer<QWidget> active;
  void ShowStatus(const std::string& t) override { status = t; }
  void ShowConnection(const std::string& t) override { connection = t; }
  std::string ActiveWindowName() const override {
    return active ? active->objectName().toStdString() : std::string();
  }
  IPortClient* Client() const { return dynamic_cast<IPortClient*>(active.data()); }
};

// The link to a simulated unit, on the suite's Qt dispatcher or on a manual
// clock that the test moves itself.
template <class Dispatcher>
struct RigOn : ::testing::Test {
  RigOn() { App(); }
  Dispatcher dispatcher;
  Host host;
  TComPort port{"test",
                [this](TComPort&, const Bytes& d) {
                  if (auto* c = host.Client()) c->PortData(d);
                },
                [this](TComPort&, const Bytes&) {
                  if (auto* c = host.Client()) c->PortTimeout();
                },
                dispatcher};
  TComunic com{port};
  TSecuencia seq{com, dispatcher, host};
  TSession session;
  TStepCatalogue catalogue{session};

  void Attach(const sim::UnitSimulator& unit, int timeoutMs = 400) {
    seq.SetCatalogue(&catalogue);
    port.SetSettings(unit.SlavePath() + " 9600 8 N 1 " + std::to_string(timeoutMs));
    com.FStepDelay = 0;
  }
  // The conversation is over: its list has run to the end or was stopped.
  bool Idle() const { return seq.StepCount() == 0; }

  static QString Text(QWidget* w, const char* name) {
    auto* l = w->findChild<QLabel*>(name);
    return l ? l->text() : QString("<no %1>").arg(name);
  }
  static bool Shown(QWidget* w, const char* name) {
    auto* c = w->findChild<QWidget*>(name);
    return c && !c->isHidden();
  }
  static QString Address(const sim::UnitSimulator& unit, int high) {
    return QString("%1-%2").arg(unit.Peek(high)).arg(unit.Peek(high + 1));
  }
};
using Rig = RigOn<QtDispatcher>;

struct FieldCase {
  int model;
  bool radioShown, boardsShown;
};

class FieldWindow : public Rig, public ::testing::WithParamInterface<FieldCase> {};

TEST_P(FieldWindow, ConnectShowsTheSummary) {
  const FieldCase c = GetParam();
  sim::UnitSimulator unit(c.model);
  ASSERT_TRUE(unit.Start());
  Attach(unit);
  auto* w = new TfEstablecerConexion(seq, session, host, "/tmp/");
  w->setAttribute(Qt::WA_DeleteOnClose);
  host.active = w;
  w->show();
  w->Start();
  EXPECT_EQ(w->windowTitle(), "Connection Manager");
  EXPECT_EQ(w->objectName(), "fEstablecerConexion");

  const QString type = QString::fromStdString(ModelName(c.model));
  ASSERT_TRUE(WaitFor([&] { return w->Label1->text() == type + " Online" && Idle(); }))
      << w->Label1->text().toStdString();
  EXPECT_TRUE(Shown(w, "Panel2"));
  EXPECT_EQ(Text(w, "StaticText16"), type);
  EXPECT_EQ(Text(w, "StaticText14"), Address(unit, 592));
  EXPECT_EQ(Shown(w, "Sttiporadio"), c.radioShown);
  EXPECT_EQ(Shown(w, "LabelSttiporadio"), c.radioShown);
  EXPECT_EQ(Shown(w, "lblSol1"), c.boardsShown);
  EXPECT_EQ(Shown(w, "GroupBoxSol"), c.boardsShown);
  EXPECT_TRUE(Text(w, "StaticText2").endsWith(" ºC"));
  EXPECT_EQ(host.status, (type + " Online").toStdString());
  EXPECT_EQ(host.connection.rfind("Online   " + type.toStdString() + "   Addr: ", 0), 0u)
      << host.connection;
  EXPECT_FALSE(port.IsOpen());  // the list's last step closed it
  // No help page is installed under this folder: "?" says so.
  w->findChild<QPushButton*>("Button3")->click();
  EXPECT_NE(w->findChild<QMessageBox*>("NoHelpPage"), nullptr);
  w->Button1->click();
  EXPECT_TRUE(WaitFor([&] { return host.active.isNull(); }));
}

INSTANTIATE_TEST_SUITE_P(Models, FieldWindow,
                         ::testing::Values(FieldCase{20, false, true},  // classic
                                           FieldCase{52, true, true},   // G5
                                           FieldCase{70, true, false}   // extended layout
                                           ));

using ConnectionWindows = Rig;

TEST_F(ConnectionWindows, HubShowsItsSummary) {
  sim::UnitSimulator hub(44);
  ASSERT_TRUE(hub.Start());
  Attach(hub);
  auto* w = new TfHcuEstablecerConexion(seq, session, host);
  host.active = w;
  w->show();
  w->Start();
  EXPECT_EQ(w->objectName(), "fHcuEstablecerConexion");
  ASSERT_TRUE(WaitFor([&] { return w->Label1->text() == "HCU C48 Online" && Idle(); }))
      << w->Label1->text().toStdString();
  EXPECT_TRUE(Shown(w, "Panel2"));
  EXPECT_EQ(Text(w, "StaticText16"), "HCU C48");
  EXPECT_EQ(Text(w, "StaticText11"), "Verdalo HCU C48");
  EXPECT_EQ(Text(w, "StaticText14"), Address(hub, 80));
  EXPECT_TRUE(Text(w, "StaticText4").startsWith("from "));
  EXPECT_EQ(host.connection.rfind("Online   HCU C48   Addr: ", 0), 0u) << host.connection;
  delete w;
}

TEST_F(ConnectionWindows, SilentUnitTimesOut) {
  sim::UnitSimulator unit(20);
  unit.SetSilent(true);
  ASSERT_TRUE(unit.Start());
  Attach(unit, 100);
  auto* w = new TfEstablecerConexion(seq, session, host, "/tmp/");
  host.active = w;
  w->show();
  w->Start();
  ASSERT_TRUE(WaitFor([&] { return w->Label1->text() == "Error : Timeout"; }));
  EXPECT_EQ(host.status, "Error : Timeout");
  EXPECT_EQ(host.connection, "Offline");
  EXPECT_FALSE(Shown(w, "Panel2"));
  EXPECT_TRUE(WaitFor([&] { return !port.IsOpen(); }));
  delete w;
}

TEST_F(ConnectionWindows, UnsupportedModelStops) {
  sim::UnitSimulator unit(54);
  ASSERT_TRUE(unit.Start());
  Attach(unit);
  auto* w = new TfEstablecerConexion(seq, session, host, "/tmp/");
  host.active = w;
  w->show();
  w->Start();
  ASSERT_TRUE(WaitFor([&] { return Idle() && com.Idle(); }));
  EXPECT_EQ(w->Label1->text(), "Error : Unsupported Device (54)");
  EXPECT_EQ(host.status, "Error : Unsupported Device (54)");
  EXPECT_FALSE(Shown(w, "Panel2"));
  // Nothing past the model code was asked.
  for (const Bytes& frame : unit.Requests())
    EXPECT_FALSE(frame[3] == 0x02 && frame[4] == 0x00) << "configuration was read";
  delete w;
}

// Closing the window between two steps stops the list, closes the port and
// sends nothing more. The pauses run on the test's own clock, so the window
// goes exactly while the next step waits for its pause.
using ConnectionWindowsClosing = RigOn<ManualDispatcher>;

TEST_F(ConnectionWindowsClosing, ClosingWhileReadingStopsTheConversation) {
  sim::UnitSimulator unit(72);
  ASSERT_TRUE(unit.Start());
  Attach(unit);
  com.FStepDelay = 20;

  QPointer<TfEstablecerConexion> w = new TfEstablecerConexion(seq, session, host, "/tmp/");
  host.active = w.data();
  w->Start();
  // Up to the reply to the configuration read; the next step waits.
  ASSERT_TRUE(
      dispatcher.RunUntil([&] { return session.Image.SluPresent(); }, std::chrono::seconds(5)));
  ASSERT_NE(seq.StepCount(), 0);
  ASSERT_TRUE(dispatcher.HasDelayed());
  const size_t asked = unit.Requests().size();

  delete w.data();
  EXPECT_EQ(seq.Owner(), nullptr);
  EXPECT_EQ(seq.StepCount(), 0);
  EXPECT_FALSE(port.IsOpen());
  // The pause runs out: nothing goes out for the window that is gone.
  dispatcher.AdvanceBy(1000);
  EXPECT_EQ(unit.Requests().size(), asked);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(host.status.find("Could not"), std::string::npos) << host.status;
}

}  // namespace
}  // namespace verdalo

// The same through the suite's main window, on its demo unit.
#include <QMdiArea>

#include "shell/AppContext.h"
#include "shell/MAIN.h"

namespace verdalo {
namespace {

TEST(MainWindowConnect, SluConnectOnTheDemoUnit) {
  App();
  // Settings and backups go to a folder of the test's own, never the user's.
  QTemporaryDir dataDir;
  ASSERT_TRUE(dataDir.isValid());
  TMainForm form(52, dataDir.path().toStdString());
  form.RegisterWindow("TfEstablecerConexion", [](TAppContext& c, TMainForm&) -> QWidget* {
    auto* w = new TfEstablecerConexion(c.Secuencia(), c.Session(), c.Shell(), c.ExeDir);
    w->Start();
    return w;
  });
  form.Context().Comunic().FStepDelay = 0;
  form.show();
  form.Button19->click();  // SLU
  form.Button5->click();   // CONNECT
  ASSERT_TRUE(WaitFor([&] { return form.StatusPanel1->text().startsWith("Online   G5 BRIX"); }))
      << form.StatusPanel1->text().toStdString() << " / "
      << form.StatusPanel0->text().toStdString();
  auto* w = form.findChild<TfEstablecerConexion*>("fEstablecerConexion");
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->Label1->text(), "G5 BRIX Online");
  EXPECT_EQ(form.StatusPanel0->text(), "G5 BRIX Online");
  EXPECT_FALSE(w->Panel2->isHidden());
  // The largest summary (a G5 unit with its boards) leaves Close in sight in
  // the main window as it starts.
  QApplication::processEvents();
  QWidget* area = form.MdiArea()->viewport();
  const QRect close(w->Button1->mapTo(area, QPoint(0, 0)), w->Button1->size());
  EXPECT_TRUE(area->rect().contains(close)) << "Close at y " << close.top() << ".."
                                            << close.bottom() << ", area height " << area->height();
  w->Button1->click();
  EXPECT_TRUE(WaitFor([&] { return !form.ChildOpen(); }));
}

}  // namespace
}  // namespace verdalo
