// Every way a conversation can end early reaches its owner with a reason,
// and leaves the port closed: never a conversation that just stops.
#include <gtest/gtest.h>

#include <functional>

#include "link/test_catalogue_fixture.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;
using testing::CatalogueFixture;
using testing::FakeOwner;

// An owner that hands over none of what some steps need from it.
struct EmptyHandedOwner : FakeOwner {};

struct ThrowingOwner : FakeOwner {
  void ShowStatusText(const std::string&) override { throw std::runtime_error("label gone"); }
};

struct StopCase {
  const char* name;
  const char* list;
  int model;
  // Set-up before the list starts, if any.
  std::function<void(CatalogueFixture&)> before;
  // What happens once the list has started (the fixture's unit answers
  // nothing by itself).
  std::function<void(CatalogueFixture&)> then;
  const char* reason;  // part of the text the owner receives
  bool throwingOwner = false;
};

void Timeouts(CatalogueFixture& f, int n) {
  for (int i = 0; i < n; ++i) {
    f.seq.ReplyTimedOut();
    // The retry goes out once the line has been quiet for a moment.
    if (f.seq.Running()) f.dispatcher.RunUntil([&] { return !f.com.Idle(); }, 2s);
  }
}

const StopCase kCases[] = {
    {"a step that cannot be sent (port missing)", "700,0", 6,
     [](CatalogueFixture& f) { f.port.SetSettings("/dev/verdalo-no-such-port 9600 8 N 1 100"); },
     nullptr, "Port not open: /dev/verdalo-no-such-port"},
    {"asked again more than three times while a reply is due", "700,0", 6, nullptr,
     [](CatalogueFixture& f) {
       for (int i = 0; i < 4; ++i) f.seq.NextStep();
     },
     "asked again"},
    {"a reply handler that throws", "700,0", 6, nullptr, [](CatalogueFixture& f) { f.Answer({}); },
     "label gone", true},
    {"a history step with no frames", "1401,0", 6, nullptr, nullptr, "No history frames"},
    {"a history frame step without a position", "1403,0", 6, nullptr, nullptr,
     "No history position"},
    {"a clock write without a clock", "930,0", 6, nullptr, nullptr, "No date and time"},
    {"a totalizer write without its value", "912,0", 6, nullptr, nullptr, "totalizer 1"},
    {"a user totalizer write without its value", "1931,0", 6, nullptr, nullptr, "user totalizer 1"},
    {"the port closed during a read", "700,0", 6, nullptr,
     [](CatalogueFixture& f) { f.port.Close(); }, "port was closed"},
    {"an order that times out is not sent again", "802,0", 6, nullptr,
     [](CatalogueFixture& f) { Timeouts(f, 1); }, "secuenciaTimeout"},
    {"a read that times out three times", "700,0", 6, nullptr,
     [](CatalogueFixture& f) { Timeouts(f, 3); }, "secuenciaTimeout"},
};

TEST(StopPaths, EveryEarlyEndReachesTheOwnerWithItsReason) {
  for (const StopCase& c : kCases) {
    SCOPED_TRACE(c.name);
    CatalogueFixture f;
    EmptyHandedOwner emptyHanded;
    ThrowingOwner throwing;
    IStepOwner& owner = c.throwingOwner ? static_cast<IStepOwner&>(throwing) : emptyHanded;
    f.SetModel(c.model);
    std::vector<std::string> heard;
    f.seq.SetOnTimeout([&](TSecuencia&, const std::string& why) { heard.push_back(why); });
    f.port.SetOnReadAborted([&](TComPort&) { f.seq.PortClosed(); });
    f.seq.Attach(&owner);
    if (c.before) c.before(f);
    ASSERT_TRUE(f.seq.Start(c.list, &owner));
    if (c.then) c.then(f);
    f.dispatcher.AdvanceBy(1000);
    ASSERT_EQ(heard.size(), 1u);
    EXPECT_NE(heard[0].find(c.reason), std::string::npos) << heard[0];
    EXPECT_FALSE(f.seq.Running());
    EXPECT_FALSE(f.port.IsOpen());
  }
}

TEST(StopPaths, ATimedOutReadIsAskedAgainButAnOrderNeverIs) {
  CatalogueFixture f;
  f.SetModel(6);
  std::vector<std::string> heard;
  f.seq.SetOnTimeout([&](TSecuencia&, const std::string& why) { heard.push_back(why); });
  ASSERT_TRUE(f.seq.Start("700,805,0", &f.owner));
  Timeouts(f, 2);
  EXPECT_TRUE(heard.empty());
  EXPECT_EQ(testing::Parse(f.com.Frame()).address, 512);  // 700 asked a third time
  f.Answer({});
  EXPECT_EQ(testing::Parse(f.com.Frame()).address, 0x0500);  // the restart order
  Timeouts(f, 1);
  EXPECT_EQ(heard, std::vector<std::string>{"secuenciaTimeout"});
}

TEST(StopPaths, StartingWhileAListRunsIsRefused) {
  CatalogueFixture f;
  f.SetModel(6);
  ASSERT_TRUE(f.seq.Start("700,0", &f.owner));
  FakeOwner other;
  EXPECT_FALSE(f.seq.Start("703,0", &other));
  EXPECT_FALSE(f.seq.Attach(&other));
  EXPECT_EQ(f.seq.Owner(), &f.owner);
  EXPECT_EQ(testing::Parse(f.com.Frame()).address, 512);
  // Once it is over, the next window may start.
  EXPECT_TRUE(f.seq.Abort("closed by the test"));
  EXPECT_FALSE(f.seq.Abort("twice"));
  EXPECT_TRUE(f.seq.Start("703,0", &other));
}

}  // namespace
}  // namespace verdalo
