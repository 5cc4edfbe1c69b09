/*
 * Holds the field-unit editor's window-free rules: per-model checks of which controls exist, the
 * frequency entry's range and text, the firmware file's checksum test, the formatting of the
 * current firmware version and what the unit image forgets once an upgrade starts. The functions
 * share no state; each reads only its arguments and the UnitImage it is given.
 */
#include "editors/ConfigSluRules.h"

#include <cstdio>
#include <vector>

#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "model/Descriptors.h"
#include "model/SluSettings.h"

namespace verdalo::editors {

bool OffersTypeCommon(int model) { return IsG5Family(model); }
bool PicksTypeCommon(int model) { return IsG5Family(model) || model == 71; }
bool IsG5Family(int model) { return ModelIn(model, {34, 48, 52, 53, 58, 63, 69, 70, 72}); }

bool SolenoidConnectionChoosable(int model, const UnitImage& image) {
  // Codes 63 and above answer before the 52 check; lower codes depend on the driver card bytes.
  if (model >= 63) return true;
  if (model == 52) return false;
  for (int a = 532; a <= 535; ++a) {
    const int v = image.At(a);
    // An unknown byte (negative) is skipped, so a card not yet read never enables the choice.
    if (v < 0) continue;
    // Example: 0x50, 0x80 or 0xD0 qualify; 0x40 or 0x10 alone does not.
    if ((v & 0x50) == 0x50 || (v & 0x80)) return true;
  }
  return false;
}

FrequencyRange FrequencyEntryRange(std::int64_t low, std::int64_t high, double step,
                                   bool freeEntry) {
  FrequencyRange r;
  // Limits are in 100 Hz units: 4339300 becomes 43393, then 433.93 MHz.
  const double lo = static_cast<double>(RoundHalfEven(static_cast<double>(low) / 100.0)) / 100.0;
  const double hi = static_cast<double>(RoundHalfEven(static_cast<double>(high) / 100.0)) / 100.0;
  r.Text =
      "from " + FourDecimals(lo) + " to " + FourDecimals(hi) + " (step " + FourDecimals(step) + ")";
  // Free entry changes only the accepted limits; the text still shows the band.
  r.Low = freeEntry ? 100.0 : lo;
  r.High = freeEntry ? 1000.0 : hi;
  return r;
}

std::string CalibrateQuestion() {
  const char* lines[] = {"Are you sure you want to Calibrate Analog Inputs?",
                         "",
                         "By doing a calibration you can check and adjust accuracy  ",
                         "for Analog Measurements.",
                         "",
                         "Clicking YES you will loose any changes you could",
                         "have made in this configuration window. ",
                         "",
                         "Do you want to do a Calibration?"};
  std::string text;
  for (const char* l : lines) {
    text += l;
    // Every line, the empty ones and the last included, ends with a carriage return, so each empty
    // entry gives a blank line.
    text += "\r";
  }
  return text;
}

std::string CheckFirmwareFile(const std::string& path) {
  std::string content;
  // A read failure returns the reader's own message unchanged.
  const std::string error = ReadWholeFile(path, &content);
  if (!error.empty()) return error;
  std::vector<std::string> lines = SplitLines(content);
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  if (lines.empty()) return kWrongCrcInFile + path;
  const std::string expected = lines.back();
  lines.pop_back();
  if (ChecksumLine(lines) != expected) return kWrongCrcInFile + path;
  // An empty string means the checksum matched.
  return {};
}

std::string FirmwareOldVersion(const UnitImage& image) {
  auto hex = [](int v) {
    char buf[8];
    // An unknown byte (negative) is shown as "00".
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(v < 0 ? 0 : v & 0xFF));
    return std::string(buf);
  };
  // Example: a version byte 0x16 shows as "1.6".
  const std::string v = hex(image.At(1301));
  return v.substr(0, 1) + "." + v.substr(1, 1) + "   (" + hex(image.At(1298)) + " " +
         hex(image.At(1299)) + ")";
}

void ForgetUnitAfterUpgrade(UnitImage& image) {
  image.MarkSluConfigUnknown();
  image.MarkSluMonitorUnknown();
}

}  // namespace verdalo::editors
