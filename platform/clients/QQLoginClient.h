#pragma once
// The QQ open-platform login client. This stand-in answers from a script that tests set: whether
// QQ is installed and whether an opened callback URL is accepted.

#include <mutex>
#include <string>
#include <vector>

namespace zt {

class QQLoginClient {
public:
    static QQLoginClient& shared();

    // Hands a callback URL to the client; the answer is whether it took it.
    bool handleOpenURL(const std::string& url);

    // The script.
    void setAcceptsURLs(bool accepts);
    std::vector<std::string> openedURLs() const;

private:
    mutable std::mutex mutex_;
    bool acceptsURLs_ = false;
    std::vector<std::string> openedURLs_;
};

}  // namespace zt
