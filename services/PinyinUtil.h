#pragma once
// Pinyin initials of security names, for the search on the letter pad (payh for 平安银行). Names
// are read as UTF-16 code units, one initial per code unit.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zt {

class PinyinUtil {
public:
    // The alternatives of getAllMultiFirstPinyin joined by ","; "" for no name.
    static std::string getAllMultiFirstPinyinString(const std::optional<std::string>& name);
    // The same text appended to `out`: the securities table makes one for every row it stores.
    static void appendMultiFirstPinyin(std::string_view name, std::string& out);

    // The initials of the name, and when it holds one of the characters with a second reading
    // (行 藏 圳 重 厦 调 长; the first one found counts) a second alternative with that reading.
    // No name gives one empty alternative.
    static std::vector<std::string> getAllMultiFirstPinyin(const std::optional<std::string>& name);

    // The initials of the whole text in lower case, spaces removed; full-width letters fold to
    // ASCII, other characters pass through their low byte.
    static std::optional<std::string> getAllFirstPinyin(const std::optional<std::string>& text);

    // The initial of the first character only: an ASCII letter unchanged, a Chinese character by
    // the table in lower case, any other by its low byte. No text or an empty one comes back as is.
    static std::optional<std::string> getFirstPinyin(const std::optional<std::string>& text);
};

}  // namespace zt
