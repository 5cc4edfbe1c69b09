/*
 * Parses line settings and port names, and drives a Qt serial port for the hub data clients. Open
 * creates the QSerialPort lazily, opens it, then applies baud, data bits, parity, stop bits and no
 * flow control. Any failure records Qt's error text and leaves the port closed. Read and Write act
 * only while the port is open, and each blocks for a bounded time.
 */
#include "hubdata/QtHubPort.h"

#include <QSerialPort>
#include <cctype>

namespace verdalo::hubdata {

bool ParseLineFormat(const std::string& text, THubPortSettings* s) {
  // Exactly three characters: data bits 5 to 8, a parity letter in either case, and stop bits 1 or
  // 2; "7e2" gives 7, 'E' and 2.
  if (text.size() != 3) return false;
  const char d = text[0], p = static_cast<char>(std::toupper(static_cast<unsigned char>(text[1])));
  const char st = text[2];
  if (d < '5' || d > '8' || std::string("NEOMS").find(p) == std::string::npos) return false;
  if (st != '1' && st != '2') return false;
  s->dataBits = d - '0';
  s->parity = p;
  s->stopBits = st - '0';
  return true;
}

std::string PortDevice(const std::string& portOrPath) {
  // A leading '/' marks a path, which is kept unchanged.
  if (!portOrPath.empty() && portOrPath[0] == '/') return portOrPath;
  bool digits = !portOrPath.empty();
  for (char c : portOrPath) digits = digits && std::isdigit(static_cast<unsigned char>(c));
  if (digits) {
    const long n = std::strtol(portOrPath.c_str(), nullptr, 10);
    // Numbers 1 to 256 map one lower, so "1" becomes /dev/ttyS0; "0", "300" or any text with
    // non-digits passes through unchanged.
    if (n >= 1 && n <= 256) return "/dev/ttyS" + std::to_string(n - 1);
  }
  return portOrPath;
}

TQtHubPort::TQtHubPort(THubPortSettings settings) : FSettings(std::move(settings)) {}

TQtHubPort::~TQtHubPort() { Close(); }

bool TQtHubPort::Open() {
  if (!FPort) FPort = std::make_unique<QSerialPort>();
  // A second Open on an already open port succeeds without touching it.
  if (FPort->isOpen()) return true;
  FPort->setPortName(QString::fromStdString(FSettings.device));
  if (!FPort->open(QIODevice::ReadWrite)) {
    FError = FPort->errorString().toStdString();
    return false;
  }
  // Any parity letter other than E, O, M or S falls back to no parity.
  const QSerialPort::Parity parity = FSettings.parity == 'E'   ? QSerialPort::EvenParity
                                     : FSettings.parity == 'O' ? QSerialPort::OddParity
                                     : FSettings.parity == 'M' ? QSerialPort::MarkParity
                                     : FSettings.parity == 'S' ? QSerialPort::SpaceParity
                                                               : QSerialPort::NoParity;
  // The && chain stops at the first setter that fails, so FError describes that one; the DataBits
  // cast relies on Qt's values equalling the bit counts 5 to 8.
  const bool ok =
      FPort->setBaudRate(FSettings.baud) &&
      FPort->setDataBits(static_cast<QSerialPort::DataBits>(FSettings.dataBits)) &&
      FPort->setParity(parity) &&
      FPort->setStopBits(FSettings.stopBits == 2 ? QSerialPort::TwoStop : QSerialPort::OneStop) &&
      FPort->setFlowControl(QSerialPort::NoFlowControl);
  if (!ok) {
    FError = FPort->errorString().toStdString();
    // Closing here means a half-configured port is never reported as open.
    FPort->close();
    return false;
  }
  FError.clear();
  return true;
}

void TQtHubPort::Close() {
  if (FPort && FPort->isOpen()) FPort->close();
}

bool TQtHubPort::IsOpen() const { return FPort && FPort->isOpen(); }

void TQtHubPort::Clear() {
  if (!IsOpen()) return;
  FPort->clear(QSerialPort::AllDirections);
  FPort->readAll();  // whatever Qt had buffered already
}

bool TQtHubPort::Write(const std::uint8_t* data, std::size_t count) {
  if (!IsOpen()) return false;
  const qint64 n = FPort->write(reinterpret_cast<const char*>(data), static_cast<qint64>(count));
  // A partial write into Qt's buffer counts as a failure.
  if (n != static_cast<qint64>(count)) return false;
  // Succeeds if Qt flushed within one second, or if nothing remains queued even though the wait
  // reported no write.
  return FPort->waitForBytesWritten(1000) || FPort->bytesToWrite() == 0;
}

std::size_t TQtHubPort::Read(std::vector<std::uint8_t>& out, int timeoutMs) {
  if (!IsOpen()) return 0;
  // Bytes already buffered are taken at once; otherwise it waits up to timeoutMs and returns 0
  // when nothing arrived.
  if (FPort->bytesAvailable() == 0 && !FPort->waitForReadyRead(timeoutMs)) return 0;
  const QByteArray bytes = FPort->readAll();
  for (char c : bytes) out.push_back(static_cast<std::uint8_t>(c));
  // Bytes are appended, so earlier content of out is kept and the result counts only this call's
  // bytes.
  return static_cast<std::size_t>(bytes.size());
}

}  // namespace verdalo::hubdata
