/*
 * Maps unit memory addresses onto fixed arrays, one per area, each entry a byte or -1 while
 * unknown. Every read and write goes through EntryIn, which turns an address into an index of one
 * array or nullptr. SLU lookups try the configuration, monitor, program and over-pressure arrays
 * in turn. Overflow addresses are reached only through the Overflow calls, never through At,
 * because At finds them in the program array. The Store functions copy reply payloads into
 * entries. The Text functions turn entries back into bytes for a write, and there -1 becomes 0xFF.
 */
#include "model/UnitImage.h"

#include <algorithm>

namespace verdalo {
namespace {

template <typename Area>
int* EntryIn(Area& area, int first, int address) {
  // Index of the address within the area: with first 512, address 620 gives 108. A negative index
  // or one past the array size means the address is not in this area.
  const int i = address - first;
  if (i < 0 || i >= static_cast<int>(area.size())) return nullptr;
  return &area[static_cast<std::size_t>(i)];
}

template <typename Area>
void Unknown(Area& area, int area_first, int first, int last) {
  // Only addresses that fall inside the area are reset; the rest of first..last is skipped without
  // error.
  for (int a = first; a <= last; ++a) {
    if (int* e = EntryIn(area, area_first, a)) *e = -1;
  }
}

}  // namespace

UnitImage::UnitImage() {
  // The hub serial is not filled here: its member initializer zeroes it, and its validity flag
  // starts false.
  config_.fill(-1);
  monitor_.fill(-1);
  program_.fill(-1);
  overflow_.fill(-1);
  over_pressure_.fill(-1);
  hub_config_.fill(-1);
  hub_status_.fill(-1);
  hub_polling_.fill(-1);
}

int* UnitImage::SluEntry(int address) {
  if (int* e = EntryIn(config_, kConfigFirst, address)) return e;
  if (int* e = EntryIn(monitor_, kMonitorFirst, address)) return e;
  if (int* e = EntryIn(program_, kProgramFirst, address)) return e;
  return EntryIn(over_pressure_, kOverPressureFirst, address);
}

const int* UnitImage::SluEntry(int address) const {
  // Reuses the writable lookup for a read; nothing is written through the pointer it returns.
  return const_cast<UnitImage*>(this)->SluEntry(address);
}

int* UnitImage::HubEntry(int address) {
  if (int* e = EntryIn(hub_config_, kHubConfigFirst, address)) return e;
  if (int* e = EntryIn(hub_status_, kHubStatusFirst, address)) return e;
  return EntryIn(hub_polling_, kHubPollingFirst, address);
}

const int* UnitImage::HubEntry(int address) const {
  return const_cast<UnitImage*>(this)->HubEntry(address);
}

int UnitImage::Entry(ImageArea area, int address) const {
  switch (area) {
    case ImageArea::Overflow:
      return Overflow(address);
    case ImageArea::Hub:
      return Hub(address);
    case ImageArea::Slu:
      break;
  }
  return At(address);
}

void UnitImage::SetEntry(ImageArea area, int address, int value) {
  switch (area) {
    case ImageArea::Overflow:
      SetOverflow(address, value);
      return;
    case ImageArea::Hub:
      SetHub(address, value);
      return;
    case ImageArea::Slu:
      break;
  }
  Set(address, value);
}

int UnitImage::At(int address) const {
  const int* e = SluEntry(address);
  return e ? *e : -1;
}

void UnitImage::Set(int address, int value) {
  if (int* e = SluEntry(address)) *e = value;
}

int UnitImage::Overflow(int address) const {
  // The cast lets the non-const EntryIn template serve this read of the overflow array.
  const int* e = EntryIn(const_cast<UnitImage*>(this)->overflow_, kOverflowFirst, address);
  return e ? *e : -1;
}

void UnitImage::SetOverflow(int address, int value) {
  if (int* e = EntryIn(overflow_, kOverflowFirst, address)) *e = value;
}

int UnitImage::Hub(int address) const {
  const int* e = HubEntry(address);
  return e ? *e : -1;
}

void UnitImage::SetHub(int address, int value) {
  if (int* e = HubEntry(address)) *e = value;
}

// Resets 512..650, not the whole configuration array, which runs to 715.
void UnitImage::MarkSluConfigUnknown() { Unknown(config_, kConfigFirst, 512, 650); }
void UnitImage::MarkSluMonitorUnknown() { monitor_.fill(-1); }
void UnitImage::MarkHubConfigUnknown() { hub_config_.fill(-1); }
void UnitImage::MarkHubStatusUnknown() { hub_status_.fill(-1); }
void UnitImage::MarkHubPollingUnknown() { hub_polling_.fill(-1); }

int UnitImage::StoreSlu(int first, const Bytes& payload, int count) {
  // A negative count stores nothing. A payload shorter than count stores only its own bytes: count
  // 120 with 100 payload bytes stores 100. The count returned includes bytes that Set dropped
  // because they fell outside every area.
  const int n = std::clamp(count, 0, static_cast<int>(payload.size()));
  for (int k = 0; k < n; ++k) Set(first + k, payload[static_cast<std::size_t>(k)]);
  return n;
}

int UnitImage::StoreOverflow(const Bytes& payload, int count) {
  const int n = std::clamp(count, 0, static_cast<int>(payload.size()));
  for (int k = 0; k < n; ++k) SetOverflow(kOverflowFirst + k, payload[static_cast<std::size_t>(k)]);
  return n;
}

int UnitImage::StoreHub(int first, const Bytes& payload, int count) {
  const int n = std::clamp(count, 0, static_cast<int>(payload.size()));
  for (int k = 0; k < n; ++k) SetHub(first + k, payload[static_cast<std::size_t>(k)]);
  return n;
}

void UnitImage::StoreHubSerial(const Bytes& payload) {
  // Zeroing first leaves the unused tail at 0 when the payload is shorter than 8 bytes. Bytes past
  // the eighth are ignored, and the serial is marked valid whatever the payload's length.
  hub_serial_.fill(0);
  std::copy_n(payload.begin(), std::min<std::size_t>(payload.size(), hub_serial_.size()),
              hub_serial_.begin());
  hub_serial_valid_ = true;
}

Bytes UnitImage::BlockText(int first, int last) const {
  Bytes out;
  // -1 & 0xFF is 0xFF, so unknown entries and addresses outside every area go out as 0xFF.
  for (int a = first; a <= last; ++a) out.push_back(static_cast<Byte>(At(a) & 0xFF));
  return out;
}

Bytes UnitImage::OverflowText() const {
  Bytes out;
  for (int a = kOverflowFirst; a <= kOverflowLast; ++a) {
    out.push_back(static_cast<Byte>(Overflow(a) & 0xFF));
  }
  return out;
}

Bytes UnitImage::HubBlockText(int first, int last) const {
  Bytes out;
  for (int a = first; a <= last; ++a) out.push_back(static_cast<Byte>(Hub(a) & 0xFF));
  return out;
}

}  // namespace verdalo
