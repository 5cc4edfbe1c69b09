// The simulated units seen through the suite's own model code: every preset
// must decode into a believable unit, and a profile the suite saves must start
// a simulated unit that the suite then accepts the same profile on.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "formats/ProfileFiles.h"
#include "model/Descriptors.h"
#include "model/Session.h"
#include "sim/Presets.h"

namespace verdalo {
namespace {

// Copies the blocks a connection reads into the session's image, at the
// places the suite's decoders put them, and builds the descriptor as the
// connection does.
void ReadLikeAConnection(const sim::UnitSetup& unit, TSession& session) {
  const sim::UnitMemory& m = unit.memory;
  auto block = [&](std::uint32_t from, int count) {
    return m.PeekBlock(from, static_cast<std::size_t>(count));
  };
  if (unit.kind == sim::UnitKind::Hub) {
    session.Image.StoreHubConfig1(block(0, 120));
    session.Image.StoreHubConfig2(block(120, 8));
    session.Image.StoreHubStatus1(block(1296, 120));
    session.Image.StoreHubStatus2(block(1415, 78));  // read from 1415, kept from 1416
    session.Image.StoreHubPolling(64000, block(64000, 512), 512);
    BuildHcu(session.Image, session.Hcu);
    return;
  }
  const int model = m.Peek(522);
  session.Image.StoreConfig1(block(512, 120));
  const int config2 = model >= 63 ? 71 : 8;
  session.Image.StoreConfig2(block(632, config2), config2);
  if (model >= 63)
    session.Image.StoreRadio(704, block(704, 11));
  else if (model >= 34)
    session.Image.StoreRadio(640, block(640, 11));
  session.Image.StoreMonitor1(block(1296, 120));
  session.Image.StoreMonitor2(block(1415, 78), 78);
  session.Image.StoreProgram(34304, block(34304, 481), 481);
  session.Image.StoreOverflow(block(34432, 32), 32);
  session.Image.StoreOverPressure(block(34800, 10));
  std::string warning;
  const WarningSink warn = [&](const std::string& w) { warning = w; };
  BuildSlu(PathAfterStatus(model), session.Image, session.Slu, warn);
  if (model < 63) BuildSlu(PathAfterOverflow(model), session.Image, session.Slu, warn);
  EXPECT_EQ(warning, "");
}

// A range in units of 100 Hz inside one of the bands the units work in.
void ExpectRealBand(std::int64_t low, std::int64_t high) {
  EXPECT_LT(low, high);
  const bool uhf = low >= 4330500 && high <= 4347900;
  const bool srd = low >= 8680000 && high <= 8700000;
  EXPECT_TRUE(uhf || srd) << low << ".." << high;
}

std::string TempName(const char* name) {
  return ::testing::TempDir() + name + std::to_string(::getpid()) + ".pfl";
}

}  // namespace

TEST(SimulatedUnits, EveryPresetDecodesIntoABelievableUnit) {
  for (int model : {6, 20, 26, 27, 29, 33, 34, 48, 52, 53, 58, 63, 69, 70, 71, 72}) {
    SCOPED_TRACE(model);
    TSession session;
    ReadLikeAConnection(sim::Preset(model), session);
    const TSlu& slu = session.Slu;
    EXPECT_EQ(ModelName(model).rfind("Unknown", 0), std::string::npos);
    if (model != 72) {
      EXPECT_NE(slu.ProductName, "Unknown");  // 72 keeps an earlier name
    }
    EXPECT_GT(slu.DigitalInputs, 0);
    EXPECT_GT(slu.Totalizers, 0);
    EXPECT_GT(slu.Outputs, 0);
    EXPECT_LE(slu.Outputs, 16);
    EXPECT_GT(slu.ChannelStep, 0.0);
    ExpectRealBand(slu.TxLow, slu.TxHigh);
    ExpectRealBand(slu.RxLow, slu.RxHigh);
  }
  for (int model : {10, 44, 73}) {
    SCOPED_TRACE(model);
    TSession session;
    ReadLikeAConnection(sim::Preset(model), session);
    EXPECT_EQ(session.Hcu.ModelCode, model);
    EXPECT_EQ(session.Hcu.ModelName, HubModelName(model));
    ExpectRealBand(session.Hcu.TxLow, session.Hcu.TxHigh);
    ExpectRealBand(session.Hcu.RxLow, session.Hcu.RxHigh);
  }
}

// A unit on another band than the preset's: the simulated unit started from
// its profile must report that band, or the suite refuses to merge the
// profile it saved itself.
TEST(SimulatedUnits, ProfileSavedByTheSuiteStartsAUnitThatTakesItBack) {
  struct Case {
    int model;
    std::uint32_t radio;  // where the band lives
    Bytes band;           // its bytes on the saved unit
  };
  const Case cases[] = {
      {20, 544, {0x00, 0x87, 0xA0, 0x00, 0x87, 0xA0, 40}},  // 434.000 MHz + 40 channels
      {34, 642, {0x56, 0xCF, 0x5C, 0x56, 0xCC, 0xCD}},      // 868.1 .. 868.0 MHz
      {70, 706, {0x56, 0xCF, 0x5C, 0x56, 0xCC, 0xCD}},
      {44, 16, {0x00, 0x87, 0xA5, 0x00, 0x87, 0xA0, 0x00, 0x87, 0xA5, 0x00, 0x87, 0xA0}},
      {73, 1410, {0x56, 0xCF, 0x5C, 0x56, 0xCC, 0xCD}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    sim::UnitSetup saved = sim::Preset(c.model);
    saved.memory.PokeBlock(c.radio, c.band);
    const bool hub = saved.kind == sim::UnitKind::Hub;
    const std::uint32_t configByte = hub ? 90 : 600;
    saved.memory.Poke(configByte, 0x3C);
    TSession first;
    ReadLikeAConnection(saved, first);
    const FileResult written =
        hub ? SaveHcuProfile(TempName("saved"), first) : SaveSluProfile(TempName("saved"), first);
    ASSERT_TRUE(written.ok) << written.message;

    std::string error;
    const auto loaded = sim::LoadProfile(written.path, -1, &error);
    ASSERT_TRUE(loaded) << error;
    EXPECT_EQ(loaded->memory.Peek(configByte), 0x3C);
    TSession second;
    ReadLikeAConnection(*loaded, second);
    if (hub) {
      EXPECT_EQ(second.Hcu.TxHigh, first.Hcu.TxHigh);
      EXPECT_EQ(second.Hcu.RxLow, first.Hcu.RxLow);
    } else {
      EXPECT_EQ(second.ModelCode(), c.model);
      EXPECT_EQ(second.Slu.TxHigh, first.Slu.TxHigh);
      EXPECT_EQ(second.Slu.RxLow, first.Slu.RxLow);
    }
    const FileResult merged =
        hub ? MergeHcuProfile(written.path, second) : MergeSluProfile(written.path, second);
    EXPECT_TRUE(merged.ok) << merged.message;
    std::remove(written.path.c_str());
  }
}

}  // namespace verdalo
