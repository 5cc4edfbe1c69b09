/*
 * Runs whole firmware updates against simulated units through FirmwareRig, which reads the unit
 * first so the target carries a setup and an old version. Each test writes a file in the unit's
 * layout, builds the target and runs Update to its end. It then checks what the owner was told,
 * the requests the unit logged and the image the unit kept. Fault tests number exchanges from the
 * unit's count after connecting, so that a fault lands on a chosen request of the update.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "firmware/FirmwareRig.h"

namespace verdalo {
namespace {

using fw_test::FirmwareRig;
using testing::PatternBlock;

// Bytes 2 and 3..5 of a request: function and address.
int Function(const Bytes& f) { return f[2]; }

// Field models 34 and 72 and hub models 44 and 73 are covered. On the wide ones every block is
// moved up by 0x10000, so each address needs 24 bits.
TEST(FirmwareUpdateTest, UpdatesEachKindOfUnit) {
  struct Case {
    int model;
    bool wide;  // 24-bit addresses
  } cases[] = {{34, false}, {72, true}, {44, false}, {73, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model));
    FirmwareRig rig(c.model);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Connect());
    const int base = c.wide ? 0x10000 : 0x0000;
    const std::vector<FirmwareBlock> blocks = {PatternBlock(base + 0x0000, 600),
                                               PatternBlock(base + 0x2000, 100),
                                               PatternBlock(base + 0x31F0, 100)};
    // Read before the update: the expected new version text is this value plus one, with the
    // file's trailer bytes 0x12 and 0x34.
    const int oldVersion = rig.unit.Peek(1301);
    const FirmwareTarget target = rig.Target(rig.WriteFile(blocks));
    // Clearing the log drops the connection's requests, so requests[0] is the loader entry.
    rig.unit.ClearRequests();
    const int frameSize = DefaultFrameSize(rig.Hub());

    EXPECT_EQ(rig.Update(target, frameSize), FirmwareOutcome::Completed) << rig.owner.endText;
    EXPECT_EQ(rig.owner.endText, "UPDATE COMPLETED");
    EXPECT_TRUE(rig.UnitHolds(blocks));
    EXPECT_FALSE(rig.unit.Status().loader);
    EXPECT_EQ(rig.unit.Status().firmwareUpdates, 1);
    EXPECT_EQ(rig.automaton->NewVersion(), FirmwareVersionText(oldVersion + 1, 0x12, 0x34));
    EXPECT_EQ(rig.owner.version, rig.automaton->NewVersion());
    EXPECT_FALSE(rig.owner.equal);

    // With no faults the progress range and the step count both equal FrameCount. Status texts
    // number frames from 0, so the last one reads "n - 1 of n - 1".
    const int n = rig.automaton->FrameCount();
    EXPECT_EQ(rig.owner.range, n);
    EXPECT_EQ(rig.owner.steps, n);
    EXPECT_EQ(rig.owner.texts.front(), "Sending Frame 0 of " + std::to_string(n - 1));
    EXPECT_NE(std::find(rig.owner.texts.begin(), rig.owner.texts.end(),
                        "Sending Frame " + std::to_string(n - 1) + " of " + std::to_string(n - 1)),
              rig.owner.texts.end());
    EXPECT_NE(std::find(rig.owner.texts.begin(), rig.owner.texts.end(), "Waiting for Reset ..."),
              rig.owner.texts.end());
    // Runs of the same state are collapsed, so only the order of phases is compared; state 5 comes
    // before 4.
    const std::vector<int> phases = {0, 1, 2, 3, 5, 4};
    std::vector<int> seen;
    for (int s : rig.owner.states)
      if (seen.empty() || seen.back() != s) seen.push_back(s);
    EXPECT_EQ(seen, phases);

    // Loader entry, the frames (the right write for the layout), the
    // closing order with the trailer values, the version read.
    const auto requests = rig.unit.Requests();
    // n + 3 requests: the loader entry, n frames, the closing order and the version read.
    ASSERT_EQ(static_cast<int>(requests.size()), n + 3);
    EXPECT_EQ(Bytes(requests[0].begin() + 2, requests[0].begin() + 10),
              (Bytes{0x0E, 0x05, 0x00, 4, 16, kOrderConfirmation, kOrderConfirmation,
                     kOrderConfirmation}));
    for (int k = 1; k <= n; ++k)
      EXPECT_EQ(Function(requests[static_cast<std::size_t>(k)]), c.wide ? 0x0C : 0x0E);
    const Bytes& closing = requests[static_cast<std::size_t>(n + 1)];
    // The last two of these bytes are the file's trailer values.
    EXPECT_EQ(Bytes(closing.begin() + 6, closing.begin() + 10),
              (Bytes{17, kLoaderClosingByte, 0x12, 0x34}));
    EXPECT_EQ(Function(requests.back()), 0x03);
    // The port ends closed after a completed update.
    EXPECT_FALSE(rig.port.IsOpen());
  }
}

TEST(FirmwareUpdateTest, BacksUpTheSetupBeforeTheLoaderIsEntered) {
  FirmwareRig rig(72);
  ASSERT_TRUE(rig.Connect());
  const FirmwareTarget target = rig.Target(rig.WriteFile({PatternBlock(0, 40)}));
  // Connect keeps the setup it read, so the target has one to back up.
  ASSERT_TRUE(target.Setup);
  EXPECT_EQ(rig.Update(target, 110), FirmwareOutcome::Completed);
  const std::string path = rig.automaton->BackupPath();
  ASSERT_FALSE(path.empty());
  EXPECT_TRUE(std::filesystem::exists(path));
  EXPECT_EQ(rig.owner.backup, "Setup read at connection saved to " + path);
}

TEST(FirmwareUpdateTest, RefusedFileOrBackupSendsNothing) {
  FirmwareRig rig(34);
  ASSERT_TRUE(rig.Connect());
  // A 24-bit file for a 16-bit unit.
  FirmwareTarget target = rig.Target(rig.WriteFile({PatternBlock(0, 40)}));
  WriteFileReplacing(target.FileName,
                     testing::FirmwareText({PatternBlock(0, 40)}, FirmwareLayout::Addr24));
  rig.unit.ClearRequests();
  EXPECT_EQ(rig.Update(target, 110), FirmwareOutcome::Refused);
  EXPECT_NE(rig.owner.endText.find("Line 1"), std::string::npos) << rig.owner.endText;
  // A backup that cannot be written: a file stands where its folder goes.
  target = rig.Target(rig.WriteFile({PatternBlock(0, 40)}));
  rig.owner = {};
  rig.automaton = std::make_unique<TAutomUpdateFW>(rig.com, rig.loop, rig.owner);
  rig.automaton->SetBackupDirectory(target.FileName + "/Backups");
  EXPECT_FALSE(rig.automaton->Start(target, 110));
  EXPECT_EQ(rig.automaton->Outcome(), FirmwareOutcome::Refused);
  EXPECT_NE(rig.owner.endText.find("Backup failed"), std::string::npos);
  // Neither refusal sent a request to the unit.
  EXPECT_TRUE(rig.unit.Requests().empty());
}

TEST(FirmwareUpdateTest, EqualVersionsWarnAndStillComplete) {
  FirmwareRig rig(44);
  ASSERT_TRUE(rig.Connect());
  const int version = rig.unit.Peek(1301);
  // The next version equals the current one and the trailer bytes are copied from 1298 and 1299,
  // so the new version text equals the old. The owner is told they are equal, and the update still
  // completes.
  rig.unit.SetNextFirmwareVersion(static_cast<std::uint8_t>(version));
  const FirmwareTarget target =
      rig.Target(rig.WriteFile({PatternBlock(0x100, 50)}, static_cast<Byte>(rig.unit.Peek(1298)),
                               static_cast<Byte>(rig.unit.Peek(1299))));
  EXPECT_EQ(rig.Update(target, 240), FirmwareOutcome::Completed);
  EXPECT_TRUE(rig.owner.equal);
  EXPECT_EQ(rig.owner.version, target.OldVersion);
}

TEST(FirmwareUpdateTest, FaultsBelowTheLimitStillGiveTheWholeImage) {
  FirmwareRig rig(72);
  ASSERT_TRUE(rig.Connect());
  const std::vector<FirmwareBlock> blocks = {PatternBlock(0x0000, 700), PatternBlock(0x1F0F0, 300)};
  const FirmwareTarget target = rig.Target(rig.WriteFile(blocks));
  // Exchange numbers go on from the connection, so first is the update's first exchange.
  const int first = rig.unit.ExchangeCount() + 1;
  // The loader entry dropped, then a corrupted, a late, a truncated reply
  // during the frames, and the closing order's reply dropped: five.
  rig.unit.FailExchange(first, sim::FaultKind::Drop);
  rig.unit.FailExchange(first + 3, sim::FaultKind::Corrupt);
  rig.unit.FailExchange(first + 6, sim::FaultKind::Late);
  rig.unit.FailExchange(first + 9, sim::FaultKind::Truncate);
  // The frame count is planned from the same file the same way: 700 bytes give 7 frames, 300 give
  // 3 and the 297-byte map gives 3, 13 in all.
  const int frames = static_cast<int>(
      PlanFrames(*ParseFirmware(testing::FirmwareText(blocks, FirmwareLayout::Addr24),
                                FirmwareLayout::Addr24)
                      .Image,
                 110)
          .size());
  // Exchanges: entry twice, frames with four repeats, then the closing order.
  rig.unit.FailExchange(first + 2 + frames + 3, sim::FaultKind::Drop);
  EXPECT_EQ(rig.Update(target, 110), FirmwareOutcome::Completed) << rig.owner.endText;
  // Each of the five faults costs one timeout, and together they stay under the limit.
  EXPECT_EQ(rig.automaton->Timeouts(), 5);
  EXPECT_TRUE(rig.UnitHolds(blocks));
  // The bar steps for every frame sent, repeats included.
  EXPECT_GT(rig.owner.steps, rig.automaton->FrameCount());
}

TEST(FirmwareUpdateTest, TooManyTimeoutsFailAndAFreshUpdateRecovers) {
  FirmwareRig rig(34);
  ASSERT_TRUE(rig.Connect());
  const std::vector<FirmwareBlock> blocks = {PatternBlock(0x0400, 500)};
  const FirmwareTarget target = rig.Target(rig.WriteFile(blocks));
  // The unit enters its loader and then stops answering: six timeouts.
  const int first = rig.unit.ExchangeCount() + 1;
  // The loader entry at first is answered, so the unit enters its loader; the six exchanges after
  // it are dropped.
  for (int k = 1; k <= 6; ++k) rig.unit.FailExchange(first + k, sim::FaultKind::Drop);
  EXPECT_EQ(rig.Update(target, 64), FirmwareOutcome::Timeout);
  EXPECT_EQ(rig.owner.endText, "ERROR: FIRMWARE UPDATE HAS NOT BEEN COMPLETED DUE TO TIME OUT");
  // The update ends in state 6 with the unit still in its loader and the port closed.
  EXPECT_EQ(rig.owner.states.back(), 6);
  EXPECT_TRUE(rig.unit.Status().loader);
  EXPECT_FALSE(rig.port.IsOpen());

  // The unit waits in its loader; the update from the start completes.
  EXPECT_EQ(rig.Update(target, 64), FirmwareOutcome::Completed) << rig.owner.endText;
  EXPECT_TRUE(rig.UnitHolds(blocks));
  EXPECT_EQ(rig.unit.Status().loaderEntries, 2);
  EXPECT_EQ(rig.unit.Status().firmwareUpdates, 1);
}

}  // namespace
}  // namespace verdalo
