#pragma once
// The diagnostics program's serial link: a Qt serial port and a packet
// collector. A request is written as one string; its reply is collected up
// to the expected length and handed over on the window's thread
// (StringPacket), or PacketTimeout is signalled when the time-out passes
// first. Bytes that arrive while no reply is awaited are dropped at the
// next request.
#include <QObject>
#include <QSerialPort>
#include <QString>

#include "transport/Bytes.h"

class QTimer;

namespace verdalo::rssi {

class TToolPort : public QObject {
  Q_OBJECT

 public:
  explicit TToolPort(QObject* parent = nullptr);

  // A port number n (COM n, /dev/ttyS(n-1)) or a device path.
  void SetPort(const QString& port);
  QString Port() const { return FPort; }
  // The device opened for Port().
  static QString DeviceOf(const QString& port);
  void SetBaud(int baud) { FBaud = baud; }
  int Baud() const { return FBaud; }
  void SetFormat(int dataBits, char parity, int stopBits);
  int DataBits() const { return FDataBits; }
  char Parity() const { return FParity; }
  int StopBits() const { return FStopBits; }

  bool IsOpen() const { return FSerial.isOpen(); }
  // Opens with the current settings. "" or the reason it failed.
  QString Open();
  void Close();
  // Discards what waits in both directions and stops awaiting a reply.
  void Flush();
  void DisablePacket();

  // Writes request (opening the port first if needed) and awaits `expected`
  // bytes for at most timeoutMs. "" or the reason nothing could be sent.
  QString Request(const Bytes& request, std::size_t expected, int timeoutMs);

 signals:
  void StringPacket(const verdalo::Bytes& reply);
  void PacketTimeout();

 private:
  void ReadyRead();
  void TimedOut();

  QSerialPort FSerial;
  QTimer* FTimer = nullptr;
  QString FPort = "1";
  int FBaud = 9600;
  int FDataBits = 8;
  char FParity = 'N';
  int FStopBits = 1;
  bool FAwaiting = false;
  std::size_t FExpected = 0;
  Bytes FBuffer;
};

}  // namespace verdalo::rssi
