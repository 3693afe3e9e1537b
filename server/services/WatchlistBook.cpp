/*
 * Keeps one member's watchlist as an ordered list of categories whose first two are always "." and
 * "持仓", and converts it between the stored JSON form and the load reply. The constructor creates
 * those two, fromText refuses text whose first two names differ, and deletion and renaming skip
 * them, so add and alterHoldings can reach them by index. Each change finds its category by name
 * and returns false without changing anything when a rule fails.
 */
#include "WatchlistBook.h"

#include "JsonParameters.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <limits>

namespace zt::server {

namespace {

// Linear scan that add uses to keep each goods id at most once per category.
bool holds(const WatchlistCategory& category, uint32_t goodsId) {
    return std::any_of(category.entries.begin(), category.entries.end(), [&](const WatchlistEntry& e) { return e.goodsId == goodsId; });
}

// std::to_chars without a precision writes the shortest text that reads back to the same double,
// so 12.5 becomes "12.5" rather than the "12.500000" of std::to_string.
std::string shortest(double value) {
    char text[32];
    auto [end, ec] = std::to_chars(text, text + sizeof text, value);
    return std::string(text, end);
}

}  // namespace

// A fresh book holds only the two fixed categories, both empty; the service uses it when nothing
// is stored for an account.
WatchlistBook::WatchlistBook() : categories_{{kAll, {}}, {kHoldings, {}}} {}

std::optional<WatchlistBook> WatchlistBook::fromText(const std::string& text) {
    // Written by the server itself, from requests each within the bounds: a full book may hold more
    // values than one request.
    auto stored = parseClientJson(text, kMaxJsonDepth, std::numeric_limits<size_t>::max());
    // Anything but an array yields no book.
    if (!stored.is_array()) return std::nullopt;
    WatchlistBook book;
    // The default two are cleared so the stored order is restored exactly; the check after the
    // loop requires them again.
    book.categories_.clear();
    try {
        for (const auto& category : stored) {
            WatchlistCategory read{category.at("name").get<std::string>(), {}};
            for (const auto& entry : category.at("entries"))
                read.entries.push_back({entry.at(0).get<uint32_t>(), entry.at(1).get<int64_t>(), entry.at(2).get<double>()});
            book.categories_.push_back(std::move(read));
        }
    } catch (const nlohmann::json::exception&) {
        // A missing key, wrong type or out-of-range number refuses the whole text rather than
        // keeping a partial book.
        return std::nullopt;
    }
    // add and alterHoldings index categories_[0] and [1] directly, so a book whose first two names
    // differ is refused.
    if (book.categories_.size() < 2 || book.categories_[0].name != kAll || book.categories_[1].name != kHoldings) return std::nullopt;
    return book;
}

std::string WatchlistBook::toText() const {
    auto stored = nlohmann::json::array();
    for (const auto& category : categories_) {
        auto entries = nlohmann::json::array();
        for (const auto& e : category.entries) entries.push_back({e.goodsId, e.vol, e.cost});
        stored.push_back({{"name", category.name}, {"entries", entries}});
    }
    return jsonText(stored);
}

std::string WatchlistBook::replyText() const {
    // ordered_json keeps insertion order, so the reply lists categories in book order instead of
    // sorted by key.
    nlohmann::ordered_json reply = nlohmann::ordered_json::object();
    for (const auto& category : categories_) {
        std::string text;
        for (const auto& e : category.entries) {
            if (!text.empty()) text += ';';
            text += std::to_string(e.goodsId);
            // Only holdings carry volume and cost: goods 600000 with vol 200 and cost 12.5 becomes
            // "600000#200#12.5" in "持仓" and just "600000" elsewhere.
            if (category.name == kHoldings) text += "#" + std::to_string(e.vol) + "#" + shortest(e.cost);
        }
        reply[category.name] = text;
    }
    return jsonText(reply);
}

const WatchlistCategory* WatchlistBook::find(const std::string& name) const {
    for (const auto& category : categories_)
        if (category.name == name) return &category;
    return nullptr;
}

WatchlistCategory* WatchlistBook::find(const std::string& name) {
    for (auto& category : categories_)
        if (category.name == name) return &category;
    return nullptr;
}

bool WatchlistBook::isUserCategory(const std::string& name) const {
    // "所有自选" is treated as reserved like the two fixed names, and a name must exist to count as
    // the member's own.
    return name != kAll && name != kHoldings && name != "所有自选" && find(name) != nullptr;
}

bool WatchlistBook::isFreeUserName(const std::string& name) const {
    // A new name must be non-empty, at most 60 bytes of UTF-8 (not characters), not reserved and
    // not yet used.
    return !name.empty() && name.size() <= kMaxCategoryNameBytes && name != kAll && name != kHoldings && name != "所有自选" && find(name) == nullptr;
}

bool WatchlistBook::alterCategory(int operation, const std::string& name, const std::string& newName) {
    switch (operation) {
    case 1:
        // The cap of 7 counts the two fixed categories, leaving room for five of the member's own.
        if (!isFreeUserName(name) || categories_.size() >= kMaxCategories) return false;
        categories_.push_back({name, {}});
        return true;
    case 2:
        if (!isUserCategory(name)) return false;
        std::erase_if(categories_, [&](const WatchlistCategory& c) { return c.name == name; });
        return true;
    case 3:
        if (!isUserCategory(name) || !isFreeUserName(newName)) return false;
        // find cannot return null here because isUserCategory has just found the name.
        find(name)->name = newName;
        return true;
    default:
        return false;
    }
}

bool WatchlistBook::add(const std::string& name, const std::vector<WatchlistEntry>& entries) {
    auto* category = find(name);
    if (!category || entries.empty()) return false;
    for (const auto& entry : entries) {
        if (!holds(*category, entry.goodsId)) {
            WatchlistEntry kept = entry;
            // Outside holdings volume and cost are zeroed; an id already present keeps its old
            // values.
            if (name != kHoldings) kept.vol = 0, kept.cost = 0;
            category->entries.push_back(kept);
        }
        auto& all = categories_[0];
        // Every id added elsewhere also lands in "." with zero volume and cost unless "." already
        // holds it.
        if (&all != category && !holds(all, entry.goodsId)) all.entries.push_back({entry.goodsId, 0, 0});
    }
    return true;
}

bool WatchlistBook::remove(const std::string& name, const std::vector<uint32_t>& goodsIds) {
    auto* category = find(name);
    if (!category || goodsIds.empty()) return false;
    auto drop = [&](WatchlistCategory& c) {
        std::erase_if(c.entries, [&](const WatchlistEntry& e) { return std::find(goodsIds.begin(), goodsIds.end(), e.goodsId) != goodsIds.end(); });
    };
    // Removing from "." removes from every category, holdings included; from any other category
    // only that one changes.
    if (name == kAll)
        for (auto& c : categories_) drop(c);
    else
        drop(*category);
    return true;
}

bool WatchlistBook::alterHoldings(const std::vector<WatchlistEntry>& entries) {
    if (entries.empty()) return false;
    auto& holdings = categories_[1];
    for (const auto& entry : entries)
        for (auto& held : holdings.entries)
            if (held.goodsId == entry.goodsId) {
                held.vol = entry.vol;
                held.cost = entry.cost;
            }
    return true;
}

bool WatchlistBook::moveToFront(const std::string& name, const std::vector<uint32_t>& goodsIds) {
    auto* category = find(name);
    if (!category || goodsIds.empty()) return false;
    std::vector<WatchlistEntry> front;
    for (auto goodsId : goodsIds) {
        auto found = std::find_if(category->entries.begin(), category->entries.end(), [&](const WatchlistEntry& e) { return e.goodsId == goodsId; });
        // Ids missing from the category are skipped; a repeated id moves once, since the first
        // pass erased it.
        if (found == category->entries.end()) continue;
        front.push_back(*found);
        category->entries.erase(found);
    }
    // Example: entries [A,B,C,D] with ids [C,A] give front [C,A] and leave [B,D], so the result is
    // [C,A,B,D].
    category->entries.insert(category->entries.begin(), front.begin(), front.end());
    return true;
}

}  // namespace zt::server
