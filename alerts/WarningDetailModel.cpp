/*
 * Converts one security's alert settings between the server's item form and the model's text
 * fields, and derives a change key from them. Both fromItem and toItem walk the fields through
 * eachText, so the key names and their order are kept in one list. fromItem scales zf, df and hsl
 * from fractions to percent. toItem scales them back on a copy and leaves the model in its display
 * form. Numeric text is read through floatOf and intOf, which turn a field without a value into 0.
 */
#include "WarningDetailModel.h"

#include "foundation/NumberValue.h"

#include <cstdio>

namespace zt {

namespace {

// The float conversion makes the key and the percentages round at single precision.
float floatOf(const std::optional<std::string>& text) { return text ? static_cast<float>(doubleValue(*text)) : 0.0f; }
int intOf(const std::optional<std::string>& text) { return text ? static_cast<int>(integerValue(*text)) : 0; }

std::string format(const char* pattern, double value) {
    char text[64];
    // snprintf truncates anything past the 64-byte buffer instead of overflowing it.
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// The text fields with their keys, in declaration order.
template <class Model, class F>
void eachText(Model& model, F f) {
    // Model is deduced as const in toItem, so one list serves both reading and writing. goodsId
    // and warnTime are not in it, so neither is read or written as a key here.
    f("b_60", model.b_60);
    f("b_day", model.b_day);
    f("b_week", model.b_week);
    f("s_60", model.s_60);
    f("s_day", model.s_day);
    f("s_week", model.s_week);
    f("bdf", model.bdf);
    f("bhsl", model.bhsl);
    f("bp", model.bp);
    f("bzf", model.bzf);
    f("df", model.df);
    f("fp", model.fp);
    f("hsl", model.hsl);
    f("zf", model.zf);
    f("refp", model.refp);
}

}  // namespace

std::string twoDecimals(const std::optional<std::string>& text) { return format("%.02f", floatOf(text)); }

std::string WarningDetailModel::identiferString() const {
    char text[256];
    // The fields are run together without separators, so the key is only good for comparing
    // models, not for parsing. For example, fp "12.3" and bp "1" start the key with "12.301".
    std::snprintf(text, sizeof text, "%.02f%d%.02f%d%.02f%d%.02f%d%d%d%d%d%d%d", floatOf(fp), intOf(bp), floatOf(zf), intOf(bzf),
                  floatOf(df), intOf(bdf), floatOf(hsl), intOf(bhsl), intOf(b_day), intOf(b_week), intOf(b_60), intOf(s_day),
                  intOf(s_week), intOf(s_60));
    return text;
}

WarningDetailModel WarningDetailModel::fromItem(const Value& item) {
    WarningDetailModel model;
    eachText(model, [&item](const char* key, Text& field) {
        auto found = item.find(key);
        // A missing or null key leaves the field without a value, and so does an object, an array
        // or a boolean; toItem then omits it. A number is kept as its JSON text.
        if (found == item.end() || found->is_null()) field.reset();
        else if (found->is_string()) field = found->get<std::string>();
        else if (found->is_number()) field = found->dump();
        else field.reset();
    });
    auto id = item.find("id");
    // A missing id becomes 0. So does any id outside 1..0xFFFFFFFF, rather than wrapping in the
    // uint32 cast.
    std::int64_t goodsId = id == item.end() ? 0 : integerValue(*id);
    model.goodsId = goodsId > 0 && goodsId <= 0xFFFFFFFFLL ? static_cast<std::uint32_t>(goodsId) : 0;
    // All three fields are rewritten even when absent, so a missing one becomes "0.00" and is
    // present afterwards. For example, zf "0.0523" becomes 5.23 and then "5.23".
    for (Text* percent : {&model.zf, &model.df, &model.hsl}) *percent = format("%.02f", floatOf(*percent) * 100.0f);
    return model;
}

Value WarningDetailModel::toItem() const {
    WarningDetailModel copy = *this;  // the stored model keeps its display form
    copy.fp = format("%.02f", floatOf(fp));
    // The values are read from this and written to copy. For example, zf "5.23" becomes 0.0523 and
    // is written as "0.0523". A field without a value is sent as "0.0000" rather than left out.
    for (auto [from, to] : {std::pair{&zf, &copy.zf}, std::pair{&df, &copy.df}, std::pair{&hsl, &copy.hsl}})
        *to = format("%.04f", floatOf(*from) / 100.0f);
    Value item = Value::object();
    eachText(copy, [&item](const char* key, const Text& field) {
        if (field) item[key] = *field;
    });
    // The id is always sent, as "0" when goodsId is 0.
    item["id"] = std::to_string(goodsId);
    return item;
}

}  // namespace zt
