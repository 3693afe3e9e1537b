#pragma once
// One security of the generated market: a stock, an index or a sector, with the parameters from
// which its quotes are drawn.

#include <cstdint>
#include <string>
#include <vector>

namespace zt::server {

enum class SecurityKind { Stock, Index, Sector };

// Board bits, as the quote-values request names them in its group type.
inline constexpr uint32_t kBoardShanghai = 2;
inline constexpr uint32_t kBoardShenzhen = 0x2000;
inline constexpr uint32_t kBoardSME = 0x2000000;
inline constexpr uint32_t kBoardChiNext = 0x10000000;

// Sector kinds, as the quote-values request names them in its class type.
enum class SectorKind : uint32_t { Concept = 0, Industry = 1, Region = 2 };

inline constexpr uint32_t kShenzhenOffset = 1000000;
inline constexpr uint32_t kConceptSectorBase = 2001000;
inline constexpr uint32_t kIndustrySectorBase = 2002000;
inline constexpr uint32_t kRegionSectorBase = 2003000;

struct Security {
    uint32_t id = 0;
    std::string name;
    SecurityKind kind = SecurityKind::Stock;
    uint32_t boards = 0;         // stocks: the board bits it belongs to
    uint32_t basePrice = 0;      // thousandths of a yuan (index points for indices and sectors)
    double volatility = 0.02;    // of the daily return
    uint64_t dailyVolume = 0;    // shares on an ordinary day
    uint64_t totalShares = 0;
    uint64_t floatShares = 0;
    double baseEarningsRatio = 0;  // price/earnings at the base price
    double baseBookRatio = 0;      // price/book at the base price
    uint32_t industry = 0;         // stocks: industry sector id
    uint32_t region = 0;           // stocks: region sector id
    std::vector<uint32_t> concepts;  // stocks: concept sector ids
    std::vector<uint32_t> members;   // indices and sectors: constituent stock ids, ascending
    uint32_t listedDays = 0;         // trading days since the listing; 0: listed long ago
    // Every day at the previous close: without a trade (suspended) or trading all day (flat).
    enum class Stillness { None, Suspended, Flat };
    Stillness stillness = Stillness::None;

    bool isStock() const { return kind == SecurityKind::Stock; }
};

// The sector kind of an id in the sector ranges, or none.
inline bool sectorKindOf(uint32_t id, SectorKind& kind) {
    if (id < kConceptSectorBase || id >= kRegionSectorBase + 1000) return false;
    kind = static_cast<SectorKind>((id - kConceptSectorBase) / 1000);
    return true;
}

}  // namespace zt::server
