// The unit configuration editor on the simulator's units: OK after changing
// nothing and Cancel after edits leave the image as it was; edits land in
// the bytes and bits they belong to; the Basic page's entry rules.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

#include "QtApp.h"
#include "editors/uConfigSlu.h"
#include "editors/uEnterValue.h"
#include "formats/ProfileFiles.h"
#include "model/Descriptors.h"
#include "sim/Presets.h"

namespace verdalo {
namespace {

// The sixteen unit models that each whole-editor test runs over.
constexpr int kModels[] = {6, 20, 26, 27, 29, 33, 34, 48, 52, 53, 58, 63, 69, 70, 71, 72};

// The session a connection to the simulator's unit of that model leaves.
TSession SessionFor(int model) {
  TSession s;
  const sim::UnitSetup setup = sim::Preset(model);
  auto peek = [&](int a) {
    return static_cast<int>(setup.memory.Peek(static_cast<std::uint32_t>(a)));
  };
  // The config, monitor, program and over-pressure areas go through Set, while the overflow area
  // has its own setter and getter.
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a) s.Image.Set(a, peek(a));
  for (int a = UnitImage::kMonitorFirst; a <= UnitImage::kMonitorLast; ++a) s.Image.Set(a, peek(a));
  for (int a = UnitImage::kProgramFirst; a <= UnitImage::kProgramLast; ++a) s.Image.Set(a, peek(a));
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a)
    s.Image.SetOverflow(a, peek(a));
  for (int a = UnitImage::kOverPressureFirst; a <= UnitImage::kOverPressureLast; ++a)
    s.Image.Set(a, peek(a));
  // PathAfterOverflow is used for models below 63 and PathAfterStatus from 63 up; the station
  // address is fixed, so no test depends on it.
  BuildSlu(model < 63 ? PathAfterOverflow(model) : PathAfterStatus(model), s.Image, s.Slu);
  s.StationAddress = 0x0501;
  return s;
}

// Every entry of the field unit's areas, overflow included.
std::vector<int> Entries(const UnitImage& im) {
  std::vector<int> v;
  // The same five areas in the same order SessionFor fills, so an unchanged image compares equal.
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a) v.push_back(im.At(a));
  for (int a = UnitImage::kMonitorFirst; a <= UnitImage::kMonitorLast; ++a) v.push_back(im.At(a));
  for (int a = UnitImage::kProgramFirst; a <= UnitImage::kProgramLast; ++a) v.push_back(im.At(a));
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a)
    v.push_back(im.Overflow(a));
  for (int a = UnitImage::kOverPressureFirst; a <= UnitImage::kOverPressureLast; ++a)
    v.push_back(im.At(a));
  return v;
}

class Editor {
 public:
  // Both hooks are set before InitConfig, so anything reported while the page is filled is caught
  // too.
  explicit Editor(TSession& session, TfConfigSlu::Options options = {}) {
    window = new TfConfigSlu(session, dialog, std::move(options));
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->ShowMessage = [this](const QString& text) { messages << text; };
    // Records each question and runs the yes action only while answerYes is true, so a test can
    // take either answer.
    window->AskYesNo = [this](const QString& text, std::function<void()> yes) {
      messages << text;
      if (answerYes) yes();
    };
    window->InitConfig();
  }
  ~Editor() { delete window; }
  // Types into the open entry and presses OK.
  void Type(const QString& text) {
    dialog.findChild<QLineEdit*>("Edit1")->setText(text);
    dialog.findChild<QPushButton*>("Button1")->click();
  }
  // Button2 of the entry dialog is its Cancel.
  void Cancel() { dialog.findChild<QPushButton*>("Button2")->click(); }

  bool app = (TestApp(), true);  // before the first widget
  TfEnterValue dialog;
  TfConfigSlu* window = nullptr;
  QStringList messages;
  bool answerYes = true;
};

TEST(ConfigSlu, OkWithoutEditsLeavesEveryModelsImageAsItWas) {
  for (int model : kModels) {
    TSession s = SessionFor(model);
    const auto before = Entries(s.Image);
    Editor e(s);
    e.window->BtnOKClick();
    EXPECT_EQ(Entries(s.Image), before) << "model " << model;
  }
}

TEST(ConfigSlu, CancelAfterEditsLeavesTheImage) {
  for (int model : kModels) {
    TSession s = SessionFor(model);
    const auto before = Entries(s.Image);
    Editor e(s);
    // Each key gets a value other than its own: Yes and No swap and anything else becomes 7, so
    // every field differs before Cancel.
    for (const char* key : {"network_code", "tx_frequency", "divider.1", "overflow_max_flow.1",
                            "close_solenoids_no_comm", "on_time.1"}) {
      const QString now = e.window->TextOf(key);
      e.window->SetTextOf(key, now == "No" ? "Yes" : now == "Yes" ? "No" : "7");
    }
    e.window->Button2Click();
    EXPECT_EQ(Entries(s.Image), before) << "model " << model;
  }
}

TEST(ConfigSlu, EditsLandInTheirBits) {
  TSession s = SessionFor(70);
  s.Image.Set(605, 0x10);  // 3 wires, common -
  s.Image.Set(639, 0x00);
  Editor e(s);
  ASSERT_TRUE(e.window->rgTipoComun->isVisibleTo(e.window));
  EXPECT_TRUE(e.window->rbCommonMinus->isChecked());
  // Two wires: "Type common" goes and OK clears bit 4.
  e.window->StaticTextPopUp3->OnItemClick(e.window->StaticTextPopUp3, "2 wires", 1);
  EXPECT_FALSE(e.window->rgTipoComun->isVisibleTo(e.window));
  e.window->SetTextOf("overflow_meter.3", "2");
  e.window->SetTextOf("overflow_meter.4", "5");
  e.window->BtnOKClick();
  // With bit 4 cleared, byte 605 reads 0x01; byte 639 packs two meters, overflow_meter.4 in the
  // high nibble and .3 in the low one, so 5 and 2 give 0x52.
  EXPECT_EQ(s.Image.At(605), 0x01);
  EXPECT_EQ(s.Image.At(639), 0x52);
}

TEST(ConfigSlu, NoCommCheckBoxesExcludeEachOther) {
  TSession s = SessionFor(70);
  s.Image.Set(605, 0x20);  // close solenoids (bit 1 clear) and active programs
  Editor e(s);
  // Filling the page already applies the rule: the later box wins.
  EXPECT_FALSE(e.window->chkNoCommSolClose->isChecked());
  EXPECT_TRUE(e.window->chkNoCommProgActive->isChecked());
  // Checking either box unchecks the other.
  e.window->chkNoCommSolClose->setChecked(true);
  EXPECT_FALSE(e.window->chkNoCommProgActive->isChecked());
  e.window->chkNoCommProgActive->setChecked(true);
  EXPECT_FALSE(e.window->chkNoCommSolClose->isChecked());
  // Unchanged from what was shown: OK keeps the byte.
  e.window->BtnOKClick();
  EXPECT_EQ(s.Image.At(605), 0x20);
}

TEST(ConfigSlu, CapacitorAndSuppliesOnlyForModel72AboveFirmware15) {
  struct Case {
    int model;
    int version;
    bool shown;
  };
  // Firmware byte 1301 at 0x16 shows the capacitor and supply fields on model 72, 0x15 hides them,
  // and model 70 never shows them; the general valve depends on the model alone.
  for (const Case c : {Case{72, 0x16, true}, Case{72, 0x15, false}, Case{70, 0x20, false}}) {
    TSession s = SessionFor(c.model);
    s.Image.Set(1301, c.version);
    Editor e(s);
    EXPECT_EQ(!e.window->stVcargaCon->isHidden(), c.shown) << c.model;
    EXPECT_EQ(!e.window->stSupplyVoltage[0]->isHidden(), c.shown) << c.model;
    EXPECT_EQ(!e.window->stGeneralValve->isHidden(), c.model == 72);
  }
}

TEST(ConfigSlu, OverflowMeterWithoutDigitalInputsKeepsItsByte) {
  TSession s = SessionFor(70);
  // With no digital inputs the overflow meter field is empty, and OK must keep byte 638 while
  // still writing the network code to byte 595.
  s.Slu.DigitalInputs = 0;
  s.Image.Set(638, 0x21);
  Editor e(s);
  EXPECT_EQ(e.window->TextOf("overflow_meter.1"), "");
  e.window->SetTextOf("network_code", "3");
  e.window->BtnOKClick();
  EXPECT_EQ(s.Image.At(638), 0x21);
  EXPECT_EQ(s.Image.At(595), 3);
}

TEST(ConfigSlu, AddressEntryRanges) {
  TSession s = SessionFor(20);
  Editor e(s);
  // 128 is refused by the base address field, so the dialog stays open and is cancelled by hand;
  // the same 128 is accepted by StaticText1 and lands in byte 593.
  e.window->StaticText7->OnClick();
  e.Type("128");  // refused for the base address
  EXPECT_TRUE(e.dialog.IsRunning());
  e.Cancel();
  e.window->StaticText1->OnClick();
  e.Type("128");
  EXPECT_FALSE(e.dialog.IsRunning());
  EXPECT_EQ(e.window->StaticText1->text(), "128");
  e.window->BtnOKClick();
  EXPECT_EQ(s.Image.At(593), 128);
}

TEST(ConfigSlu, FrequencyEntry) {
  TSession s = SessionFor(52);
  s.Slu.ChannelStep = 0.0125;
  s.Slu.TxLow = 4300000;
  s.Slu.TxHigh = 4400000;
  s.Image.Set(595, 0x2B);
  s.Image.Set(596, 0x51);
  s.Image.Set(597, 0x48);  // 2838856
  {
    Editor e(s);
    // 2838856 is 433.175 × 6553.6 (2838855.68) rounded, shown with four decimals and model 52's
    // "Mhz".
    EXPECT_EQ(e.window->StaticText9->text(), "433.1750 Mhz");
    // Outside the unit's band: refused unless settings line 25 is "N".
    e.window->StaticText9->OnClick();
    e.Type("150.0000");
    EXPECT_TRUE(e.dialog.IsRunning());
    e.Cancel();
    e.window->StaticText9->OnClick();
    e.Type("433.2000");
    EXPECT_EQ(e.window->StaticText9->text(), "433.2000 Mhz");
    e.window->BtnOKClick();
    EXPECT_EQ(s.Image.At(595) * 65536 + s.Image.At(596) * 256 + s.Image.At(597),
              *FrequencyRaw(52, "433.2000"));  // 2839019.52 rounded
  }
  TfConfigSlu::Options free;
  free.FreeFrequencyEntry = true;
  s.Slu.ChannelStep = 0;  // only the range is checked
  Editor e(s, free);
  // The text taken from the image, which each refused band entry must restore.
  const QString stored = e.window->StaticText9->text();
  e.window->StaticText9->OnClick();
  e.Type("150.0000");
  EXPECT_EQ(e.window->StaticText9->text(), "150.0000 Mhz");
  // The 406 MHz band is refused and the field goes back to the image.
  for (const char* bad : {"406.0500", "405.9999", "406.1001"}) {
    e.window->StaticText9->OnClick();
    e.Type(bad);
    // Each refusal shows exactly one message; the list is cleared before the next try.
    EXPECT_EQ(e.messages.size(), 1) << bad;
    EXPECT_EQ(e.messages.value(0), kForbiddenBandText);
    EXPECT_EQ(e.window->StaticText9->text(), stored);
    e.messages.clear();
  }
  // 405.9999 and 406.1001 were refused while these pass, so the refused band reaches a little past
  // both 406.0000 and 406.1000.
  for (const char* fine : {"405.9990", "406.1010"}) {
    e.window->StaticText9->OnClick();
    e.Type(fine);
    EXPECT_TRUE(e.messages.isEmpty()) << fine;
  }
}

TEST(ConfigSlu, CalAsksFirstWhenConfirmationsAreOn) {
  TSession s = SessionFor(20);
  const auto before = Entries(s.Image);
  int calibrations = 0;
  TfConfigSlu::Options o;
  o.Confirmations = true;
  o.OnCalibrate = [&] { ++calibrations; };
  Editor e(s, o);
  e.window->SetTextOf("network_code", "9");
  // A No answer must skip the calibration, though the question is still recorded as the only
  // message.
  e.answerYes = false;
  e.window->Button4Click();
  EXPECT_EQ(calibrations, 0);
  ASSERT_EQ(e.messages.size(), 1);
  EXPECT_TRUE(e.messages[0].startsWith("Are you sure you want to Calibrate Analog Inputs?\r"));
  e.answerYes = true;
  // A Yes answer runs OnCalibrate once.
  e.window->Button4Click();
  EXPECT_EQ(calibrations, 1);
  EXPECT_EQ(Entries(s.Image), before);  // closed without writing
}

TEST(ConfigSlu, FirmwareUpgradeChecksTheFileFirst) {
  TSession s = SessionFor(70);
  // Firmware byte 0x16 is what the request later reports as old version "1.6".
  s.Image.Set(1301, 0x16);
  const std::string dir = ::testing::TempDir();
  const std::string good = dir + "/fw_good.txt", bad = dir + "/fw_bad.txt";
  {
    std::FILE* f = std::fopen(good.c_str(), "wb");
    const std::string body = "S00600004844521B\r\nS9030000FC\r\n";
    std::fputs(body.c_str(), f);
    // The good file ends with the checksum line ChecksumLine computes over its two lines; the bad
    // file ends with "0000" instead.
    std::fputs((ChecksumLine({"S00600004844521B", "S9030000FC"}) + "\r\n").c_str(), f);
    std::fclose(f);
    f = std::fopen(bad.c_str(), "wb");
    std::fputs((body + "0000\r\n").c_str(), f);
    std::fclose(f);
  }
  std::vector<editors::FirmwareRequest> started;
  TfConfigSlu::Options o;
  o.OnFirmwareUpgrade = [&](const editors::FirmwareRequest& r) {
    started.push_back(r);
    return true;
  };
  Editor e(s, o);
  // An empty path and the bad file each give one message and start nothing; only the good file
  // reaches OnFirmwareUpgrade.
  e.window->FirmwareFileChosen({});
  e.window->FirmwareFileChosen(QString::fromStdString(bad));
  ASSERT_EQ(e.messages.size(), 2);
  EXPECT_EQ(e.messages[0], editors::kNoFileSelected);
  EXPECT_EQ(e.messages[1], QString(editors::kWrongCrcInFile) + QString::fromStdString(bad));
  EXPECT_TRUE(started.empty());
  e.window->FirmwareFileChosen(QString::fromStdString(good));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].UnitKind, "SLU");
  EXPECT_EQ(started[0].OldVersion.substr(0, 3), "1.6");
  EXPECT_FALSE(s.Image.SluPresent());  // the unit must be read again
}

}  // namespace
}  // namespace verdalo
