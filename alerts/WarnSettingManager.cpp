#include "WarnSettingManager.h"

#include "account/UserAccountManager.h"
#include "foundation/Json.h"
#include "foundation/NumberValue.h"
#include "foundation/Preferences.h"

namespace zt {

namespace {

constexpr const char* kWarnTimeKey = "WarnTimeKey";
constexpr const char* kAlarmsKey = "key_alarms_setting";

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
    Value parameters{{"token", currentToken()}, {"key", kAlarmsKey}};
    auto request = sendJsonHttpRequest(4800, parameters);
    return Signal<Unit>::create([this, request](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        const std::uint64_t changesAtSend = localChanges_;
        return request.subscribe(
            [this, subscriber, changesAtSend](const MessageCommon& reply) {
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
                onMain(subscriber, [this, parsed, models, changesAtSend]() -> std::optional<Error> {
                    if (!parsed) return unknownReplyError();
                    if (!models) return replyError(*parsed);
                    if (localChanges_ != changesAtSend) return std::nullopt;  // the set changed since: it is newer
                    dataDic_.clear();
                    for (const auto& model : *models) dataDic_[model.goodsId] = std::make_shared<WarningDetailModel>(model);
                    return std::nullopt;
                });
            },
            [subscriber](const Error& error) {
                DispatchQueue::main()->async([subscriber, error] { subscriber->sendError(error); });
            });
    });
}

Signal<Unit> WarnSettingManager::addWarn(std::shared_ptr<WarningDetailModel> model) {
    if (!model) return Signal<Unit>::empty();
    dataDic_[model->goodsId] = std::move(model);
    ++localChanges_;
    return commitData(3);
}

Signal<Unit> WarnSettingManager::delWarn(std::uint32_t goodsId) {
    if (!dataDic_.erase(goodsId)) return Signal<Unit>::empty();
    ++localChanges_;
    return commitData(3);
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
    auto request = sendJsonHttpRequest(4700, warnSettingPramDic(op));
    return Signal<Unit>::create([request](const SubscriberPtr<Unit>& subscriber) -> DisposablePtr {
        return request.subscribe(
            [subscriber](const MessageCommon& reply) {
                auto parsed = resultReply(reply.msgData());
                onMain(subscriber, [parsed]() -> std::optional<Error> {
                    if (!parsed) return unknownReplyError();
                    if (integerValue((*parsed)["result"]) != 0) return replyError(*parsed);
                    return std::nullopt;
                });
            },
            [subscriber](const Error& error) {
                DispatchQueue::main()->async([subscriber, error] { subscriber->sendError(error); });
            });
    });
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

void WarnSettingManager::resetWarnData() {
    dataDic_.clear();
    ++localChanges_;
    warnTimeDic_.clear();
    Preferences::standard().removeValue(kWarnTimeKey);
}

}  // namespace zt
