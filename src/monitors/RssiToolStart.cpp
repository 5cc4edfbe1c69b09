/*
 * Plans the start with PlanRssiToolLaunch, then starts the program detached in its own folder.
 * Returns the plan's error or a start failure as text, or an empty string on success.
 */
#include "monitors/RssiToolStart.h"

#include <QProcess>
#include <QStringList>

#include "monitors/RssiToolLaunch.h"

namespace verdalo {

QString StartRssiTool(const QString& suiteDir, const QString& port, int unitAddress) {
  const RssiToolLaunch l =
      PlanRssiToolLaunch(suiteDir.toStdString(), port.toStdString(), unitAddress);
  if (l.program.empty()) return QString::fromStdString(l.error);
  QStringList args;
  for (const std::string& a : l.arguments) args << QString::fromStdString(a);
  const QString program = QString::fromStdString(l.program);
  if (!QProcess::startDetached(program, args, QString::fromStdString(l.workingDir)))
    return "Unable to start " + program + ".";
  return {};
}

}  // namespace verdalo
