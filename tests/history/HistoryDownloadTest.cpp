// History downloads against a simulated unit on a pseudo-terminal, over a
// clean line, a line that drops and spoils replies, and a unit that goes
// silent half-way and comes back.
#include <gtest/gtest.h>

#include "history/HistoryDownload.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "sim/HistoryFill.h"
#include "sim/Presets.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"

namespace verdalo::history {
namespace {

using namespace std::chrono_literals;

struct QuietShell : IShellHost {
  void ShowStatus(const std::string&) override {}
  void ShowConnection(const std::string&) override {}
};

// Wires a loop, port, link and sequencer to a simulated unit. Members are built in declaration
// order, so loop_ exists before port_ takes it and session_ before catalogue_.
class Line {
 public:
  explicit Line(sim::UnitSimulator& unit)
      : port_(
            "history", [this](TComPort&, const Bytes& d) { seq_.DataReceived(d); },
            [this](TComPort&, const Bytes&) { seq_.ReplyTimedOut(); }, loop_),
        com_(port_),
        seq_(com_, loop_, shell_),
        catalogue_(session_) {
    port_.SetSettings(unit.SlavePath() + " 9600 8 N 1 40");
    com_.FStepDelay = 1;
    com_.FOrderDelay = 1;
    seq_.SetCatalogue(&catalogue_);
    // A read abort is passed on so the sequencer learns the port is gone.
    port_.SetOnReadAborted([this](TComPort&) { seq_.PortClosed(); });
    session_.StationAddress = unit.StationAddress();
  }
  // The port is closed in the body, before seq_, which its callbacks call, is destroyed.
  ~Line() { port_.Close(); }
  TSecuencia& Seq() { return seq_; }
  // Each wait is capped at 60 seconds.
  bool RunUntil(const std::function<bool()>& pred) { return loop_.RunUntil(pred, 60s); }

 private:
  LoopDispatcher loop_;
  QuietShell shell_;
  TComPort port_;
  TComunic com_;
  TSession session_;
  TSecuencia seq_;
  TStepCatalogue catalogue_;
};

const DecodeClock kClock{2026, 12};

// The ring as the unit wrote it, oldest byte first.
Bytes RingInWriteOrder(const sim::UnitSimulator& unit) {
  // The six bytes hold three big-endian 16-bit addresses b, e and l. Output runs from l to e
  // inclusive, then from b up to l-1. For example, with b = 100, l = 400 and e = 1099, it is bytes
  // 400 to 1099 followed by 100 to 399, 1000 bytes in all.
  const Bytes p = unit.PeekBlock(kLogPointersAddress, 6);
  const int b = p[0] * 256 + p[1], e = p[2] * 256 + p[3], l = p[4] * 256 + p[5];
  Bytes out = unit.PeekBlock(static_cast<std::uint32_t>(l), static_cast<std::size_t>(e - l + 1));
  const Bytes head = unit.PeekBlock(static_cast<std::uint32_t>(b), static_cast<std::size_t>(l - b));
  out.insert(out.end(), head.begin(), head.end());
  return out;
}

// Holds one HistoryDownload whose end callback sets ended. Wait clears the flag after each end, so
// the next Wait waits for the next end, as after Resume.
struct Download {
  Line& line;
  HistoryDownload dl;
  bool ended = false;
  explicit Download(Line& l)
      : line(l), dl(l.Seq(), "fHistorico", {nullptr, [this] { ended = true; }}) {}
  bool Wait() {
    const bool ok = line.RunUntil([this] { return ended; });
    ended = false;
    return ok;
  }
};

TEST(HistoryDownload, RingOfAUnitOverACleanAndAFaultyLine) {
  // The same ring is downloaded over a clean line and over one that drops and corrupts 8% of
  // replies.
  for (bool faulty : {false, true}) {
    SCOPED_TRACE(faulty ? "faulty line" : "clean line");
    sim::UnitSimulator unit(72);
    unit.SetLateDelay(60);
    ASSERT_TRUE(unit.Start());
    if (faulty) {
      sim::FaultRates rates;
      rates.drop = 0.08;
      rates.corrupt = 0.08;
      unit.SetFaultRates(rates, 7);
    }
    Line line(unit);
    Download run(line);
    // The sequencer gives up on a frame after three failed tries, leaving a gap for Resume.
    run.dl.SetGiveUpAfter(3);
    ASSERT_TRUE(run.dl.StartRing(100, 64));
    ASSERT_TRUE(run.Wait());
    // A frame the sequencer gave up on is read again on Resume.
    for (int i = 0; i < 5 && run.dl.GetStage() != HistoryDownload::Stage::Done; ++i) {
      ASSERT_TRUE(run.dl.Resume());
      ASSERT_TRUE(run.Wait());
    }
    ASSERT_EQ(run.dl.GetStage(), HistoryDownload::Stage::Done) << run.dl.FailureText();
    EXPECT_EQ(run.dl.Book().Total(), 16);  // 1000 bytes in frames of 64
    // The download returns the ring reordered oldest first, equal to the unit's memory read in
    // write order.
    EXPECT_EQ(run.dl.Book().Joined(), RingInWriteOrder(unit));
    // Unpacking the stored segments must give the same events as unpacking the whole ring in one
    // piece.
    const auto got = Unpack(run.dl.Book().Segments(), kClock);
    const auto want = Unpack({RingInWriteOrder(unit)}, kClock);
    EXPECT_GT(got.events.size(), 50u);
    EXPECT_EQ(got.events, want.events);
  }
}

TEST(HistoryDownload, RingFilledWithAChosenNumberOfEvents) {
  // 3 events leave the ring unwrapped; 500 overflow it, so it wraps.
  for (int events : {3, 500}) {
    SCOPED_TRACE(std::to_string(events) + " events");
    sim::UnitSetup setup = sim::Preset(20);
    // The memory is filled before the simulator takes the setup, so the unit starts with these
    // events.
    sim::FillHistoryEvents(setup.memory, std::time(nullptr), events);
    sim::UnitSimulator unit(std::move(setup));
    ASSERT_TRUE(unit.Start());
    Line line(unit);
    Download run(line);
    ASSERT_TRUE(run.dl.StartRing(100, 64));
    ASSERT_TRUE(run.Wait());
    ASSERT_EQ(run.dl.GetStage(), HistoryDownload::Stage::Done) << run.dl.FailureText();
    const auto got = Unpack(run.dl.Book().Segments(), kClock);
    if (events == 3) {
      // Not wrapped: the three events, newest first, nothing cut.
      ASSERT_EQ(got.events.size(), 3u);
      EXPECT_EQ(got.events[0].type, 1);
      EXPECT_EQ(got.events[1].type, 5);
      EXPECT_EQ(got.events[2].type, 2);
    } else {
      // Wrapped: the ring starts inside a record whose head was overwritten.
      EXPECT_GT(got.leadingFragment, 0);
      EXPECT_EQ(got.events, Unpack({RingInWriteOrder(unit)}, kClock).events);
      EXPECT_GT(got.events.size(), 60u);
    }
  }
}

TEST(HistoryDownload, SilentUnitLeavesGapsThatResumeFills) {
  sim::UnitSimulator unit(72);
  ASSERT_TRUE(unit.Start());
  Line line(unit);
  Download run(line);
  run.dl.SetGiveUpAfter(2);
  // Ten fixed reads of one record area each, read through step 1407.
  ASSERT_TRUE(run.dl.StartFixed(1407, kG5AreaAddress, kActiveReadSize, 10));
  // Silent from the fourth frame on.
  line.RunUntil(std::function<bool()>([&] { return run.dl.Book().Done() >= 3 || run.ended; }));
  unit.SetSilent(true);
  ASSERT_TRUE(run.Wait());
  EXPECT_EQ(run.dl.GetStage(), HistoryDownload::Stage::Failed);
  const auto gaps = run.dl.Book().Gaps();
  ASSERT_FALSE(gaps.empty());
  EXPECT_LT(run.dl.Book().Done(), 10);
  // Gaps passed to the XML export appear as Missing elements.
  const std::string xml = ExportXml({}, {1, 2}, Stamp{2026, 1, 1, 0, 0, 0}, gaps);
  EXPECT_NE(xml.find("<Missing>" + gaps.front() + "</Missing>"), std::string::npos);

  unit.SetSilent(false);
  ASSERT_TRUE(run.dl.Resume());
  ASSERT_TRUE(run.Wait());
  ASSERT_EQ(run.dl.GetStage(), HistoryDownload::Stage::Done) << run.dl.FailureText();
  // After Resume the ten frames join into exactly the unit's area.
  EXPECT_EQ(run.dl.Book().Joined(), unit.PeekBlock(kG5AreaAddress, 10 * kActiveReadSize));
  const auto records = DecodeActiveArea(run.dl.Book().Joined());
  int valid = 0;
  for (const auto& r : records) valid += r.Valid();
  EXPECT_GT(valid, 0);
}

TEST(HistoryDownload, FixedAreasOfEachGeneration5View) {
  struct Case {
    int model, step, address, size, reads;
  };
  // Each case gives a step, the start address, one read's size and the read count; the joined
  // result must equal size times reads bytes of unit memory.
  const Case cases[] = {{48, 1402, kG5IndexAddress, kG5IndexSize, 1},
                        {48, 1403, kG5AreaAddress, kG5DayReadSize, kG5DayReads},
                        {58, 1404, kG5AreaAddress, kIrrigationReadSize, 4},
                        {63, 1407, kG5AreaAddress, kActiveReadSize, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE("model " + std::to_string(c.model) + " step " + std::to_string(c.step));
    sim::UnitSimulator unit(c.model);
    ASSERT_TRUE(unit.Start());
    Line line(unit);
    Download run(line);
    ASSERT_TRUE(run.dl.StartFixed(c.step, c.address, c.size, c.reads));
    ASSERT_TRUE(run.Wait());
    ASSERT_EQ(run.dl.GetStage(), HistoryDownload::Stage::Done) << run.dl.FailureText();
    const Bytes got = run.dl.Book().Joined();
    EXPECT_EQ(got, unit.PeekBlock(static_cast<std::uint32_t>(c.address),
                                  static_cast<std::size_t>(c.size * c.reads)));
    if (c.step == 1402) {
      EXPECT_TRUE(DecodeWeekIndex(got)[0]);
    }
    if (c.step == 1403) {
      EXPECT_TRUE(DecodeDayBlock(got));
    }
    if (c.step == 1404) {
      EXPECT_TRUE(DecodeIrrigationArea(got)[0].valid);
    }
  }
}

}  // namespace
}  // namespace verdalo::history
