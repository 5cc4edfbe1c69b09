// The step sequencer on a virtual clock, with a catalogue that records what
// runs; replies are handed in as the owner window's PortData would.
#include <gtest/gtest.h>

#include <memory>

#include "link/USecuencia.h"
#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

// The checksum is computed over the whole body before its two bytes are appended.
Bytes WithCrc(Bytes body) {
  const std::uint16_t crc = TComunic::CalcCRC(body, body.size());
  body.push_back(static_cast<Byte>(crc >> 8));  // frame order
  body.push_back(static_cast<Byte>(crc & 0xFF));
  return body;
}

// An eight-byte body with a valid checksum; kBad flips bit 0x40 of byte 6, so its checksum no
// longer matches.
const Bytes kGood = WithCrc({0x00, 0x00, 0x04, 0x00, 0x50, 0x02, 0x12, 0x34});
const Bytes kBad = [] {
  Bytes b = kGood;
  b[6] ^= 0x40;
  return b;
}();

struct FakeShell : IShellHost {
  void ShowStatus(const std::string& text) override { status.push_back(text); }
  void ShowErrorBox(const std::string& text) override { errors.push_back(text); }
  std::vector<std::string> status;
  std::vector<std::string> errors;
};

// Each step sets this pause through SetStepDelay, and Good advances the clock by exactly this
// much.
constexpr int kPause = 100;

// Every step "sends" a read (the codec goes busy) without touching the port;
// step 0 closes: clears the list and moves on, so the list ends.
struct RecordingCatalogue : IStepCatalogue {
  // Steps are recorded before anything else, so even a step that throws shows up in executed.
  void ExecuteStep(TSecuencia& seq, int step) override {
    executed.push_back(step);
    seq.SetStepDelay(kPause);
    if (step == 0) {
      // Step 0 empties the list and resets the codec before asking for the next step, so NextStep
      // finds nothing left and the list finishes.
      seq.Clear();
      seq.Com().Reset();
      seq.NextStep();
      return;
    }
    // The throw comes before BuildRead, so the codec never goes busy for this step.
    if (step == 666) throw std::runtime_error("Port not open");
    // This only builds the frame; nothing is written to the port.
    seq.Com().BuildRead(0, 0x50, 2);
  }
  void ProcessReply(TSecuencia& seq, int step) override {
    replied.push_back(step);
    if (step == 950 && repeats > 0) {  // reads frame after frame
      --repeats;
      // Asking for the same step again makes the pause lead back into step 950 instead of the next
      // entry.
      seq.RepeatStep();
    }
    if (step == 777) throw std::out_of_range("reply too short");
  }
  std::vector<int> executed;
  std::vector<int> replied;
  int repeats = 0;
};

class SequencerFixture : public ::testing::Test {
 protected:
  SequencerFixture() {
    seq_->SetCatalogue(&catalogue_);
    seq_->SetEvents([this](TSecuencia&, const std::string& m) { events_.push_back(m); },
                    [this](TSecuencia&, const std::string& m) { events_.push_back(m); });
  }
  // What every window does to start a conversation.
  void Start(const std::string& list) {
    // The same four calls, in this order, that every window makes to start a conversation.
    seq_->Clear();
    seq_->LoadSteps(list);
    seq_->SetIdle();
    seq_->NextStep();
  }
  // A good reply, then the pause.
  void Good() {
    seq_->DataReceived(kGood);
    dispatcher_.AdvanceBy(kPause);
  }
  // Step positions run from 1 to StepCount.
  std::vector<int> Loaded() const {
    std::vector<int> steps;
    for (int i = 1; i <= seq_->StepCount(); ++i) steps.push_back(seq_->StepAt(i));
    return steps;
  }

  ManualDispatcher dispatcher_;
  FakeShell shell_;
  TComPort port_{"seq", nullptr, nullptr, dispatcher_};
  TComunic com_{port_};
  // A unique_ptr, so a test can destroy the sequencer while its pause is still on the clock; it is
  // declared after the three members it references.
  std::unique_ptr<TSecuencia> seq_ = std::make_unique<TSecuencia>(com_, dispatcher_, shell_);
  RecordingCatalogue catalogue_;
  std::vector<std::string> events_;
};

TEST_F(SequencerFixture, ListRunsStepByStepWithThePauseAndFinishes) {
  Start("2,3,0");
  EXPECT_EQ(Loaded(), (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2}));
  seq_->DataReceived(kGood);
  EXPECT_EQ(com_.Reply(), kGood);
  EXPECT_EQ(catalogue_.replied, (std::vector<int>{2}));
  // The next step runs at once; the pause holds back only what it sends.
  dispatcher_.RunPending();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2, 3}));
  // At 99 of the 100 ms the sequencer is still pausing; the last millisecond ends the pause.
  dispatcher_.AdvanceBy(kPause - 1);
  EXPECT_TRUE(seq_->Pausing());
  dispatcher_.AdvanceBy(1);
  EXPECT_FALSE(seq_->Pausing());
  Good();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2, 3, 0}));
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaAcabada"}));
  EXPECT_EQ(seq_->StepCount(), 0);
  EXPECT_TRUE(com_.Idle());
}

TEST_F(SequencerFixture, ListWithoutStepZeroLeavesThePortOpen) {
  Start("900, 901");
  EXPECT_EQ(Loaded(), (std::vector<int>{900, 901}));
  Good();
  Good();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{900, 901}));
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaAcabada"}));
}

TEST_F(SequencerFixture, BadEntryStopsLoadingAndRunsNothingStale) {
  // A 25-step list fills slots first, so the next test can show that a failed load never runs
  // those stale entries.
  Start("1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17,18,19,20,21,22,23,24,25");
  seq_->Clear();
  catalogue_.executed.clear();
  Start("700,x,701");
  ASSERT_EQ(shell_.errors.size(), 1u);
  EXPECT_NE(shell_.errors[0].find("'x'"), std::string::npos) << shell_.errors[0];
  // The failed entry keeps its slot, so the count is 2, and that slot then runs as a closing step
  // 0.
  EXPECT_EQ(seq_->StepCount(), 2);
  Good();
  // 701 never runs; the failed entry closes the port instead of running
  // whatever an earlier list left in its slot.
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{700, 0}));
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaAcabada"}));
}

TEST_F(SequencerFixture, MoreThanFiftyStepsAreRefusedBeyondTheFiftieth) {
  std::string list;
  for (int i = 1; i <= 60; ++i) list += std::to_string(1000 + i) + (i < 60 ? "," : "");
  seq_->LoadSteps(list);
  // Sixty entries keep only the first fifty, 1001 to 1050, and the error names 1051.
  EXPECT_EQ(seq_->StepCount(), 50);
  EXPECT_EQ(seq_->StepAt(50), 1050);
  ASSERT_EQ(shell_.errors.size(), 1u);
  EXPECT_NE(shell_.errors[0].find("1051"), std::string::npos) << shell_.errors[0];
}

TEST_F(SequencerFixture, BadReplyRerunsTheStepAndTheRestEndingWithZero) {
  Start("2,3,700,701,703,704,705,0");
  // Start executed 2, and five answered steps later the list has reached 704.
  for (int i = 0; i < 5; ++i) Good();
  EXPECT_EQ(catalogue_.executed.back(), 704);
  seq_->DataReceived(kBad);  // retried at once, no pause
  // The retry rebuilds the list from the failed step onward, and the old closing 0 stays at its
  // end.
  EXPECT_EQ(Loaded(), (std::vector<int>{704, 705, 0}));
  Good();
  Good();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2, 3, 700, 701, 703, 704, 704, 705, 0}));
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaAcabada"}));
}

TEST_F(SequencerFixture, RetryOfAListWithoutZeroAddsZero) {
  Start("900, 901");
  Good();
  seq_->DataReceived(kBad);
  // A list with no 0 gets one appended on retry.
  EXPECT_EQ(Loaded(), (std::vector<int>{901, 0}));
  Good();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{900, 901, 901, 0}));
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaAcabada"}));
}

TEST_F(SequencerFixture, ThirdFailureInARowGivesUpOnceAndAGoodReplyRestartsTheCount) {
  Start("5,6,7");
  seq_->DataReceived(kBad);
  seq_->DataReceived(kBad);
  Good();  // 5 answered at last
  // A good reply sets the failure count back to zero.
  EXPECT_EQ(seq_->BadReplies(), 0);
  seq_->DataReceived(kBad);
  // The bad reply and this timeout make two failures; the next bad reply is the third.
  EXPECT_FALSE(seq_->RetryStep());  // a timeout the owner retries counts too
  EXPECT_TRUE(events_.empty());
  seq_->DataReceived(kBad);
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaTimeout"}));
  // Nothing more is sent; the conversation is over, so the owner may start
  // its closing list at once.
  const auto executed = catalogue_.executed;
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_EQ(catalogue_.executed, executed);
  EXPECT_FALSE(seq_->Running());
}

TEST_F(SequencerFixture, ListClearedOrReplacedDuringThePauseSendsNothingForIt) {
  Start("2,3,0");
  seq_->DataReceived(kGood);
  // Clearing the list during the pause stops the next step from being executed when the pause
  // ends.
  seq_->Clear();  // the window stops the conversation while it pauses
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2}));
  EXPECT_TRUE(com_.Idle());
  EXPECT_TRUE(com_.Frame().empty());

  Start("2,3,0");
  seq_->DataReceived(kGood);
  // The new list's step runs once and is not doubled by the old pause ending; Index shows the list
  // is at its first step.
  Start("5,6");  // a new list starts before the old pause ends
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2, 2, 5}));
  EXPECT_EQ(seq_->Index(), 1);
  Good();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2, 2, 5, 6}));
}

TEST_F(SequencerFixture, AskingAgainWhilePendingRepeatsThenStopsAndSaysWhy) {
  Start("2,3");
  for (int i = 0; i < 3; ++i) seq_->NextStep();
  // Start ran step 2, and each of the three calls while its reply is due runs it again.
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2, 2, 2, 2}));
  // The fourth call stops the list instead, and the event names step 2.
  seq_->NextStep();
  EXPECT_EQ(catalogue_.executed.size(), 4u);
  EXPECT_EQ(seq_->StepCount(), 0);
  EXPECT_FALSE(seq_->Running());
  ASSERT_EQ(events_.size(), 1u);
  EXPECT_NE(events_[0].find("Step 2"), std::string::npos) << events_[0];
}

TEST_F(SequencerFixture, StepErrorsAreReportedAndStopTheConversation) {
  Start("666,3");
  EXPECT_EQ(shell_.status,
            (std::vector<std::string>{"Could not recover from a sequence send exception = 666"}));
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{666}));
  // The event carries the exception's own text.
  EXPECT_EQ(events_, (std::vector<std::string>{"Port not open"}));  // the owner hears why

  // A reply handler's error stops it too, on the status bar, not in the loop.
  shell_.status.clear();
  Start("777,3");
  seq_->DataReceived(kGood);
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{666, 777}));
  ASSERT_EQ(shell_.status.size(), 1u);
  EXPECT_NE(shell_.status[0].find("777"), std::string::npos);
  ASSERT_EQ(events_.size(), 2u);
  // The reply handler's error reaches the owner as the same text the status bar shows.
  EXPECT_EQ(events_[1], shell_.status[0]);
}

TEST_F(SequencerFixture, HandlerSteppingBackRunsTheSameStepAgain) {
  catalogue_.repeats = 2;
  // With two repeats, step 950 runs three times before 0.
  Start("950,0");
  Good();
  Good();
  Good();
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{950, 950, 950, 0}));
  EXPECT_EQ(events_, (std::vector<std::string>{"secuenciaAcabada"}));
}

TEST_F(SequencerFixture, OwnerMayStartItsNextCycleFromTheFinishedEvent) {
  int cycles = 0;
  seq_->SetOnFinished([&](TSecuencia& s, const std::string&) {
    if (++cycles < 3) {
      // Start succeeds from inside the finished callback, so the owner can chain cycles.
      EXPECT_TRUE(s.Start("910,911", s.Owner()));
    }
  });
  Start("910,911");
  for (int i = 0; i < 6; ++i) Good();
  EXPECT_EQ(cycles, 3);
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{910, 911, 910, 911, 910, 911}));
}

TEST_F(SequencerFixture, WithoutACatalogueStepsDoNothing) {
  seq_->SetCatalogue(nullptr);
  Start("2,3");
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_TRUE(com_.Idle());
  EXPECT_TRUE(events_.empty());
  // TextCRC works without a catalogue or a port.
  EXPECT_EQ(seq_->TextCRC(BytesOf("123456789"), 9), 0x374B);
}

TEST_F(SequencerFixture, PauseEndingAfterTheSequencerIsGoneDoesNothing) {
  Start("2,3");
  seq_->DataReceived(kGood);
  // The pause timer fires after the sequencer is gone and must do nothing.
  seq_.reset();
  dispatcher_.AdvanceBy(10 * kPause);
  EXPECT_EQ(catalogue_.executed, (std::vector<int>{2}));
}

// The whole road over a pseudo-terminal: the catalogue sends real frames, the
// port's callbacks play the owner window (data to DataReceived, a short
// reply retried).
TEST(SequencerOverPty, ConversationWithACorruptedReplyRetried) {
  testing::PtyPair pty;
  ManualDispatcher dispatcher;
  FakeShell shell;
  // The port's callbacks need the sequencer, which needs the port, so they reach it through a
  // pointer that is set once seq exists.
  TSecuencia* seqPtr = nullptr;
  TComPort port(
      "link", [&](TComPort&, const Bytes& d) { seqPtr->DataReceived(d); },
      [&](TComPort&, const Bytes&) { seqPtr->RetryStep(); }, dispatcher);
  port.SetSettings(pty.SlavePath() + " 9600 8 N 1 200");
  TComunic com(port);
  TSecuencia seq(com, dispatcher, shell);
  seqPtr = &seq;

  struct Catalogue : IStepCatalogue {
    void ExecuteStep(TSecuencia& s, int step) override {
      steps.push_back(step);
      s.SetStepDelay(50);
      if (step == 0) {
        s.Clear();
        // Step 0 purges and closes the port and sets the sequencer idle, so the final NextStep
        // ends the list.
        s.Com().Port().Purge();
        s.Com().Port().Close();
        s.SetIdle();
        s.NextStep();
        return;
      }
      // The port is prepared only before the first frame.
      if (first) s.Com().PreparePort();
      first = false;
      // The step number is used as the register address, so each reply can be matched to its step.
      s.Com().BuildRead(0, step, 2);
      s.Com().SendFrame();
    }
    void ProcessReply(TSecuencia& s, int) override { values.push_back(s.Com().GetValue(1, 2)); }
    bool first = true;
    std::vector<int> steps;
    std::vector<int> values;
  } catalogue;
  seq.SetCatalogue(&catalogue);

  int answered = 0;
  testing::Responder unit(pty.Master(), 8, [&](const Bytes& req) {
    const int address = req[3] << 8 | req[4];
    // The data bytes are the address's low byte and 0x80 plus the reply count: step 2 gives
    // 0x0281, and step 3's retry, as the third reply, gives 0x0383.
    Bytes reply = WithCrc({req[0], req[1], 0x04, req[3], req[4], 2, static_cast<Byte>(address),
                           static_cast<Byte>(0x80 + ++answered)});
    // The second reply, step 3's first answer, gets a bad checksum, so 3 runs twice and 0x0382 is
    // never recorded.
    if (answered == 2) reply[7] ^= 0x01;  // one corrupted reply
    return std::vector<testing::Responder::Chunk>{{0, reply}};
  });

  std::string finished;
  seq.SetOnFinished([&](TSecuencia&, const std::string& m) { finished = m; });
  seq.Clear();
  seq.LoadSteps("2,3,0");
  seq.SetIdle();
  seq.NextStep();
  ASSERT_TRUE(dispatcher.RunUntil([&] { return !finished.empty(); }, 3s));
  EXPECT_EQ(finished, "secuenciaAcabada");
  EXPECT_EQ(catalogue.steps, (std::vector<int>{2, 3, 3, 0}));
  // Only replies that pass the checksum reach ProcessReply.
  EXPECT_EQ(catalogue.values, (std::vector<int>{0x0281, 0x0383}));
  EXPECT_FALSE(port.IsOpen());
}

}  // namespace
}  // namespace verdalo
