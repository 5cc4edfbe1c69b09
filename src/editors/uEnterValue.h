#pragma once
// TfEnterValue: the "Enter New Value" dialog every editor and monitor uses to
// have the user type a whole number, a text or a real number. The acceptance
// rules live in editors/EntryRules.h; this window shows them and hands the
// result to a continuation.
//
// One instance lives for the whole run; it is shown and hidden, never freed
// between uses. While an entry runs the calling window is disabled and the
// dialog is the only window that takes input; timers and port events of the
// other windows keep running.
#include <QDialog>
#include <QPointer>
#include <QString>
#include <cstdint>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace verdalo {

class TfEnterValue : public QDialog {
  Q_OBJECT

 public:
  using TDone = std::function<void(bool accepted)>;

  explicit TfEnterValue(QWidget* owner = nullptr);
  ~TfEnterValue() override;

  // Each entry returns at once; done runs once the user has ended it, with
  // true when a valid value was confirmed (then in IntValue, TextValue or
  // RealValue) and false on Cancel, Escape or closing the dialog. Nothing
  // waits in a loop of its own: the caller continues in done.
  void BeginIntValue(QWidget* parent, const QString& caption, const QString& prompt,
                     const QString& units, const QString& range, std::int32_t minimum,
                     std::int32_t maximum, std::int32_t step, std::int32_t initial, TDone done);
  void BeginTextValue(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& units, const QString& range, std::int32_t minLength,
                      std::int32_t maxLength, const QString& initial, TDone done);
  void BeginRealValue(QWidget* parent, const QString& caption, const QString& prompt,
                      const QString& units, const QString& range, double minimum, double maximum,
                      double step, const QString& initialDisplay, TDone done);

  bool IsRunning() const { return FRunning; }
  bool InErrorState() const;

  // Results of the last OK press of each kind (see the rules for when an OK
  // press overwrites them).
  std::int32_t IntValue = 0;
  QString TextValue;
  double RealValue = 0.0;

  // Components.
  QLabel* Label1 = nullptr;        // prompt
  QLineEdit* Edit1 = nullptr;      // the value being typed
  QLabel* Label2 = nullptr;        // units
  QLabel* Label3 = nullptr;        // range text
  QLabel* Image1 = nullptr;        // warning picture, blinks while an entry is refused
  QTimer* Timer1 = nullptr;        // blink timer
  QPushButton* Button1 = nullptr;  // OK
  QPushButton* Button2 = nullptr;  // Cancel

  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  enum class Kind { Int, Text, Real };
  void Begin(Kind kind, QWidget* parent, const QString& caption, const QString& prompt,
             const QString& units, const QString& range, const QString& startText, TDone done);
  void Button1Click();
  void Button2Click();
  void Timer1Timer();
  void SetErrorState(bool on);
  void ReadyForInput();
  void Finish(bool ok);

  Kind FKind = Kind::Int;
  std::int32_t FIntMin = 0, FIntMax = 0, FIntStep = 1;
  std::int32_t FLenMin = 0, FLenMax = 0;
  double FRealMin = 0.0, FRealMax = 0.0, FRealStep = 0.0;
  bool FRunning = false;
  QPointer<QWidget> FParent;
  TDone FDone;
};

}  // namespace verdalo
