/*
 * Builds a tool window that shows traffic lines in a read-only, fixed-width, unwrapped text box
 * and keeps three records of each line in step: the stamped text shown, the stamped entry in FLog,
 * and the bare lines in FLines. AddLine feeds all three and Clear empties all three and resets
 * FStamps. SaveClick opens a non-native save dialog without blocking and hands the chosen path to
 * SaveTo, which reports a failure in a warning box.
 */
#include "shell/uTerminal.h"

#include <QDateTime>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace verdalo {

// Qt::Tool with WindowStaysOnTopHint gives a small utility window that stays above the others.
TfTerminal::TfTerminal(QWidget* parent) : QWidget(parent, Qt::Tool | Qt::WindowStaysOnTopHint) {
  setObjectName("fTerminal");
  setWindowTitle("Terminal");
  resize(560, 320);
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName("Memo1");
  Memo1->setReadOnly(true);
  Memo1->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  SaveButton = new QPushButton(QString::fromUtf8("Save…"), this);
  SaveButton->setObjectName("SaveButton");
  SaveButton->setToolTip("Save the traffic, with time stamps, to a text file");
  auto* buttons = new QHBoxLayout;
  buttons->setContentsMargins(6, 4, 6, 6);
  buttons->addStretch(1);
  buttons->addWidget(SaveButton);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(Memo1, 1);
  layout->addLayout(buttons);
  connect(SaveButton, &QPushButton::clicked, this, &TfTerminal::SaveClick);
}

// The stamp from FStamps.Next() goes only into the shown and logged text. FLines keeps the bare
// line split at '\n', so one call with "a\nb" adds two entries to Lines() but one to the log.
void TfTerminal::AddLine(const QString& line) {
  const std::string shown = FStamps.Next() + line.toStdString();
  Memo1->appendPlainText(QString::fromStdString(shown));
  FLog.Add(shown);
  FLines.append(line.split('\n'));
}

// All four stores are reset together so the shown text, the log and Lines() start over from the
// same point.
void TfTerminal::Clear() {
  Memo1->clear();
  FLog.Clear();
  FStamps.Reset();
  FLines.clear();
}

// The suggested name in the home folder carries the current date and time to the second. open()
// returns at once and the dialog deletes itself on close, so the write happens later, in the
// fileSelected slot.
void TfTerminal::SaveClick() {
  const QString name =
      "verdalo-traffic-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss") + ".txt";
  auto* dialog = new QFileDialog(this, "Save traffic", QDir::home().filePath(name),
                                 "Text files (*.txt);;All files (*)");
  dialog->setObjectName("SaveTrafficDialog");
  dialog->setAcceptMode(QFileDialog::AcceptSave);
  dialog->setOption(QFileDialog::DontUseNativeDialog);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  connect(dialog, &QFileDialog::fileSelected, this, [this](const QString& path) { SaveTo(path); });
  dialog->open();
}

// An empty error string from FLog.SaveTo means success. On failure the box is opened without
// waiting, so false is returned before the user dismisses it.
bool TfTerminal::SaveTo(const QString& path) {
  const std::string error = FLog.SaveTo(path.toStdString());
  if (error.empty()) return true;
  auto* box = new QMessageBox(QMessageBox::Warning, "Terminal", QString::fromStdString(error),
                              QMessageBox::Ok, this);
  box->setObjectName("SaveTrafficFailed");
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->open();
  return false;
}

}  // namespace verdalo
