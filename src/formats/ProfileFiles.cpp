/*
 * Turns the session's image into profile and program files and back, driven by small tables of
 * parts that list each file's header lines, blank separators and runs of image addresses in file
 * order. Saving walks a table with BuildLines, appends the checksum line and writes the text
 * through WriteFileReplacing. Merging and loading go through ReadChecked for size and checksum,
 * then the header checks for their kind, then CollectBytes. CollectBytes parses every byte line
 * into a list of writes before Apply touches the image, so a bad line anywhere leaves the image
 * unchanged. ReadSluProfile and ReadHcuProfile reuse the same tables to fill a fresh TSession
 * instead of the live one.
 */
#include "formats/ProfileFiles.h"

#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <optional>

#include "formats/AtomicFile.h"
#include "link/UComunicacion.h"
#include "model/Descriptors.h"
#include "transport/Bytes.h"

namespace verdalo {

namespace {

// Where a run of byte lines lives in the image.
using Area = ImageArea;

// One part of a file: header lines, one empty separator line, or a run of
// byte lines.
struct Part {
  // A Blank part has count 1, so LineCount and CollectBytes step over the separator line like any
  // other line; area and first are read only for a Block.
  enum Kind { Header, Blank, Block } kind;
  int count = 0;  // header lines or bytes
  Area area = Area::Slu;
  int first = 0;  // first image address of a block
};

using Format = std::vector<Part>;

// These helpers fill a Part in member order; Header and Blank leave area and first at values
// nothing reads.
Part Header(int n) { return {Part::Header, n, Area::Slu, 0}; }
Part Blank() { return {Part::Blank, 1, Area::Slu, 0}; }
Part Block(Area area, int first, int count) { return {Part::Block, count, area, first}; }

const Format& SluProfileFormat(SluLayout layout) {
  // Classic profile: 11+1+46+1+264+1+32 = 356 lines, 357 with the checksum, and the third run
  // lives in the Overflow area.
  static const Format kClassic = {Header(11),
                                  Blank(),
                                  Block(Area::Slu, 592, 46),
                                  Blank(),
                                  Block(Area::Slu, 34464, 264),
                                  Blank(),
                                  Block(Area::Overflow, 34432, 32)};
  // Extended profile: 11+1+113+1+321 = 447 lines, 448 with the checksum, with no Overflow run; the
  // different counts are what lets ReadSluProfile tell the two layouts apart.
  static const Format kExtended = {Header(11), Blank(), Block(Area::Slu, 589, 113), Blank(),
                                   Block(Area::Slu, 34464, 321)};
  return layout == SluLayout::Classic ? kClassic : kExtended;
}

const Format& HcuProfileFormat() {
  // Hub profile: 5+1+46+1+512+1 = 566 lines, 567 with the checksum; unlike the field-unit profiles
  // it ends with a blank line.
  static const Format kFormat = {
      Header(5), Blank(), Block(Area::Hub, 80, 46), Blank(), Block(Area::Hub, 64000, 512), Blank()};
  return kFormat;
}

const Format& SluProgramFormat(SluLayout layout) {
  // Program files have no Header part, so BuildLines never indexes the empty header it is given,
  // and CollectBytes reads bytes from the first line on; classic has 265 lines before the checksum
  // and extended 322.
  static const Format kClassic = {Block(Area::Slu, 34464, 264), Blank()};
  static const Format kExtended = {Block(Area::Slu, 34464, 321), Blank()};
  return layout == SluLayout::Classic ? kClassic : kExtended;
}

// Model 72 keeps 40 programs of 12 bytes from 34304 on: its program file
// holds the whole table, which neither layout above covers.
const Format& SluProgramFormat(const TSession& session, SluLayout layout) {
  // For model 72 the layout argument is ignored: the file has 481 lines before the checksum, even
  // though SluLayoutFor gives Classic for 72.
  static const Format kGeneric = {Block(Area::Slu, 34304, 480), Blank()};
  return session.ModelCode() == 72 ? kGeneric : SluProgramFormat(layout);
}

const Format& HcuProgramFormat() {
  // The same 512-byte hub run that closes the hub profile, here alone: 513 lines before the
  // checksum.
  static const Format kFormat = {Block(Area::Hub, 64000, 512), Blank()};
  return kFormat;
}

// Lines of a format, checksum excluded.
std::size_t LineCount(const Format& format) {
  // Blank lines count too, since each Blank part counts 1; callers add one for the checksum line
  // when checking a file's size.
  std::size_t n = 0;
  for (const Part& p : format) n += static_cast<std::size_t>(p.count);
  return n;
}

int ImageEntry(const TSession& s, Area area, int address) { return s.Image.Entry(area, address); }

void SetImageEntry(TSession& s, Area area, int address, int value) {
  s.Image.SetEntry(area, address, value);
}

// An image byte as its line: two upper-case hexadecimal digits; an unknown
// entry (-1) as FFFFFFFF.
std::string ByteLine(int value) {
  // Any negative entry becomes the eight-digit line, which ParseByteLine turns back into -1, so an
  // unknown entry survives a save and a load.
  if (value < 0) return "FFFFFFFF";
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(value));
  return buf;
}

// A byte line back to its image entry: 0..255, or -1 for FFFFFFFF. Anything
// else is not an image byte.
std::optional<int> ParseByteLine(const std::string& line) {
  // More than eight digits cannot fit 32 bits, so such a line is rejected before parsing. Base-16
  // from_chars takes either case but no sign or 0x prefix: "0ff" gives 255, "100" gives 256 and is
  // rejected below, and "ffffffff" gives -1.
  if (line.empty() || line.size() > 8) return std::nullopt;
  std::uint32_t v = 0;
  const auto [ptr, ec] = std::from_chars(line.data(), line.data() + line.size(), v, 16);
  // Requiring ptr at the end rejects a line with trailing text, such as "FF " with a space.
  if (ec != std::errc() || ptr != line.data() + line.size()) return std::nullopt;
  if (v == 0xFFFFFFFFu) return -1;
  if (v > 255) return std::nullopt;
  return static_cast<int>(v);
}

// Header numbers are decimal: a leading minus is accepted, while a plus sign, spaces, trailing
// characters or a value outside the 64-bit range make the line not a number.
std::optional<std::int64_t> ParseNumber(const std::string& line) {
  std::int64_t v = 0;
  const char* first = line.data();
  const char* last = line.data() + line.size();
  const auto [ptr, ec] = std::from_chars(first, last, v);
  if (line.empty() || ec != std::errc() || ptr != last) return std::nullopt;
  return v;
}

// Lines come out in exactly the table's order. header must have at least as many entries as a
// Header part counts, which SluHeader (11) and HcuHeader (5) meet.
std::vector<std::string> BuildLines(const TSession& s, const Format& format,
                                    const std::vector<std::string>& header) {
  std::vector<std::string> lines;
  lines.reserve(LineCount(format));
  for (const Part& p : format) {
    switch (p.kind) {
      case Part::Header:
        for (int i = 0; i < p.count; ++i) lines.push_back(header[static_cast<std::size_t>(i)]);
        break;
      case Part::Blank:
        lines.emplace_back();
        break;
      case Part::Block:
        for (int i = 0; i < p.count; ++i)
          lines.push_back(ByteLine(ImageEntry(s, p.area, p.first + i)));
        break;
    }
  }
  return lines;
}

// This order is the one the merge and ReadSluProfile read back: name at index 0, six resource
// counts at 1 to 6, band values at 7 to 10.
std::vector<std::string> SluHeader(const TSlu& d) {
  return {d.ProductName,
          std::to_string(d.DigitalInputs),
          std::to_string(d.Totalizers),
          std::to_string(d.FlowMeters),
          std::to_string(d.Outputs),
          std::to_string(d.AnalogInputs),
          std::to_string(d.AnalogResolution),
          std::to_string(d.TxHigh),
          std::to_string(d.TxLow),
          std::to_string(d.RxHigh),
          std::to_string(d.RxLow)};
}

// Name at index 0 and band at 1 to 4, the lines MergeHcuProfile and ReadHcuProfile check.
std::vector<std::string> HcuHeader(const THcu& d) {
  return {d.ModelName, std::to_string(d.TxHigh), std::to_string(d.TxLow), std::to_string(d.RxHigh),
          std::to_string(d.RxLow)};
}

// Every line, the last included, gets CR LF, so the saved file ends in CR LF, and the checksum is
// computed over this same text.
std::string JoinCrLf(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& l : lines) {
    text += l;
    text += "\r\n";
  }
  return text;
}

FileResult Save(const std::string& chosenPath, UnitKind kind, std::vector<std::string> lines) {
  // The checksum covers only the lines before it; lines is taken by value, so this append leaves
  // the caller's list alone.
  lines.push_back(ChecksumLine(lines));
  FileResult r;
  r.path = UnitFileName(chosenPath, kind);
  // A failure text from WriteFileReplacing reaches the user unchanged, and r.path is set even when
  // the write fails.
  std::string err = WriteFileReplacing(r.path, JoinCrLf(lines));
  r.ok = err.empty();
  r.message = r.ok ? std::string(kSaveCompleted) : err;
  return r;
}

// ok is false, and path and changed stay empty.
FileResult Fail(std::string message) { return {false, std::move(message), {}, {}}; }

// A file read for merging or loading: its lines, checksum line included.
struct ReadFile {
  std::vector<std::string> lines;
  std::string error;
};

// On a read error lines stays empty, so callers must test error before indexing lines.
ReadFile Read(const std::string& path) {
  ReadFile f;
  std::string text;
  f.error = ReadWholeFile(path, &text);
  if (f.error.empty()) f.lines = SplitLines(text);
  return f;
}

// An empty file has no checksum line and fails; otherwise the last line must equal the checksum
// recomputed over all the lines before it.
bool ChecksumMatches(const std::vector<std::string>& lines) {
  if (lines.empty()) return false;
  std::vector<std::string> body(lines.begin(), lines.end() - 1);
  return ChecksumLine(body) == lines.back();
}

// Reads every byte line of the format into a list of image writes, so that
// nothing is copied unless all of them are bytes. Returns "" or the error.
struct Write {
  Area area;
  int address;
  int value;
};

// Non-block parts only advance the line index, so each byte is read from the index BuildLines
// wrote it to. lines must hold at least LineCount(format) entries, which every caller checks
// first. The first bad line stops the walk with its 1-based number, and the partly filled writes
// are then dropped by the caller.
std::string CollectBytes(const std::vector<std::string>& lines, const Format& format,
                         const char* aborted, std::vector<Write>* writes) {
  std::size_t line = 0;
  for (const Part& p : format) {
    if (p.kind != Part::Block) {
      line += static_cast<std::size_t>(p.count);
      continue;
    }
    for (int i = 0; i < p.count; ++i, ++line) {
      std::optional<int> v = ParseByteLine(lines[line]);
      if (!v) {
        return "ERROR : Line " + std::to_string(line + 1) + " '" + Excerpt(lines[line]) +
               "' is not a hexadecimal byte. " + aborted;
      }
      writes->push_back({p.area, p.first + i, *v});
    }
  }
  return {};
}

// Copies the writes into the image; returns the entries whose value changed.
std::vector<FileByte> Apply(TSession& s, const std::vector<Write>& writes) {
  // An entry already holding the file's value is skipped, so merging a file identical to the image
  // changes nothing and reports an empty list.
  std::vector<FileByte> changed;
  for (const Write& w : writes) {
    if (ImageEntry(s, w.area, w.address) == w.value) continue;
    SetImageEntry(s, w.area, w.address, w.value);
    const FileArea area = w.area;
    changed.push_back({area, w.address});
  }
  return changed;
}

std::string NotANumber(std::size_t line, const std::string& text, const char* aborted) {
  return "ERROR : Line " + std::to_string(line + 1) + " '" + Excerpt(text) +
         "' is not a valid number. " + aborted;
}

// The four band lines from line index first on must equal the unit's band;
// "" or the error text.
std::string CheckBand(const std::vector<std::string>& lines, std::size_t first,
                      const std::array<std::int64_t, 4>& band, const char* different,
                      const char* aborted) {
  // Each of the four lines must parse and equal band[i] exactly; a non-number reports its line, a
  // mismatch only the different text, and the first failure ends the check.
  for (std::size_t i = 0; i < band.size(); ++i) {
    const std::size_t line = first + i;
    std::optional<std::int64_t> value = ParseNumber(lines[line]);
    if (!value) return NotANumber(line, lines[line], aborted);
    if (*value != band[i]) return different;
  }
  return {};
}

// Reads a file of the format: its lines when it can be read, has the format's
// number of lines and its checksum matches; else *error is the text to show.
std::vector<std::string> ReadChecked(const std::string& path, const Format& format,
                                     const char* wrongSize, const char* corrupted,
                                     std::string* error) {
  // *error must be empty on entry, as every caller passes a fresh string, because the result is
  // chosen by testing it. A classic profile, for example, must have exactly 357 lines.
  ReadFile f = Read(path);
  if (!f.error.empty()) {
    *error = f.error;
  } else if (f.lines.size() != LineCount(format) + 1) {
    *error = wrongSize;
  } else if (!ChecksumMatches(f.lines)) {
    *error = corrupted;
  }
  return error->empty() ? f.lines : std::vector<std::string>{};
}

// Copies the byte lines of a checked file into the image, all or none.
FileResult CopyIn(const std::vector<std::string>& lines, const Format& format, const char* aborted,
                  TSession& s, const char* completed) {
  // Every write is collected before Apply runs, so a bad byte line fails with the image untouched.
  std::vector<Write> writes;
  std::string err = CollectBytes(lines, format, aborted, &writes);
  if (!err.empty()) return Fail(err);
  FileResult r{true, completed, {}, {}};
  r.changed = Apply(s, writes);
  return r;
}

FileResult LoadTable(const std::string& path, TSession& s, const Format& format,
                     const char* completed) {
  // Program files have no header lines, so size, checksum and byte lines are the whole check.
  std::string err;
  const std::vector<std::string> lines =
      ReadChecked(path, format, kLoadWrongSize, kLoadCorrupted, &err);
  if (!err.empty()) return Fail(err);
  return CopyIn(lines, format, "Load aborted !", s, completed);
}

}  // namespace

SluLayout SluLayoutFor(int modelCode) {
  // Every other code, 72 included, gets the classic layout.
  return (modelCode == 63 || modelCode == 69 || modelCode == 70) ? SluLayout::Extended
                                                                 : SluLayout::Classic;
}

std::vector<UnitKind> FileMenuTargets(const TSession& session) {
  std::vector<UnitKind> kinds;
  // The field unit goes first; the list is empty when neither image is present.
  if (session.Image.SluPresent()) kinds.push_back(UnitKind::Slu);
  if (session.Image.HubPresent()) kinds.push_back(UnitKind::Hcu);
  return kinds;
}

std::string UnitFileName(const std::string& chosenPath, UnitKind kind) {
  // Only the name after the last slash is searched for a dot, so a dot in a folder is kept:
  // /a.b/farm1.pfl becomes /a.b/farm1_SLU.pfl, and /d/.pfl becomes /d/_SLU.pfl.
  const std::size_t slash = chosenPath.rfind('/');
  const std::size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
  const std::string tag = kind == UnitKind::Slu ? "_SLU" : "_HCU";
  const std::size_t dot = chosenPath.find('.', nameStart);
  if (dot == std::string::npos) return chosenPath + tag;
  return chosenPath.substr(0, dot) + tag + chosenPath.substr(dot);
}

std::string ChecksumLine(const std::vector<std::string>& lines) {
  // The text comes from JoinCrLf, so the CR LF after the last line is covered by the checksum too.
  const Bytes text = BytesOf(JoinCrLf(lines));
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X",
                static_cast<unsigned>(TComunic::CalcCRC(text, text.size())));
  return buf;
}

std::vector<std::string> SluProfileLines(const TSession& session, SluLayout layout) {
  return BuildLines(session, SluProfileFormat(layout), SluHeader(session.Slu));
}

std::vector<std::string> HcuProfileLines(const TSession& session) {
  return BuildLines(session, HcuProfileFormat(), HcuHeader(session.Hcu));
}

std::vector<std::string> SluProgramLines(const TSession& session, SluLayout layout) {
  return BuildLines(session, SluProgramFormat(session, layout), {});
}

std::vector<std::string> HcuProgramLines(const TSession& session) {
  return BuildLines(session, HcuProgramFormat(), {});
}

FileResult SaveSluProfile(const std::string& chosenPath, const TSession& session) {
  // MergeSluProfile picks its format from the model code in the same way, so a file saved from one
  // model merges into another only when both have the same layout.
  return Save(chosenPath, UnitKind::Slu,
              SluProfileLines(session, SluLayoutFor(session.ModelCode())));
}

FileResult SaveHcuProfile(const std::string& chosenPath, const TSession& session) {
  return Save(chosenPath, UnitKind::Hcu, HcuProfileLines(session));
}

FileResult SaveSluPrograms(const std::string& chosenPath, const TSession& session) {
  return Save(chosenPath, UnitKind::Slu,
              SluProgramLines(session, SluLayoutFor(session.ModelCode())));
}

FileResult SaveHcuPrograms(const std::string& chosenPath, const TSession& session) {
  return Save(chosenPath, UnitKind::Hcu, HcuProgramLines(session));
}

FileResult MergeSluProfile(const std::string& path, TSession& session) {
  // Checks run in the order size and checksum, resources, band, then bytes, and the first failure
  // ends the merge before any image entry changes.
  const char* aborted = "Merge aborted !";
  const Format& format = SluProfileFormat(SluLayoutFor(session.ModelCode()));
  std::string err;
  const std::vector<std::string> lines =
      ReadChecked(path, format, kMergeWrongSize, kMergeCorrupted, &err);
  if (!err.empty()) return Fail(err);

  // Resources, lines 2 to 7: the unit must have at least what the file needs.
  const TSlu& unit = session.Slu;
  // A unit with more of a resource than the file needs passes: a file needing 4 outputs merges
  // into a unit with 8 but not into one with 2. The product name on the first line is not
  // compared.
  const std::int64_t have[6] = {unit.DigitalInputs, unit.Totalizers,   unit.FlowMeters,
                                unit.Outputs,       unit.AnalogInputs, unit.AnalogResolution};
  for (std::size_t i = 0; i < 6; ++i) {
    const std::size_t line = 1 + i;
    std::optional<std::int64_t> need = ParseNumber(lines[line]);
    if (!need) return Fail(NotANumber(line, lines[line], aborted));
    if (have[i] < *need) return Fail(kMergeFewerResources);
  }
  // Radio band, lines 8 to 11: exactly the unit's limits.
  err = CheckBand(lines, 7, {unit.TxHigh, unit.TxLow, unit.RxHigh, unit.RxLow}, kMergeSluBand,
                  aborted);
  if (!err.empty()) return Fail(err);

  // Copies every block of the file, the Overflow run included in the classic layout.
  return CopyIn(lines, format, aborted, session, kMergeCompleted);
}

FileResult MergeHcuProfile(const std::string& path, TSession& session) {
  const char* aborted = "Merge aborted !";
  const Format& format = HcuProfileFormat();
  std::string err;
  const std::vector<std::string> lines =
      ReadChecked(path, format, kMergeWrongSize, kMergeCorrupted, &err);
  if (!err.empty()) return Fail(err);

  // Radio band, lines 2 to 5: exactly the hub's four values.
  const THcu& hub = session.Hcu;
  err = CheckBand(lines, 1, {hub.TxHigh, hub.TxLow, hub.RxHigh, hub.RxLow}, kMergeHcuBand, aborted);
  if (!err.empty()) return Fail(err);

  return CopyIn(lines, format, aborted, session, kMergeCompleted);
}

FileResult LoadSluPrograms(const std::string& path, TSession& session) {
  // The program format follows the session's model code, so model 72 loads the 480-byte table.
  return LoadTable(path, session, SluProgramFormat(session, SluLayoutFor(session.ModelCode())),
                   kLoadProgramsCompleted);
}

FileResult LoadHcuPrograms(const std::string& path, TSession& session) {
  return LoadTable(path, session, HcuProgramFormat(), kLoadFramingCompleted);
}

std::string ReadSluProfile(const std::string& path, SluProfileContents* contents) {
  ReadFile f = Read(path);
  if (!f.error.empty()) return f.error;
  // The layout comes from the line count rather than from a unit: 357 lines means classic and 448
  // extended. A 567-line file is named as a hub profile to give a clearer error.
  const std::size_t classic = LineCount(SluProfileFormat(SluLayout::Classic)) + 1;
  const std::size_t extended = LineCount(SluProfileFormat(SluLayout::Extended)) + 1;
  const std::size_t hub = LineCount(HcuProfileFormat()) + 1;
  if (f.lines.size() == hub) return path + " is a hub (HCU) profile, not a field-unit profile";
  if (f.lines.size() != classic && f.lines.size() != extended)
    return path + " is not a field-unit profile (" + std::to_string(f.lines.size()) +
           " lines; a profile has " + std::to_string(classic) + " or " + std::to_string(extended) +
           ")";
  if (!ChecksumMatches(f.lines))
    return path + ": the checksum line does not match (corrupted file)";
  const SluLayout layout = f.lines.size() == classic ? SluLayout::Classic : SluLayout::Extended;
  const Format& format = SluProfileFormat(layout);
  // A fresh session, filled only with the header fields and the file's bytes, so nothing from the
  // live session enters the result.
  TSession unit;
  TSlu& d = unit.Slu;
  d.ProductName = f.lines[0];
  // All ten numbers are parsed before any field is set; the error text gets an empty aborted
  // suffix, since nothing is being merged.
  std::int64_t numbers[10] = {};
  for (std::size_t i = 0; i < 10; ++i) {
    const auto v = ParseNumber(f.lines[i + 1]);
    if (!v) return path + ": " + NotANumber(i + 1, f.lines[i + 1], "");
    numbers[i] = *v;
  }
  // The counts are cast to 32 bits, while the band values are assigned as read.
  d.DigitalInputs = static_cast<std::int32_t>(numbers[0]);
  d.Totalizers = static_cast<std::int32_t>(numbers[1]);
  d.FlowMeters = static_cast<std::int32_t>(numbers[2]);
  d.Outputs = static_cast<std::int32_t>(numbers[3]);
  d.AnalogInputs = static_cast<std::int32_t>(numbers[4]);
  d.AnalogResolution = static_cast<std::int32_t>(numbers[5]);
  d.TxHigh = numbers[6];
  d.TxLow = numbers[7];
  d.RxHigh = numbers[8];
  d.RxLow = numbers[9];
  std::vector<Write> writes;
  const std::string err = CollectBytes(f.lines, format, "", &writes);
  if (!err.empty()) return path + ": " + err;
  // A fresh session has nothing to compare against, so the change list is dropped.
  Apply(unit, writes);
  contents->Spans.clear();
  // One span per Block, with an inclusive last address: Block(Slu, 592, 46) gives 592 to 637, and
  // the classic Overflow run gives an Overflow span.
  for (const Part& p : format) {
    if (p.kind != Part::Block) continue;
    contents->Spans.push_back({p.area == Area::Overflow ? SettingArea::Overflow : SettingArea::Slu,
                               p.first, p.first + p.count - 1});
  }
  contents->Unit = unit;
  contents->Layout = layout;
  return {};
}

std::string ReadHcuProfile(const std::string& path, TSession* unit) {
  ReadFile f = Read(path);
  if (!f.error.empty()) return f.error;
  const Format& format = HcuProfileFormat();
  // Unlike ReadSluProfile, any line count other than 567 gets one not-a-hub-profile error.
  if (f.lines.size() != LineCount(format) + 1) return path + " is not a hub (HCU) profile";
  if (!ChecksumMatches(f.lines))
    return path + ": the checksum line does not match (corrupted file)";
  TSession s;
  s.Hcu.ModelName = f.lines[0];
  std::int64_t band[4] = {};
  for (std::size_t i = 0; i < 4; ++i) {
    const auto v = ParseNumber(f.lines[i + 1]);
    if (!v) return path + ": " + NotANumber(i + 1, f.lines[i + 1], "");
    band[i] = *v;
  }
  // Here the band values are cast to 32 bits, unlike in ReadSluProfile.
  s.Hcu.TxHigh = static_cast<std::int32_t>(band[0]);
  s.Hcu.TxLow = static_cast<std::int32_t>(band[1]);
  s.Hcu.RxHigh = static_cast<std::int32_t>(band[2]);
  s.Hcu.RxLow = static_cast<std::int32_t>(band[3]);
  std::vector<Write> writes;
  const std::string err = CollectBytes(f.lines, format, "", &writes);
  if (!err.empty()) return path + ": " + err;
  Apply(s, writes);
  s.Image.SetHub(0, 0);  // a hub is present
  // Entry 10 starts unknown and is set only when the first line equals the name of a listed code;
  // if several names matched, the last code would stand.
  s.Image.SetHub(10, -1);
  for (int code : {10, 44, 73})
    if (HubModelName(code) == f.lines[0]) s.Image.SetHub(10, code);
  *unit = s;
  return {};
}

}  // namespace verdalo
