/*
 * Builds the list of generic programs on the shared table list: the constructor passes the Generic
 * format, window name, height, step string and window kind, and NewEditor supplies the matching
 * editor.
 */
#include "programs/uProgramSLUG6STD.h"

#include "programs/uEditPrgSLUG6STD.h"

namespace verdalo {

TFProgramSLUG6STD::TFProgramSLUG6STD(TSecuencia& seq, TSession& session, IShellHost& shell,
                                     TfEnterValue& enterValue, QWidget* parent)
    : TProgramTableList(seq, session, shell, enterValue, programs::ProgramFormat::Generic,
                        "FProgramSLUG6STD", 527, "821,822,823,836,837,831,832,833,838,0",
                        ListWindow::ProgramG6Std, parent) {}

TfEditPrgBase* TFProgramSLUG6STD::NewEditor() {
  return new TFEditPrgSLUG6STD(FSession, FEnterValue, this);
}

}  // namespace verdalo
