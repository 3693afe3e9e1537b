#pragma once
// The alert settings of one security, as the server's items carry them: every field but the id is
// text. A field without a value (an item that lacked the key) is left out when written back, so
// absent and empty differ ("refp" above all: a new model writes it empty, a model read from an
// item without it writes none).

#include "foundation/Value.h"

#include <cstdint>
#include <optional>
#include <string>

namespace zt {

struct WarningDetailModel {
    using Text = std::optional<std::string>;

    Text b_60 = "";
    Text b_day = "";
    Text b_week = "";
    Text s_60 = "";
    Text s_day = "";
    Text s_week = "";
    Text bdf = "0";
    Text bhsl = "0";
    Text bp = "0";
    Text bzf = "0";
    Text df = "";
    Text fp = "";
    Text hsl = "";
    Text zf = "";
    std::uint32_t goodsId = 0;
    Text refp = "";
    Text warnTime;  // "yyyyMMddHHmmss" of the last alert; never sent

    // The change key: two models with the same key carry the same alerts (5, 5.0 and 5.00 alike).
    std::string identiferString() const;

    // A model filled from a server item (each text field from its key; the percentages turned from
    // fractions into percent with two decimals).
    static WarningDetailModel fromItem(const Value& item);
    // The server item of the model: "fp" with two decimals, the percentages as fractions with four,
    // "id" as decimal text, fields without a value left out.
    Value toItem() const;
};

// "%.02f" of the text's single-precision value (0 for empty or junk).
std::string twoDecimals(const std::optional<std::string>& text);

}  // namespace zt
