#pragma once
// TfMonitoreSeep is declared with the push-button unit's monitor, which it
// shares its window with.
#include "monitors/uMonitorBtn.h"
