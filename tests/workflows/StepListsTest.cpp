// Step lists, the remote hub address and the help page path.
#include <gtest/gtest.h>

#include "workflows/HelpPage.h"
#include "workflows/RemoteAddress.h"
#include "workflows/StepLists.h"

namespace verdalo::workflows {
namespace {

// Each connection list is a comma-separated string of steps that ends with step 0.
TEST(StepLists, ConnectionListsByFamily) {
  EXPECT_STREQ(kFieldConnectSteps, "2,3,700,701,703,710,711,704,705,706,707,713,708,712,0");
  EXPECT_STREQ(kSupplyMeasurementSteps, "709,703,0");
  EXPECT_STREQ(kCloseSteps, "0");
  // Local hub: step 5 detects the address first; remote: it is never sent.
  EXPECT_EQ(HubConnectSteps(false), "5,4,1100,1101,1103,1104,1105,1106,1107,0");
  EXPECT_EQ(HubConnectSteps(true), "4,1100,1101,1103,1104,1105,1106,1107,0");
}

TEST(RemoteAddress, ParsesTheForms) {
  struct Case {
    const char* text;
    int address;  // -1: refused
  } cases[] = {
      {"3-7", 775},       {"5", 1280},   {"-4", 4},    {" 3 - 1 ", 769}, {"0-0", 0},
      {"255-255", 65535}, {"", -1},      {"a-1", -1},  {"3-", -1},       {"256-0", -1},
      {"3--4", -1},       {"1-2-3", -1}, {"+3-1", -1}, {"-", -1},
  };
  for (const auto& c : cases) {
    auto got = ParseRemoteAddress(c.text);
    // An absent result compares as -1. Two numbers become the high and low byte, so 3-7 gives
    // 3×256+7 = 775 and a lone 5 gives 1280, while a part above 255 is refused.
    EXPECT_EQ(got.value_or(-1), c.address) << '"' << c.text << '"';
  }
}

// The path joins the base folder, help/, the page name, an underscore, the number and .htm, and
// adds the slash when the base lacks one.
TEST(HelpPage, PathStaysInsideTheHelpFolder) {
  EXPECT_EQ(HelpPagePath("/opt/verdalo/", "812", 8).value_or(""), "/opt/verdalo/help/812_8.htm");
  EXPECT_EQ(HelpPagePath("/opt/verdalo", "010103 e-Seep", 1).value_or(""),
            "/opt/verdalo/help/010103 e-Seep_1.htm");
  EXPECT_EQ(HelpPagePath("/x/", "SLUG6ACT_081004", 8).value_or(""),
            "/x/help/SLUG6ACT_081004_8.htm");
  // Refused names include empty ones, any path separator or .. sequence, a leading dot or space,
  // and control or high bytes.
  for (const char* bad : {"", "../../etc/passwd", "a/b", "a\\b", ".hidden", "..", "x..y",
                          "name\x01", "na\nme", " lead", "nul\xff"}) {
    EXPECT_FALSE(HelpPagePath("/x/", bad, 1).has_value()) << bad;
  }
}

}  // namespace
}  // namespace verdalo::workflows
