// The Send to Unit windows, offscreen, against simulated units: what they
// show before, during and after a send, and the hub window's step pause.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>

#include "workflows/test_gui_app.h"
#include "workflows/test_send_rig.h"
#include "workflows/uSend.h"
#include "workflows/uSendHcu.h"

namespace verdalo {
namespace {

using namespace send_test;

template <class Window>
void Route(SendRig& rig, Window* w) {
  rig.shell.active = w->objectName().toStdString();
  rig.onData = [w](const Bytes& r) { w->PortData(r); };
  rig.onTimeout = [w] { w->PortTimeout(); };
}

TEST(SendWindows, HubWindowSendsAndCloseRestoresThePause) {
  App();
  SendRig rig(10);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(true));
  // The pause is set to 7 so that the send's own pause, kHubStepDelay, can be told apart from the
  // value Close must put back.
  rig.com.FStepDelay = 7;
  rig.session.Image.SetHub(64200, 0x31);
  TempDir dir;

  // QPointer turns null once the window is deleted, which lets the test see that Close disposes of
  // it.
  QPointer<TfSendHcu> w = new TfSendHcu(rig.seq, rig.session, &rig.images);
  w->Run().SetBackupDirectory(dir.path());
  EXPECT_EQ(w->objectName(), "fSendHcu");
  EXPECT_EQ(w->windowTitle(), "Send to Unit");
  EXPECT_EQ(w->width(), 255);
  EXPECT_EQ(w->Memo1->toPlainText(),
            "\n  Press SEND Button to begin\n  downloading configuration\n  to connected Unit.");
  EXPECT_FALSE(w->Panel3->isVisibleTo(w));
  // The label counts the one hub byte edited at 64200 against the image read at connection, before
  // anything is sent.
  EXPECT_EQ(w->Label2->text(), "This send changes 1 byte of the setup read at connection.");
  EXPECT_EQ(w->Button1->text(), "SEND");
  EXPECT_EQ(w->Button2->text(), "Close");

  // Route before clicking, so the port's replies and timeouts reach this window's handlers and not
  // a previous one's.
  Route(rig, w.data());
  w->Button1->click();
  // While a run is going SEND stays disabled, and it is enabled again once the run ends.
  EXPECT_FALSE(w->Button1->isEnabled());  // one send at a time
  EXPECT_TRUE(w->Panel3->isVisibleTo(w));
  EXPECT_EQ(rig.com.FStepDelay, TSendRun::kHubStepDelay);
  // Drive the dispatcher until the run stops, up to 10 s; the outcome is checked afterwards.
  ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return !w->Run().Running(); }, 10000ms));
  EXPECT_EQ(w->Label1->text(), "Send Operation Completed");
  EXPECT_EQ(w->Panel2->width(), 140);
  EXPECT_TRUE(w->Label2->text().startsWith("Setup read at connection saved to " +
                                           QString::fromStdString(dir.path())));
  EXPECT_TRUE(w->Button1->isEnabled());
  EXPECT_EQ(rig.unit.Peek(64200), 0x31);

  // Close puts the pause back to 7. Posted deferred deletions are then processed, so the window is
  // gone and the sequence has no owner.
  w->Button2->click();
  EXPECT_EQ(rig.com.FStepDelay, 7);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(w.isNull());
  EXPECT_EQ(rig.seq.Owner(), nullptr);
}

TEST(SendWindows, FieldWindowShowsTheTimeout) {
  App();
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.unit.SetSilent(true);
  // With no image store passed, there is nothing to compare with, and the label says so.
  auto* w = new TfSend(rig.seq, rig.session, nullptr);
  w->Run().SetBackupDirectory("");
  EXPECT_EQ(w->objectName(), "fSend");
  EXPECT_EQ(w->Label2->text(), "No image read at connection to compare with.");
  Route(rig, w);
  w->Button1->click();
  ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return !w->Run().Running(); }, 5000ms));
  EXPECT_EQ(w->Label1->text(), "Error : Timeout");
  EXPECT_EQ(rig.shell.status, "Error : Timeout");
  EXPECT_EQ(rig.shell.connection, "Offline");
  EXPECT_TRUE(w->Panel3->isVisibleTo(w));
  EXPECT_TRUE(w->Button1->isEnabled());
  // Deleting the window directly, without Close, also leaves the sequence with no owner.
  delete w;
  EXPECT_EQ(rig.seq.Owner(), nullptr);
}

// With confirmations on (settings line 33), SEND first shows what will change
// and sends nothing until the user agrees.
TEST(SendWindows, SendAsksFirstWhenConfirmationsAreOn) {
  App();
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.session.Image.Set(600, rig.session.Image.At(600) ^ 1);
  TempDir dir;
  auto* w = new TfSend(rig.seq, rig.session, &rig.images);
  w->Run().SetBackupDirectory(dir.path());
  w->SetAskBeforeSending(true);
  Route(rig, w);
  // Requests are cleared here so that only what the SEND clicks cause is checked after the No
  // answer.
  rig.unit.ClearRequests();
  // Two rounds: No must leave the run stopped with no request sent, then Yes must start it.
  for (const auto answer : {QMessageBox::No, QMessageBox::Yes}) {
    w->Button1->click();
    auto* box = w->findChild<QMessageBox*>("ConfirmSend");
    ASSERT_NE(box, nullptr);
    EXPECT_TRUE(box->text().startsWith("This send changes 1 byte")) << box->text().toStdString();
    box->button(answer)->click();
    // Posted deletions are flushed so the next round's findChild meets only the box that round
    // opens.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(w->Run().Running(), answer == QMessageBox::Yes);
    if (answer == QMessageBox::No) {
      EXPECT_TRUE(rig.unit.Requests().empty());
    }
  }
  ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return !w->Run().Running(); }, 10000ms));
  EXPECT_EQ(w->Run().Outcome(), SendOutcome::Completed);
  delete w;
}

}  // namespace
}  // namespace verdalo
