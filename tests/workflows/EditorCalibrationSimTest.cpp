// The hub editor and the analog calibration against the simulator: a TX
// frequency edited in the hub editor reaches the hub through SEND and reads
// back; the framing default reloads the table; a calibration saves and
// verifies its coefficients, and a unit that stores other bytes paints the
// save lamp red.
#include <gtest/gtest.h>

#include <QFrame>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

#include "editors/uCalibAna.h"
#include "editors/uConfigHcu.h"
#include "editors/uEnterValue.h"
#include "workflows/test_gui_app.h"
#include "workflows/test_send_rig.h"

namespace verdalo {
namespace {

using namespace send_test;
using editors::Lamp;

// Edits the hub's TX frequency in the editor, sends it, then reads the hub again so that the label
// shows the unit's value and not the edited image.
TEST(HubEditorThenSend, TxFrequencyReachesTheHubAndReadsBack) {
  App();
  SendRig rig(44);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(true));
  {
    // The dialog and editor live in their own block, so they are gone before SEND runs; the option
    // allows the frequency to be typed freely.
    TfEnterValue dialog;
    TfConfigHcu::Options o;
    o.FreeFrequencyEntry = true;
    TfConfigHcu editor(rig.session, dialog, rig.seq, o);
    // Without this, Qt would delete the stack object when it closes, and the object would be
    // destroyed twice.
    editor.setAttribute(Qt::WA_DeleteOnClose, false);
    editor.InitConfig();
    // Clicking the frequency label opens the shared dialog, and filling Edit1 and pressing Button1
    // hands the value back; Button1Click then writes it into the image.
    editor.StaticText9->OnClick();
    dialog.findChild<QLineEdit*>("Edit1")->setText("433.925");
    dialog.findChild<QPushButton*>("Button1")->click();
    editor.Button1Click();
  }
  // Hub addresses 85 to 87 of the image hold the edited frequency before anything is sent; the
  // unit must later hold the same three bytes.
  EXPECT_EQ(rig.session.Image.Hub(85), 0x00);
  EXPECT_EQ(rig.session.Image.Hub(86), 0x87);
  EXPECT_EQ(rig.session.Image.Hub(87), 0x9A);

  TempDir dir;
  auto run = rig.MakeRun(TSendRun::Kind::Hub, dir.path());
  ASSERT_TRUE(rig.Send(*run));
  ASSERT_EQ(run->Outcome(), SendOutcome::Completed);
  EXPECT_EQ(rig.unit.PeekBlock(85, 3), (Bytes{0x00, 0x87, 0x9A}));
  run->Close();

  // Forgetting the hub configuration makes the second CONNECT read it again from the unit.
  rig.session.Image.MarkHubConfigUnknown();
  ASSERT_TRUE(rig.Connect(true));
  TfEnterValue dialog;
  TfConfigHcu editor(rig.session, dialog, rig.seq, {});
  editor.setAttribute(Qt::WA_DeleteOnClose, false);
  editor.InitConfig();
  // A fresh editor with default options shows the value read back with four decimals.
  EXPECT_EQ(editor.StaticText9->text(), "433.9250 MHz");
}

// The framing default runs as a sequence on the port, so the editor receives port data and
// timeouts, and Button1 stays disabled until the sequence ends.
TEST(HubEditorFramingDefault, HubRestoresItsTableAndTheTabIsRefilled) {
  App();
  SendRig rig(73);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(true));
  // The same byte goes into both unit and image, so the later equality shows that the image was
  // refilled from what the hub holds after its reset.
  rig.unit.Poke(64001, 0x77);
  rig.session.Image.SetHub(64001, 0x77);
  TfEnterValue dialog;
  TfConfigHcu editor(rig.session, dialog, rig.seq, {});
  editor.setAttribute(Qt::WA_DeleteOnClose, false);
  editor.InitConfig();
  rig.shell.active = "fConfigHcu";
  rig.onData = [&](const Bytes& r) { editor.PortData(r); };
  rig.onTimeout = [&] { editor.PortTimeout(); };
  editor.BIniFrammingClick();
  EXPECT_FALSE(editor.Button1->isEnabled());
  ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return editor.Button1->isEnabled(); }, 10000ms));
  EXPECT_EQ(rig.unit.Status().pollingResets, 1);
  EXPECT_EQ(rig.session.Image.Hub(64001), rig.unit.Peek(64001));
  EXPECT_TRUE(editor.BIniFramming->isEnabled());
}

class CalibRig {
 public:
  CalibRig() : rig(70) {
    App();
    connected = rig.started && rig.Connect(false);
    window = new TfCalibAna(rig.session, rig.seq);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Messages are collected instead of shown, so tests can assert that none appeared or exactly
    // which ones did.
    window->ShowMessage = [this](const QString& t) { messages << t; };
    window->InitCalibration();
    rig.shell.active = "fCalibAna";
    rig.onData = [this](const Bytes& r) { window->PortData(r); };
    rig.onTimeout = [this] { window->PortTimeout(); };
  }
  // The window is owned here because deletion on close is turned off.
  ~CalibRig() { delete window; }
  // Sets the simulated analog input in microamps, clicks the button, and waits up to five seconds
  // for the button to be unchecked and the port closed, which ends the measurement.
  bool Measure(QToolButton* button, int microAmps) {
    rig.unit.SetAnalog1Reading(microAmps);
    button->click();
    return rig.dispatcher.RunUntil([&] { return !button->isChecked() && !rig.port.IsOpen(); },
                                   5000ms);
  }
  // Either lamp colour ends the wait; false means Shape3 reached neither Lime nor Red within five
  // seconds.
  bool Save() {
    window->SpeedButton2->click();
    return rig.dispatcher.RunUntil(
        [&] {
          const Lamp l = TfCalibAna::LampOf(window->Shape3);
          return l == Lamp::Lime || l == Lamp::Red;
        },
        5000ms);
  }

  SendRig rig;
  bool connected = false;
  TfCalibAna* window = nullptr;
  QStringList messages;
};

TEST(CalibrationAgainstTheUnit, SavesAndVerifiesItsCoefficients) {
  CalibRig c;
  ASSERT_TRUE(c.connected);
  TfCalibAna& w = *c.window;
  EXPECT_EQ(TfCalibAna::LampOf(w.Shape2), Lamp::Silver);
  EXPECT_FALSE(w.SpeedButton2->isEnabled());
  ASSERT_TRUE(c.Measure(w.SpeedButton19, 4050));
  // Readings show in milliamps with three decimals, so 4050 µA reads as 4.050 mA.
  EXPECT_EQ(w.StaticText7->text(), "4.050 mA");
  EXPECT_EQ(TfCalibAna::LampOf(w.Shape22), Lamp::Lime);
  EXPECT_EQ(w.Label9->text(), "- - - - - - -");
  ASSERT_TRUE(c.Measure(w.SpeedButton1, 19100));
  EXPECT_EQ(w.StaticText1->text(), "19.100 mA");
  EXPECT_EQ(TfCalibAna::LampOf(w.Shape2), Lamp::Lime);
  EXPECT_EQ(w.Label19->text(), "46.093750 %");
  ASSERT_TRUE(w.SpeedButton2->isEnabled());
  ASSERT_TRUE(c.Save());
  EXPECT_EQ(TfCalibAna::LampOf(w.Shape3), Lamp::Lime);
  EXPECT_TRUE(c.messages.isEmpty());
  EXPECT_EQ(c.rig.unit.PeekBlock(560, 12),
            (Bytes{0xD1, 0x00, 0xD1, 0x00, 0xD1, 0x00, 0xD1, 0x00, 0xC5, 0xC5, 0xC5, 0xC5}));
  // Save is disabled again after a verified save, and the red case below shows the same after a
  // failed one.
  EXPECT_FALSE(w.SpeedButton2->isEnabled());
  EXPECT_GE(c.rig.unit.Status().restarts, 1);  // order 14 applied them
}

// The simulated unit stores bytes other than those sent, so the read-back comparison fails.
TEST(CalibrationAgainstTheUnit, ReadBackThatDiffersPaintsTheSaveLampRed) {
  CalibRig c;
  ASSERT_TRUE(c.connected);
  c.rig.unit.SetFaultyCalibrationStore(true);
  ASSERT_TRUE(c.Measure(c.window->SpeedButton19, 4000));
  ASSERT_TRUE(c.Measure(c.window->SpeedButton1, 19000));
  ASSERT_TRUE(c.Save());
  EXPECT_EQ(TfCalibAna::LampOf(c.window->Shape3), Lamp::Red);
  EXPECT_EQ(c.messages, QStringList{"Error while saving calibration. Try saving again."});
  EXPECT_FALSE(c.window->SpeedButton2->isEnabled());
}

// A high reading of 16 mA, well under the 19 mA used above, turns both Shape1 and Shape2 red and
// keeps save unavailable.
TEST(CalibrationAgainstTheUnit, ReadingFarFromItsReferenceDisablesSave) {
  CalibRig c;
  ASSERT_TRUE(c.connected);
  ASSERT_TRUE(c.Measure(c.window->SpeedButton19, 4000));
  ASSERT_TRUE(c.Measure(c.window->SpeedButton1, 16000));
  EXPECT_EQ(TfCalibAna::LampOf(c.window->Shape1), Lamp::Red);
  EXPECT_EQ(TfCalibAna::LampOf(c.window->Shape2), Lamp::Red);
  EXPECT_FALSE(c.window->SpeedButton2->isEnabled());
}

}  // namespace
}  // namespace verdalo
