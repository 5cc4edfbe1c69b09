#pragma once
// The field-unit configuration editor's rules that need no window: which
// controls a model has, the frequency entry's range, and the firmware file
// check of its "Firmware Upgrade" button.
#include <string>

#include "model/Session.h"
#include "model/UnitImage.h"

namespace verdalo::editors {

// Models whose "Type common" group is offered, and those that store it.
bool OffersTypeCommon(int model);  // 34, 48, 52, 53, 58, 63, 69, 70, 72
bool PicksTypeCommon(int model);   // the same and 71 (on picking a connection)
// Models without the "Cal" button, with the Tessapad selector and the
// over-pressure page.
bool IsG5Family(int model);  // 34, 48, 52, 53, 58, 63, 69, 70, 72
// The solenoid connection can be chosen: codes 63 and above, or a solenoid
// driver card that supports it (532..535: bits 4 and 6, or bit 7) on a code
// other than 52.
bool SolenoidConnectionChoosable(int model, const UnitImage& image);

// The frequency entry's range text: "from 433.0000 to 434.0000 (step 0.0125)"
// (band limits in units of 100 Hz, rounded to two decimals of MHz).
struct FrequencyRange {
  double Low = 0;
  double High = 0;
  std::string Text;
};
// freeEntry: settings line 25 is "N", which widens the accepted limits to
// 100..1000 MHz while the text stays.
FrequencyRange FrequencyEntryRange(std::int64_t low, std::int64_t high, double step,
                                   bool freeEntry);

// The question "Cal" asks when confirmations are on.
std::string CalibrateQuestion();

// A firmware file: its last line is the link checksum (four upper-case
// hexadecimal digits) of all the other lines, each ended by CR LF. Returns
// "" when it matches, else the text to show.
std::string CheckFirmwareFile(const std::string& path);
inline constexpr char kNoFileSelected[] = "There is no file selected, try again.";
inline constexpr char kWrongCrcInFile[] = "ERROR: WRONG CRC IN FILE: ";
inline constexpr char kNoFirmwareWindow[] = "ERROR: Unable to create FirmwareUpdate form.";

// "1.6   (0A 3C)": the version byte's two hexadecimal digits with a point
// between them, then the status bytes 1298 and 1299.
std::string FirmwareOldVersion(const UnitImage& image);

// What the firmware window is given when the upgrade starts.
struct FirmwareRequest {
  std::string File;
  int StationAddress = -1;
  std::string UnitKind = "SLU";
  std::string OldVersion;
};

// After the upgrade has started: the unit's configuration and status are no
// longer known (512..650, 1296..1637).
void ForgetUnitAfterUpgrade(UnitImage& image);

}  // namespace verdalo::editors
