#pragma once
// The step that table and collection views share when the items in view change: cells of items
// still in view keep their place, cells of items that left go back to the reuse pools.

#include "screens/IndexPath.h"

#include <map>
#include <memory>
#include <vector>

namespace zt {

// Moves the cells of `wanted` items out of `visible` into the result, hands every other cell of
// `visible` to `enqueue`, and leaves `visible` empty. Items of `wanted` without a cell yet are left
// out of the result for the caller to make.
template <class Cell, class Enqueue>
std::map<IndexPath, std::shared_ptr<Cell>> keepVisibleCells(std::map<IndexPath, std::shared_ptr<Cell>>& visible,
                                                            const std::vector<IndexPath>& wanted, Enqueue&& enqueue) {
    std::map<IndexPath, std::shared_ptr<Cell>> kept;
    for (const auto& path : wanted) {
        auto it = visible.find(path);
        if (it != visible.end()) {
            kept[path] = std::move(it->second);
            visible.erase(it);
        }
    }
    for (auto& [path, cell] : visible) enqueue(cell);
    visible.clear();
    return kept;
}

}  // namespace zt
