#pragma once
// Drives the securities-table sync at start-up: one page after another until the server has no
// more, then tells the start-up sequence through its completion hook. A failed page ends the sync
// without a report; the next launch starts again from the stored version. Main thread.

#include "foundation/NotificationCenter.h"
#include "services/GoodsTableViewModel.h"

#include <functional>
#include <memory>

namespace zt {

// Posted (no sender) each time a page has been handled.
inline constexpr const char* kRequestSqlNotification = "RequestSql";

class GoodsTableManager {
public:
    // The process-wide sync over the shared store, created on first use and never released.
    static GoodsTableManager& sharedStartupManager();

    // A sync over `viewModel` (a new one over the shared store when none is given).
    explicit GoodsTableManager(std::shared_ptr<GoodsTableViewModel> viewModel = nullptr);
    ~GoodsTableManager();
    GoodsTableManager(const GoodsTableManager&) = delete;
    GoodsTableManager& operator=(const GoodsTableManager&) = delete;

    // Requests the next page.
    void update();
    // On "RequestSql": the next page while the server has more, else the completion hook.
    void loadData();

    // Called when the table is current; the start-up sequence sets it to its startupComplete.
    void setStartupCompleteHandler(std::function<void()> handler) { startupComplete_ = std::move(handler); }

    GoodsTableViewModel& viewModel() { return *viewModel_; }

private:
    std::shared_ptr<GoodsTableViewModel> viewModel_;
    NotificationCenter::ObserverId requestSqlObserver_ = 0;
    std::function<void()> startupComplete_;
    ScopedDisposable pages_;
};

}  // namespace zt
