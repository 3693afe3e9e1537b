#pragma once
// The three ranking view models: the sectors of one class (paged, 50 at a time), the stocks of one
// sector, and the stocks of one board.

#include "market/BaseRankViewModel.h"

namespace zt {

inline constexpr std::uint32_t kRankPageSize = 50;

// The market minute a ranking reply was sorted at: its date and the time of its minute.
struct RankMinute {
    std::uint32_t date = 0, time = 0;
    friend bool operator==(const RankMinute&, const RankMinute&) = default;
};

// The sectors of a class (0 concept, 1 industry, 2 region), with their leading stocks.
class GroupRankListViewModel : public BaseRankViewModel {
public:
    static std::shared_ptr<GroupRankListViewModel> initWithClassType(std::uint32_t classType);

    std::uint32_t classType() const { return classType_; }
    // The request for the next rows: from the top when `fromTop` (or when nothing is held), else
    // after the rows held. A refresh asks for at least as many rows as are held.
    DynaValueRequest packParameters(bool fromTop, std::uint32_t size = kRankPageSize) const;
    // The next page after the rows held; nothing once the end has been reached, while a load runs
    // or while a sort waits. A page sorted at another minute than the rows held is not joined to
    // them: the rows held and the page are asked for again from the top instead. Sends one value
    // when the rows are in, or the error.
    Signal<Unit> loadMore();
    // Whether the server has said there are no more rows.
    bool isFinished() const { return finished_; }

private:
    explicit GroupRankListViewModel(std::uint32_t classType) : classType_(classType) {}
    Signal<Unit> load(RankLoad kind, std::uint64_t ticket);
    Signal<Unit> requestPage(bool fromTop, std::uint32_t size, std::uint64_t ticket);

    std::uint32_t classType_;
    bool finished_ = false;
    // The minute the rows held were sorted at.
    RankMinute rowsMinute_;
};

// The stocks of one sector (`model`), first 50 in the server's order.
class GoodsOfGroupRankListViewModel : public BaseRankViewModel {
public:
    static std::shared_ptr<GoodsOfGroupRankListViewModel> create();

    const GoodsModelPtr& model() const { return model_; }
    // A new sector: the list empties and, for a sector, its stocks load at once (as soon as a load
    // of the sector before has ended).
    void setModel(GoodsModelPtr model);

    DynaValueRequest packParameters() const;
    // Rows: the sector, then its stocks.
    std::size_t numberOfItems() const { return items().size() + 1; }
    GoodsModelPtr itemAtIndex(std::size_t index) const;
    std::vector<GoodsModelPtr> getItems() const { return items(); }

private:
    GoodsOfGroupRankListViewModel() = default;
    GoodsModelPtr model_;
};

// The stocks of one board, first 50 in the server's order.
class GoodsRankListViewModel : public BaseRankViewModel {
public:
    static std::shared_ptr<GoodsRankListViewModel> initWithGroupType(std::uint32_t groupType, bool isDescend);
    std::uint32_t groupType() const { return groupType_; }
    DynaValueRequest packParameters() const;

private:
    explicit GoodsRankListViewModel(std::uint32_t groupType) : groupType_(groupType) {}
    std::uint32_t groupType_;
};

// The class type of the stocks of a sector: 0 concept, 1 industry, 2 region (0 for any other id).
std::uint32_t sectorClassType(std::uint32_t sectorId);

}  // namespace zt
