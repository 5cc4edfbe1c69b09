#pragma once
// The hub's settings in the suite's settings table (model/SluSettings.h):
// one entry per field of the hub configuration editor, with its page,
// caption, image bytes and bits, and the text the editor shows. The send
// window and the profile commands name a hub image's changes with it. The
// hub editor writes its own fields; these entries name and show them.
#include <vector>

#include "model/SluSettings.h"

namespace verdalo::editors {

std::vector<Setting> HubSettings(int model);

// The areas a hub SEND writes: configuration and polling table.
std::vector<SettingSpan> HubConfigurationSpans();

}  // namespace verdalo::editors
