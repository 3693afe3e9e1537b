#include "OptionalStockManagerViewModel.h"

#include "OptionalStockReplies.h"

#include "account/UserAccountManager.h"
#include "foundation/NotificationCenter.h"
#include "services/GoodsTableDBHelper.h"
#include "ui/StandardUserDefaultsManager.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <limits>

namespace zt {

namespace {

constexpr std::int32_t kLoadService = 4600;
constexpr std::int32_t kTypeService = 4000;
constexpr std::int32_t kAddService = 4200;
constexpr std::int32_t kDeleteService = 4300;
constexpr std::int32_t kChiCangService = 4400;
constexpr std::int32_t kReorderService = 4500;

std::string serverTypeName(const std::string& name) { return name == kAllOptionalStocksTypeName ? kServerAllTypeName : name; }

std::string idText(std::uint32_t goodsId) { return std::to_string(static_cast<std::int32_t>(goodsId)); }

bool holdsGoodsId(const GoodsModelList& list, std::uint32_t goodsId) {
    return std::any_of(list.begin(), list.end(), [&](const GoodsModelPtr& r) { return r && r->goodsId() == goodsId; });
}

// Removes the first record of `list` with the goods id of each of `stocks`.
void removeFirstOfEach(GoodsModelList& list, const GoodsModelList& stocks) {
    for (const auto& stock : stocks) {
        auto found = std::find_if(list.begin(), list.end(), [&](const GoodsModelPtr& r) { return r->goodsId() == stock->goodsId(); });
        if (found != list.end()) list.erase(found);
    }
}

std::vector<std::uint32_t> goodsIds(const GoodsModelList& stocks) {
    std::vector<std::uint32_t> ids;
    for (const auto& stock : stocks) ids.push_back(stock->goodsId());
    return ids;
}

// Copies of the records: the caller's may still change after the request is made.
GoodsModelList copies(const GoodsModelList& stocks) {
    GoodsModelList result;
    for (const auto& stock : stocks) result.push_back(std::make_shared<GoodsModel>(*stock));
    return result;
}

// The entries a change writes: a stock's membership (of any category: removing it from 所有自选
// takes it out of every category), its holding, a category's order, a category itself.
std::string membershipEntry(std::uint32_t goodsId) { return "stock:" + idText(goodsId); }
std::string holdingEntry(std::uint32_t goodsId) { return "holding:" + idText(goodsId); }
std::string orderEntry(const std::string& name) { return "order:" + name; }
std::string categoryEntry(const std::string& name) { return "category:" + name; }

std::string addedText(const std::string& name) {
    return name == kAllOptionalStocksTypeName ? "添加自选成功" : "已添加到\"" + name + "\"分类中";
}
std::string deletedText(const std::string& name) {
    return name == kAllOptionalStocksTypeName ? "已从自选中删除" : "已从\"" + name + "\"分类中删除";
}

// Reads the guest's stored ids, skipping anything that is not a goods id.
std::vector<std::uint32_t> storedGoodsIds(const Value& stored) {
    std::vector<std::uint32_t> ids;
    if (!stored.is_array()) return ids;
    for (const auto& item : stored) {
        if (!item.is_number_integer()) continue;
        const auto id = item.get<long long>();
        if (id <= 0 || id > std::numeric_limits<std::uint32_t>::max()) continue;
        ids.push_back(static_cast<std::uint32_t>(id));
    }
    return ids;
}

GoodsModelPtr namedRecord(std::uint32_t goodsId, const char* name) {
    auto record = std::make_shared<GoodsModel>();
    record->setGoodsId(goodsId);
    record->setGoodsName(std::string(name));
    return record;
}

}  // namespace

void OptionalStockManagerViewModel::start() {
    std::weak_ptr<OptionalStockManagerViewModel> weakSelf = weak_from_this();
    accountObservation_ = observeValues(UserAccountManager::sharedUserAccountManager().accountProperty())
                              .subscribe([weakSelf](const UserModelPtr&) {
                                  runOnMain([weakSelf] {
                                      if (auto self = weakSelf.lock()) self->accountChanged();
                                  });
                              });
}

OptionalStockManagerViewModel::~OptionalStockManagerViewModel() {
    if (accountObservation_) accountObservation_->dispose();
}

bool OptionalStockManagerViewModel::isMember() const { return UserAccountManager::sharedUserAccountManager().didLogin(); }

void OptionalStockManagerViewModel::accountChanged() {
    ++accountGeneration_;
    // What the account that left still had waiting is refused now, and the new account's load
    // does not wait for its request still out (whose answer the generation keeps away).
    requests_.dropAll();
    // The account's changes can be tried again by nobody.
    changes_.endAll();
    pendingHoldings_.clear();
    localOptionalStocks_.clear();
    optionalStockTypes_.clear();
    listsKnown_.set(false);
    loadOptionalStocks();
}

void OptionalStockManagerViewModel::loadOptionalStocks() {
    loadFailed_ = false;
    if (!isMember()) {
        getLocalOptionalStocks();
        listsKnown_.set(true);
        return;
    }
    std::weak_ptr<OptionalStockManagerViewModel> weakSelf = weak_from_this();
    const auto generation = accountGeneration_;
    const auto ticket = ++loadRequests_;
    requests_
        .enqueue<Unit>([weakSelf, generation, ticket]() -> Signal<Unit> {
            auto self = weakSelf.lock();
            // Asked for an account that has gone, or a later load is waiting behind this one.
            if (!self || generation != self->accountGeneration_ || ticket != self->loadRequests_) return Signal<Unit>::empty();
            const auto mark = self->changes_.mark();
            return self->sendJsonHttpRequest(kLoadService, Value::object(), std::string())
                .deliverOnMain()
                .map([weakSelf, generation, mark](const MessageCommon& reply) {
                    auto self = weakSelf.lock();
                    if (!self || generation != self->accountGeneration_) return Unit{};
                    self->optionalStockTypes_.clear();
                    auto types = readOptionalStockTypes(reply.msgData());
                    if (!types) {
                        self->loadFailed_ = true;
                        self->listsKnown_.set(false);
                        return Unit{};
                    }
                    // The book as the server holds it: the outcome of every change tried before.
                    self->changes_.readAt(mark);
                    const bool empty = types->empty();
                    if (!empty) self->optionalStockTypes_ = std::move(*types);
                    self->listsKnown_.set(true);
                    if (!empty) NotificationCenter::defaultCenter().post(kOptionalViewReFreshNotification, self.get());
                    return Unit{};
                });
        })
        .subscribe([](const Unit&) {},
                   [weakSelf, generation](const Error&) {
                       auto self = weakSelf.lock();
                       if (self && generation == self->accountGeneration_) self->loadFailed_ = true;
                   });
}

void OptionalStockManagerViewModel::reloadIfLoadFailed() {
    if (loadFailed_ && isMember()) loadOptionalStocks();
}

void OptionalStockManagerViewModel::getLocalOptionalStocks() {
    auto stored = StandardUserDefaultsManager::sharedStandardUserDefaultsManager().getLocalOptionalStocks();
    localOptionalStocks_.clear();
    // A stored empty list is what the guest left after deleting everything: it stays empty.
    if (stored && stored->is_array() && stored->empty()) return;
    const auto ids = storedGoodsIds(stored.value_or(Value()));
    if (!ids.empty())
        if (auto records = GoodsTableDBHelper::sharedGoodsTableDBHelper().getGoodsBeansWithGoodsIds(ids))
            localOptionalStocks_ = std::move(*records);
    if (localOptionalStocks_.empty()) {
        localOptionalStocks_.push_back(namedRecord(1, "上证指数"));
        localOptionalStocks_.push_back(namedRecord(1399001, "深证成指"));
    }
}

void OptionalStockManagerViewModel::saveLocalOptionlStocks() const {
    ValueArray ids;
    for (const auto& record : localOptionalStocks_) ids.push_back(record->goodsId());
    StandardUserDefaultsManager::sharedStandardUserDefaultsManager().setUserData(Value(ids), "localOptionalStocks");
}

std::vector<std::string> OptionalStockManagerViewModel::getAllOptionalStockTypes() const {
    std::vector<std::string> names{kAllOptionalStocksTypeName};
    if (!isMember()) return names;
    names.emplace_back(kChiCangTypeName);
    for (const auto& [name, list] : optionalStockTypes_.entries())
        if (name != kAllOptionalStocksTypeName && name != kChiCangTypeName) names.push_back(name);
    return names;
}

std::optional<GoodsModelList> OptionalStockManagerViewModel::getOptionalStocksByTypeName(const std::string& name) const {
    if (!isMember()) return localOptionalStocks_;
    if (const auto* list = optionalStockTypes_.find(name)) return *list;
    return std::nullopt;
}

GoodsModelList OptionalStockManagerViewModel::getChiCangStocksAsEdited() const {
    GoodsModelList list;
    if (const auto* held = optionalStockTypes_.find(kChiCangTypeName)) list = copies(*held);
    for (const auto& [ticket, holdings] : pendingHoldings_)
        for (const auto& holding : holdings)
            for (const auto& record : list)
                if (record->goodsId() == holding->goodsId()) {
                    record->setVol(holding->vol());
                    record->setChiCangCostPrice(holding->chiCangCostPrice());
                }
    return list;
}

GoodsModelList OptionalStockManagerViewModel::removeRepeatedFromArray(const GoodsModelList& stocks, const GoodsModelList& target) {
    GoodsModelList result;
    for (const auto& stock : stocks)
        if (stock && !holdsGoodsId(target, stock->goodsId()) && !holdsGoodsId(result, stock->goodsId())) result.push_back(stock);
    return result;
}

std::string OptionalStockManagerViewModel::holdingText(std::int64_t vol, float cost) {
    // The cost as the shortest decimal that reads back as the same float (12.5, 1234.56), so that
    // widening it to double adds no digits that were never typed.
    char shortest[32];
    auto [end, ec] = std::to_chars(shortest, shortest + sizeof shortest, cost);
    *end = '\0';
    char text[96];
    std::snprintf(text, sizeof text, "%lld#%f", static_cast<long long>(vol), std::strtod(shortest, nullptr));
    return text;
}

Signal<std::string> OptionalStockManagerViewModel::onSubscription(bool membersOnly, std::function<Signal<std::string>(OptionalStockManagerViewModel&)> work) {
    std::weak_ptr<OptionalStockManagerViewModel> weakSelf = weak_from_this();
    return Signal<std::string>::create([weakSelf, membersOnly, work = std::move(work)](const SubscriberPtr<std::string>& s) -> DisposablePtr {
        auto self = weakSelf.lock();
        if (!self) return Signal<std::string>::empty().subscribeWith(s);
        // Category, holdings and order changes are a member's; a guest hears how to get them.
        if (membersOnly && !self->isMember()) return Signal<std::string>::just(kLoginHintText).subscribeWith(s);
        return work(*self).subscribeWith(s);
    });
}

Signal<std::string> OptionalStockManagerViewModel::addOptionalStocks(const GoodsModelList& stocks, const std::string& name) {
    return onSubscription(false, [stocks, name](OptionalStockManagerViewModel& self) {
        if (self.isMember())
            return self.inTurn(errorWithCode(kOptionalStockErrorCode, "添加自选失败"), [stocks, name](OptionalStockManagerViewModel& self) {
                // Against the category as it is now, after every change asked for before this one.
                auto fresh = removeRepeatedFromArray(stocks, self.getOptionalStocksByTypeName(name).value_or(GoodsModelList{}));
                if (fresh.empty()) return Signal<std::string>::just(addedText(name));
                return self.requestAddOptionalStocks(fresh, name);
            });
        auto fresh = removeRepeatedFromArray(stocks, self.localOptionalStocks_);
        if (!fresh.empty()) {
            self.localOptionalStocks_.insert(self.localOptionalStocks_.end(), fresh.begin(), fresh.end());
            self.saveLocalOptionlStocks();
        }
        return Signal<std::string>::just(addedText(name));
    });
}

Signal<std::string> OptionalStockManagerViewModel::deleteOptionalStocks(const GoodsModelList& stocks, const std::string& name) {
    return onSubscription(false, [stocks, name](OptionalStockManagerViewModel& self) {
        if (self.isMember())
            return self.inTurn(errorWithCode(kOptionalStockErrorCode, "删除自选失败"), [stocks, name](OptionalStockManagerViewModel& self) {
                return self.requestDeleteOptionalStocks(stocks, name);
            });
        removeFirstOfEach(self.localOptionalStocks_, stocks);
        self.saveLocalOptionlStocks();
        return Signal<std::string>::just(deletedText(name));
    });
}

Signal<std::string> OptionalStockManagerViewModel::inTurn(Error refusal, std::function<Signal<std::string>(OptionalStockManagerViewModel&)> work) {
    std::weak_ptr<OptionalStockManagerViewModel> weakSelf = weak_from_this();
    const auto generation = accountGeneration_;
    return requests_.enqueue<std::string>(
        [weakSelf, generation, refusal, work]() {
            auto self = weakSelf.lock();
            // The account changed while this waited: its lists are gone, and nothing was sent for it.
            if (!self || generation != self->accountGeneration_) return Signal<std::string>::error(refusal);
            return work(*self);
        },
        refusal);
}

Signal<std::string> OptionalStockManagerViewModel::requestChange(std::int32_t service, const Value& parameters,
                                                                 std::vector<std::string> entries, Error refusal, std::string answer,
                                                                 std::function<bool(OptionalStockTypeMap&)> apply) {
    std::weak_ptr<OptionalStockManagerViewModel> weakSelf = weak_from_this();
    const auto generation = accountGeneration_;
    Change change{service, parameters.dump(), {}, std::move(entries)};
    for (const char* key : {"cls", "recls"})
        if (auto name = parameters.find(key); name != parameters.end() && name->is_string() && !name->get<std::string>().empty())
            change.categories.push_back(name->get<std::string>());
    // Accepted, it tells the outcome of the changes of its categories tried before it.
    const auto mark = changes_.mark();
    auto answeredHere = std::make_shared<bool>(false);
    return sendJsonHttpRequest(service, parameters, std::string(), changes_.actFor(change))
        .deliverOnMain()
        .flattenMap([weakSelf, generation, refusal, answer, apply, change, mark, answeredHere](const MessageCommon& reply) {
            // Only a result object with result 0 is an acceptance; anything else is a refusal.
            auto result = readOptionalStockOperationResult(reply.msgData());
            auto self = weakSelf.lock();
            // Accepted or refused for an account that is no longer the current one: its lists are gone.
            const bool current = self && generation == self->accountGeneration_;
            if (current && result) {
                *answeredHere = true;
                if (result->result != 0) self->changes_.refused(change);
                else self->changes_.done(change);
                // Its categories changed after the changes of them tried before: a try of one now
                // would be answered as of an older book, so the same again is a change of its own.
                if (result->result == 0)
                    self->changes_.readAt(mark, [&change](const Change& earlier) {
                        return std::any_of(earlier.categories.begin(), earlier.categories.end(), [&](const std::string& name) {
                            return std::find(change.categories.begin(), change.categories.end(), name) != change.categories.end();
                        });
                    });
            }
            if (!result || result->result != 0) {
                // Refused: the book the change was made against is not the server's (the member's
                // other phone changed it): the store learns what the server holds.
                if (current && result) self->loadOptionalStocks();
                return Signal<std::string>::error(refusal);
            }
            // The server changed what this map does not hold, or the map has been out of step since
            // a lost answer: the store learns what the server holds.
            if (current && (!apply(self->optionalStockTypes_) || self->loadFailed_)) self->loadOptionalStocks();
            return Signal<std::string>::just(answer);
        })
        .doEnded([weakSelf, generation, answeredHere, change] {
            // No answer, or one that cannot be read: the change may have been made, and whether the
            // server changed the book is known only from the book itself, which the store loads
            // (shown once it lands).
            auto self = weakSelf.lock();
            if (*answeredHere || !self || generation != self->accountGeneration_) return;
            self->changes_.lost(change);
            self->loadOptionalStocks();
        });
}

Signal<std::string> OptionalStockManagerViewModel::requestAddOptionalStocks(const GoodsModelList& stocks, const std::string& name) {
    ValueArray ids;
    const bool chiCang = name == kChiCangTypeName;
    for (const auto& stock : stocks) {
        ValueArray entry{idText(stock->goodsId())};
        if (chiCang) entry.push_back(holdingText(stock->vol(), stock->chiCangCostPrice()));
        ids.push_back(entry);
    }
    std::vector<std::string> entries;
    for (const auto& stock : stocks) {
        entries.push_back(membershipEntry(stock->goodsId()));
        if (chiCang) entries.push_back(holdingEntry(stock->goodsId()));
    }
    Value parameters{{"cls", serverTypeName(name)}, {"ids", ids}};
    return requestChange(kAddService, parameters, std::move(entries), errorWithCode(kOptionalStockErrorCode, "添加自选失败"), addedText(name),
                         [sent = copies(stocks), name](OptionalStockTypeMap& types) { return types.add(name, sent); });
}

Signal<std::string> OptionalStockManagerViewModel::requestDeleteOptionalStocks(const GoodsModelList& stocks, const std::string& name) {
    std::string ids;
    std::vector<std::string> entries;
    for (const auto& stock : stocks) {
        ids += idText(stock->goodsId()) + ";";
        // Taken out of 持仓 (or of every category), its holding goes with it.
        entries.push_back(membershipEntry(stock->goodsId()));
        entries.push_back(holdingEntry(stock->goodsId()));
    }
    Value parameters{{"cls", serverTypeName(name)}, {"ids", ids}};
    return requestChange(kDeleteService, parameters, std::move(entries), errorWithCode(kOptionalStockErrorCode, "删除自选失败"), deletedText(name),
                         [sent = goodsIds(stocks), name](OptionalStockTypeMap& types) { return types.remove(name, sent); });
}

std::optional<std::string> OptionalStockManagerViewModel::validateOptionalStockTypeOparation(const std::string& name, int operation,
                                                                                               const std::string& newName) const {
    if (name.empty()) return "分类名不能为空";
    if (operation == kTypeOperationDelete) return std::nullopt;
    if (operation == kTypeOperationRename && newName.empty()) return "分类名不能为空";
    const std::string& created = operation == kTypeOperationRename ? newName : name;
    // The fixed names (and the server's name of 所有自选) are taken even before the map holds them.
    if (optionalStockTypes_.contains(created) || created == kAllOptionalStocksTypeName || created == kChiCangTypeName ||
        created == kServerAllTypeName)
        return "分类已经存在";
    return std::nullopt;
}

Signal<std::string> OptionalStockManagerViewModel::requestOperationForOptionalStockType(const std::string& name, int operation,
                                                                                          const std::optional<std::string>& newName) {
    const Error refusal = errorWithCode(kOptionalStockTypeErrorCode, "分类修改失败");
    return onSubscription(true, [name, operation, newName = newName.value_or(""), refusal](OptionalStockManagerViewModel& self) {
        return self.inTurn(refusal, [name, operation, newName, refusal](OptionalStockManagerViewModel& self) {
            // Against the names as they are now, after every change asked for before this one.
            if (auto refused = self.validateOptionalStockTypeOparation(name, operation, newName))
                return Signal<std::string>::error(errorWithCode(kOptionalStockTypeErrorCode, *refused));
            Value parameters{{"op", operation}, {"cls", name}, {"recls", newName}};
            std::vector<std::string> entries{categoryEntry(name)};
            if (!newName.empty()) entries.push_back(categoryEntry(newName));
            return self.requestChange(kTypeService, parameters, std::move(entries), refusal,
                                      operation == kTypeOperationAdd      ? "分类添加成功"
                                      : operation == kTypeOperationDelete ? "分类删除成功"
                                                                          : "分类修改成功",
                                      [name, operation, newName](OptionalStockTypeMap& types) {
                                          if (operation == kTypeOperationAdd) return types.addCategory(name);
                                          if (operation == kTypeOperationDelete) return types.removeCategory(name);
                                          return types.renameCategory(name, newName);
                                      });
        });
    });
}

Signal<std::string> OptionalStockManagerViewModel::alterChiCangStocks(const GoodsModelList& stocks) {
    return onSubscription(true, [stocks](OptionalStockManagerViewModel& self) {
        // The values as asked for, not the caller's records, which may still change; a holdings
        // editor opened before the answer shows them (getChiCangStocksAsEdited).
        const auto sent = copies(stocks);
        const auto ticket = ++self.holdingTickets_;
        self.pendingHoldings_.emplace_back(ticket, sent);
        return self.inTurn(errorWithCode(kOptionalStockTypeErrorCode, "修改失败"), [sent, ticket](OptionalStockManagerViewModel& self) {
            ValueArray ids;
            std::vector<std::string> entries;
            for (const auto& stock : sent) {
                ids.push_back(ValueArray{idText(stock->goodsId()), holdingText(stock->vol(), stock->chiCangCostPrice())});
                entries.push_back(holdingEntry(stock->goodsId()));
            }
            Value parameters{{"cls", kChiCangTypeName}, {"ids", ids}};
            auto change = self.requestChange(kChiCangService, parameters, std::move(entries), errorWithCode(kOptionalStockTypeErrorCode, "修改失败"), "修改成功",
                                             [sent](OptionalStockTypeMap& types) { return types.alterHoldings(sent); });
            // Answered either way: from now on the map holds what the server holds.
            std::weak_ptr<OptionalStockManagerViewModel> weakSelf = self.weak_from_this();
            auto settled = [weakSelf, ticket] {
                if (auto self = weakSelf.lock())
                    std::erase_if(self->pendingHoldings_, [ticket](const auto& pending) { return pending.first == ticket; });
            };
            return change.doEnded(settled);
        });
    });
}

Signal<std::string> OptionalStockManagerViewModel::reorderOptionalStocks(const GoodsModelList& stocks, const std::string& name) {
    return onSubscription(true, [stocks, name](OptionalStockManagerViewModel& self) {
        return self.inTurn(errorWithCode(kOptionalStockErrorCode, "修改失败"), [stocks, name](OptionalStockManagerViewModel& self) {
            ValueArray sort;
            for (std::size_t i = 0; i < stocks.size(); ++i) sort.push_back(Value{{"id", idText(stocks[i]->goodsId())}, {"to", static_cast<int>(i)}});
            Value parameters{{"cls", serverTypeName(name)}, {"sort", sort}};
            return self.requestChange(kReorderService, parameters, {orderEntry(name)}, errorWithCode(kOptionalStockErrorCode, "修改失败"), "修改成功",
                                      [sent = goodsIds(stocks), name](OptionalStockTypeMap& types) { return types.moveToFront(name, sent); });
        });
    });
}

}  // namespace zt
