#pragma once
// Lists of 32-bit numbers held by messages: one contiguous array of plain values per list, its
// element type fixed by the field (signed or unsigned), never one object per element.

#include <cstdint>
#include <vector>

namespace zt {

using Int32Array = std::vector<int32_t>;
using UInt32Array = std::vector<uint32_t>;

}  // namespace zt
