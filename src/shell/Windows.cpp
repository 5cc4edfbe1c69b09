// The child windows the suite can open, by class name. A window that is not
// listed here makes its button say that it is not available yet.
#include "shell/MAIN.h"

namespace verdalo {

void RegisterWindows(TMainForm& /*form*/) {}

}  // namespace verdalo
