/*
 * Keeps one process-wide session as a function-local static, built on first call.
 */
#include "model/Session.h"

namespace verdalo {

TSession& Session() {
  static TSession session;
  return session;
}

}  // namespace verdalo
