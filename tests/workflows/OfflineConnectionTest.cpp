// The offline window's reading: with a unit on the line it reads the unit
// into the image; without one it ends with a clear status instead of
// waiting for ever.
#include <gtest/gtest.h>

#include "workflows/ConnectionManager.h"
#include "workflows/test_send_rig.h"

namespace verdalo {
namespace {

using namespace send_test;

struct NullView : workflows::IConnectionView {
  std::string label;
  bool summary = false;
  void SetStatusLabel(const std::string& t) override { label = t; }
  void SetSummaryVisible(bool v) override { summary = v; }
  void ShowSummary(const workflows::ConnectionSummary&) override {}
};

using State = workflows::TConnectionManager::State;

TEST(OfflineConnection, ReadsTheUnitOnTheLineOrSaysNoneAnswered) {
  for (const bool silent : {false, true}) {
    SendRig rig(20);
    ASSERT_TRUE(rig.started);
    rig.unit.SetSilent(silent);
    NullView view;
    workflows::TOfflineConnection reading(rig.seq, rig.session, rig.shell, view);
    rig.shell.active = reading.WindowName();
    rig.onData = [&](const Bytes& r) { reading.PortData(r); };
    rig.onTimeout = [&] { reading.PortTimeout(); };
    reading.Start();
    EXPECT_EQ(rig.session.StationAddress, -1);
    ASSERT_TRUE(rig.dispatcher.RunUntil([&] { return reading.GetState() != State::Reading; },
                                        std::chrono::milliseconds(8000)))
        << "silent " << silent;
    if (silent) {
      EXPECT_EQ(reading.GetState(), State::TimedOut);
      EXPECT_EQ(view.label, workflows::kNoUnitText);
      EXPECT_FALSE(rig.session.Image.SluPresent());
    } else {
      EXPECT_EQ(reading.GetState(), State::Online);
      EXPECT_TRUE(rig.session.Image.SluPresent());
      EXPECT_EQ(rig.session.ModelCode(), 20);
    }
  }
}

}  // namespace
}  // namespace verdalo
