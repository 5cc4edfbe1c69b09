#pragma once
// TfMonitorBtn ("fMonitorBtn", caption "UNIT MonitorBtn") and TfMonitoreSeep
// ("fMonitoreSeep", caption "UNIT MONITOR", tag 3): the monitors of the
// push-button unit (model 26) and of the e-Seep probe unit (model 27). Both
// are the field-unit monitor window on their own run, with one "Reset
// Overflow Alarms" button instead of the per-output resets, one voltage
// field, and the button unit's 32 user totalizers or the probe's sensors.
#include <array>

#include "monitors/uMonitor.h"

namespace verdalo {

class TfSmallUnitMonitor : public TfMonitor {
  Q_OBJECT

 public:
  void ShowSmallUnit(const monitor::SmallUnitView& view) override;
  void RequestsChanged() override;
  monitor::TSmallUnitRun& SmallRun() { return static_cast<monitor::TSmallUnitRun&>(Run()); }

  void ResetAlarmsClick();
  void UserTotalizerClick(int n);
  void ProbeMeasureClick();

  QPushButton* BResetOverflow = nullptr;
  QLabel* stVoltage = nullptr;
  QCheckBox* CheckBoxExtra = nullptr;  // "Users Totalizers" / "e-Seep probe"
  QGroupBox* SectionExtra = nullptr;
  std::array<QLabel*, 32> pUT{};     // user totalizers (button unit)
  std::array<QFrame*, 4> PSensor{};  // probe sensors (tag 2: value, tag 1: bar frame)
  std::array<QLabel*, 4> SensorValue{};
  std::array<QFrame*, 4> SensorBar{}, SensorFrame{};
  QPushButton* BSeep = nullptr;

 protected:
  explicit TfSmallUnitMonitor(MonitorWindowEnv env, QWidget* parent);
  bool ExtendedEntry() const override;
  void ShowSections() override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildExtras();
  void RefreshExtras();
  bool FButton = false;
};

class TfMonitorBtn : public TfSmallUnitMonitor {
  Q_OBJECT
 public:
  explicit TfMonitorBtn(MonitorWindowEnv env, QWidget* parent = nullptr);
};

class TfMonitoreSeep : public TfSmallUnitMonitor {
  Q_OBJECT
 public:
  explicit TfMonitoreSeep(MonitorWindowEnv env, QWidget* parent = nullptr);
};

}  // namespace verdalo
