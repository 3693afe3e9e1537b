// The quote field vocabulary: reading value texts, the request header and the row reader's count
// guard.

#include "market/QuoteFields.h"

#include <gtest/gtest.h>

#include <limits>

namespace zt {
namespace {

// Builds one reply element holding the goods id and the value texts in order. The readers match
// those texts to the requested field ids by position.
DynaValueData_ReplyDynaQuota element(std::uint32_t id, std::vector<std::string> values) {
    auto builder = DynaValueData_ReplyDynaQuota::builder().setGoodsId(id);
    for (auto& value : values) builder.addRepFieldValue(value);
    return builder.build();
}

TEST(QuoteFieldsTest, ValueTextsReadAsTheirLeadingInteger) {
    // Worked reading rules: leading spaces and one sign are allowed, and digits are read up to the
    // first other character, so "3.75" gives 3. Text with no digit gives 0. Values past the int64
    // range clamp rather than wrap, so "9223372036854775808" gives the maximum and
    // "-9223372036854775809" the minimum.
    constexpr auto kMax = std::numeric_limits<std::int64_t>::max();
    constexpr auto kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        const char* text;
        std::int64_t value;
    } cases[] = {
        {"12345", 12345},
        {"-140", -140},
        {"+7", 7},
        {" 42", 42},
        {"125abc", 125},
        {"3.75", 3},
        {"--", 0},
        {"", 0},
        {"abc", 0},
        {"-", 0},
        {"9223372036854775807", kMax},
        {"9223372036854775808", kMax},
        {"123456789012345678901234567890", kMax},
        {"-9223372036854775808", kMin},
        {"-9223372036854775809", kMin},
        {"21474836470000", 21474836470000},
    };
    for (const auto& c : cases) EXPECT_EQ(quoteIntegerValue(c.text), c.value) << '"' << c.text << '"';
    // quoteIdValue gives 0 for a negative text and for a value just past the uint32 range, such as
    // 4294967296.
    EXPECT_EQ(quoteIdValue("2001005"), 2001005u);
    EXPECT_EQ(quoteIdValue("-5"), 0u);
    EXPECT_EQ(quoteIdValue("4294967296"), 0u);
}

TEST(QuoteFieldsTest, EveryIdOfTheVocabularyHasOneEntry) {
    // Twenty-four ids. Together with the size check, a hit for every id leaves no room for an
    // extra or duplicated table entry.
    const std::int32_t ids[] = {4, 0, 1, 2, 3, -1, -2, -120, -140, -142, -153, -161, -162, -164, -165, -201, -202, -601, -704, 500, 501, 678, -20003, -20001};
    EXPECT_EQ(quoteFieldTable().size(), std::size(ids));
    for (std::int32_t id : ids) ASSERT_NE(quoteFieldInfo(id), nullptr) << id;
    EXPECT_EQ(quoteFieldInfo(-1)->reading, QuoteReading::Text);
    EXPECT_EQ(quoteFieldInfo(678)->reading, QuoteReading::Id);
    EXPECT_EQ(quoteFieldInfo(-165)->reading, QuoteReading::Integer);
    // An id outside the vocabulary gives null rather than a default entry.
    EXPECT_EQ(quoteFieldInfo(-9999), nullptr);
}

TEST(QuoteFieldsTest, TheHeaderSendsEveryField) {
    // The sort field passed as kGoodsId comes out as -2, and reqSize is the count of goods ids,
    // here 2. The has-flags show that the market time, market date and group type fields are sent
    // even at zero.
    auto request = DynaValueRequest::forIds({1, 1399001}, {4, -120, -140}, QuoteField::kGoodsId, false).build();
    EXPECT_EQ(request.classType(), 4u);
    EXPECT_EQ(request.groupType(), 0u);
    EXPECT_EQ(request.reqSize(), 2u);
    EXPECT_EQ(request.reqBegin(), 0u);
    EXPECT_EQ(request.sortField(), -2);
    EXPECT_FALSE(request.sortOrder());
    EXPECT_TRUE(request.hasLastUpdateMarketTime());
    EXPECT_TRUE(request.hasLastUpdateMarketDate());
    EXPECT_TRUE(request.hasGroupType());
    // Decoding the bytes back checks that both id lists survive encoding in their original order.
    auto decoded = DynaValueData_Request::parseFromData(request.data());
    EXPECT_EQ(std::vector<std::uint32_t>(decoded.goodsId().begin(), decoded.goodsId().end()), (std::vector<std::uint32_t>{1, 1399001}));
    EXPECT_EQ(std::vector<std::int32_t>(decoded.reqFields().begin(), decoded.reqFields().end()), (std::vector<std::int32_t>{4, -120, -140}));
}

TEST(QuoteFieldsTest, OnlyElementsWithOneTextPerIdAreRead) {
    const std::vector<std::int32_t> fields = {4, -120, -140};
    const struct {
        std::vector<std::string> values;
        bool complete;
        double price;
        std::int64_t zdf;
    } cases[] = {
        {{"3250120", "37520", "125"}, true, 3250120, 125},
        {{"3250120", "37520"}, false, 0, 0},
        {{"3250120", "37520", "125", "9"}, false, 0, 0},
        {{}, false, 0, 0},
        {{"--", "--", "--"}, true, 0, 0},
    };
    for (const auto& c : cases) {
        std::vector<DynaValueData_ReplyDynaQuota> elements = {element(1, c.values)};
        auto rows = readQuoteRows(fields, elements);
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(rows[0]->goodsId(), 1u);
        // The price is the raw integer text, unscaled: "3250120" reads as 3250120.
        EXPECT_EQ(rows[0]->price(), c.price) << c.values.size();
        EXPECT_EQ(rows[0]->ZDF(), c.zdf) << c.values.size();
        EXPECT_EQ(QuoteRow(fields, elements[0]).isComplete(), c.complete);
        if (!c.complete) { EXPECT_FALSE(QuoteRow(fields, elements[0]).text(4)); }
    }
}

TEST(QuoteFieldsTest, RowsKeepReplyOrderAndReadByFieldId) {
    const std::vector<std::int32_t> fields = {-1, -2, 4, -140, -120};
    std::vector<DynaValueData_ReplyDynaQuota> elements = {element(1600000, {"浦发银行", "600000", "10500", "-210", "-230"}),
                                                          element(1, {"x"})};
    std::vector<std::uint32_t> own;
    // The callback gets each complete row after the standard fields are read. row.id(-2) reads
    // field -2 as an unsigned id, so the text "600000" gives 600000.
    auto rows = readQuoteRows(fields, elements, [&](GoodsModel&, const QuoteRow& row) { own.push_back(row.id(-2)); });
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0]->storedGoodsName(), "浦发银行");
    EXPECT_EQ(rows[0]->price(), 10500);
    EXPECT_EQ(rows[0]->ZDF(), -210);
    EXPECT_EQ(rows[0]->zhangDie(), -230);
    EXPECT_EQ(rows[1]->goodsId(), 1u);
    EXPECT_FALSE(rows[1]->storedGoodsName());
    EXPECT_EQ(own, std::vector<std::uint32_t>{600000});  // the screen's own step runs for complete rows only
    EXPECT_TRUE(readQuoteRows(fields, {}).empty());
}

}  // namespace
}  // namespace zt
