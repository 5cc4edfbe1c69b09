#pragma once
// Profile files (.pfl: a unit's configuration and program tables together
// with the resources and radio band it was made for) and program files (.pgm:
// the program table alone; for a hub its polling-frame table). Both are CR LF
// text, one image byte a line in hexadecimal, ending with a checksum line.
//
// Saving writes the session's image; merging and loading check the whole file
// first and change the image only when every check has passed. None of this
// talks to the unit: the user sends the image afterwards.
#include <string>
#include <vector>

#include "model/Session.h"
#include "model/SluSettings.h"

namespace verdalo {

enum class UnitKind { Slu, Hcu };
// Field units of model codes 63, 69 and 70 use the extended layout.
enum class SluLayout { Classic, Extended };
SluLayout SluLayoutFor(int modelCode);

// Actions that change the image or close the port wait for the end of a
// conversation with the unit.
inline constexpr char kConversationRunning[] =
    "A conversation with the unit is running: wait for it to end, or stop it by closing its "
    "window.";

// Texts of the File menu.
inline constexpr char kNothingToSave[] = "ERROR : There is nothing to save !!!.";
inline constexpr char kConnectBeforeMerge[] =
    "ERROR : You must be connected to a unit before merging a profile.";
inline constexpr char kConnectBeforeLoad[] =
    "ERROR : You must be connected to a unit before loading a program.";
inline constexpr char kSaveCompleted[] = "Save completed OK.";
inline constexpr char kMergeCompleted[] =
    "Merge completed OK. Some configuration may have changed. You must do a SEND now to make "
    "this configuration permanent.";
inline constexpr char kLoadProgramsCompleted[] =
    "Load completed OK. Some programs may have changed. You must do a SEND now to make this "
    "configuration permanent.";
inline constexpr char kLoadFramingCompleted[] =
    "Load completed OK. Some framming may have changed. You must do a SEND now to make this "
    "configuration permanent.";
inline constexpr char kMergeWrongSize[] = "ERROR : Unexpected file size . Merge aborted !";
inline constexpr char kMergeCorrupted[] = "ERROR : Corrupted file. Merge aborted!!";
inline constexpr char kMergeFewerResources[] =
    "ERROR : Connected SLU has less resources than required. Merge aborted !";
inline constexpr char kMergeSluBand[] =
    "ERROR : Connected SLU has a different Radio Band. Merge aborted !";
inline constexpr char kMergeHcuBand[] =
    "ERROR : Connected HCU has a different Radio Band. Merge aborted !";
inline constexpr char kLoadWrongSize[] = "ERROR : Unexpected file size . Load aborted !";
inline constexpr char kLoadCorrupted[] = "ERROR : Corrupted file. Load aborted !";

// The unit kinds a File-menu operation works on, field unit first: those
// whose image is present. Empty means the menu's error text applies.
std::vector<UnitKind> FileMenuTargets(const TSession& session);

// The name a chosen file is written under: the unit kind goes in front of the
// first "." of the file name (farm1.pfl -> farm1_SLU.pfl, site.a.pfl ->
// site_SLU.a.pfl); the folder is kept. A name without "." gets the kind at
// its end.
std::string UnitFileName(const std::string& chosenPath, UnitKind kind);

// The checksum line of a file whose other lines are given: the link checksum
// over those lines, each followed by CR LF, as four upper-case hexadecimal
// digits (the two checksum bytes in the order the link sends them).
std::string ChecksumLine(const std::vector<std::string>& lines);

// The lines of each format, checksum line excluded.
std::vector<std::string> SluProfileLines(const TSession& session, SluLayout layout);
std::vector<std::string> HcuProfileLines(const TSession& session);
std::vector<std::string> SluProgramLines(const TSession& session, SluLayout layout);
std::vector<std::string> HcuProgramLines(const TSession& session);

// An image entry a merge or load changed.
using FileArea = ImageArea;
struct FileByte {
  FileArea area = FileArea::Slu;
  int address = 0;
};

struct FileResult {
  bool ok = false;
  // The completion text for the information box, or the error text.
  std::string message;
  // The file written (saving), after the naming rule.
  std::string path;
  // Merging and loading: the image entries whose value changed.
  std::vector<FileByte> changed;
};

// Saving: builds the file from the image and writes it under
// UnitFileName(chosenPath, kind), through a temporary file and a rename; an
// existing file of that name is replaced only by a complete new one.
FileResult SaveSluProfile(const std::string& chosenPath, const TSession& session);
FileResult SaveHcuProfile(const std::string& chosenPath, const TSession& session);
FileResult SaveSluPrograms(const std::string& chosenPath, const TSession& session);
FileResult SaveHcuPrograms(const std::string& chosenPath, const TSession& session);

// Merging and loading: every check (size, checksum, resources, band, each byte
// line) is made before the first image entry changes.
FileResult MergeSluProfile(const std::string& path, TSession& session);
FileResult MergeHcuProfile(const std::string& path, TSession& session);
FileResult LoadSluPrograms(const std::string& path, TSession& session);
FileResult LoadHcuPrograms(const std::string& path, TSession& session);

// Reading a field-unit profile on its own, to show or compare it: the image
// holds the file's bytes (everything else unknown) and the descriptor its
// header lines (name, counts, band). The format follows from the number of
// lines. Returns "" or the error: unreadable file, not a field-unit profile,
// wrong checksum, or a line that is not a number or a byte.
struct SluProfileContents {
  TSession Unit;
  SluLayout Layout = SluLayout::Classic;
  std::vector<SettingSpan> Spans;  // the image areas the file holds
};
std::string ReadSluProfile(const std::string& path, SluProfileContents* contents);

// A hub profile read on its own, for naming its settings: the hub area it
// holds, the band of its header in Hcu, and the model code at 10 when the
// first line names a hub model (-1 otherwise). "" or the error.
std::string ReadHcuProfile(const std::string& path, TSession* unit);

}  // namespace verdalo
