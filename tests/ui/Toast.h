#pragma once
// The text a toast shows on a window, if one shows.

#include "screens/Overlay.h"

#include <optional>
#include <string>

namespace zt::test {

inline std::optional<std::string> toastText(View& window) {
    auto overlay = Overlay::find(window);
    if (!overlay || overlay->mode() != Overlay::Mode::Text) return std::nullopt;
    // A window toast shows its message as the detail text.
    return overlay->label().text().empty() ? overlay->detailLabel().text() : overlay->label().text();
}

}  // namespace zt::test
