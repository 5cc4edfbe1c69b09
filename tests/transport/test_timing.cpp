// The stopwatch and the periodic timer's schedule.
#include <gtest/gtest.h>

#include <thread>

#include "transport/Cronometro.h"
#include "transport/TimerSchedule.h"

namespace verdalo {
namespace {

TEST(Cronometro, ElapsedOnlyWhileRunningInTheChosenResolution) {
  TCronometro w;
  EXPECT_EQ(w.UnitText(), "MiliSeg");
  EXPECT_EQ(w.Elapsed(), 0);
  w.SetResolution(TCronometro::kMicroseconds);
  EXPECT_EQ(w.UnitText(), "MicroSeg");
  w.Start();
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  const auto us = w.Elapsed();
  EXPECT_GE(us, 20000);
  w.SetResolution(TCronometro::kMilliseconds);
  EXPECT_GE(w.Elapsed(), 20);
  EXPECT_LT(w.Elapsed(), us);
  w.SetResolution(3);  // ignored: still milliseconds
  EXPECT_EQ(w.UnitText(), "MiliSeg");
  EXPECT_GE(w.Elapsed(), 20);
  EXPECT_LT(w.Elapsed(), 20000);
  w.SetResolution(TCronometro::kSeconds);
  EXPECT_EQ(w.UnitText(), "Seg");
  EXPECT_EQ(w.Elapsed(), 0);
  w.Stop();
  EXPECT_EQ(w.Elapsed(), 0);
  w.Start();
  w.ResetWatch();
  EXPECT_FALSE(w.Running());
  EXPECT_EQ(w.Elapsed(), 0);
}

// Polls every 10 ms between from and to (inclusive) and returns the tick times.
std::vector<std::int64_t> Ticks(TimerSchedule& s, std::int64_t from, std::int64_t to) {
  std::vector<std::int64_t> at;
  for (std::int64_t t = from; t <= to; t += 10) {
    if (s.Poll(t)) at.push_back(t);
  }
  return at;
}

TEST(TimerSchedule, TicksEveryPeriodWithoutDrift) {
  TimerSchedule s(0, 500);
  EXPECT_EQ(Ticks(s, 0, 2000), (std::vector<std::int64_t>{500, 1000, 1500, 2000}));
  // Polls that do not fall on the period: each tick is within one poll.
  TimerSchedule odd(3, 500);
  EXPECT_EQ(Ticks(odd, 7, 1600), (std::vector<std::int64_t>{507, 1007, 1507}));
}

TEST(TimerSchedule, LateTicksCatchUpOnePerPoll) {
  TimerSchedule s(0, 500);
  EXPECT_TRUE(s.Poll(500));
  // Busy until 1730: the ticks due at 1000 and 1500 follow at once, one per
  // poll, and the schedule stays on its grid.
  EXPECT_EQ(Ticks(s, 1730, 2100), (std::vector<std::int64_t>{1730, 1740, 2000}));
  EXPECT_EQ(s.Next(), 2500);
}

TEST(TimerSchedule, ChangesReArmFromNowOnlyWhenTheValueChanges) {
  TimerSchedule s(0, 500);
  s.SetEnabled(false, 100);
  EXPECT_TRUE(Ticks(s, 100, 3000).empty());
  s.SetEnabled(true, 3000);
  EXPECT_EQ(s.Next(), 3500);
  s.SetInterval(500, 3200);  // same value: no re-arm
  EXPECT_EQ(s.Next(), 3500);
  s.SetInterval(200, 3200);
  EXPECT_EQ(s.Next(), 3400);
  s.SetEnabled(true, 3300);  // same value
  EXPECT_EQ(s.Next(), 3400);
}

}  // namespace
}  // namespace verdalo
