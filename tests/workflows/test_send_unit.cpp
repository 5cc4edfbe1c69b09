// SEND against a simulated unit: the unit is connected and read as the
// connection window reads it, the image is edited, and the send must leave in
// the unit's memory exactly the image that was sent. A hub that was swapped
// since the connection is refused before anything is written.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "formats/ProfileFiles.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/SendLists.h"
#include "workflows/SendRun.h"
#include "workflows/StepLists.h"
#include "workflows/test_send_rig.h"

namespace verdalo {
namespace {

using namespace send_test;

// Every byte the list writes: in the unit as in the image sent.
void ExpectUnitHolds(const SendRig& rig, const std::string& steps, int model,
                     const UnitImage& sent) {
  for (const auto& span : ListWrites(steps, model))
    for (int a = span.First; a < span.First + span.Count; ++a)
      ASSERT_EQ(rig.unit.Peek(static_cast<std::uint32_t>(a)), sent.Entry(span.Area, a) & 0xFF)
          << "address " << a;
}

// The configuration, program and overflow entries of two images agree.
bool SameSetup(const UnitImage& a, const UnitImage& b) {
  for (int x = 512; x <= 715; ++x)
    if (a.At(x) != b.At(x)) return false;
  for (int x = 34300; x <= 34810; ++x)
    if (a.At(x) != b.At(x)) return false;
  for (int x = 34432; x <= 34463; ++x)
    if (a.Overflow(x) != b.Overflow(x)) return false;
  return true;
}

class SendToFieldUnit : public ::testing::TestWithParam<int> {};

TEST_P(SendToFieldUnit, UnitHoldsTheEditedImageAfterSend) {
  const int model = GetParam();
  SendRig rig(model);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  ASSERT_EQ(rig.session.ModelCode(), model);

  // Edit a configuration byte and a program byte of every layout, and the
  // overflow table where the list writes it.
  const int read600 = rig.session.Image.At(600);
  rig.session.Image.Set(600, read600 ^ 0x5A);
  const int program = model == 72 ? 34310 : 34470;
  rig.session.Image.Set(program, 0x3C);
  if (model < 63) rig.session.Image.SetOverflow(34440, 0x77);

  TempDir dir;
  auto run = rig.MakeRun(TSendRun::Kind::Slu, dir.path());
  EXPECT_EQ(run->PendingChanges(), model < 63 ? 3 : 2);
  // Each change by name: 600 is the last byte of the receive frequency of a
  // classic unit and named by no setting of an extended one.
  const auto named = run->PendingSettingChanges();
  ASSERT_EQ(named.size(), model < 63 ? 3u : 2u);
  EXPECT_EQ(named[0].rfind(model < 63 ? "RX Frequency: " : "Address 600: ", 0), 0u) << named[0];
  EXPECT_EQ(
      named.back().rfind(model < 63 ? "Address 34440: " : "Address " + std::to_string(program), 0),
      0u)
      << named.back();
  EXPECT_EQ(run->PendingChangesReport().rfind(run->PendingChangesText() + "\n", 0), 0u);
  const UnitImage sent = rig.session.Image;
  ASSERT_TRUE(rig.Send(*run));

  EXPECT_EQ(run->Outcome(), SendOutcome::Completed);
  EXPECT_EQ(run->Steps(), SluSendSteps(model));
  EXPECT_TRUE(run->Mismatches().empty());
  EXPECT_EQ(rig.view.text, "Send Operation Completed");
  EXPECT_EQ(rig.view.progress, 140);
  ExpectUnitHolds(rig, run->Steps(), model, sent);
  EXPECT_EQ(rig.unit.Peek(static_cast<std::uint32_t>(program)), 0x3C);
  // The backup was written before the send, and the window says where.
  EXPECT_FALSE(run->BackupPath().empty());
  EXPECT_TRUE(std::filesystem::exists(run->BackupPath()));
  EXPECT_NE(rig.view.backup.find(run->BackupPath()), std::string::npos);
  // It holds the setup as read, not as edited.
  TSession check = rig.session;
  const FileResult merged = MergeSluProfile(run->BackupPath(), check);
  ASSERT_TRUE(merged.ok) << merged.message;
  EXPECT_EQ(check.Image.At(600), read600);
}

// Classic, G5 (with over-pressure), extended, G6 STD.
INSTANTIATE_TEST_SUITE_P(Models, SendToFieldUnit, ::testing::Values(20, 52, 70, 72));

TEST(SendToFieldUnit, SilentUnitEndsInTimeoutAndClosesThePort) {
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.session.Image.Set(600, rig.session.Image.At(600) ^ 1);
  const UnitImage edited = rig.session.Image;
  rig.unit.SetSilent(true);
  auto run = rig.MakeRun(TSendRun::Kind::Slu, "");
  ASSERT_TRUE(rig.Send(*run));
  EXPECT_EQ(run->Outcome(), SendOutcome::Timeout);
  // Nothing was written, and the edited image is what the session holds.
  EXPECT_FALSE(run->WritingBegan());
  EXPECT_TRUE(rig.view.halfWritten.empty());
  EXPECT_TRUE(SameSetup(rig.session.Image, edited));
  EXPECT_EQ(rig.view.text, "Error : Timeout");
  EXPECT_EQ(rig.shell.status, "Error : Timeout");
  EXPECT_EQ(rig.shell.connection, "Offline");
  EXPECT_TRUE(rig.view.panel);
  EXPECT_FALSE(rig.port.IsOpen());
}

// "Stop" once writing has begun: the list ends, the port closes, and the
// window says the unit may be half-written.
TEST(SendToFieldUnit, StopEndsTheSendAndSaysWhatWasWritten) {
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.session.Image.Set(600, rig.session.Image.At(600) ^ 1);
  auto run = rig.MakeRun(TSendRun::Kind::Slu, "");
  rig.onData = [&run](const Bytes& r) { run->PortData(r); };
  rig.onTimeout = [&run] { run->PortTimeout(); };
  run->Start();
  ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return run->WritingBegan(); }, 10000ms));
  const auto [done, total] = run->StepProgress();
  EXPECT_GE(done, 0);
  EXPECT_LT(done, total);
  EXPECT_TRUE(run->Stop());
  EXPECT_FALSE(run->Running());
  EXPECT_EQ(run->Outcome(), SendOutcome::Stopped);
  EXPECT_EQ(run->StepProgress(), std::make_pair(0, 0));
  EXPECT_FALSE(rig.port.IsOpen());
  EXPECT_FALSE(rig.view.halfWritten.empty());
  EXPECT_EQ(rig.view.text, "Error : stopped by the user");
  EXPECT_FALSE(run->Stop());  // nothing left to stop
}

// Bytes of the unit a refused send must leave alone.
Bytes UnitSetup(const sim::UnitSimulator& unit) {
  Bytes b = unit.PeekBlock(512, 204);
  const Bytes programs = unit.PeekBlock(34300, 520);
  b.insert(b.end(), programs.begin(), programs.end());
  return b;
}

// The image read from one unit is refused by any other unit before anything
// is written: another model (classic 6, G6 STD 72), or the same model with
// another serial number.
TEST(SendToFieldUnit, AnotherUnitIsRefusedBeforeAnythingIsWritten) {
  struct Case {
    int otherModel;
    bool sameModelOtherSerial;
  };
  for (const Case c : {Case{6, false}, Case{72, false}, Case{20, true}}) {
    SCOPED_TRACE(c.otherModel);
    SendRig rig(20);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Connect(false));
    rig.session.Image.Set(600, rig.session.Image.At(600) ^ 0x5A);
    const UnitImage edited = rig.session.Image;

    sim::UnitSimulator other(c.otherModel);
    ASSERT_TRUE(other.Start());
    if (c.sameModelOtherSerial) other.Poke(515, other.Peek(515) ^ 0x01);
    rig.port.Close();
    rig.port.SetSettings(other.SlavePath() + " 9600 8 N 1 300");
    const Bytes before = UnitSetup(other);

    TempDir dir;
    auto run = rig.MakeRun(TSendRun::Kind::Slu, dir.path());
    ASSERT_TRUE(rig.Send(*run));
    EXPECT_EQ(run->Outcome(), SendOutcome::DifferentUnit);
    EXPECT_EQ(rig.view.text, kDifferentUnit);
    EXPECT_FALSE(run->WritingBegan());
    EXPECT_EQ(other.Status().ramClears, 0);
    EXPECT_EQ(UnitSetup(other), before);
    EXPECT_TRUE(run->BackupPath().empty());
    EXPECT_TRUE(SameSetup(rig.session.Image, edited));
  }
}

// An unknown entry in what the list writes stops the send before the first
// request, naming the area.
TEST(SendToFieldUnit, UnknownBytesAreNeverSent) {
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.session.Image.Set(592, -1);
  rig.session.Image.Set(593, -1);
  rig.unit.ClearRequests();
  auto run = rig.MakeRun(TSendRun::Kind::Slu, "");
  run->Start();
  EXPECT_FALSE(run->Running());
  EXPECT_EQ(run->Outcome(), SendOutcome::UnknownBytes);
  EXPECT_NE(rig.view.text.find("configuration (addresses 592 to 593)"), std::string::npos)
      << rig.view.text;
  EXPECT_TRUE(rig.unit.Requests().empty());
}

// The unit stops answering after the first writes: the send says the unit
// may be half-written and names the backup that restores it.
TEST(SendToFieldUnit, FailureAfterWritingBeganNamesTheBackup) {
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.session.Image.Set(34470, 0x3C);
  rig.view.onText = [&rig](const std::string& t) {
    if (t == "Program (1) Sent") rig.unit.SetSilent(true);
  };
  TempDir dir;
  auto run = rig.MakeRun(TSendRun::Kind::Slu, dir.path());
  ASSERT_TRUE(rig.Send(*run));
  EXPECT_EQ(run->Outcome(), SendOutcome::Timeout);
  EXPECT_EQ(rig.view.text, "Error : Timeout");
  EXPECT_TRUE(run->WritingBegan());
  ASSERT_FALSE(run->BackupPath().empty());
  EXPECT_NE(rig.view.halfWritten.find("half-written"), std::string::npos);
  EXPECT_NE(rig.view.halfWritten.find(run->BackupPath()), std::string::npos);
}

// The unit holds something else than was sent when it is read back: the
// send says where, instead of "Send Operation Completed".
TEST(SendToFieldUnit, ReadBackMismatchIsShown) {
  SendRig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  rig.session.Image.Set(600, 0x21);
  rig.view.onText = [&rig](const std::string& t) {
    if (t == "Restarting Unit") rig.unit.Poke(600, 0x22);
  };
  auto run = rig.MakeRun(TSendRun::Kind::Slu, "");
  ASSERT_TRUE(rig.Send(*run));
  EXPECT_EQ(run->Outcome(), SendOutcome::Completed);
  ASSERT_EQ(run->Mismatches().size(), 1u);
  EXPECT_EQ(rig.view.text,
            "Read-back differs from the image sent at 1 byte(s); first at address 600: sent 33, "
            "read 34");
}

TEST(SendToHub, UnitHoldsTheEditedImageAndThePauseComesBack) {
  SendRig rig(10);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(true));
  rig.com.FStepDelay = 7;
  const int read90 = rig.session.Image.Hub(90);
  rig.session.Image.SetHub(90, read90 ^ 0x21);
  rig.session.Image.SetHub(64100, 0x44);

  TempDir dir;
  auto run = rig.MakeRun(TSendRun::Kind::Hub, dir.path());
  EXPECT_EQ(run->PendingChanges(), 2);
  const UnitImage sent = rig.session.Image;
  ASSERT_TRUE(rig.Send(*run));
  EXPECT_EQ(run->Outcome(), SendOutcome::Completed);
  EXPECT_TRUE(run->Mismatches().empty());
  EXPECT_EQ(rig.view.text, "Send Operation Completed");
  ExpectUnitHolds(rig, kHcuSendSteps, 10, sent);
  TSession check = rig.session;
  ASSERT_TRUE(MergeHcuProfile(run->BackupPath(), check).ok);
  EXPECT_EQ(check.Image.Hub(90), read90);
  EXPECT_EQ(rig.com.FStepDelay, TSendRun::kHubStepDelay);
  run->Close();
  EXPECT_EQ(rig.com.FStepDelay, 7);
}

TEST(SendToHub, SwappedHubIsRefusedAndNothingIsWritten) {
  SendRig rig(10);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(true));
  rig.session.Image.SetHub(90, rig.session.Image.Hub(90) ^ 0x21);
  const sim::UnitMemory before = rig.unit.Snapshot();
  rig.unit.Poke(3, 'Z');  // another hub answers at the address now

  rig.com.FStepDelay = 7;
  TempDir dir;
  auto run = rig.MakeRun(TSendRun::Kind::Hub, dir.path());
  ASSERT_TRUE(rig.Send(*run));
  EXPECT_EQ(run->Outcome(), SendOutcome::HubChanged);
  EXPECT_EQ(rig.view.text, "HCU cambiada.\nNo se permite grabar.");
  EXPECT_EQ(rig.unit.Status().ramClears, 0);
  EXPECT_EQ(rig.unit.Peek(90), before.Peek(90));
  EXPECT_TRUE(run->BackupPath().empty());
  // The window goes away without "Close": the pause is put back all the same.
  run.reset();
  EXPECT_EQ(rig.com.FStepDelay, 7);
}

}  // namespace
}  // namespace verdalo
