#pragma once
// TfConfigSlu ("fConfigSlu", "UNIT CONFIGURATION"): the field unit's
// configuration on six pages. It reads the session's image when it opens and
// writes it back only on OK; it sends nothing itself (SEND does).
//
// Every control that shows a setting is bound to the setting of the same key
// in the settings table (model/SluSettings.h): populate shows the table's
// text, OK stores the texts that the user changed, in the table's order. A
// setting the user left as it was writes no byte, so OK after changing
// nothing leaves the image as it was.
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "editors/ConfigSluRules.h"
#include "editors/uStaticTextPopup.h"
#include "model/Session.h"
#include "model/SluSettings.h"

class QCheckBox;
class QFileDialog;
class QFrame;
class QGroupBox;
class QLabel;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace verdalo {

class TfEnterValue;

class TfConfigSlu : public QWidget {
  Q_OBJECT

 public:
  // What the editor needs from the shell.
  struct Options {
    bool FreeFrequencyEntry = false;  // settings line 25 is "N"
    bool Confirmations = false;       // settings line 33 is "Y"
    std::string ExeDir;               // with a trailing separator (help pages)
    // "Cal": clears the status text and opens the calibration window (the
    // editor has closed itself by then).
    std::function<void()> OnCalibrate;
    // "Firmware Upgrade": opens the firmware window on the checked file.
    // Returns false when the window could not be made.
    std::function<bool(const editors::FirmwareRequest&)> OnFirmwareUpgrade;
    // Status panel 1 ("Offline" after an upgrade has started).
    std::function<void(const std::string&)> ShowConnection;
  };

  TfConfigSlu(TSession& session, TfEnterValue& enterValue, Options options,
              QWidget* parent = nullptr);
  ~TfConfigSlu() override;

  // The open operation: lays out the pages for the unit and fills them.
  void InitConfig();

  void BtnOKClick();
  void Button2Click();  // Cancel
  void Button3Click();  // "?"
  void Button4Click();  // "Cal"
  void Button6Click();  // "Firmware Upgrade"
  // The firmware file chosen (empty: none); split from Button6Click so that
  // it runs without a file dialog as well.
  void FirmwareFileChosen(const QString& path);

  // Messages and questions go through these, so that nothing waits in a
  // nested loop; tests replace them.
  std::function<void(const QString&)> ShowMessage;
  std::function<void(const QString&, std::function<void()> yes)> AskYesNo;

  // The control bound to a setting key (nullptr when the unit has none).
  QWidget* ControlFor(const std::string& key) const;
  // A bound control's text: the selector's text, "Yes"/"No" for a check box,
  // the selected item of a radio group.
  QString TextOf(const std::string& key) const;
  void SetTextOf(const std::string& key, const QString& text);

  // Components named as the unit's other tools name them.
  QTabWidget* PageControl1 = nullptr;  // the six pages
  QTabWidget* PageControl2 = nullptr;  // "Flow Meters" sub-pages
  QTabWidget* PageControl3 = nullptr;  // "Analog Inputs" sub-pages
  QWidget *TabBasic = nullptr, *TabTotalizers = nullptr, *TabFlowMeters = nullptr,
          *TabAnalog = nullptr, *TabHistorical = nullptr, *TabSpecial = nullptr;
  QWidget *TabFlowFactor = nullptr, *TabOverflow = nullptr, *TabOverPressure = nullptr;
  std::array<QWidget*, 8> TabAnalogInput{};
  QWidget* TabESeep = nullptr;

  TStaticTextPopUp *StaticText7 = nullptr, *StaticText1 = nullptr, *StaticTextPopUp1 = nullptr,
                   *StaticText9 = nullptr, *StaticText10 = nullptr, *StaticTextPopUp3 = nullptr,
                   *StaticTextPopUp60 = nullptr, *StaticTextPopUp71 = nullptr,
                   *stAttachedTessapad = nullptr, *stGeneralValve = nullptr, *stVcargaCon = nullptr;
  QLabel *lblConnection = nullptr, *lblOperationMode = nullptr, *lblTessapad = nullptr,
         *lblGeneralValve = nullptr, *lblVcargaCon = nullptr;
  QGroupBox* rgTipoComun = nullptr;
  QRadioButton *rbCommonPlus = nullptr, *rbCommonMinus = nullptr;
  QCheckBox *chkNoCommSolClose = nullptr, *chkNoCommProgActive = nullptr;
  QPushButton *BtnOK = nullptr, *Button2 = nullptr, *Button3 = nullptr, *Button4 = nullptr,
              *Button6 = nullptr;
  QFileDialog* JvOpenDialog1 = nullptr;

  // Rows by number (index 0 = row 1).
  std::array<TStaticTextPopUp*, 16> stDivider{}, stFlowFactor{}, stOverflowMeter{},
      StaticTextPopUp64{}, StaticTextPopUp72{}, stPressureInput{};
  std::array<QWidget*, 16> rowDivider{}, rowFlowFactor{}, rowOverflow{}, rowPressureInput{};
  std::array<TStaticTextPopUp*, 6> stPressureMeter{};
  std::array<TStaticTextPopUp*, 4> stMaxPres{}, stOnTime{}, stOffTime{}, stSignalType{}, stGain{},
      stSupplyVoltage{};
  std::array<QWidget*, 4> rowMaxPres{};
  std::array<QLabel*, 4> lblGain{}, lblSupplyVoltage{};
  TStaticTextPopUp *StTextPUOffeSeep = nullptr, *StTextPUBefore232 = nullptr,
                   *StTextPURS232Off = nullptr;
  QCheckBox *ChkSolenoidState = nullptr, *ChkTotHorarios = nullptr, *ChkDailyTotalizer = nullptr,
            *ChkCommState = nullptr, *ChkDirectMode = nullptr;
  QFrame* PanelHours = nullptr;
  std::array<QCheckBox*, 24> ChkHour{};
  TStaticTextPopUp *stTotHistorical = nullptr, *stAnalogHistIdle = nullptr,
                   *stAnalogHistOpen = nullptr;
  QGroupBox* gbAnalogHistorical = nullptr;
  QLabel *lblOverflowHeader1 = nullptr, *lblOverflowHeader2 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Binding {
    std::function<QString()> Get;
    std::function<void(const QString&)> Set;
    QString Baseline;
  };

  void FormCreate();
  void BuildBasic();
  void BuildTotalizers();
  void BuildFlowMeters();
  void BuildAnalog();
  void BuildHistorical();
  void BuildSpecial();
  void LayoutForUnit();
  // Closes up the "Basic" page's rows around those the unit does not have.
  void ReflowBasic();
  void Populate();

  TStaticTextPopUp* Selector(QWidget* parent, const char* name, const QRect& geometry);
  void Bind(const std::string& key, TStaticTextPopUp* control);
  void Bind(const std::string& key, QCheckBox* control);
  void BindTypeCommon();

  // Value fields.
  void EnterAddress(TStaticTextPopUp* field, bool extended);
  void EnterFrequency(bool tx);
  void StaticTextPopUp64Click(TStaticTextPopUp* field);
  void StaticTextPopUp72Click(TStaticTextPopUp* field);
  void stMaxPres1Click(TStaticTextPopUp* field);
  void StTextPUOffeSeepClick();
  void StTextPUBefore232Click();
  void StTextPURS232OffClick();
  void EnterInt(TStaticTextPopUp* field, const QString& caption, const QString& prompt,
                const QString& units, int minimum, int maximum, int step, int start,
                std::function<QString(int)> shown);

  void StaticTextPopUp3ItemClick(const QString& caption, int index);
  void ChkTotHorariosClick();
  void Exclusive(QCheckBox* checked, QCheckBox* other);
  // The options byte of the model's layout.
  int OptionsByte() const;

  TSession& FSession;
  TfEnterValue& FEnterValue;
  Options FOptions;
  SettingsContext FContext;
  std::vector<Setting> FSettings;
  std::map<std::string, Binding> FBindings;
  std::map<std::string, QWidget*> FControls;
  QMenu* FPopupMenu = nullptr;
  struct BasicRow {
    int Top = 0;
    int Height = 0;
    std::vector<std::pair<QWidget*, int>> Items;  // control, offset from the row's top
  };
  std::vector<BasicRow> FBasicRows;
};

}  // namespace verdalo
