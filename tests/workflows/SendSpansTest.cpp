// The spans SEND reasons with (what each step writes and reads back: the
// unknown-byte guard, the change count, the read-back comparison) against the
// frames the step catalogue really builds and the image bytes its replies
// really store. Both come from the step numbers; a step whose span and frame
// drift apart would back up, count or compare the wrong bytes.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "link/test_catalogue_fixture.h"
#include "workflows/SendCore.h"
#include "workflows/SendLists.h"

namespace verdalo {
namespace {

using testing::CatalogueFixture;
using testing::Frame;

// A byte for every address, different from its neighbours.
int Pattern(int address, int salt) { return (address * 7 + salt) & 0xFF; }

void FillImage(UnitImage& image) {
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a)
    if (a != 522) image.Set(a, Pattern(a, 1));
  for (int a = UnitImage::kProgramFirst; a <= UnitImage::kProgramLast; ++a)
    image.Set(a, Pattern(a, 2));
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a)
    image.SetOverflow(a, Pattern(a, 3));
  for (int a = UnitImage::kOverPressureFirst; a <= UnitImage::kOverPressureLast; ++a)
    image.Set(a, Pattern(a, 4));
  for (int a = UnitImage::kHubConfigFirst; a <= UnitImage::kHubConfigLast; ++a)
    if (a != 10) image.SetHub(a, Pattern(a, 5));
  for (int a = UnitImage::kHubPollingFirst; a <= UnitImage::kHubPollingLast; ++a)
    image.SetHub(a, Pattern(a, 6));
}

// A write that is not image bytes: an order (4 bytes at the order address)
// or a page marker.
bool OrderOrMarker(const Frame& f) {
  if (f.address == TComunic::kOrderAddress && f.count == 4) return true;
  return f.count == 1 && f.data == Bytes{kPageMarkerValue};
}

void CheckList(int model, bool hub, const std::string& list) {
  CatalogueFixture f;
  f.window = ListWindow::Send;
  if (hub) {
    f.session.Image.SetHub(10, model);
  } else {
    f.SetModel(model);
  }
  for (int step : ParseSteps(list)) {
    SCOPED_TRACE("model " + std::to_string(model) + " step " + std::to_string(step));
    FillImage(f.session.Image);
    const Frame frame = f.Run(step);
    const auto writes = StepWrites(step, model);
    const auto reads = StepReadBack(step, model);
    const bool isWrite =
        frame.function == TComunic::kWrite || frame.function == TComunic::kLongWrite;

    if (isWrite && writes.empty()) {
      EXPECT_TRUE(OrderOrMarker(frame)) << "a write of image bytes without a span";
    }
    if (!writes.empty()) {
      ASSERT_EQ(writes.size(), 1u);
      const ImageSpan& w = writes[0];
      ASSERT_TRUE(isWrite);
      EXPECT_EQ(frame.count, w.Count);
      // The hub's own settings go out through the page that mirrors them.
      if (!(hub && step == 1203)) {
        EXPECT_EQ(frame.address, w.First);
      }
      Bytes expected;
      for (int k = 0; k < w.Count; ++k)
        expected.push_back(static_cast<Byte>(f.session.Image.Entry(w.Area, w.First + k)));
      EXPECT_EQ(frame.data, expected);
    }
    if (!reads.empty()) {
      ASSERT_EQ(reads.size(), 1u);
      const ImageSpan& r = reads[0];
      ASSERT_EQ(frame.function, TComunic::kRead);
      EXPECT_EQ(frame.count, r.Count);
      std::map<int, Byte> memory;
      for (int k = 0; k < frame.count; ++k)
        memory[frame.address + k] = static_cast<Byte>(Pattern(frame.address + k, 9));
      // The unit answers with its own model code.
      const int modelAddress = hub ? 10 : 522;
      if (memory.count(modelAddress)) memory[modelAddress] = static_cast<Byte>(model);
      f.Answer(memory);
      for (int k = 0; k < r.Count; ++k) {
        if (frame.address + k == modelAddress) continue;
        ASSERT_EQ(f.session.Image.Entry(r.Area, r.First + k), Pattern(frame.address + k, 9))
            << "reply byte " << k << " is not stored at " << r.First + k;
      }
    }
  }
}

TEST(SendSpans, AgreeWithTheCatalogueFramesForEveryModel) {
  for (int model : {6, 20, 26, 27, 29, 33, 34, 48, 52, 53, 58, 63, 69, 70, 71, 72})
    CheckList(model, false, SluSendSteps(model));
  for (int model : {10, 44, 73}) CheckList(model, true, kHcuSendSteps);
}

}  // namespace
}  // namespace verdalo
