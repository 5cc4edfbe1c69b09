// The "HCU data" window against a simulated hub on a pseudo-terminal.
#include <gtest/gtest.h>

#include <QFile>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include "QtApp.h"
#include "hubdata/HubDataTable.h"
#include "hubdata/UVariablesHCU.h"
#include "sim/HubTables.h"
#include "sim/UnitSimulator.h"

namespace verdalo::hubdata {
namespace {

// Starts a simulated hub of the given model and firmware on a pseudo-terminal and opens the window
// on its slave side at 115200 baud. Exports go to a temporary directory.
struct WindowRig {
  WindowRig(int model, std::uint8_t firmware) : unit(sim::HubPreset(model, firmware)) {
    // The shared QApplication must exist before any widget is built.
    TestApp();
    std::string error;
    EXPECT_TRUE(unit.Start(&error)) << error;
    THubPortSettings s;
    s.device = unit.SlavePath();
    s.baud = 115200;
    form = std::make_unique<TFVariablesHCU>(s, sim::kDefaultStation, dir.path() + "/");
  }
  // The spy is made before show() so the first ReadDone is caught. Returns that signal's success
  // flag, or false if none arrives within 30 s.
  bool ShowAndRead() {
    QSignalSpy done(form.get(), &TFVariablesHCU::ReadDone);
    form->show();
    if (!done.wait(30000)) return false;
    return done.takeFirst().at(0).toBool();
  }
  bool Reload() {
    QSignalSpy done(form.get(), &TFVariablesHCU::ReadDone);
    form->BitBtnRecargarClick();
    if (!done.wait(30000)) return false;
    return done.takeFirst().at(0).toBool();
  }
  QTableWidget* Grid() { return form->findChild<QTableWidget*>("SGInfoRemotas"); }
  QString Cell(int row, int kind) {
    // ColumnOf gives -1 for a kind that is not shown, and a cell may have no item, so an empty
    // text stands for both.
    auto* item = Grid()->item(row, form->ColumnOf(kind));
    return item ? item->text() : QString();
  }
  // Declaration order matters. dir exists before the constructor uses its path, and form is
  // destroyed before the simulator it reads from.
  QTemporaryDir dir;
  sim::UnitSimulator unit;
  std::unique_ptr<TFVariablesHCU> form;
};

TEST(HubDataWindow, ShowsTheSimulatedHubsSlots) {
  WindowRig rig(10, 0x17);
  ASSERT_TRUE(rig.ShowAndRead());
  EXPECT_EQ(rig.form->windowTitle(), "HCU data");
  EXPECT_EQ(rig.Grid()->rowCount(), 128);
  EXPECT_EQ(rig.Grid()->verticalHeaderItem(127)->text(), "SLU 127");
  EXPECT_EQ(rig.Grid()->horizontalHeaderItem(8)->text(), "Sincro signal");
  const THubDecoded& d = *rig.form->LastResult().data;
  for (int slot : sim::HubSlotsInUse(10)) {
    // The error-count column is expected to hold the low byte of register 0x7300 plus the slot.
    const std::uint16_t es = rig.unit.PeekRegister(static_cast<std::uint16_t>(0x7300 + slot));
    EXPECT_EQ(rig.Cell(slot, 1).toInt(), es & 0xFF) << slot;
    EXPECT_EQ(d.Present[slot], 1);
    for (int kind = 1; kind <= 9; ++kind)
      EXPECT_EQ(rig.Cell(slot, kind).toStdString(), CellText(d, kind, slot));
  }
  // Slot 100 is not among the slots the model-10 preset uses, so it is not marked present.
  EXPECT_EQ(d.Present[100], 0);
}

TEST(HubDataWindow, ShowsEvery512SlotsOfTheLargeHub) {
  WindowRig rig(16, 0x17);
  ASSERT_TRUE(rig.ShowAndRead());
  EXPECT_EQ(rig.Grid()->rowCount(), 512);
  // Slot 255 lies beyond the 128 rows of the smaller hub, so this proves the large table is read
  // in full.
  EXPECT_EQ(rig.Cell(255, 1).toInt(), rig.unit.PeekRegister(0x7300 + 255) & 0xFF);
}

TEST(HubDataWindow, ColumnChoiceAndOrderThenExport) {
  WindowRig rig(44, 0x12);
  ASSERT_TRUE(rig.ShowAndRead());
  auto* list = rig.form->findChild<QListWidget*>("lst1");
  // Keep "Serial number [8]" and "Nº errors [1]", serial number first.
  for (int i = 0; i < list->count(); ++i) {
    const int kind = KindOfItem(list->item(i)->text().toStdString());
    // Only the serial-number and error-count items stay checked.
    list->item(i)->setCheckState(kind == 8 || kind == 1 ? Qt::Checked : Qt::Unchecked);
  }
  // Each click moves the current item up one row, so eight clicks bring row 7 to the top with its
  // check state.
  list->setCurrentRow(7);
  rig.form->BitBtnUpClick();
  for (int k = 0; k < 7; ++k) rig.form->BitBtnUpClick();
  EXPECT_EQ(KindOfItem(list->item(0)->text().toStdString()), 8);
  EXPECT_EQ(list->item(0)->checkState(), Qt::Checked);
  list->setCurrentRow(0);
  rig.form->BitBtnUpClick();  // at the top nothing moves
  EXPECT_EQ(KindOfItem(list->item(0)->text().toStdString()), 8);
  // The new column choice and order take effect only on a reload: two columns, serial first.
  ASSERT_TRUE(rig.Reload());
  EXPECT_EQ(rig.Grid()->columnCount(), 2);
  EXPECT_EQ(rig.form->ColumnOf(8), 0);
  EXPECT_EQ(rig.form->ColumnOf(1), 1);
  EXPECT_EQ(rig.form->ColumnOf(4), -1);

  // The export matches the grid.
  const QString chosen = rig.dir.path() + "/table.csv";
  // An empty returned string means the export succeeded. The file name is derived from the chosen
  // one as ExportFileName does.
  ASSERT_EQ(rig.form->ExportTo(chosen), QString());
  EXPECT_EQ(rig.form->LastExportPath(), rig.dir.path() + "/table_HCU.csv");
  QFile file(rig.form->LastExportPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QStringList lines = QString::fromUtf8(file.readAll()).split("\r\n");
  ASSERT_GE(lines.size(), 3 + 128);
  EXPECT_TRUE(lines[1].startsWith("Núm. serie HCU: HC44"));
  EXPECT_EQ(lines[2], "Serial number;Nº errors;");
  for (int r = 0; r < 128; ++r)
    EXPECT_EQ(lines[3 + r], rig.Cell(r, 8) + ";" + rig.Cell(r, 1) + ";") << r;
}

TEST(HubDataWindow, SilentHubShowsTheErrorAndKeepsTheGrid) {
  WindowRig rig(59, 0x10);
  ASSERT_TRUE(rig.ShowAndRead());
  const QString before = rig.Cell(3, 8);
  rig.unit.SetSilent(true);
  QSignalSpy done(rig.form.get(), &TFVariablesHCU::ReadDone);
  // FormActivate starts a refresh with the current columns. Against the silent hub this refresh
  // fails, while the grid and the export button stay as before.
  rig.form->FormActivate();  // a refresh that keeps the columns
  ASSERT_TRUE(done.wait(30000));
  EXPECT_FALSE(done.takeFirst().at(0).toBool());
  auto* box = rig.form->findChild<QMessageBox*>("HubDataError");
  ASSERT_NE(box, nullptr);
  EXPECT_TRUE(box->text().startsWith("Error lectura puerto serie HCU."))
      << box->text().toStdString();
  EXPECT_TRUE(box->text().endsWith(" Lectura HCU abortada.")) << box->text().toStdString();
  EXPECT_EQ(rig.Cell(3, 8), before);
  EXPECT_TRUE(rig.form->findChild<QPushButton*>("btnExportar")->isEnabled());
  box->close();
}

TEST(HubDataWindow, ClosingDuringAReadCancelsIt) {
  WindowRig rig(16, 0x17);
  // At 9600 baud, 512 slots take long enough that the read is still running after 300 ms.
  rig.unit.SetBaud(9600);  // a long read: 512 slots at 9600 baud
  QSignalSpy done(rig.form.get(), &TFVariablesHCU::ReadDone);
  rig.form->show();
  QTest::qWait(300);
  EXPECT_TRUE(rig.form->Reading());
  auto* cancel = rig.form->findChild<QPushButton*>("btnCancelar");
  EXPECT_TRUE(cancel->isVisible());
  // Closing cancels the read, so ReadDone must report failure within 5 s.
  rig.form->close();
  ASSERT_TRUE(done.wait(5000));
  EXPECT_FALSE(done.takeFirst().at(0).toBool());
  EXPECT_FALSE(rig.form->Reading());
  // Destroying the window while another read runs joins its worker.
  rig.form->BitBtnRecargarClick();
  EXPECT_TRUE(rig.form->Reading());
  // The window is destroyed while its worker runs, and the test passes only if destruction
  // returns.
  rig.form.reset();
}

}  // namespace
}  // namespace verdalo::hubdata
