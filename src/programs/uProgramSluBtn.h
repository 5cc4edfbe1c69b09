#pragma once
// TfProgramSluBtn ("Keys Assignment Program"): the 32 key assignments of a
// push-button unit (model 26). The rows are the working copy: "Clear All"
// and "Load From File" change them, OK writes them into the image (SEND
// then writes the unit), Cancel drops them. A key file holds one line per
// unit; a line whose keys are not 14 hexadecimal digits is refused whole.
#include <QWidget>
#include <array>
#include <functional>

#include "model/Session.h"
#include "programs/KeyTable.h"

class QLabel;
class QPushButton;

namespace verdalo {

class TfProgramSluBtn : public QWidget {
  Q_OBJECT

 public:
  explicit TfProgramSluBtn(TSession& session, QWidget* parent = nullptr);

  void InitKeyTable();
  void BitBtn3Click();  // Clear All
  void BitBtn1Click();  // Load From File
  void BitBtn2Click();  // Save To File
  void Button3Click();  // OK
  void Button2Click();  // Cancel

  // The file steps once a file is chosen.
  void LoadFromFile(const QString& path);
  void SaveToFile(const QString& path);

  const programs::KeyTable& Rows() const { return FRows; }
  int UnitAddress() const;

  // How the window asks: a file to open or save (empty when cancelled), a
  // Yes / No question, a message. Each answers through its continuation;
  // the defaults open non-blocking dialogs.
  std::function<void(bool save, std::function<void(const QString&)>)> ChooseFile;
  std::function<void(const QString& text, bool warning, std::function<void(bool yes)>)> Ask;
  std::function<void(const QString& text)> ShowError;

  std::array<QLabel*, programs::kKeyCount> L{};
  QPushButton *BitBtn1 = nullptr, *BitBtn2 = nullptr, *BitBtn3 = nullptr, *Button3 = nullptr,
              *Button2 = nullptr;

 private:
  void ShowRows();

  TSession& FSession;
  programs::KeyTable FRows;
};

}  // namespace verdalo
