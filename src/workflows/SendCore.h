#pragma once
// What SEND needs besides the conversation itself: which image bytes a send
// list writes and which it reads back, how many bytes it will change compared
// to what was read at connection, whether the read-back matches what was
// sent, and where the backup of the unit's setup goes before anything is
// written.
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "formats/ProfileFiles.h"
#include "model/Descriptors.h"
#include "model/Session.h"
#include "model/UnitImage.h"

namespace verdalo {

struct ImageSpan {
  ImageArea Area = ImageArea::Slu;
  int First = 0;
  int Count = 0;
  bool operator==(const ImageSpan&) const = default;
};

// The image bytes a step's request writes to the unit (empty for reads,
// orders and page markers, which are not image bytes).
std::vector<ImageSpan> StepWrites(int step, int model);
// The image bytes a step's reply stores, for the steps of the send lists.
std::vector<ImageSpan> StepReadBack(int step, int model);

// Step numbers of a StepList, in order, read as the sequencer reads it: up
// to the first entry that is not a number.
std::vector<int> ParseSteps(const std::string& steps);

// The union of what the steps of a list write, and of what they read back.
std::vector<ImageSpan> ListWrites(const std::string& steps, int model);
std::vector<ImageSpan> ListReadBack(const std::string& steps, int model);

// What a merge or load changed that the unit's SEND does not write (a
// classic profile's overflow table on models that keep none, the last byte
// of a hub's table, the last program byte of the extended layout): "" when
// everything changed is sent, else a sentence naming it.
std::string UnsentChangesText(const std::vector<FileByte>& changed, const TSession& session,
                              bool hub);

// The bytes the list would write that are unknown in the image, as spans of
// consecutive addresses. A send with any of them must not start: the unit
// would get 0xFF in their place.
std::vector<ImageSpan> UnknownWrites(const std::string& steps, int model, const UnitImage& image);
// The span for the user: "configuration (addresses 592 to 638)".
std::string DescribeSpan(const ImageSpan& span);
// True for a step that writes to the unit or orders it (clear RAM, restart,
// page markers): from the first of them on, a send that stops may leave the
// unit half-written.
bool StepChangesUnit(int step);

// Number of image bytes that the list writes and that differ between the two
// images (an unknown entry counts as the byte that would go out, 0xFF).
int CountChanges(const std::string& steps, int model, const UnitImage& before,
                 const UnitImage& now);

// Those bytes as spans of consecutive addresses.
std::vector<ImageSpan> ChangedWrites(const std::string& steps, int model, const UnitImage& before,
                                     const UnitImage& now);

// A byte the send wrote and read back with another value.
struct ReadBackMismatch {
  ImageArea Area = ImageArea::Slu;
  int Address = 0;
  int Sent = 0;
  int ReadBack = 0;
};
// Compares the image that was sent with the image after the list's read-back,
// over the bytes that the list both writes and reads back.
std::vector<ReadBackMismatch> CompareReadBack(const std::string& steps, int model,
                                              const UnitImage& sent, const UnitImage& readBack);

// The setup of the unit as the connection read it, before any edit.
struct ConnectionImage {
  UnitImage Image;
  TSlu Slu;
  THcu Hcu;
};

// Keeps the image of the last connection. The connection windows take it
// when the unit has been read; SEND backs it up and counts changes against it.
class TConnectionImages {
 public:
  void Take(const TSession& session);
  void Forget() { taken_.reset(); }
  // The field unit's image read at connection, when the unit in the session
  // is still that unit (same serial number and model code).
  const ConnectionImage* ForSlu(const TSession& session) const;
  // The same for a hub (same hub memory 0..7 and model code).
  const ConnectionImage* ForHub(const TSession& session) const;

 private:
  std::optional<ConnectionImage> taken_;
};

// The serial number bytes of a field unit (512..519) or a hub (hub 0..7).
std::vector<int> SluSerialEntries(const UnitImage& image);
std::vector<int> HubSerialEntries(const UnitImage& image);

// A file-name part made from serial number bytes read from a unit: blanks and
// unknown entries at both ends are dropped, letters, digits and '-' are kept,
// and every other byte (path separators, dots, control bytes, bytes above
// 0x7F) becomes '_'. Never empty: "NOSERIAL" when nothing is left.
std::string SafeSerial(const std::vector<int>& entries);

// "<serial>_<yyyymmdd>-<hhmmss>_SLU.pfl" (or "_HCU.pfl" for a hub).
std::string BackupFileName(const std::vector<int>& serial, const std::tm& when, bool hub);

// The backup folder: $XDG_DATA_HOME/verdalo/Backups when that variable holds
// an absolute path, else $HOME/.local/share/verdalo/Backups. Empty when
// neither can be found.
std::string BackupDirectory(const char* xdgDataHome, const char* home);
std::string BackupDirectory();

// A path in dir for the backup that does not overwrite an earlier backup:
// the plain name, or the name with "-2", "-3", ... before "_SLU.pfl".
std::string FreeBackupPath(const std::string& dir, const std::vector<int>& serial,
                           const std::tm& when, bool hub);

// Writes the profile (or program file) of the session's field unit or hub,
// in the unit's format, to exactly `path`: no unit kind is put into the
// name. Returns "" on success, else a text for the user.
std::string WriteProfileTo(const std::string& path, const TSession& session, bool hub);
std::string WriteProgramsTo(const std::string& path, const TSession& session, bool hub);
// The backup of a setup read at connection, as a profile.
std::string WriteBackupProfile(const std::string& path, const ConnectionImage& image, bool hub);

}  // namespace verdalo
