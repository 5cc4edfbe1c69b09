#pragma once
// What every program prints for --version.
#include <string>

namespace verdalo {

// "0.1.0"
std::string VersionNumber();
// The git revision the programs were built from ("3f2a9c1d0b7e", with
// "-dirty" for uncommitted changes), or "unknown" outside a git checkout.
std::string GitRevision();
// "verdalo 0.1.0 (git 3f2a9c1d0b7e)"
std::string VersionText(const std::string& program);

}  // namespace verdalo
