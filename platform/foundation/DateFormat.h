#pragma once
// Dates as texts through Unicode date-field patterns ("yyyyMMdd", "HH:mm", "EEEE, MMMM d").
//
// `timeZone` is a zone id such as "Asia/Shanghai"; empty means the process's default zone.
// `locale` is a locale id such as "zh_CN", or "en_US_POSIX" for the neutral one; empty means the
// process's default locale.

#include "Clock.h"

#include <optional>
#include <string>
#include <string_view>

namespace zt {

// `time` written with `pattern`; empty when the pattern or the zone is invalid.
std::string formatDate(WallTime time, std::string_view pattern, std::string_view timeZone = {},
                       std::string_view locale = {});

// The instant that `text` names when read with `pattern`, strictly: the whole text must match, and
// fields out of range (month 13, hour 25) are refused. Fields the pattern lacks take their values
// from 1970-01-01 00:00:00 in the zone, so "HHmmss" gives a time on that day.
std::optional<WallTime> parseDate(std::string_view text, std::string_view pattern,
                                  std::string_view timeZone = {}, std::string_view locale = {});

}  // namespace zt
