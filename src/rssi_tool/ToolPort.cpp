/*
 * Turns a QSerialPort and a single-shot timer into one fixed-length reply per written request.
 * Request flushes stale input, opens the port with the stored settings if it is closed, arms the
 * timer and writes. ReadyRead gathers bytes until FExpected are there and emits StringPacket;
 * TimedOut emits PacketTimeout if the timer fires first. FAwaiting is the shared flag:
 * DisablePacket clears it along with the timer and buffer, so whichever comes first wins and the
 * other is ignored. Baud and format changed while the port is open take effect only after Close,
 * because Open returns at once on an open port.
 */
#include "rssi_tool/ToolPort.h"

#include <QTimer>

namespace verdalo::rssi {

TToolPort::TToolPort(QObject* parent) : QObject(parent) {
  setObjectName("ApdComPort1");
  FTimer = new QTimer(this);
  FTimer->setObjectName("ApdDataPacket1");
  FTimer->setSingleShot(true);
  connect(FTimer, &QTimer::timeout, this, &TToolPort::TimedOut);
  connect(&FSerial, &QSerialPort::readyRead, this, &TToolPort::ReadyRead);
}

QString TToolPort::DeviceOf(const QString& port) {
  bool isNumber = false;
  const int n = port.toInt(&isNumber);
  // "3" becomes /dev/ttyS2; "0", a negative number or a path is returned unchanged.
  if (isNumber && n >= 1) return "/dev/ttyS" + QString::number(n - 1);
  return port;
}

void TToolPort::SetPort(const QString& port) {
  // Only a real change closes the port, so setting the same port again keeps an open link and any
  // awaited reply.
  if (port == FPort) return;
  Close();
  FPort = port;
}

void TToolPort::SetFormat(int dataBits, char parity, int stopBits) {
  FDataBits = dataBits;
  FParity = parity;
  FStopBits = stopBits;
}

QString TToolPort::Open() {
  if (FSerial.isOpen()) return {};
  FSerial.setPortName(DeviceOf(FPort));
  if (!FSerial.open(QIODevice::ReadWrite))
    return "Unable to open port " + DeviceOf(FPort) + ": " + FSerial.errorString();
  // Any letter other than E, O, M or S, N included, gives no parity.
  QSerialPort::Parity parity = QSerialPort::NoParity;
  switch (FParity) {
    case 'E':
      parity = QSerialPort::EvenParity;
      break;
    case 'O':
      parity = QSerialPort::OddParity;
      break;
    case 'M':
      parity = QSerialPort::MarkParity;
      break;
    case 'S':
      parity = QSerialPort::SpaceParity;
      break;
    default:
      break;
  }
  // The setters stop at the first failure; any stop-bit value other than 2 means one stop bit.
  const bool ok =
      FSerial.setBaudRate(FBaud) &&
      FSerial.setDataBits(static_cast<QSerialPort::DataBits>(FDataBits)) &&
      FSerial.setParity(parity) &&
      FSerial.setStopBits(FStopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
      FSerial.setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    // The reason is read before the port is closed, so the message reports the failed setting.
    const QString why = FSerial.errorString();
    FSerial.close();
    return "Unable to set up port " + DeviceOf(FPort) + ": " + why;
  }
  // RTS off, as the units' cable expects; a line without modem signals (a
  // pseudo-terminal) simply has none to set.
  FSerial.setRequestToSend(false);
  FSerial.clearError();
  return {};
}

void TToolPort::Close() {
  DisablePacket();
  if (FSerial.isOpen()) FSerial.close();
}

void TToolPort::DisablePacket() {
  FAwaiting = false;
  FTimer->stop();
  FBuffer.clear();
}

void TToolPort::Flush() {
  DisablePacket();
  if (!FSerial.isOpen()) return;
  FSerial.clear(QSerialPort::AllDirections);
  FSerial.readAll();
}

QString TToolPort::Request(const Bytes& request, std::size_t expected, int timeoutMs) {
  Flush();
  if (const QString error = Open(); !error.isEmpty()) return error;
  FExpected = expected;
  FAwaiting = true;
  FTimer->start(timeoutMs);
  const QByteArray data(reinterpret_cast<const char*>(request.data()),
                        static_cast<qsizetype>(request.size()));
  // A short write abandons the wait, so no time-out follows a request that never went out.
  if (FSerial.write(data) != data.size()) {
    DisablePacket();
    return "Unable to write to port " + DeviceOf(FPort) + ": " + FSerial.errorString();
  }
  return {};
}

void TToolPort::ReadyRead() {
  // The port is drained even when no reply is awaited, so stray bytes never pile up for the next
  // request.
  const QByteArray data = FSerial.readAll();
  if (!FAwaiting) return;
  FBuffer.insert(FBuffer.end(), data.begin(), data.end());
  if (FBuffer.size() < FExpected) return;
  // Bytes past the expected count are dropped with the buffer: with 12 bytes in hand and 10
  // expected, the first 10 are handed over.
  Bytes reply(FBuffer.begin(), FBuffer.begin() + static_cast<std::ptrdiff_t>(FExpected));
  DisablePacket();
  emit StringPacket(reply);
}

void TToolPort::TimedOut() {
  // A time-out queued after the reply was taken is ignored.
  if (!FAwaiting) return;
  DisablePacket();
  emit PacketTimeout();
}

}  // namespace verdalo::rssi
