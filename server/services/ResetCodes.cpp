#include "ResetCodes.h"

#include "store/Secrets.h"

#include <openssl/rand.h>

#include <algorithm>
#include <cstdio>

namespace zt::server {

namespace {

constexpr auto kDay = std::chrono::hours(24);

unsigned randomNumber() {
    unsigned value = 0;
    RAND_bytes(reinterpret_cast<unsigned char*>(&value), sizeof value);
    return value;
}

}  // namespace

ResetCodes::ResetCodes(std::function<void(const std::string&)> console, LimitClock now, std::string countKey, ResetCodeRecords records)
    : console_(std::move(console)),
      now_(std::move(now)),
      hashKey_(countKey.empty() ? randomSecret(16) : std::move(countKey)),
      numbers_(records.numbers),
      networks_(records.networks) {}

bool ResetCodes::roomFor(DayCount& count, TimePoint now, size_t limit) {
    if (count.count == 0 || now - count.since >= kDay) count = {now, 0};
    return count.count < limit;
}

bool ResetCodes::wellFormed(const std::string& formValue) {
    return formValue.size() == kFormValueSize &&
           std::all_of(formValue.begin(), formValue.end(), [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); });
}

ResetCodes::Check ResetCodes::miss(size_t& misses) {
    if (misses < static_cast<size_t>(kMissesPerCode)) ++misses;
    return misses >= static_cast<size_t>(kMissesPerCode) ? Check::Void : Check::Wrong;
}

void ResetCodes::forgetOld(TimePoint now) {
    // Every time a record holds is no later than its last request: a record not asked for in a day
    // holds nothing of the day.
    const auto stale = [now](const auto& record) { return now - record.lastAsked >= kDay; };
    numbers_.forgetWhile(stale);
    networks_.forgetWhile(stale);
}

void ResetCodes::forgetOld(Number& number, TimePoint now) {
    std::erase_if(number.pending, [&](const Pending& pending) { return now - pending.sentAt >= kDay; });
    std::erase_if(number.byNetwork, [&](const auto& sent) { return now - sent.second.since >= kDay; });
}

std::function<bool(const ResetCodes::Number&)> ResetCodes::holdsLiveCode(TimePoint now) {
    return [now](const Number& number) {
        return std::any_of(number.pending.begin(), number.pending.end(),
                           [&](const Pending& each) { return !each.code.empty() && !each.isVoid && now - each.sentAt < kDay; });
    };
}

bool ResetCodes::mayAsk(const Asker& asker, const std::string& mobile, TimePoint now) {
    NetworkAsks& network = networks_.use(asker.network);
    network.lastAsked = now;
    if (network.numbers.empty() || now - network.since >= kDay) network = {now, now, {}};
    const uint64_t number = keyedHash(hashKey_, mobile), address = keyedHash(hashKey_, asker.address);
    auto& asked = network.numbers;
    if (std::any_of(asked.begin(), asked.end(), [&](const auto& each) { return each.first == number; })) return true;
    const auto fromAddress = std::count_if(asked.begin(), asked.end(), [&](const auto& each) { return each.second == address; });
    if (asked.size() >= kNumbersPerNetwork || static_cast<size_t>(fromAddress) >= kNumbersPerAddress) return false;
    asked.emplace_back(number, address);
    return true;
}

ResetCodes::DayCount& ResetCodes::sentFor(Number& number, const std::string& network) {
    auto found = std::find_if(number.byNetwork.begin(), number.byNetwork.end(), [&](const auto& sent) { return sent.first == network; });
    if (found != number.byNetwork.end()) return found->second;
    return number.byNetwork.emplace_back(network, DayCount{}).second;
}

std::optional<std::string> ResetCodes::send(const std::string& mobile, const Asker& asker, bool hasAccount) {
    char code[kDigits + 2];
    std::snprintf(code, sizeof code, "%06u", randomNumber() % 1000000);
    const std::string formValue = randomSecret(kFormValueSize / 2);
    {
        std::lock_guard lock(mutex_);
        const auto now = now_();
        forgetOld(now);
        // The owner's device takes its own share first; past it, it asks as anyone does.
        Number* number = nullptr;
        if (hasAccount && asker.ownersDevice) {
            number = &numbers_.use(mobile, holdsLiveCode(now));
            forgetOld(*number, now);
            number->lastAsked = now;
            if (roomFor(number->ownersDevices, now, kSendsKeptForOwner)) ++number->ownersDevices.count;
            else number = nullptr;
        }
        if (!number) {
            // A network that asked for its numbers of the day touches no other number's count.
            if (!mayAsk(asker, mobile, now)) return std::nullopt;
            Number& asked = numbers_.use(mobile, holdsLiveCode(now));
            forgetOld(asked, now);
            asked.lastAsked = now;
            if (!roomFor(asked.withoutKey, now, kSendsWithoutKey)) return std::nullopt;
            DayCount& fromNetwork = sentFor(asked, asker.network);
            if (!roomFor(fromNetwork, now, kSendsPerNetwork)) return std::nullopt;
            ++asked.withoutKey.count;
            ++fromNetwork.count;
            number = &asked;
        }
        number->pending.push_back({formValue, hasAccount ? std::string(code) : std::string(), now});
        if (!hasAccount) return formValue;
    }
    // The stand-in for the text message: the server's console, never the page.
    if (console_) console_("reset code for " + mobile + ": " + code);
    return formValue;
}

std::string ResetCodes::latestCodeForm(const std::string& mobile) const {
    return keyedDigest(hashKey_, "latest code\n" + mobile).substr(0, kFormValueSize);
}

ResetCodes::Check ResetCodes::takeLatest(Number& number, const std::string& code) {
    if (number.pending.empty()) return Check::Void;
    Pending& latest = number.pending.back();
    if (latest.isVoid || latest.othersMisses >= static_cast<size_t>(kMissesPerCode)) return Check::Void;
    if (!latest.code.empty() && sameSecret(latest.code, code)) {
        number.pending.pop_back();
        return Check::Taken;
    }
    return miss(latest.othersMisses);
}

ResetCodes::Check ResetCodes::take(const std::string& mobile, const std::string& formValue, const std::string& code) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    forgetOld(now);
    const bool latest = sameSecret(formValue, latestCodeForm(mobile));
    if (Number* number = numbers_.find(mobile)) {
        forgetOld(*number, now);
        if (latest) return takeLatest(*number, code);
        auto& pending = number->pending;
        auto own = std::find_if(pending.begin(), pending.end(), [&](const Pending& each) { return sameSecret(each.form, formValue); });
        if (own != pending.end()) {
            if (own->isVoid) return Check::Void;
            if (!own->code.empty() && sameSecret(own->code, code)) {
                pending.erase(own);
                return Check::Taken;
            }
            const Check result = miss(own->misses);
            if (result == Check::Void) own->isVoid = true;
            return result;
        }
    }
    if (latest) return Check::Void;  // no code was sent today
    // A value that names no pending code: counted as a code's misses would be, and touching none.
    if (missesWithoutCode_.empty()) missesWithoutCode_.resize(kMissSlots);
    DayCount& misses = missesWithoutCode_[keyedHash(hashKey_, mobile + "\n" + formValue) % kMissSlots];
    if (now - misses.since >= kDay) misses = {now, 0};
    return miss(misses.count);
}

size_t ResetCodes::numbersKept() {
    std::lock_guard lock(mutex_);
    return numbers_.size();
}

size_t ResetCodes::networksKept() {
    std::lock_guard lock(mutex_);
    return networks_.size();
}

}  // namespace zt::server
