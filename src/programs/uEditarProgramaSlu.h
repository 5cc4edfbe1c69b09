#pragma once
// TfEditarProgramaSlu ("Program"): edits one weekly program of the image.
// The editor works on the fields of the record (programs/ProgramRecords.h);
// a field changes only when the user picks or enters a value, so OK with
// nothing changed stores the record as it was. The image changes on OK only.
#include <QDialog>
#include <array>
#include <functional>

#include "model/Session.h"
#include "programs/ProgramPictures.h"
#include "programs/ProgramRecords.h"

class QPushButton;
class QGroupBox;

namespace verdalo {

class TfEnterValue;
class TStaticTextPopUp;

class TfEditarProgramaSlu : public QDialog {
  Q_OBJECT

 public:
  TfEditarProgramaSlu(TSession& session, TfEnterValue& enterValue, QWidget* parent = nullptr);

  // Edits program n: the list is disabled, the editor shows; `done` runs
  // once with true when OK stored the program, false on Cancel or close.
  // Returns at once; nothing waits in a loop.
  void EditProgram(QWidget* list, int n, std::function<void(bool ok)> done);

  const programs::WeeklyFields& Fields() const { return FFields; }

  TStaticTextPopUp *StaticTextPopUp1 = nullptr, *StaticTextPopUp9 = nullptr;
  std::array<programs::TTogglePicture*, 7> Image{};  // Image1..Image7
  TStaticTextPopUp *StaticTextPopUp2 = nullptr, *StaticTextPopUp3 = nullptr,
                   *StaticTextPopUp4 = nullptr, *StaticTextPopUp5 = nullptr,
                   *StaticTextPopUp6 = nullptr, *StaticTextPopUp7 = nullptr;
  TStaticTextPopUp *StaticTextPopUp8 = nullptr, *StaticTextPopUp10 = nullptr;
  QPushButton *Button1 = nullptr, *Button2 = nullptr;

  void Button1Click();  // OK
  void Button2Click();  // Cancel

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void ShowFields();
  void Finish(bool ok);

  TSession& FSession;
  TfEnterValue& FEnterValue;
  QWidget* FList = nullptr;
  int FNumber = 0;
  programs::WeeklyFields FFields;
  std::function<void(bool)> FDone;
};

}  // namespace verdalo
