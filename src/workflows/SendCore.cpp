/*
 * Maps each step number to the image bytes its request writes and its reply stores, and turns
 * whole step lists into merged spans through a set of (area, address) cells. SEND builds on those
 * spans to refuse lists that would write unknown bytes, count and list what changed since
 * connection, compare the read-back with what was sent and name the changed bytes a list never
 * writes. TConnectionImages keeps the setup read at connection and hands it back only while the
 * session still holds the same unit. The remaining functions build backup file names and free
 * paths and write profiles and program files with a checksum line.
 */
#include "workflows/SendCore.h"

#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <set>
#include <utility>

#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "formats/SettingsFile.h"
#include "link/StepCatalogueLayout.h"
#include "transport/Text.h"
#include "workflows/SendLists.h"

namespace verdalo {

namespace {

ImageSpan SluSpan(layout::Span s) { return {ImageArea::Slu, s.Address, s.Count}; }

using Cell = std::pair<ImageArea, int>;

// One cell per address; the set drops duplicates and sorts by area, then address, so bytes covered
// by two steps count once.
std::set<Cell> Cells(const std::vector<ImageSpan>& spans) {
  std::set<Cell> cells;
  for (const auto& s : spans)
    for (int a = s.First; a < s.First + s.Count; ++a) cells.insert({s.Area, a});
  return cells;
}

// Merges the cells back into sorted spans of consecutive addresses.
std::vector<ImageSpan> Spans(const std::set<Cell>& cells) {
  std::vector<ImageSpan> spans;
  for (const auto& [area, address] : cells) {
    // A new span starts on an area change or a gap: cells (Slu,5),(Slu,6),(Slu,8) give {Slu,5,2}
    // and {Slu,8,1}.
    if (!spans.empty() && spans.back().Area == area &&
        spans.back().First + spans.back().Count == address) {
      ++spans.back().Count;
    } else {
      spans.push_back({area, address, 1});
    }
  }
  return spans;
}

// The byte a write step sends for an entry: unknown goes out as 0xFF.
int WireByte(int entry) { return entry & 0xFF; }

std::string TwoDigits(int v) {
  char buf[8];
  // Only the last two digits are printed, zero-padded: 7 gives "07", 123 gives "23".
  std::snprintf(buf, sizeof buf, "%02d", v % 100);
  return buf;
}

bool Exists(const std::string& path) {
  struct stat st {};
  // lstat looks at the name itself, so a symbolic link counts as existing even when its target
  // does not, and its name is not reused.
  return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace

// A fixed table: the model only matters for 820 (589..701 from model 63 on, else 592..638) and for
// 821..823. Each listed step returns exactly one span; any other step returns none.
std::vector<ImageSpan> StepWrites(int step, int m) {
  switch (step) {
    case 803:
      return {{ImageArea::Slu, 589, 114}};
    case 818:
      return {{ImageArea::Slu, 536, 8}};
    case 819:
      return {{ImageArea::Slu, 34800, 10}};
    case 820:
      if (m >= 63) return {{ImageArea::Slu, 589, 113}};
      return {{ImageArea::Slu, 592, 47}};
    case 821:
    case 822:
    case 823:
      // Steps 821..823 ask the layout for program block 1..3 of this model, placed in the field
      // unit's area.
      return {SluSpan(layout::ProgramWrite(step - 820, m))};
    case 824:
      return {{ImageArea::Overflow, 34432, 32}};
    case 835:
      return {{ImageArea::Slu, 580, 4}};
    case 836:
      return {{ImageArea::Slu, 34658, 118}};
    case 837:
      return {{ImageArea::Slu, 34776, 8}};
    case 1203:
      return {{ImageArea::Hub, 80, 47}};
    case 1204:
      return {{ImageArea::Hub, 64000, 172}};
    case 1205:
      return {{ImageArea::Hub, 64172, 172}};
    case 1206:
      return {{ImageArea::Hub, 64344, 167}};
    default:
      return {};
  }
}

std::vector<ImageSpan> StepReadBack(int step, int m) {
  switch (step) {
    case 827:
      return {{ImageArea::Slu, 512, 120}};
    case 828:
      // From model 63 on, step 828 stores 71 bytes from 632, otherwise 8.
      return {{ImageArea::Slu, 632, m >= 63 ? 71 : 8}};
    case 829:
      return {{ImageArea::Slu, 1296, 120}};
    case 830:
      return {{ImageArea::Slu, 1416, 78}};
    case 831:
    case 832:
    case 833:
      return {SluSpan(layout::ProgramRead(step - 830, m, true))};
    case 834:
      return {{ImageArea::Overflow, 34432, 32}};
    case 838:
      return {{ImageArea::Slu, 34664, 120}};
    case 710:
      // Step 710 stores nothing on models whose radio block address is 0.
      if (const int radio = RadioBlockAddress(m))
        return {{ImageArea::Slu, radio, kRadioBlockBytes}};
      return {};
    case 711:
      if (layout::IsG5(m)) return {{ImageArea::Slu, 34800, 10}};
      return {};
    case 1211:
      return {{ImageArea::Hub, 0, 120}};
    case 1212:
      return {{ImageArea::Hub, 120, 8}};
    case 1213:
      return {{ImageArea::Hub, 1296, 120}};
    case 1214:
      return {{ImageArea::Hub, 1416, 78}};
    case 1215:
      return {{ImageArea::Hub, 64000, 172}};
    case 1216:
      return {{ImageArea::Hub, 64172, 172}};
    case 1217:
      return {{ImageArea::Hub, 64344, 167}};
    default:
      return {};
  }
}

// The limit passed is int's largest value, so only the list itself ends the reading.
std::vector<int> ParseSteps(const std::string& steps) {
  // The sequencer's own reading of a list, so both see the same steps.
  return SplitStepList(steps, std::numeric_limits<int>::max()).Steps;
}

namespace {

// The union of what each step of the list covers.
std::vector<ImageSpan> ListSpans(const std::string& steps, int model,
                                 std::vector<ImageSpan> (*perStep)(int, int)) {
  std::vector<ImageSpan> all;
  // Overlapping and touching spans of different steps merge: 803's 589..702 swallows 820's
  // 592..638, leaving one span.
  for (int s : ParseSteps(steps)) {
    auto spans = perStep(s, model);
    all.insert(all.end(), spans.begin(), spans.end());
  }
  return Spans(Cells(all));
}

}  // namespace

std::vector<ImageSpan> ListWrites(const std::string& steps, int model) {
  return ListSpans(steps, model, StepWrites);
}

std::vector<ImageSpan> ListReadBack(const std::string& steps, int model) {
  return ListSpans(steps, model, StepReadBack);
}

std::string UnsentChangesText(const std::vector<FileByte>& changed, const TSession& session,
                              bool hub) {
  // Model and list are chosen as the send itself would choose them, including the remote list for
  // a hub.
  const int model = hub ? session.HubModelCode() : session.ModelCode();
  const std::string steps =
      hub ? (session.RemoteConnection ? kHcuRemoteSendSteps : kHcuSendSteps) : SluSendSteps(model);
  const std::set<Cell> sent = Cells(ListWrites(steps, model));
  std::set<Cell> unsent;
  for (const FileByte& b : changed) {
    const ImageArea area = b.area;
    // A hub check looks only at the Hub area; a field unit check looks at the Slu and Overflow
    // areas. Example: the overflow table is written only by step 824, which the field unit list
    // holds below model 63 alone, so from model 63 on a changed overflow byte is reported as "the
    // overflow table (addresses 34432 to 34463)".
    if ((area == ImageArea::Hub) != hub) continue;
    if (!sent.count({area, b.address})) unsent.insert({area, b.address});
  }
  if (unsent.empty()) return {};
  std::string text = "Not sent to this unit by its SEND: the ";
  const auto spans = Spans(unsent);
  for (std::size_t i = 0; i < spans.size(); ++i) {
    if (i > 0) text += ", the ";
    text += DescribeSpan(spans[i]);
  }
  return text + ".";
}

std::vector<ImageSpan> UnknownWrites(const std::string& steps, int model, const UnitImage& image) {
  std::set<Cell> unknown;
  // A negative entry means the byte is unknown in the image.
  for (const auto& span : ListWrites(steps, model))
    for (int a = span.First; a < span.First + span.Count; ++a)
      if (image.Entry(span.Area, a) < 0) unknown.insert({span.Area, a});
  return Spans(unknown);
}

std::string DescribeSpan(const ImageSpan& span) {
  std::string name;
  // The name comes from the area and the span's first address only, so a span crossing a threshold
  // is named after where it starts. Example: {Slu,592,47} gives "configuration (addresses 592 to
  // 638)".
  switch (span.Area) {
    case ImageArea::Overflow:
      name = "overflow table";
      break;
    case ImageArea::Hub:
      name = span.First >= 64000 ? "polling table" : "hub configuration";
      break;
    case ImageArea::Slu:
      name = span.First >= 34800   ? "over-pressure table"
             : span.First >= 34000 ? "program table"
                                   : "configuration";
      break;
  }
  const int last = span.First + span.Count - 1;
  if (span.Count == 1) return name + " (address " + std::to_string(span.First) + ")";
  return name + " (addresses " + std::to_string(span.First) + " to " + std::to_string(last) + ")";
}

bool StepChangesUnit(int step) {
  switch (step) {
    case 802:
    case 804:
    case 805:
    case 825:
    case 1202:
    case 1207:
    case 1208:
    case 1209:
      return true;
    default:
      // The default case passes model 0; every step StepWrites lists still counts, since each case
      // returns a span whatever the model.
      return !StepWrites(step, 0).empty();
  }
}

std::vector<ImageSpan> ChangedWrites(const std::string& steps, int model, const UnitImage& before,
                                     const UnitImage& now) {
  std::set<Cell> changed;
  for (const auto& span : ListWrites(steps, model))
    for (int a = span.First; a < span.First + span.Count; ++a)
      if (WireByte(before.Entry(span.Area, a)) != WireByte(now.Entry(span.Area, a)))
        changed.insert({span.Area, a});
  return Spans(changed);
}

int CountChanges(const std::string& steps, int model, const UnitImage& before,
                 const UnitImage& now) {
  int changes = 0;
  // The spans hold distinct cells, so the sum of their counts is the number of changed bytes.
  for (const auto& span : ChangedWrites(steps, model, before, now)) changes += span.Count;
  return changes;
}

std::vector<ReadBackMismatch> CompareReadBack(const std::string& steps, int model,
                                              const UnitImage& sent, const UnitImage& readBack) {
  // Only addresses the list both writes and reads back are compared; a byte that is written but
  // not read back is never reported.
  const auto read = Cells(ListReadBack(steps, model));
  std::vector<ReadBackMismatch> out;
  for (const auto& span : ListWrites(steps, model)) {
    for (int a = span.First; a < span.First + span.Count; ++a) {
      if (!read.count({span.Area, a})) continue;
      // The sent side is the wire byte while the read side is the raw entry, so a read-back entry
      // that is still unknown always differs.
      const int s = WireByte(sent.Entry(span.Area, a));
      const int r = readBack.Entry(span.Area, a);
      if (r != s) out.push_back({span.Area, a, s, r});
    }
  }
  return out;
}

std::vector<int> SluSerialEntries(const UnitImage& image) {
  std::vector<int> v;
  // Eight entries, 512..519, in address order; unknown entries stay negative.
  for (int a = 512; a <= 519; ++a) v.push_back(image.At(a));
  return v;
}

std::vector<int> HubSerialEntries(const UnitImage& image) {
  std::vector<int> v;
  for (int a = 0; a <= 7; ++a) v.push_back(image.Hub(a));
  return v;
}

void TConnectionImages::Take(const TSession& session) {
  // Each call replaces the earlier image together with the unit records.
  taken_ = ConnectionImage{session.Image, session.Slu, session.Hcu};
}

const ConnectionImage* TConnectionImages::ForSlu(const TSession& session) const {
  // Returns nothing unless both images hold a field unit whose model entry 522 and serial entries
  // 512..519 are equal.
  if (!taken_ || !session.Image.SluPresent() || !taken_->Image.SluPresent()) return nullptr;
  if (taken_->Image.At(522) != session.Image.At(522)) return nullptr;
  if (SluSerialEntries(taken_->Image) != SluSerialEntries(session.Image)) return nullptr;
  return &*taken_;
}

const ConnectionImage* TConnectionImages::ForHub(const TSession& session) const {
  if (!taken_ || !session.Image.HubPresent() || !taken_->Image.HubPresent()) return nullptr;
  // The hub check uses hub entry 10 and hub entries 0..7.
  if (taken_->Image.Hub(10) != session.Image.Hub(10)) return nullptr;
  if (HubSerialEntries(taken_->Image) != HubSerialEntries(session.Image)) return nullptr;
  return &*taken_;
}

std::string SafeSerial(const std::vector<int>& entries) {
  auto blankOrUnknown = [](int e) { return e < 0 || e == ' '; };
  // Example: {' ','A','/','7',-1} trims to 'A','/','7' and gives "A_7"; blanks inside the serial
  // become '_'. An empty list, or one that is all '_' such as {'.','.'}, gives "NOSERIAL".
  std::size_t first = 0;
  std::size_t last = entries.size();
  while (first < last && blankOrUnknown(entries[first])) ++first;
  while (last > first && blankOrUnknown(entries[last - 1])) --last;
  std::string out;
  for (std::size_t i = first; i < last; ++i) {
    const int e = entries[i];
    const bool keep =
        e >= 0 && e < 0x80 && (std::isalnum(static_cast<unsigned char>(e)) || e == '-');
    out.push_back(keep ? static_cast<char>(e) : '_');
  }
  if (out.find_first_not_of('_') == std::string::npos) return "NOSERIAL";
  return out;
}

std::string BackupFileName(const std::vector<int>& serial, const std::tm& when, bool hub) {
  // tm_year counts from 1900 and tm_mon from 0, hence the +1900 and +1; every other field is
  // printed as two digits.
  return SafeSerial(serial) + "_" + std::to_string(when.tm_year + 1900) +
         TwoDigits(when.tm_mon + 1) + TwoDigits(when.tm_mday) + "-" + TwoDigits(when.tm_hour) +
         TwoDigits(when.tm_min) + TwoDigits(when.tm_sec) + (hub ? "_HCU.pfl" : "_SLU.pfl");
}

std::string BackupDirectory(const char* xdgDataHome, const char* home) {
  const std::string base = UserDataDir(xdgDataHome, home);
  // An empty base gives an empty folder, which callers take to mean there is no backup folder.
  return base.empty() ? std::string() : base + "Backups";
}

std::string BackupDirectory() {
  return BackupDirectory(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::string FreeBackupPath(const std::string& dir, const std::vector<int>& serial,
                           const std::tm& when, bool hub) {
  const std::string name = BackupFileName(serial, when, hub);
  const std::string tail = hub ? "_HCU.pfl" : "_SLU.pfl";
  // The stem is the name without its kind suffix, so the counter goes before it: "..._SLU.pfl" is
  // followed by "...-2_SLU.pfl", then "-3", until a name is free.
  const std::string stem = name.substr(0, name.size() - tail.size());
  std::string path = dir + "/" + name;
  for (int n = 2; Exists(path); ++n) path = dir + "/" + stem + "-" + std::to_string(n) + tail;
  return path;
}

namespace {

std::string WriteLines(const std::string& path, std::vector<std::string> lines) {
  // The checksum line is computed from the lines before it and appended last; every line ends in
  // CR LF.
  lines.push_back(ChecksumLine(lines));
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return WriteFileReplacing(path, text);
}

}  // namespace

std::string WriteProfileTo(const std::string& path, const TSession& session, bool hub) {
  if (hub) {
    // kNothingToSave when the image holds no unit of the chosen kind; no file is touched then.
    if (!session.Image.HubPresent()) return kNothingToSave;
    return WriteLines(path, HcuProfileLines(session));
  }
  if (!session.Image.SluPresent()) return kNothingToSave;
  return WriteLines(path, SluProfileLines(session, SluLayoutFor(session.ModelCode())));
}

std::string WriteProgramsTo(const std::string& path, const TSession& session, bool hub) {
  if (hub) {
    if (!session.Image.HubPresent()) return kNothingToSave;
    return WriteLines(path, HcuProgramLines(session));
  }
  if (!session.Image.SluPresent()) return kNothingToSave;
  return WriteLines(path, SluProgramLines(session, SluLayoutFor(session.ModelCode())));
}

std::string WriteBackupProfile(const std::string& path, const ConnectionImage& image, bool hub) {
  // A fresh session that holds only the connection image and unit records, so the profile shows
  // the setup as read and not the user's edits; every other session field keeps its default.
  TSession read;
  read.Image = image.Image;
  read.Slu = image.Slu;
  read.Hcu = image.Hcu;
  return WriteProfileTo(path, read, hub);
}

}  // namespace verdalo
