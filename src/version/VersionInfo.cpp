/*
 * Turns the build's version and git revision macros into strings and formats them as the program
 * name, the version and "(git revision)".
 */
#include "version/VersionInfo.h"

#include "GitRevision.h"
#include "Version.h"

namespace verdalo {

std::string VersionNumber() { return VERDALO_VERSION; }

std::string GitRevision() { return VERDALO_GIT_REVISION; }

std::string VersionText(const std::string& program) {
  return program + " " + VersionNumber() + " (git " + GitRevision() + ")";
}

}  // namespace verdalo
