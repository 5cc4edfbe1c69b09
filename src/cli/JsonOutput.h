#pragma once
// Machine-readable output of `verdalo` commands: one JSON object, written
// with nlohmann-json, under stable English keys that do not follow the
// window's captions.
#include <nlohmann/json.hpp>
#include <string>

#include "workflows/ConnectionSummary.h"

namespace verdalo::cli {

// The key of a summary field, by its caption ("Serial Number :" ->
// "serial_number"); "" for a caption this table does not know.
std::string SummaryKey(const std::string& caption);

// The visible fields of a summary as an object: one key a field, the value
// exactly as the panel shows it, the solenoid I/O boards as an array.
nlohmann::json SummaryJson(const workflows::ConnectionSummary& summary);

// Text for a terminal or a script: pretty, UTF-8, bad bytes replaced.
std::string JsonText(const nlohmann::json& value);

}  // namespace verdalo::cli
