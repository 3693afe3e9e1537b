#include "AlertValueInput.h"

#include <vector>

namespace zt {

namespace {

// The text cut into its UTF-8 characters (a stray byte counts as one).
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (size_t i = 0; i < text.size();) {
        unsigned char lead = static_cast<unsigned char>(text[i]);
        size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
        if (i + length > text.size()) length = 1;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const auto& part : parts) text += part;
    return text;
}

bool isNumberCharacter(const std::string& c) { return c.size() == 1 && (c[0] == '.' || (c[0] >= '0' && c[0] <= '9')); }

}  // namespace

std::string filterAlertValueText(const std::string& text) {
    auto chars = characters(text);
    if (chars.size() >= 10) {
        chars.resize(9);
        return joined(chars);
    }
    if (chars.empty()) return text;
    // The first run of other characters goes.
    size_t start = 0;
    while (start < chars.size() && isNumberCharacter(chars[start])) ++start;
    if (start < chars.size()) {
        size_t end = start;
        while (end < chars.size() && !isNumberCharacter(chars[end])) ++end;
        chars.erase(chars.begin() + static_cast<long>(start), chars.begin() + static_cast<long>(end));
    }
    std::string result = joined(chars);
    auto firstDot = result.find('.');
    if (firstDot != std::string::npos && result.find('.', firstDot + 1) != std::string::npos && !chars.empty()) {
        chars.pop_back();
        result = joined(chars);
    }
    return result;
}

}  // namespace zt
