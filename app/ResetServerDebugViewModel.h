#pragma once
// The server-debug screen's view model: the stored service server ("bs").

#include "services/BaseViewModel.h"

#include <string>

namespace zt {

class ResetServerDebugViewModel : public BaseViewModel {
public:
    // Stores {"ip": address, "port": port} under "bs".
    void resetHostIP(const std::string& address, long port);
    // "当前host：<ip>:<port>", or "" when no server is stored.
    std::string getCurrentServerInfo() const;
};

}  // namespace zt
