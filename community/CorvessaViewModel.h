#pragma once
// The community tab's view model: the ranked portfolio list page by page, the header cards and the
// user's relation codes, all from the portfolio list service (8500), turned into the shared beans of
// the community cache. Replies are decoded on the request queue and applied on the main thread.
// It is also the sort bar's delegate: a tab choice starts the list afresh.

#include "community/CombineBean.h"
#include "market/SortHelper.h"
#include "messages/CorvessaListReply.h"
#include "services/BaseViewModel.h"
#include "signals/Command.h"
#include "ui/ArrayDataSource.h"

#include <optional>
#include <string>
#include <vector>

namespace zt {

inline constexpr int kCombinePageSize = 20;
inline constexpr int kSortTotalIncome = 5;
inline constexpr int kSortDayIncome = 2;
inline constexpr int kTabRecommended = 101;
inline constexpr int kTabMine = 102;
inline constexpr int kTabMineLoggedOut = 103;
inline constexpr int kNoSortField = -9999;

class CorvessaViewModel : public BaseViewModel, public SortHelperDelegate {
public:
    using CombineList = std::optional<std::vector<CombineBeanPtr>>;
    using CombineDataSource = ArrayDataSource<CombineBeanPtr>;

    static std::shared_ptr<CorvessaViewModel> create();
    ~CorvessaViewModel() override;

    // ---- list state (the screen sets the paging fields on the main thread)
    int requestClassType() const { return requestClassType_; }
    void setRequestClassType(int type) { requestClassType_ = type; }
    int sortTag() const { return sortTag_; }
    void setSortTag(int tag) { sortTag_ = tag; }
    bool sortOrder() const { return sortOrder_; }
    int remainNum() const { return remainNum_; }
    void setRemainNum(int number) { remainNum_ = number; }
    int totalSize() const { return totalSize_; }
    void setTotalSize(int size) { totalSize_ = size; }
    bool isLoadMore() const { return isLoadMore_; }
    void setIsLoadMore(bool more) { isLoadMore_ = more; }
    const std::optional<std::vector<std::uint32_t>>& tableItems() const { return tableItems_; }
    const std::optional<std::vector<std::uint32_t>>& headerItems() const { return headerItems_; }
    CombineList headerDataItems() const { return headerDataItems_.value(); }
    const Observable<CombineList>& headerDataItemsProperty() const { return headerDataItems_; }
    const std::string& loadingMessage() const { return loadingMessage_; }
    const std::shared_ptr<CombineDataSource>& corvessaArrayDataSource() const { return dataSource_; }

    Command<Unit, Unit>& loadLastestCommand() { return *loadLastestCommand_; }
    Command<Unit, Unit>& loadHeadCommand() { return *loadHeadCommand_; }
    Command<Unit, Unit>& loadMineTypeCommand() { return *loadMineTypeCommand_; }

    // ---- requests: each sends one Unit after its reply is applied, or fails
    Signal<Unit> requestBuyCombineData(int classType);
    Signal<Unit> requestHeadDate();
    Signal<Unit> requestMineType();
    // The encoded requests; the list's is none when every row has been asked for.
    std::optional<Bytes> packParameters(int classType) const;
    Bytes packHeadDateParameters() const;
    Bytes packMineTypeParameters() const;

    // Starts the list's next load. A list started afresh asks for the header cards with it, so that
    // the cards show the ranking and the returns of the moment the rows show; so does a load with
    // `headerToo`, or any load while there are no cards yet.
    void loadListWithHeader(bool headerToo);

    void doSortTitle(std::int64_t tag, std::int64_t sortType) override;

    // Reply handling, on the main thread.
    void applyListReply(const CorvessaList_Reply& reply);
    void applyHeadReply(const CorvessaList_Reply& reply);
    // False when a row has no value.
    bool applyMineTypeReply(const CorvessaList_Reply& reply);

private:
    CorvessaViewModel();
    void makeCommands();
    // Sends `body` to the list service and applies the decoded reply on the main thread.
    Signal<Unit> requestList(Bytes body, std::function<std::optional<Error>(CorvessaViewModel&, const CorvessaList_Reply&)> apply,
                             bool tracksLoading);

    std::weak_ptr<CorvessaViewModel> weakSelf_;
    int requestClassType_ = 0;
    int sortTag_ = kSortTotalIncome;
    bool sortOrder_ = true;
    int remainNum_ = 0;
    int totalSize_ = 0;
    bool isLoadMore_ = true;
    std::optional<std::vector<std::uint32_t>> tableItems_;
    std::optional<std::vector<std::uint32_t>> headerItems_;
    Observable<CombineList> headerDataItems_;
    std::string loadingMessage_;
    std::shared_ptr<CombineDataSource> dataSource_;
    std::unique_ptr<Command<Unit, Unit>> loadLastestCommand_;
    std::unique_ptr<Command<Unit, Unit>> loadHeadCommand_;
    std::unique_ptr<Command<Unit, Unit>> loadMineTypeCommand_;
};

using CorvessaViewModelPtr = std::shared_ptr<CorvessaViewModel>;

}  // namespace zt
