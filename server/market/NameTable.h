#pragma once
// The word lists from which the generated market takes its Chinese names. They include
// characters with two readings (行, 藏, 圳, 重, 厦, 调, 长) so that pinyin initials get exercised.

#include <span>
#include <string_view>

namespace zt::server {

struct IndustryWords {
    std::string_view sectorName;
    std::span<const std::string_view> stockSuffixes;
};

std::span<const std::string_view> namePrefixes();     // two-character leading words of stock names
std::span<const IndustryWords> industries();
std::span<const std::string_view> conceptNames();
std::span<const std::string_view> regionNames();      // provinces and cities, without "板块"

}  // namespace zt::server
