#pragma once
// What the server says on its log (the platform's log: standard error unless a sink is installed).
// However many requests come, bad ones among them, what it says is bounded: each kind of line (the
// place in the code that says it) is said at most kLinesPerSpan times in a span of kLogSpan; the
// lines past that are counted, and the count is said before that kind's next line once the span is
// over. The protocol library's own messages (a body that does not decode, for one) come through it,
// a kind for each place in the library that says them.

#include "foundation/Log.h"

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace zt::server {

inline constexpr size_t kLinesPerSpan = 10;
inline constexpr std::chrono::seconds kLogSpan{60};

// Says `text` at `level`, a line of the kind `kind`, within the kind's bound.
void serverLog(LogLevel level, std::string_view kind, const std::string& text);

// From now on the protocol library's messages go to the server's log (once for the process).
void logLibraryMessages();

}  // namespace zt::server
