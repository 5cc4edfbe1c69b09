// The main window while a SEND runs, offscreen, against a simulated unit:
// every action that would change the image or close the port is refused
// while a reply is pending and between two steps, so the unit only ever
// receives the image that was sent; closing the send window or the suite
// asks first.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>
#include <memory>
#include <string>
#include <vector>

#include "formats/ProfileFiles.h"
#include "shell/AppContext.h"
#include "shell/MAIN.h"
#include "shell/uPort.h"
#include "sim/UnitSimulator.h"
#include "workflows/SendCore.h"
#include "workflows/test_gui_app.h"
#include "workflows/uEstablecerConexion.h"
#include "workflows/uSend.h"

namespace verdalo {
namespace {

class SendGuardTest : public ::testing::Test {
 protected:
  SendGuardTest() : unit(20) {
    App();
    QDir().mkpath(dir.path() + "/Data");
    QFile f(dir.path() + "/Data/Config.ini");
    EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QTextStream out(&f);
    for (int n = 0; n < 38; ++n) {
      QString line;
      if (n == 1) line = "3 9600 8 N 1 300";
      if (n == 3) line = "501";
      if (n >= 7 && n <= 31 && n % 2 == 1) line = "10";
      if (n == 25) line = "Y";
      if (n == 33) line = "N";
      if (n == 35) line = "11111111";
      out << line << "\n";
    }
    f.close();
    started = unit.Start();
    form = std::make_unique<TMainForm>(-1, dir.path().toStdString());
    TAppContext& c = form->Context();
    EXPECT_EQ(c.ApplyPortSettings(unit.SlavePath() + " 9600 8 N 1 300"), "");
    form->RegisterWindow("TfEstablecerConexion", [](TAppContext& ctx, TMainForm&) -> QWidget* {
      auto* w = new TfEstablecerConexion(ctx.Secuencia(), ctx.Session(), ctx.Shell(), ctx.ExeDir);
      w->Start();
      return w;
    });
    form->RegisterWindow("TfSend", [this](TAppContext& ctx, TMainForm&) -> QWidget* {
      auto* w = new TfSend(ctx.Secuencia(), ctx.Session(), &ctx.ConnectionImages());
      w->Run().SetBackupDirectory(backups.path().toStdString());
      send = w;
      return w;
    });
  }

  ~SendGuardTest() override {
    for (QWidget* w : QApplication::topLevelWidgets())
      if (qobject_cast<QMessageBox*>(w)) w->close();
    if (send) send->setProperty("closeConfirmed", true);
    form.reset();
    QApplication::processEvents();
  }

  TAppContext& Context() { return form->Context(); }

  void Connect() {
    form->findChild<QPushButton*>("Button19")->click();
    form->findChild<QPushButton*>("Button5")->click();
    ASSERT_TRUE(QTest::qWaitFor(
        [this] {
          return Context().Session().Image.SluPresent() && !Context().Secuencia().Running();
        },
        10000));
    // The window reads the unit; the main window keeps what was read.
    Context().ConnectionImages().Take(Context().Session());
    form->ActiveChild()->close();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !form->ChildOpen(); }, 2000));
    QApplication::processEvents();
  }

  int MessageBoxes(const QString& text) const {
    int n = 0;
    for (QWidget* w : QApplication::topLevelWidgets())
      if (auto* box = qobject_cast<QMessageBox*>(w); box && box->text() == text) ++n;
    for (QMessageBox* box : form->findChildren<QMessageBox*>())
      if (box->text() == text) ++n;
    return n;
  }

  QTemporaryDir dir;
  QTemporaryDir backups;
  sim::UnitSimulator unit;
  bool started = false;
  std::unique_ptr<TMainForm> form;
  QPointer<TfSend> send;
};

TEST_F(SendGuardTest, ActionsThatChangeTheImageOrCloseThePortAreRefusedDuringASend) {
  ASSERT_TRUE(started);
  Connect();
  TSession& session = Context().Session();
  session.Image.Set(600, session.Image.At(600) ^ 0x5A);
  session.Image.Set(34470, 0x3C);
  const UnitImage sent = session.Image;
  // A profile to merge, should the merge go through.
  const std::string profile = (dir.path() + "/other.pfl").toStdString();
  ASSERT_EQ(WriteProfileTo(profile, session, false), "");
  int dialogs = 0;
  form->SetFileDialog([&](const TMainForm::FileDialogRequest&, auto done) {
    ++dialogs;
    done(QString::fromStdString(profile));
  });

  form->findChild<QPushButton*>("Button4")->click();
  ASSERT_TRUE(send);
  send->Button1->click();
  ASSERT_TRUE(send->Run().Running());

  // Every refused action, tried once with a reply pending and once in the
  // pause between two steps of the send list itself.
  auto tryAll = [&] {
    form->CloseAll1->trigger();
    form->GoOffline1->trigger();
    form->LoadFile1->trigger();
    form->LoadProgram1->trigger();
    form->PortSettings1->trigger();
    form->PortDialog()->Button1->click();
    form->findChild<QPushButton*>("Button11")->click();
    form->findChild<QPushButton*>("Button5")->click();
  };
  bool pendingTried = false, pauseTried = false;
  TSecuencia& seq = Context().Secuencia();
  ASSERT_TRUE(QTest::qWaitFor(
      [&] {
        const bool writing = !send->Run().Steps().empty() && seq.Index() > 3;
        if (writing && !pendingTried && !seq.Com().Idle()) {
          pendingTried = true;
          tryAll();
        } else if (writing && !pauseTried && seq.Com().Idle() && seq.Running()) {
          pauseTried = true;
          tryAll();
        }
        return !send->Run().Running();
      },
      20000));
  EXPECT_TRUE(pendingTried);
  EXPECT_TRUE(pauseTried);

  EXPECT_EQ(send->Run().Outcome(), SendOutcome::Completed);
  EXPECT_EQ(send->Label1->text(), "Send Operation Completed");
  EXPECT_TRUE(send->Run().Mismatches().empty());
  EXPECT_EQ(dialogs, 0);
  EXPECT_GE(MessageBoxes(kConversationRunning), 1);
  EXPECT_TRUE(session.Image.SluPresent());
  // The unit holds what was sent: its address bytes among them, never 0xFF.
  for (const auto& span : ListWrites(send->Run().Steps(), 20))
    for (int a = span.First; a < span.First + span.Count; ++a)
      ASSERT_EQ(unit.Peek(static_cast<std::uint32_t>(a)), sent.Entry(span.Area, a) & 0xFF)
          << "address " << a;
  // Once the send is over the same actions work again.
  form->CloseAll1->trigger();
  EXPECT_FALSE(session.Image.SluPresent());
}

TEST_F(SendGuardTest, ClosingTheSendWindowOrTheSuiteDuringASendAsksFirst) {
  ASSERT_TRUE(started);
  Connect();
  form->findChild<QPushButton*>("Button4")->click();
  ASSERT_TRUE(send);
  send->Button1->click();
  ASSERT_TRUE(send->Run().Running());

  // "Close": the question, and No keeps the send going.
  send->Button2->click();
  auto* box = send->findChild<QMessageBox*>("ConfirmClose");
  ASSERT_NE(box, nullptr);
  box->button(QMessageBox::No)->click();
  QApplication::processEvents();
  EXPECT_TRUE(send);
  EXPECT_TRUE(send->Run().Running());

  // Closing the suite asks too; Yes stops the send and closes everything.
  form->close();
  auto* exitBox = form->findChild<QMessageBox*>("ConfirmExit");
  ASSERT_NE(exitBox, nullptr);
  EXPECT_TRUE(send);
  exitBox->button(QMessageBox::Yes)->click();
  ASSERT_TRUE(QTest::qWaitFor([this] { return send.isNull() && !form->ChildOpen(); }, 5000));
  EXPECT_EQ(Context().Secuencia().Owner(), nullptr);
}

}  // namespace
}  // namespace verdalo
