/*
 * Checks FrameBook, which splits a download into frames of a given address and length. Next hands
 * out frames in order. Each frame is either filled with Store or passed over with Skip. Resume
 * brings skipped frames back so a second pass fills the gaps. A second test checks the progress
 * figures derived from stored bytes and elapsed seconds.
 */
#include <gtest/gtest.h>

#include "history/FrameBook.h"

namespace verdalo::history {
namespace {

TEST(FrameBook, GapsAreKeptAndResumeFillsThem) {
  FrameBook book({{100, 4}, {104, 4}, {108, 4}, {112, 2}});
  EXPECT_EQ(book.Next(), 0);
  EXPECT_TRUE(book.Store(0, {0x81, 1, 2, 3}));
  EXPECT_FALSE(book.Store(1, {1, 2}));  // wrong length: still missing
  book.Skip(1);
  EXPECT_EQ(book.Next(), 2);
  EXPECT_TRUE(book.Store(2, {7, 7, 7, 7}));
  book.Skip(3);
  EXPECT_FALSE(book.Next());
  EXPECT_FALSE(book.Complete());
  // Each gap gives its address in four hex digits, the decimal address in brackets, and its length
  // (104 is 0x68).
  EXPECT_EQ(book.Gaps(), (std::vector<std::string>{"0068(104) 4", "0070(112) 2"}));
  EXPECT_EQ(book.Segments(), (std::vector<Bytes>{{0x81, 1, 2, 3}, {7, 7, 7, 7}}));
  book.Resume();
  EXPECT_EQ(book.Next(), 1);
  EXPECT_TRUE(book.Store(1, {4, 5, 6, 7}));
  EXPECT_EQ(book.Next(), 3);
  EXPECT_TRUE(book.Store(3, {8, 9}));
  EXPECT_TRUE(book.Complete());
  EXPECT_EQ(book.Joined(), (Bytes{0x81, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7, 8, 9}));
}

TEST(FrameBook, Progress) {
  FrameBook book({{0, 10}, {10, 10}, {20, 10}, {30, 10}});
  EXPECT_LT(book.Progress(1).secondsLeft, 0);
  book.Store(0, Bytes(10));
  const auto p = book.Progress(2.0);
  EXPECT_EQ(p.done, 1);
  EXPECT_EQ(p.total, 4);
  // 10 bytes in 2 seconds give 5 B/s, and the 30 bytes left take 6 seconds at that rate.
  EXPECT_DOUBLE_EQ(p.bytesPerSecond, 5.0);
  EXPECT_DOUBLE_EQ(p.secondsLeft, 6.0);
  EXPECT_EQ(ProgressText(p), "1/4 frames, 5 B/s, 0:06 left");
}

}  // namespace
}  // namespace verdalo::history
