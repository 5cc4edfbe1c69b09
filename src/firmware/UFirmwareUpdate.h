#pragma once
// TfFirmwareUpdate ("fFirmwareUpdate", "Firmware Update"): the window of one
// firmware update. It shows what TAutomUpdateFW reports; the automaton does
// the work. Closing it while an update runs asks first: a unit cut off in the
// middle of an update stays in its loader without its program.
#include <QComboBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "firmware/UAutomUpdateFW.h"
#include "link/PortClient.h"

namespace verdalo {

class TEasyTimer;
class TMainForm;

class TfFirmwareUpdate : public QWidget, public IPortClient, public IFirmwareUpdateOwner {
  Q_OBJECT

 public:
  TfFirmwareUpdate(TComunic& com, IDispatcher& dispatcher, QWidget* parent = nullptr);
  ~TfFirmwareUpdate() override;

  // What the caller knows of the unit: file, station, family, old version
  // and the setup to back up. Preselects the frame size for the family.
  void SetTarget(const FirmwareTarget& target);
  const FirmwareTarget& Target() const { return FTarget; }
  TAutomUpdateFW& Automaton() { return *FAutomaton; }

  // "Start", "Close" and the timer's tick.
  void Button1Click();
  void Button2Click();
  void EasyTimer1Timer();

  // How a yes/no question is put to the user: the answer comes back through
  // `answer`. The standard one is a window-modal message box; tests put
  // their own in its place.
  using Question = std::function<void(const QString& text, std::function<void(bool)> answer)>;
  void SetQuestion(Question question) { FQuestion = std::move(question); }
  static const char* CloseQuestionText();

  // IPortClient.
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;
  bool HoldQuit(std::function<void()> quit) override;

  // IFirmwareUpdateOwner.
  void StateChanged(int state) override;
  void ShowStatusText(const std::string& text) override;
  void ProgressRange(int maximum) override;
  void ProgressStep() override;
  void ShowBackup(const std::string& text) override;
  void ShowNewVersion(const std::string& text, bool equal) override;
  void TimerEnabled(bool enabled) override;
  void UpdateEnded(FirmwareOutcome outcome, const std::string& text) override;

  QLabel* Label1 = nullptr;        // file name
  QLabel* StaticText1 = nullptr;   // old version
  QLabel* StaticText2 = nullptr;   // new version
  QComboBox* ComboBox1 = nullptr;  // frame size
  QLabel* Image1 = nullptr;        // the warning icon
  QLabel* Label2 = nullptr;        // "Warning ! Old and New Firmware"
  QLabel* Label3 = nullptr;        // "Versions are equal !"
  QProgressBar* ProgressBar1 = nullptr;
  QLabel* Label4 = nullptr;        // status line
  QLabel* Label5 = nullptr;        // where the backup went
  QPushButton* Button1 = nullptr;  // "Start"
  QPushButton* Button2 = nullptr;  // "Close"
  TEasyTimer* EasyTimer1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowWarning(bool visible);
  void Ask(const QString& text, std::function<void(bool)> answer);

  TComunic& FCom;
  FirmwareTarget FTarget;
  std::unique_ptr<TAutomUpdateFW> FAutomaton;
  Question FQuestion;
  bool FCloseConfirmed = false;
  bool FAsking = false;
};

// Opens the update window for a firmware file, as the configuration editors'
// "Firmware Upgrade" buttons do once their own window is closed: checks the
// file's checksum, takes what the update needs from the session (station,
// model, old version, the setup read at connection), opens the window, then
// marks the family's image unknown and shows "Offline". Returns "" when the
// window is open, else the message to show ("There is no file selected, try
// again.", "ERROR: WRONG CRC IN FILE: " + file, "ERROR: Unable to create
// FirmwareUpdate form.").
std::string OpenFirmwareUpdate(TMainForm& form, const std::string& fileName, bool hub);

}  // namespace verdalo
