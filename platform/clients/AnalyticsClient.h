#pragma once
// The usage-analytics client. This stand-in records how it was started; it reports nothing.

#include <mutex>
#include <string>

namespace zt {

class AnalyticsClient {
public:
    enum ReportPolicy { RealTime = 0, Batch = 1 };

    static AnalyticsClient& shared();

    void startWithAppkey(std::string appKey, ReportPolicy policy, std::string channel);

    bool isStarted() const;
    std::string appKey() const;
    ReportPolicy policy() const;
    std::string channel() const;

private:
    mutable std::mutex mutex_;
    bool started_ = false;
    std::string appKey_;
    ReportPolicy policy_ = RealTime;
    std::string channel_;
};

}  // namespace zt
