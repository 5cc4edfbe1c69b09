#pragma once
// Starts the radio diagnostics program for a receive test, without waiting
// for it. Returns "" when it was started, else the text to show the user
// (which names every place the program was looked for when it is missing).
#include <QString>

namespace verdalo {

QString StartRssiTool(const QString& suiteDir, const QString& port, int unitAddress);

}  // namespace verdalo
