#include "WarnSettingManager.h"

#include "account/UserAccountManager.h"
#include "foundation/Json.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"

#include <cstdio>

namespace zt {

namespace {

constexpr const char* kWarnTimeKey = "WarnTimeKey";
constexpr const char* kAlarmsKey = "key_alarms_setting";
// Today's alerts come newest first: enough of them that every stock with settings (at most 20)
// has its latest among them, however many conditions of one fired.
constexpr int kTodaysAlertsForTimes = 100;

Error replyError(const Value& reply) {
    std::string message = reply.is_object() && reply.value("message", Value()).is_string() ? reply["message"].get<std::string>() : "";
    return Error(kWarnSettingErrorDomain, -1000, message);
}

// The reply's JSON object when it has a "result"; nothing otherwise.
std::optional<Value> resultReply(const std::string& text) {
    auto reply = parseJson(text);
    if (!reply || !reply->is_object() || !reply->contains("result")) return std::nullopt;
    return reply;
}

std::string currentToken() { return UserAccountManager::sharedUserAccountManager().account()->token(); }

// Runs `apply` on the main thread, then ends `subscriber` with it.
void onMain(const SubscriberPtr<Unit>& subscriber, std::function<std::optional<Error>()> apply) {
    DispatchQueue::main()->async([subscriber, apply = std::move(apply)] {
        if (auto error = apply()) {
            subscriber->sendError(*error);
        } else {
            subscriber->sendNext(Unit{});
            subscriber->sendCompleted();
        }
    });
}

}  // namespace

WarnSettingManager& WarnSettingManager::sharedManager() {
    static WarnSettingManager* manager = new WarnSettingManager();  // never released
    return *manager;
}

WarnSettingManager::WarnSettingManager() { loadWarnTime(); }

void WarnSettingManager::loadWarnTime() {
    warnTimeDic_.clear();
    auto stored = Preferences::standard().value(kWarnTimeKey);
    if (!stored || !stored->is_object()) return;
    for (const auto& [id, time] : stored->items())
        if (time.is_string()) warnTimeDic_[id] = time.get<std::string>();
}

Signal<Unit> WarnSettingManager::getWarnList() {
    return Signal<Unit>::create([this](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        // Changes made from here on are not in what this load brings: the writes that carry them
        // go out after it.
        const std::uint64_t changesAtRequest = changeCount_;
        const std::uint64_t generation = accountGeneration_;
        ++loadsPending_;
        auto load = requests_.enqueue<Unit>(
            [this, changesAtRequest, generation]() -> Signal<Unit> {
                return loadInTurn(changesAtRequest, generation).doEnded([this, generation] {
                    // A load of an account that has gone was counted in a count reset since.
                    if (generation == accountGeneration_ && --loadsPending_ == 0) localChanges_.clear();
                });
            },
            unknownReplyError());
        return load.subscribeWith(subscriber);
    });
}

Signal<Unit> WarnSettingManager::loadInTurn(std::uint64_t changesAtRequest, std::uint64_t generation) {
    if (generation != accountGeneration_) return Signal<Unit>::error(unknownReplyError());
    auto request = sendJsonHttpRequest(4800, Value{{"token", currentToken()}, {"key", kAlarmsKey}});
    return Signal<Unit>::create([this, request, changesAtRequest, generation](const SubscriberPtr<Unit>& loaded) -> DisposablePtr {
        return request.subscribe(
            [this, loaded, changesAtRequest, generation](const MessageCommon& reply) {
                // Parsed here, on the reply queue; applied on the main thread.
                auto parsed = resultReply(reply.msgData());
                std::optional<std::vector<WarningDetailModel>> models;
                if (parsed && integerValue((*parsed)["result"]) == 0) {
                    models.emplace();
                    auto value = parsed->find("value");
                    auto set = value != parsed->end() && value->is_string() ? parseJson(value->get<std::string>()) : std::nullopt;
                    if (set && set->is_object() && (*set)["data"].is_array())
                        for (const auto& item : (*set)["data"])
                            if (item.is_object()) models->push_back(WarningDetailModel::fromItem(item));
                }
                onMain(loaded, [this, parsed, models, changesAtRequest, generation]() -> std::optional<Error> {
                    if (!parsed) return unknownReplyError();
                    if (!models) return replyError(*parsed);
                    if (generation == accountGeneration_) applyLoaded(*models, changesAtRequest);
                    return std::nullopt;
                });
            },
            [loaded](const Error& error) {
                DispatchQueue::main()->async([loaded, error] { loaded->sendError(error); });
            });
    });
}

void WarnSettingManager::applyLoaded(const std::vector<WarningDetailModel>& models, std::uint64_t changesAtRequest) {
    dataDic_.clear();
    for (const auto& model : models) dataDic_[model.goodsId] = std::make_shared<WarningDetailModel>(model);
    for (const auto& change : localChanges_) {
        if (change.number <= changesAtRequest) continue;
        if (change.edit) applyEdit(*change.edit);
        else if (change.model) dataDic_[change.goodsId] = change.model;
        else dataDic_.erase(change.goodsId);
    }
    // Loads go out in order: the ones still to come were asked for after this one.
    std::erase_if(localChanges_, [changesAtRequest](const LocalChange& change) { return change.number <= changesAtRequest; });
}

std::uint64_t WarnSettingManager::recordChange(std::uint32_t goodsId, std::shared_ptr<WarningDetailModel> model,
                                               std::shared_ptr<PendingEdit> edit) {
    const std::uint64_t number = ++changeCount_;
    latestChange_[goodsId] = number;
    // With no load in flight there is nothing to make it again on.
    if (loadsPending_ > 0) localChanges_.push_back({number, goodsId, std::move(model), std::move(edit)});
    return number;
}

void WarnSettingManager::applyEdit(PendingEdit& pending) {
    auto found = dataDic_.find(pending.goodsId);
    const bool held = found != dataDic_.end();
    WarningDetailModel current;
    if (held) current = *found->second;
    else current.goodsId = pending.goodsId;
    auto edited = pending.edit(current);
    std::optional<WarnEditEffect> effect;
    if (!edited) {
        if (held) {
            dataDic_.erase(found);
            effect = WarnEditEffect::Removed;
        }
    } else if (!held || edited->identiferString() != current.identiferString()) {
        edited->goodsId = pending.goodsId;
        dataDic_[pending.goodsId] = std::make_shared<WarningDetailModel>(std::move(*edited));
        effect = WarnEditEffect::Saved;
    }
    if (!pending.carried) pending.effect = effect;
}

Signal<Unit> WarnSettingManager::addWarn(std::shared_ptr<WarningDetailModel> model) {
    if (!model) return Signal<Unit>::empty();
    const auto goodsId = model->goodsId;
    dataDic_[goodsId] = model;
    recordChange(goodsId, std::move(model));
    return commitData(3);
}

Signal<Unit> WarnSettingManager::delWarn(std::uint32_t goodsId) {
    if (!dataDic_.erase(goodsId)) return Signal<Unit>::empty();
    recordChange(goodsId, nullptr);
    return commitData(3);
}

Signal<WarnEditEffect> WarnSettingManager::editWarn(std::uint32_t goodsId, WarnEdit edit) {
    if (!edit) return Signal<WarnEditEffect>::empty();
    auto pending = std::make_shared<PendingEdit>();
    pending->goodsId = goodsId;
    pending->edit = std::move(edit);
    applyEdit(*pending);
    pending->number = recordChange(goodsId, nullptr, pending);
    const std::uint64_t generation = accountGeneration_;
    return Signal<WarnEditEffect>::create([this, pending, generation](const SubscriberPtr<WarnEditEffect>& subscriber) -> DisposablePtr {
        // Dropped by a logout: the edit went with the account's set, and nobody is told of it.
        auto write = requests_.enqueue<WarnEditEffect>([this, pending, generation]() -> Signal<WarnEditEffect> {
            if (generation != accountGeneration_ || !pending->effect) return Signal<WarnEditEffect>::empty();
            // Written even when superseded: a later edit lays only its own fields over the set, and
            // the next load must find this one's on the server. Only its outcome goes unreported.
            auto superseded = [this, pending] {
                const auto latest = latestChange_.find(pending->goodsId);
                return latest == latestChange_.end() || latest->second != pending->number;
            };
            const WarnEditEffect effect = *pending->effect;
            auto written = sendSet(3);
            return Signal<WarnEditEffect>::create([effect, written, superseded](const SubscriberPtr<WarnEditEffect>& told) -> DisposablePtr {
                return written.subscribe([](const Unit&) {},
                                         [told, effect, superseded](const Error& error) {
                                             if (superseded()) {
                                                 told->sendCompleted();
                                                 return;
                                             }
                                             told->sendNext(effect);
                                             told->sendError(error);
                                         },
                                         [told, effect, superseded] {
                                             if (!superseded()) told->sendNext(effect);
                                             told->sendCompleted();
                                         });
            });
        });
        return write.subscribeWith(subscriber);
    });
}

std::shared_ptr<WarningDetailModel> WarnSettingManager::warnModel(std::uint32_t goodsId) {
    auto found = dataDic_.find(goodsId);
    if (found == dataDic_.end()) return nullptr;
    auto time = warnTimeDic_.find(std::to_string(goodsId));
    if (time != warnTimeDic_.end()) found->second->warnTime = time->second;
    return found->second;
}

std::vector<std::shared_ptr<WarningDetailModel>> WarnSettingManager::warnModelArray() {
    std::vector<std::shared_ptr<WarningDetailModel>> models;
    for (const auto& [id, model] : dataDic_) models.push_back(warnModel(id));
    return models;
}

std::string WarnSettingManager::valueJsonString() {
    Value data = Value::array();
    for (const auto& model : warnModelArray()) data.push_back(model->toItem());
    // Written by the JSON writer, so whatever text the server put in an item goes back escaped.
    return toJsonString(Value{{"ver", 3}, {"data", data}}).value_or("{\"ver\":3,\"data\":[]}");
}

Value WarnSettingManager::warnSettingPramDic(int op) {
    return Value{{"token", currentToken()}, {"key", kAlarmsKey}, {"op", op}, {"value", valueJsonString()}};
}

Signal<Unit> WarnSettingManager::commitData(int op) {
    return Signal<Unit>::create([this, op](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        const std::uint64_t generation = accountGeneration_;
        auto write = requests_.enqueue<Unit>(
            [this, op, generation]() -> Signal<Unit> {
                // The set is another account's now: this one's change is gone with its set.
                if (generation != accountGeneration_) return Signal<Unit>::error(unknownReplyError());
                return sendSet(op);
            },
            unknownReplyError());
        return write.subscribeWith(subscriber);
    });
}

Signal<Unit> WarnSettingManager::sendSet(int op) {
    for (const auto& change : localChanges_)
        if (change.edit) change.edit->carried = true;
    // The set as it is now, with every change made so far.
    auto request = sendJsonHttpRequest(4700, warnSettingPramDic(op));
    return Signal<Unit>::create([request](const SubscriberPtr<Unit>& written) -> DisposablePtr {
        return request.subscribe(
            [written](const MessageCommon& reply) {
                auto parsed = resultReply(reply.msgData());
                onMain(written, [parsed]() -> std::optional<Error> {
                    if (!parsed) return unknownReplyError();
                    if (integerValue((*parsed)["result"]) != 0) return replyError(*parsed);
                    return std::nullopt;
                });
            },
            [written](const Error& error) {
                DispatchQueue::main()->async([written, error] { written->sendError(error); });
            });
    });
}

Signal<Unit> WarnSettingManager::settled() {
    // Nothing to do of its own: it ends when its turn comes, after everything asked for before it.
    return requests_.enqueue<Unit>([] { return Signal<Unit>::empty(); });
}

void WarnSettingManager::setTime(const std::string& time, std::uint32_t goodsId) {
    std::string key = std::to_string(goodsId);
    auto recorded = warnTimeDic_.find(key);
    if (recorded != warnTimeDic_.end() && integerValue(time) <= integerValue(recorded->second)) return;
    warnTimeDic_[key] = time;
    // One read-change-write of the stored map, so a concurrent writer of the key loses nothing.
    Preferences::standard().update(kWarnTimeKey, [&key, &time](std::optional<Value> stored) {
        Value map = stored && stored->is_object() ? *stored : Value::object();
        auto old = map.find(key);
        if (old == map.end() || !old->is_string() || integerValue(time) > integerValue(old->get<std::string>())) map[key] = time;
        return map;
    });
}

void WarnSettingManager::setTimes(const ValueArray& todaysAlerts) {
    for (const auto& row : todaysAlerts) {
        if (!row.is_object()) continue;
        char time[32];
        std::snprintf(time, sizeof time, "%08lld%06lld", static_cast<long long>(integerValue(row.value("date", Value()))),
                      static_cast<long long>(integerValue(row.value("time", Value()))));
        const auto stock = integerValue(row.value("stock", Value()));
        if (stock > 0 && stock <= 0xFFFFFFFFLL) setTime(time, static_cast<std::uint32_t>(stock));
    }
}

Signal<Unit> WarnSettingManager::learnTodaysWarnTimes() {
    return Signal<Unit>::create([this](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        const std::uint64_t generation = accountGeneration_;
        return sendJsonHttpRequest(7200, Value{{"size", kTodaysAlertsForTimes}})
            .subscribe(
                [this, subscriber, generation](const MessageCommon& reply) {
                    // Read here, on the reply queue; recorded on the main thread.
                    ValueArray rows;
                    auto parsed = parseJson(reply.msgData());
                    if (parsed && parsed->is_object() && (*parsed)["data"].is_array())
                        for (const auto& row : (*parsed)["data"]) rows.push_back(row);
                    onMain(subscriber, [this, generation, rows = std::move(rows)]() -> std::optional<Error> {
                        if (generation == accountGeneration_) setTimes(rows);
                        return std::nullopt;
                    });
                },
                [subscriber](const Error& error) {
                    DispatchQueue::main()->async([subscriber, error] { subscriber->sendError(error); });
                });
    });
}

void WarnSettingManager::resetWarnData() {
    dataDic_.clear();
    localChanges_.clear();
    latestChange_.clear();
    loadsPending_ = 0;
    ++accountGeneration_;
    // The account that left has nothing more to send or hear: the next account's load goes out at
    // once, not behind its requests.
    requests_.dropAll();
    warnTimeDic_.clear();
    Preferences::standard().removeValue(kWarnTimeKey);
}

}  // namespace zt
