/*
 * Hub configuration window with five tabs of click-to-edit fields. The fields show hub bytes of
 * the session image, and edits go through the shared value-entry window. OK writes back only the
 * fields whose text differs from the baseline remembered after loading, then closes. The window is
 * built first; InitConfig then fills the model-dependent bitrate list, populates the fields when a
 * hub image is present and records every baseline. The Framming tab's R button runs a reload step
 * list, and its step 1222 repopulates the framing rows. The firmware button checks a chosen file,
 * closes the window and hands the path on.
 */
#include "editors/uConfigHcu.h"

#include <QCloseEvent>
#include <QFileDialog>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>

#include "editors/ConfigHcuRules.h"
#include "editors/ConfigSluRules.h"
#include "editors/EntryRules.h"
#include "editors/uEnterValue.h"
#include "model/SluSettings.h"

namespace verdalo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

QLabel* Caption(QWidget* parent, const QString& text, const QRect& geometry) {
  auto* l = new QLabel(text, parent);
  l->setGeometry(geometry);
  return l;
}

// The number at the start of a field's text ("120 mSec").
int LeadingInt(const QString& text) {
  // Only the first space-separated token is parsed, so "120 mSec" gives 120. Empty or non-numeric
  // text gives 0.
  bool ok = false;
  const int v = text.trimmed().section(' ', 0, 0).toInt(&ok);
  return ok ? v : 0;
}

// A negative value marks a byte the image does not know; the callers test for it.
int HubByte(const UnitImage& image, int address) { return image.Hub(address); }

// Big-endian 24-bit read: bytes 0x12, 0x34, 0x56 give 0x123456.
std::uint32_t Read24(const UnitImage& image, int address) {
  std::uint32_t v = 0;
  for (int i = 0; i < 3; ++i)
    v = (v << 8) | static_cast<std::uint32_t>(image.Hub(address + i) & 0xFF);
  return v;
}

// True only when every one of the count bytes starting at first is non-negative; a count of 0
// gives true.
bool Known(const UnitImage& image, int first, int count) {
  for (int i = 0; i < count; ++i)
    if (image.Hub(first + i) < 0) return false;
  return true;
}

// Items are in the order of their stored byte values, so OK writes the item index directly to byte
// 93 (formats) and byte 96 (powers).
const QStringList kFormats = {"8 N 1", "8 E 1", "8 O 1", "8 M 1", "8 S 1",
                              "8 N 2", "7 E 1", "7 O 1", "7 M 1", "7 S 1",
                              "7 N 2", "7 E 2", "7 O 2", "7 M 2", "7 S 2"};
const QStringList kPowers = {"100 mW", "500 mW", "1 W", "2 W", "3 W", "4 W", "5 W"};

// Item index used for a byte the image does not hold, leaving the list blank.
constexpr int kBlankIndex = -1;

}  // namespace

TfConfigHcu::TfConfigHcu(TSession& session, TfEnterValue& enterValue, TSecuencia& seq,
                         Options options, QWidget* parent)
    : QWidget(parent),
      FSession(session),
      FEnterValue(enterValue),
      FOptions(std::move(options)),
      FRun(seq, "fConfigHcu") {
  setObjectName("fConfigHcu");
  setWindowTitle("UNIT CONFIGURATION");
  setFixedSize(405, 330);
  setAttribute(Qt::WA_DeleteOnClose);
  // Field gives this one menu to every field it creates.
  FPopupMenu = new QMenu(this);
  FPopupMenu->setObjectName("PopupMenu1");
  // A non-blocking warning box, so entry callbacks and FirmwareFileChosen can report without a
  // nested event loop.
  ShowMessage = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
  // Runs on step 1222 of the R button's list. It refills the framing fields from the reloaded
  // image and re-enables the controls that BIniFrammingClick disabled.
  FRun.OnPollingReloaded = [this] {
    PopulateFramming();
    FrammingBusy(false);
  };
  // Only the widgets are built here; the fields stay empty until InitConfig.
  FormCreate();
}

TfConfigHcu::~TfConfigHcu() = default;

// Read on every use, so the model follows whatever the image holds at that moment.
int TfConfigHcu::Model() const { return FSession.Image.Hub(editors::kHubModelAddress); }

// Every field opens the shared popup menu; a tooltip is set only when a hint is given.
TStaticTextPopUp* TfConfigHcu::Field(QWidget* parent, const char* name, const QRect& geometry,
                                     const QString& hint) {
  auto* f = new TStaticTextPopUp(parent);
  f->setObjectName(name);
  f->setGeometry(geometry);
  f->SetPopupMenu(FPopupMenu);
  if (!hint.isEmpty()) f->setToolTip(hint);
  return f;
}

TStaticTextPopUp* TfConfigHcu::List(QWidget* parent, const char* name, const QRect& geometry,
                                    const QStringList& items) {
  TStaticTextPopUp* f = Field(parent, name, geometry);
  f->SetInitString(items);
  return f;
}

void TfConfigHcu::FormCreate() {
  PageControl1 = new QTabWidget(this);
  PageControl1->setObjectName("PageControl1");
  PageControl1->setGeometry(4, 4, 397, 286);
  // Five tabs side by side in the window's width.
  PageControl1->setStyleSheet("QTabBar::tab { padding: 3px 5px; }");
  // Each page is a bare widget, owned by the tab widget once addTab is called.
  auto page = [this](const char* name, const QString& title) {
    auto* w = new QWidget;
    w->setObjectName(name);
    PageControl1->addTab(w, title);
    return w;
  };
  TabBasic = page("TabSheet1", "Basic");
  TabAdvanced = page("TabSheet2", "Advanced");
  TabSecurity = page("TabSheet3", "Security");
  TabFramming = page("TabSheet4", "Framming");
  TabSpecial = page("TabSheet5", "Special Operations");
  BuildBasic();
  BuildAdvanced();
  BuildSecurity();
  BuildFramming();
  BuildSpecial();

  Button1 = new QPushButton("OK", this);
  Button1->setObjectName("Button1");
  Button1->setToolTip("Accept these changes");
  Button1->setGeometry(230, 296, 80, 26);
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  Button2->setToolTip("Cancel these changes");
  Button2->setGeometry(318, 296, 80, 26);
  BIniFramming = new QPushButton("R", this);
  BIniFramming->setObjectName("BIniFramming");
  BIniFramming->setToolTip("Framming Default  ");
  BIniFramming->setGeometry(8, 296, 26, 26);
  // Hidden at first; the currentChanged handler below shows it only while the Framming tab is
  // current.
  BIniFramming->hide();
  connect(Button1, &QPushButton::clicked, this, &TfConfigHcu::Button1Click);
  connect(Button2, &QPushButton::clicked, this, &TfConfigHcu::Button2Click);
  connect(BIniFramming, &QPushButton::clicked, this, &TfConfigHcu::BIniFrammingClick);
  // PageControl1Change: the "R" button belongs to the "Framming" tab.
  connect(PageControl1, &QTabWidget::currentChanged, this,
          [this](int) { BIniFramming->setVisible(PageControl1->currentWidget() == TabFramming); });

  JvOpenDialog1 = new QFileDialog(this, "Open");
  JvOpenDialog1->setObjectName("JvOpenDialog1");
  JvOpenDialog1->setFileMode(QFileDialog::ExistingFile);
  connect(JvOpenDialog1, &QFileDialog::fileSelected, this, &TfConfigHcu::FirmwareFileChosen);
  // Cancelling the dialog passes an empty path, which FirmwareFileChosen reports as no file
  // selected.
  connect(JvOpenDialog1, &QFileDialog::rejected, this, [this] { FirmwareFileChosen({}); });

  PageControl1->setCurrentIndex(0);
}

void TfConfigHcu::BuildBasic() {
  QWidget* p = TabBasic;
  const int lx = 8, fx = 214, fw = 112;
  int y = 10;
  // Each call returns the next row's top and moves down 26 px, giving 10, 36, 62 and so on.
  auto row = [&y] {
    const int t = y;
    y += 26;
    return t;
  };
  int t = row();
  Caption(p, "Address - Extended Address : ", {lx, t + 2, 204, 17});
  StaticText7 = Field(p, "StaticText7", {fx, t, 52, 20}, "Base Address");
  StaticText1 = Field(p, "StaticText1", {fx + 58, t, 54, 20}, "Extended Address");
  StaticText7->OnClick = [this] {
    // The address takes 1..127 in steps of 1; OK writes it to byte 80.
    EnterInt(StaticText7, "Address Value", "Enter new value for Address :", "(decimal)",
             "Allowed range : from 1 to 127", 1, 127, 1, "");
  };
  StaticText1->OnClick = [this] {
    // The extended address takes 32..255; OK writes it to byte 81.
    EnterInt(StaticText1, "Address Value", "Enter new value for Extended Address :", "(decimal)",
             "Allowed range : from 32 to 255", 32, 255, 1, "");
  };
  t = row();
  Caption(p, "Network Code : ", {lx, t + 2, 204, 17});
  QStringList codes;
  // Items 8, 16 and 24 carry a leading "|". The item index still equals the code, 0..31, and OK
  // writes it to byte 102.
  for (int i = 0; i < 32; ++i) codes << (i > 0 && i % 8 == 0 ? "|" : "") + QString::number(i);
  StaticTextPopUp1 = List(p, "StaticTextPopUp1", {fx, t, fw, 20}, codes);
  t = row();
  Caption(p, "TX Frequency :", {lx, t + 2, 204, 17});
  StaticText9 = Field(p, "StaticText9", {fx, t, fw + 20, 20}, "Transmission Frequency");
  StaticText9->OnClick = [this] { EnterFrequency(true); };
  t = row();
  Caption(p, "RX Frequency :", {lx, t + 2, 204, 17});
  StaticText10 = Field(p, "StaticText10", {fx, t, fw + 20, 20}, "Reception frequency");
  StaticText10->OnClick = [this] { EnterFrequency(false); };
  t = row();
  Caption(p, "Data Bitrate : ", {lx, t + 2, 204, 17});
  // Empty here; InitConfig fills the bitrate items once the model byte can be read.
  StaticTextPopUp2 = List(p, "StaticTextPopUp2", {fx, t, fw, 20}, {});
  // Choosing a bitrate can also change the EOF field (see StaticTextPopUp2ItemClick).
  StaticTextPopUp2->OnItemClick = [this](TStaticTextPopUp*, const QString&, int index) {
    StaticTextPopUp2ItemClick(index);
  };
  t = row();
  Caption(p, "Data Format : ", {lx, t + 2, 204, 17});
  StaticTextPopUp3 = List(p, "StaticTextPopUp3", {fx, t, fw, 20}, kFormats);
  t = row();
  Caption(p, "Tx Power : ", {lx, t + 2, 204, 17});
  StaticTextPopUp6 = List(p, "StaticTextPopUp6", {fx, t, fw, 20}, kPowers);
}

void TfConfigHcu::BuildAdvanced() {
  QWidget* p = TabAdvanced;
  const int lx = 8, fx = 214, fw = 112;
  int y = 10;
  auto row = [&y] {
    const int t = y;
    y += 26;
    return t;
  };
  int t = row();
  Caption(p, "Data EOF : ", {lx, t + 2, 204, 17});
  StaticText4 = Field(p, "StaticText4", {fx, t, fw, 20});
  StaticText4->OnClick = [this] { EnterEof(); };
  t = row();
  Caption(p, "VSWR Alarm Enable : ", {lx, t + 2, 204, 17});
  // Index 0 (YES) stands for bit 1 of byte 84 being set; the bit is inverted both when loading and
  // when saving.
  StaticTextPopUp5 = List(p, "StaticTextPopUp5", {fx, t, fw, 20}, {"YES", "NO"});
  t = row();
  Caption(p, "Shift Transmitter : ", {lx, t + 2, 204, 17});
  StaticText2 = Field(p, "StaticText2", {fx, t, fw, 20});
  StaticText2->OnClick = [this] {
    // The shift takes 0 to 3187500 Hz in 12500 Hz steps; OK converts the number to a byte with
    // HubShiftByte.
    EnterInt(StaticText2, "Shift Transmitter Value",
             "Enter new value for Shift Transmitter :", "  (Hz)", "from 0 to 3187500 (step 12500)",
             0, 3187500, 12500, " Hz");
  };
  t = row();
  Caption(p, "Modulation Type : ", {lx, t + 2, 204, 17});
  StaticTextPopUp4 = List(p, "StaticTextPopUp4", {fx, t, fw, 20}, {"Type A", "Type B"});
  t = row();
  Caption(p, "Registers Structure : ", {lx, t + 2, 204, 17});
  // The index is bit 1 of byte 114, with no inversion.
  StaticTextPopUp7 =
      List(p, "StaticTextPopUp7", {fx, t, fw + 20, 20}, {"Standard", "Groups Compatible"});
}

void TfConfigHcu::BuildSecurity() {
  QWidget* p = TabSecurity;
  const int lx = 8, fx = 234, fw = 112;
  int y = 10;
  auto row = [&y] {
    const int t = y;
    y += 26;
    return t;
  };
  int t = row();
  Caption(p, "Solenoid Status Sustain Cycles : ", {lx, t + 2, 224, 17});
  StaticText5 = Field(p, "StaticText5", {fx, t, fw, 20});
  // The range is 0..255, and the value is stored in byte 108 as typed.
  StaticText5->OnClick = [this] {
    EnterInt(StaticText5, "Solenoid Status Sustain Cycles Value",
             "Enter new value for Solenoid Status Sustain Cycles :", "(cycles)",
             "Allowed range : from 0 to 255", 0, 255, 1, " Cycles");
  };
  t = row();
  Caption(p, "No Comm Solenoid/Cycle Close : ", {lx, t + 2, 224, 17});
  StaticText47 = Field(p, "StaticText47", {fx, t, fw, 20});
  StaticText47->OnClick = [this] {
    EnterInt(StaticText47, "No Comm Solenoid/Cycle Close Value",
             "Enter value for No Comm Solenoid/Cycle Close :", "(solenoids)",
             "Allowed range : from 0 to 255", 0, 255, 1, " Solenoids");
  };
  t = row();
  Caption(p, "No Comm Detect Time : ", {lx, t + 2, 224, 17});
  StaticText3 = Field(p, "StaticText3", {fx, t, fw, 20});
  StaticText3->OnClick = [this] {
    EnterInt(StaticText3, "No Comm Detect Time Value",
             "Enter new value for No Comm Detect Time :", "(minutes)",
             "Allowed range : from 0 to 255", 0, 255, 1, " Min");
  };
  t = row();
  Caption(p, "Max RF Tx Time : ", {lx, t + 2, 224, 17});
  StaticText6 = Field(p, "StaticText6", {fx, t, fw, 20});
  // Milliseconds in 50 ms steps. OK stores the value divided by 50 in byte 112, so 300 becomes 6.
  StaticText6->OnClick = [this] {
    EnterInt(StaticText6, "Max RF Tx Time Value",
             "Enter new value for Max RF Tx Time :", "(milliSeconds)",
             "from 300 to 2000 (step 50 mSec)", 300, 2000, 50, " mSec");
  };
  t = row();
  Caption(p, "Ana In 8 to 16 Bits Convert : ", {lx, t + 2, 224, 17});
  // Bit 0 of byte 114, inverted like the VSWR bit, so YES (index 0) stands for a set bit.
  StaticTextPopUp10 = List(p, "StaticTextPopUp10", {fx, t, fw, 20}, {"YES", "NO"});
  t = row();
  Caption(p, "Max No RF Tx Time : ", {lx, t + 2, 224, 17});
  StaticText8 = Field(p, "StaticText8", {fx, t, fw, 20});
  // 0..12750 ms in 50 ms steps, stored divided by 50 in byte 113: 12750 becomes 255.
  StaticText8->OnClick = [this] {
    EnterInt(StaticText8, "Max No RF Tx Time Value",
             "Enter new value for Max No RF Tx Time :", "(milliSeconds)",
             "from 0 to 12750 (step 50 mSec)", 0, 12750, 50, " mSec");
  };
}

void TfConfigHcu::BuildFramming() {
  PanelFramming = new QWidget(TabFramming);
  PanelFramming->setObjectName("PanelFramming");
  PanelFramming->setGeometry(0, 0, 393, 258);
  QWidget* p = PanelFramming;
  // A 7-point font and 14 px rows let all kFrameRows rows and the two FS rows fit on the tab.
  QFont small = p->font();
  small.setPointSize(7);
  p->setFont(small);
  const int rowH = 14;
  const int ix = 2, cx = 40, cw = 292, lx = 338, lw = 26;
  Caption(p, "Index", {ix, 0, 36, 13});
  Caption(p, "Frame contents", {cx, 0, 120, 13});
  Caption(p, "Length", {lx - 4, 0, 40, 13});
  static const char* const contentNames[14] = {
      "StaticText45", "StaticText11", "StaticText12", "StaticText13", "StaticText14",
      "StaticText15", "StaticText16", "StaticText17", "StaticText18", "StaticText19",
      "StaticText20", "StaticText21", "StaticText22", "StaticText23"};
  static const char* const lengthNames[14] = {
      "StaticText46", "StaticText25", "StaticText26", "StaticText27", "StaticText28",
      "StaticText29", "StaticText30", "StaticText31", "StaticText32", "StaticText33",
      "StaticText34", "StaticText35", "StaticText36", "StaticText37"};
  for (int r = 0; r < editors::kFrameRows; ++r) {
    // Rows start below the 13 px header, so row 2's top is 41.
    const int t = 13 + r * rowH;
    // The row caption uses two upper-case hex digits: row 10 reads "F0A- ".
    Caption(p, QString("F%1- ").arg(r, 2, 16, QChar('0')).toUpper(), {ix, t + 1, 36, 13});
    FrameContents[r] = Field(p, contentNames[r], {cx, t, cw, 13});
    FrameContents[r]->setProperty("tag", 1000 + r);
    FrameLength[r] = Field(p, lengthNames[r], {lx, t, lw, 13});
    FrameLength[r]->setProperty("tag", 1100 + r);
    TStaticTextPopUp* contents = FrameContents[r];
    TStaticTextPopUp* length = FrameLength[r];
    // The contents take up to kFrameRowBytes hex items in 0..50 characters. A valid entry also
    // rewrites the row's length field.
    contents->OnClick = [this, contents, length] {
      EnterHexList(contents, length, "Frame Contents", "Enter value for Frame Contents :", 0, 50,
                   editors::kFrameRowBytes);
    };
    length->OnClick = [] {};  // the length follows the contents
  }
  const int ht = 13 + editors::kFrameRows * rowH;
  Caption(p, "Reg", {ix, ht, 36, 13});
  Caption(p, "R S", {cx, ht, 30, 13});
  Caption(p, "Frame indexes", {cx + 34, ht, 120, 13});
  Caption(p, "Extra", {lx - 2, ht, 40, 13});
  // FS1 then FS0.
  static const char* const rNames[2] = {"StaticText24", "StaticText38"};
  static const char* const sNames[2] = {"StaticText39", "StaticText42"};
  static const char* const indexNames[2] = {"StaticText40", "StaticText43"};
  static const char* const extraNames[2] = {"StaticText41", "StaticText44"};
  // i = 0 is FS1 and i = 1 is FS0; PopulateFramming and OK map them the same way through
  // FrameSelectAddress(i == 0 ? 1 : 0).
  for (int i = 0; i < 2; ++i) {
    const int t = ht + 13 + i * rowH;
    Caption(p, i == 0 ? "FS1- " : "FS0- ", {ix, t + 1, 36, 13});
    FsR[i] = Field(p, rNames[i], {cx, t, 14, 13});
    FsR[i]->setProperty("tag", 1214 + i);
    FsS[i] = Field(p, sNames[i], {cx + 16, t, 14, 13});
    FsS[i]->setProperty("tag", 1314 + i);
    FsIndexes[i] = Field(p, indexNames[i], {cx + 34, t, cw - 34, 13});
    FsIndexes[i]->setProperty("tag", 1014 + i);
    FsExtra[i] = Field(p, extraNames[i], {lx, t, lw, 13});
    FsExtra[i]->setProperty("tag", 1114 + i);
    TStaticTextPopUp* r = FsR[i];
    TStaticTextPopUp* s = FsS[i];
    // R and S are single hex digits, which OK combines into one byte.
    r->OnClick = [this, r] { EnterRs(r); };
    s->OnClick = [this, s] { EnterRs(s); };
    TStaticTextPopUp* indexes = FsIndexes[i];
    indexes->OnClick = [this, indexes] {
      EnterHexList(indexes, nullptr, "Frame Indexes", "Enter value for Frame Indexes :", 0, 50,
                   editors::kFrameIndexBytes);
    };
    TStaticTextPopUp* extra = FsExtra[i];
    const QString caption = i == 0 ? "Extra FS1 (P15H)" : "Extra FS0 (P16H)";
    // The extra field takes one hex item of one or two characters.
    extra->OnClick = [this, extra, caption] {
      EnterHexList(extra, nullptr, caption, "Enter value for " + caption + " :", 1, 2, 1);
    };
  }
}

void TfConfigHcu::BuildSpecial() {
  QWidget* p = TabSpecial;
  auto button = [p](const char* name, const QString& text, int top) {
    auto* b = new QPushButton(text, p);
    b->setObjectName(name);
    b->setGeometry(100, top, 190, 28);
    return b;
  };
  Button6 = button("Button6", "Firmware Upgrade", 20);
  connect(Button6, &QPushButton::clicked, this, &TfConfigHcu::Button6Click);
  // These three have no action yet; they stay disabled rather than doing
  // nothing when pressed.
  ButtonExport = button("Button3", "Export General Tables", 60);
  ButtonImport = button("Button4", "Import General Tables", 100);
  ButtonImportOptions = button("Button5", "Import Options File", 140);
  for (QPushButton* b : {ButtonExport, ButtonImport, ButtonImportOptions}) b->setEnabled(false);
}

// This must run after construction and before the user edits. The bitrate items depend on the
// model byte, and the baselines recorded here decide what OK writes.
void TfConfigHcu::InitConfig() {
  const int model = Model();
  QStringList rates;
  // Each bitrate item gets a "$" suffix before it goes to the popup.
  for (const std::string& r : editors::HubBitrateItems(model)) rates << Q(r) + "$";
  StaticTextPopUp2->SetInitString(rates);
  // Without a hub image the fields stay empty, and those empty texts still become the baselines.
  if (FSession.Image.HubPresent()) Populate();
  // Baselines are taken after Populate, so loaded values do not count as changes.
  for (TStaticTextPopUp* f : findChildren<TStaticTextPopUp*>()) Remember(f);
}

void TfConfigHcu::Remember(TStaticTextPopUp* field) { FBaseline[field] = field->text(); }

// A field with no baseline counts as changed, so OK writes it.
bool TfConfigHcu::Changed(const TStaticTextPopUp* field) const {
  auto it = FBaseline.find(field);
  return it == FBaseline.end() || it->second != field->text();
}

void TfConfigHcu::Populate() {
  const UnitImage& im = FSession.Image;
  const int model = Model();
  // An unknown byte blanks the field. Otherwise the field shows value times factor plus the
  // suffix: byte 6 with factor 50 shows "300 mSec".
  auto number = [&im](TStaticTextPopUp* f, int address, int factor, const QString& suffix) {
    const int v = HubByte(im, address);
    f->setText(v < 0 ? QString() : QString::number(v * factor) + suffix);
  };
  // A negative value selects kBlankIndex; any other value is used directly as the item index.
  auto item = [&im](TStaticTextPopUp* f, int value) {
    f->SetItemIndex(value < 0 ? kBlankIndex : value);
    (void)im;
  };
  number(StaticText7, 80, 1, "");
  number(StaticText1, 81, 1, "");
  const int b84 = HubByte(im, 84), b114 = HubByte(im, 114);
  // VSWR is bit 1 of byte 84, inverted: 0x02 gives index 0 (YES) and 0x00 gives index 1 (NO).
  item(StaticTextPopUp5, b84 < 0 ? -1 : 1 - ((b84 >> 1) & 1));
  const int tx = editors::HubFrequencyAddress(model, true);
  const int rx = editors::HubFrequencyAddress(model, false);
  // A frequency is shown only when all three of its bytes are known; otherwise the field keeps its
  // current text.
  if (Known(im, tx, 3)) StaticText9->setText(Q(editors::HubFrequencyText(model, Read24(im, tx))));
  if (Known(im, rx, 3)) StaticText10->setText(Q(editors::HubFrequencyText(model, Read24(im, rx))));
  if (HubByte(im, 91) >= 0)
    StaticText2->setText(QString::number(editors::HubShiftHz(model, HubByte(im, 91))) + " Hz");
  const int b92 = HubByte(im, 92);
  // The bitrate byte is mapped to an item index through the model's table, not used directly as
  // the index.
  item(StaticTextPopUp2, b92 < 0 ? -1 : editors::HubBitrateItem(model, b92));
  item(StaticTextPopUp3, HubByte(im, 93));
  if (HubByte(im, 94) >= 0) StaticText4->setText(Q(editors::HubEofText(HubByte(im, 94))));
  item(StaticTextPopUp4, HubByte(im, 95));
  item(StaticTextPopUp6, HubByte(im, 96));
  item(StaticTextPopUp1, HubByte(im, 102));
  number(StaticText47, 106, 1, " Solenoids");
  number(StaticText3, 107, 1, " Min");
  number(StaticText5, 108, 1, " Cycles");
  number(StaticText6, 112, 50, " mSec");
  number(StaticText8, 113, 50, " mSec");
  // Byte 114 holds two settings: bit 0, inverted, for the 8-to-16 conversion, and bit 1 as the
  // structure index.
  item(StaticTextPopUp10, b114 < 0 ? -1 : 1 - (b114 & 1));
  item(StaticTextPopUp7, b114 < 0 ? -1 : (b114 >> 1) & 1);
  PopulateFramming();
}

void TfConfigHcu::PopulateFramming() {
  const UnitImage& im = FSession.Image;
  for (int r = 0; r < editors::kFrameRows; ++r) {
    const int a = editors::FrameRowAddress(r);
    // The length byte is shown as read. Only the number of content bytes listed is clamped to
    // 0..kFrameRowBytes, so a negative or oversized length cannot list past the row.
    const int length = im.Hub(a);
    FrameLength[r]->setText(Q(editors::HexByte(length)));
    const int shown = std::clamp(length, 0, editors::kFrameRowBytes);
    FrameContents[r]->setText(Q(editors::HexListText(im, a + 1, shown)));
  }
  for (int i = 0; i < 2; ++i) {
    const int a = editors::FrameSelectAddress(i == 0 ? 1 : 0);
    const int rs = im.Hub(a);
    // The R/S byte splits into nibbles: 0x3A shows R as "3" and S as "A". An unknown byte shows
    // "?" in both fields.
    FsR[i]->setText(rs < 0 ? "?" : QString::number(rs >> 4, 16).toUpper());
    FsS[i]->setText(rs < 0 ? "?" : QString::number(rs & 0xF, 16).toUpper());
    FsIndexes[i]->setText(Q(editors::HexListText(im, a + 1, editors::kFrameIndexBytes)));
    FsExtra[i]->setText(Q(editors::HexByte(im.Hub(a + 14))));
  }
  // Framing baselines are refreshed here too, so values from a reload count as unchanged and OK
  // does not write them back.
  for (int r = 0; r < editors::kFrameRows; ++r) {
    Remember(FrameContents[r]);
    Remember(FrameLength[r]);
  }
  for (int i = 0; i < 2; ++i)
    for (TStaticTextPopUp* f : {FsR[i], FsS[i], FsIndexes[i], FsExtra[i]}) Remember(f);
}

// ---------------------------------------------------------------- entries

void TfConfigHcu::EnterInt(TStaticTextPopUp* field, const QString& caption, const QString& prompt,
                           const QString& units, const QString& range, int minimum, int maximum,
                           int step, const QString& suffix) {
  // The entry window answers later through the callback. The QPointers make the callback do
  // nothing if this window or the field has been destroyed in the meantime.
  QPointer<TfConfigHcu> self(this);
  QPointer<TStaticTextPopUp> target(field);
  FEnterValue.BeginIntValue(
      this, caption, prompt, units, range, minimum, maximum, step, LeadingInt(field->text()),
      [self, target, suffix](bool ok) {
        if (ok && self && target)
          target->setText(QString::number(self->FEnterValue.IntValue) + suffix);
      });
}

void TfConfigHcu::EnterFrequency(bool tx) {
  const THcu& d = FSession.Hcu;
  // The allowed range comes from the TX or RX limits in FSession.Hcu, with a 0.0125 MHz step.
  // FreeFrequencyEntry is passed on to FrequencyEntryRange.
  const auto range = editors::FrequencyEntryRange(tx ? d.TxLow : d.RxLow, tx ? d.TxHigh : d.RxHigh,
                                                  0.0125, FOptions.FreeFrequencyEntry);
  TStaticTextPopUp* field = tx ? StaticText9 : StaticText10;
  const int model = Model();
  QPointer<TfConfigHcu> self(this);
  FEnterValue.BeginRealValue(
      this, tx ? "TX Frequency Value" : "RX Frequency Value",
      tx ? "Enter value for TX Frequency :" : "Enter value for RX Frequency :", "   (MHz)",
      Q(range.Text), range.Low, range.High, 0.0125, field->text(),
      [self, field, tx, model](bool ok) {
        if (!self || !ok) return;
        const double value = self->FEnterValue.RealValue;
        // A value in the forbidden band is refused: the warning is shown and the field goes back
        // to the image's frequency text.
        if (InForbiddenBand(value)) {
          self->ShowMessage(kForbiddenBandText);
          field->setText(Q(editors::HubFrequencyRefill(model, tx, self->FSession.Image)));
          return;
        }
        // kHubModel73 gets the " Mhz" suffix and other models get " MHz". OK parses the text back
        // with HubFrequencyValue for the same model.
        field->setText(Q(FourDecimals(value)) + (model == editors::kHubModel73 ? " Mhz" : " MHz"));
      });
}

void TfConfigHcu::EnterEof() {
  QPointer<TfConfigHcu> self(this);
  FEnterValue.BeginRealValue(
      this, "Data EOF Value", "Enter value for Data EOF :", "(milliSeconds)",
      "from 0 to 127.5 (step 0.5)", 0, 127.5, 0.5, StaticText4->text(), [self](bool ok) {
        if (!ok || !self) return;
        // One decimal place: 12.5 shows "12.5 mS". OK later reads the first token back as a
        // double.
        self->StaticText4->setText(QString::asprintf("%1.1f", self->FEnterValue.RealValue) + " mS");
      });
}

void TfConfigHcu::EnterHexList(TStaticTextPopUp* field, TStaticTextPopUp* length,
                               const QString& caption, const QString& prompt, int minLength,
                               int maxLength, int maxItems) {
  QPointer<TfConfigHcu> self(this);
  FEnterValue.BeginTextValue(
      this, caption, prompt, "(Hex)", "Hex values separated by commas", minLength, maxLength,
      field->text(), [self, field, length, maxItems](bool ok) {
        if (!ok || !self) return;
        // More than maxItems items gives TooLong and unreadable text gives Invalid; both show a
        // message and leave the field unchanged.
        const editors::HexList list =
            editors::ReadHexList(self->FEnterValue.TextValue.toStdString(), maxItems);
        if (list.State == editors::HexList::Status::Invalid) {
          self->ShowMessage(editors::kInvalidEntry);
          return;
        }
        if (list.State == editors::HexList::Status::TooLong) {
          self->ShowMessage(Q(editors::TooLongText(maxItems)));
          return;
        }
        // The field takes the list's normalised text. When a length field is given, it gets the
        // item count as a hex byte, so three items set it to HexByte(3).
        field->setText(Q(list.Text));
        if (length) length->setText(Q(editors::HexByte(static_cast<int>(list.Items.size()))));
      });
}

void TfConfigHcu::EnterRs(TStaticTextPopUp* field) {
  QPointer<TfConfigHcu> self(this);
  FEnterValue.BeginTextValue(this, "FS1/0 R/S", "Enter value for FS1/0 R/S :", "(Hex)",
                             "One digit - Hex value", 1, 1, field->text(), [self, field](bool ok) {
                               if (!ok || !self) return;
                               const QString typed = self->FEnterValue.TextValue;
                               const editors::HexList list =
                                   editors::ReadHexList(typed.toStdString(), 1);
                               // Only a single item no greater than 0xF is accepted.
                               if (list.State != editors::HexList::Status::Ok ||
                                   list.Items.empty() || list.Items[0] > 0xF) {
                                 self->ShowMessage(editors::kInvalidEntry);
                                 return;
                               }
                               // The typed digit is kept, trimmed, and OK parses it as hex.
                               field->setText(typed.trimmed());
                             });
}

void TfConfigHcu::StaticTextPopUp2ItemClick(int index) {
  const std::vector<std::string> items = editors::HubBitrateItems(Model());
  // An index outside the model's bitrate list is ignored.
  if (index < 0 || index >= static_cast<int>(items.size())) return;
  StaticTextPopUp2->setText(Q(items[static_cast<std::size_t>(index)]));
  // When HubBitrateEof gives a value for this bitrate, it replaces the Data EOF text; otherwise
  // EOF keeps its text.
  if (auto eof = editors::HubBitrateEof(Model(), index)) StaticText4->setText(Q(*eof));
}

// ---------------------------------------------------------------- OK / Cancel

void TfConfigHcu::Button1Click() {
  UnitImage& im = FSession.Image;
  const int model = Model();
  // Sets or clears one bit and keeps the byte's other bits. An unknown byte counts as 0, so
  // setting bit 1 of it stores 0x02.
  auto setBit = [&im](int address, int bit, int value) {
    const int old = std::max(im.Hub(address), 0);
    im.SetHub(address, value ? (old | (1 << bit)) : (old & ~(1 << bit)));
  };
  auto number = [](TStaticTextPopUp* f) { return LeadingInt(f->text()); };
  // A list field is written only when it changed and has an item selected, so a blank list field
  // leaves its byte alone.
  auto listed = [this](TStaticTextPopUp* f) { return Changed(f) && f->ItemIndex() >= 0; };
  // 1. Addresses and VSWR.
  if (Changed(StaticText7)) im.SetHub(80, number(StaticText7));
  if (Changed(StaticText1)) im.SetHub(81, number(StaticText1));
  if (listed(StaticTextPopUp5)) setBit(84, 1, 1 - StaticTextPopUp5->ItemIndex());
  // 2. Frequencies.
  for (bool tx : {true, false}) {
    TStaticTextPopUp* f = tx ? StaticText9 : StaticText10;
    if (!Changed(f)) continue;
    // Text that HubFrequencyValue cannot parse writes nothing. A parsed value is stored
    // big-endian, 0x123456 as 0x12, 0x34, 0x56.
    if (auto v = editors::HubFrequencyValue(model, f->text().toStdString())) {
      const int a = editors::HubFrequencyAddress(model, tx);
      im.SetHub(a, static_cast<int>((*v >> 16) & 0xFF));
      im.SetHub(a + 1, static_cast<int>((*v >> 8) & 0xFF));
      im.SetHub(a + 2, static_cast<int>(*v & 0xFF));
    }
  }
  // 3. Shift.
  if (Changed(StaticText2)) im.SetHub(91, editors::HubShiftByte(model, number(StaticText2)));
  // 4. Lists, timings and bit fields.
  if (listed(StaticTextPopUp2))
    im.SetHub(92, editors::HubBitrateByte(model, StaticTextPopUp2->ItemIndex()));
  if (listed(StaticTextPopUp3)) im.SetHub(93, StaticTextPopUp3->ItemIndex());
  // The EOF byte comes from the first token of the text: "12.5 mS" gives 12.5.
  if (Changed(StaticText4))
    im.SetHub(94, editors::HubEofByte(StaticText4->text().section(' ', 0, 0).toDouble()));
  if (listed(StaticTextPopUp4)) im.SetHub(95, StaticTextPopUp4->ItemIndex());
  if (listed(StaticTextPopUp6)) im.SetHub(96, StaticTextPopUp6->ItemIndex());
  if (listed(StaticTextPopUp1)) im.SetHub(102, StaticTextPopUp1->ItemIndex());
  if (Changed(StaticText47)) im.SetHub(106, number(StaticText47));
  if (Changed(StaticText3)) im.SetHub(107, number(StaticText3));
  if (Changed(StaticText5)) im.SetHub(108, number(StaticText5));
  // Timings are stored in 50 ms units, so "300 mSec" writes 6.
  if (Changed(StaticText6)) im.SetHub(112, number(StaticText6) / 50);
  if (Changed(StaticText8)) im.SetHub(113, number(StaticText8) / 50);
  if (listed(StaticTextPopUp10)) setBit(114, 0, 1 - StaticTextPopUp10->ItemIndex());
  if (listed(StaticTextPopUp7)) setBit(114, 1, StaticTextPopUp7->ItemIndex());
  // 5. Framing.
  auto writeList = [&im](const QString& text, int first, int maxItems) {
    const editors::HexList l = editors::ReadHexList(text.toStdString(), maxItems);
    if (l.State != editors::HexList::Status::Ok) return;
    for (std::size_t i = 0; i < l.Items.size(); ++i)
      im.SetHub(first + static_cast<int>(i), l.Items[i]);
  };
  // Parses a hex byte. The value is written only when the text is a number in 0..0xFF, and the
  // result reports whether it was.
  auto hexByte = [](const QString& text, int* value) {
    bool ok = false;
    const int v = text.trimmed().toInt(&ok, 16);
    if (ok && v >= 0 && v <= 0xFF) *value = v;
    return ok && v >= 0 && v <= 0xFF;
  };
  for (int r = 0; r < editors::kFrameRows; ++r) {
    const int a = editors::FrameRowAddress(r);
    if (Changed(FrameContents[r]))
      writeList(FrameContents[r]->text(), a + 1, editors::kFrameRowBytes);
    int length = 0;
    // The length byte is written from its own field; entering contents also rewrote that field, so
    // both change together.
    if (Changed(FrameLength[r]) && hexByte(FrameLength[r]->text(), &length)) im.SetHub(a, length);
  }
  for (int i = 0; i < 2; ++i) {
    const int a = editors::FrameSelectAddress(i == 0 ? 1 : 0);
    int r = 0, s = 0;
    // R and S are written together as one byte, and only when either changed and both parse as hex
    // digits no greater than 0xF: "3" and "A" give 0x3A.
    if ((Changed(FsR[i]) || Changed(FsS[i])) && hexByte(FsR[i]->text(), &r) &&
        hexByte(FsS[i]->text(), &s) && r <= 0xF && s <= 0xF)
      im.SetHub(a, r * 16 + s);
    if (Changed(FsIndexes[i])) writeList(FsIndexes[i]->text(), a + 1, editors::kFrameIndexBytes);
    int extra = 0;
    // The extra byte lies 14 bytes after the R/S byte.
    if (Changed(FsExtra[i]) && hexByte(FsExtra[i]->text(), &extra)) im.SetHub(a + 14, extra);
  }
  // 6.
  close();
}

// Closes without writing, so the image keeps what it held.
void TfConfigHcu::Button2Click() { close(); }

// ---------------------------------------------------------------- link

void TfConfigHcu::FrammingBusy(bool busy) {
  // While the reload runs, the framing panel, OK, Cancel and R are disabled, so no edit and no OK
  // can interleave with the image being refilled.
  BIniFramming->setEnabled(!busy);
  PanelFramming->setEnabled(!busy);
  Button1->setEnabled(!busy);
  Button2->setEnabled(!busy);
}

void TfConfigHcu::BIniFrammingClick() {
  FrammingBusy(true);
  // Steps 1219 to 1222 reload the polling table. Step 1222 fires OnPollingReloaded, which ends the
  // busy state.
  FRun.Start("1219,1220,1221,1222,0");
}

void TfConfigHcu::PortData(const Bytes& reply) { FRun.PortData(reply); }

void TfConfigHcu::PortTimeout() {
  // Only a timeout during this window's own list is handled. Unlike in the calibration window, the
  // whole list is abandoned and the port is closed. The status and connection callbacks then
  // report it, when they are set.
  if (!FRun.Owns()) return;
  FRun.Abandon();
  if (FOptions.ShowStatus) FOptions.ShowStatus("Error : Timeout");
  if (FOptions.ShowConnection) FOptions.ShowConnection("Offline");
}

void TfConfigHcu::Button6Click() {
  // The dialog opens non-modally in ExeDir; its result arrives through fileSelected or rejected.
  JvOpenDialog1->setDirectory(Q(FOptions.ExeDir));
  JvOpenDialog1->open();
}

void TfConfigHcu::FirmwareFileChosen(const QString& path) {
  if (path.isEmpty()) {
    ShowMessage(editors::kNoFileSelected);
    return;
  }
  // A non-empty string from CheckFirmwareFile is the error to show, and the window stays open.
  const std::string error = editors::CheckFirmwareFile(path.toStdString());
  if (!error.empty()) {
    ShowMessage(Q(error));
    return;
  }
  // The callback and ShowMessage are copied before close(), because the window is set to delete on
  // close; the code after close() uses only these copies and the path string.
  auto next = FOptions.OnFirmwareUpgrade;
  auto show = ShowMessage;
  const std::string file = path.toStdString();
  close();  // the firmware window opens in its place
  if (!next) return;
  // A non-empty result from the upgrade callback is shown through the copied ShowMessage.
  const std::string failed = next(file);
  if (!failed.empty() && show) show(Q(failed));
}

}  // namespace verdalo
