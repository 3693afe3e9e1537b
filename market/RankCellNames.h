#pragma once
// The interface files of the ranking lists' cells, as the resources register them.

namespace zt {

inline constexpr const char* kGroupRankCell = "GroupRankTableViewCell";
inline constexpr const char* kGoodsTableCell = "GoodsTableViewCell";

}  // namespace zt
