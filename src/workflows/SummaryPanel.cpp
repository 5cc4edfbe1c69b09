/*
 * Sizes a window to fit its contents and fills a summary panel from a ConnectionSummary. Each
 * field is looked up by objectName among the panel's descendants, first as a check box and
 * otherwise as a value label with its "Label"-prefixed caption.
 */
#include "workflows/SummaryPanel.h"

#include <QCheckBox>
#include <QLabel>
#include <QMdiSubWindow>

namespace verdalo {

void GrowWindowToFit(QWidget* window) {
  // expandedTo keeps each dimension at least its current size, so the window only grows; when the
  // hint fits already, nothing is resized.
  const QSize want = window->sizeHint().expandedTo(window->size());
  if (want == window->size()) return;
  // Inside an MDI frame the frame grows by the same difference: a 420x300 need on a 397x285 window
  // adds 23x15 to the frame.
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget()))
    sub->resize(sub->size() + (want - window->size()));
  else
    window->resize(want);
}

void FillSummaryPanel(QWidget* panel, const workflows::ConnectionSummary& summary) {
  for (const auto& field : summary.fields) {
    const QString name = QString::fromStdString(field.objectName);
    if (auto* box = panel->findChild<QCheckBox*>(name)) {
      // The COM port box is checked and shown together.
      box->setChecked(field.visible);
      box->setVisible(field.visible);
      // A check box takes no value text and skips the caption lookup.
      continue;
    }
    if (auto* label = panel->findChild<QLabel*>(name)) {
      label->setText(QString::fromStdString(field.value));
      label->setVisible(field.visible);
    }
    // The caption follows the field's visibility even when no value label of that name was found.
    if (auto* caption = panel->findChild<QLabel*>("Label" + name))
      caption->setVisible(field.visible);
  }
}

}  // namespace verdalo
