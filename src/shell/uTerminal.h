#pragma once
// fTerminal: every frame sent and received, in hexadecimal, while visible.
#include <QWidget>

class QPlainTextEdit;

namespace verdalo {

class TfTerminal : public QWidget {
  Q_OBJECT

 public:
  explicit TfTerminal(QWidget* parent = nullptr);
  void AddLine(const QString& line);
  void Clear();
  QStringList Lines() const;

  QPlainTextEdit* Memo1 = nullptr;
};

}  // namespace verdalo
