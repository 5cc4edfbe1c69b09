// Units from files: profiles of the suite and plain memory dumps.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "sim/Crc16.h"
#include "sim/Presets.h"

namespace verdalo::sim {

namespace {

// Binary mode keeps every byte as stored, which LoadMemoryDump needs to tell text from raw data.
bool ReadFile(const std::string& path, std::string* content, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Splits at '\n' and drops one trailing '\r' per line. A last line without a newline is kept only
// when nonempty, so "a\nb" and "a\nb\n" both give two lines, while empty lines in between still
// count.
std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

// -1 for FFFFFFFF (unknown), -2 for a line that is no byte.
int ByteLine(const std::string& line) {
  // Only the exact text FFFFFFFF means unknown. Anything else needs 1 to 8 hex digits of either
  // case and must fit a byte: "0a" gives 10, "100" gives -2.
  if (line == "FFFFFFFF") return -1;
  if (line.empty() || line.size() > 8) return -2;
  unsigned value = 0;
  for (char c : line) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return -2;
    value = value * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(c))
                                                   ? c - '0'
                                                   : (std::toupper(c) - 'A' + 10));
  }
  return value <= 255 ? static_cast<int>(value) : -2;
}

// The line count picks the family: 567 lines is a hub, 448 an extended field profile, and anything
// else classic. A name on the first line then picks the model, with 10, 63 or 20 when none
// matches.
int GuessModel(const std::vector<std::string>& lines) {
  const std::string& name = lines.empty() ? std::string() : lines[0];
  if (lines.size() == 567) {
    if (name == "Verdalo HCU C48 STD") return 73;
    if (name == "Verdalo HCU C48") return 44;
    return 10;
  }
  if (lines.size() == 448) {
    if (name.rfind("SLUG6CMPACT_", 0) == 0) return 69;
    if (name.rfind("SLUG6ACT_", 0) == 0) return 70;
    return 63;
  }
  if (name.rfind("SLUG6CMPG4_", 0) == 0) return 71;
  if (name.rfind("VRG5N", 0) == 0) return 34;
  if (name == "010103 e-Seep") return 27;
  return 20;
}

// A decimal band value of a profile (units of 100 Hz), -1 if the line is none.
long long BandLine(const std::string& line) {
  // At most 12 digits, so the value cannot overflow long long.
  if (line.empty() || line.size() > 12) return -1;
  long long value = 0;
  for (char c : line) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return -1;
    value = value * 10 + (c - '0');
  }
  return value;
}

// The 24-bit value near `guess` that `decode` turns into `frequency`, or -1.
template <typename Decode>
long long Radio24For(long long frequency, double guess, Decode decode) {
  // Floating-point rounding can put the exact inverse one step off, so the rounded guess and both
  // neighbours are tried. The first one that decodes back to the frequency wins.
  const long long centre = std::llround(guess);
  for (long long v : {centre, centre - 1, centre + 1}) {
    if (v >= 0 && v <= 0xFFFFFF && decode(v) == frequency) return v;
  }
  return -1;
}

// Frequencies in units of 100 Hz kept as value / 0.65536 (G5 and later, hub 73).
long long Fine24(long long frequency) {
  // 4500000 (450 MHz) gives 2949120, and 2949120 / 0.65536 decodes back to 4500000.
  return Radio24For(frequency, frequency * 0.65536,
                    [](long long v) { return std::llround(static_cast<double>(v) / 0.65536); });
}

bool PokeFine(UnitMemory& m, std::uint32_t high, std::uint32_t low, long long txHigh,
              long long txLow) {
  const long long h = Fine24(txHigh), l = Fine24(txLow);
  // Both values are checked before either is written, so a band is never half stored.
  if (h < 0 || l < 0) return false;
  m.PokeValue(high, 3, static_cast<std::uint32_t>(h));
  m.PokeValue(low, 3, static_cast<std::uint32_t>(l));
  return true;
}

// Puts the band a profile was made for (transmit high, transmit low, receive
// high, receive low; units of 100 Hz) into the unit's radio settings, so that
// the suite reads the same band back and merges the profile. A band the
// unit's fields cannot hold leaves the preset's.
void SetBand(UnitSetup& setup, int model, const long long band[4]) {
  UnitMemory& m = setup.memory;
  const long long txHigh = band[0], txLow = band[1], rxLow = band[3];
  if (setup.kind == UnitKind::Hub) {
    if (model == 73) {
      PokeFine(m, 1410, 1413, txHigh, txLow);
      return;
    }
    // Hubs 10 and 44 count each frequency in steps of 62.5 or 125 units (6.25 or 12.5 kHz). On hub
    // 10, 4500000 is 72000 steps, and 72000 × 62.5 decodes back exactly.
    const double step = model == 44 ? 0.0125 : 0.00625;
    long long values[4];
    for (int i = 0; i < 4; ++i) {
      values[i] = Radio24For(band[i], band[i] / (10000 * step), [step](long long v) {
        return static_cast<long long>(std::trunc(static_cast<double>(v) * 10000 * step));
      });
      // One unfit value leaves all four at the preset, since nothing has been written yet.
      if (values[i] < 0) return;
    }
    for (int i = 0; i < 4; ++i)
      m.PokeValue(16 + 3 * static_cast<std::uint32_t>(i), 3, static_cast<std::uint32_t>(values[i]));
    return;
  }
  if (model >= 63) {
    PokeFine(m, 706, 709, txHigh, txLow);
  } else if (model >= 34) {
    PokeFine(m, 642, 645, txHigh, txLow);
  } else {
    // Classic units: base frequencies and a channel count in 12.5 kHz steps.
    const long long span = txHigh - txLow;
    // Both base frequencies and the span must be whole 12.5 kHz steps of 125 units.
    if (txLow % 125 != 0 || rxLow % 125 != 0 || span < 0 || span % 125 != 0) return;
    long long channels = span / 125;
    // Above 255 channels the count is stored as a quarter with bit 0 of 559 set. A 1 MHz span is
    // 80 steps, stored as is; 5 MHz is 400 steps, stored as 100 with the bit.
    const bool wide = channels > 255;
    if (wide && channels % 4 != 0) return;
    if (wide) channels /= 4;
    if (channels > 255 || txLow / 125 > 0xFFFFFF || rxLow / 125 > 0xFFFFFF) return;
    m.PokeValue(544, 3, static_cast<std::uint32_t>(txLow / 125));
    m.PokeValue(547, 3, static_cast<std::uint32_t>(rxLow / 125));
    m.Poke(550, static_cast<std::uint8_t>(channels));
    m.Poke(559, static_cast<std::uint8_t>(wide ? (m.Peek(559) | 1) : (m.Peek(559) & ~1)));
  }
}

}  // namespace

std::optional<UnitSetup> LoadProfile(const std::string& path, int modelCode, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text, error)) return std::nullopt;
  std::vector<std::string> lines = Lines(text);
  // Only the three known sizes are accepted; the size also fixes the section layout and the guess
  // below.
  if (lines.size() != 357 && lines.size() != 448 && lines.size() != 567) {
    if (error)
      *error =
          "not a profile: " + std::to_string(lines.size()) + " lines (357, 448 or 567 expected)";
    return std::nullopt;
  }
  std::string body;
  // The checksum covers every line but the last, each rejoined with CRLF whatever line end the
  // file used.
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) body += lines[i] + "\r\n";
  // The checksum bytes in the order the line carries them: low byte first.
  const std::uint16_t sum = Crc16(BytesOf(body));
  char crc[8];
  // A sum of 0x1234 must appear as the line "3412", in upper case.
  std::snprintf(crc, sizeof crc, "%02X%02X", sum & 0xFF, sum >> 8);
  if (lines.back() != crc) {
    if (error) *error = "corrupted profile: checksum " + lines.back() + ", computed " + crc;
    return std::nullopt;
  }
  if (modelCode < 0) modelCode = GuessModel(lines);
  const bool hubFile = lines.size() == 567;
  // The file's kind must match the model's, whether the model was given or guessed.
  if (hubFile != IsHubModel(modelCode)) {
    if (error)
      *error = hubFile ? "a hub profile needs a hub model (10, 44, 73)"
                       : "a field-unit profile needs a field-unit model";
    return std::nullopt;
  }
  // Starting from the preset keeps its values for unknown entries and for every address no section
  // covers.
  UnitSetup setup = Preset(modelCode);
  // (first line, first address, count) of each byte section.
  struct Section {
    std::size_t line;
    std::uint32_t address;
    std::size_t count;
  };
  std::vector<Section> sections;
  if (lines.size() == 357)
    sections = {{13, 592, 46}, {60, 34464, 264}, {325, 34432, 32}};
  else if (lines.size() == 448)
    sections = {{13, 589, 113}, {127, 34464, 321}};
  else
    sections = {{7, 80, 46}, {54, 64000, 512}};
  for (const Section& s : sections) {
    for (std::size_t i = 0; i < s.count; ++i) {
      const std::string& line = lines[s.line - 1 + i];
      const int value = ByteLine(line);
      if (value == -2) {
        if (error)
          *error = "line " + std::to_string(s.line + i) + " is not a byte: \"" + line + "\"";
        return std::nullopt;
      }
      if (value >= 0)
        setup.memory.Poke(s.address + static_cast<std::uint32_t>(i),
                          static_cast<std::uint8_t>(value));
    }
  }
  // The band: lines 8 to 11 of a field-unit profile, 2 to 5 of a hub's.
  long long band[4];
  bool bandOk = true;
  for (std::size_t i = 0; i < 4; ++i) {
    band[i] = BandLine(lines[(hubFile ? 1 : 7) + i]);
    bandOk = bandOk && band[i] >= 0;
  }
  // A band line that is not a plain decimal number skips SetBand altogether, leaving the preset's
  // radio settings.
  if (bandOk) SetBand(setup, modelCode, band);
  return setup;
}

std::optional<UnitSetup> LoadMemoryDump(const std::string& path, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text, error)) return std::nullopt;
  UnitMemory memory;
  // Text when every byte is printable or a line end; raw binary otherwise.
  bool isText = !text.empty();
  for (unsigned char c : text)
    if (!(std::isprint(c) || c == '\n' || c == '\r' || c == '\t')) isText = false;
  if (isText) {
    const std::vector<std::string> lines = Lines(text);
    for (std::size_t n = 0; n < lines.size(); ++n) {
      std::string line = lines[n];
      if (const auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
      const auto colon = line.find(':');
      if (colon == std::string::npos) {
        // A line that is blank once its comment is cut is skipped; any other line without a colon
        // is an error.
        if (line.find_first_not_of(" \t") == std::string::npos) continue;
        if (error) *error = "line " + std::to_string(n + 1) + ": \"ADDRESS: bytes\" expected";
        return std::nullopt;
      }
      std::uint32_t address = 0;
      std::istringstream head(line.substr(0, colon));
      head >> std::hex >> address;
      if (head.fail() || address > kAddressMask) {
        if (error) *error = "line " + std::to_string(n + 1) + ": bad address";
        return std::nullopt;
      }
      std::istringstream bytes(line.substr(colon + 1));
      std::string item;
      while (bytes >> item) {
        // Each item must be one or two hex digits, and bytes run on from the address: "50: 05 01"
        // sets 0x50 to 5 and 0x51 to 1.
        const int value = item.size() <= 2 ? ByteLine(item) : -2;
        if (value < 0) {
          if (error) *error = "line " + std::to_string(n + 1) + ": \"" + item + "\" is not a byte";
          return std::nullopt;
        }
        memory.Poke(address++, static_cast<std::uint8_t>(value));
      }
    }
  } else {
    // A raw file may fill the whole address space, kAddressMask + 1 bytes.
    if (text.size() > kAddressMask + 1u) {
      if (error) *error = "memory dump larger than 16 MiB";
      return std::nullopt;
    }
    // Zero bytes are not stored. Peek reads them back as 0 anyway, but a zero at 522 then does not
    // count as present below.
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] != 0)
        memory.Poke(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
  }
  if (memory.Empty()) {
    if (error) *error = "empty memory dump";
    return std::nullopt;
  }
  UnitSetup setup;
  // A hub only when no cell exists at 522 and the byte at 10 is a hub code. A hub takes its
  // registers from that code's preset; a field unit gets none.
  const bool hasField = memory.Cells().count(kFieldModelAddress) != 0;
  setup.kind =
      !hasField && IsHubModel(memory.Peek(kHubModelAddress)) ? UnitKind::Hub : UnitKind::Field;
  if (setup.kind == UnitKind::Hub)
    setup.registers = Preset(memory.Peek(kHubModelAddress)).registers;
  setup.memory = std::move(memory);
  return setup;
}

// A line ends after 16 bytes or at any gap between stored cells, so the file reloads into the same
// cells. Cells 0x50, 0x51 and 0x60 give "000050: .. .." and "000060: ..".
bool SaveMemoryDump(const UnitMemory& memory, const std::string& path, std::string* error) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  out << "# Unit memory: address, then up to 16 bytes (hexadecimal)\n";
  std::uint32_t lineStart = 0;
  int inLine = 0;
  std::uint32_t expected = 0;
  for (const auto& [address, value] : memory.Cells()) {
    if (inLine == 16 || inLine == 0 || address != expected) {
      if (inLine > 0) out << '\n';
      lineStart = address;
      char head[16];
      std::snprintf(head, sizeof head, "%06X:", lineStart);
      out << head;
      inLine = 0;
    }
    char b[4];
    std::snprintf(b, sizeof b, " %02X", value);
    out << b;
    ++inLine;
    expected = address + 1;
  }
  if (inLine > 0) out << '\n';
  // Checked once at the end: a failed write anywhere leaves the stream failed.
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace verdalo::sim
