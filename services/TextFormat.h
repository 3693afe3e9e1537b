#pragma once
// printf-style formatting into a std::string, for the display texts of quote values.

#include <cstdio>
#include <string>

namespace zt {

template <class... Args>
std::string formatText(const char* format, Args... args) {
    char small[64];
    const int length = std::snprintf(small, sizeof small, format, args...);
    if (length < 0) return {};
    if (static_cast<std::size_t>(length) < sizeof small) return std::string(small, static_cast<std::size_t>(length));
    std::string text(static_cast<std::size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, args...);
    text.resize(static_cast<std::size_t>(length));
    return text;
}

}  // namespace zt
