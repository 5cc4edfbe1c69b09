/*
 * Maps a Modbus exception code to its standard name; codes 0, 7, 9 and anything above 11 have no
 * entry and take the numbered default text.
 */
#include "hubdata/ModbusConsts.h"

namespace verdalo::hubdata {

// Unlisted codes are spelled out in decimal, e.g. code 9 gives "Exception 9".
std::string ModbusExceptionName(std::uint8_t code) {
  switch (code) {
    case 1:
      return "Illegal function";
    case 2:
      return "Illegal data address";
    case 3:
      return "Illegal data value";
    case 4:
      return "Slave device failure";
    case 5:
      return "Acknowledge";
    case 6:
      return "Slave device busy";
    case 8:
      return "Memory parity error";
    case 10:
      return "Gateway path unavailable";
    case 11:
      return "Gateway target device failed to respond";
    default:
      return "Exception " + std::to_string(code);
  }
}

}  // namespace verdalo::hubdata
