// The link against a simulated unit on a pseudo-terminal whose replies go
// wrong on purpose: garbage before a reply, a late reply, a truncated one, a
// dropped one, a reply naming another address. Each costs at most its own
// retries, and what is read equals the unit's memory.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>

#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/ConnectionManager.h"
#include "workflows/StepLists.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;
using sim::FaultKind;
using workflows::TConnectionManager;
using workflows::TFieldConnection;

constexpr int kReadTimeoutMs = 40;
constexpr int kLateMs = 60;  // past the read timeout, before the retry's ends

struct NullView : workflows::IConnectionView {
  void SetStatusLabel(const std::string& t) override { label = t; }
  void SetSummaryVisible(bool) override {}
  void ShowSummary(const workflows::ConnectionSummary&) override {}
  std::string label;
};

struct RecordingShell : IShellHost {
  void ShowStatus(const std::string& t) override { status = t; }
  void ShowConnection(const std::string& t) override { connection = t; }
  std::string status, connection;
};

// A window that polls as the monitors do: its list leaves the port open and
// a timeout is retried.
struct PollingOwner : IStepOwner {
  std::string WindowName() const override { return "fMonitor"; }
};

// The suite's side of the line: port, codec, sequencer and catalogue on a
// real-time loop; port events go to whoever `route` names.
class Line {
 public:
  explicit Line(sim::UnitSimulator& unit) : Line(unit.SlavePath()) {}
  explicit Line(const std::string& device)
      : port_(
            "faults", [this](TComPort&, const Bytes& d) { data_(d); },
            [this](TComPort&, const Bytes&) { timeout_(); }, loop_),
        com_(port_),
        seq_(com_, loop_, shell_),
        catalogue_(session_) {
    port_.SetSettings(device + " 9600 8 N 1 " + std::to_string(kReadTimeoutMs));
    com_.FStepDelay = 2;
    com_.FOrderDelay = 2;
    seq_.SetCatalogue(&catalogue_);
    port_.SetOnReadAborted([this](TComPort&) { seq_.PortClosed(); });
  }
  ~Line() { port_.Close(); }

  // CONNECT as the Connection Manager runs it; true when the unit was read.
  bool Connect(std::string* why = nullptr) {
    NullView view;
    TFieldConnection mgr(seq_, session_, shell_, view);
    data_ = [&](const Bytes& d) { mgr.PortData(d); };
    timeout_ = [&] { mgr.PortTimeout(); };
    mgr.Start();
    const bool ended = loop_.RunUntil(
        [&] { return mgr.GetState() != TConnectionManager::State::Reading && !seq_.Running(); },
        20s);
    EXPECT_TRUE(ended) << "the conversation hung";
    if (why) *why = view.label;
    return ended && mgr.GetState() == TConnectionManager::State::Online;
  }

  // A monitor-style list (no step 0): ends with "secuenciaAcabada" or a
  // give-up; a timeout is retried.
  bool Poll(const std::string& list) {
    PollingOwner owner;
    std::string end;
    seq_.SetEvents([&](TSecuencia&, const std::string& m) { end = m; },
                   [&](TSecuencia&, const std::string& m) { end = m; });
    data_ = [&](const Bytes& d) { seq_.DataReceived(d); };
    timeout_ = [&] { seq_.ReplyTimedOut(); };
    EXPECT_TRUE(seq_.Start(list, &owner));
    EXPECT_TRUE(loop_.RunUntil([&] { return !end.empty(); }, 20s)) << "the poll hung";
    seq_.Release(&owner);
    return end == "secuenciaAcabada";
  }

  TSession& Session() { return session_; }
  const RecordingShell& Shell() const { return shell_; }

 private:
  LoopDispatcher loop_;
  RecordingShell shell_;
  std::function<void(const Bytes&)> data_ = [](const Bytes&) {};
  std::function<void()> timeout_ = [] {};
  TComPort port_;
  TComunic com_;
  TSession session_;
  TSecuencia seq_;
  TStepCatalogue catalogue_;
};

// Every image byte the suite knows in the field unit's configuration,
// program, overflow and over-pressure areas equals the unit's memory.
// Returns the number of bytes compared.
int ExpectImageIsTheUnits(const UnitImage& image, const sim::UnitSimulator& unit) {
  int compared = 0;
  auto check = [&](int address, int value) {
    if (value < 0) return;
    ++compared;
    EXPECT_EQ(value, unit.Peek(static_cast<std::uint32_t>(address))) << "address " << address;
  };
  for (int a = 512; a <= 715; ++a) check(a, image.At(a));
  for (int a = UnitImage::kProgramFirst; a <= UnitImage::kProgramLast; ++a) check(a, image.At(a));
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a)
    check(a, image.Overflow(a));
  return compared;
}

struct FaultCase {
  const char* name;
  FaultKind kind;
};
const FaultCase kFaults[] = {
    {"garbage before the reply", FaultKind::Garbage},
    {"a late reply", FaultKind::Late},
    {"a truncated reply", FaultKind::Truncate},
    {"a dropped reply", FaultKind::Drop},
    {"a corrupted reply", FaultKind::Corrupt},
    {"a reply for another address", FaultKind::WrongAddress},
};

TEST(LineFaults, EachFaultCostsAtMostItsRetriesOnConnect) {
  // Exchanges of a clean CONNECT of this model.
  int clean = 0;
  {
    sim::UnitSimulator unit(72);
    ASSERT_TRUE(unit.Start());
    Line line(unit);
    ASSERT_TRUE(line.Connect());
    clean = unit.ExchangeCount();
  }
  for (const FaultCase& c : kFaults) {
    for (int exchange : {1, 3, 6}) {
      SCOPED_TRACE(std::string(c.name) + " at exchange " + std::to_string(exchange));
      sim::UnitSimulator unit(72);
      unit.SetLateDelay(kLateMs);
      ASSERT_TRUE(unit.Start());
      unit.FailExchange(exchange, c.kind);
      Line line(unit);
      std::string why;
      ASSERT_TRUE(line.Connect(&why)) << why;
      EXPECT_LE(unit.ExchangeCount(), clean + 2);
      EXPECT_GT(ExpectImageIsTheUnits(line.Session().Image, unit), 600);
    }
  }
}

TEST(LineFaults, EachFaultCostsAtMostItsRetriesOnAPollingList) {
  for (const FaultCase& c : kFaults) {
    SCOPED_TRACE(c.name);
    sim::UnitSimulator unit(72);
    unit.SetLateDelay(kLateMs);
    ASSERT_TRUE(unit.Start());
    Line line(unit);
    line.Session().StationAddress = unit.StationAddress();
    line.Session().Image.Set(522, 72);
    ASSERT_TRUE(line.Poll("700,701"));
    const int clean = unit.ExchangeCount();
    unit.FailNext(c.kind);
    ASSERT_TRUE(line.Poll("700,701"));
    // The retry re-runs the step and closes the port at the end of the list.
    EXPECT_LE(unit.ExchangeCount(), 2 * clean + 2);
    EXPECT_GT(ExpectImageIsTheUnits(line.Session().Image, unit), 150);
  }
}

// At least 2000 exchanges with a few percent of every fault: nothing hangs,
// and not one byte read after a reported success differs from the unit.
TEST(LineFaults, SoakOfMixedFaults) {
  sim::UnitSimulator unit(72);
  unit.SetLateDelay(kLateMs);
  sim::FaultRates rates;
  rates.drop = 0.02;
  rates.corrupt = 0.02;
  rates.truncate = 0.01;
  rates.garbage = 0.01;
  rates.late = 0.01;
  rates.wrongAddress = 0.01;
  unit.SetFaultRates(rates, 7);
  ASSERT_TRUE(unit.Start());
  Line line(unit);
  int connects = 0, successes = 0;
  while (unit.ExchangeCount() < 2000) {
    ++connects;
    line.Session().Image = UnitImage();
    if (!line.Connect()) continue;  // three failures in a row on one step: allowed
    ++successes;
    ExpectImageIsTheUnits(line.Session().Image, unit);
    if (::testing::Test::HasFailure()) break;
  }
  // Nearly every CONNECT gets through.
  EXPECT_GE(successes * 100, connects * 95) << successes << " of " << connects;
  RecordProperty("connects", connects);
  RecordProperty("successes", successes);
}

// A port that will not open ends CONNECT at once, and the window, the status
// bar and the connection panel say why.
TEST(LineFaults, PortOpenFailuresEndConnectWithTheReason) {
  sim::UnitSimulator unit(72);
  ASSERT_TRUE(unit.Start());
  const std::string locked = ::testing::TempDir() + "verdalo-locked-port";
  std::ofstream(locked) << "";
  ::chmod(locked.c_str(), 0);
  ManualDispatcher d;
  TComPort holder("holder", nullptr, nullptr, d);
  holder.SetSettings(unit.SlavePath() + " 9600 8 N 1 100");
  holder.Open();
  ASSERT_TRUE(holder.IsOpen());

  struct Case {
    std::string device;
    const char* reason;
  };
  std::vector<Case> cases = {
      {"/dev/verdalo-missing", "/dev/verdalo-missing: No such file or directory"},
      {"/dev/null", "/dev/null: Inappropriate ioctl for device"},
      {unit.SlavePath(), "Device or resource busy"},
  };
  if (::geteuid() != 0) cases.push_back({locked, "membership of the dialout group"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Line line(c.device);
    std::string why;
    EXPECT_FALSE(line.Connect(&why));
    EXPECT_EQ(why.rfind("Error : Port not open: ", 0), 0u) << why;
    EXPECT_NE(why.find(c.reason), std::string::npos) << why;
    EXPECT_EQ(line.Shell().status, why);
    EXPECT_EQ(line.Shell().connection, "Offline");
  }
  std::remove(locked.c_str());
}

}  // namespace
}  // namespace verdalo
