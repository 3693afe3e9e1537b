#include "AlertEngine.h"

#include "AlertPushText.h"
#include "services/JsonParameters.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <string>
#include <thread>

namespace zt::server {

using nlohmann::json;

AlertEngine::AlertEngine(StateStore& store, const Market& market, const QuoteModel& quotes, const ServerClock& clock,
                         PushRegistry& push, StoredSettings storedSettings)
    : store_(store), market_(market), quotes_(quotes), clock_(clock), push_(push), storedSettings_(std::move(storedSettings)) {
    // market_day: the trading day of the session an alert counts for; date and time: when it fired.
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS alarm_item (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, stock INTEGER,"
        " stock_name TEXT, market_day INTEGER, date INTEGER, time INTEGER, cond INTEGER, name TEXT, param REAL,"
        " UNIQUE (user_id, stock, cond, param, market_day));");
    // A store from before thresholds counted: its table let a condition fire once a day whatever
    // its threshold. The rows move to a table that lets each threshold fire once a day.
    store_.transaction([](StateStore::Connection& db) {
        auto sql = db.scalar("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = 'alarm_item'");
        if (!sql || storeText(*sql).find("cond, param, market_day") != std::string::npos) return;
        db.run("ALTER TABLE alarm_item RENAME TO alarm_item_before");
        db.run("CREATE TABLE alarm_item (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, stock INTEGER,"
               " stock_name TEXT, market_day INTEGER, date INTEGER, time INTEGER, cond INTEGER, name TEXT, param REAL,"
               " UNIQUE (user_id, stock, cond, param, market_day))");
        db.run("INSERT INTO alarm_item SELECT * FROM alarm_item_before");
        db.run("DROP TABLE alarm_item_before");
    });
    // A store from when a change, turnover or B/S point that fired outside trading hours counted
    // for the coming session: such a row counts for the session whose figures it read, the one
    // shown when it fired, so that the next session fires it again. No other row matches.
    store_.transaction([](StateStore::Connection& db) {
        auto rows = db.query("SELECT id, date, time FROM alarm_item"
                             " WHERE cond <> 32 AND (market_day > date OR (market_day = date AND time < 93000))");
        for (const auto& row : rows) {
            const auto day = dayOfDateNumber(storeInteger(row[1]));
            const int64_t time = storeInteger(row[2]);
            if (!day || time < 0 || time > 235959) continue;
            const int seconds = static_cast<int>(time / 10000 * 3600 + time / 100 % 100 * 60 + time % 100);
            const MarketMoment fired = marketMomentAt(fromShanghai(*day, seconds));
            db.run("UPDATE OR IGNORE alarm_item SET market_day = ? WHERE id = ?", {int64_t{fired.date}, storeInteger(row[0])});
        }
    });
}

void AlertEngine::setSettings(int64_t user, std::vector<AlertThresholds> settings) {
    std::lock_guard lock(settingsMutex_);
    loadSettings();
    settings_[user] = std::make_shared<const std::vector<AlertThresholds>>(std::move(settings));
}

void AlertEngine::loadSettings() {
    if (settingsLoaded_) return;
    if (storedSettings_)
        for (auto& [user, list] : storedSettings_())
            settings_[user] = std::make_shared<const std::vector<AlertThresholds>>(std::move(list));
    settingsLoaded_ = true;
}

std::vector<std::pair<int64_t, AlertEngine::SettingsList>> AlertEngine::settingsOf(std::optional<int64_t> user) {
    std::lock_guard lock(settingsMutex_);
    loadSettings();
    std::vector<std::pair<int64_t, SettingsList>> accounts;
    if (user) {
        if (auto found = settings_.find(*user); found != settings_.end()) accounts.emplace_back(*found);
    } else {
        accounts.assign(settings_.begin(), settings_.end());
    }
    return accounts;
}

int AlertEngine::evaluateAccount(int64_t user) {
    const MarketMoment now = clock_.moment();
    return fire(holdingConditions(settingsOf(user), now), now);
}

int AlertEngine::evaluateAll() {
    const MarketMoment now = clock_.moment();
    return fire(holdingConditions(settingsOf(std::nullopt), now), now);
}

AlertEngine::FiringSessions AlertEngine::firingSessions(const MarketMoment& now, int cond) {
    const bool price = cond == 32;
    const uint32_t counts = sessionOfFigure(now, price);
    return {counts, counts != now.date ? now.date : 0};
}

bool AlertEngine::firedIn(uint32_t session, const FiredKey& key) const {
    auto found = fired_.find(session);
    return found != fired_.end() && found->second.contains(key);
}

bool AlertEngine::firedIn(const FiringSessions& sessions, const FiredKey& key) const {
    return firedIn(sessions.counts, key) || firedIn(sessions.closed, key);
}

void AlertEngine::loadFired(const MarketMoment& now) {
    // The session shown, and once it has closed the coming one, which a price counts for.
    const uint32_t shown = now.date, coming = sessionOfFigure(now, true);
    std::erase_if(fired_, [&](const auto& entry) { return entry.first != shown && entry.first != coming; });
    for (uint32_t session : {shown, coming}) {
        if (fired_.contains(session)) continue;
        // What fired earlier in this session (also before a restart) fires no more.
        auto rows = store_.with([&](StateStore::Connection& db) {
            return db.query("SELECT user_id, stock, cond, param FROM alarm_item WHERE market_day = ?", {int64_t{session}});
        });
        auto& keys = fired_[session];
        for (const auto& row : rows) {
            const double* param = std::get_if<double>(&row[3]);
            keys.emplace(storeInteger(row[0]), static_cast<uint32_t>(storeInteger(row[1])),
                         static_cast<int>(storeInteger(row[2])), param ? *param : static_cast<double>(storeInteger(row[3])));
        }
    }
}

std::vector<AlertEngine::Holding> AlertEngine::holdingConditions(const std::vector<std::pair<int64_t, SettingsList>>& accounts,
                                                                 const MarketMoment& now) {
    // A session not read yet counts as nothing fired: the firing reads it and sorts out the rest.
    auto hasFired = [&](int64_t user, uint32_t stock, const FiredCondition& fired) {
        const FiredKey key{user, stock, fired.cond, fired.param};
        std::shared_lock lock(firedMutex_);
        return firedIn(firingSessions(now, fired.cond), key);
    };
    PassMemo memo;
    std::vector<Holding> holding;
    for (const auto& [user, list] : accounts) {
        for (const auto& settings : *list) {
            const Security* security = market_.find(settings.goodsId);
            if (!security || !security->isStock()) continue;
            for (auto& fired : firedConditions(settings, *security, quotes_, now, memo))
                if (!hasFired(user, security->id, fired)) holding.push_back({user, security, std::move(fired)});
        }
    }
    return holding;
}

int AlertEngine::fire(std::vector<Holding> holding, const MarketMoment& now) {
    if (holding.empty()) return 0;

    std::unique_lock lock(firedMutex_);
    loadFired(now);
    std::vector<std::pair<Holding, uint32_t>> fresh;  // with the session each counts for
    for (auto& each : holding) {
        const FiredKey key{each.user, each.security->id, each.condition.cond, each.condition.param};
        const FiringSessions sessions = firingSessions(now, each.condition.cond);
        if (!firedIn(sessions.closed, key) && fired_[sessions.counts].insert(key).second)
            fresh.emplace_back(std::move(each), sessions.counts);
    }
    if (fresh.empty()) return 0;
    std::vector<std::pair<int64_t, json>> pushes;
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& [each, session] : fresh) {
            int changed = db.run(
                "INSERT OR IGNORE INTO alarm_item (user_id, stock, stock_name, market_day, date, time, cond, name, param)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {each.user, int64_t{each.security->id}, each.security->name, int64_t{session}, int64_t{now.sysDate},
                 int64_t{now.sysTime}, int64_t{each.condition.cond}, each.condition.name, each.condition.param});
            if (changed == 0) continue;
            pushes.emplace_back(each.user, json{{"id", db.lastInsertId()}, {"stock", each.security->id},
                                                {"stock_name", each.security->name}, {"cond", each.condition.cond},
                                                {"name", each.condition.name}, {"param", each.condition.param}});
        }
    });
    std::map<int64_t, int64_t> badges;
    for (const auto& [user, item] : pushes) {
        if (!badges.contains(user)) {
            badges[user] = store_.with([&, userId = user](StateStore::Connection& db) {
                return storeInteger(*db.scalar("SELECT COUNT(*) FROM alarm_item WHERE user_id = ? AND date = ?",
                                               {userId, int64_t{now.sysDate}}));
            });
        }
        push_.send({std::to_string(user), {"ALARM_ON"}}, jsonText(alarmPayload(item, static_cast<int>(badges[user]))));
    }
    return static_cast<int>(pushes.size());
}

void AlertEngine::evaluateInBackground() {
    // The long part of the pass runs at background priority on a thread of its own. Firing holds
    // the store, which the services wait for, so it runs here at the normal priority: a thread
    // cannot raise its priority again once lowered.
    const MarketMoment now = clock_.moment();
    const auto accounts = settingsOf(std::nullopt);
    std::vector<Holding> holding;
    std::exception_ptr failure;
    std::thread([&] {
        enterBackgroundPriority();
        try {
            holding = holdingConditions(accounts, now);
        } catch (...) {
            failure = std::current_exception();
        }
    }).join();
    if (failure) std::rethrow_exception(failure);
    fire(std::move(holding), now);
}

void AlertEngine::enterBackgroundPriority() {
    // The idle class: the thread runs only on processor time nothing else wants, and a service
    // thread that wakes takes its processor at once. Where the class is refused, the lowest nice
    // value for this thread alone (Linux threads have their own).
    sched_param parameters{};
    if (sched_setscheduler(0, SCHED_IDLE, &parameters) != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

json AlertEngine::todaysAlerts(std::optional<int64_t> user, const json& parameters) {
    if (!user) return json{{"result", 0}, {"data", json::array()}};
    int64_t size = std::clamp<int64_t>(integerParameter(parameters, "size", 10), 1, 100);
    // Today's are those of the calendar day, whatever session they counted for.
    auto rows = store_.with([&](StateStore::Connection& db) {
        return db.query(
            "SELECT id, stock, stock_name, date, time, cond, name, param FROM alarm_item WHERE user_id = ? AND date = ?"
            " ORDER BY id DESC LIMIT ?",
            {*user, int64_t{clock_.moment().sysDate}, size});
    });
    json data = json::array();
    for (const auto& row : rows) {
        const double param = std::holds_alternative<double>(row[7]) ? std::get<double>(row[7]) : double(storeInteger(row[7]));
        json item{{"id", storeInteger(row[0])}, {"stock", storeInteger(row[1])}, {"stock_name", storeText(row[2])},
                  {"date", storeInteger(row[3])}, {"time", storeInteger(row[4])}, {"cond", storeInteger(row[5])},
                  {"name", storeText(row[6])}, {"param", param}};
        // A price goes as the text of a price, "10.50", which the application shows as it comes.
        if (storeInteger(row[5]) == 32) {
            char price[32];
            std::snprintf(price, sizeof price, "%.2f", param);
            item["param"] = price;
        }
        data.push_back(std::move(item));
    }
    return json{{"result", 0}, {"data", data}};
}

int64_t AlertEngine::newestAlertId(int64_t user) {
    auto newest = store_.with([&](StateStore::Connection& db) {
        return db.scalar("SELECT MAX(id) FROM alarm_item WHERE user_id = ?", {user});
    });
    return newest ? storeInteger(*newest) : 0;
}

}  // namespace zt::server
