#pragma once
// The pictures of the headless walk, in the order it writes them. Each file is numbered by its
// place in this list ("44-face-keyboard.png"), and a picture the walk does not write fails it: the
// walk names the picture, with the reason the part that gave it up gave.

#include <string>
#include <vector>

namespace zt {

// The names, in the walk's order.
const std::vector<std::string>& tourPictureNames();

// Says why the part of the walk under way cannot reach its next pictures; the walk gives this
// reason for each picture it then misses. A later note replaces an earlier one.
void noteTourSetback(std::string why);

// The reason noted since the last call, which it clears (empty: none noted).
std::string takeTourSetback();

}  // namespace zt
