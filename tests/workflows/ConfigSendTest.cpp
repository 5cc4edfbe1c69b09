// From the editor to the unit and back: settings changed in the unit
// configuration editor are named in the send window, sent, read back on the
// next connection, and named again by comparing the profiles saved before
// and after.
#include <gtest/gtest.h>

#include "editors/uConfigSlu.h"
#include "editors/uEnterValue.h"
#include "formats/ProfileFiles.h"
#include "model/SluSettings.h"
#include "workflows/test_gui_app.h"
#include "workflows/test_send_rig.h"

namespace verdalo {
namespace {

using namespace send_test;

TEST(ConfigThenSend, EditedSettingsAreNamedSentAndReadBack) {
  App();
  SendRig rig(70);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect(false));
  TempDir dir;
  const std::string before = dir.path() + "/before.pfl", after = dir.path() + "/after.pfl";
  ASSERT_EQ(WriteProfileTo(before, rig.session, false), "");

  {
    TfEnterValue dialog;
    TfConfigSlu editor(rig.session, dialog, {});
    editor.InitConfig();
    editor.SetTextOf("tx_frequency", "433.1750 Mhz");
    editor.SetTextOf("overflow_max_flow.2", "33");
    editor.BtnOKClick();
  }

  auto run = rig.MakeRun(TSendRun::Kind::Slu, dir.path());
  const auto named = run->PendingSettingChanges();
  ASSERT_EQ(named.size(), 2u) << run->PendingChangesReport();
  EXPECT_EQ(named[0].rfind("TX Frequency: ", 0), 0u) << named[0];
  EXPECT_EQ(named[1].rfind("SO 2 Mx N. Flow: ", 0), 0u) << named[1];
  EXPECT_NE(named[1].find("\u2192 33"), std::string::npos) << named[1];
  ASSERT_TRUE(rig.Send(*run));
  ASSERT_EQ(run->Outcome(), SendOutcome::Completed);

  // A new connection reads the new values.
  rig.session.Image.MarkSluConfigUnknown();
  ASSERT_TRUE(rig.Connect(false));
  const auto table = SluSettings(SettingsContext::From(rig.session));
  EXPECT_EQ(FindSetting(table, "tx_frequency")->Show(rig.session.Image),
            FrequencyText(70, *FrequencyRaw(70, "433.1750"), rig.session.Slu.ChannelStep));
  EXPECT_EQ(FindSetting(table, "overflow_max_flow.2")->Show(rig.session.Image), "33");

  // The profiles before and after differ in exactly these settings.
  ASSERT_EQ(WriteProfileTo(after, rig.session, false), "");
  SluProfileContents a, b;
  ASSERT_EQ(ReadSluProfile(before, &a), "");
  ASSERT_EQ(ReadSluProfile(after, &b), "");
  SettingsContext c = SettingsContext::From(a.Unit);
  c.Model = 70;
  const auto changes = ChangedSettings(SluSettings(c), a.Unit.Image, b.Unit.Image, a.Spans);
  ASSERT_EQ(changes.size(), 2u);
  EXPECT_EQ(changes[0].Caption, "TX Frequency");
  EXPECT_EQ(changes[1].Caption, "SO 2 Mx N. Flow");
}

}  // namespace
}  // namespace verdalo
