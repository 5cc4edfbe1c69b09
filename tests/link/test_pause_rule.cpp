// The pause rule on a virtual clock with the real catalogue: a step's pause
// separates its exchange from the next request on the wire, and nothing
// else. Each request is answered the moment it goes out, so every gap
// between two requests is pause time alone.
#include <gtest/gtest.h>

#include "test_catalogue_fixture.h"

namespace verdalo {
namespace {

using testing::CatalogueFixture;
using testing::kS;

struct Timeline {
  std::vector<std::int64_t> sentAt;  // virtual ms of each request on the wire
  std::int64_t endedAt = -1;         // when the list was over
};

// Runs `list` against a unit of `model`, answering each request at once.
Timeline RunAnswering(CatalogueFixture& f, const std::string& list, int model) {
  f.SetModel(model);
  const std::map<int, Byte> memory = {{522, static_cast<Byte>(model)},
                                      {10, static_cast<Byte>(model)}};
  Timeline t;
  f.com.OnTerminalLine = [&](const std::string& line) {
    if (line.rfind("Tx", 0) == 0) t.sentAt.push_back(f.dispatcher.Now());
  };
  f.Start(list);
  std::size_t answered = 0;
  for (int i = 0; i < 200 && f.seq.Running(); ++i) {
    f.dispatcher.RunPending();
    if (!f.seq.Running()) break;
    if (t.sentAt.size() > answered) {
      ++answered;
      f.seq.DataReceived(f.UnitReply(memory));
      continue;
    }
    if (!f.dispatcher.RunNextDelayed()) break;
  }
  if (!f.seq.Running()) t.endedAt = f.dispatcher.Now();
  return t;
}

TEST(PauseRule, OnlyPausesBetweenTwoRequestsAreWaited) {
  struct Case {
    const char* list;
    int model;
    std::vector<std::int64_t> gaps;  // between consecutive requests
    const char* why;
  };
  const Case cases[] = {
      {"700,700,700,0", 63, {kS, kS}, "consecutive reads: one pause each"},
      {"700,708,700,0", 63, {kS}, "a skip between two reads adds nothing"},
      {"700,708,711,713,700,0", 63, {kS}, "several skips in a row add nothing"},
      {"700,712,700", 63, {kS}, "a local step adds nothing"},
      {"708,711,700,0", 63, {}, "skips first: the first request goes out at once"},
      {"700,0", 63, {}, "the closing step is not waited for"},
      {"709,700,0", 63, {kS + 4000}, "a longer pause of the step before holds"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.list) + ": " + c.why);
    CatalogueFixture f;
    const Timeline t = RunAnswering(f, c.list, c.model);
    ASSERT_EQ(t.sentAt.size(), c.gaps.size() + 1);
    EXPECT_EQ(t.sentAt.front(), 0);
    for (std::size_t k = 0; k < c.gaps.size(); ++k)
      EXPECT_EQ(t.sentAt[k + 1] - t.sentAt[k], c.gaps[k]) << "gap " << k;
    // The list ends with the last reply: no pause after it.
    EXPECT_EQ(t.endedAt, t.sentAt.back());
  }
}

// A list started right after another one ended still keeps the pause of
// the last exchange before its first request.
TEST(PauseRule, TheNextListWaitsForThePauseOfTheLastExchange) {
  CatalogueFixture f;
  const Timeline first = RunAnswering(f, "700,0", 63);
  ASSERT_EQ(first.sentAt.size(), 1u);
  const Timeline second = RunAnswering(f, "700,0", 63);
  ASSERT_EQ(second.sentAt.size(), 1u);
  EXPECT_EQ(second.sentAt.front() - first.sentAt.front(), kS);
}

// A list stopped while its request is held sends nothing afterwards.
TEST(PauseRule, AHeldRequestOfAStoppedListNeverGoesOut) {
  CatalogueFixture f;
  f.SetModel(63);
  std::vector<std::string> sent;
  f.com.OnTerminalLine = [&sent](const std::string& line) { sent.push_back(line); };
  f.Start("700,700,0");
  f.seq.DataReceived(f.UnitReply({{522, 63}, {10, 63}}));
  f.dispatcher.RunPending();
  ASSERT_TRUE(f.seq.Pausing());
  EXPECT_EQ(sent.size(), 1u);
  f.seq.Abort("stopped by the user");
  f.dispatcher.AdvanceBy(kS);
  EXPECT_EQ(sent.size(), 1u);
}

}  // namespace
}  // namespace verdalo
