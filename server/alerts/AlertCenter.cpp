#include "AlertCenter.h"

#include "AlertConditions.h"
#include "ServiceDispatch.h"
#include "services/JsonParameters.h"
#include "services/JsonService.h"

#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>

namespace zt::server {

namespace {

using nlohmann::json;

constexpr int kFirstMessageYear = 2026;
constexpr size_t kMaxMessagesPerReply = 25;

json failure(const char* message) { return json{{"result", 1}, {"message", message}}; }


std::string dateText(Days day) {
    std::chrono::year_month_day ymd{day};
    char text[16];
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(ymd.year()), static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()));
    return text;
}

Days firstMessageDay() { return Days{std::chrono::year{kFirstMessageYear} / 1 / 1}; }

// The system messages of one kind: one a day from the first message day to `today`, ids rising
// (guests odd, members even).
struct SystemMessage {
    int64_t id;
    Days day;
    bool member;
};

std::vector<SystemMessage> messagesUpTo(Days today, bool member) {
    std::vector<SystemMessage> messages;
    for (Days day = firstMessageDay(); day <= today; day += std::chrono::days(1)) {
        int64_t index = (day - firstMessageDay()).count();
        messages.push_back({index * 2 + (member ? 2 : 1), day, member});
    }
    return messages;
}

std::string messageTitle(const SystemMessage& message) {
    return (message.member ? "会员通知 " : "系统公告 ") + dateText(message.day);
}

std::string messageSummary(const SystemMessage& message) {
    return message.member ? "今日盘前要点与您关注的个股提示已更新，请查看详情。" : "今日市场概览已发布，登录后可设置个股预警。";
}

}  // namespace

AlertCenter::AlertCenter(StateStore& store, UserStore& users, const Market& market, const QuoteModel& quotes,
                         const ServerClock& clock, PushRegistry& push)
    : store_(store), users_(users), market_(market), quotes_(quotes), clock_(clock), push_(push) {
    store_.ensureSchema(
        "CREATE TABLE IF NOT EXISTS user_entry (user_id INTEGER, key TEXT, value TEXT, PRIMARY KEY (user_id, key));"
        "CREATE TABLE IF NOT EXISTS alarm_item (id INTEGER PRIMARY KEY AUTOINCREMENT, user_id INTEGER, stock INTEGER,"
        " stock_name TEXT, market_day INTEGER, date INTEGER, time INTEGER, cond INTEGER, name TEXT, param REAL,"
        " UNIQUE (user_id, stock, cond, market_day));");
}

AlertCenter::~AlertCenter() { stopMinuteClock(); }

std::optional<int64_t> AlertCenter::userOf(const json& parameters) {
    auto token = parameters.find("token");
    if (token == parameters.end() || !token->is_string()) return std::nullopt;
    auto user = users_.userForToken(token->get<std::string>());
    if (!user) return std::nullopt;
    return user->id;
}

json AlertCenter::readEntry(const json& parameters) {
    auto user = userOf(parameters);
    if (!user) return failure("请先登录");
    std::string key = textParameter(parameters, "key");
    auto value = store_.read([&](StateStore::Connection& db) {
        return db.scalar("SELECT value FROM user_entry WHERE user_id = ? AND key = ?", {*user, key});
    });
    std::string text = value ? storeText(*value) : std::string();
    if (text.empty() && key == kAlarmsSettingKey) text = R"({"ver":3,"data":[]})";
    return json{{"result", 0}, {"value", text}};
}

json AlertCenter::writeEntry(const json& parameters) {
    auto user = userOf(parameters);
    if (!user) return failure("请先登录");
    if (integerParameter(parameters, "op", 0) != 3) return failure("不支持的操作");
    std::string key = textParameter(parameters, "key");
    auto valueField = parameters.find("value");
    if (key.empty() || valueField == parameters.end() || !valueField->is_string()) return failure("参数错误");
    const std::string& value = valueField->get_ref<const std::string&>();
    if (value.size() > kMaxEntryBytes) return failure("设置过多");
    if (key == kAlarmsSettingKey) {
        auto parsed = parseClientJson(value);
        if (!parsed.is_object() || !parsed.contains("data") || !parsed["data"].is_array()) return failure("参数错误");
    }
    if (key.size() > kMaxEntryKeyBytes) return failure("参数错误");
    const bool stored = store_.with([&](StateStore::Connection& db) {
        auto others = db.scalar("SELECT COUNT(*) FROM user_entry WHERE user_id = ? AND key <> ?", {*user, key});
        if (others && std::get<int64_t>(*others) >= static_cast<int64_t>(kMaxEntriesPerUser)) return false;
        db.run("INSERT OR REPLACE INTO user_entry VALUES (?, ?, ?)", {*user, key, value});
        return true;
    });
    if (!stored) return failure("设置过多");
    if (key == kAlarmsSettingKey) {
        std::vector<AlertThresholds> list;
        const json parsed = parseClientJson(value);
        for (const auto& item : parsed["data"]) list.push_back(AlertThresholds::fromItem(item));
        {
            std::lock_guard lock(settingsMutex_);
            loadSettings();
            settings_[*user] = std::make_shared<const std::vector<AlertThresholds>>(std::move(list));
        }
        evaluateAccount(*user);
    }
    return json{{"result", 0}};
}

void AlertCenter::loadSettings() {
    if (settingsLoaded_) return;
    auto rows = store_.with([&](StateStore::Connection& db) {
        return db.query("SELECT user_id, value FROM user_entry WHERE key = ?", {std::string(kAlarmsSettingKey)});
    });
    for (const auto& row : rows) {
        auto parsed = parseClientJson(storeText(row[1]));
        std::vector<AlertThresholds> list;
        if (parsed.is_object() && parsed["data"].is_array())
            for (const auto& item : parsed["data"]) list.push_back(AlertThresholds::fromItem(item));
        settings_[storeInteger(row[0])] = std::make_shared<const std::vector<AlertThresholds>>(std::move(list));
    }
    settingsLoaded_ = true;
}

std::vector<std::pair<int64_t, AlertCenter::SettingsList>> AlertCenter::settingsOf(std::optional<int64_t> user) {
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

int AlertCenter::evaluateAccount(int64_t userId) {
    const MarketMoment now = clock_.moment();
    return fire(holdingConditions(settingsOf(userId), now), now);
}

int AlertCenter::evaluateAll() {
    const MarketMoment now = clock_.moment();
    return fire(holdingConditions(settingsOf(std::nullopt), now), now);
}

std::vector<AlertCenter::Holding> AlertCenter::holdingConditions(const std::vector<std::pair<int64_t, SettingsList>>& accounts,
                                                                 const MarketMoment& now) {
    auto hasFired = [&](int64_t user, uint32_t stock, int cond) {
        std::shared_lock lock(firedMutex_);
        return firedDay_ == now.date && firedToday_.contains({user, stock, cond});
    };
    PassMemo memo;
    std::vector<Holding> holding;
    for (const auto& [user, list] : accounts) {
        for (const auto& settings : *list) {
            const Security* security = market_.find(settings.goodsId);
            if (!security || !security->isStock()) continue;
            for (auto& fired : firedConditions(settings, *security, quotes_, now, memo))
                if (!hasFired(user, security->id, fired.cond)) holding.push_back({user, security, std::move(fired)});
        }
    }
    return holding;
}

int AlertCenter::fire(std::vector<Holding> holding, const MarketMoment& now) {
    if (holding.empty()) return 0;

    std::unique_lock lock(firedMutex_);
    if (firedDay_ != now.date) {
        // What fired earlier on this market day (also before a restart) fires no more.
        firedToday_.clear();
        auto rows = store_.with([&](StateStore::Connection& db) {
            return db.query("SELECT user_id, stock, cond FROM alarm_item WHERE market_day = ?", {int64_t{now.date}});
        });
        for (const auto& row : rows)
            firedToday_.emplace(storeInteger(row[0]), static_cast<uint32_t>(storeInteger(row[1])), static_cast<int>(storeInteger(row[2])));
        firedDay_ = now.date;
    }
    std::vector<Holding> fresh;
    for (auto& each : holding)
        if (firedToday_.emplace(each.user, each.security->id, each.condition.cond).second) fresh.push_back(std::move(each));
    if (fresh.empty()) return 0;
    std::vector<std::pair<int64_t, json>> pushes;
    store_.transaction([&](StateStore::Connection& db) {
        for (const auto& each : fresh) {
            int changed = db.run(
                "INSERT OR IGNORE INTO alarm_item (user_id, stock, stock_name, market_day, date, time, cond, name, param)"
                " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                {each.user, int64_t{each.security->id}, each.security->name, int64_t{now.date}, int64_t{now.sysDate},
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
                return storeInteger(*db.scalar("SELECT COUNT(*) FROM alarm_item WHERE user_id = ? AND market_day = ?",
                                               {userId, int64_t{now.date}}));
            });
        }
        pushAlert(user, item, static_cast<int>(badges[user]));
    }
    return static_cast<int>(pushes.size());
}

void AlertCenter::pushAlert(int64_t userId, const json& item, int badge) {
    uint32_t id = item["stock"].get<uint32_t>();
    char code[16];
    std::snprintf(code, sizeof code, "%06u", id % kShenzhenOffset);
    std::string condition = item["name"].get<std::string>();
    if (item["cond"] == 32) {
        char price[32];
        std::snprintf(price, sizeof price, " %.2f", item["param"].get<double>());
        condition += price;
    } else if (item["cond"].get<int>() < 32) {
        char percent[32];
        std::snprintf(percent, sizeof percent, " %.2f%%", item["param"].get<double>() * 100);
        condition += percent;
    }
    json payload{{"aps", {{"alert", item["stock_name"].get<std::string>() + "(" + code + ") " + condition},
                          {"badge", badge},
                          {"sound", "default"}}},
                 {"type", "alarm"},
                 {"stock", id}};
    push_.send({std::to_string(userId), {"ALARM_ON"}}, jsonText(payload));
}

void AlertCenter::startMinuteClock() {
    std::lock_guard lock(minuteMutex_);
    if (minuteThread_.joinable()) return;
    minuteStopping_ = false;
    minuteThread_ = std::thread([this] {
        std::pair<uint32_t, int> last{0, 0};
        std::unique_lock lock(minuteMutex_);
        while (!minuteStopping_) {
            MarketMoment now = clock_.moment();
            std::pair<uint32_t, int> minute{now.date, now.points};
            if (minute != last) {
                last = minute;
                lock.unlock();
                try {
                    evaluateInBackground();
                } catch (const std::exception&) {
                    // The store could not be read or written: the next minute tries again.
                }
                lock.lock();
            }
            minuteWake_.wait_for(lock, std::chrono::seconds(1), [this] { return minuteStopping_; });
        }
    });
}

void AlertCenter::evaluateInBackground() {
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

void AlertCenter::enterBackgroundPriority() {
    // The idle class: the thread runs only on processor time nothing else wants, and a service
    // thread that wakes takes its processor at once. Where the class is refused, the lowest nice
    // value for this thread alone (Linux threads have their own).
    sched_param parameters{};
    if (sched_setscheduler(0, SCHED_IDLE, &parameters) != 0) setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
}

void AlertCenter::stopMinuteClock() {
    std::thread thread;
    {
        std::lock_guard lock(minuteMutex_);
        minuteStopping_ = true;
        thread = std::move(minuteThread_);
    }
    minuteWake_.notify_all();
    if (thread.joinable()) thread.join();
}

json AlertCenter::todaysAlerts(const json& parameters) {
    auto user = userOf(parameters);
    if (!user) return json{{"result", 0}, {"data", json::array()}};
    int64_t size = std::clamp<int64_t>(integerParameter(parameters, "size", 10), 1, 100);
    auto rows = store_.with([&](StateStore::Connection& db) {
        return db.query(
            "SELECT id, stock, stock_name, date, time, cond, name, param FROM alarm_item WHERE user_id = ? AND market_day = ?"
            " ORDER BY id DESC LIMIT ?",
            {*user, int64_t{clock_.moment().date}, size});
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

json AlertCenter::hints(const json& parameters) {
    (void)parameters;
    const MarketMoment now = clock_.moment();
    auto today = toShanghai(clock_.now()).day;
    struct Fixed {
        int seconds;
        const char* group;
        const char* trade;
        int from;
        int to;
    };
    static const Fixed kFixed[] = {
        {10 * 3600, "稳健成长", "买入", 0, 2550},
        {10 * 3600 + 35 * 60 + 20, "价值精选", "卖出", 3000, 1200},
        {13 * 3600 + 45 * 60 + 9, "趋势先锋", "买入", 500, 1500},
    };
    std::vector<const Security*> stocks;
    for (const auto& security : market_.securities()) {
        if (security.isStock()) stocks.push_back(&security);
        if (stocks.size() == std::size(kFixed)) break;
    }
    json data = json::array();
    int secondsNow = toShanghai(clock_.now()).secondsOfDay;
    for (size_t i = std::size(kFixed); i-- > 0;) {  // newest first
        const Fixed& hint = kFixed[i];
        if (hint.seconds > secondsNow || i >= stocks.size()) continue;
        auto at = std::chrono::duration_cast<std::chrono::seconds>(fromShanghai(today, hint.seconds).time_since_epoch()).count();
        data.push_back({{"id", int64_t{now.sysDate} * 10 + int64_t(i) + 1}, {"date_time", at}, {"group_name", hint.group},
                        {"bs_type", hint.trade}, {"stock_id", stocks[i]->id}, {"stock_name", stocks[i]->name},
                        {"pos_src", hint.from}, {"pos_dst", hint.to}});
    }
    return json{{"result", 0}, {"data", data}};
}

json AlertCenter::systemMessages(const json& parameters, const std::string& articleBase) {
    bool member = false;
    if (auto type = parameters.find("type"); type != parameters.end()) member = type->is_boolean() ? type->get<bool>() : integerParameter(parameters, "type", 0) != 0;
    int64_t from = std::max<int64_t>(0, integerParameter(parameters, "from", 0));
    size_t size = static_cast<size_t>(std::clamp<int64_t>(integerParameter(parameters, "size", 25), 0, kMaxMessagesPerReply));
    auto messages = messagesUpTo(toShanghai(clock_.now()).day, member);
    std::vector<SystemMessage> chosen;
    if (from == 0) {
        // A first request gets the newest.
        for (auto it = messages.rbegin(); it != messages.rend() && chosen.size() < size; ++it) chosen.push_back(*it);
    } else {
        // Later requests get the oldest after what the client holds, so a client that is far behind
        // catches up page by page instead of skipping what lies between.
        for (const auto& message : messages) {
            if (message.id >= from && chosen.size() < size) chosen.push_back(message);
        }
        std::reverse(chosen.begin(), chosen.end());
    }
    json list = json::array();
    for (const auto& message : chosen) {
        list.push_back(json::array({message.id, messageTitle(message), dateText(message.day) + " 09:00:00.000", "",
                                    messageSummary(message), articleBase + "/messages/" + std::to_string(message.id) + ".html"}));
    }
    return list;
}

std::optional<std::string> AlertCenter::messageArticle(int64_t id) const {
    if (id <= 0) return std::nullopt;
    bool member = id % 2 == 0;
    Days day = firstMessageDay() + std::chrono::days((id - (member ? 2 : 1)) / 2);
    if (day > toShanghai(clock_.now()).day) return std::nullopt;
    SystemMessage message{id, day, member};
    return "<html><head><meta charset=\"utf-8\"><title>" + messageTitle(message) + "</title></head><body><h1>" +
           messageTitle(message) + "</h1><p>" + messageSummary(message) + "</p></body></html>";
}

json AlertCenter::badges(const json& parameters) {
    auto user = userOf(parameters);
    auto today = toShanghai(clock_.now()).day;
    auto messages = messagesUpTo(today, user.has_value());
    int64_t alarm = 0;
    if (user) {
        auto newest = store_.with([&](StateStore::Connection& db) {
            return db.scalar("SELECT MAX(id) FROM alarm_item WHERE user_id = ?", {*user});
        });
        alarm = newest ? storeInteger(*newest) : 0;
    }
    auto hintList = hints(parameters)["data"];
    int64_t zuhe = hintList.empty() ? 0 : hintList[0]["id"].get<int64_t>();
    return json{{"result", 0}, {"rep", {{"msg", messages.empty() ? 0 : messages.back().id}, {"alarm", alarm}, {"zuhe", zuhe}}}};
}

void registerAlertServices(ServiceDispatch& dispatch, AlertCenter& alerts, std::function<std::string()> articleBase) {
    auto plain = [&alerts](json (AlertCenter::*body)(const json&)) {
        return jsonService([&alerts, body](const json& parameters, std::string&) { return (alerts.*body)(parameters); });
    };
    dispatch.add(4800, plain(&AlertCenter::readEntry));
    dispatch.add(4700, plain(&AlertCenter::writeEntry));
    dispatch.add(7200, plain(&AlertCenter::todaysAlerts));
    dispatch.add(7300, plain(&AlertCenter::badges));
    dispatch.add(7400, plain(&AlertCenter::hints));
    dispatch.add(7001, jsonService([&alerts, articleBase](const json& parameters, std::string&) {
                     return alerts.systemMessages(parameters, articleBase());
                 }));
    // The articles of the system messages: "/messages/<id>.html".
    dispatch.addPages("/messages/", 7002, [&alerts](const std::string& path) {
        PageAnswer answer;
        std::string name = path.substr(std::string("/messages/").size());
        int64_t id = name.ends_with(".html") ? std::strtoll(name.c_str(), nullptr, 10) : 0;
        auto page = alerts.messageArticle(id);
        if (!page) {
            answer.status = 404;
            return answer;
        }
        answer.contentType = "text/html; charset=utf-8";
        answer.body = *page;
        return answer;
    });
}

}  // namespace zt::server
