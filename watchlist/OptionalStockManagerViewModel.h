#pragma once
// The watchlist's state and its traffic: a member's categories, loaded from the server after every
// account change and changed only after the server has accepted a change; a guest's one list, kept
// in the preferences. Every change answers with a cold signal whose one value is the text to show.
//
// Threads: the lists are read and changed on the main thread only. Replies of the change services
// are taken to the main thread before they touch the map, and a reply that arrives after the
// account changed leaves the new account's lists alone. Subscribe to the signals on the main thread.
//
// Replies that cross: a member's requests (the load and every change) go out one at a time, in the
// order they were asked for, each once the one before it has been answered. So a load answers with
// every change accepted before it and none after, each change's reply applies to the map the server
// changed, and what a change sends (which stocks are new to a category, whether a category name is
// free) is decided against the lists as they are when it goes out. The store itself sees every
// request to its end, whether or not the caller still listens, so an accepted change is never lost.
// An account change refuses at once what the account that left still had waiting, and the new
// account's requests go out without waiting for its request still out.
//
// A change is the member's act until its outcome is known (WriteActs.h): asked for again as it was,
// its answer lost, it goes as the same act, which the server answers as it answered the first. Its
// outcome is known from its answer, from a load answered after it, or from a later change of the
// same category accepted; and the member has moved on once a different change of one of its entries
// (another order of its category, its stock added or removed, its holding set otherwise) may have
// been made: accepted, or its answer lost. One the server refused moves nothing on.
// A change whose answer is lost (or cannot be read), or that the server refused, is followed by a
// load, and the screens show the book as the server holds it; a change answered while the last load
// failed is followed by one too. So a change made again after that is an act of its own, done by
// the server, and a kept answer is never applied to a book that changed since without a load
// behind it.

#include "OptionalStockNames.h"

#include "account/UserModel.h"
#include "services/BaseViewModel.h"
#include "services/WriteActs.h"
#include "signals/Disposable.h"
#include "signals/SignalQueue.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt {

enum OptionalStockTypeOperation : int { kTypeOperationAdd = 1, kTypeOperationDelete = 2, kTypeOperationRename = 3 };

class OptionalStockManagerViewModel : public BaseViewModel, public std::enable_shared_from_this<OptionalStockManagerViewModel> {
public:
    // Starts following the account manager's account (call once the object is owned by a shared_ptr).
    void start();
    ~OptionalStockManagerViewModel() override;

    // Member: sends the load (4600); guest: reads the guest list.
    void loadOptionalStocks();
    // Loads again when the member's last load failed (a screen that shows the watchlist, or whether
    // a stock is in it, calls it).
    void reloadIfLoadFailed();
    bool lastLoadFailed() const { return loadFailed_; }
    // Whether the lists of the login in force are known: a guest's always, a member's once a load
    // has answered since the login (until then, or after a refused load, they are not).
    const Observable<bool>& listsKnown() const { return listsKnown_; }
    // Whether a member's request is still out or waiting its turn.
    bool hasRequestsInFlight() const { return !requests_.isIdle(); }

    std::vector<std::string> getAllOptionalStockTypes() const;
    // The category's list, or none; a guest gets the guest list for any name.
    std::optional<GoodsModelList> getOptionalStocksByTypeName(const std::string& name) const;

    Signal<std::string> addOptionalStocks(const GoodsModelList& stocks, const std::string& name);
    Signal<std::string> deleteOptionalStocks(const GoodsModelList& stocks, const std::string& name);
    Signal<std::string> requestOperationForOptionalStockType(const std::string& name, int operation,
                                                             const std::optional<std::string>& newName);
    Signal<std::string> alterChiCangStocks(const GoodsModelList& stocks);
    Signal<std::string> reorderOptionalStocks(const GoodsModelList& stocks, const std::string& name);

    // The refusal text of a category operation, or none when it may be sent.
    std::optional<std::string> validateOptionalStockTypeOparation(const std::string& name, int operation,
                                                                   const std::string& newName) const;
    // The 持仓 list as it will be once the holdings changes still on their way have been accepted:
    // copies of its records with those changes applied. A holdings editor shows and builds on it.
    GoodsModelList getChiCangStocksAsEdited() const;

    // `stocks` without those whose goods id is in `target`, and without repeats among themselves.
    static GoodsModelList removeRepeatedFromArray(const GoodsModelList& stocks, const GoodsModelList& target);

    // The text of a holding: "%ld#%f" of the volume and of the cost as the decimal it was typed as.
    static std::string holdingText(std::int64_t vol, float cost);

    const OptionalStockTypeMap& optionalStockTypes() const { return optionalStockTypes_; }
    const GoodsModelList& localOptionalStocks() const { return localOptionalStocks_; }

private:
    bool isMember() const;
    void accountChanged();
    void getLocalOptionalStocks();
    void saveLocalOptionlStocks() const;

    // A cold signal that runs `work` on each subscription while the store is alive; with
    // `membersOnly` a guest gets the login hint instead.
    Signal<std::string> onSubscription(bool membersOnly, std::function<Signal<std::string>(OptionalStockManagerViewModel&)> work);
    // `work` in its turn among the member's requests; when the account changed while it waited it
    // answers `refusal` instead (nothing was sent).
    Signal<std::string> inTurn(Error refusal, std::function<Signal<std::string>(OptionalStockManagerViewModel&)> work);
    // Sends a change service that writes `entries`. An accepted reply runs `apply` on the main
    // thread, unless the account changed meanwhile, and answers `answer`; anything else answers
    // `refusal`. When `apply` finds the map without what the server changed, or the server refused
    // the change, the store loads again.
    Signal<std::string> requestChange(std::int32_t service, const Value& parameters, std::vector<std::string> entries, Error refusal,
                                      std::string answer, std::function<bool(OptionalStockTypeMap&)> apply);
    Signal<std::string> requestAddOptionalStocks(const GoodsModelList& stocks, const std::string& name);
    Signal<std::string> requestDeleteOptionalStocks(const GoodsModelList& stocks, const std::string& name);

    OptionalStockTypeMap optionalStockTypes_;
    GoodsModelList localOptionalStocks_;
    // Counts account changes; a reply for an older account is not applied.
    std::uint64_t accountGeneration_ = 0;
    bool loadFailed_ = false;
    Observable<bool> listsKnown_{true};
    // Counts loads asked for; a load still waiting when a later one is asked for is not sent.
    std::uint64_t loadRequests_ = 0;
    // The holdings changes sent or waiting, by ticket, in the order asked for.
    std::vector<std::pair<std::uint64_t, GoodsModelList>> pendingHoldings_;
    std::uint64_t holdingTickets_ = 0;
    SignalQueue requests_;
    // A change as the member's act: its service and parameters, the categories it names (whose
    // change, accepted later, tells its outcome), and the entries it writes (a stock's membership,
    // a holding, a category's order, a category), a different change of which, once it may have
    // been made, ends it.
    struct Change {
        std::int32_t service;
        std::string parameters;
        std::vector<std::string> categories;
        std::vector<std::string> entries;
        bool operator==(const Change&) const = default;
    };
    // The changes whose outcome is not known yet.
    WriteActs<Change> changes_{32, [](const Change& change) { return change.entries; }};
    DisposablePtr accountObservation_;
};

}  // namespace zt
