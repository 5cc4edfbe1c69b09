#pragma once
// "HCU data": one row per field-unit slot of the connected hub and one
// column per chosen kind of datum, read over the data cable on a port of its
// own. The read runs on a worker thread; the window shows its progress, can
// cancel it, and stays responsive. Closing the window cancels a read.
#include <QWidget>
#include <array>
#include <functional>
#include <memory>

#include "hubdata/HubRead.h"
#include "hubdata/QtHubPort.h"

class QLabel;
class QListWidget;
class QPushButton;
class QTableWidget;
class QProgressBar;
class QFrame;

namespace verdalo::hubdata {

class THubReadThread;

class TFVariablesHCU : public QWidget {
  Q_OBJECT

 public:
  // port: the suite's serial settings; station: the connected unit's address;
  // profilesDir: the folder the export dialog opens in.
  TFVariablesHCU(THubPortSettings port, std::uint16_t station, QString profilesDir,
                 QWidget* parent = nullptr);
  ~TFVariablesHCU() override;

  // The export of the current table to the file the user chose (the name
  // gets "_HCU" as in ExportFileName). "" on success, else the reason.
  QString ExportTo(const QString& chosenPath);
  // The path the last export wrote.
  QString LastExportPath() const { return FLastExport; }
  bool Reading() const;
  const THubReadResult& LastResult() const { return FResult; }
  // Column of a kind (-1 when it has none).
  int ColumnOf(int kind) const { return FColumn[static_cast<std::size_t>(kind)]; }

  // Handlers, named after their controls.
  void FormActivate();
  void BitBtnRecargarClick();
  void BitBtnUpClick();
  void BitBtnDownClick();
  void btnExportarClick();
  void btnCancelarClick();

 signals:
  // A read ended (ok or not); for tests and the status line.
  void ReadDone(bool ok);

 protected:
  void showEvent(QShowEvent* e) override;
  void closeEvent(QCloseEvent* e) override;

 private:
  void Refresh();
  void OnProgress(int done, int total);
  void OnFinished(const THubReadResult& r);
  void FillGrid();
  void SetColumnWidth(int column, int width, const QString& header);
  void SetBusy(bool busy);
  void ShowError(const QString& text);

  QLabel* Label1 = nullptr;
  QListWidget* lst1 = nullptr;
  QPushButton *BitBtnUp = nullptr, *BitBtnDown = nullptr, *BitBtnRecargar = nullptr,
              *btnExportar = nullptr, *btnCancelar = nullptr;
  QTableWidget* SGInfoRemotas = nullptr;
  QProgressBar* pbLectura = nullptr;
  QLabel* lblEstado = nullptr;
  QFrame *bvl1 = nullptr, *Bevel1 = nullptr;

  std::array<int, 10> FColumn{};  // kind 1..9 -> grid column, -1 when none
  bool FClearing = false;
  bool FShownOnce = false;
  std::vector<int> FKinds;  // kinds in column order
  THubReadResult FResult;
  std::unique_ptr<THubReadThread> FReader;
  QString FProfilesDir;
  QString FLastExport;

  friend class THubCellDelegate;
};

}  // namespace verdalo::hubdata
