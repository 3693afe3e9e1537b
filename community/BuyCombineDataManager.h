#pragma once
// The community's process-wide cache: the one shared CombineBean of each portfolio id (list, header
// cards and detail pages all look portfolios up here, so what the detail writes shows in the list),
// the current user's relation code of each portfolio, and the loading state of the portfolio list
// that the sort bar reads: networkLoadingDic holds under "NETWORKLOADING" the text "1" while a list
// request runs and "0" once it has ended (absent before the first request). Replies are applied
// on the main thread; the lock keeps reads from other threads safe.

#include "community/CombineBean.h"
#include "foundation/Value.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace zt {

inline constexpr const char* kNetworkLoadingKey = "NETWORKLOADING";

class BuyCombineDataManager {
public:
    static BuyCombineDataManager& sharedBuyCombineDataManager();

    // Every portfolio seen since start, one bean per id, in the order first seen.
    std::vector<CombineBeanPtr> combineDate() const;
    // The cached bean of `bean`'s id, which takes over `bean`'s values when it was cached already
    // (a later reply refreshes the portfolio); `bean` itself when the id is new.
    CombineBeanPtr addCombineBean(const CombineBeanPtr& bean);
    CombineBeanPtr combineBeanWithGroupId(std::uint32_t groupId) const;

    // Relation codes of the current user, keyed by the id in decimal.
    std::map<std::string, std::string> mineTypeDic() const;
    std::optional<std::string> mineType(std::uint32_t groupId) const;
    void setMineType(std::uint32_t groupId, const std::string& code);
    // Another account's codes do not hold for the next one.
    void clearMineTypes();

    // A copy of the dictionary.
    ValueObject networkLoadingDic() const;
    // The entry under "NETWORKLOADING" as text, or none.
    std::optional<std::string> networkLoading() const;
    // Sets the entry; none removes it.
    void setNetworkLoading(const std::optional<std::string>& state);

    // Forgets everything (tests).
    void reset();

private:
    mutable std::mutex mutex_;
    std::vector<CombineBeanPtr> combineDate_;
    std::map<std::uint32_t, CombineBeanPtr> byId_;
    std::map<std::string, std::string> mineTypeDic_;
    ValueObject networkLoadingDic_;
};

}  // namespace zt
