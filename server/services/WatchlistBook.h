#pragma once
// One member's watchlist as the server keeps it: "." (every watched security), "持仓" (holdings
// with volume and cost) and the member's own categories in creation order. The operations apply
// the client's rules to this copy and refuse (false, nothing changed) what does not fit it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zt::server {

struct WatchlistEntry {
    uint32_t goodsId = 0;
    int64_t vol = 0;
    double cost = 0;
    friend bool operator==(const WatchlistEntry&, const WatchlistEntry&) = default;
};

struct WatchlistCategory {
    std::string name;
    std::vector<WatchlistEntry> entries;
};

class WatchlistBook {
public:
    static constexpr const char* kAll = ".";
    static constexpr const char* kHoldings = "持仓";
    // The fixed two and five of the member's own.
    static constexpr std::size_t kMaxCategories = 7;
    static constexpr size_t kMaxCategoryNameBytes = 60;  // 20 Chinese characters

    WatchlistBook();

    // The stored form (JSON text); none when the text is not one.
    static std::optional<WatchlistBook> fromText(const std::string& text);
    std::string toText() const;
    // The load reply: {".": "id;id", "持仓": "id#vol#cost;...", "<name>": "id;..."}, in order.
    std::string replyText() const;

    // 1 add, 2 delete, 3 rename.
    bool alterCategory(int operation, const std::string& name, const std::string& newName);
    // Appends the ids not yet in the category, and to "." those not yet there.
    bool add(const std::string& category, const std::vector<WatchlistEntry>& entries);
    // From "." the ids go from every category; otherwise from that one only.
    bool remove(const std::string& category, const std::vector<uint32_t>& goodsIds);
    // Updates the volume and cost of the holdings it has; others are not added.
    bool alterHoldings(const std::vector<WatchlistEntry>& entries);
    // Moves the named ids, in the given order, to the front of the category.
    bool moveToFront(const std::string& category, const std::vector<uint32_t>& goodsIds);

    const std::vector<WatchlistCategory>& categories() const { return categories_; }
    const WatchlistCategory* find(const std::string& name) const;

private:
    WatchlistCategory* find(const std::string& name);
    bool isUserCategory(const std::string& name) const;
    bool isFreeUserName(const std::string& name) const;

    std::vector<WatchlistCategory> categories_;
};

}  // namespace zt::server
