#pragma once
// TfConfigHcu ("fConfigHcu", "UNIT CONFIGURATION"): the hub's radio, timing,
// safety and polling-frame settings. It reads the session's image when it
// opens and writes it back only on OK; SEND takes the image to the hub.
//
// OK writes, in the hub block's order, the fields whose text the user
// changed: a field left as it was writes no byte, so OK after changing
// nothing leaves the image as it was, whatever bytes it holds.
#include <QWidget>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "editors/StepListRun.h"
#include "editors/uStaticTextPopup.h"
#include "link/PortClient.h"
#include "model/Session.h"

class QFileDialog;
class QLabel;
class QMenu;
class QPushButton;
class QTabWidget;

namespace verdalo {

class TfEnterValue;

class TfConfigHcu : public QWidget, public IPortClient {
  Q_OBJECT

 public:
  struct Options {
    bool FreeFrequencyEntry = false;  // settings line 25 is "N"
    std::string ExeDir;
    // "Firmware Upgrade" with a checked file, after this window has closed:
    // opens the firmware window; returns "" or the message to show.
    std::function<std::string(const std::string& file)> OnFirmwareUpgrade;
    std::function<void(const std::string&)> ShowStatus;      // panel 0
    std::function<void(const std::string&)> ShowConnection;  // panel 1
  };

  TfConfigHcu(TSession& session, TfEnterValue& enterValue, TSecuencia& seq, Options options,
              QWidget* parent = nullptr);
  ~TfConfigHcu() override;

  // Fills the fields from the image (nothing when it holds no hub).
  void InitConfig();

  void Button1Click();  // OK
  void Button2Click();  // Cancel
  void Button6Click();  // "Firmware Upgrade"
  void FirmwareFileChosen(const QString& path);
  void BIniFrammingClick();
  void StaticTextPopUp2ItemClick(int index);

  // IPortClient
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  // Messages go through this, so that nothing waits in a nested loop; tests
  // replace it.
  std::function<void(const QString&)> ShowMessage;

  // Components.
  QTabWidget* PageControl1 = nullptr;
  QWidget *TabBasic = nullptr, *TabAdvanced = nullptr, *TabSecurity = nullptr,
          *TabFramming = nullptr, *TabSpecial = nullptr;
  TStaticTextPopUp *StaticText7 = nullptr, *StaticText1 = nullptr, *StaticTextPopUp1 = nullptr,
                   *StaticText9 = nullptr, *StaticText10 = nullptr, *StaticTextPopUp2 = nullptr,
                   *StaticTextPopUp3 = nullptr, *StaticTextPopUp6 = nullptr;
  TStaticTextPopUp *StaticText4 = nullptr, *StaticTextPopUp5 = nullptr, *StaticText2 = nullptr,
                   *StaticTextPopUp4 = nullptr, *StaticTextPopUp7 = nullptr;
  TStaticTextPopUp *StaticText5 = nullptr, *StaticText47 = nullptr, *StaticText3 = nullptr,
                   *StaticText6 = nullptr, *StaticTextPopUp10 = nullptr, *StaticText8 = nullptr;
  // Framing rows 0..13: contents and length.
  std::array<TStaticTextPopUp*, 14> FrameContents{}, FrameLength{};
  // FS1 (index 0) and FS0 (index 1): R, S, indexes, extra.
  std::array<TStaticTextPopUp*, 2> FsR{}, FsS{}, FsIndexes{}, FsExtra{};
  QWidget* PanelFramming = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr, *BIniFramming = nullptr, *Button6 = nullptr,
              *ButtonExport = nullptr, *ButtonImport = nullptr, *ButtonImportOptions = nullptr;
  QFileDialog* JvOpenDialog1 = nullptr;

 private:
  void FormCreate();
  void BuildBasic();
  void BuildAdvanced();
  void BuildSecurity();
  void BuildFramming();
  void BuildSpecial();
  void Populate();
  void PopulateFramming();
  void Remember(TStaticTextPopUp* field);
  bool Changed(const TStaticTextPopUp* field) const;
  int Model() const;

  TStaticTextPopUp* Field(QWidget* parent, const char* name, const QRect& geometry,
                          const QString& hint = {});
  TStaticTextPopUp* List(QWidget* parent, const char* name, const QRect& geometry,
                         const QStringList& items);
  void EnterInt(TStaticTextPopUp* field, const QString& caption, const QString& prompt,
                const QString& units, const QString& range, int minimum, int maximum, int step,
                const QString& suffix);
  void EnterFrequency(bool tx);
  void EnterEof();
  void EnterHexList(TStaticTextPopUp* field, TStaticTextPopUp* length, const QString& caption,
                    const QString& prompt, int minLength, int maxLength, int maxItems);
  void EnterRs(TStaticTextPopUp* field);
  void FrammingBusy(bool busy);

  TSession& FSession;
  TfEnterValue& FEnterValue;
  Options FOptions;
  editors::TStepListRun FRun;
  QMenu* FPopupMenu = nullptr;
  std::map<const TStaticTextPopUp*, QString> FBaseline;
};

}  // namespace verdalo
