#include "WatchlistService.h"

#include "JsonParameters.h"
#include "JsonService.h"
#include "WatchlistBook.h"

#include <nlohmann/json.hpp>

#include <charconv>
#include <map>
#include <cmath>
#include <memory>
#include <mutex>

namespace zt::server {

namespace {

using Json = nlohmann::json;

std::optional<uint32_t> readGoodsId(const Json& value) {
    long long id = 0;
    if (value.is_number_integer()) {
        id = value.get<long long>();
    } else if (value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), id);
        if (text.empty() || ec != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Sent as a signed 32-bit number; every id of the market is positive.
    if (id <= 0 || id > INT32_MAX) return std::nullopt;
    return static_cast<uint32_t>(id);
}

// "vol#cost"
bool readHolding(const Json& value, WatchlistEntry& entry) {
    if (!value.is_string()) return false;
    const auto& text = value.get_ref<const std::string&>();
    auto hash = text.find('#');
    if (hash == std::string::npos) return false;
    const char* begin = text.data();
    auto [volEnd, volError] = std::from_chars(begin, begin + hash, entry.vol);
    if (hash == 0 || volError != std::errc{} || volEnd != begin + hash || entry.vol < 0) return false;
    const char* costBegin = begin + hash + 1;
    auto [costEnd, costError] = std::from_chars(costBegin, begin + text.size(), entry.cost);
    return costBegin != begin + text.size() && costError == std::errc{} && costEnd == begin + text.size() &&
           std::isfinite(entry.cost) && entry.cost >= 0;
}

Json resultText(bool accepted) { return Json{{"result", accepted ? 0 : 1}, {"message", accepted ? "ok" : "refused"}}; }

class WatchlistServices {
public:
    WatchlistServices(const Market& market, WatchlistStorage storage) : market_(market), storage_(std::move(storage)) {}

    // The load reply as text: the categories in the order the member made them.
    std::string load(const Json& parameters) {
        auto account = storage_.accountForToken(textParameter(parameters, "token"));
        if (!account) return "{}";
        // A change stores the whole book in one commit: a load sees it before or after, and waits for none.
        auto book = read(*account);
        return book ? book->replyText() : "{}";
    }

    // The account whose watchlist the request's token names; none for a guest or an unknown token.
    std::optional<int64_t> accountOf(const Json& parameters) const { return storage_.accountForToken(textParameter(parameters, "token")); }

    // The answer of a change: a try of an act taken before (its reply lost) is answered as the first
    // was, before anything of the change is read or checked, whatever this or another device of the
    // member has changed since; else what `write` answers.
    Json answerAct(const WriteAct& act, const std::function<Json()>& write) {
        return storage_.answers ? storage_.answers->answer(act, write) : write();
    }

    // Applies `change` to the account's stored book and stores the result, with the answer a repeat
    // of `act` gets.
    bool change(const WriteAct& act, int64_t account, const std::function<bool(WatchlistBook&)>& change) {
        std::lock_guard lock(mutex_);
        AnsweredWrites* answers = storage_.answers;
        auto book = read(account);
        if (!book || !change(*book)) return false;
        InTransaction keep;
        if (answers) keep = [&](StateStore::Connection& db) { answers->keep(db, act, resultText(true)); };
        return storage_.save(account, book->toText(), keep);
    }

    bool known(uint32_t goodsId) const { return market_.find(goodsId) != nullptr; }
    // Whether the token names a member, whose watchlist the services may read or change.
    bool member(const std::string& token) const { return storage_.accountForToken(token).has_value(); }

private:
    std::optional<WatchlistBook> read(int64_t account) {
        auto text = storage_.load(account);
        if (!text) return WatchlistBook();
        return WatchlistBook::fromText(*text);
    }

    const Market& market_;
    WatchlistStorage storage_;
    std::mutex mutex_;  // one change at a time: read, change and store are one step
};

// The entries of an "ids" array: [["id"]] or, with `holdings`, [["id", "vol#cost"]].
std::optional<std::vector<WatchlistEntry>> readEntries(const Json& ids, bool holdings, const WatchlistServices& services) {
    if (!ids.is_array() || ids.empty()) return std::nullopt;
    std::vector<WatchlistEntry> entries;
    for (const auto& item : ids) {
        if (!item.is_array() || item.size() != (holdings ? 2u : 1u)) return std::nullopt;
        WatchlistEntry entry;
        auto goodsId = readGoodsId(item[0]);
        if (!goodsId || !services.known(*goodsId)) return std::nullopt;
        entry.goodsId = *goodsId;
        if (holdings && !readHolding(item[1], entry)) return std::nullopt;
        entries.push_back(entry);
    }
    return entries;
}

// "id;id;" (the last ";" optional; no empty entry between).
std::optional<std::vector<uint32_t>> readIdList(const Json& value) {
    if (!value.is_string()) return std::nullopt;
    std::string text = value.get<std::string>();
    if (!text.empty() && text.back() == ';') text.pop_back();
    if (text.empty()) return std::nullopt;
    std::vector<uint32_t> ids;
    std::size_t start = 0;
    while (start <= text.size()) {
        auto end = text.find(';', start);
        if (end == std::string::npos) end = text.size();
        auto goodsId = readGoodsId(Json(text.substr(start, end - start)));
        if (!goodsId) return std::nullopt;
        ids.push_back(*goodsId);
        start = end + 1;
    }
    return ids;
}

std::optional<std::vector<uint32_t>> readSort(const Json& sort) {
    if (!sort.is_array() || sort.empty()) return std::nullopt;
    std::vector<std::pair<long long, uint32_t>> moves;
    for (const auto& item : sort) {
        if (!item.is_object() || !item.contains("to") || !item["to"].is_number_integer() || !item.contains("id")) return std::nullopt;
        auto goodsId = readGoodsId(item["id"]);
        if (!goodsId) return std::nullopt;
        moves.emplace_back(item["to"].get<long long>(), *goodsId);
    }
    std::stable_sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<uint32_t> ids;
    for (const auto& move : moves) ids.push_back(move.second);
    return ids;
}

// Serves a change of the member's watchlist as `service`: `answer` gets the request's parameters,
// the member's account and the act the request names, once a try of that act taken before has been
// answered as it was. A request whose token names no member is refused before its entries are read.
void addWatchlistChange(ServiceDispatch& dispatch, const std::shared_ptr<WatchlistServices>& services, int32_t service,
                        std::function<Json(const Json&, int64_t account, const WriteAct&)> answer,
                        size_t maxBodyBytes = kServiceBodyBytes) {
    dispatch.add(service, jsonRequestService(
        [services, service, answer = std::move(answer)](const Json& parameters, const HttpRequest& request, std::string&) {
            const auto account = services->accountOf(parameters);
            if (!account) return resultText(false);
            const WriteAct act = memberAct(*account, std::to_string(service), request);
            return services->answerAct(act, [&] { return answer(parameters, *account, act); });
        },
        {[services](const std::string& token) { return services->member(token); }, jsonText(resultText(false))}),
                 maxBodyBytes);
}

}  // namespace

// What adds, prices or orders entries may name every security of the market (some 25 bytes each).
constexpr size_t kEntriesBodyBytes = 256 * 1024;

void registerWatchlistServices(ServiceDispatch& dispatch, const Market& market, WatchlistStorage storage) {
    auto services = std::make_shared<WatchlistServices>(market, std::move(storage));
    dispatch.add(4600, jsonTextService([services](const Json& p, std::string&) { return services->load(p); },
                                       {[services](const std::string& token) { return services->member(token); }, "{}"}));
    addWatchlistChange(dispatch, services, 4000, [services](const Json& p, int64_t account, const WriteAct& act) {
        auto op = p.find("op");
        if (op == p.end() || !op->is_number_integer()) return resultText(false);
        const int operation = op->get<int>();
        const auto name = textParameter(p, "cls"), newName = textParameter(p, "recls");
        return resultText(services->change(act, account, [&](WatchlistBook& book) { return book.alterCategory(operation, name, newName); }));
    });
    addWatchlistChange(dispatch, services, 4200, [services](const Json& p, int64_t account, const WriteAct& act) {
        const auto name = textParameter(p, "cls");
        auto entries = readEntries(p.value("ids", Json()), name == WatchlistBook::kHoldings, *services);
        if (!entries) return resultText(false);
        return resultText(services->change(act, account, [&](WatchlistBook& book) { return book.add(name, *entries); }));
    }, kEntriesBodyBytes);
    addWatchlistChange(dispatch, services, 4300, [services](const Json& p, int64_t account, const WriteAct& act) {
        const auto name = textParameter(p, "cls");
        auto ids = readIdList(p.value("ids", Json()));
        if (!ids) return resultText(false);
        return resultText(services->change(act, account, [&](WatchlistBook& book) { return book.remove(name, *ids); }));
    });
    addWatchlistChange(dispatch, services, 4400, [services](const Json& p, int64_t account, const WriteAct& act) {
        if (textParameter(p, "cls") != WatchlistBook::kHoldings) return resultText(false);
        auto entries = readEntries(p.value("ids", Json()), true, *services);
        if (!entries) return resultText(false);
        return resultText(services->change(act, account, [&](WatchlistBook& book) { return book.alterHoldings(*entries); }));
    }, kEntriesBodyBytes);
    addWatchlistChange(dispatch, services, 4500, [services](const Json& p, int64_t account, const WriteAct& act) {
        const auto name = textParameter(p, "cls");
        auto ids = readSort(p.value("sort", Json()));
        if (!ids) return resultText(false);
        return resultText(services->change(act, account, [&](WatchlistBook& book) { return book.moveToFront(name, *ids); }));
    }, kEntriesBodyBytes);
}

WatchlistStorage makeWatchlistStorage(StateStore& store,
                                      std::function<std::optional<int64_t>(const std::string& token)> accountForToken,
                                      AnsweredWrites* answers) {
    store.ensureSchema("CREATE TABLE IF NOT EXISTS watchlist (account INTEGER PRIMARY KEY, categories TEXT NOT NULL)");
    WatchlistStorage storage;
    storage.accountForToken = std::move(accountForToken);
    storage.load = [&store](int64_t account) -> std::optional<std::string> {
        auto text = store.read([&](StateStore::Connection& db) {
            return db.scalar("SELECT categories FROM watchlist WHERE account = ?", {account});
        });
        if (!text) return std::nullopt;
        return storeText(*text);
    };
    storage.answers = answers;
    storage.save = [&store](int64_t account, const std::string& text, const InTransaction& alsoInside) {
        try {
            store.transaction([&](StateStore::Connection& db) {
                db.run("INSERT OR REPLACE INTO watchlist (account, categories) VALUES (?, ?)", {account, text});
                if (alsoInside) alsoInside(db);
            });
            return true;
        } catch (const std::exception&) {
            return false;
        }
    };
    return storage;
}

}  // namespace zt::server
