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
      most_(records) {}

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

ResetCodes::Number& ResetCodes::asked(const std::string& mobile, TimePoint now) {
    Number& number = numbers_.use(mobile);
    forgetOld(number, now);
    number.lastAsked = now;
    return number;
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
        // The owner's device takes its own share first, whatever records are kept; past it, it asks
        // as anyone does.
        Number* number = nullptr;
        if (hasAccount && asker.ownersDevice) {
            Number& owners = asked(mobile, now);
            if (roomFor(owners.ownersDevices, now, kSendsKeptForOwner)) {
                ++owners.ownersDevices.count;
                number = &owners;
            }
        }
        if (!number) {
            // A request that would need a record past those kept could not be counted: refused.
            if ((!numbers_.peek(mobile) && numbers_.size() >= most_.numbers) ||
                (!networks_.peek(asker.network) && networks_.size() >= most_.networks))
                return std::nullopt;
            // A network that asked for its numbers of the day touches no other number's count.
            if (!mayAsk(asker, mobile, now)) return std::nullopt;
            Number& anyones = asked(mobile, now);
            if (!roomFor(anyones.withoutKey, now, kSendsWithoutKey)) return std::nullopt;
            DayCount& fromNetwork = sentFor(anyones, asker.network);
            if (!roomFor(fromNetwork, now, kSendsPerNetwork)) return std::nullopt;
            ++anyones.withoutKey.count;
            ++fromNetwork.count;
            number = &anyones;
        }
        number->pending.push_back({formValue, hasAccount ? std::string(code) : std::string(), now});
        number->lastSent = now;
        if (!hasAccount) return formValue;
    }
    // The stand-in for the text message: the server's console, never the page.
    if (console_) console_("reset code for " + mobile + ": " + code);
    return formValue;
}

std::string ResetCodes::latestValue(const std::string& mobile) const {
    return keyedDigest(hashKey_, "latest code\n" + mobile).substr(0, kFormValueSize);
}

std::optional<std::string> ResetCodes::latestCodeForm(const std::string& mobile) {
    std::lock_guard lock(mutex_);
    const Number* number = numbers_.peek(mobile);
    if (!number || number->lastSent == TimePoint{} || now_() - number->lastSent >= kDay) return std::nullopt;
    return latestValue(mobile);
}

ResetCodes::Check ResetCodes::takeLatest(Number& number, const Asker& asker, const std::string& code) {
    if (number.pending.empty()) return Check::Void;
    Pending& latest = number.pending.back();
    auto& tries = latest.latestTries;
    auto own = std::find_if(tries.begin(), tries.end(), [&](const LatestTries& each) {
        return each.ownersDevice == asker.ownersDevice && (asker.ownersDevice || each.widePrefix == asker.widePrefix);
    });
    if (own == tries.end()) {
        // A wide prefix past those that tried this code is not even checked: the guesses at one code
        // stay bounded, however many wide prefixes strangers hold.
        const auto others = std::count_if(tries.begin(), tries.end(), [](const LatestTries& each) { return !each.ownersDevice; });
        if (!asker.ownersDevice && static_cast<size_t>(others) >= kWidePrefixesPerLatestCode) return Check::Void;
    } else if (own->misses >= static_cast<size_t>(kMissesPerCode)) {
        return Check::Void;
    }
    if (!latest.code.empty() && sameSecret(latest.code, code)) {
        number.pending.pop_back();
        return Check::Taken;
    }
    if (own == tries.end()) own = tries.insert(tries.end(), LatestTries{asker.ownersDevice, asker.ownersDevice ? std::string() : asker.widePrefix, 0});
    return miss(own->misses);
}

ResetCodes::Check ResetCodes::take(const std::string& mobile, const std::string& formValue, const std::string& code, const Asker& asker) {
    std::lock_guard lock(mutex_);
    const auto now = now_();
    forgetOld(now);
    // Nothing pending for the number (none sent in a day, or none since the server started): a
    // code typed now names nothing that can be taken, and the page sends its user for a new one.
    Number* number = numbers_.peek(mobile);
    if (!number) return Check::Void;
    forgetOld(*number, now);
    if (sameSecret(formValue, latestValue(mobile))) return takeLatest(*number, asker, code);
    auto& pending = number->pending;
    auto own = std::find_if(pending.begin(), pending.end(), [&](const Pending& each) { return sameSecret(each.form, formValue); });
    if (own == pending.end()) return Check::Void;
    if (own->isVoid) return Check::Void;
    if (!own->code.empty() && sameSecret(own->code, code)) {
        pending.erase(own);
        return Check::Taken;
    }
    const Check result = miss(own->misses);
    if (result == Check::Void) own->isVoid = true;
    return result;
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
