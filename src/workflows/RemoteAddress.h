#pragma once
// The hub address an installer types for a remote connection, "a-b", where a
// and b are the two bytes of the station address.
#include <optional>
#include <string>

namespace verdalo::workflows {

// "3-7" gives 775, "5" (no "-") gives 5 × 256, "-4" (leading "-") gives 4.
// Blanks around the parts are allowed. Anything else (empty parts that are not
// covered above, signs, letters, a part above 255) gives nothing.
std::optional<int> ParseRemoteAddress(const std::string& text);

}  // namespace verdalo::workflows
