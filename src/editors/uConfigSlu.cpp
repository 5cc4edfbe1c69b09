/*
 * Builds the unit configuration window as fixed pages of selectors, check boxes and radio buttons,
 * and ties each settings-table key to one control through Bind, which stores the control and a
 * pair of text getter and setter closures. The constructor derives the settings context and table
 * from the session and then builds every page. InitConfig must follow: LayoutForUnit shows, hides
 * and fills controls by model and counts, Populate (only when the image holds the unit) writes
 * each control's text from the image and records it as a baseline, and ReflowBasic closes up
 * hidden rows. OK stores, in table order, only the keys whose text differs from that baseline.
 * Value fields open entries through the shared TfEnterValue, whose callbacks check that this
 * window and the field still exist.
 */
#include "editors/uConfigSlu.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTabWidget>
#include <QUrl>
#include <algorithm>

#include "editors/uEnterValue.h"
#include "model/Descriptors.h"

namespace verdalo {

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }

// Returns the same pointer with its real type, so a widget can be created, named, placed and
// assigned in one expression.
template <class W>
W* Named(W* widget, const QString& name, const QRect& geometry) {
  widget->setObjectName(name);
  widget->setGeometry(geometry);
  return widget;
}

QLabel* Text(QWidget* parent, const QString& text, const QRect& geometry,
             const QString& name = {}) {
  auto* l = new QLabel(text, parent);
  // An empty name leaves the label's object name unset.
  if (!name.isEmpty()) l->setObjectName(name);
  l->setGeometry(geometry);
  return l;
}

// Keeps the table's item order, so an item's position in the list is its index in the selector.
QStringList Lines(const std::vector<std::string>& items) {
  QStringList list;
  for (const std::string& s : items) list << Q(s);
  return list;
}

// The number at the start of a field's text ("120", "35 x 64 s").
int LeadingInt(const QString& text) {
  // Only the text before the first space counts, after trimming: "35 x 64 s" gives 35, while empty
  // text or a first word such as "Mhz" gives 0.
  const QString first = text.trimmed().section(' ', 0, 0);
  bool ok = false;
  const int v = first.toInt(&ok);
  return ok ? v : 0;
}

}  // namespace

TfConfigSlu::TfConfigSlu(TSession& session, TfEnterValue& enterValue, Options options,
                         QWidget* parent)
    : QWidget(parent), FSession(session), FEnterValue(enterValue), FOptions(std::move(options)) {
  // The fixed size of 405 by 408 matches the page control at height 360 plus the OK and Cancel row
  // at y 372.
  setObjectName("fConfigSlu");
  setWindowTitle("UNIT CONFIGURATION");
  setFixedSize(405, 408);
  FPopupMenu = new QMenu(this);
  FPopupMenu->setObjectName("PopupMenu1");
  // The box is opened non-modally and deletes itself when closed, so the caller goes on at once
  // instead of waiting for the user.
  ShowMessage = [this](const QString& text) {
    auto* box = new QMessageBox(QMessageBox::Warning, windowTitle(), text, QMessageBox::Ok, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
  };
  // The yes action runs later, and only when the Yes button finishes the box; No or closing the
  // box runs nothing.
  AskYesNo = [this](const QString& text, std::function<void()> yes) {
    auto* box = new QMessageBox(QMessageBox::Question, windowTitle(), text,
                                QMessageBox::Yes | QMessageBox::No, this);
    box->setAttribute(Qt::WA_DeleteOnClose);
    connect(box, &QMessageBox::finished, this, [yes](int result) {
      if (result == QMessageBox::Yes) yes();
    });
    box->open();
  };
  // The context has to be ready before FormCreate, which reads its model code at the end; the
  // settings table is derived from it.
  FContext = SettingsContext::From(FSession);
  FSettings = SluSettings(FContext);
  FormCreate();
}

TfConfigSlu::~TfConfigSlu() = default;

// ---------------------------------------------------------------------------
// Building the pages

TStaticTextPopUp* TfConfigSlu::Selector(QWidget* parent, const char* name, const QRect& geometry) {
  // Every selector shares the one popup menu created in the constructor.
  auto* s = Named(new TStaticTextPopUp(parent), name, geometry);
  s->SetPopupMenu(FPopupMenu);
  return s;
}

void TfConfigSlu::FormCreate() {
  PageControl1 = Named(new QTabWidget(this), "PageControl1", {4, 4, 397, 360});
  // The tab pages are created without a parent; addTab below reparents them into the page control.
  TabBasic = new QWidget;
  TabBasic->setObjectName("TabBasic");
  TabTotalizers = new QWidget;
  TabTotalizers->setObjectName("TabTotalizers");
  TabFlowMeters = new QWidget;
  TabFlowMeters->setObjectName("TabFlowMeters");
  TabAnalog = new QWidget;
  TabAnalog->setObjectName("TabAnalog");
  TabHistorical = new QWidget;
  TabHistorical->setObjectName("TabHistorical");
  TabSpecial = new QWidget;
  TabSpecial->setObjectName("TabSpecial");
  // Six titles on a 397-pixel page control: a smaller font for the titles
  // (the tab bar still scrolls should a font be wider still).
  QFont titles = PageControl1->tabBar()->font();
  // A 9-point tab font becomes 7.2 points, so all six titles fit the 397-pixel width.
  titles.setPointSizeF(titles.pointSizeF() * 0.8);
  PageControl1->tabBar()->setFont(titles);
  PageControl1->tabBar()->setStyleSheet(
      "QTabBar::tab { padding: 3px 2px; border: 1px solid #a0a0a0; border-bottom: none;"
      " background: #e4e4e4; margin-right: 0px; }"
      " QTabBar::tab:selected { background: palette(window); }");
  // Titles are never cut short with an ellipsis; if they are still too wide, the tab bar scrolls.
  PageControl1->setElideMode(Qt::ElideNone);
  PageControl1->addTab(TabBasic, "Basic");
  PageControl1->addTab(TabTotalizers, "Totalizers");
  PageControl1->addTab(TabFlowMeters, "Flow Meters");
  PageControl1->addTab(TabAnalog, "Analog Inputs");
  PageControl1->addTab(TabHistorical, "Historical");
  PageControl1->addTab(TabSpecial, "Special Operations");

  // This order matters: BuildFlowMeters and BuildAnalog create PageControl2 and PageControl3,
  // which are used further down in this method.
  BuildBasic();
  BuildTotalizers();
  BuildFlowMeters();
  BuildAnalog();
  BuildHistorical();
  BuildSpecial();

  BtnOK = Named(new QPushButton("OK", this), "BtnOK", {238, 372, 75, 27});
  BtnOK->setToolTip("Accept these changes");
  Button2 = Named(new QPushButton("Cancel", this), "Button2", {322, 372, 75, 27});
  Button2->setToolTip("Cancel these changes");
  connect(BtnOK, &QPushButton::clicked, this, &TfConfigSlu::BtnOKClick);
  connect(Button2, &QPushButton::clicked, this, &TfConfigSlu::Button2Click);

  // One dialog is reused for every upgrade. A chosen file arrives through fileSelected, and a
  // cancel arrives as an empty path, which FirmwareFileChosen answers with its no-file message.
  JvOpenDialog1 = new QFileDialog(this);
  JvOpenDialog1->setObjectName("JvOpenDialog1");
  JvOpenDialog1->setFileMode(QFileDialog::ExistingFile);
  JvOpenDialog1->setWindowTitle("Firmware file");
  connect(JvOpenDialog1, &QFileDialog::fileSelected, this, &TfConfigSlu::FirmwareFileChosen);
  connect(JvOpenDialog1, &QFileDialog::rejected, this, [this] { FirmwareFileChosen({}); });

  // The first page of each page control.
  PageControl1->setCurrentIndex(0);
  PageControl2->setCurrentIndex(0);
  PageControl3->setCurrentIndex(0);

  // Codes 52 and 58: the connection and Tessapad are fixed, there is no
  // operation mode.
  const int model = FContext.Model;
  // These changes are made once, at construction. Hiding the operation-mode label and selector
  // also lets ReflowBasic drop that row. LayoutForUnit can later show the Tessapad selector, but
  // it stays disabled.
  if (model == 52 || model == 58) {
    StaticTextPopUp3->setEnabled(false);
    stAttachedTessapad->setEnabled(false);
    lblOperationMode->hide();
    StaticTextPopUp60->hide();
  }
}

// Controls are stacked downward from y 6, one row at a time. Each row's top and height are
// recorded so that ReflowBasic can move whole rows later.
void TfConfigSlu::BuildBasic() {
  QWidget* p = TabBasic;
  const int lx = 8, fx = 214, fw = 112;
  int y = 6;
  // The default row is 23 pixels high. The first row starts at 6 and the second at 29; the
  // radio-group row takes 44 pixels and the wrapped voltage row takes 40.
  auto row = [this, &y](int h = 23) {
    const int top = y;
    y += h;
    FBasicRows.push_back({top, h, {}});
    return top;
  };
  int t = row();
  Text(p, "Address - Extended Address : ", {lx, t + 2, 204, 17});
  StaticText7 = Selector(p, "StaticText7", {fx, t, 52, 20});
  StaticText7->setToolTip("Base Address");
  StaticText1 = Selector(p, "StaticText1", {fx + 58, t, 54, 20});
  StaticText1->setToolTip("Extended Address");
  // Base and extended addresses open the same entry with different ranges; see EnterAddress.
  StaticText7->OnClick = [this] { EnterAddress(StaticText7, false); };
  StaticText1->OnClick = [this] { EnterAddress(StaticText1, true); };
  Bind("address", StaticText7);
  Bind("extended_address", StaticText1);

  t = row();
  Text(p, "Network Code : ", {lx, t + 2, 204, 17});
  StaticTextPopUp1 = Selector(p, "StaticTextPopUp1", {fx, t, fw, 20});
  Bind("network_code", StaticTextPopUp1);

  t = row();
  Text(p, "TX Frequency :", {lx, t + 2, 204, 17});
  StaticText9 = Selector(p, "StaticText9", {fx, t, fw + 20, 20});
  StaticText9->OnClick = [this] { EnterFrequency(true); };
  Bind("tx_frequency", StaticText9);
  t = row();
  Text(p, "RX Frequency :", {lx, t + 2, 204, 17});
  StaticText10 = Selector(p, "StaticText10", {fx, t, fw + 20, 20});
  StaticText10->OnClick = [this] { EnterFrequency(false); };
  Bind("rx_frequency", StaticText10);

  t = row();
  lblConnection = Text(p, "Solenoid Connection :", {lx, t + 2, 204, 17}, "lblConnection");
  StaticTextPopUp3 = Selector(p, "StaticTextPopUp3", {fx, t, fw, 20});
  StaticTextPopUp3->SetInitString({"3 wires$", "2 wires$"});
  // The chosen caption is set by StaticTextPopUp3ItemClick, not here, because the "Type common"
  // group has to be shown or hidden first.
  StaticTextPopUp3->OnItemClick = [this](TStaticTextPopUp*, const QString& caption, int index) {
    StaticTextPopUp3ItemClick(caption, index);
  };
  Bind("solenoid_connection", StaticTextPopUp3);

  t = row(44);
  // The group starts hidden. Populate or a wire choice shows it only when three wires are chosen
  // and the model offers it.
  rgTipoComun = Named(new QGroupBox("Type common", p), "rgTipoComun", {lx, t, 318, 40});
  rbCommonPlus =
      Named(new QRadioButton("common +", rgTipoComun), "rbCommonPlus", {12, 17, 120, 20});
  rbCommonMinus =
      Named(new QRadioButton("common -", rgTipoComun), "rbCommonMinus", {150, 17, 120, 20});
  rgTipoComun->hide();
  // Two radio buttons share one key, so they get their own getter and setter instead of Bind.
  BindTypeCommon();

  t = row();
  lblOperationMode = Text(p, "Operation Mode :", {lx, t + 2, 204, 17}, "lblOperationMode");
  StaticTextPopUp60 = Selector(p, "StaticTextPopUp60", {fx, t, fw, 20});
  Bind("operation_mode", StaticTextPopUp60);
  t = row();
  Text(p, "Inc. Totalizer 1 when aperture :", {lx, t + 2, 204, 17});
  StaticTextPopUp71 = Selector(p, "StaticTextPopUp71", {fx, t, fw, 20});
  Bind("inc_totalizer", StaticTextPopUp71);

  t = row();
  chkNoCommSolClose = Named(new QCheckBox("Close Solenoids When No Comm", p), "chkNoCommSolClose",
                            {lx, t, 300, 20});
  Bind("close_solenoids_no_comm", chkNoCommSolClose);
  t = row();
  chkNoCommProgActive = Named(new QCheckBox("Active Programs When No Comm", p),
                              "chkNoCommProgActive", {lx, t, 300, 20});
  Bind("active_programs_no_comm", chkNoCommProgActive);
  // The two exclude each other, also while the page is being filled.
  connect(chkNoCommSolClose, &QCheckBox::toggled, this, [this](bool on) {
    if (on) Exclusive(chkNoCommSolClose, chkNoCommProgActive);
  });
  connect(chkNoCommProgActive, &QCheckBox::toggled, this, [this](bool on) {
    if (on) Exclusive(chkNoCommProgActive, chkNoCommSolClose);
  });

  t = row();
  lblTessapad = Text(p, "N\u00BA of attached Tessapad :", {lx, t + 2, 204, 17}, "lblTessapad");
  stAttachedTessapad = Selector(p, "stAttachedTessapad", {fx, t, fw, 20});
  stAttachedTessapad->SetInitString({"0", "1", "2", "3", "4"});
  Bind("attached_tessapad", stAttachedTessapad);
  // The Tessapad row stays hidden unless LayoutForUnit finds a G5-family model.
  lblTessapad->hide();
  stAttachedTessapad->hide();

  t = row();
  lblGeneralValve = Text(p, "Solenoid General Valve :", {lx, t + 2, 204, 17}, "lblGeneralValve");
  stGeneralValve = Selector(p, "stGeneralValve", {fx, t, fw, 20});
  Bind("general_valve", stGeneralValve);

  t = row(40);
  lblVcargaCon =
      Text(p, "Capacitor Charge Voltage For Solenoid Control :", {lx, t, 204, 34}, "lblVcargaCon");
  lblVcargaCon->setWordWrap(true);
  stVcargaCon = Selector(p, "stVcargaCon", {fx, t + 6, fw, 20});
  Bind("capacitor_voltage", stVcargaCon);

  // Each control belongs to the row it was placed in, so that rows the unit
  // does not have can close up.
  for (QWidget* w : p->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    for (BasicRow& r : FBasicRows) {
      if (w->y() >= r.Top && w->y() < r.Top + r.Height) {
        r.Items.push_back({w, w->y() - r.Top});
        break;
      }
    }
  }
}

// Rows are laid out again from y 6, skipping each row whose items are all explicitly hidden, and
// the later rows move up. If the operation-mode row is hidden, every row after it rises by 23
// pixels. A row with no items counts as hidden.
void TfConfigSlu::ReflowBasic() {
  int y = 6;
  for (const BasicRow& r : FBasicRows) {
    const bool shown = std::any_of(r.Items.begin(), r.Items.end(),
                                   [](const auto& item) { return !item.first->isHidden(); });
    // isHidden tests the widget's own hide flag, not whether the page is on screen, so this works
    // while the tab is not current.
    if (!shown) continue;
    for (const auto& [w, dy] : r.Items) w->move(w->x(), y + dy);
    y += r.Height;
  }
}

void TfConfigSlu::BuildTotalizers() {
  QWidget* p = TabTotalizers;
  Text(p, "Divider Factor (applies only to totalizers) :", {8, 6, 370, 17});
  // There are 16 rows in two columns of eight. For i = 9: col 1 and row 1, which places the row at
  // x 200 and y 57.
  for (int i = 0; i < 16; ++i) {
    const int col = i / 8, r = i % 8;
    auto* row = Named(new QWidget(p), QString("rowDivider%1").arg(i + 1),
                      {20 + col * 180, 30 + r * 27, 150, 23});
    Text(row, i == 0 ? "1(i)-" : QString("%1-").arg(i + 1), {0, 3, 40, 17});
    stDivider[static_cast<std::size_t>(i)] =
        Selector(row, QString("stDivider%1").arg(i + 1).toUtf8().constData(), {44, 1, 70, 20});
    rowDivider[static_cast<std::size_t>(i)] = row;
    // Only dividers 1 to 12 get a key, so rows 13 to 16 are neither filled from the image nor
    // written back.
    if (i < 12) Bind("divider." + std::to_string(i + 1), stDivider[static_cast<std::size_t>(i)]);
  }
}

void TfConfigSlu::BuildFlowMeters() {
  PageControl2 = Named(new QTabWidget(TabFlowMeters), "PageControl2", {2, 2, 387, 328});
  TabFlowFactor = new QWidget;
  TabFlowFactor->setObjectName("TabFlowFactor");
  TabOverflow = new QWidget;
  TabOverflow->setObjectName("TabOverflow");
  TabOverPressure = new QWidget;
  TabOverPressure->setObjectName("TabOverPressure");
  PageControl2->addTab(TabFlowFactor, "Flow Factor");
  PageControl2->addTab(TabOverflow, "Overflow Control");
  PageControl2->addTab(TabOverPressure, "OverPressure Control");

  // Flow Factor.
  for (int i = 0; i < 16; ++i) {
    const int col = i / 8, r = i % 8;
    auto* row = Named(new QWidget(TabFlowFactor), QString("rowFlowFactor%1").arg(i + 1),
                      {6 + col * 188, 8 + r * 27, 184, 23});
    Text(row, QString("%1-").arg(i + 1), {0, 3, 26, 17});
    auto* s =
        Selector(row, QString("stFlowFactor%1").arg(i + 1).toUtf8().constData(), {28, 1, 152, 20});
    stFlowFactor[static_cast<std::size_t>(i)] = s;
    rowFlowFactor[static_cast<std::size_t>(i)] = row;
    // As with the dividers, only flow factors 1 to 12 are bound.
    if (i < 12) Bind("flow_factor." + std::to_string(i + 1), s);
  }
  Button3 = Named(new QPushButton("?", TabFlowFactor), "Button3", {346, 232, 27, 25});
  connect(Button3, &QPushButton::clicked, this, &TfConfigSlu::Button3Click);

  // Overflow Control: outputs 1 to 8 left, 9 to 16 right. The fields stand
  // under the words of the header, wherever the font puts them.
  const QString header1 = "SO  FM     Mx N. Flow   Min Time";
  const QString header2 = "SO   FM     Mx N. Flow    Min Time";
  QFont small = TabOverflow->font();
  const double base = small.pointSizeF();
  int xFm = 0, xMax = 0, xMin = 0, wMin = 0, colWidth = 0;
  // The largest font at which both columns fit the page.
  for (double scale = 0.9; scale > 0.55; scale -= 0.05) {
    small.setPointSizeF(base * scale);
    const QFontMetrics fm(small);
    // Each offset is the width of the header text that comes before a word, less a few pixels.
    // This places each field under its header word at whatever font size was chosen.
    xFm = fm.horizontalAdvance("SO  ") - 2;
    xMax = fm.horizontalAdvance("SO  FM     ") - 4;
    xMin = fm.horizontalAdvance("SO  FM     Mx N. Flow   ") - 4;
    wMin = fm.horizontalAdvance("Min Time") + 6;
    // The column width is the larger of the right-hand header's width and the end of the min-time
    // field plus the 14 pixels left for the "S" label, plus 2.
    colWidth = std::max(fm.horizontalAdvance(header2), xMin + wMin + 14) + 2;
    if (2 * colWidth + 12 <= 376) break;
  }
  TabOverflow->setFont(small);
  lblOverflowHeader1 = Text(TabOverflow, header1, {4, 4, colWidth, 17}, "lblOverflowHeader1");
  lblOverflowHeader2 =
      Text(TabOverflow, header2, {8 + colWidth, 4, colWidth, 17}, "lblOverflowHeader2");
  for (int i = 0; i < 16; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const int col = i / 8, r = i % 8;
    auto* row = Named(new QWidget(TabOverflow), QString("rowOverflow%1").arg(i + 1),
                      {4 + col * (colWidth + 4), 24 + r * 26, colWidth, 23});
    Text(row, QString("%1-").arg(i + 1), {0, 3, xFm, 17});
    stOverflowMeter[k] = Selector(row, QString("stOverflowMeter%1").arg(i + 1).toUtf8().constData(),
                                  {xFm, 1, xMax - xFm - 4, 20});
    StaticTextPopUp64[k] =
        Selector(row, QString("StaticTextPopUp64_%1").arg(i + 1).toUtf8().constData(),
                 {xMax, 1, xMin - xMax - 4, 20});
    StaticTextPopUp72[k] = Selector(
        row, QString("StaticTextPopUp72_%1").arg(i + 1).toUtf8().constData(), {xMin, 1, wMin, 20});
    Text(row, "S", {xMin + wMin + 3, 3, 12, 17});
    auto* maxFlow = StaticTextPopUp64[k];
    auto* minTime = StaticTextPopUp72[k];
    // Each lambda captures its own row's field, so all 16 rows share the same handlers.
    maxFlow->OnClick = [this, maxFlow] { StaticTextPopUp64Click(maxFlow); };
    minTime->OnClick = [this, minTime] { StaticTextPopUp72Click(minTime); };
    rowOverflow[k] = row;
    const std::string n = std::to_string(i + 1);
    // Each output has three keys, numbered from 1 and suffixed with the output number.
    Bind("overflow_meter." + n, stOverflowMeter[k]);
    Bind("overflow_max_flow." + n, maxFlow);
    Bind("overflow_min_time." + n, minTime);
  }

  // OverPressure Control.
  Text(TabOverPressure, "Max pressure", {8, 4, 120, 17});
  for (int j = 0; j < 4; ++j) {
    const auto k = static_cast<std::size_t>(j);
    auto* row = Named(new QWidget(TabOverPressure), QString("rowMaxPres%1").arg(j + 1),
                      {8, 24 + j * 26, 140, 23});
    Text(row, QString("A%1-").arg(j + 1), {0, 3, 28, 17});
    stMaxPres[k] =
        Selector(row, QString("stMaxPres%1").arg(j + 1).toUtf8().constData(), {30, 1, 50, 20});
    // The "* 256" label only describes the value; the entry in stMaxPres1Click accepts 0 to 127.
    Text(row, "* 256", {86, 3, 50, 17});
    auto* field = stMaxPres[k];
    field->OnClick = [this, field] { stMaxPres1Click(field); };
    rowMaxPres[k] = row;
    Bind("max_pressure." + std::to_string(j + 1), field);
  }
  Text(TabOverPressure, "Ana", {200, 4, 60, 17});
  // The sixteen SO rows sit in two columns, at x 170 and 274.
  for (int i = 0; i < 16; ++i) {
    const auto k = static_cast<std::size_t>(i);
    const int col = i / 8, r = i % 8;
    auto* row = Named(new QWidget(TabOverPressure), QString("rowPressureInput%1").arg(i + 1),
                      {170 + col * 104, 24 + r * 26, 100, 23});
    Text(row, QString("SO%1-").arg(i + 1), {0, 3, 42, 17});
    stPressureInput[k] = Selector(row, QString("stPressureInput%1").arg(i + 1).toUtf8().constData(),
                                  {44, 1, 40, 20});
    rowPressureInput[k] = row;
    Bind("pressure_input." + std::to_string(i + 1), stPressureInput[k]);
  }
  // The flow meters of over-pressure control are kept, not shown.
  for (int i = 0; i < 6; ++i) {
    const auto k = static_cast<std::size_t>(i);
    stPressureMeter[k] =
        Selector(TabOverPressure, QString("stPressureMeter%1").arg(i + 1).toUtf8().constData(),
                 {0, 0, 1, 1});
    stPressureMeter[k]->hide();
    Bind("pressure_meter." + std::to_string(i + 1), stPressureMeter[k]);
  }
}

void TfConfigSlu::BuildAnalog() {
  PageControl3 = Named(new QTabWidget(TabAnalog), "PageControl3", {2, 2, 387, 290});
  for (int j = 0; j < 8; ++j) {
    auto* page = new QWidget;
    page->setObjectName(QString("TabAnalogInput%1").arg(j + 1));
    TabAnalogInput[static_cast<std::size_t>(j)] = page;
    PageControl3->addTab(page, QString::number(j + 1));
    // Pages 5 to 8 are added so that tab index j always means input j + 1, but they hold no
    // controls.
    if (j >= 4) continue;
    const auto k = static_cast<std::size_t>(j);
    const std::string n = std::to_string(j + 1);
    auto* group = Named(new QGroupBox(QString("Analog Input %1").arg(j + 1), page),
                        QString("gbAnalogInput%1").arg(j + 1), {6, 6, 371, 240});
    const int lx = 10, fx = 240, fw = 118;
    Text(group, "ON Time :", {lx, 28, 220, 17});
    stOnTime[k] =
        Selector(group, QString("stOnTime%1").arg(j + 1).toUtf8().constData(), {fx, 26, fw, 20});
    Text(group, "OFF Time :", {lx, 56, 220, 17});
    stOffTime[k] =
        Selector(group, QString("stOffTime%1").arg(j + 1).toUtf8().constData(), {fx, 54, fw, 20});
    Text(group, "Signal Type :", {lx, 84, 220, 17});
    stSignalType[k] = Selector(group, QString("stSignalType%1").arg(j + 1).toUtf8().constData(),
                               {fx, 82, fw, 20});
    lblGain[k] = Text(group, "Gain :", {lx, 112, 220, 17}, QString("lblGain%1").arg(j + 1));
    stGain[k] =
        Selector(group, QString("stGain%1").arg(j + 1).toUtf8().constData(), {fx, 110, fw, 20});
    // The label is two lines high and word-wrapped. Its field sits 6 pixels lower so that it lines
    // up with the label's middle.
    lblSupplyVoltage[k] =
        Text(group, "Output Voltage For Supplying Analog Sensor :", {lx, 136, 224, 34},
             QString("lblSupplyVoltage%1").arg(j + 1));
    lblSupplyVoltage[k]->setWordWrap(true);
    stSupplyVoltage[k] = Selector(
        group, QString("stSupplyVoltage%1").arg(j + 1).toUtf8().constData(), {fx, 142, fw, 20});
    Bind("on_time." + n, stOnTime[k]);
    Bind("off_time." + n, stOffTime[k]);
    Bind("signal_type." + n, stSignalType[k]);
    Bind("gain." + n, stGain[k]);
    Bind("supply_voltage." + n, stSupplyVoltage[k]);
  }
  // The e-Seep page is added after the eight numbered pages, so it always has index 8.
  TabESeep = new QWidget;
  TabESeep->setObjectName("TabESeep");
  PageControl3->addTab(TabESeep, "e-Seep");
  Text(TabESeep, "Time between measurements :", {8, 16, 200, 17});
  StTextPUOffeSeep = Selector(TabESeep, "StTextPUOffeSeep", {214, 14, 130, 20});
  Text(TabESeep, "On probe before RS232 :", {8, 46, 200, 17});
  StTextPUBefore232 = Selector(TabESeep, "StTextPUBefore232", {214, 44, 130, 20});
  Text(TabESeep, "On RS232 before Off :", {8, 76, 200, 17});
  StTextPURS232Off = Selector(TabESeep, "StTextPURS232Off", {214, 74, 130, 20});
  // The three e-Seep fields open their own entries; see their Click methods for units and ranges.
  StTextPUOffeSeep->OnClick = [this] { StTextPUOffeSeepClick(); };
  StTextPUBefore232->OnClick = [this] { StTextPUBefore232Click(); };
  StTextPURS232Off->OnClick = [this] { StTextPURS232OffClick(); };
  Bind("eseep_interval", StTextPUOffeSeep);
  Bind("eseep_before_rs232", StTextPUBefore232);
  Bind("eseep_rs232_off", StTextPURS232Off);

  Button4 = Named(new QPushButton("Cal", TabAnalog), "Button4", {300, 298, 80, 27});
  Button4->setToolTip("Calibrate Analog Inputs");
  connect(Button4, &QPushButton::clicked, this, &TfConfigSlu::Button4Click);
}

void TfConfigSlu::BuildHistorical() {
  QWidget* p = TabHistorical;
  Text(p, "Enable/disable types of historical record", {8, 4, 370, 17});
  ChkSolenoidState =
      Named(new QCheckBox("Change on solenoid state.", p), "ChkSolenoidState", {8, 24, 185, 20});
  ChkTotHorarios =
      Named(new QCheckBox("Hourly totalizers.", p), "ChkTotHorarios", {8, 46, 185, 20});
  ChkDailyTotalizer =
      Named(new QCheckBox("Daily totalizer.", p), "ChkDailyTotalizer", {200, 24, 180, 20});
  ChkCommState = Named(new QCheckBox("Comm. state change.", p), "ChkCommState", {200, 46, 180, 20});
  ChkDirectMode = Named(new QCheckBox("State Direct Mode", p), "ChkDirectMode", {200, 68, 180, 20});
  ChkDirectMode->hide();
  Bind("history_solenoid", ChkSolenoidState);
  Bind("history_hourly", ChkTotHorarios);
  Bind("history_daily", ChkDailyTotalizer);
  Bind("history_comm", ChkCommState);
  Bind("history_direct", ChkDirectMode);
  // Toggling hourly totalizers enables or disables the 24 hour boxes.
  connect(ChkTotHorarios, &QCheckBox::toggled, this, &TfConfigSlu::ChkTotHorariosClick);

  PanelHours = Named(new QFrame(p), "PanelHours", {8, 70, 372, 100});
  PanelHours->setFrameStyle(QFrame::Panel | QFrame::Sunken);
  // The hours are laid out in three rows of eight. Hour 13 goes to column 5 and row 1, which is x
  // 231 and y 36.
  for (int h = 0; h < 24; ++h) {
    auto* box = Named(new QCheckBox(QString::number(h), PanelHours), QString("ChkHour%1").arg(h),
                      {6 + (h % 8) * 45, 6 + (h / 8) * 30, 44, 20});
    ChkHour[static_cast<std::size_t>(h)] = box;
    Bind("history_hour." + std::to_string(h), box);
  }
  // The panel stays disabled until hourly totalizers are checked; Populate calls
  // ChkTotHorariosClick to match the panel to the image.
  PanelHours->setEnabled(false);

  Text(p, "Totalizers with historical.", {8, 182, 200, 17});
  stTotHistorical = Selector(p, "stTotHistorical", {214, 180, 60, 20});
  Bind("history_totalizers", stTotHistorical);

  gbAnalogHistorical =
      Named(new QGroupBox("Analog Historical", p), "gbAnalogHistorical", {8, 208, 372, 84});
  Text(gbAnalogHistorical, "Period IF NO Solenoid Open :", {8, 24, 200, 17});
  stAnalogHistIdle = Selector(gbAnalogHistorical, "stAnalogHistIdle", {214, 22, 146, 20});
  Text(gbAnalogHistorical, "Period When Solenoid Open :", {8, 52, 200, 17});
  stAnalogHistOpen = Selector(gbAnalogHistorical, "stAnalogHistOpen", {214, 50, 146, 20});
  Bind("analog_history_idle", stAnalogHistIdle);
  Bind("analog_history_open", stAnalogHistOpen);
}

void TfConfigSlu::BuildSpecial() {
  Button6 = Named(new QPushButton("Firmware Upgrade", TabSpecial), "Button6", {20, 20, 160, 30});
  connect(Button6, &QPushButton::clicked, this, &TfConfigSlu::Button6Click);
}

// ---------------------------------------------------------------------------
// Bindings

void TfConfigSlu::Bind(const std::string& key, TStaticTextPopUp* control) {
  // Binding a key a second time replaces both its control and its closures.
  FControls[key] = control;
  // The closures hold a guarded pointer, so once the control is gone the getter returns empty text
  // and the setter does nothing. The third member is the baseline and starts empty.
  QPointer<TStaticTextPopUp> c(control);
  FBindings[key] = {[c] { return c ? c->text() : QString(); },
                    [c](const QString& t) {
                      if (c) c->setText(t);
                    },
                    {}};
}

void TfConfigSlu::Bind(const std::string& key, QCheckBox* control) {
  FControls[key] = control;
  QPointer<QCheckBox> c(control);
  // A check box reads as "Yes" or "No"; on setting, any text other than exactly "Yes" unchecks it.
  FBindings[key] = {[c] { return c && c->isChecked() ? QString("Yes") : QString("No"); },
                    [c](const QString& t) {
                      if (c) c->setChecked(t == "Yes");
                    },
                    {}};
}

void TfConfigSlu::BindTypeCommon() {
  FControls["type_common"] = rgTipoComun;
  // The getter returns empty text when neither radio button is checked. The setter checks "common
  // +" for any text other than "common -".
  FBindings["type_common"] = {[this] {
                                if (rbCommonMinus->isChecked()) return QString("common -");
                                if (rbCommonPlus->isChecked()) return QString("common +");
                                return QString();
                              },
                              [this](const QString& t) {
                                if (t == "common -")
                                  rbCommonMinus->setChecked(true);
                                else
                                  rbCommonPlus->setChecked(true);
                              },
                              {}};
}

QWidget* TfConfigSlu::ControlFor(const std::string& key) const {
  // Only controls of settings the unit has count.
  if (!FindSetting(FSettings, key)) return nullptr;
  const auto it = FControls.find(key);
  return it == FControls.end() ? nullptr : it->second;
}

QString TfConfigSlu::TextOf(const std::string& key) const {
  const auto it = FBindings.find(key);
  // An unknown key reads as empty text.
  return it == FBindings.end() ? QString() : it->second.Get();
}

void TfConfigSlu::SetTextOf(const std::string& key, const QString& text) {
  const auto it = FBindings.find(key);
  // Setting an unknown key is ignored.
  if (it != FBindings.end()) it->second.Set(text);
}

int TfConfigSlu::OptionsByte() const {
  // The options byte sits at 605 in the extended layout and at 601 otherwise. Callers read its bit
  // 0x10 only when the value is not negative.
  return FSession.Image.At(IsExtendedLayout(FContext.Model) ? 605 : 601);
}

void TfConfigSlu::Exclusive(QCheckBox* checked, QCheckBox* other) {
  // Only the other box is changed. Its toggled signal then fires with false, which the handlers
  // ignore.
  if (checked->isChecked() && other->isChecked()) other->setChecked(false);
}

// The hours panel is enabled exactly when hourly totalizers are checked.
void TfConfigSlu::ChkTotHorariosClick() { PanelHours->setEnabled(ChkTotHorarios->isChecked()); }

// ---------------------------------------------------------------------------
// Opening

void TfConfigSlu::InitConfig() {
  // Item lists must be set before Populate sets the selector texts. ReflowBasic runs last, after
  // every show and hide decision on the Basic page has been made.
  LayoutForUnit();
  if (FSession.Image.SluPresent()) Populate();
  ReflowBasic();
}

void TfConfigSlu::LayoutForUnit() {
  const SettingsContext& c = FContext;
  const int model = c.Model;
  const bool ext = IsExtendedLayout(model);
  const bool newSupplies = ShowsNewSupplies(model, c.Version);

  // The selectors' item lists come from the settings table.
  for (const Setting& s : FSettings) {
    if (s.Items.empty()) continue;
    if (auto* sel = qobject_cast<TStaticTextPopUp*>(ControlFor(s.Key)))
      sel->SetInitString(Lines(s.Items));
  }

  // Totalizers: rows up to the count; rows 13 to 16 hold nothing of the
  // unit's memory and stay greyed.
  for (int i = 0; i < 16; ++i) {
    const auto k = static_cast<std::size_t>(i);
    rowDivider[k]->setVisible(i < c.Totalizers);
    rowFlowFactor[k]->setVisible(i < c.Totalizers);
    rowDivider[k]->setEnabled(i < 12);
    rowFlowFactor[k]->setEnabled(i < 12);
    // With 14 outputs outside the extended layout, 12 overflow rows are shown, and the right-hand
    // header appears because 12 is more than 8.
    rowOverflow[k]->setVisible(i < std::min(c.Outputs, ext ? 16 : 12));
  }
  lblOverflowHeader2->setVisible(std::min(c.Outputs, ext ? 16 : 12) > 8);

  // Over-pressure.
  const bool pressure = HasOverPressure(model) && c.AnalogInputs >= 1;
  PageControl2->setTabVisible(PageControl2->indexOf(TabOverPressure), pressure);
  TabOverPressure->setEnabled(pressure);
  // Models 34 to 69 get at most 6 pressure rows. Outside the extended layout, rows above 6 stay
  // hidden whatever the count is.
  const int pressureRows = std::min(c.Outputs, (model >= 34 && model <= 69) ? 6 : 16);
  for (int j = 0; j < 4; ++j)
    rowMaxPres[static_cast<std::size_t>(j)]->setVisible(j < c.AnalogInputs);
  for (int i = 0; i < 16; ++i)
    rowPressureInput[static_cast<std::size_t>(i)]->setVisible(i < pressureRows && (ext || i < 6));

  // Analog inputs.
  for (int j = 0; j < 8; ++j) PageControl3->setTabVisible(j, j < c.AnalogInputs);
  PageControl3->setTabVisible(PageControl3->indexOf(TabESeep), c.Probes > 0);
  PageControl1->setTabText(PageControl1->indexOf(TabAnalog),
                           c.Probes > 0 ? "e-Seep probe" : "Analog Inputs");
  Button4->setVisible(c.Probes == 0);
  for (int j = 0; j < 4; ++j) {
    const auto k = static_cast<std::size_t>(j);
    // Gain exists only up to model 68, and the new supply voltage only where ShowsNewSupplies
    // allows it.
    lblGain[k]->setVisible(model <= 68);
    stGain[k]->setVisible(model <= 68);
    lblSupplyVoltage[k]->setVisible(newSupplies);
    stSupplyVoltage[k]->setVisible(newSupplies);
    // Without a gain the supply takes its row.
    if (model > 68) {
      lblSupplyVoltage[k]->move(lblSupplyVoltage[k]->x(), lblGain[k]->y() - 6);
      stSupplyVoltage[k]->move(stSupplyVoltage[k]->x(), stGain[k]->y());
    }
  }

  // Historical.
  PageControl1->setTabVisible(PageControl1->indexOf(TabHistorical), ext && model != 71);
  gbAnalogHistorical->setVisible(newSupplies);

  // Basic page.
  chkNoCommProgActive->setVisible(ext);
  lblGeneralValve->setVisible(model == 72);
  stGeneralValve->setVisible(model == 72);
  lblVcargaCon->setVisible(newSupplies);
  stVcargaCon->setVisible(newSupplies);
  // G5 models lose the Cal button and show the Tessapad row. All other models lose the
  // over-pressure tab, whatever was decided above.
  if (editors::IsG5Family(model)) {
    Button4->hide();
    lblTessapad->show();
    stAttachedTessapad->show();
  } else {
    PageControl2->setTabVisible(PageControl2->indexOf(TabOverPressure), false);
    TabOverPressure->setEnabled(false);
  }
}

void TfConfigSlu::Populate() {
  const UnitImage& image = FSession.Image;
  const int model = FContext.Model;
  // Settings without a Show function, or without a bound control, keep whatever text their
  // controls already hold.
  for (const Setting& s : FSettings) {
    if (!s.Show) continue;
    const auto it = FBindings.find(s.Key);
    if (it == FBindings.end()) continue;
    // A check box and the radio group follow the image; a selector shows the
    // table's text (empty when its byte matches none of its items).
    it->second.Set(Q(s.Show(image)));
  }
  // The solenoid connection can be chosen only with a card that supports it.
  const bool choosable = editors::SolenoidConnectionChoosable(model, image);
  lblConnection->setVisible(choosable);
  StaticTextPopUp3->setVisible(choosable);
  // "Type common" with three wires.
  const int o = OptionsByte();
  // Index 0 is "3 wires". With bit 0x10 set, for example a byte of 0x12, the common is minus; with
  // 0x0F it is plus.
  if (StaticTextPopUp3->ItemIndex() == 0 && editors::OffersTypeCommon(model)) {
    rgTipoComun->setEnabled(true);
    rgTipoComun->show();
    if (o >= 0 && (o & 0x10))
      rbCommonMinus->setChecked(true);
    else
      rbCommonPlus->setChecked(true);
  }
  // The exclusive pair: the later check wins, as when the user clicks.
  if (IsExtendedLayout(model)) Exclusive(chkNoCommProgActive, chkNoCommSolClose);
  // Setting a box that is already unchecked emits no toggled signal, so the hours panel is matched
  // to the check box here.
  ChkTotHorariosClick();
  // What the user sees now is what OK compares with.
  for (auto& [key, binding] : FBindings) binding.Baseline = binding.Get();
}

// ---------------------------------------------------------------------------
// Closing

void TfConfigSlu::BtnOKClick() {
  UnitImage& image = FSession.Image;
  // Keys are stored in the order of the settings table. Keys without a binding are skipped.
  for (const Setting& s : FSettings) {
    const auto it = FBindings.find(s.Key);
    if (it == FBindings.end()) continue;
    const QString now = it->second.Get();
    if (now == it->second.Baseline) continue;  // left as it was: no byte changes
    s.Store(now.toStdString(), image);
  }
  // Closing runs closeEvent, which first ends any entry that is still open.
  close();
}

void TfConfigSlu::Button2Click() { close(); }

void TfConfigSlu::closeEvent(QCloseEvent* event) {
  // An entry still open for one of the fields ends first.
  if (FEnterValue.IsRunning()) FEnterValue.reject();
  event->accept();
}

void TfConfigSlu::Button3Click() {
  // No separator is inserted, so ExeDir has to end with one for this path to be found.
  const QString page = Q(FOptions.ExeDir) + "help/flow_meters.htm";
  if (!QFile::exists(page)) {
    // If the page is missing, the message names the full path that was tried.
    ShowMessage("No help page is installed (" + page + ").");
    return;
  }
  QDesktopServices::openUrl(QUrl::fromLocalFile(page));
}

void TfConfigSlu::Button4Click() {
  // Calibration closes the window without storing anything. The callback is copied into a local
  // first and called after close.
  auto calibrate = [this] {
    auto next = FOptions.OnCalibrate;
    close();  // without writing
    if (next) next();
  };
  // With confirmations on, calibration runs only after Yes; otherwise it runs at once.
  if (FOptions.Confirmations) {
    AskYesNo(Q(editors::CalibrateQuestion()), calibrate);
    return;
  }
  calibrate();
}

void TfConfigSlu::Button6Click() {
  // The dialog opens non-modally in ExeDir, and its result arrives later through
  // FirmwareFileChosen.
  JvOpenDialog1->setDirectory(Q(FOptions.ExeDir));
  JvOpenDialog1->open();
}

// The steps run in this order: no file, then a failed file check, then a missing or refusing
// upgrade callback; each stops with a message. Only a request that is accepted clears the unit
// from the image, shows "Offline" and closes.
void TfConfigSlu::FirmwareFileChosen(const QString& path) {
  if (path.isEmpty()) {
    ShowMessage(editors::kNoFileSelected);
    return;
  }
  const std::string error = editors::CheckFirmwareFile(path.toStdString());
  if (!error.empty()) {
    ShowMessage(Q(error));
    return;
  }
  editors::FirmwareRequest request;
  request.File = path.toStdString();
  request.StationAddress = FSession.StationAddress;
  request.OldVersion = editors::FirmwareOldVersion(FSession.Image);
  if (!FOptions.OnFirmwareUpgrade || !FOptions.OnFirmwareUpgrade(request)) {
    ShowMessage(editors::kNoFirmwareWindow);
    return;
  }
  editors::ForgetUnitAfterUpgrade(FSession.Image);
  if (FOptions.ShowConnection) FOptions.ShowConnection("Offline");
  close();
}

// ---------------------------------------------------------------------------
// Value fields

void TfConfigSlu::EnterInt(TStaticTextPopUp* field, const QString& caption, const QString& prompt,
                           const QString& units, int minimum, int maximum, int step, int start,
                           std::function<QString(int)> shown) {
  // For 0 and 255 the range text reads "from 0 to 255".
  const QString range = QString("from %1 to %2").arg(minimum).arg(maximum);
  QPointer<TStaticTextPopUp> target(field);
  QPointer<TfConfigSlu> self(this);
  // The callback writes nothing on cancel, or when the window or the field has gone. Otherwise the
  // field shows the entered number formatted by shown.
  FEnterValue.BeginIntValue(this, caption, prompt, units, range, minimum, maximum, step, start,
                            [self, target, shown](bool ok) {
                              if (!ok || !self || !target) return;
                              target->setText(shown(self->FEnterValue.IntValue));
                            });
}

void TfConfigSlu::EnterAddress(TStaticTextPopUp* field, bool extended) {
  // The base address takes 0 to 127 and the extended address takes 128 to 254. The entry starts
  // from the number at the front of the field.
  const int lo = extended ? 128 : 0, hi = extended ? 254 : 127;
  QPointer<TStaticTextPopUp> target(field);
  QPointer<TfConfigSlu> self(this);
  FEnterValue.BeginIntValue(
      this, "Address Value",
      extended ? "Enter new value for Extended Address :" : "Enter new value for Base Address :",
      "(decimal)", QString("Allowed range : from %1 to %2").arg(lo).arg(hi), lo, hi, 1,
      LeadingInt(field->text()), [self, target](bool ok) {
        if (ok && self && target) target->setText(QString::number(self->FEnterValue.IntValue));
      });
}

void TfConfigSlu::EnterFrequency(bool tx) {
  const TSlu& d = FSession.Slu;
  // The entry range comes from the unit's TX or RX limits and its channel step. Whether entry is
  // free is passed on with them.
  const auto range = editors::FrequencyEntryRange(tx ? d.TxLow : d.RxLow, tx ? d.TxHigh : d.RxHigh,
                                                  d.ChannelStep, FOptions.FreeFrequencyEntry);
  TStaticTextPopUp* field = tx ? StaticText9 : StaticText10;
  const std::string key = tx ? "tx_frequency" : "rx_frequency";
  QPointer<TfConfigSlu> self(this);
  FEnterValue.BeginRealValue(
      this, tx ? "TX Frequency Value" : "RX Frequency Value",
      tx ? "Enter value for TX Frequency :" : "Enter value for RX Frequency :", "   (MHz)",
      Q(range.Text), range.Low, range.High, d.ChannelStep, field->text() + " ",
      [self, field, tx, key](bool ok) {
        if (!self) return;
        const double value = self->FEnterValue.RealValue;
        // The value is shown with four decimals; TX gets the suffix " Mhz" and RX gets " MHz".
        if (ok) field->setText(Q(FourDecimals(value)) + (tx ? " Mhz" : " MHz"));
        // A value in the forbidden band brings up a message and puts back the frequency the image
        // holds, as the settings table shows it.
        if (InForbiddenBand(value)) {
          self->ShowMessage(kForbiddenBandText);
          // Back to the frequency the image holds.
          if (const Setting* s = FindSetting(self->FSettings, key))
            field->setText(Q(s->Show(self->FSession.Image)));
        }
      });
}

void TfConfigSlu::StaticTextPopUp64Click(TStaticTextPopUp* field) {
  // Flow takes 0 to 255 in steps of 1, and the entry starts from the current number.
  EnterInt(field, "Max Admissible Flow ", "Enter value for Max Admissible Flow :", "(Mx. N. Flow)",
           0, 255, 1, LeadingInt(field->text()), [](int v) { return QString::number(v); });
}

void TfConfigSlu::StaticTextPopUp72Click(TStaticTextPopUp* field) {
  // From model 70 on, the entry counts in tens of seconds, from 0 to 255, and always starts at 0:
  // entering 12 shows "120". Older models take 0 to 2550 in steps of 10, which are shown as
  // entered.
  if (FContext.Model >= 70) {
    EnterInt(field, "Min Time Max Flow ", "Enter value for Min Time Max Flow :", "x10 Sec", 0, 255,
             1, 0, [](int v) { return QString::number(v * 10); });
  } else {
    EnterInt(field, "Min Time Max Flow ", "Enter value for Min Time Max Flow :", "(mult. 10)", 0,
             2550, 10, LeadingInt(field->text()), [](int v) { return QString::number(v); });
  }
}

void TfConfigSlu::stMaxPres1Click(TStaticTextPopUp* field) {
  // Pressure takes 0 to 127, starting from the current number.
  EnterInt(field, "Max Admissible Pressure ",
           "Enter value for Max Admissible Pressure :", "(Decimal)", 0, 127, 1,
           LeadingInt(field->text()), [](int v) { return QString::number(v); });
}

void TfConfigSlu::StTextPUOffeSeepClick() {
  // The entry always starts at 0. Entering 3 shows "3 x 64 s", and LeadingInt reads that back as
  // 3.
  EnterInt(StTextPUOffeSeep, "Time between measurements e-Seep ", "Enter value Time :", "   (s)", 1,
           255, 1, 0, [](int v) { return QString::number(v) + " x 64 s"; });
}

void TfConfigSlu::StTextPUBefore232Click() {
  // Both RS-232 times take 1 to 255000 ms, always start at 0, and are shown with " ms".
  EnterInt(StTextPUBefore232, "Time probe before RS-232 ON", "Enter value Time :", "   (ms)", 1,
           255000, 1, 0, [](int v) { return QString::number(v) + " ms"; });
}

void TfConfigSlu::StTextPURS232OffClick() {
  EnterInt(StTextPURS232Off, "Time RS-232 before OFF", "Enter value Time :", "   (ms)", 1, 255000,
           1, 0, [](int v) { return QString::number(v) + " ms"; });
}

// ---------------------------------------------------------------------------
// Selector events

void TfConfigSlu::StaticTextPopUp3ItemClick(const QString& caption, int index) {
  // Only models that pick a type common show or hide the group here. For all other models, only
  // the caption and the row layout change.
  if (editors::PicksTypeCommon(FContext.Model)) {
    if (index == 1) {  // 2 wires
      // With two wires the group is hidden and "common +" is checked, so it reads as "common +" on
      // OK.
      rbCommonPlus->setChecked(true);
      rgTipoComun->setEnabled(false);
      rgTipoComun->hide();
    } else {
      rgTipoComun->setEnabled(true);
      rgTipoComun->show();
      const int o = OptionsByte();
      if (o >= 0 && (o & 0x10))
        rbCommonMinus->setChecked(true);
      else
        rbCommonPlus->setChecked(true);
    }
  }
  StaticTextPopUp3->setText(caption);
  // Showing or hiding the group changes which Basic rows are visible, so the rows are laid out
  // again.
  ReflowBasic();
}

}  // namespace verdalo
