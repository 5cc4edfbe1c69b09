#include "workflows/HelpPage.h"

namespace verdalo::workflows {
namespace {

// Letters, digits, blank, "-", "_", "." and "+" are all a product name needs;
// anything else in it did not come from the product tables.
bool SafeNameChar(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_' || c == '.' || c == '+';
}

}  // namespace

std::optional<std::string> HelpPagePath(const std::string& exeDir, const std::string& productName,
                                        int outputs) {
  if (productName.empty() || productName.front() == '.' || productName.front() == ' ')
    return std::nullopt;
  if (productName.find("..") != std::string::npos) return std::nullopt;
  for (char c : productName)
    if (!SafeNameChar(static_cast<unsigned char>(c))) return std::nullopt;
  std::string dir = exeDir;
  if (!dir.empty() && dir.back() != '/') dir += '/';
  return dir + "help/" + productName + "_" + std::to_string(outputs) + ".htm";
}

}  // namespace verdalo::workflows
