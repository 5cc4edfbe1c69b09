#pragma once
// The child windows of the suite, registered on the main window by class name.

namespace verdalo {

class TMainForm;

// Registers every child window the suite can open on form.
void RegisterWindows(TMainForm& form);

}  // namespace verdalo
