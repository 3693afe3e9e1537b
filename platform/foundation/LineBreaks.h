#pragma once
// Where a line of text may break, by the Unicode line-breaking rules as ICU applies them for
// Chinese: between two ideographs, after a space, but never before a closing mark such as "，",
// "。" or "）" nor after an opening one such as "（".

#include <string>
#include <string_view>
#include <vector>

namespace zt {

// `text` (UTF-8) cut at each place a line may break: a piece is what stays on one line, with the
// spaces after it. The pieces joined give `text` back (a byte that is not UTF-8 comes back as
// U+FFFD). Main thread.
std::vector<std::string> lineBreakPieces(std::string_view text);

}  // namespace zt
