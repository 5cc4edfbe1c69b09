// The Qt side of transport, offscreen: the dispatcher on the event loop and
// the timer label's ticks.
#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <thread>

#include "transport/EasyTimer.h"
#include "transport/QtDispatcher.h"

namespace verdalo {
namespace {

// Processes events until pred holds or ms pass.
bool SpinUntil(const std::function<bool()>& pred, int ms) {
  QElapsedTimer t;
  t.start();
  while (!pred() && t.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  return pred();
}

// No display needed, also when run outside CTest.
const bool kOffscreen = [] {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  return true;
}();

int argc = 1;
char arg0[] = "test_transport";
char* argv[] = {arg0, nullptr};

TEST(QtTransport, DispatcherRunsPostsOnTheUiThreadAndPausesAfter) {
  QApplication app(argc, argv);
  QtDispatcher dispatcher;
  std::vector<int> order;
  std::thread::id ranOn;
  dispatcher.PostDelayed(20, [&] { order.push_back(2); });
  std::thread t([&] {
    dispatcher.Post([&] {
      ranOn = std::this_thread::get_id();
      order.push_back(1);
    });
  });
  t.join();
  ASSERT_TRUE(SpinUntil([&] { return order.size() == 2; }, 2000));
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
  EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(QtTransport, TimerLabelTicksOnTheUiThreadWhileEnabled) {
  QApplication app(argc, argv);
  auto timer = std::make_unique<TEasyTimer>();
  EXPECT_TRUE(timer->EnabledTimer());
  EXPECT_EQ(timer->Interval(), 1000u);
  EXPECT_FALSE(timer->text().isEmpty());
  int ticks = 0;
  timer->OnTimer = [&](TEasyTimer&) { ++ticks; };
  timer->SetInterval(20);
  ASSERT_TRUE(SpinUntil([&] { return ticks >= 3; }, 2000));
  timer->SetEnabledTimer(false);
  EXPECT_FALSE(timer->Polling());  // disabled: no polling at all
  const int stopped = ticks;
  SpinUntil([] { return false; }, 60);
  EXPECT_EQ(ticks, stopped);
  timer->SetEnabledTimer(true);
  EXPECT_TRUE(timer->Polling());
  timer.reset();  // nothing ticks after this
  SpinUntil([] { return false; }, 30);
}

// On virtual clocks: the wall clock jumps an hour forward, then two hours
// back, while the monotonic clock runs on. The ticks follow the monotonic
// clock alone: no burst of catch-up ticks, no stall; the caption follows the
// wall clock.
TEST(QtTransport, TimerLabelIgnoresJumpsOfTheWallClock) {
  QApplication app(argc, argv);
  std::int64_t mono = 5000;
  std::int64_t wall = 1'700'000'000'000;
  TEasyTimer timer;
  timer.SetClocks([&] { return mono; }, [&] { return wall; });
  timer.SetInterval(500);
  int ticks = 0;
  timer.OnTimer = [&](TEasyTimer&) { ++ticks; };
  auto run = [&](int ms) {
    for (int t = 0; t < ms; t += 10) {
      mono += 10;
      wall += 10;
      timer.Poll();
    }
  };
  run(1000);
  EXPECT_EQ(ticks, 2);
  wall += 3'600'000;  // forward
  timer.Poll();
  EXPECT_EQ(ticks, 2);  // no burst
  run(1000);
  EXPECT_EQ(ticks, 4);
  const QString caption = timer.text();
  wall -= 7'200'000;  // backward
  run(1000);
  EXPECT_EQ(ticks, 6);  // no freeze
  EXPECT_NE(timer.text(), caption);
}

}  // namespace
}  // namespace verdalo
