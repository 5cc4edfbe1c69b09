// Units from files: profiles of the suite and plain memory dumps.
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <vector>

#include "sim/Crc16.h"
#include "sim/Presets.h"

namespace verdalo::sim {

namespace {

bool ReadFile(const std::string& path, std::string* content, std::string* error) {
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  content->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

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
  if (name.rfind("VRG5N", 0) == 0) return 34;
  if (name == "010103 e-Seep") return 27;
  return 20;
}

}  // namespace

std::optional<UnitSetup> LoadProfile(const std::string& path, int modelCode, std::string* error) {
  std::string text;
  if (!ReadFile(path, &text, error)) return std::nullopt;
  std::vector<std::string> lines = Lines(text);
  if (lines.size() != 357 && lines.size() != 448 && lines.size() != 567) {
    if (error)
      *error =
          "not a profile: " + std::to_string(lines.size()) + " lines (357, 448 or 567 expected)";
    return std::nullopt;
  }
  std::string body;
  for (std::size_t i = 0; i + 1 < lines.size(); ++i) body += lines[i] + "\r\n";
  char crc[8];
  std::snprintf(crc, sizeof crc, "%04X", Crc16(BytesOf(body)));
  if (lines.back() != crc) {
    if (error) *error = "corrupted profile: checksum " + lines.back() + ", computed " + crc;
    return std::nullopt;
  }
  if (modelCode < 0) modelCode = GuessModel(lines);
  const bool hubFile = lines.size() == 567;
  if (hubFile != IsHubModel(modelCode)) {
    if (error)
      *error = hubFile ? "a hub profile needs a hub model (10, 44, 73)"
                       : "a field-unit profile needs a field-unit model";
    return std::nullopt;
  }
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
        const int value = item.size() <= 2 ? ByteLine(item) : -2;
        if (value < 0) {
          if (error) *error = "line " + std::to_string(n + 1) + ": \"" + item + "\" is not a byte";
          return std::nullopt;
        }
        memory.Poke(address++, static_cast<std::uint8_t>(value));
      }
    }
  } else {
    if (text.size() > kAddressMask + 1u) {
      if (error) *error = "memory dump larger than 16 MiB";
      return std::nullopt;
    }
    for (std::size_t i = 0; i < text.size(); ++i)
      if (text[i] != 0)
        memory.Poke(static_cast<std::uint32_t>(i), static_cast<std::uint8_t>(text[i]));
  }
  if (memory.Empty()) {
    if (error) *error = "empty memory dump";
    return std::nullopt;
  }
  UnitSetup setup;
  const bool hasField = memory.Cells().count(kFieldModelAddress) != 0;
  setup.kind =
      !hasField && IsHubModel(memory.Peek(kHubModelAddress)) ? UnitKind::Hub : UnitKind::Field;
  if (setup.kind == UnitKind::Hub)
    setup.registers = Preset(memory.Peek(kHubModelAddress)).registers;
  setup.memory = std::move(memory);
  return setup;
}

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
  if (!out) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

}  // namespace verdalo::sim
