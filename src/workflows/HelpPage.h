#pragma once
// The "?" button's help page: ExeDir + "help/" + product name + "_" + outputs
// + ".htm". The product name comes from what the unit reported, so the name
// is checked before it becomes part of a path.
#include <optional>
#include <string>

namespace verdalo::workflows {

// The page for a product, or nothing when the name could lead anywhere but a
// plain file inside exeDir + "help/" (separators, "..", control characters,
// a leading dot, an empty name). exeDir ends with a separator or is empty.
std::optional<std::string> HelpPagePath(const std::string& exeDir, const std::string& productName,
                                        int outputs);

}  // namespace verdalo::workflows
