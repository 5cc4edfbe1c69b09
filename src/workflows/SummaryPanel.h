#pragma once
// Fills a connection manager's summary panel: every value control is found by
// its objectName, and its caption label (objectName "Label" + the control's
// name) is shown or hidden with it.
#include <QWidget>

#include "workflows/ConnectionSummary.h"

namespace verdalo {

// Grows (never shrinks) a window, or the MDI frame around it, to its size
// hint, so that no row of a summary is cut with the desktop's fonts.
void GrowWindowToFit(QWidget* window);

void FillSummaryPanel(QWidget* panel, const workflows::ConnectionSummary& summary);

}  // namespace verdalo
