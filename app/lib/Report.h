// The final state of a run as one JSON object (`--report json`).
#pragma once

#include <string>

#include "app/lib/Session.h"

namespace paddock::app {

// Reads the stored values and the live horses; call before the session quits.
std::string BuildReport(Session& session, double seconds);

}  // namespace paddock::app
