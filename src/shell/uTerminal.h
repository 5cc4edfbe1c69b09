#pragma once
// fTerminal: every frame sent and received, in hexadecimal, while visible,
// each after its monotonic time stamp (ms since the first line, and since
// the line before). "Save…" writes the lines shown, each with the time it
// came, to a text file.
#include <QWidget>

#include "shell/TrafficLog.h"

class QPlainTextEdit;
class QPushButton;

namespace verdalo {

class TfTerminal : public QWidget {
  Q_OBJECT

 public:
  explicit TfTerminal(QWidget* parent = nullptr);
  void AddLine(const QString& line);
  void Clear();
  // The traffic lines shown, without their time stamps.
  QStringList Lines() const { return FLines; }
  const TrafficLog& Log() const { return FLog; }

  // "Save…": asks for a file (without waiting) and writes the traffic there.
  void SaveClick();
  // Writes the traffic to path; shows why when it cannot. True when written.
  bool SaveTo(const QString& path);

  QPlainTextEdit* Memo1 = nullptr;
  QPushButton* SaveButton = nullptr;

 private:
  TrafficLog FLog;
  TraceStamps FStamps;
  QStringList FLines;
};

}  // namespace verdalo
