#pragma once
// The check for a newer version of the application (service 4900).

#include "foundation/Value.h"
#include "services/BaseViewModel.h"

#include <string>

namespace zt {

class VersionViewModel : public BaseViewModel {
public:
    // `currentVersion`: the running application's version, such as "1.0.0".
    explicit VersionViewModel(std::string currentVersion);

    // Each subscription asks once. Sends the version information ({"latestVer", "url", "appid",
    // "updateMsgs"}) when the server offers a newer version, then completes; completes without a
    // value when the version is current or the reply cannot be read; fails with the request's error.
    Signal<Value> requestVersionInfo();

    // Whether `current` orders strictly before `latest`, comparing their runs of digits as numbers
    // and a missing part as 0: 1.9 < 1.10, 2.0 < 2.0.1, and 2.0 equals 2.0.0.
    static bool version(const std::string& current, const std::string& latest);

    const std::string& currentVersion() const { return currentVersion_; }

private:
    std::string currentVersion_;
};

}  // namespace zt
