#pragma once
// TFEditPrgSLUG6STD ("Programas genéricos"): edits one generic program of a
// model 72 unit: disabled, weekly ("Semanal") on chosen days or periodic
// ("Periódico") every 1 to 15 days, valid between two dates, one start a
// day, stopped after a time or a volume. The shared frame is in
// uEditPrgSLUFec.h.
#include <array>

#include "programs/ProgramPictures.h"
#include "programs/uEditPrgSLUFec.h"

class QLabel;

namespace verdalo {

class TFEditPrgSLUG6STD : public TfEditPrgBase {
  Q_OBJECT

 public:
  TFEditPrgSLUG6STD(TSession& session, TfEnterValue& enterValue, QWidget* parent = nullptr);
  const programs::GenericFields& Fields() const { return FFields; }

  // Shows the controls of a type: 0 "Disabled", 1 "Semanal", 2 "Periódico".
  void StTextPopUpTipoItemClick(int index);

  QGroupBox* GroupBox2 = nullptr;  // days of the week
  std::array<programs::TTogglePicture*, 7> Image{};
  QSpinBox* JvValDiasEntreRiego = nullptr;
  QWidget* DaysBetween = nullptr;  // "Irrigation each" .. "días"
  QDateEdit* JvDateTPFecFin = nullptr;

 protected:
  void Load(const Bytes& record) override;
  Bytes Store(const Bytes& record) override;

 private:
  void Layout(programs::GenericType type);

  programs::GenericFields FFields;
  bool FLoadingOwn = false;
};

}  // namespace verdalo
