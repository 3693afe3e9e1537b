#pragma once
// The community's process-wide data manager. For now it holds only the loading state of the
// portfolio list, which the sort headers of the community read: networkLoadingDic holds under
// "NETWORKLOADING" the text "1" while the list request runs and "0" once its reply or error has
// arrived (absent before the first request). Safe from any thread.

#include "foundation/Value.h"

#include <mutex>
#include <optional>
#include <string>

namespace zt {

inline constexpr const char* kNetworkLoadingKey = "NETWORKLOADING";

class BuyCombineDataManager {
public:
    static BuyCombineDataManager& sharedBuyCombineDataManager();

    // A copy of the dictionary.
    ValueObject networkLoadingDic() const;
    // The entry under "NETWORKLOADING" as text, or none.
    std::optional<std::string> networkLoading() const;
    // Sets the entry; none removes it.
    void setNetworkLoading(const std::optional<std::string>& state);

private:
    mutable std::mutex mutex_;
    ValueObject networkLoadingDic_;
};

}  // namespace zt
