/*
 * Checks EvaluateCalibration, which turns two readings (low and high step) into step lamps, an
 * overall evaluation, display and save flags and optional coefficients. A parameterised table
 * holds one expected outcome per pair of readings, and rows with gain 0 check only lamps and
 * flags. Separate tests cover readings that define no coefficients, and the byte layout of the
 * block built from gain and offset.
 */
#include <gtest/gtest.h>

#include "editors/CalibAnaRules.h"

namespace verdalo::editors {
namespace {

// One table row, giving the lamp per step and overall, the flags, and the expected integer and
// floating coefficients.
struct CalibCase {
  const char* name;
  std::int32_t low, high;
  Lamp lowLamp, highLamp, evaluation;
  bool coefficients, save;
  std::int32_t gain, offset;
  double factor, absOffset, gainDev, offsetDev;
};

class CalibTable : public ::testing::TestWithParam<CalibCase> {};

TEST_P(CalibTable, ReadingsGiveCoefficientsAndLamps) {
  const CalibCase& c = GetParam();
  const CalibEvaluation e = EvaluateCalibration(c.low, c.high);
  EXPECT_EQ(e.LowLamp, c.lowLamp);
  EXPECT_EQ(e.HighLamp, c.highLamp);
  EXPECT_EQ(e.Evaluation, c.evaluation);
  EXPECT_EQ(e.ShowCoefficients, c.coefficients);
  EXPECT_EQ(e.SaveEnabled, c.save);
  // A gain of 0 marks a lamps-only row, whose coefficient fields are not compared.
  if (c.gain == 0) return;  // lamps only
  ASSERT_TRUE(e.Coefficients);
  EXPECT_EQ(e.Coefficients->Gain, c.gain);
  EXPECT_EQ(e.Coefficients->Offset, c.offset);
  // The floating values are compared within 5e-7.
  EXPECT_NEAR(e.Coefficients->AbsFactor, c.factor, 5e-7);
  EXPECT_NEAR(e.Coefficients->AbsOffset, c.absOffset, 5e-7);
  EXPECT_NEAR(e.Coefficients->GainDeviation, c.gainDev, 5e-7);
  EXPECT_NEAR(e.Coefficients->OffsetDeviation, c.offsetDev, 5e-7);
}

// One-letter aliases keep the table rows short.
constexpr Lamp S = Lamp::Silver, R = Lamp::Red, Y = Lamp::Yellow, L = Lamp::Lime;

// Case names become test names. Readings of 4000 and 19000 give a factor of 1.0. Otherwise the
// factor is 15000 over (high - low): 4050 and 19100 give 15000/15050. The absolute offset is
// (19000 - high * factor) / 1000.
INSTANTIATE_TEST_SUITE_P(
    Readings, CalibTable,
    ::testing::Values(
        CalibCase{"Nominal", 4000, 19000, L, L, L, true, true, 53683, 1, 1.0, 0.0, 0.0, 0.78125},
        CalibCase{"NegativeOffset", 4050, 19100, L, L, L, true, true, 53504, -59, 15000.0 / 15050,
                  (19000 - 19100 * (15000.0 / 15050)) / 1000, (1.6382751465 - 53504 / 32768.0) * 20,
                  46.09375},
        // Both lamps lime, but the offset is far outside its byte.
        CalibCase{"OffsetOutOfLimits", 4200, 18500, L, L, R, true, false, 56311, -664,
                  15000.0 / 14300, (19000 - 18500 * (15000.0 / 14300)) / 1000,
                  (56311 / 32768.0 - 1.6382751465) * 20, 518.75},
        CalibCase{"ShiftedButAcceptable", 3990, 18950, L, L, L, true, true, 53826, 0,
                  15000.0 / 14960, (19000 - 18950 * (15000.0 / 14960)) / 1000,
                  (53826 / 32768.0 - 1.6382751465) * 20, 0.0},
        CalibCase{"LowExactlyTwoMaOff", 2000, 19000, R, L, R, false, false, 0, 0, 0, 0, 0, 0},
        CalibCase{"LowJustWithinTwoMa", 2001, 19000, Y, L, R, true, false, 0, 0, 0, 0, 0, 0},
        CalibCase{"LowYellow", 3150, 19000, Y, L, R, true, false, 0, 0, 0, 0, 0, 0},
        CalibCase{"LowLime", 3250, 19000, L, L, R, true, false, 0, 0, 0, 0, 0, 0},
        CalibCase{"OnlyStepOne", 4000, kNotMeasured, L, S, S, false, false, 0, 0, 0, 0, 0, 0},
        CalibCase{"NothingMeasured", kNotMeasured, kNotMeasured, S, S, S, false, false, 0, 0, 0, 0,
                  0, 0},
        CalibCase{"EqualReadings", 4000, 4000, L, R, R, false, false, 0, 0, 0, 0, 0, 0},
        CalibCase{"ProductOverflows", 19000, 19001, R, L, R, false, false, 0, 0, 0, 0, 0, 0}),
    [](const ::testing::TestParamInfo<CalibCase>& p) { return std::string(p.param.name); });

TEST(CalibAnaRules, EqualAndOverflowingReadingsDefineNoCoefficients) {
  // Equal readings, a pair flagged as overflowing, and a high reading below the low one all count
  // as undefined.
  for (auto [l, h] : {std::pair{4000, 4000}, std::pair{19000, 19001}, std::pair{65535, 65534}}) {
    const CalibEvaluation e = EvaluateCalibration(l, h);
    EXPECT_TRUE(e.Undefined) << l << "/" << h;
    EXPECT_FALSE(e.Coefficients);
    EXPECT_EQ(e.Evaluation, Lamp::Red);
    EXPECT_FALSE(e.SaveEnabled);
  }
}

TEST(CalibAnaRules, BlockHoldsGainFourTimesAndOffsetByteFourTimes) {
  // A reading is built high byte first: 0x0F, 0xA0 gives 4000.
  EXPECT_EQ(ReadingFromBytes(0x0F, 0xA0), 4000);
  // 53683 is 0xD1B3, written four times high byte first. An offset of -59 is the byte 0xC5, also
  // written four times.
  const auto block = CalibrationBlock(53683, -59);
  const std::array<Byte, 12> want{0xD1, 0xB3, 0xD1, 0xB3, 0xD1, 0xB3,
                                  0xD1, 0xB3, 0xC5, 0xC5, 0xC5, 0xC5};
  EXPECT_EQ(block, want);
  const CalibEvaluation e = EvaluateCalibration(4050, 19100);
  ASSERT_TRUE(e.Coefficients);
  // For 4050 and 19100 the stored offset equals the table's offset of -59.
  EXPECT_EQ(e.Coefficients->StoredOffset, -59);
}

}  // namespace
}  // namespace verdalo::editors
