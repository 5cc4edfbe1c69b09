// The program windows on a simulated unit: the editors leave a record as it
// was unless something is changed, the weekly list polls and stops cleanly,
// the dated and generic lists send their table and give up on a silent unit,
// and the key table refuses a bad file.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include "editors/uEnterValue.h"
#include "editors/uStaticTextPopup.h"
#include "link/StepCatalogue.h"
#include "link/UComunicacion.h"
#include "link/USecuencia.h"
#include "programs/KeyTable.h"
#include "programs/ProgramRecords.h"
#include "programs/uEditPrgSLUFec.h"
#include "programs/uEditPrgSLUG6STD.h"
#include "programs/uEditarProgramaSlu.h"
#include "programs/uProgramSLUFec.h"
#include "programs/uProgramSLUG6STD.h"
#include "programs/uProgramSlu.h"
#include "programs/uProgramSluBtn.h"
#include "sim/UnitSimulator.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"
#include "workflows/StepLists.h"

using namespace verdalo;
using namespace verdalo::programs;
using namespace std::chrono_literals;

namespace {

// Builds one QApplication on the first call and hands that same one to every later caller. It is
// never deleted, and argc and argv are static because QApplication keeps referring to them while
// it lives.
QApplication& App() {
  static int argc = 1;
  static char name[] = "test_programs";
  static char* argv[] = {name, nullptr};
  static QApplication* app = new QApplication(argc, argv);
  return *app;
}

// Keeps only the last status text passed to it.
struct Shell : IShellHost {
  std::string status;
  void ShowStatus(const std::string& t) override { status = t; }
};

// Stands as the owner of the connect sequence and answers with a fixed window name.
struct ReadOwner : IStepOwner {
  std::string WindowName() const override { return "fEstablecerConexion"; }
};

// A simulated unit and the link objects, as the suite has them.
class Rig {
 public:
  // Members are built in declaration order before this body runs, so the port already has its
  // dispatcher and the sequence its link. The body starts the unit, points the port at the unit's
  // slave path and zeroes the step delay so steps follow each other without a pause.
  explicit Rig(int model) : unit(model) {
    started = unit.Start();
    port.SetSettings(unit.SlavePath() + " 9600 8 N 1 300");
    com.FStepDelay = 0;
    seq.SetCatalogue(&catalogue);
  }
  ~Rig() {
    // Releases whatever owner still holds the sequence, then closes the port.
    seq.Release(seq.Owner());
    port.Close();
  }

  // Reads the unit as CONNECT does, into a fresh image.
  bool Connect() {
    // Each call starts from an empty session, so the image holds only what this read brings in.
    session = TSession{};
    ReadOwner owner;
    bool done = false;
    // The callback only raises a flag, and the Spin below watches that flag.
    seq.SetOnFinished([&](TSecuencia&, const std::string&) { done = true; });
    // Port data and timeouts go to the sequence until RouteTo hands them to a window.
    onData = [this](const Bytes& r) { seq.DataReceived(r); };
    onTimeout = [this] { seq.ReplyTimedOut(); };
    seq.Start(workflows::kFieldConnectSteps, &owner);
    // Gives false if the read has not finished within Spin's default limit of 8000 ms.
    const bool ok = Spin([&] { return done; });
    // Releases the local owner before it goes out of scope, whether or not the read finished.
    seq.Release(&owner);
    return ok;
  }

  // Runs the link's loop and Qt's.
  bool Spin(const std::function<bool()>& pred, std::chrono::milliseconds limit = 8000ms) {
    // Alternates one pass of Qt's event queue with up to 5 ms of the link's dispatcher and tests
    // the predicate after each, so it returns as soon as either loop makes it true. The final
    // check after the deadline catches a change made in the last slice.
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
      QApplication::processEvents();
      if (pred()) return true;
      dispatcher.RunUntil(pred, 5ms);
      if (pred()) return true;
    }
    return pred();
  }

  void RouteTo(IPortClient* w) {
    // From here on the window, not the sequence, gets each reply and each timeout.
    onData = [w](const Bytes& r) { w->PortData(r); };
    onTimeout = [w] { w->PortTimeout(); };
  }

  Bytes UnitTable(ProgramFormat format) {
    // Reads straight from the simulator's memory: ProgramCount × RecordSize bytes, starting at
    // record 1. It equals ImageTable only when the unit keeps the records back to back, and the
    // send test relies on that.
    const int model = session.ModelCode();
    const int first = RecordAddress(format, model, 1);
    const int count = ProgramCount(format) * RecordSize(format, model);
    return unit.PeekBlock(static_cast<std::uint32_t>(first), static_cast<std::size_t>(count));
  }
  Bytes ImageTable(ProgramFormat format) {
    // Joins records 1 to ProgramCount from the session image in order, for a byte-by-byte
    // comparison with UnitTable.
    Bytes all;
    for (int n = 1; n <= ProgramCount(format); ++n) {
      const Bytes r = ReadRecord(session.Image, format, session.ModelCode(), n);
      all.insert(all.end(), r.begin(), r.end());
    }
    return all;
  }

  sim::UnitSimulator unit;
  bool started = false;
  LoopDispatcher dispatcher;
  std::function<void(const Bytes&)> onData;
  std::function<void()> onTimeout;
  // The port forwards through onData and onTimeout, which stay empty until Connect or RouteTo sets
  // them. While they are empty, whatever arrives is dropped.
  TComPort port{"programs",
                [this](TComPort&, const Bytes& d) {
                  if (onData) onData(d);
                },
                [this](TComPort&, const Bytes&) {
                  if (onTimeout) onTimeout();
                },
                dispatcher};
  // Declaration order matters here: com needs port, seq needs com, dispatcher and shell, and
  // catalogue needs session, each already built.
  TComunic com{port};
  Shell shell;
  TSecuencia seq{com, dispatcher, shell};
  TSession session;
  TStepCatalogue catalogue{session};
};

class ProgramWindows : public ::testing::Test {
 protected:
  QApplication& app = App();  // before any widget
  // Built after app by declaration order; one value-entry window serves every editor a test
  // creates.
  TfEnterValue enter;
};

// Runs pending deleteLater requests, so a window that schedules its own deletion on close is gone
// afterwards and a QPointer to it reads null.
void Flush() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

// ---- editors: OK with nothing changed, and Cancel, keep every record ----

struct EditorCase {
  const char* name;
  int model;
  ProgramFormat format;
  // Written as program 3. After either OK or Cancel, the image must hold these same bytes.
  Bytes record;
};

TEST_F(ProgramWindows, OkWithoutChangeAndCancelKeepTheRecord) {
  const EditorCase cases[] = {
      {"weekly, starts 2 and 3 unused",
       20,
       ProgramFormat::Weekly,
       {0x13, 0x41, 6, 30, 255, 255, 255, 255, 12, 3, 232}},
      {"weekly 12-byte record",
       52,
       ProgramFormat::Weekly,
       {0x1B, 0x7F, 23, 55, 6, 0, 18, 5, 255, 255, 255, 0x99}},
      {"weekly, other type", 20, ProgramFormat::Weekly, {0x25, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"dated enabled", 70, ProgramFormat::Dated, {0x43, 0x43, 14 * 8 + 1, 158, 1, 2, 0x83, 4}},
      {"dated, output above the count", 69, ProgramFormat::Dated, {0x5F, 0x11, 8, 0, 0, 0, 0, 0}},
      {"dated, other type", 63, ProgramFormat::Dated, {0xE1, 0xF2, 0xE3, 0xFB, 0, 9, 0, 0}},
      {"generic weekly",
       72,
       ProgramFormat::Generic,
       {0x63, 0x15, 0x60, 0xCE, 0x63, 0x1F, 6, 15, 0x01, 0xF4, 0x80, 90}},
      {"generic periodic",
       72,
       ProgramFormat::Generic,
       {0x82, 7, 0x50, 0x41, 0xFC, 0xDF, 23, 59, 0, 0, 0x7F, 0xFF}},
      {"generic disabled, output 0",
       72,
       ProgramFormat::Generic,
       {0x00, 0x2A, 0x60, 0xCE, 0x60, 0xCE, 0, 0, 0, 0, 0, 0}},
  };
  for (const EditorCase& c : cases) {
    for (const bool ok : {true, false}) {
      SCOPED_TRACE(std::string(c.name) + (ok ? ", OK" : ", Cancel"));
      TSession session;
      session.Image.Set(522, c.model);
      // Eight outputs, so the case named for an output above the count really is above it.
      session.Slu.Outputs = 8;
      WriteRecord(session.Image, c.format, c.model, 3, c.record);
      // stored starts as the opposite of the expected answer, so the check below passes only if
      // the callback ran and reported the right button.
      bool finished = false, stored = !ok;
      const auto done = [&](bool pressed) {
        finished = true;
        stored = pressed;
      };
      // The weekly editor has Button1 and Button2; the dated and generic editors share
      // TfEditPrgBase, with BtnOK and BtnCancel.
      if (c.format == ProgramFormat::Weekly) {
        auto* e = new TfEditarProgramaSlu(session, enter);
        e->EditProgram(nullptr, 3, done);
        (ok ? e->Button1 : e->Button2)->click();
      } else {
        TfEditPrgBase* e = c.format == ProgramFormat::Dated
                               ? static_cast<TfEditPrgBase*>(new TFEditPrgSLUFec(session, enter))
                               : new TFEditPrgSLUG6STD(session, enter);
        e->EditProgram(nullptr, 3, done);
        (ok ? e->BtnOK : e->BtnCancel)->click();
      }
      Flush();
      EXPECT_TRUE(finished);
      EXPECT_EQ(stored, ok);
      // For OK, this means decoding into the editor's fields and encoding them back leaves every
      // case's bytes unchanged, unknown types included.
      EXPECT_EQ(ReadRecord(session.Image, c.format, c.model, 3), c.record);
    }
  }
}

TEST_F(ProgramWindows, WeeklyEditorShowsAndStoresWhatIsChosen) {
  TSession session;
  session.Image.Set(522, 20);
  WriteRecord(session.Image, ProgramFormat::Weekly, 20, 1,
              {0x10, 0x01, 6, 7, 6, 30, 255, 255, 255, 0, 0});
  auto* e = new TfEditarProgramaSlu(session, enter);
  e->EditProgram(nullptr, 1, nullptr);
  // The stored minute 7 shows as "05", the same as in WeeklyRecord.ShownFieldsAndStoredBack.
  EXPECT_EQ(e->StaticTextPopUp3->text(), "05");
  EXPECT_EQ(e->StaticTextPopUp4->text(), "06");
  EXPECT_EQ(e->StaticTextPopUp6->text(), "x");
  EXPECT_EQ(e->StaticTextPopUp8->text(), "1275");
  EXPECT_EQ(e->windowTitle(), "Irrigation Program ( 1)");
  // "x" for the hour of start 2 through its menu; Tuesday on.
  e->StaticTextPopUp4->OnItemClick(e->StaticTextPopUp4, "x", 0);
  e->Image[1]->OnClick();
  e->Button1->click();
  Flush();
  const Bytes r = ReadRecord(session.Image, ProgramFormat::Weekly, 20, 1);
  // Clicking Image[1] turns the day byte from 0x01 into 0x03, and minute 7 comes back as 5. The
  // start given "x" is stored with hour 255 while its minute 30 stays.
  EXPECT_EQ(r[1], 0x03);
  EXPECT_EQ(r[3], 5);
  EXPECT_EQ(r[4], 255);
  EXPECT_EQ(r[5], 30);
  EXPECT_EQ(r[8], 255);
}

TEST_F(ProgramWindows, GenericEditorTypeLayoutAndOutputs) {
  TSession session;
  session.Image.Set(522, 72);
  session.Slu.Outputs = 4;
  WriteRecord(session.Image, ProgramFormat::Generic, 72, 1,
              {0x69, 0x15, 0x60, 0xCE, 0x63, 0x1F, 6, 15, 0, 0, 0, 0});
  auto* e = new TFEditPrgSLUG6STD(session, enter);
  e->EditProgram(nullptr, 1, nullptr);
  EXPECT_EQ(e->StTextPopUpSolenoide->text(), "?") << "output 9 of a 4-output unit";
  EXPECT_EQ(e->JvDateTPFecIni->date(), QDate(2024, 3, 14));
  EXPECT_FALSE(e->GroupBox2->isHidden());
  EXPECT_TRUE(e->DaysBetween->isHidden());
  // Item 2 of the type menu picks periodic, which swaps the weekday group for the days-between
  // field.
  e->StTextPopUpTipoItemClick(2);  // "Periódico"
  EXPECT_TRUE(e->GroupBox2->isHidden());
  EXPECT_FALSE(e->DaysBetween->isHidden());
  EXPECT_EQ(e->JvValDiasEntreRiego->minimum(), 1);
  EXPECT_EQ(e->JvValDiasEntreRiego->maximum(), 15);
  // The generic date picker spans 2000 to 2063 and the dated one below stops at 2035, the same
  // years the encoders clamp to in DatedRecord.YearsBeyondTheFieldAreLimited.
  EXPECT_EQ(e->JvDateTPFecIni->minimumDate().year(), 2000);
  EXPECT_EQ(e->JvDateTPFecIni->maximumDate().year(), 2063);
  e->JvValDiasEntreRiego->setValue(3);
  e->BtnOK->click();
  Flush();
  const Bytes r = ReadRecord(session.Image, ProgramFormat::Generic, 72, 1);
  // Byte 0 goes from 0x69 to 0x89, and byte 1 takes the 3 days set above.
  EXPECT_EQ(r[0], 0x89) << "periodic, the stored output kept";
  EXPECT_EQ(r[1], 3);

  TSession dated;
  dated.Image.Set(522, 70);
  dated.Slu.Outputs = 4;
  WriteRecord(dated.Image, ProgramFormat::Dated, 70, 1, {0x40, 0x11, 8, 0, 0, 0, 0, 0});
  auto* d = new TFEditPrgSLUFec(dated, enter);
  d->EditProgram(nullptr, 1, nullptr);
  EXPECT_EQ(d->StTextPopUpSolenoide->text(), "") << "output 0";
  EXPECT_EQ(d->StTextPopUpTipo->text(), "Enabled ( Type 2 )");
  EXPECT_EQ(d->JvDateTPFecIni->maximumDate().year(), 2035);
  // Picking item "2" at index 1 turns byte 0 from 0x40 into 0x42.
  d->StTextPopUpSolenoide->OnItemClick(d->StTextPopUpSolenoide, "2", 1);
  d->BtnOK->click();
  Flush();
  EXPECT_EQ(ReadRecord(dated.Image, ProgramFormat::Dated, 70, 1)[0], 0x42);
}

// ---- the weekly list ----

TEST_F(ProgramWindows, WeeklyListPollsAndStopsWhenClosed) {
  Rig rig(20);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect());
  WriteRecord(rig.session.Image, ProgramFormat::Weekly, 20, 2,
              {0x13, 0x41, 6, 0, 6, 30, 255, 255, 6, 0, 0});
  // The QPointer lets the test see the window delete itself; program 2, written above, fills row
  // index 1.
  QPointer<TfProgramSlu> list = new TfProgramSlu(rig.seq, rig.session, rig.shell, enter, &rig.port);
  rig.RouteTo(list);
  list->InitProgramList();
  EXPECT_EQ(list->lOut[1]->text(), "4");
  EXPECT_EQ(list->lDays[1]->text(), "MU");
  EXPECT_EQ(list->lTimes[1]->text(), "2");
  EXPECT_TRUE(list->Image[1]->property("enabled").toBool());

  // The status poll shows the unit's state.
  rig.session.Image.Set(601, 0);
  // The poked value is what the status poll reads back; each Spin waits up to 8000 ms for the
  // label to follow.
  rig.unit.Poke(1492, 0x04);
  ASSERT_TRUE(rig.Spin([&] { return list->LEstadoProgAuto->text() == "YES"; }));
  rig.unit.Poke(1492, 0x00);
  ASSERT_TRUE(rig.Spin([&] { return list->LEstadoProgAuto->text() == "NO"; }));

  // Closed in the middle of a poll: the list stops, the port is closed.
  ASSERT_TRUE(rig.Spin([&] { return list->Polling(); }));
  list->Button2->click();
  Flush();
  // After Flush the window has deleted itself, the sequence is idle with no owner, and the port is
  // closed.
  EXPECT_TRUE(list.isNull());
  EXPECT_FALSE(rig.seq.Running());
  EXPECT_EQ(rig.seq.Owner(), nullptr);
  EXPECT_FALSE(rig.port.IsOpen());
}

// ---- Send of the dated and generic lists ----

struct SendCase {
  int model;
  ProgramFormat format;
  Bytes record;  // program 5 after the edit
};

TEST_F(ProgramWindows, SendWritesTheTableAndItReadsBack) {
  const SendCase cases[] = {
      {70, ProgramFormat::Dated, {0x43, 0x43, 14 * 8 + 1, 158, 0, 100, 0x80, 45}},
      {72,
       ProgramFormat::Generic,
       {0x63, 0x15, 0x60, 0xCE, 0x63, 0x1F, 6, 15, 0x01, 0xF4, 0x80, 90}},
  };
  for (const SendCase& c : cases) {
    SCOPED_TRACE(c.model);
    Rig rig(c.model);
    ASSERT_TRUE(rig.started);
    ASSERT_TRUE(rig.Connect());
    rig.session.Slu.Outputs = 8;
    WriteRecord(rig.session.Image, c.format, c.model, 5, c.record);
    const Bytes wanted = rig.ImageTable(c.format);
    // The unit must differ before the send, or the equality after it would prove nothing.
    ASSERT_NE(rig.UnitTable(c.format), wanted);

    QPointer<TProgramTableList> list =
        c.format == ProgramFormat::Dated
            ? static_cast<TProgramTableList*>(
                  new TFProgramSLUFec(rig.seq, rig.session, rig.shell, enter))
            : new TFProgramSLUG6STD(rig.seq, rig.session, rig.shell, enter);
    rig.RouteTo(list);
    list->InitProgramTable();
    list->btnSend->click();
    // The button stays disabled while the send is in progress.
    EXPECT_FALSE(list->btnSend->isEnabled());
    // The list closes itself once the unit holds the table.
    ASSERT_TRUE(rig.Spin([&] {
      // Flush inside the predicate runs the window's deferred deletion between loop passes.
      Flush();
      return list.isNull();
    }));
    EXPECT_EQ(rig.UnitTable(c.format), wanted);
    EXPECT_FALSE(rig.port.IsOpen());
    EXPECT_EQ(rig.seq.Owner(), nullptr);

    // Reconnected, the unit shows the program as edited.
    ASSERT_TRUE(rig.Connect());
    EXPECT_EQ(ReadRecord(rig.session.Image, c.format, c.model, 5), c.record);
    EXPECT_EQ(rig.unit.Peek(1344), 1) << "the unit runs its programs";
  }
}

TEST_F(ProgramWindows, SendToASilentUnitEndsWithAMessage) {
  Rig rig(72);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect());
  rig.unit.SetSilent(true);
  QPointer<TProgramTableList> list = new TFProgramSLUG6STD(rig.seq, rig.session, rig.shell, enter);
  rig.RouteTo(list);
  list->InitProgramTable();
  list->btnSend->click();
  // This limit is longer than Spin's 8000 ms, which leaves room for the list to give up on the
  // silent unit.
  ASSERT_TRUE(rig.Spin([&] { return !list->Sending(); }, 15000ms));
  EXPECT_TRUE(list->lblTXT->text().contains("does not answer"))
      << list->lblTXT->text().toStdString();
  EXPECT_TRUE(list->btnSend->isEnabled());
  EXPECT_FALSE(rig.port.IsOpen());
  // A failed send leaves the list open, so the test closes and flushes it here.
  list->close();
  Flush();
}

TEST_F(ProgramWindows, ClosingAListMidSendStopsIt) {
  Rig rig(70);
  ASSERT_TRUE(rig.started);
  ASSERT_TRUE(rig.Connect());
  // A slower reply turnaround keeps the send running long enough for the close below to cut in
  // after the first program.
  rig.unit.SetTurnaround(100);
  QPointer<TProgramTableList> list = new TFProgramSLUFec(rig.seq, rig.session, rig.shell, enter);
  rig.RouteTo(list);
  list->InitProgramTable();
  list->btnSend->click();
  ASSERT_TRUE(rig.Spin([&] { return list->lblTXT->text() == "Program (1) Sent"; }));
  // Button1 closes the list. The send must then stop, release the sequence and close the port.
  list->Button1->click();
  Flush();
  EXPECT_TRUE(list.isNull());
  EXPECT_FALSE(rig.seq.Running());
  EXPECT_EQ(rig.seq.Owner(), nullptr);
  EXPECT_FALSE(rig.port.IsOpen());
}

// ---- key assignments ----

TEST_F(ProgramWindows, KeyTableLoadsRefusesAndSaves) {
  TSession session;
  session.Image.Set(522, 26);
  session.Image.Set(592, 12);
  // Record 1 gets a key and records 2 to 32 are cleared, so the whole table starts known.
  WriteRecord(session.Image, ProgramFormat::Keys, 26, 1, {1, 2, 3, 4, 5, 6, 7, 3});
  for (int k = 2; k <= 32; ++k) WriteRecord(session.Image, ProgramFormat::Keys, 26, k, Bytes(8, 0));
  QPointer<TfProgramSluBtn> w = new TfProgramSluBtn(session);
  QString error;
  w->ShowError = [&](const QString& t) { error = t; };
  w->InitKeyTable();
  // The row text is the two-digit row number, the identifier and the output.
  EXPECT_EQ(w->L[0]->text(), "01   01070605040302   3");
  const KeyTable before = w->Rows();

  const std::string dir = std::filesystem::temp_directory_path() / "vd_keys_XXXXXX";
  std::string tmpl = dir;
  // mkdtemp replaces the trailing XXXXXX in place, so it works on a copy held in a mutable string.
  ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
  const std::string bad = tmpl + "/bad.csv";
  KeyTable other;
  other[4].Id = "0000000000G000";
  {
    std::ofstream f(bad);
    f << "7;x;\r\n" << KeyFileLine(12, other) << "\r\n";
  }
  w->LoadFromFile(QString::fromStdString(bad));
  EXPECT_TRUE(error.contains("Corrupted File !"));
  EXPECT_TRUE(error.contains("Line 2")) << error.toStdString();
  EXPECT_EQ(w->Rows(), before);

  // Saving replaces the unit's line after asking; loading it back gives the
  // rows.
  bool asked = false;
  // Answers yes at once and notes whether the prompt says the line will be replaced, which holds
  // because the file already has a line for this unit.
  w->Ask = [&](const QString& t, bool, std::function<void(bool)> answer) {
    asked = t.contains("REPLACED");
    answer(true);
  };
  w->SaveToFile(QString::fromStdString(bad));
  EXPECT_TRUE(asked);
  error.clear();
  // BitBtn3Click empties every row, as row 1's text shows.
  w->BitBtn3Click();
  EXPECT_EQ(w->L[0]->text(), "01   00000000000000   0");
  w->LoadFromFile(QString::fromStdString(bad));
  EXPECT_TRUE(error.isEmpty()) << error.toStdString();
  EXPECT_EQ(w->Rows(), before);
  w->BitBtn3Click();
  // With the rows cleared again, Button3 writes them to the image, so record 1 becomes eight zero
  // bytes.
  w->Button3->click();
  Flush();
  EXPECT_EQ(ReadRecord(session.Image, ProgramFormat::Keys, 26, 1), Bytes(8, 0));
  std::filesystem::remove_all(tmpl);
}

}  // namespace
