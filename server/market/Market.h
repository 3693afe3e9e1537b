#pragma once
// The generated market: stocks of the Shanghai and Shenzhen boards, indices, and concept, industry
// and region sectors with their members, all drawn from one seed. Also the history of the
// securities table: the version the application ships with and the current one.

#include "Security.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace zt::server {

struct TableRow {
    uint32_t id = 0;
    std::string name;
    friend bool operator==(const TableRow&, const TableRow&) = default;
};

struct TableChanges {
    std::vector<TableRow> modified;  // added or renamed
    std::vector<TableRow> removed;
};

class Market {
public:
    static constexpr uint32_t kTemplateVersion = 20150601;
    static constexpr uint32_t kCurrentVersion = 20160301;

    explicit Market(uint64_t seed);

    // Every security of the current version, ascending by id.
    const std::vector<Security>& securities() const { return securities_; }
    const Security* find(uint32_t id) const;

    std::vector<uint32_t> stocksOfBoards(uint32_t boardBits) const;
    std::vector<uint32_t> sectorsOfKind(SectorKind kind) const;
    // The stock listed a month ago (30 trading days), with flat bars and amounts from 10^4 to 10^10.
    uint32_t newListingId() const { return newListingId_; }
    static constexpr uint32_t kNewListingDays = 30;
    // A suspended stock (no trade, every price at the previous close) and a flat one (trading all
    // day at the previous close, with an order book of edge values).
    uint32_t suspendedId() const { return suspendedId_; }
    uint32_t flatId() const { return flatId_; }

    // The whole table of a version (the template's or the current one), ascending by id.
    std::vector<TableRow> tableAt(uint32_t version) const;
    // What a client holding `version` must change to reach the current version: for the template
    // version the added, renamed and removed securities; for the current version nothing; for any
    // other version (0 included) the whole current table.
    TableChanges changesSince(uint32_t version) const;

private:
    std::vector<Security> securities_;
    std::unordered_map<uint32_t, size_t> index_;
    std::vector<TableRow> templateOnly_;               // removed since the template
    std::unordered_map<uint32_t, std::string> renamed_;  // id -> name in the template
    std::vector<uint32_t> addedSinceTemplate_;
    uint32_t newListingId_ = 0, suspendedId_ = 0, flatId_ = 0;
};

}  // namespace zt::server
