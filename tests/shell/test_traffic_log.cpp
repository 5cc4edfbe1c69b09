// The traffic log: each line with the local time it came, to the millisecond.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <ctime>

#include "formats/TempDir.h"
#include "shell/TrafficLog.h"

namespace verdalo {
namespace {

using testing::TempDir;

// Checks that TrafficLog stamps each line with its local time to the millisecond, and that SaveTo
// writes Text() and returns empty text on success but error text otherwise.
TEST(TrafficLog, LinesWithTheirTimes) {
  // TZ is forced to UTC so the stamps do not depend on the machine's zone, and it is restored at
  // the end.
  const char* saved = std::getenv("TZ");
  const std::string old = saved ? saved : "";
  ::setenv("TZ", "UTC", 1);
  ::tzset();
  using namespace std::chrono;
  const TrafficClock::time_point t(seconds(1781325067) + milliseconds(42));  // 2026-06-13
  TrafficLog log;
  log.Add("Tx : 00 00 03 00 50 02 ", t);
  // 42 ms plus 1958 ms is exactly two more seconds, so this stamp carries over to .000.
  log.Add("Timeout!!!", t + milliseconds(1958));
  EXPECT_EQ(log.Text(),
            "2026-06-13 04:31:07.042  Tx : 00 00 03 00 50 02 \n"
            "2026-06-13 04:31:09.000  Timeout!!!\n");

  TempDir dir;
  EXPECT_EQ(log.SaveTo(dir / "traffic.txt"), "");
  EXPECT_EQ(TempDir::Read(dir / "traffic.txt"), log.Text());
  EXPECT_NE(log.SaveTo(dir / "missing/traffic.txt"), "");

  if (saved)
    ::setenv("TZ", old.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
}

}  // namespace
}  // namespace verdalo
