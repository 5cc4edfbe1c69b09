/*
 * Tests UnitImage, a sparse byte image of a unit's memory in which every entry reads -1 until it
 * is stored. The SLU areas are 512..715, 1296..1637, 34304..34784 and 34800..34809. The hub areas
 * are 0..127, 1296..1503 and 64000..64511, and a separate overflow area covers 34432..34463. Each
 * Store decoder takes a reply payload whose last two bytes are the checksum and copies only the
 * data length of its step. The Mark*Unknown calls return chosen ranges to -1, and SluPresent and
 * HubPresent follow what is currently known.
 */
#include <gtest/gtest.h>

#include "model/UnitImage.h"

namespace verdalo {
namespace {

// A reply payload as the decoders receive it: the data, then the two
// checksum bytes of the reply.
Bytes Payload(int n, Byte first = 1) {
  // Data bytes count up from first and wrap as Byte, so each address's value shows which offset
  // landed there: Payload(120) puts 1 at offset 0 and 120 at offset 119.
  Bytes p;
  for (int i = 0; i < n; ++i) p.push_back(static_cast<Byte>(first + i));
  p.push_back(0xAA);
  p.push_back(0xBB);
  return p;
}

// The sampled addresses are the first and last entries of each area, so the check covers every
// edge.
TEST(UnitImage, StartsUnknownEverywhere) {
  UnitImage image;
  for (int a : {512, 650, 715, 1296, 1637, 34304, 34784, 34800, 34809}) EXPECT_EQ(image.At(a), -1);
  for (int a : {0, 127, 1296, 1503, 64000, 64511}) EXPECT_EQ(image.Hub(a), -1);
  EXPECT_EQ(image.Overflow(34432), -1);
  EXPECT_FALSE(image.SluPresent());
  EXPECT_FALSE(image.HubPresent());
  EXPECT_FALSE(image.HubSerialValid());
}

TEST(UnitImage, AddressesOutsideTheAreasReadUnknownAndIgnoreWrites) {
  UnitImage image;
  // Each address lies one step outside an area edge, for example 511 and 716 around 512..715, so
  // writes there must be dropped.
  for (int a : {-1, 0, 511, 716, 1295, 1638, 34303, 34785, 34799, 34810, 70000}) {
    image.Set(a, 5);
    EXPECT_EQ(image.At(a), -1) << a;
  }
  for (int a : {-5, 128, 1295, 1504, 63999, 64512}) {
    image.SetHub(a, 5);
    EXPECT_EQ(image.Hub(a), -1) << a;
  }
  // 34464 is one past the overflow area 34432..34463.
  image.SetOverflow(34464, 5);
  EXPECT_EQ(image.Overflow(34464), -1);
}

TEST(UnitImage, MarkingUnknownCoversExactlyItsRange) {
  UnitImage image;
  for (int a = 512; a <= 715; ++a) image.Set(a, 1);
  for (int a = 1296; a <= 1637; ++a) image.Set(a, 2);
  image.Set(34304, 3);
  image.SetOverflow(34432, 4);
  for (int a = 0; a <= 127; ++a) image.SetHub(a, 5);
  image.SetHub(1296, 6);
  image.SetHub(1503, 6);
  image.SetHub(64000, 7);
  image.SetHub(64511, 7);

  // Only 512..650 is cleared: 651..715 keep their values, and SluPresent turns false.
  image.MarkSluConfigUnknown();
  EXPECT_EQ(image.At(512), -1);
  EXPECT_EQ(image.At(650), -1);
  EXPECT_EQ(image.At(651), 1);  // configuration beyond 650 is kept
  EXPECT_EQ(image.At(715), 1);
  EXPECT_EQ(image.At(1296), 2);
  EXPECT_FALSE(image.SluPresent());

  image.MarkSluMonitorUnknown();
  EXPECT_EQ(image.At(1296), -1);
  EXPECT_EQ(image.At(1637), -1);
  EXPECT_EQ(image.At(34304), 3);  // programs untouched
  EXPECT_EQ(image.Overflow(34432), 4);

  // HubPresent is true here because the hub configuration was written. It only turns false once
  // MarkHubConfigUnknown clears 0..127.
  EXPECT_TRUE(image.HubPresent());
  image.MarkHubStatusUnknown();
  EXPECT_EQ(image.Hub(1296), -1);
  EXPECT_EQ(image.Hub(1503), -1);
  EXPECT_EQ(image.Hub(0), 5);
  image.MarkHubPollingUnknown();
  EXPECT_EQ(image.Hub(64000), -1);
  EXPECT_EQ(image.Hub(64511), -1);
  EXPECT_EQ(image.Hub(127), 5);
  image.MarkHubConfigUnknown();
  EXPECT_EQ(image.Hub(0), -1);
  EXPECT_EQ(image.Hub(127), -1);
  EXPECT_FALSE(image.HubPresent());
}

TEST(UnitImage, DecodersCopyOnlyTheBytesTheStepRead) {
  UnitImage image;
  // The 120 data bytes fill 512..631, and 632 stays -1, which shows that the trailing 0xAA 0xBB
  // were not stored.
  image.StoreConfig1(Payload(120));
  EXPECT_TRUE(image.SluPresent());
  EXPECT_EQ(image.At(512), 1);
  EXPECT_EQ(image.At(631), 120);
  EXPECT_EQ(image.At(632), -1);  // the checksum bytes are not data

  // Configuration 2: 71 bytes for the extended layout, 8 for the classic.
  image.StoreConfig2(Payload(71, 10), 71);
  // With 71 bytes from 632, the last data byte lands at 702 with value 10 + 70 = 80.
  EXPECT_EQ(image.At(632), 10);
  EXPECT_EQ(image.At(702), 80);
  EXPECT_EQ(image.At(703), -1);

  UnitImage classic;
  classic.Set(640, 0x34);
  // The classic 8 bytes fill 632..639, ending with 10 + 7 = 17, so 640 keeps the 0x34 written
  // before.
  classic.StoreConfig2(Payload(8, 10), 8);
  EXPECT_EQ(classic.At(639), 17);
  EXPECT_EQ(classic.At(640), 0x34);

  // A short payload stores what it has and nothing more.
  UnitImage short_reply;
  // StoreSlu returns how many bytes it stored: 2, though 120 were asked for, so 514 stays unknown.
  EXPECT_EQ(short_reply.StoreSlu(512, Bytes{9, 8}, 120), 2);
  EXPECT_EQ(short_reply.At(514), -1);
}

TEST(UnitImage, StatusBlockTwoLandsFrom1416) {
  UnitImage image;
  image.StoreMonitor1(Payload(120));
  // Block 2 starts at 1416, right after block 1 (1296..1415). 78 bytes end at 1493, whose value
  // 200 + 77 = 277 wraps to 21 as a Byte.
  image.StoreMonitor2(Payload(78, 200), 78);
  EXPECT_EQ(image.At(1415), 120);  // the last byte of block 1 stays
  EXPECT_EQ(image.At(1416), 200);
  EXPECT_EQ(image.At(1493), static_cast<Byte>(200 + 77));
  EXPECT_EQ(image.At(1494), -1);
  // A 110-byte block 2 ends at 1416 + 109 = 1525.
  image.StoreMonitor2(Payload(110), 110);
  EXPECT_EQ(image.At(1525), 110);
  // Block 3 lands at 1536..1631, with 96 bytes.
  image.StoreMonitor3(Payload(96));
  EXPECT_EQ(image.At(1536), 1);
  EXPECT_EQ(image.At(1631), 96);
  EXPECT_EQ(image.At(1632), -1);
}

TEST(UnitImage, Model72ProgramsNeverTouchTheOverflowArea) {
  UnitImage image;
  for (int a = 34432; a <= 34463; ++a) image.SetOverflow(a, 0x55);
  // Four 120-byte program reads cover 34304..34783, overlapping the overflow addresses, yet the
  // overflow entries are held apart.
  image.StoreProgram(34304, Payload(120, 0), 120);
  image.StoreProgram(34424, Payload(120, 0), 120);
  image.StoreProgram(34544, Payload(120, 0), 120);
  image.StoreProgram(34664, Payload(120, 0), 120);
  EXPECT_EQ(image.At(34304), 0);
  // The second read starts at 34424, so 34432 holds its offset 8.
  EXPECT_EQ(image.At(34432), 8);  // program byte at an overflow address
  EXPECT_EQ(image.At(34783), 119);
  for (int a = 34432; a <= 34463; ++a) EXPECT_EQ(image.Overflow(a), 0x55);
  EXPECT_EQ(image.OverflowText(), Bytes(32, 0x55));

  // And the overflow decoder never touches the programs.
  image.StoreOverflow(Payload(32, 100), 32);
  EXPECT_EQ(image.Overflow(34432), 100);
  EXPECT_EQ(image.At(34432), 8);
}

TEST(UnitImage, BlockTextTakesEachEntryAsOneByte) {
  UnitImage image;
  image.Set(592, 0x12);
  image.Set(593, 0xFE);
  // 594 unknown
  EXPECT_EQ(image.BlockText(592, 594), (Bytes{0x12, 0xFE, 0xFF}));
  // The over-pressure block fills 34800..34809.
  image.StoreOverPressure(Payload(10));
  EXPECT_EQ(image.BlockText(34800, 34809), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));

  image.StoreHubConfig1(Payload(120, 0));
  // Configuration 2 of the hub puts 8 bytes at 120..127, so Hub(127) is 120 + 7. HubBlockText(80,
  // 126) is inclusive, giving 47 bytes.
  image.StoreHubConfig2(Payload(8, 120));
  EXPECT_EQ(image.Hub(127), 127);
  Bytes hub = image.HubBlockText(80, 126);
  ASSERT_EQ(hub.size(), 47u);
  EXPECT_EQ(hub.front(), 80);
  EXPECT_EQ(hub.back(), 126);
}

TEST(UnitImage, HubBlocks) {
  UnitImage image;
  image.StoreHubStatus1(Payload(120, 0));
  // The hub status mirrors the SLU monitor layout: block 2 from 1416 ends at 1493 with 100 + 77 =
  // 177.
  image.StoreHubStatus2(Payload(78, 100));
  EXPECT_EQ(image.Hub(1415), 119);
  EXPECT_EQ(image.Hub(1416), 100);
  EXPECT_EQ(image.Hub(1493), 177);
  EXPECT_EQ(image.Hub(1494), -1);
  // 167 bytes from 64344 end at 64510, so 64511 stays unknown though it lies inside the area.
  image.StoreHubPolling(64344, Payload(167), 167);
  EXPECT_EQ(image.Hub(64510), 167);
  EXPECT_EQ(image.Hub(64511), -1);

  // Eight serial characters followed by the two checksum bytes.
  image.StoreHubSerial(Bytes{'H', 'C', 'U', '0', '0', '0', '4', '2', 0xAA, 0xBB});
  EXPECT_TRUE(image.HubSerialValid());
  EXPECT_EQ(image.HubSerial()[0], 'H');
  EXPECT_EQ(image.HubSerial()[7], '2');
}

}  // namespace
}  // namespace verdalo
