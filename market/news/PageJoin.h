#pragma once
// Where the reply of a paged list goes when a refresh and a load-more cross. Each request keeps
// the rows the list held when it was asked:
// - a page was asked after the last of them, its anchor, and joins right after that row. A page
//   that brings no row leaves the rows shown as they are. When a refresh landed meanwhile and let
//   the anchor go, the rows it let go between its own last row and the anchor come back first; a
//   page that meets none of the rows shown joins nothing (it would leave a hole). Rows the list
//   already holds are not added twice (a page may repeat its anchor). The join tells how many rows
//   the page added past those it was asked with: a page that added none (empty, or its anchor
//   alone) ends the list, as nothing older remains.
// - a refresh answers for the rows it was asked for: rows that a page added meanwhile stay below
//   its last row, where they follow on; none stay when its last row is not among them.
// `same` tells whether two rows show one item.

#include <algorithm>
#include <cstddef>
#include <optional>
#include <vector>

namespace zt {

template <class Row, class Same>
auto findRow(const std::vector<Row>& rows, const Row& row, Same same) {
    return std::find_if(rows.begin(), rows.end(), [&](const Row& held) { return same(held, row); });
}

template <class Row>
struct JoinedPage {
    std::vector<Row> rows;
    // The page's rows that were not among the rows it was asked with (0: the list has ended).
    std::size_t added = 0;
};

// The rows shown with a page joined after its anchor, or nothing when it cannot join.
template <class Row, class Same>
std::optional<JoinedPage<Row>> joinPage(const std::vector<Row>& shown, const std::vector<Row>& askedWith,
                                        const std::vector<Row>& page, Same same) {
    const std::vector<Row>& asked = askedWith.empty() ? shown : askedWith;
    const auto added = static_cast<std::size_t>(
        std::count_if(page.begin(), page.end(), [&](const Row& row) { return findRow(asked, row, same) == asked.end(); }));
    if (page.empty()) return JoinedPage<Row>{shown, 0};
    if (asked.empty()) return JoinedPage<Row>{page, added};
    std::vector<Row> joined;
    if (auto anchor = findRow(shown, asked.back(), same); anchor != shown.end()) {
        joined.assign(shown.begin(), anchor + 1);
    } else {
        if (shown.empty()) return std::nullopt;
        auto from = findRow(asked, shown.back(), same);
        if (from == asked.end()) return std::nullopt;
        joined = shown;
        joined.insert(joined.end(), from + 1, asked.end());
    }
    for (const auto& row : page)
        if (findRow(joined, row, same) == joined.end()) joined.push_back(row);
    return JoinedPage<Row>{std::move(joined), added};
}

// A refresh's rows, followed by the rows a page added after it was asked (with `heldWhenAsked`
// rows shown) where they follow on from its last row.
template <class Row, class Same>
std::vector<Row> keepPageBelowRefresh(std::vector<Row> refresh, const std::vector<Row>& shown, std::size_t heldWhenAsked,
                                      Same same) {
    if (refresh.empty() || shown.size() <= heldWhenAsked) return refresh;
    auto last = findRow(shown, refresh.back(), same);
    if (last == shown.end()) return refresh;
    for (auto row = last + 1; row != shown.end(); ++row)
        if (findRow(refresh, *row, same) == refresh.end()) refresh.push_back(*row);
    return refresh;
}

}  // namespace zt
