/*
 * Converts between raw bytes and spaced uppercase hex text in both directions.
 */
#pragma once
// Byte strings written as hexadecimal text ("08 AC 02"), for test vectors.

#include <cstdio>
#include <string>
#include <string_view>

namespace zt::test {

// Digits pair up in order and any other character is skipped, so "08AC02" equals "08 AC 02"; a
// last unpaired digit is dropped.
inline std::string hexBytes(std::string_view text) {
    std::string bytes;
    int high = -1;
    for (char c : text) {
        int digit = (c >= '0' && c <= '9') ? c - '0' : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : -1;
        if (digit < 0) continue;
        if (high < 0) {
            high = digit;
        } else {
            bytes += static_cast<char>(high * 16 + digit);
            high = -1;
        }
    }
    return bytes;
}

inline std::string toHex(std::string_view bytes) {
    std::string text;
    char part[4];
    for (unsigned char b : bytes) {
        // part fits a space, two digits and the terminator; only the first byte gets no leading
        // space.
        std::snprintf(part, sizeof part, text.empty() ? "%02X" : " %02X", b);
        text += part;
    }
    return text;
}

}  // namespace zt::test
