// The settings file's lines, arbitrary, parsed as at start-up and applied to
// a port that is never opened, the codecs and a session.
//
// Besides the sanitizers, it checks that a port line the parser accepted is
// accepted by the port as well.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "FuzzInput.h"
#include "formats/AtomicFile.h"
#include "formats/SettingsApply.h"
#include "formats/SettingsFile.h"
#include "link/UComunicacion.h"
#include "link/UComunicacionModbus.h"
#include "transport/Dispatchers.h"
#include "transport/UComPort.h"

using namespace verdalo;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  SettingsFile file;
  file.SetLines(SplitLines(in.RestText()));
  const SettingsLoadResult r = ParseSettings(file);
  if (r.error.empty() != (r.failedLine == -1)) std::abort();

  ManualDispatcher dispatcher;
  TComPort port("fuzz", {}, {}, dispatcher);
  TComunic com(port);
  TComunicModbus modbus(port);
  TSession session;
  const std::string applied = ApplySettings(r.values, port, com, modbus, session);
  if (r.values.portSettings && !applied.empty()) std::abort();  // parser and port disagree

  (void)MonitorSectionsText(MonitorSectionsFromText(r.values.monitorSections.value_or("")));
  return 0;
}
