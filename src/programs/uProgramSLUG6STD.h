#pragma once
// TFProgramSLUG6STD ("FProgramSLUG6STD"): the list of the 40 generic
// programs of a model 72 unit; see uProgramSLUFec.h for the list itself.
#include "programs/uProgramSLUFec.h"

namespace verdalo {

class TFProgramSLUG6STD : public TProgramTableList {
  Q_OBJECT

 public:
  TFProgramSLUG6STD(TSecuencia& seq, TSession& session, IShellHost& shell, TfEnterValue& enterValue,
                    QWidget* parent = nullptr);

 protected:
  TfEditPrgBase* NewEditor() override;
};

}  // namespace verdalo
