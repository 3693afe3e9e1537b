#pragma once
// What a commentary row shows of its item: the time of day and the text in the row's style.

#include "graphics/AttributedString.h"

#include <cstdint>
#include <string>

namespace zt {

// "HH:mm" of an HHMMSS number (93512 gives "09:35"); shorter numbers count as having leading
// zeros (0 gives "00:00"); "" for a negative one.
std::string explainTimeText(std::int32_t time);
// The text in S7Font with 5 points between its lines.
AttributedString explainContentText(const AttributedString& content);

}  // namespace zt
