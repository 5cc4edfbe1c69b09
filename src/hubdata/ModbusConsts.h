#pragma once
// Constants of the Modbus RTU frames the hub speaks on its data cable.
#include <cstddef>
#include <cstdint>
#include <string>

namespace verdalo::hubdata {

inline constexpr std::uint8_t kModbusReadDiscreteInputs = 2;
inline constexpr std::uint8_t kModbusReadHoldingRegisters = 3;
inline constexpr std::uint8_t kModbusReadInputRegisters = 4;
inline constexpr std::uint8_t kModbusWriteSingleCoil = 5;
inline constexpr std::uint8_t kModbusWriteSingleRegister = 6;
inline constexpr std::uint8_t kModbusWriteMultipleRegisters = 16;
inline constexpr std::uint8_t kModbusExceptionFlag = 0x80;

inline constexpr std::size_t kModbusRawSize = 240;
inline constexpr std::size_t kModbusMaxRegisters = 120;
// What fits the raw frame: a read reply of 5 + 2q bytes, a write of 9 + 2q.
inline constexpr std::uint16_t kModbusMaxReadQuantity = 117;
inline constexpr std::uint16_t kModbusMaxWriteQuantity = 115;
// An exception reply: slave, function | 0x80, code, CRC.
inline constexpr std::size_t kModbusExceptionLength = 5;

// The standard name of an exception code ("Illegal data address", ...), or
// "Exception N" for a code without one.
std::string ModbusExceptionName(std::uint8_t code);

}  // namespace verdalo::hubdata
