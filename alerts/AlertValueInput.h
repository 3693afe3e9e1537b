#pragma once
// What a value field of the alert editor keeps of a change the user made: at most 9 characters,
// the first run of anything but digits and "." removed, and a second "." dropped with the last
// character. Characters are counted as characters, not bytes.

#include <string>

namespace zt {

std::string filterAlertValueText(const std::string& text);

}  // namespace zt
