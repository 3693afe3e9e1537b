#pragma once
// The resident memory of the process (the server runs in it), now and at its peak over a while.

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace zt::server::bench {

inline double residentMegabytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The most resident memory the process had since it was made, sampled and, where the kernel
// keeps it, as its high-water mark reset at the start.
class PeakResident {
public:
    PeakResident() {
        std::ofstream reset("/proc/self/clear_refs");
        reset << "5";
        reset.flush();
        highWaterReset_ = reset.good();
        sampler_ = std::thread([this] {
            while (!done_) {
                double now = residentMegabytes();
                if (now > sampled_) sampled_ = now;
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    double stop() {
        done_ = true;
        sampler_.join();
        return std::max(sampled_.load(), highWaterReset_ ? highWaterMegabytes() : 0.0);
    }

private:
    static double highWaterMegabytes() {
        std::ifstream status("/proc/self/status");
        for (std::string line; std::getline(status, line);)
            if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
        return 0;
    }
    std::atomic<bool> done_{false};
    std::atomic<double> sampled_{0};
    bool highWaterReset_ = false;
    std::thread sampler_;
};

}  // namespace zt::server::bench
