#pragma once
// The mirror of the connected unit's memory. Every entry is indexed by the
// unit's own memory address and holds one byte (0..255), or -1 while it is
// unknown (not read). Field units (SLU) and hubs (HCU) have separate areas.
//
// The SLU overflow settings (34432..34463) live in an array of their own even
// though those addresses fall inside the program area: model 72 keeps program
// bytes there, and the two must never overwrite each other.
#include <array>
#include <cstdint>
#include <vector>

#include "transport/Bytes.h"

namespace verdalo {

// Which array of the image an address names: the field unit's areas, its
// overflow table (whose addresses fall inside the program area, so it must be
// told apart), or the hub's areas. Every user of image addresses (settings,
// send spans, profile files) says where a byte lives with this.
enum class ImageArea { Slu, Overflow, Hub };

class UnitImage {
 public:
  // SLU areas.
  static constexpr int kConfigFirst = 512;
  static constexpr int kConfigLast = 715;
  static constexpr int kMonitorFirst = 1296;
  static constexpr int kMonitorLast = 1637;
  static constexpr int kProgramFirst = 34304;
  static constexpr int kProgramLast = 34784;
  static constexpr int kOverflowFirst = 34432;
  static constexpr int kOverflowLast = 34463;
  static constexpr int kOverPressureFirst = 34800;
  static constexpr int kOverPressureLast = 34809;
  // HCU areas.
  static constexpr int kHubConfigFirst = 0;
  static constexpr int kHubConfigLast = 127;
  static constexpr int kHubStatusFirst = 1296;
  static constexpr int kHubStatusLast = 1503;
  static constexpr int kHubPollingFirst = 64000;
  static constexpr int kHubPollingLast = 64511;

  // Everything starts unknown.
  UnitImage();

  // SLU entry by address (configuration, monitor, program or over-pressure
  // area). Addresses outside these areas read -1 and ignore writes.
  int At(int address) const;
  void Set(int address, int value);
  // The separate overflow area, 34432..34463.
  int Overflow(int address) const;
  void SetOverflow(int address, int value);
  // HCU entry by address (configuration, status or polling table).
  int Hub(int address) const;
  void SetHub(int address, int value);

  // The entry of an address in the given area, and its change.
  int Entry(ImageArea area, int address) const;
  void SetEntry(ImageArea area, int address, int value);

  // The five marking-unknown operations.
  void MarkSluConfigUnknown();   // 512..650
  void MarkSluMonitorUnknown();  // 1296..1637
  void MarkHubConfigUnknown();   // 0..127
  void MarkHubStatusUnknown();   // 1296..1503
  void MarkHubPollingUnknown();  // 64000..64511

  // Image present: address 512 (SLU) or hub address 0 has been read.
  bool SluPresent() const { return At(512) != -1; }
  bool HubPresent() const { return Hub(0) != -1; }

  // Decoders. Each copies the first `count` bytes of a read reply's payload
  // (the reply from its first data byte on; the checksum bytes that follow the
  // data are never copied) to consecutive entries from `first` on. Returns
  // the number of bytes stored. A payload shorter than `count` stores what it
  // has; entries past the end of an area are dropped.
  int StoreSlu(int first, const Bytes& payload, int count);
  int StoreOverflow(const Bytes& payload, int count);
  int StoreHub(int first, const Bytes& payload, int count);
  // The hub's serial number bytes (hub memory 0..7); marks them valid.
  void StoreHubSerial(const Bytes& payload);

  // The named blocks of the unit memory map.
  void StoreConfig1(const Bytes& p) { StoreSlu(512, p, 120); }
  // 8 bytes, or 71 for model codes 63 and above.
  void StoreConfig2(const Bytes& p, int count) { StoreSlu(632, p, count); }
  void StoreRadio(int first, const Bytes& p) { StoreSlu(first, p, 11); }
  void StoreMonitor1(const Bytes& p) { StoreSlu(1296, p, 120); }
  // Status block 2 always lands from 1416 on, whether the unit was read from
  // 1415 (connection and send lists) or from 1416 (monitors).
  void StoreMonitor2(const Bytes& p, int count) { StoreSlu(1416, p, count); }
  void StoreMonitor3(const Bytes& p) { StoreSlu(1536, p, 96); }
  void StoreProgram(int first, const Bytes& p, int count) { StoreSlu(first, p, count); }
  void StoreOverPressure(const Bytes& p) { StoreSlu(34800, p, 10); }
  void StoreHubConfig1(const Bytes& p) { StoreHub(0, p, 120); }
  void StoreHubConfig2(const Bytes& p) { StoreHub(120, p, 8); }
  void StoreHubStatus1(const Bytes& p) { StoreHub(1296, p, 120); }
  void StoreHubStatus2(const Bytes& p) { StoreHub(1416, p, 78); }
  void StoreHubPolling(int first, const Bytes& p, int count) { StoreHub(first, p, count); }

  // Encoders: the entries first..last, one byte each (an unknown entry, -1,
  // goes out as 0xFF). A write step sends the first n bytes of it.
  Bytes BlockText(int first, int last) const;
  Bytes OverflowText() const;
  Bytes HubBlockText(int first, int last) const;

  const std::array<Byte, 8>& HubSerial() const { return hub_serial_; }
  bool HubSerialValid() const { return hub_serial_valid_; }
  void SetHubSerialValid(bool valid) { hub_serial_valid_ = valid; }

 private:
  int* SluEntry(int address);
  const int* SluEntry(int address) const;
  int* HubEntry(int address);
  const int* HubEntry(int address) const;

  std::array<std::int32_t, kConfigLast - kConfigFirst + 1> config_;
  std::array<std::int32_t, kMonitorLast - kMonitorFirst + 1> monitor_;
  std::array<std::int32_t, kProgramLast - kProgramFirst + 1> program_;
  std::array<std::int32_t, kOverflowLast - kOverflowFirst + 1> overflow_;
  std::array<std::int32_t, kOverPressureLast - kOverPressureFirst + 1> over_pressure_;
  std::array<std::int32_t, kHubConfigLast - kHubConfigFirst + 1> hub_config_;
  std::array<std::int32_t, kHubStatusLast - kHubStatusFirst + 1> hub_status_;
  std::array<std::int32_t, kHubPollingLast - kHubPollingFirst + 1> hub_polling_;
  std::array<Byte, 8> hub_serial_{};
  bool hub_serial_valid_ = false;
};

}  // namespace verdalo
