/*
 * Edits the key assignments of one unit as a working copy in FRows, one label per key.
 * InitKeyTable loads FRows from the session image; Clear All, Load and Save work on FRows and a
 * CSV key file, and only OK writes FRows back into the image. Every dialog goes through the
 * ChooseFile, Ask and ShowError callbacks, which the constructor sets to non-blocking Qt dialogs
 * that answer through continuations. Each continuation checks a QPointer, so a window closed
 * meanwhile is left alone. Saving hands the existing file's text and the unit address to
 * PutKeyLine and asks before replacing that unit's line or adding to an existing file.
 */
#include "programs/uProgramSluBtn.h"

#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "formats/AtomicFile.h"

namespace verdalo {

using namespace programs;

namespace {

// One filter serves both the open and the save dialogs.
const QString kFilter = "Comma Separated Values (CSV files) (*.csv)";

// Lines are joined with "\r", which the message callbacks turn into "\n"; an empty entry gives a
// blank line, so {"A", "", "B"} becomes "A\r\rB".
QString Lines(std::initializer_list<QString> lines) {
  QStringList l(lines);
  return l.join("\r");
}

}  // namespace

TfProgramSluBtn::TfProgramSluBtn(TSession& session, QWidget* parent)
    : QWidget(parent), FSession(session) {
  setObjectName("fProgramSluBtn");
  setWindowTitle("Keys Assignment Program");
  setAttribute(Qt::WA_DeleteOnClose);

  auto* top = new QVBoxLayout(this);
  auto* head = new QLabel("Index   Key Identifier   Output", this);
  QFont mono("Monospace");
  mono.setStyleHint(QFont::TypeWriter);
  QFont boldMono = mono;
  boldMono.setBold(true);
  head->setFont(boldMono);
  // In line with the rows inside the scroll box's frame and margins.
  head->setContentsMargins(11, 0, 0, 0);
  top->addWidget(head);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  auto* box = new QWidget(scroll);
  auto* rows = new QVBoxLayout(box);
  rows->setSpacing(1);
  // One label per key, named L1 upward; label k shows key k + 1.
  for (int k = 0; k < kKeyCount; ++k) {
    auto* l = new QLabel(box);
    l->setObjectName(QString("L%1").arg(k + 1));
    l->setFont(mono);
    L[static_cast<std::size_t>(k)] = l;
    rows->addWidget(l);
  }
  scroll->setWidget(box);
  scroll->setMinimumHeight(300);
  top->addWidget(scroll);

  auto* files = new QHBoxLayout;
  BitBtn1 = new QPushButton("Load From File", this);
  BitBtn1->setObjectName("BitBtn1");
  BitBtn2 = new QPushButton("Save To File", this);
  BitBtn2->setObjectName("BitBtn2");
  BitBtn3 = new QPushButton("Clear All", this);
  BitBtn3->setObjectName("BitBtn3");
  files->addWidget(BitBtn1);
  files->addWidget(BitBtn2);
  files->addWidget(BitBtn3);
  top->addLayout(files);
  auto* buttons = new QHBoxLayout;
  Button3 = new QPushButton("OK", this);
  Button3->setObjectName("Button3");
  Button3->setToolTip("Accept these changes");
  Button2 = new QPushButton("Cancel", this);
  Button2->setObjectName("Button2");
  Button2->setToolTip("Cancel these changes");
  buttons->addStretch();
  buttons->addWidget(Button3);
  buttons->addWidget(Button2);
  top->addLayout(buttons);
  connect(BitBtn1, &QPushButton::clicked, this, &TfProgramSluBtn::BitBtn1Click);
  connect(BitBtn2, &QPushButton::clicked, this, &TfProgramSluBtn::BitBtn2Click);
  connect(BitBtn3, &QPushButton::clicked, this, &TfProgramSluBtn::BitBtn3Click);
  connect(Button3, &QPushButton::clicked, this, &TfProgramSluBtn::Button3Click);
  connect(Button2, &QPushButton::clicked, this, &TfProgramSluBtn::Button2Click);

  // The stored callbacks capture only this guard, so after the window is deleted they return
  // without opening anything.
  QPointer<TfProgramSluBtn> self(this);
  ChooseFile = [self](bool save, std::function<void(const QString&)> chosen) {
    if (!self) return;
    // The dialog is parented to the window and deletes itself when closed; open() returns at once
    // and the path arrives later through fileSelected.
    auto* d = new QFileDialog(self, save ? "Save To File" : "Load From File", QString(), kFilter);
    d->setAttribute(Qt::WA_DeleteOnClose);
    d->setDefaultSuffix("csv");
    d->setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    d->setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    // With self as the context, the connection goes away together with the window.
    QObject::connect(d, &QFileDialog::fileSelected, self, chosen);
    d->open();
  };
  Ask = [self](const QString& text, bool warning, std::function<void(bool)> answer) {
    if (!self) return;
    auto* message = new QMessageBox(warning ? QMessageBox::Warning : QMessageBox::Question,
                                    "Keys Assignment Program", QString(text).replace('\r', '\n'),
                                    QMessageBox::Yes | QMessageBox::No, self);
    message->setAttribute(Qt::WA_DeleteOnClose);
    // Any ending other than Yes, such as No or Escape, answers false.
    QObject::connect(message, &QMessageBox::finished, self,
                     [answer](int r) { answer(r == QMessageBox::Yes); });
    message->open();
  };
  ShowError = [self](const QString& text) {
    if (!self) return;
    auto* message = new QMessageBox(QMessageBox::Critical, "Keys Assignment Program",
                                    QString(text).replace('\r', '\n'), QMessageBox::Ok, self);
    message->setAttribute(Qt::WA_DeleteOnClose);
    message->open();
  };
}

// Negative values are clamped: a stored -1 gives address 0.
int TfProgramSluBtn::UnitAddress() const { return std::max(0, FSession.Image.At(592)); }

void TfProgramSluBtn::InitKeyTable() {
  for (QLabel* l : L) l->clear();
  // FRows is replaced whole from the image, and the labels are cleared before being rewritten.
  FRows = ReadKeys(FSession.Image);
  ShowRows();
}

void TfProgramSluBtn::ShowRows() {
  for (int k = 0; k < kKeyCount; ++k)
    L[static_cast<std::size_t>(k)]->setText(
        QString::fromStdString(KeyRowText(k + 1, FRows[static_cast<std::size_t>(k)])));
}

void TfProgramSluBtn::BitBtn3Click() {
  // Only the working copy is emptied; the image is unchanged until OK.
  FRows = KeyTable{};
  ShowRows();
}

void TfProgramSluBtn::BitBtn1Click() {
  QPointer<TfProgramSluBtn> self(this);
  ChooseFile(false, [self](const QString& path) {
    // An empty path does nothing, and self is checked because the choice arrives after the dialog
    // closes.
    if (self && !path.isEmpty()) self->LoadFromFile(path);
  });
}

void TfProgramSluBtn::BitBtn2Click() {
  QPointer<TfProgramSluBtn> self(this);
  ChooseFile(true, [self](const QString& path) {
    if (self && !path.isEmpty()) self->SaveToFile(path);
  });
}

void TfProgramSluBtn::LoadFromFile(const QString& path) {
  std::string text;
  // An empty error string means the file was read.
  const std::string error = ReadWholeFile(path.toStdString(), &text);
  if (!error.empty()) {
    ShowError("The file cannot be read: " + QString::fromStdString(error) +
              "\r\rNo data has been loaded.");
    return;
  }
  const int address = UnitAddress();
  const KeyFileRead read = ReadKeyFile(text, address);
  // NoLine and Corrupt each report and return, leaving FRows as it was; only Loaded replaces it.
  switch (read.Status) {
    case KeyFileRead::Result::NoLine:
      ShowError(Lines({"Selected file does not contain information for this SLU !", "",
                       QString("The selected file does not contain information for SLU address "
                               "%1;")
                           .arg(address),
                       "Choose another file or first change SLU address, ",
                       "and try loading again. ", "", "No data has been loaded."}));
      return;
    case KeyFileRead::Result::Corrupt:
      ShowError(Lines(
          {"Corrupted File !", "",
           QString("Line %1: %2").arg(read.LineNumber).arg(QString::fromStdString(read.Error)), "",
           "No data has been loaded.", ""}));
      return;
    case KeyFileRead::Result::Loaded:
      break;
  }
  FRows = read.Keys;
  ShowRows();
}

void TfProgramSluBtn::SaveToFile(const QString& path) {
  // Whether the file existed decides below whether to ask; a new file is written without a
  // question.
  const bool existed = QFile::exists(path);
  std::string text;
  if (existed) {
    const std::string error = ReadWholeFile(path.toStdString(), &text);
    if (!error.empty()) {
      ShowError("The file cannot be read: " + QString::fromStdString(error));
      return;
    }
  }
  const int address = UnitAddress();
  // PutKeyLine returns the full new file text, and Replaced tells whether the text already held a
  // line for this address.
  const KeyFileWrite out = PutKeyLine(text, address, FRows);
  QPointer<TfProgramSluBtn> self(this);
  // The write is captured by value with the path and the new text so that it can run later from
  // Ask's continuation, and it checks self first.
  const auto write = [self, path, out] {
    if (!self) return;
    const std::string error = WriteFileReplacing(path.toStdString(), out.Text);
    if (!error.empty())
      self->ShowError("The file cannot be written: " + QString::fromStdString(error));
  };
  const QString unit =
      QString("The selected file already contains information for SLU address %1;").arg(address);
  // Three cases: a line for this unit would be replaced, so warn; an existing file gains a line,
  // so ask; a new file, so write at once.
  if (out.Replaced) {
    Ask(Lines({"Warning ! Information contained in file is going to be REPLACED !", "", unit,
               "By clicking YES button, data contained in file for this SLU will be lost.", "",
               "Click NO button if you are not sure, choose another file or first",
               "change SLU address, and try saving again. ", "",
               "Do you want to replace this data in the file ?"}),
        true, [write](bool yes) {
          if (yes) write();
        });
  } else if (existed) {
    Ask(Lines({"Information will be ADDED to file !", "",
               QString("The selected file does not contain information for SLU address %1;")
                   .arg(address),
               "", "By clicking YES button, data for this SLU will be added to this file.", "",
               "Click NO button if you are not sure, choose another file or first",
               "change SLU address, and try saving again. ", "",
               "Do you want to save this data in the file ?"}),
        false, [write](bool yes) {
          if (yes) write();
        });
  } else {
    write();
  }
}

void TfProgramSluBtn::Button3Click() {
  // OK is the only step here that changes the image; Cancel closes without writing.
  WriteKeys(FSession.Image, FRows);
  close();
}

void TfProgramSluBtn::Button2Click() { close(); }

}  // namespace verdalo
