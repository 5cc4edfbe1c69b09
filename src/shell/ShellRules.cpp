#include "shell/ShellRules.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace verdalo {

namespace {

// Every byte up to 0x20 counts as blank, so tabs, line ends and other control characters are cut
// from both ends, not just spaces.
std::string Trim(std::string_view text) {
  std::size_t b = 0;
  std::size_t e = text.size();
  while (b < e && static_cast<unsigned char>(text[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(text[e - 1]) <= 0x20) --e;
  return std::string(text.substr(b, e - b));
}

// One step of the settings-line field walk: the field before the first blank,
// and the remainder (cut to 50 characters, trimmed, one blank appended).
std::string TakeField(std::string& rest) {
  // Only a space separates fields; a tab stays inside a field. Runs of spaces collapse because the
  // remainder is trimmed. Example: rest "3 9600 8 N 1 " gives "3" and leaves "9600 8 N 1 ". Each
  // step keeps at most 50 characters after the blank.
  const std::size_t blank = rest.find(' ');
  if (blank == std::string::npos) {
    // Once rest is empty, every further call returns "" and leaves rest empty.
    std::string field = Trim(rest);
    rest.clear();
    return field;
  }
  std::string field = Trim(std::string_view(rest).substr(0, blank));
  rest = Trim(std::string_view(rest).substr(blank + 1, 50)) + " ";
  return field;
}

bool AllDigits(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Models that open a window of their own, and the window every other model
// opens.
struct ModelWindows {
  struct Row {
    std::vector<int> models;
    const char* window;
  };
  std::vector<Row> rows;
  const char* others;

  // The first row that lists the code wins, and a code in no row gets others. Example:
  // ProgramWindowFor(69) gives "TFProgramSLUFec", and 5 gives "TfProgramSlu".
  std::string For(int modelCode) const {
    for (const Row& row : rows) {
      if (std::find(row.models.begin(), row.models.end(), modelCode) != row.models.end())
        return row.window;
    }
    return others;
  }
};

}  // namespace

std::string ProgramWindowFor(int modelCode) {
  static const ModelWindows kWindows{
      {{{26}, "TfProgramSluBtn"}, {{63, 69, 70}, "TFProgramSLUFec"}, {{72}, "TFProgramSLUG6STD"}},
      "TfProgramSlu"};
  return kWindows.For(modelCode);
}

std::string HistoryWindowFor(int modelCode) {
  static const ModelWindows kWindows{{{{34, 48}, "TFHistoricoG5"},
                                      {{52, 58}, "TFHistoricoG5Esp"},
                                      {{63, 69, 70, 72}, "TFHistoricoG5ACTIVE"}},
                                     "TfHistorico"};
  return kWindows.For(modelCode);
}

std::string MonitorWindowFor(int modelCode) {
  static const ModelWindows kWindows{{{{26}, "TfMonitorBtn"}, {{27}, "TfMonitoreSeep"}},
                                     "TfMonitor"};
  return kWindows.For(modelCode);
}

PortRoute RouteOf(std::string_view windowName) {
  static constexpr std::array<std::string_view, 20> kBoth = {"fEstablecerConexion",
                                                             "fCreaPerfil",
                                                             "fHcuEstablecerConexion",
                                                             "fMonitor",
                                                             "fMonitorBtn",
                                                             "fMonitorHcu",
                                                             "fSend",
                                                             "fSendHcu",
                                                             "fFirmwareUpdate",
                                                             "fTxTest",
                                                             "fTxTestHCU",
                                                             "fRxTestHCU",
                                                             "fHistorico",
                                                             "fCalibAna",
                                                             "fCorrigeRegRadio",
                                                             "fProgramSlu",
                                                             "FProgramSLUFec",
                                                             "FProgramSLUG6STD",
                                                             "fMonitoreSeep",
                                                             "fConfigHcu"};
  static constexpr std::array<std::string_view, 3> kDataOnly = {"FHistoricoG5", "FHistoricoG5Esp",
                                                                "FHistoricoG5ACTIVE"};
  // Matching is exact and case-sensitive; a name in neither table gets None.
  if (std::find(kBoth.begin(), kBoth.end(), windowName) != kBoth.end())
    return PortRoute::DataAndTimeout;
  if (std::find(kDataOnly.begin(), kDataOnly.end(), windowName) != kDataOnly.end())
    return PortRoute::DataOnly;
  return PortRoute::None;
}

bool NeedsRadioRegisterCorrection(std::string_view serial) {
  // Only the first four and the last four characters count, so a longer serial is judged by its
  // ends. Example: "111n9100" gives prefix "111N" and 9100, inside 9001..9150, so true.
  if (serial.size() < 8) return false;
  std::string prefix(serial.substr(0, 4));
  for (char& c : prefix) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const std::string_view digits = serial.substr(serial.size() - 4);
  // All four characters must be digits, so stoi below cannot fail or overflow.
  if (!AllDigits(digits)) return false;
  const int number = std::stoi(std::string(digits));
  if (prefix == "111N")
    return (number >= 9001 && number <= 9150) || (number >= 9500 && number <= 9501);
  if (prefix == "113N") return number >= 9250 && number <= 9549;
  return false;
}

bool NeedsRadioRegisterCorrection(const UnitImage& image) {
  std::string serial;
  // Always builds eight characters. An unknown byte at 512..515 puts a blank in the prefix, which
  // then matches neither prefix.
  for (int a = 512; a <= 519; ++a) {
    const int b = image.At(a);
    serial.push_back(b < 0 ? ' ' : static_cast<char>(b));
  }
  return NeedsRadioRegisterCorrection(serial);
}

PortLineView ReadPortLine(const std::string& line) {
  PortLineView view;
  // The appended blank lets TakeField find a blank after the last field. Example: "3 9600 8 E 1
  // 1000" gives port "3" and baud "9600". The format is the next five characters taken whole, "8 E
  // 1", because the format itself holds blanks.
  std::string rest = Trim(line) + " ";
  view.port = TakeField(rest);
  view.baud = TakeField(rest);
  view.format = Trim(std::string_view(rest).substr(0, 5));
  return view;
}

std::string MakePortLine(const std::string& port, const std::string& baud,
                         const std::string& format, const std::string& oldLine) {
  std::string rest = Trim(oldLine) + " ";
  std::string sixth;
  // The character format spans fields three to five, so the sixth field is the one after it:
  // "1500" in "3 9600 8 E 1 1500". An old line with fewer fields gives "", and the new line then
  // ends in a blank.
  for (int k = 0; k < 6; ++k) sixth = TakeField(rest);
  sixth = Trim(std::string_view(sixth).substr(0, 5));
  return port + " " + baud + " " + format + " " + sixth;
}

int ComPortNumber(const std::string& portField) {
  // Up to three digits only, so "030" gives 30, while "0030" and "0" give 0.
  if (!AllDigits(portField) || portField.size() > 3) return 0;
  const int n = std::stoi(portField);
  return n >= 1 && n <= 30 ? n : 0;
}

std::string TypedPortField(const std::string& text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  const std::string field = text.substr(first, text.find_last_not_of(" \t") - first + 1);
  if (AllDigits(field)) {
    if (field.size() > 3) return {};
    const int n = std::stoi(field);
    // The number is rewritten without leading zeros, so "007" becomes "7"; 0 and 256..999 give
    // empty.
    return n >= 1 && n <= 255 ? std::to_string(n) : std::string();
  }
  if (field[0] != '/') return {};
  // Any space, control character or DEL is refused; bytes above 0x7F pass.
  for (unsigned char c : field)
    if (c <= ' ' || c == 0x7F) return {};
  return field;
}

}  // namespace verdalo
