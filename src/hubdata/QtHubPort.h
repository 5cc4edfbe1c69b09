#pragma once
// The hub data stack's port on Qt SerialPort. The QSerialPort is made by
// the first Open, on the calling thread, and is used and destroyed there:
// create and use this object on one (worker) thread only.
#include <memory>
#include <string>

#include "hubdata/SerialProtocol.h"

class QSerialPort;

namespace verdalo::hubdata {

struct THubPortSettings {
  std::string device;  // a device path; a port number n is /dev/ttyS(n-1)
  int baud = 9600;
  int dataBits = 8;
  char parity = 'N';  // N, E, O, M, S
  int stopBits = 1;   // 1 or 2
};

// "8N1", "7E2", ... into data bits, parity and stop bits. False when malformed.
bool ParseLineFormat(const std::string& text, THubPortSettings* settings);
// "3" -> "/dev/ttyS2"; a path stays as it is.
std::string PortDevice(const std::string& portOrPath);

class TQtHubPort : public THubPort {
 public:
  explicit TQtHubPort(THubPortSettings settings);
  ~TQtHubPort() override;
  bool Open() override;
  void Close() override;
  bool IsOpen() const override;
  void Clear() override;
  bool Write(const std::uint8_t* data, std::size_t count) override;
  std::size_t Read(std::vector<std::uint8_t>& out, int timeoutMs) override;
  std::string ErrorText() const override { return FError; }

 private:
  THubPortSettings FSettings;
  std::unique_ptr<QSerialPort> FPort;
  std::string FError;
};

}  // namespace verdalo::hubdata
