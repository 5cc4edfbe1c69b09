// The two dispatchers without Qt: order of work, the virtual clock, and posts
// from another thread.
#include <gtest/gtest.h>

#include <thread>

#include "transport/Dispatchers.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

TEST(ManualDispatcher, RunsDelayedWorkInTimeOrderAtItsOwnTime) {
  ManualDispatcher d;
  std::vector<std::pair<int, std::int64_t>> ran;
  // Records each id with the virtual time at which it ran.
  auto note = [&](int id) { return [&, id] { ran.emplace_back(id, d.Now()); }; };
  d.PostDelayed(30, note(3));
  d.PostDelayed(10, [&] {
    ran.emplace_back(1, d.Now());
    d.Post(note(2));             // runs before anything later
    d.PostDelayed(10, note(4));  // due at 20, before 30
  });
  d.PostDelayed(30, note(5));  // same time as 3: after it
  d.Post(note(0));
  // Only the undelayed post is due at time 0, so exactly one job runs.
  EXPECT_EQ(d.RunPending(), 1);
  d.AdvanceBy(9);
  EXPECT_EQ(ran.size(), 1u);
  // Advancing runs due work in time order, and same-time work in post order. Work posted while
  // running also runs if due by then. The clock ends at 9 + 100 = 109.
  d.AdvanceBy(100);
  const std::vector<std::pair<int, std::int64_t>> expected{{0, 0},  {1, 10}, {2, 10},
                                                           {4, 20}, {3, 30}, {5, 30}};
  EXPECT_EQ(ran, expected);
  EXPECT_EQ(d.Now(), 109);
  EXPECT_FALSE(d.HasDelayed());
}

TEST(ManualDispatcher, TakesPostsFromAnotherThread) {
  ManualDispatcher d;
  int value = 0;
  // A post made on another thread is picked up by RunUntil on this one, which returns false once
  // its time runs out.
  std::thread t([&] { d.Post([&] { value = 7; }); });
  EXPECT_TRUE(d.RunUntil([&] { return value == 7; }, 2s));
  t.join();
  EXPECT_FALSE(d.RunUntil([] { return false; }, 20ms));
}

TEST(LoopDispatcher, RunsPostsAndPausesUntilQuit) {
  LoopDispatcher d;
  std::vector<int> order;
  // The post from the thread is immediate and runs first, then the 5 ms and 20 ms jobs. The 30 ms
  // Quit ends Run.
  d.PostDelayed(20, [&] { order.push_back(3); });
  d.PostDelayed(5, [&] { order.push_back(2); });
  std::thread t([&] { d.Post([&] { order.push_back(1); }); });
  t.join();
  d.PostDelayed(30, [&] { d.Quit(); });
  d.Run();
  EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));

  bool done = false;
  d.PostDelayed(10, [&] { done = true; });
  // RunUntil still works after Run has returned.
  EXPECT_TRUE(d.RunUntil([&] { return done; }, 2s));
  EXPECT_FALSE(d.RunUntil([] { return false; }, 20ms));
}

TEST(LoopDispatcher, QuitFromAnotherThreadEndsRun) {
  LoopDispatcher d;
  std::thread t([&] {
    std::this_thread::sleep_for(20ms);
    // Quit from another thread ends a Run that has nothing posted.
    d.Quit();
  });
  d.Run();
  t.join();
  SUCCEED();
}

}  // namespace
}  // namespace verdalo
