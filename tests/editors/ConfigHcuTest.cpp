// The hub configuration editor on the simulator's hubs: OK after changing
// nothing and Cancel after edits leave the image as it was; frequencies,
// timings and frames land in their bytes; refused entries write nothing.
#include <gtest/gtest.h>

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>

#include "QtApp.h"
#include "editors/HubSettings.h"
#include "editors/uConfigHcu.h"
#include "editors/uEnterValue.h"
#include "link/USecuencia.h"
#include "sim/Presets.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"

namespace verdalo {
namespace {

// The three hub models that every whole-editor test loops over.
constexpr int kHubModels[] = {10, 44, 73};

// The session a hub connection to the simulator's hub of that model leaves.
TSession HubSessionFor(int model) {
  TSession s;
  const sim::UnitSetup setup = sim::Preset(model);
  auto copy = [&](int first, int last) {
    for (int a = first; a <= last; ++a)
      s.Image.SetHub(a, setup.memory.Peek(static_cast<std::uint32_t>(a)));
  };
  // Only the configuration, status and polling ranges are filled, the same three ranges HubEntries
  // reads back for the before and after checks.
  copy(UnitImage::kHubConfigFirst, UnitImage::kHubConfigLast);
  copy(UnitImage::kHubStatusFirst, UnitImage::kHubStatusLast);
  copy(UnitImage::kHubPollingFirst, UnitImage::kHubPollingLast);
  return s;
}

// Flattens the three hub ranges in a fixed order into one vector, so two images compare with a
// single EXPECT_EQ.
std::vector<int> HubEntries(const UnitImage& im) {
  std::vector<int> v;
  for (int a = UnitImage::kHubConfigFirst; a <= UnitImage::kHubConfigLast; ++a)
    v.push_back(im.Hub(a));
  for (int a = UnitImage::kHubStatusFirst; a <= UnitImage::kHubStatusLast; ++a)
    v.push_back(im.Hub(a));
  for (int a = UnitImage::kHubPollingFirst; a <= UnitImage::kHubPollingLast; ++a)
    v.push_back(im.Hub(a));
  return v;
}

// Shell host that drops every status and connection text and names no active window; the sequencer
// needs one, but these tests read no status.
struct NoShell : IShellHost {
  void ShowStatus(const std::string&) override {}
  void ShowConnection(const std::string&) override {}
  std::string ActiveWindowName() const override { return {}; }
};

class HubEditor {
 public:
  // Member initializers run before this body, so the dialog and sequencer already exist when the
  // window is built; InitConfig then fills the fields from the image.
  explicit HubEditor(TSession& session) {
    TfConfigHcu::Options o;
    o.FreeFrequencyEntry = true;
    window = new TfConfigHcu(session, dialog, seq, std::move(o));
    // With delete-on-close off, OK and Cancel only close the window, and the destructor's delete
    // stays the single place that frees it.
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // Messages are recorded instead of shown, so tests can count them and read their text.
    window->ShowMessage = [this](const QString& text) { messages << text; };
    window->InitConfig();
  }
  ~HubEditor() { delete window; }
  // Clicks a field, types into the entry it opens and presses OK.
  void Enter(TStaticTextPopUp* field, const QString& text) {
    field->OnClick();
    dialog.findChild<QLineEdit*>("Edit1")->setText(text);
    dialog.findChild<QPushButton*>("Button1")->click();
  }

  // Runs first in declaration order, so the application object exists before any widget member is
  // built.
  bool app = (TestApp(), true);
  // Declared in dependency order: the port uses the dispatcher, the link uses the port, and the
  // sequencer uses the link, the dispatcher and the shell.
  ManualDispatcher dispatcher;
  TComPort port{"hub", nullptr, nullptr, dispatcher};
  TComunic com{port};
  NoShell shell;
  TSecuencia seq{com, dispatcher, shell};
  TfEnterValue dialog;
  TfConfigHcu* window = nullptr;
  QStringList messages;
};

// Each editor sits in its own block, so it is destroyed before the image is compared.
TEST(ConfigHcu, OkWithoutEditsAndCancelAfterEditsLeaveEveryHubModelsImage) {
  for (int model : kHubModels) {
    TSession s = HubSessionFor(model);
    const auto before = HubEntries(s.Image);
    {
      HubEditor e(s);
      e.window->Button1Click();
    }
    EXPECT_EQ(HubEntries(s.Image), before) << "OK, model " << model;
    {
      HubEditor e(s);
      // Touches frequency, EOF, a frame row and the bitrate, each of which would write bytes if OK
      // were pressed instead of Cancel.
      e.Enter(e.window->StaticText9, "434.5");
      e.Enter(e.window->StaticText4, "20");
      e.Enter(e.window->FrameContents[2], "1,2,3");
      e.window->StaticTextPopUp2ItemClick(1);
      e.window->Button2Click();
    }
    EXPECT_EQ(HubEntries(s.Image), before) << "Cancel, model " << model;
  }
}

TEST(ConfigHcu, TxFrequencyIsStoredByModel) {
  struct Case {
    int model;
    int address;
    int stored;
  } cases[] = {{44, 85, 34714}, {10, 85, 69428}, {73, 83, 2843771}};
  for (const Case& c : cases) {
    TSession s = HubSessionFor(c.model);
    HubEditor e(s);
    e.Enter(e.window->StaticText9, "433.925");
    // Model 73 spells the unit "Mhz", the others "MHz".
    const QString unit = c.model == 73 ? " Mhz" : " MHz";
    EXPECT_EQ(e.window->StaticText9->text(), "433.9250" + unit);
    e.window->Button1Click();
    // The frequency is three bytes, highest first; on model 44, 34714 is the 00 87 9A from the
    // rules test.
    const int v = (s.Image.Hub(c.address) << 16) | (s.Image.Hub(c.address + 1) << 8) |
                  s.Image.Hub(c.address + 2);
    EXPECT_EQ(v, c.stored) << c.model;
  }
}

TEST(ConfigHcu, ForbiddenBandIsRefusedAndRefilled) {
  TSession s = HubSessionFor(44);
  const auto before = HubEntries(s.Image);
  HubEditor e(s);
  const QString shown = e.window->StaticText10->text();
  // 406.05 lies in the refused 406.0000 – 406.1000 band, so one error is shown and the field goes
  // back to the text it showed before.
  e.Enter(e.window->StaticText10, "406.05");
  ASSERT_EQ(e.messages.size(), 1);
  EXPECT_TRUE(e.messages[0].startsWith("Error: Frequencies in band 406.0000 - 406.1000"));
  EXPECT_EQ(e.window->StaticText10->text(), shown);  // 0.0125 MHz steps on model 44
  // OK afterwards must write nothing, because the refused value never reached the field.
  e.window->Button1Click();
  EXPECT_EQ(HubEntries(s.Image), before);
}

TEST(ConfigHcu, BitrateSetsDataEofOnModel44Only) {
  // Item 3 is 2400 on both models, but only model 44 also moves the data EOF, to 15 ms; model 10
  // keeps the EOF text it had.
  for (auto [model, eof] : {std::pair{44, QString("15 mS")}, std::pair{10, QString()}}) {
    TSession s = HubSessionFor(model);
    HubEditor e(s);
    const QString old = e.window->StaticText4->text();
    e.window->StaticTextPopUp2ItemClick(3);  // 2400
    EXPECT_EQ(e.window->StaticTextPopUp2->text(), "2400");
    EXPECT_EQ(e.window->StaticText4->text(), eof.isEmpty() ? old : eof) << model;
    e.window->Button1Click();
    // Byte 92 holds the bitrate item on both models; byte 94 holds the EOF in half milliseconds,
    // so 15 ms is 30.
    EXPECT_EQ(s.Image.Hub(92), 3);
    if (model == 44) {
      EXPECT_EQ(s.Image.Hub(94), 30);
    }
  }
}

TEST(ConfigHcu, TimingsAndBitsLandInTheirBytes) {
  TSession s = HubSessionFor(44);
  // The upper bits of byte 114 are preset so the check shows that OK sets bits 0 and 1 and keeps
  // the rest: 0xF0 becomes 0xF3.
  s.Image.SetHub(114, 0xF0);
  HubEditor e(s);
  e.Enter(e.window->StaticText4, "12.5");
  EXPECT_EQ(e.window->StaticText4->text(), "12.5 mS");
  e.Enter(e.window->StaticText6, "350");
  e.Enter(e.window->StaticText2, "25000");
  e.window->StaticTextPopUp10->setText("YES");               // bit 0 = 1
  e.window->StaticTextPopUp7->setText("Groups Compatible");  // bit 1 = 1
  e.window->Button1Click();
  // 12.5 ms is stored as 25 half milliseconds, 350 ms as 7 (350 / 50), and a 25000 Hz shift as 2
  // in model 44's 12500 Hz steps.
  EXPECT_EQ(s.Image.Hub(94), 25);
  EXPECT_EQ(s.Image.Hub(112), 7);
  EXPECT_EQ(s.Image.Hub(91), 2);
  EXPECT_EQ(s.Image.Hub(114), 0xF3);
}

TEST(ConfigHcu, FrameContentsAreParsedAndOverLongRowsRefused) {
  TSession s = HubSessionFor(44);
  const auto before = HubEntries(s.Image);
  {
    HubEditor e(s);
    TStaticTextPopUp* row = e.window->FrameContents[1];
    const QString old = row->text();
    // A non-hex item is refused with this error text, and the row keeps its old text.
    e.Enter(row, "1,zz");
    EXPECT_EQ(e.messages.value(0), "Error ! Entered data is not valid !");
    EXPECT_EQ(row->text(), old);
    // Sixteen items exceed the 15 a row holds, giving a second message with the row unchanged.
    e.Enter(row, "1,2,3,4,5,6,7,8,9,a,b,c,d,e,f,10");
    EXPECT_EQ(e.messages.size(), 2);
    EXPECT_EQ(row->text(), old);
    // Fourteen items are refused for this index row as well, giving a third message.
    e.Enter(e.window->FsIndexes[0], "1,2,3,4,5,6,7,8,9,a,b,c,d,e");
    EXPECT_EQ(e.messages.size(), 3);
    e.window->Button1Click();
  }
  EXPECT_EQ(HubEntries(s.Image), before);  // nothing refused was written

  HubEditor e(s);
  e.Enter(e.window->FrameContents[1], "1,a,ff");
  EXPECT_EQ(e.window->FrameContents[1]->text(), "01,0A,FF");
  EXPECT_EQ(e.window->FrameLength[1]->text(), "03");
  e.Enter(e.window->FrameContents[2], "1,,2");
  EXPECT_EQ(e.window->FrameContents[2]->text(), "01");
  EXPECT_EQ(e.window->FrameLength[2]->text(), "01");
  e.Enter(e.window->FsR[1], "a");
  e.window->Button1Click();
  // Row 1 starts at 64016 with length 3, then 01, 0A and FF; row 2 at 64032 has length 1, because
  // reading stopped at the empty item.
  EXPECT_EQ(s.Image.Hub(64016), 3);
  EXPECT_EQ(s.Image.Hub(64017), 0x01);
  EXPECT_EQ(s.Image.Hub(64018), 0x0A);
  EXPECT_EQ(s.Image.Hub(64019), 0xFF);
  EXPECT_EQ(s.Image.Hub(64032), 1);
  // FsR[1] set to "a" lands in the upper nibble of byte 64240.
  EXPECT_EQ(s.Image.Hub(64240) >> 4, 0xA);
}

TEST(ConfigHcu, FramingButtonOnlyOnItsTabAndUnbuiltOperationsDisabled) {
  TSession s = HubSessionFor(73);
  HubEditor e(s);
  EXPECT_EQ(e.window->PageControl1->currentIndex(), 0);
  // The window is never shown, so isVisibleTo tells whether the button would be visible inside it.
  EXPECT_FALSE(e.window->BIniFramming->isVisibleTo(e.window));
  e.window->PageControl1->setCurrentWidget(e.window->TabFramming);
  EXPECT_TRUE(e.window->BIniFramming->isVisibleTo(e.window));
  EXPECT_TRUE(e.window->Button6->isEnabled());
  EXPECT_FALSE(e.window->ButtonExport->isEnabled());
  EXPECT_FALSE(e.window->ButtonImport->isEnabled());
  EXPECT_FALSE(e.window->ButtonImportOptions->isEnabled());
  // The trailing "$" marks the 2400 item as routed to StaticTextPopUp2ItemClick rather than copied
  // straight into the field.
  EXPECT_EQ(e.window->StaticTextPopUp2->InitString().first(), "2400$");
}

// After three edits, ChangedSettings over the hub spans must name exactly those three, in table
// order, with the text the editor showed.
TEST(HubSettingsTable, NamesTheEditorsChangesOfEveryHubModel) {
  for (int model : kHubModels) {
    TSession s = HubSessionFor(model);
    const UnitImage before = s.Image;
    {
      HubEditor e(s);
      e.Enter(e.window->StaticText9, "433.925");
      e.Enter(e.window->FrameContents[1], "1,a,ff");
      e.Enter(e.window->StaticText6, "350");
      e.window->Button1Click();
    }
    const auto table = editors::HubSettings(model);
    const auto changes = ChangedSettings(table, before, s.Image, editors::HubConfigurationSpans());
    ASSERT_EQ(changes.size(), 3u) << model;
    EXPECT_EQ(changes[0].Label, "Basic / TX Frequency");
    EXPECT_EQ(changes[0].After, model == 73 ? "433.9250 Mhz" : "433.9250 MHz");
    EXPECT_EQ(changes[1].Label, "Security / Max RF Tx Time");
    EXPECT_EQ(changes[1].After, "350 mSec");
    EXPECT_EQ(changes[2].Label, "Framming / F01");
    EXPECT_EQ(changes[2].After, "03: 01,0A,FF");
    // Every setting shows what the editor shows.
    HubEditor e(s);
    EXPECT_EQ(FindSetting(table, "data_eof")->Show(s.Image),
              e.window->StaticText4->text().toStdString());
    EXPECT_EQ(FindSetting(table, "tx_power")->Show(s.Image),
              e.window->StaticTextPopUp6->text().toStdString());
    EXPECT_EQ(FindSetting(table, "data_bitrate")->Show(s.Image),
              e.window->StaticTextPopUp2->text().toStdString());
    EXPECT_EQ(FindSetting(table, "vswr_alarm")->Show(s.Image),
              e.window->StaticTextPopUp5->text().toStdString());
  }
}

}  // namespace
}  // namespace verdalo
