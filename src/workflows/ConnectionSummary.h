#pragma once
// The unit summary the connection managers show once a unit has been read:
// every field of the summary panel with its caption and its text, computed
// from the session alone so that the windows, the command line and the tests
// show the same thing.
#include <string>
#include <vector>

#include "model/Session.h"

namespace verdalo::workflows {

struct SummaryField {
  std::string objectName;  // the control that shows the value
  std::string caption;     // the label beside it ("" when there is none)
  std::string value;       // the text exactly as the panel shows it
  bool visible = true;     // hidden fields keep their value but are not shown
};

struct ConnectionSummary {
  std::vector<SummaryField> fields;  // in panel order
  std::string typeName;              // the model name shown as "Type :"
  std::string address;               // "high-low"
  std::string serialNumber;

  // Status text and status bar panel 0: type + " Online".
  std::string OnlineText() const { return typeName + " Online"; }
  // Status bar panel 1.
  std::string ConnectionText() const {
    return "Online   " + typeName + "   Addr: " + address + "   SN: " + serialNumber;
  }
  // The field shown in control objectName, or nullptr.
  const SummaryField* Find(const std::string& objectName) const;
  // One line per visible field: the caption without its trailing " :" or ":",
  // then ": ", then the value ("Temperature: 25 ºC").
  std::vector<std::string> Lines() const;
};

// The classic summary (classic models, after the overflow block) and the G5
// summary (the G5 family after the overflow block, the extended layout after
// the whole read) differ in frequency precision, the hardware generation
// suffix and which fields are shown.
enum class FieldLayout { Classic, G5 };

// The "Model :" value of a field unit: the product name, or the model's
// name when the product table does not know the unit's boards.
std::string ShownProductName(const TSession& session);

ConnectionSummary FieldUnitSummary(const TSession& session, FieldLayout layout);
// The hub summary for the model code the window detected.
ConnectionSummary HubSummary(const TSession& session, int detectedModel);

// Tables of the summaries.
std::string HardwareSuffix(int versionByte, int model, FieldLayout layout);
std::string BoardName(int boardCode);  // by the high nibble of a slot's code
std::string InstallerName(int code);   // field units: 0..6, 7 "ZephReg"
std::string HubInstallerName(int code);
std::string HubTypeName(int code);

// Text of bytes from the unit: each byte is a Latin-1 character, the result
// is UTF-8, blanks and control characters trimmed at both ends.
std::string TrimmedText(const std::vector<int>& bytes);

}  // namespace verdalo::workflows
