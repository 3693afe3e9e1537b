#pragma once
// Formats a value given as text by a numeric format code (the landscape chart header).

#include <cstdint>
#include <optional>
#include <string>

namespace zt {

class DataFormat {
public:
    // No value gives an empty text; an empty text comes back as it is; unknown codes return the
    // text unchanged. Date and time codes (14, 16, 17, 18) give no text when the value does not
    // parse in their pattern.
    static std::optional<std::string> getDataByFormat(const std::optional<std::string>& value, std::int32_t dataFormat);
};

}  // namespace zt
