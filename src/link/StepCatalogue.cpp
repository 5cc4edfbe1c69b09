// The requests of the step catalogue: what each step number sends.
#include "link/StepCatalogue.h"

#include <stdexcept>

#include "link/StepCatalogueLayout.h"

namespace verdalo {
namespace {

using layout::ProgramRead;
using layout::ProgramWrite;
using layout::Span;

// Not a step of any list: the read that 1210 schedules after its wait.
constexpr int kHubReadAfterRestart = -1210;

// Three bytes, high first, keeping the low 24 bits: 0x123456 gives 12 34 56. The int form of Order
// builds its parameter with this.
Bytes Param24(int value) {
  return {static_cast<Byte>((value >> 16) & 0xFF), static_cast<Byte>((value >> 8) & 0xFF),
          static_cast<Byte>(value & 0xFF)};
}

// An n with no entry yields a value-initialised OwnerWrite, which owner_write in ExecuteStep
// rejects if its Data is empty.
OwnerWrite ValueAt(const std::map<int, OwnerWrite>& writes, int n) {
  const auto it = writes.find(n);
  return it != writes.end() ? it->second : OwnerWrite{};
}

// Two bytes, high first: 1486 gives 0x05 0xCE.
Bytes Word(int value) {
  return {static_cast<Byte>((value >> 8) & 0xFF), static_cast<Byte>(value & 0xFF)};
}

// One step's request, built against the sequencer's codec.
class Request {
 public:
  Request(TSecuencia& seq, TSession& session) : seq_(seq), com_(seq.Com()), session_(session) {}

  // S, O and H are the codec's step, order and hub-order delays, used as the pause after a
  // request.
  int S() const { return com_.FStepDelay; }
  int O() const { return com_.FOrderDelay; }
  int H() const { return com_.FHubOrderDelay; }
  int Station() const { return session_.StationAddress; }

  void Read(int address, int count, int pause) { ReadFrom(Station(), address, count, pause); }
  void ReadFrom(int station, int address, int count, int pause) {
    // Each request sets the sequencer's step delay before its frame is built and sent.
    seq_.SetStepDelay(pause);
    com_.BuildRead(station, address, count);
    com_.SendFrame();
  }
  // The unit's station address through station 0.
  void DetectAddress() {
    com_.PreparePort();
    // Reads two bytes at address 80 through station 0, since the unit's own address is not yet
    // known.
    ReadFrom(0, 80, 2, S());
  }
  void Write(int address, const Bytes& data, int count, int pause) {
    seq_.SetStepDelay(pause);
    com_.BuildWrite(Station(), address, data, count);
    com_.SendFrame();
  }
  void WriteImage(int address, int count, int pause) {
    // Sends count bytes of the session image from address onward, to the same address on the unit.
    Write(address, session_.Image.BlockText(address, address + count - 1), count, pause);
  }
  void LongWrite(int address, const Bytes& data, int count, int pause) {
    seq_.SetStepDelay(pause);
    com_.BuildLongWrite(Station(), address, data, count);
    com_.SendFrame();
  }
  void Order(int code, const Bytes& param3, int pause) {
    seq_.SetStepDelay(pause);
    com_.BuildOrder(Station(), static_cast<Byte>(code), param3);
    com_.SendFrame();
  }
  void Order(int code, int param, int pause) { Order(code, Param24(param), pause); }
  // No exchange: the list goes on after the pause.
  void Skip() {
    // No frame is sent. The step is marked idle and its reply counted as done, so the sequencer
    // moves on after the pause.
    seq_.SetStepDelay(S());
    seq_.SetIdle();
    seq_.ReplyDone();
  }

 private:
  TSecuencia& seq_;
  TComunic& com_;
  TSession& session_;
};

// Clears the list, then purges and closes the port; the list ends here.
void ClosePort(TSecuencia& seq) {
  // The list is cleared before the port closes, so no later step of it can reach the port.
  seq.Clear();
  seq.Com().Port().Purge();
  seq.Com().Port().Close();
}

}  // namespace

TStepCatalogue::TStepCatalogue(TSession& session)
    : FSession(session), FAlive(std::make_shared<bool>(true)) {}

TStepCatalogue::~TStepCatalogue() = default;

bool TStepCatalogue::SupportedSlu(int model) { return FindSluModel(model) != nullptr; }

// Only hub models 10, 44 and 73 are supported.
bool TStepCatalogue::SupportedHub(int model) { return ModelIn(model, {10, 44, 73}); }

void TStepCatalogue::CloseWindow(TSecuencia& seq, bool sayClosed) {
  ClosePort(seq);
  IStepOwner* owner = seq.Owner();
  if (owner == nullptr) return;
  std::weak_ptr<bool> alive = FAlive;
  // Runs 200 ms later. Holding only a weak pointer to FAlive turns the callback into nothing once
  // this catalogue is destroyed.
  seq.Dispatcher().PostDelayed(200, [alive, &seq, owner, sayClosed]() {
    // Only the window that asked is closed, and only if it is still the
    // sequencer's owner (a window that went away has handed that over).
    if (alive.expired() || seq.Owner() != owner) return;
    const OwnerEvents events(owner);
    if (sayClosed) events.ShowStatusText("Closed");
    events.CloseWindow();
  });
}

void TStepCatalogue::CloseOwnerLater(TSecuencia& seq) {
  IStepOwner* owner = seq.Owner();
  if (owner == nullptr) return;
  std::weak_ptr<bool> alive = FAlive;
  // Posted with no delay, so the close happens on a later turn of the dispatcher, under the same
  // checks as CloseWindow.
  seq.Dispatcher().Post([alive, &seq, owner]() {
    if (alive.expired() || seq.Owner() != owner) return;
    OwnerEvents(owner).CloseWindow();
  });
}

void TStepCatalogue::ExecuteStep(TSecuencia& seq, int step) {
  Request r(seq, FSession);
  const OwnerEvents owner(seq.Owner());
  const int model = FSession.ModelCode();
  // The program steps follow the descriptor's copy of the model code.
  const int program_model = FSession.Slu.ModelCode;
  UnitImage& image = FSession.Image;
  const StepValues& values = seq.Values();

  // Owner-supplied ranges of the monitors.
  if (step >= 904 && step <= 911) return r.Order(5, step - 903, r.S());
  if (step >= 1904 && step <= 1911) return r.Order(5, step - 1903, r.S());
  // A write whose bytes the owner did not give stops the list: it must never
  // become a write of nothing at address 0.
  auto owner_write = [&](const OwnerWrite& w, const std::string& what) {
    // The throw leaves the step unsent, and the exception goes to whoever called ExecuteStep.
    if (w.Data.empty()) throw std::invalid_argument("No value to write for " + what);
    return r.Write(w.Address, w.Data, static_cast<int>(w.Data.size()), r.S());
  };
  if ((step >= 912 && step <= 927) || (step >= 1912 && step <= 1927)) {
    // For example, 915 and 1915 both give totalizer 4, since both ranges map to 1..16.
    const int n = step - (step < 1900 ? 911 : 1911);
    return owner_write(ValueAt(values.Totalizers, n), "totalizer " + std::to_string(n));
  }
  if (step >= 1931 && step <= 1962) {
    // Steps 1931..1962 map to user totalizers 1..32.
    const int n = step - 1930;
    return owner_write(ValueAt(values.UserTotalizers, n), "user totalizer " + std::to_string(n));
  }
  auto owner_word = [&](int address) {
    const auto w = values.Words.find(address);
    // The owner's word for that address wins; otherwise the image's two bytes at address and
    // address + 1 are sent.
    return w != values.Words.end() ? Word(w->second) : image.BlockText(address, address + 1);
  };

  switch (step) {
    // ---- connection of a field unit ----
    case 0:
      // The list ends here: the owner hears "secuenciaAcabada".
      ClosePort(seq);
      seq.SetIdle();
      return seq.NextStep();
    case 2:
    case 5:
      return r.DetectAddress();
    case 3:
      return r.Read(522, 1, r.S());
    case 700:
      return r.Read(512, 120, r.S());
    case 701:
    case 828:
      // Models from 63 upward read 71 bytes here, older ones 8.
      return r.Read(632, model >= 63 ? 71 : 8, r.S());
    case 703:
      return r.Read(1296, 120, r.S());
    case 704:
      return r.Read(1415, 78, r.S());
    case 705:
    case 706:
    case 707: {
      // Steps 705..707 ask ProgramRead for parts 1..3, laid out by the descriptor's model code.
      const Span s = ProgramRead(step - 704, program_model);
      return r.Read(s.Address, s.Count, r.S());
    }
    case 708:
      // Only models below 63 read this block; the others skip the step.
      return model < 63 ? r.Read(34432, 32, r.S()) : r.Skip();
    case 709:
      return r.Order(5, 16, r.S());
    case 710:
      // A zero address from RadioBlockAddress means the model has no radio block, so the step is
      // skipped.
      if (const int radio = RadioBlockAddress(model)) return r.Read(radio, kRadioBlockBytes, r.S());
      return r.Skip();
    case 711:
      return IsG5(model) ? r.Read(34800, 10, r.S()) : r.Skip();
    case 712:
      if (model >= 63) {
        // No exchange: the reply handler's work runs at once.
        seq.SetStepDelay(r.S());
        seq.SetIdle();
        // ProcessReply runs without any reply received, and ReplyDone then moves the list on as
        // after a real exchange.
        ProcessReply(seq, 712);
        return seq.ReplyDone();
      }
      return r.Skip();
    case 713:
      return model == 72 ? r.Read(34664, 120, r.S()) : r.Skip();

    // ---- send to a field unit ----
    case 800:
    case 809:
    case 826:
      return r.DetectAddress();
    case 801:
      return r.Read(522, 1, r.S());
    case 802:
      return r.Order(16, 0, r.S());
    case 803:
      return r.LongWrite(589, image.BlockText(589, 715), 114, r.S());
    case 804:
      return r.LongWrite(1, Bytes{kPageMarkerValue}, 1, r.S());
    case 805:
      // Order 17 carries three confirmation bytes and is paced by the order delay instead of the
      // step delay.
      return r.Order(17, Bytes(3, kOrderConfirmation), r.O());
    case 818:
      return r.WriteImage(536, 8, r.S());
    case 819:
      return r.WriteImage(34800, 10, r.S());
    case 820:
      if (model >= 63) return r.Write(589, image.BlockText(589, 715), 113, r.S());
      return r.Write(592, image.BlockText(592, 650), 47, r.S());
    case 821:
    case 822:
    case 823: {
      // Steps 821..823 write parts 1..3 from ProgramWrite.
      const Span s = ProgramWrite(step - 820, program_model);
      return r.WriteImage(s.Address, s.Count, r.S());
    }
    case 824:
      return r.Write(34432, image.OverflowText(), 32, r.S());
    case 825:
      return r.Order(14, 0, r.O());
    case 827:
      return r.Read(512, 120, r.S());
    case 829:
      return r.Read(1296, 120, r.S());
    case 830:
      return r.Read(1415, 78, r.S());
    case 831:
    case 832:
    case 833: {
      // The same parts 1..3 as steps 705..707, with ProgramRead's third argument set.
      const Span s = ProgramRead(step - 830, program_model, true);
      return r.Read(s.Address, s.Count, r.S());
    }
    case 834:
      return r.Read(34432, 32, r.S());
    case 835:
      return r.WriteImage(580, 4, r.S());
    case 836:
      return r.WriteImage(34658, 118, r.S());
    case 837:
      return r.WriteImage(34776, 8, r.S());
    case 838:
      return r.Read(34664, 120, r.S());

    // ---- field-unit monitors ----
    case 899:
      return r.Read(601, 1, r.S());
    case 900:
    case 1900:
      return r.Read(1296, 120, r.S());
    case 901:
      return r.Read(1416, model >= 63 ? 110 : 78, r.S());
    case 902:
    case 1902:
    case 1802:
    case 1302:
      return CloseWindow(seq);
    case 903:
    case 1903:
      return r.Order(4, values.OutputCommandWord, r.S());
    case 928:
      // Writes two zero bytes on models below 63 and on 69 and 71; every other model skips.
      if (model < 63 || model == 69 || model == 71) return r.Write(1284, Bytes(2, 0), 2, r.S());
      return r.Skip();
    case 929:
      // Models 35..68 take the word at 1486, and 70 and 72 the word at 1510; all other models
      // skip.
      if (model >= 35 && model <= 68) return r.Write(1486, owner_word(1486), 2, r.S());
      if (model == 70 || model == 72) return r.Write(1510, owner_word(1510), 2, r.S());
      return r.Skip();
    case 930:
    case 1930: {
      const Bytes& clock = values.Clock;
      // Fewer than eight clock bytes stop the list with an exception rather than send a short
      // time.
      if (clock.size() < 8) throw std::invalid_argument("No date and time to write to the unit");
      return r.Write(1472, clock, 8, r.S());
    }
    case 931:
      return r.Order(5, 16, r.S());
    case 933:
      // Models from 70 upward use address 1512; the rest use 1486.
      if (model >= 70) return r.Write(1512, owner_word(1512), 2, r.S());
      return r.Write(1486, owner_word(1486), 2, r.S());

    // ---- button-unit monitor ----
    case 1901:
      return r.Read(1416, 120, r.S());
    case 1928:
      return r.Write(1284, Bytes(2, 0), 2, r.S());
    case 1929:
      return r.Write(1486, Bytes(2, 0), 2, r.S());
    case 1963:
      return r.Read(1536, 96, r.S());

    // ---- radio tests, calibration, register correction ----
    case 1000:
      owner.ShowStatusText("Starting Tx Test");
      return r.Order(1, 0, r.S());
    case 1001:
      owner.ShowStatusText("Stopping Tx Test");
      return r.Order(0, 0, r.S());
    case 1002:
    case 1502:
    case 1602:
      // "Closing" stays up during the wait; "Closed" comes just before the
      // window goes.
      owner.ShowStatusText("Closing");
      return CloseWindow(seq, true);
    case 1700:
      return r.Order(5, 1, 1000);
    case 1701:
    case 1702:
      return r.Read(1318, 2, r.S());
    case 1703:
      return r.WriteImage(560, 12, r.S());
    case 1704:
      return r.Order(14, 0, r.O());
    case 1705:
      return r.Read(560, 12, r.S());
    case 1800:
      return r.Write(557, Bytes{0x07}, 1, r.S());
    case 1801:
      return r.Order(14, 0, r.S());

    // ---- history ----
    case 1400:
      return r.Read(1480, 6, r.S());
    case 1401: {
      HistoryCursor* cursor = values.History;
      // With no cursor, or no frame in it, the list is aborted instead of read.
      if (cursor == nullptr || cursor->Frames.empty()) {
        seq.Abort("No history frames to read");
        return;
      }
      const HistoryFrameRequest& f = cursor->Frames.front();
      return r.Read(f.Address, f.Count, r.S());
    }
    case 1402:
      return r.Read(35072, 20, r.S());
    case 1403:
    case 1404:
    case 1407: {
      HistoryCursor* cursor = values.History;
      if (cursor == nullptr) {
        seq.Abort("No history position to read from");
        return;
      }
      // Step 1403 reads 84 bytes, 1404 reads 64 with a 500 ms pause, and 1407 reads 56, all at the
      // cursor's address.
      const int size = step == 1403 ? 84 : step == 1404 ? 64 : 56;
      return r.Read(cursor->Address, size, step == 1404 ? 500 : r.S());
    }
    case 1405:
      return r.Order(24, 0, r.O());
    case 1406:
      // Sends no request: the owner decides what the next history stage is.
      return owner.HistoryNextStage();

    // ---- hub connection ----
    case 4:
      return r.Read(10, 1, r.S());
    case 1100:
      return r.Read(0, 120, r.S());
    case 1101:
      return r.Read(120, 8, r.S());
    case 1103:
      return r.Read(1296, 120, r.S());
    case 1104:
      return r.Read(1415, 78, r.S());
    case 1105:
      return r.Read(64000, 172, r.S());
    case 1106:
      return r.Read(64172, 172, r.S());
    case 1107:
      return r.Read(64344, 167, r.S());

    // ---- send to a hub ----
    case 1200:
      return r.DetectAddress();
    case 1201:
      return r.Read(10, 1, r.S());
    case 1202:
      return r.Order(16, 0, r.S());
    case 1203:
      return r.Write(65104, image.HubBlockText(80, 126), 47, r.S());
    case 1204:
      // The three blocks from 64000 cover 64000..64510 in 172, 172 and 167 bytes, the same spans
      // that steps 1105..1107 read.
      return r.Write(64000, image.HubBlockText(64000, 64171), 172, r.S());
    case 1205:
      return r.Write(64172, image.HubBlockText(64172, 64343), 172, r.S());
    case 1206:
      return r.Write(64344, image.HubBlockText(64344, 64510), 167, r.S());
    case 1207:
      return r.Write(64639, Bytes{kPageMarkerValue}, 1, r.S());
    case 1208:
      return r.Write(64637, Bytes{kPageMarkerValue}, 1, r.S());
    case 1209:
      return r.Order(17, Bytes(3, kOrderConfirmation), r.H());
    case 1210: {
      // The hub is restarting: give it two seconds before asking again.
      std::weak_ptr<bool> alive = FAlive;
      // The index is kept so the callback can tell whether the same list is still the one running.
      const int index = seq.Index();
      // Marked busy for the wait; the list then carries on through kHubReadAfterRestart, not
      // through a reply.
      seq.SetBusy();
      seq.Dispatcher().PostDelayed(2000, [alive, &seq, index]() {
        // All four checks must hold: the catalogue is alive, the list index is unchanged, the
        // current step is still 1210, and the list is running.
        if (alive.expired() || seq.Index() != index || seq.CurrentStep() != 1210 ||
            !seq.Running()) {
          return;  // the list was stopped or replaced meanwhile
        }
        seq.ExecuteStep(kHubReadAfterRestart);
      });
      return;
    }
    case kHubReadAfterRestart: {
      // The second half of 1210, once the hub has had its two seconds.
      seq.SetStepDelay(r.S());
      // The same probe as DetectAddress (two bytes at 80 through station 0), but without its port
      // preparation.
      Request(seq, FSession).ReadFrom(0, 80, 2, r.S());
      return;
    }
    case 1211:
      if (FSession.RemoteConnection) {
        // The station comes from the image's hub bytes 80 and 81, high first: 0x01 and 0x2C give
        // 300.
        FSession.StationAddress = (image.Hub(80) & 0xFF) * 256 + (image.Hub(81) & 0xFF);
        FSession.RemoteAddress = FSession.StationAddress;
      }
      return r.Read(0, 120, r.S());
    case 1212:
      return r.Read(120, 8, r.S());
    case 1213:
      return r.Read(1296, 120, r.S());
    case 1214:
      return r.Read(1415, 78, r.S());
    case 1215:
    case 1220:
      return r.Read(64000, 172, r.S());
    case 1216:
    case 1221:
      return r.Read(64172, 172, r.S());
    case 1217:
    case 1222:
      return r.Read(64344, 167, r.S());
    case 1218:
      return r.Read(0, 8, r.S());
    case 1219:
      return r.Order(22, 0, r.H());

    // ---- hub monitor and hub radio tests ----
    case 1300:
      return r.Read(1296, 120, r.S());
    case 1301:
      return r.Read(1416, 78, r.S());
    case 1500:
      owner.ShowStatusText("Starting Tx Test");
      // The hub Tx test order takes an explicit three-byte parameter; the stop at step 1501 sends
      // 0.
      return r.Order(15, Bytes{0x00, 0x12, 0x00}, r.S());
    case 1501:
      owner.ShowStatusText("Stopping Tx Test");
      return r.Order(15, 0, r.S());
    case 1600:
      owner.ShowStatusText("Starting Rx Test");
      return r.Order(18, 1, r.S());
    case 1601:
      owner.ShowStatusText("Stopping Rx Test");
      return r.Order(18, 0, r.S());
    case 1603:
      // Reads one byte at 1361 with a fixed 50 ms pause instead of the step delay.
      return r.Read(1361, 1, 50);

    default:
      return;  // not a step of the catalogue: nothing
  }
}

}  // namespace verdalo
