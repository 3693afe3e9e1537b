#pragma once
// The upper-case pinyin initial of each character from U+4E00 to U+9FA5 (generated data).

#include <cstddef>

namespace zt {

inline constexpr char16_t kPinyinFirstCharacter = 0x4E00;
inline constexpr char16_t kPinyinLastCharacter = 0x9FA5;
inline constexpr std::size_t kPinyinInitialsCount = kPinyinLastCharacter - kPinyinFirstCharacter + 1;

// kPinyinInitials[c - kPinyinFirstCharacter] is the initial of character c.
extern const char kPinyinInitials[kPinyinInitialsCount + 1];

}  // namespace zt
