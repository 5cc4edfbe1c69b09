#pragma once
// TfCalibAna ("fCalibAna", "Analog Inputs Calibration"): calibrates the
// current measurement of a field unit's analog input 1 against 4 mA and
// 19 mA, then writes the gain word and offset byte to 560..571, has the unit
// apply them and reads them back. The numbers are in editors/CalibAnaRules.h.
#include <QWidget>
#include <functional>

#include "editors/CalibAnaRules.h"
#include "editors/StepListRun.h"
#include "link/PortClient.h"
#include "model/Session.h"

class QFrame;
class QGroupBox;
class QLabel;
class QPushButton;
class QToolButton;

namespace verdalo {

class TfCalibAna : public QWidget, public IPortClient {
  Q_OBJECT

 public:
  TfCalibAna(TSession& session, TSecuencia& seq, QWidget* parent = nullptr);
  ~TfCalibAna() override;

  // The open operation: readings forgotten, lamps silver, Save disabled.
  void InitCalibration();

  void SpeedButton19Click();  // step 1
  void SpeedButton1Click();   // step 2
  void SpeedButton2Click();   // Save Calibration

  void ShowLowReading(const Bytes& two);
  void ShowHighReading(const Bytes& two);
  void CheckSavedCalibration(const Bytes& twelve);

  // IPortClient
  void PortData(const Bytes& reply) override;
  void PortTimeout() override;

  std::int32_t LowReading() const { return FLow; }
  std::int32_t HighReading() const { return FHigh; }
  // The colour a lamp is painted.
  static editors::Lamp LampOf(const QFrame* shape);

  // Messages go through this so that nothing waits in a nested loop.
  std::function<void(const QString&)> ShowMessage;

  QLabel *Label3 = nullptr, *Label4 = nullptr, *Label1 = nullptr, *Label5 = nullptr,
         *Label2 = nullptr, *Label7 = nullptr, *Label6 = nullptr, *Label12 = nullptr;
  QToolButton *SpeedButton19 = nullptr, *SpeedButton1 = nullptr, *SpeedButton2 = nullptr;
  QLabel *StaticText7 = nullptr, *StaticText1 = nullptr;
  QFrame *Shape22 = nullptr, *Shape1 = nullptr, *Shape2 = nullptr, *Shape3 = nullptr;
  QGroupBox *GroupBox1 = nullptr, *GroupBox2 = nullptr;
  QLabel *Label9 = nullptr, *Label11 = nullptr, *Label17 = nullptr, *Label19 = nullptr;
  QPushButton* Button3 = nullptr;

 private:
  void Paint(QFrame* shape, editors::Lamp lamp);
  void ShowReading(const Bytes& two, bool high);
  void ShowEvaluation();
  void SetSaveEnabled(bool enabled);

  TSession& FSession;
  editors::TStepListRun FRun;
  std::int32_t FLow = editors::kNotMeasured;
  std::int32_t FHigh = editors::kNotMeasured;
  std::optional<editors::CalibCoefficients> FStored;
};

}  // namespace verdalo
