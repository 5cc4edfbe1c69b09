// The Modbus client against a standard Modbus RTU slave that is not ours:
// pymodbus on one end of a pseudo-terminal pair made by socat. The slave
// serves the register tables of a simulated hub; the client must read the
// same values, and name the exception the slave gives for a missing address.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <fstream>

#include "QtApp.h"
#include "hubdata/QtHubPort.h"
#include "hubdata/SerialModbusClient.h"
#include "sim/HubTables.h"

namespace verdalo::hubdata {
namespace {

const char* kPython = "/usr/bin/python3";

QString MissingTool() {
  if (QStandardPaths::findExecutable("socat").isEmpty()) return "socat is not installed";
  if (!QFile::exists(kPython)) return "python3 is not installed";
  QProcess probe;
  probe.start(kPython, {"-c", "import pymodbus.server, serial, serial_asyncio"});
  if (!probe.waitForFinished(20000) || probe.exitCode() != 0)
    return "python3-pymodbus (with python3-serial and python3-serial-asyncio) is not installed";
  return {};
}

class IndependentSlave : public ::testing::Test {
 protected:
  void SetUp() override {
    TestApp();
    const QString missing = MissingTool();
    if (!missing.isEmpty()) GTEST_SKIP() << "Skipped: " << missing.toStdString();
    ASSERT_TRUE(dir.isValid());
    a = dir.filePath("slave");
    b = dir.filePath("master");
    socat.start("socat", {"-d", "-d", "pty,raw,echo=0,link=" + a, "pty,raw,echo=0,link=" + b});
    ASSERT_TRUE(socat.waitForStarted(5000));
    for (int i = 0; i < 100 && !(QFile::exists(a) && QFile::exists(b)); ++i) QThread::msleep(20);
    ASSERT_TRUE(QFile::exists(a) && QFile::exists(b));

    setup = sim::HubPreset(10, 0x20);
    const QString file = dir.filePath("registers.txt");
    std::ofstream out(file.toStdString());
    for (const auto& [reg, value] : setup.registers) out << reg << " " << value << "\n";
    out.close();
    slave.setProcessChannelMode(QProcess::MergedChannels);
    slave.start(kPython, {MODBUS_SLAVE_SCRIPT, a, "5", file});
    ASSERT_TRUE(slave.waitForStarted(5000));
    ASSERT_TRUE(slave.waitForReadyRead(20000)) << "the slave did not start";
    QThread::msleep(300);  // the server opens the port after it says ready

    THubPortSettings s;
    s.device = b.toStdString();
    s.baud = 19200;
    port = std::make_unique<TQtHubPort>(s);
    client.SetPort(port.get());
    ASSERT_TRUE(client.Open());
    client.Slave = 5;
    client.SetWaitBudget(400);  // 2 s
    // The slave may still be opening its end: wait for its first answer.
    std::uint16_t first = 0;
    for (int i = 0; i < 5 && !client.ReadBlock(0x2000, 1, 3, &first); ++i) {
    }
    ASSERT_EQ(client.Failures(), 0) << "the slave does not answer: " << client.LastError();
  }
  void TearDown() override {
    if (port) port->Close();
    for (QProcess* p : {&slave, &socat}) {
      if (p->state() != QProcess::NotRunning) {
        p->terminate();
        if (!p->waitForFinished(3000)) p->kill();
        p->waitForFinished(3000);
      }
    }
  }
  std::uint16_t Expected(unsigned reg) const {
    return setup.registers.at(static_cast<std::uint16_t>(reg));
  }

  QTemporaryDir dir;
  QString a, b;
  QProcess socat, slave;
  sim::UnitSetup setup;
  std::unique_ptr<TQtHubPort> port;
  TSerialModbusClient client;
};

TEST_F(IndependentSlave, ReadsTheSameRegistersAndNamesExceptions) {
  // The tables a model-10 hub with firmware 2.0 is read by, in blocks of 64.
  const unsigned tables[] = {0x2000, 0x2200, 0xB000, 0xB040, 0xB080, 0xB0C0,
                             0xB100, 0x5000, 0x6500, 0x6600, 0x6700, 0x6800,
                             0x7000, 0x7300, 0x8000, 0x8200, 0x8300, 0x0000};
  for (unsigned t : tables) {
    for (unsigned half : {0U, 64U}) {
      if (t >= 0xB000 && t < 0xC000 && half) continue;  // 2-register tables: listed by block
      const unsigned first = t + half;
      std::array<std::uint16_t, 64> regs{};
      ASSERT_TRUE(client.ReadBlock(static_cast<std::uint16_t>(first), 64, 3, regs.data()))
          << std::hex << first << " " << client.LastError();
      for (unsigned i = 0; i < 64; ++i)
        ASSERT_EQ(regs[i], Expected(first + i)) << std::hex << first + i;
    }
  }
  std::array<std::uint16_t, 4> regs{1, 1, 1, 1};
  EXPECT_FALSE(client.ReadBlock(0xE000, 4, 3, regs.data()));
  EXPECT_EQ(client.LastException(), 2);
  EXPECT_NE(client.LastError().find("Illegal data address"), std::string::npos)
      << client.LastError();
  EXPECT_EQ(regs, (std::array<std::uint16_t, 4>{}));

  // A write of several registers, read back.
  std::array<std::uint16_t, 3> w{0x1234, 0x0000, 0xFFFF};
  client.SetCount(3);
  ASSERT_TRUE(client.WriteBlock(0x0010, w.data(), 16)) << client.LastError();
  std::array<std::uint16_t, 3> r{};
  ASSERT_TRUE(client.ReadBlock(0x0010, 3, 3, r.data()));
  EXPECT_EQ(r, w);
}

}  // namespace
}  // namespace verdalo::hubdata
