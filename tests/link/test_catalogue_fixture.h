#pragma once
// A sequencer with the step catalogue on a port that is never opened: each
// step builds its frame (kept in the codec) and the send then fails, which
// the sequencer reports. Replies are handed in as a unit would send them.
#include <map>
#include <string>
#include <vector>

#include "link/OpenComunic.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "model/Session.h"
#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"
#include "transport/UComPort.h"

namespace verdalo::testing {

inline constexpr int kS = 11;  // step pause
inline constexpr int kO = 13;  // order pause
inline constexpr int kH = 27;  // hub order pause

struct FakeShell : IShellHost {
  // The unopened port makes every send fail; those reports are kept apart.
  void ShowStatus(const std::string& t) override {
    (t.rfind("Could not recover", 0) == 0 ? send_failures : status).push_back(t);
  }
  void ShowConnection(const std::string& t) override { connection.push_back(t); }
  void ShowErrorBox(const std::string& t) override { errors.push_back(t); }
  std::string ActiveWindowName() const override { return active; }
  std::vector<std::string> status, send_failures, connection, errors;
  std::string active;
};

struct FakeOwner : IConnectionOwner, ISendOwner, IMonitorOwner, IClosingOwner, IHistoryOwner {
  std::string WindowName() const override { return name; }
  void ShowStatusText(const std::string& t) override { texts.push_back(t); }
  void ShowProgress(int w) override { progress.push_back(w); }
  void ModelDetected(int m) override { model = m; }
  void UnitUnsupported() override { unsupported = true; }
  void ShowSummary(Summary k) override { summaries.push_back(k); }
  int Tag() const override { return tag; }
  void RefreshFromImage() override { ++refreshes; }
  void ActionAcknowledged(int step) override { actions.push_back(step); }
  void TotalizerWritten(int n) override { totalizers.push_back(n); }
  void UserTotalizerWritten(int n) override { user_totalizers.push_back(n); }
  void CloseWindow() override { ++closes; }
  void HistoryFrame(int step, const Bytes& data) override { frames.push_back({step, data}); }
  void HistoryFinished(int step) override { finished.push_back(step); }
  void HistoryPointers(const Bytes&) override {}
  void HistoryWeek(const Bytes&) override {}
  void HistoryNextStage() override {}

  std::string name;
  int tag = 0;
  std::vector<std::string> texts;
  std::vector<int> progress;
  int model = -1;
  bool unsupported = false;
  std::vector<Summary> summaries;
  int refreshes = 0;
  std::vector<int> actions, totalizers, user_totalizers;
  int closes = 0;
  std::vector<std::pair<int, Bytes>> frames;
  std::vector<int> finished;
  HistoryCursor cursor;
};

// A request frame taken apart.
struct Frame {
  int station = -1;
  int function = -1;
  int address = -1;
  int count = -1;
  Bytes data;
  bool checksum_ok = false;
};

inline Frame Parse(const Bytes& f) {
  Frame out;
  if (f.size() < 8) return out;
  out.station = f[0] * 256 + f[1];
  out.function = f[2];
  std::size_t pos = 3;
  if (out.function == 0x0C) {
    out.address = f[3] * 65536 + f[4] * 256 + f[5];
    pos = 6;
  } else {
    out.address = f[3] * 256 + f[4];
    pos = 5;
  }
  out.count = f[pos++];
  if (out.function != 0x03) out.data.assign(f.begin() + static_cast<long>(pos), f.end() - 2);
  out.checksum_ok = TComunic::ReplyGood(f);
  return out;
}

// A reply with its checksum.
inline Bytes WithCrc(Bytes reply) {
  const std::uint16_t crc = TComunic::CalcCRC(reply, reply.size());
  reply.push_back(static_cast<Byte>(crc >> 8));
  reply.push_back(static_cast<Byte>(crc & 0xFF));
  return reply;
}

class CatalogueFixture {
 public:
  CatalogueFixture()
      : sink(pty.Master(), 1,
             [](const Bytes&) { return std::vector<testing::Responder::Chunk>{}; }),
        port("unit", {}, {}, dispatcher),
        com(port),
        seq(com, dispatcher, shell),
        catalogue(session) {
    // A line nobody answers on: every request goes out, and the tests hand
    // the replies in themselves (the read would wait far longer).
    port.SetSettings(pty.SlavePath() + " 9600 8 N 1 60000");
    com.FStepDelay = kS;
    com.FOrderDelay = kO;
    com.FHubOrderDelay = kH;
    seq.SetCatalogue(&catalogue);
    seq.Attach(&owner);
    session.StationAddress = 0x0102;
  }

  void SetModel(int model) {
    session.Image.Set(522, model);
    session.Slu.ModelCode = static_cast<Byte>(model);
  }

  // What a monitor or history window hands over with its lists.
  StepValues WindowValues() {
    StepValues v;
    v.OutputCommandWord = 0x0A0B0C;
    for (int n = 1; n <= 16; ++n)
      v.Totalizers[n] = {1360 + 2 * (n - 1), {static_cast<Byte>(n), 0x42}};
    for (int n = 1; n <= 32; ++n)
      v.UserTotalizers[n] = {1600 + 4 * (n - 1), {0, 0, 0, static_cast<Byte>(n)}};
    v.Clock = {1, 2, 3, 4, 5, 6, 7, 8};
    v.Words[1486] = 0x1234;
    v.History = &owner.cursor;
    v.Window = window;
    return v;
  }

  // Starts a list the way a window does (a list still running is stopped
  // first).
  void Start(const std::string& list) {
    IStepOwner* who = seq.Owner() != nullptr ? seq.Owner() : &owner;
    if (seq.Running()) seq.Release(who);
    seq.Start(list, who, WindowValues());
  }

  // Runs one step alone and returns its frame (empty when nothing was built).
  Frame Run(int step) {
    com.Reset();
    com.FFrame.clear();
    seq.SetStepDelay(-1);
    Start(std::to_string(step));
    return Parse(com.Frame());
  }

  // The reply a unit gives to the frame just built: read data from `memory`
  // (0 where it has nothing), or the echo of a write's header.
  Bytes UnitReply(const std::map<int, Byte>& memory) const {
    const Bytes& f = com.Frame();
    const Frame req = Parse(f);
    Bytes reply(f.begin(), f.begin() + (req.function == 0x0C ? 7 : 6));
    if (req.function == 0x03) {
      reply[2] = 4;
      for (int k = 0; k < req.count; ++k) {
        auto it = memory.find(req.address + k);
        reply.push_back(it == memory.end() ? 0 : it->second);
      }
    }
    return WithCrc(reply);
  }

  // Answers the pending request from `memory`, then lets the pause pass.
  void Answer(const std::map<int, Byte>& memory) {
    seq.DataReceived(UnitReply(memory));
    dispatcher.AdvanceBy(seq.StepDelay() < 0 ? 0 : seq.StepDelay());
  }

  // Answers every request of the running list from `memory` until it ends;
  // steps without an exchange just let their pause pass.
  void Converse(const std::map<int, Byte>& memory, int max_steps = 60) {
    for (int i = 0; i < max_steps && seq.StepCount() != 0; ++i) {
      if (!com.Idle()) {
        Answer(memory);
      } else if (!dispatcher.RunNextDelayed()) {
        break;
      }
    }
  }

  ManualDispatcher dispatcher;
  testing::PtyPair pty;
  testing::Responder sink;  // reads and drops every request
  TComPort port;
  testing::OpenComunic com;
  FakeShell shell;
  TSecuencia seq;
  TSession session;
  TStepCatalogue catalogue;
  FakeOwner owner;
  ListWindow window = ListWindow::Other;  // the window the list reports as
};

}  // namespace verdalo::testing
