#pragma once
// The editors of the dated (TFEditPrgSLUFec, models 63, 69, 70) and generic
// (TFEditPrgSLUG6STD, model 72) programs share their frame: type and output
// selectors, a start date, the start time, the stop condition (time, volume
// and its unit) and OK / Cancel. Like the weekly editor they work on the
// record's fields: a field changes only when the user changes it, so OK with
// nothing changed stores the record as it was; a stored output above the
// unit's output count shows "?" and is kept unless another one is picked.
#include <QDialog>
#include <functional>

#include "model/Session.h"
#include "programs/ProgramRecords.h"

class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;
class QSpinBox;
class QVBoxLayout;

namespace verdalo {

class TfEnterValue;
class TStaticTextPopUp;

class TfEditPrgBase : public QDialog {
  Q_OBJECT

 public:
  // Edits program n; `done` runs once with true when OK stored it. The list
  // is disabled meanwhile. Returns at once.
  void EditProgram(QWidget* list, int n, std::function<void(bool ok)> done);

  TStaticTextPopUp *StTextPopUpTipo = nullptr, *StTextPopUpSolenoide = nullptr;
  QGroupBox* GroupBox3 = nullptr;  // Validity (the dated editor: the start)
  QDateEdit* JvDateTPFecIni = nullptr;
  QSpinBox *JvValEHora = nullptr, *JvValEMinuto = nullptr;
  QGroupBox* GroupBox1 = nullptr;  // Stop Condition
  TStaticTextPopUp *StTextPopUpTiempo = nullptr, *StTextPopUpVolumen = nullptr;
  QGroupBox* rgUnidad = nullptr;
  QRadioButton *rbM3 = nullptr, *rbPulses = nullptr;
  QPushButton *BtnOK = nullptr, *BtnCancel = nullptr;
  QLabel* lblStart = nullptr;

  void BtnOKClick();
  void BtnCancelClick();

 protected:
  TfEditPrgBase(TSession& session, TfEnterValue& enterValue, programs::ProgramFormat format,
                QWidget* parent);
  void closeEvent(QCloseEvent* event) override;

  // What each editor adds: its own fields loaded from / stored into the
  // record, and the output and stop fields they share.
  virtual void Load(const Bytes& record) = 0;
  virtual Bytes Store(const Bytes& record) = 0;
  struct Common {
    int Output = 0;
    programs::Date Start;
    int Hour = 0, Minute = 0;
    int Volume = 0;
    bool Pulses = false;
    int TimeMinutes = 0;
  };
  void ShowCommon(const Common& c);
  Common FCommon;
  QVBoxLayout* FTop = nullptr;
  TSession& FSession;

 private:
  void Finish(bool ok);
  void ShowStop();

  TfEnterValue& FEnterValue;
  programs::ProgramFormat FFormat;
  QWidget* FList = nullptr;
  int FNumber = 0;
  std::function<void(bool)> FDone;
  bool FLoading = false;
};

class TFEditPrgSLUFec : public TfEditPrgBase {
  Q_OBJECT

 public:
  TFEditPrgSLUFec(TSession& session, TfEnterValue& enterValue, QWidget* parent = nullptr);
  const programs::DatedFields& Fields() const { return FFields; }

 protected:
  void Load(const Bytes& record) override;
  Bytes Store(const Bytes& record) override;

 private:
  programs::DatedFields FFields;
};

}  // namespace verdalo
