/*
 * Tests the entry rules behind the value dialog and pop-up fields without any widget: strict
 * number parsing, integer, real and text checks against range, step and length, taking the number
 * off a unit text, and reading item lines with their column, routing and mnemonic marks. The
 * checks report acceptance separately from whether a value was stored, so a refused but readable
 * number still yields its value.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "editors/EntryRules.h"

using namespace verdalo::editors;

// Only plain decimal with an optional sign, point and exponent is read; hex, inf, nan, a comma
// decimal and a leading space all fail.
TEST(ReadNumber, AcceptsDecimalNotationOnly) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  };
  const Case cases[] = {
      {"128", true, 128}, {"-5", true, -5},  {"+7", true, 7},    {"130.9", true, 130.9},
      {".5", true, 0.5},  {"5.", true, 5},   {"1e2", true, 100}, {"2.5E-1", true, 0.25},
      {"", false, 0},     {"abc", false, 0}, {"12a", false, 0},  {"0x10", false, 0},
      {"inf", false, 0},  {"nan", false, 0}, {"1e", false, 0},   {"-", false, 0},
      {"1,5", false, 0},  {" 5", false, 0},
  };
  for (const auto& c : cases) {
    const auto got = ReadNumber(c.text);
    EXPECT_EQ(got.has_value(), c.ok) << c.text;
    if (c.ok && got) {
      EXPECT_DOUBLE_EQ(*got, c.value) << c.text;
    }
  }
}

TEST(CheckIntEntry, RangeStepAndCut) {
  struct Case {
    const char* typed;
    int min, max, step;
    bool accepted;
    bool stored;
    int value;
  };
  // Any readable number is stored, and only range and step decide acceptance; " 200 " passes
  // although ReadNumber refuses spaces, so the integer check trims first, and 12 fails a step of 5
  // while 15 passes.
  const Case cases[] = {
      {"127", 128, 254, 1, false, true, 127},
      {"255", 128, 254, 1, false, true, 255},
      {"128", 128, 254, 1, true, true, 128},
      {"254", 128, 254, 1, true, true, 254},
      {"130.9", 128, 254, 1, true, true, 130},
      {" 200 ", 128, 254, 1, true, true, 200},
      {"abc", 128, 254, 1, false, false, 0},
      {"12", 0, 100, 5, false, true, 12},
      {"15", 0, 100, 5, true, true, 15},
      {"-10", -20, 0, 5, true, true, -10},
      // Compared before the cut: 254.5 is out of range although its whole part is not.
      {"254.5", 128, 254, 1, false, true, 254},
      // The cut goes toward zero.
      {"-3.7", -10, 0, 1, true, true, -3},
      // A number far beyond the 32-bit range is refused without overflowing.
      {"1e20", 0, 100, 1, false, true, 2147483647},
  };
  for (const auto& c : cases) {
    const auto got = CheckIntEntry(c.typed, c.min, c.max, c.step);
    EXPECT_EQ(got.accepted, c.accepted) << c.typed;
    EXPECT_EQ(got.stored, c.stored) << c.typed;
    if (c.stored) {
      EXPECT_EQ(got.value, c.value) << c.typed;
    }
  }
}

// A step of 0 is accepted rather than used as a divisor.
TEST(CheckIntEntry, StepBelowOneDoesNotDivideByZero) {
  EXPECT_TRUE(CheckIntEntry("7", 0, 10, 0).accepted);
}

TEST(CheckRealEntry, RangeAndStepTolerance) {
  struct Case {
    const char* typed;
    double min, max, step;
    bool accepted;
  };
  // A step of 0 skips the step check and leaves only the range.
  const Case cases[] = {
      {"2.5", 0, 10, 0.5, true},
      {"2.7", 0, 10, 0.5, false},
      {"2.7", 0, 10, 0, true},
      {"11", 0, 10, 0, false},
      {"0.3", 0, 1, 0.1, true},  // 0.3 / 0.1 is a hair under 3 in binary
      {"418.0125", 400, 470, 0.0125, true},
      {"418.013", 400, 470, 0.0125, false},
      {"-1", 0, 10, 0, false},
      {"x", 0, 10, 0, false},
      {"10", 0, 10, 0.5, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CheckRealEntry(c.typed, c.min, c.max, c.step).accepted, c.accepted)
        << c.typed << " step " << c.step;
  }
  // As with integers, a refused real keeps its parsed value.
  const auto refused = CheckRealEntry("2.7", 0, 10, 0.5);
  EXPECT_TRUE(refused.stored);
  EXPECT_DOUBLE_EQ(refused.value, 2.7);
}

TEST(CheckTextEntry, TrimmedLengthButUntrimmedResult) {
  // Length is counted after trimming, but the value comes back as typed; all-space text has length
  // 0 and fails a minimum of 1.
  const auto got = CheckTextEntry("  a  ", 1, 1);
  EXPECT_TRUE(got.accepted);
  EXPECT_EQ(got.value, "  a  ");
  EXPECT_FALSE(CheckTextEntry("   ", 1, 8).accepted);
  EXPECT_FALSE(CheckTextEntry("123456789", 1, 8).accepted);
  EXPECT_TRUE(CheckTextEntry("12345678", 1, 8).accepted);
  // Characters, not bytes: "Código" is six characters.
  EXPECT_TRUE(CheckTextEntry("C\xC3\xB3"
                             "digo",
                             6, 6)
                  .accepted);
}

TEST(RealStartText, TakesTheNumberBeforeTheUnit) {
  EXPECT_EQ(RealStartText("418.0000 MHz"), "418.0000");
  EXPECT_EQ(RealStartText("12.5 "), "12.5");
  EXPECT_EQ(RealStartText("12.5"), "12.5");
}

TEST(ItemLines, CleanedTextRoutingAndColumns) {
  struct Case {
    const char* line;
    const char* shown;
    bool routed;
    bool column;
  };
  // "|" marks a column start and "$" a routed item, and text after either is dropped; "&" marks
  // are removed and the rest is trimmed, so "A&&B" shows as "AB".
  const Case cases[] = {
      {"5|", "5", false, true},
      {"Semanal$", "Semanal", true, false},
      {" &Daily ", "Daily", false, false},
      {" Fixed | 2 $ tail", "Fixed", true, true},
      {"$only", "", true, false},
      {"A&&B", "AB", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanItemText(c.line), c.shown) << c.line;
    EXPECT_EQ(IsRoutedItem(c.line), c.routed) << c.line;
    EXPECT_EQ(StartsColumn(c.line), c.column) << c.line;
  }
}

TEST(ItemLines, IndexReadAndWrite) {
  const std::vector<std::string> lines = {"Off", "On|", "Auto$", "On"};
  // Lines compare by their cleaned text, so "Auto" finds "Auto$", and the later "On" wins over
  // "On|".
  EXPECT_EQ(ItemIndexOf(lines, "On"), 3);  // the later of two equal lines
  EXPECT_EQ(ItemIndexOf(lines, "Auto"), 2);
  EXPECT_EQ(ItemIndexOf(lines, "on"), -1);  // case matters
  EXPECT_EQ(ItemIndexOf({}, ""), -1);

  // A valid index gives its cleaned line; -1 gives empty text when there are lines, while an
  // out-of-range index or an empty list falls back to the given text.
  EXPECT_EQ(TextForItemIndex(lines, 1, "Off"), "On");
  EXPECT_EQ(TextForItemIndex(lines, -1, "Off"), "");
  EXPECT_EQ(TextForItemIndex(lines, 4, "Off"), "Off");
  EXPECT_EQ(TextForItemIndex({}, -1, "Off"), "Off");
}
