#pragma once
// A game round replayed from its trade record, so that the server vouches for the result a player
// commits. The record names bars by their datetime: "<datetime>_B|" for a buy, "<datetime>_S|" for
// a sell. The capital follows the application's rule: a buy pressed on bar i (the press that
// reveals it) opens the position at the close of bar i - 1, and while it is held the capital is the
// opening capital times close / opening close, each close read as the application reads it (a
// float of its "%.3f" text); a sell pressed on bar s closes it at the close of bar s - 1 (the press
// reveals s without applying it). Nothing is recorded on the last bar: a buy there opens nothing,
// and a position still open there ends either held through it (a hold press) or at the bar before
// (a sell press).

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zt::server {

struct OrvantisBar {
    uint32_t datetime = 0;
    uint32_t close = 0;  // thousandths
};

// What one round's record makes of a starting capital on its file.
struct OrvantisReplay {
    // The capital once bar i is shown, for every bar of the file.
    std::vector<double> capital;
    // The index of the last bar the record names; 0 for an empty record.
    size_t lastNamed = 0;
    // A position is still open after the last recorded trade.
    bool holding = false;
};

// A result of the replay that a commit matched: the round's earning and the highest capital seen
// up to the bar it matched.
struct OrvantisResult {
    double earn = 0;
    double peak = 0;
};

// The index of the first bar a press can reveal: the application plays a file without its first
// 19 rows and shows as many bars as its chart holds before the first press, which makes 85 on the
// smallest screen class and no fewer on the others. No trade names a bar before it.
inline constexpr size_t kFirstTradableBar = 85;
// The replay reaches the application's capital exactly; a commit's earning differs from it only by
// its "%f" text, well within a fen at any capital.
inline constexpr double kEarnTolerance = 0.01;

// The replay of `op` over `bars` (oldest first) from `money`; none when the record is not one the
// application writes on this file: an unknown bar, trades out of order or not alternating from a
// buy, a trade before kFirstTradableBar or on the last bar, or a malformed entry.
std::optional<OrvantisReplay> replayOrvantis(const std::vector<OrvantisBar>& bars, std::string_view op, double money);

// The result of a round's final commit claiming `earn`, when it matches the replay's end.
std::optional<OrvantisResult> finalResult(const OrvantisReplay& replay, double money, double earn);
// The result of a progress commit claiming `earn`: it matches the capital at the last bar the
// record names or at a later bar before the last while the record is unchanged.
std::optional<OrvantisResult> progressResult(const OrvantisReplay& replay, double money, double earn);

}  // namespace zt::server
