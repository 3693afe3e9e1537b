/*
 * Checks GoodsModel's name lookup against the shared test goods table and its archive round trip
 * through a ValueObject coder. encodeWithCoder writes a fixed subset of fields, and initWithCoder
 * rebuilds a model from it. Missing or wrongly typed keys are read back as zero or no value.
 */
#include "services/GoodsModel.h"

#include "TestStore.h"

#include <gtest/gtest.h>

using namespace zt;

TEST(GoodsModel, EmptyModelNamesItselfWithoutTheTable) {
    auto empty = GoodsModel::emptyGoodsModel();
    EXPECT_EQ(empty->goodsId(), 0u);
    EXPECT_EQ(empty->goodsName(), "--");
    EXPECT_EQ(empty->storedGoodsName(), "--");
}

TEST(GoodsModel, NameIsLookedUpUntilTheTableHasIt) {
    auto& store = test::sharedTestStore();
    GoodsModel model;
    model.setGoodsId(600036);
    EXPECT_EQ(model.goodsName(), std::nullopt);
    EXPECT_EQ(model.spell(), std::nullopt);

    ASSERT_TRUE(test::writeAndWait(store, {{600036, "招商银行", "zsyh,zsyx", "0600036"}}));
    // Once the row is in the table, the same model answers from it, so the earlier lookup was not
    // kept as an empty result.
    EXPECT_EQ(model.goodsName(), "招商银行");
    EXPECT_EQ(model.spell(), "zsyh,zsyx");

    // A stored name is kept, whatever the table says.
    model.setGoodsName("renamed");
    EXPECT_EQ(model.goodsName(), "renamed");
}

TEST(GoodsModel, ArchiveKeepsNinePositionFieldsThroughFloats) {
    GoodsModel model;
    model.setGoodsId(600000);
    model.setGoodsName("浦发银行");
    model.setPrice(12345.678);
    model.setBKcode("BK1005");
    model.setVol(16777217);
    model.setTmat(-16777219);
    model.setTvol(300);
    model.setCt("2026-03-02 09:30");
    model.setVolRatio(0.1);
    model.setZDF(125);
    model.setVolume(999);
    model.setSpell("pfyh");

    ValueObject coder;
    model.encodeWithCoder(coder);
    EXPECT_EQ(coder.size(), 9u);
    EXPECT_EQ(coder.at("goodsID"), 600000);

    const auto copy = GoodsModel::initWithCoder(coder);
    EXPECT_EQ(copy->goodsId(), 600000u);
    EXPECT_EQ(copy->storedGoodsName(), "浦发银行");
    // Numbers pass through 32-bit floats. 12345.678 becomes the nearest float, 12345.677734375.
    // 16777217 (2^24 + 1) and -16777219 become 16777216 and -16777220, because a float keeps only
    // 24 significant bits.
    EXPECT_DOUBLE_EQ(copy->price(), 12345.677734375);
    EXPECT_EQ(copy->BKcode(), "BK1005");
    EXPECT_EQ(copy->vol(), 16777216);
    EXPECT_EQ(copy->tmat(), -16777220);
    EXPECT_EQ(copy->tvol(), 300);
    EXPECT_EQ(copy->ct(), "2026-03-02 09:30");
    EXPECT_DOUBLE_EQ(copy->volRatio(), static_cast<double>(0.1f));
    // Everything else is left out.
    EXPECT_EQ(copy->ZDF(), 0);
    EXPECT_EQ(copy->volume(), 0);
    EXPECT_EQ(copy->spell(), std::nullopt);
}

TEST(GoodsModel, ArchiveWithoutKeysOrWithWrongTypesDecodesAsZeroAndNone) {
    const auto blank = GoodsModel::initWithCoder({});
    EXPECT_EQ(blank->goodsId(), 0u);
    EXPECT_EQ(blank->storedGoodsName(), std::nullopt);
    EXPECT_EQ(blank->price(), 0);
    EXPECT_EQ(blank->ct(), std::nullopt);

    const auto odd = GoodsModel::initWithCoder({{"goodsID", "600000"}, {"vol", 1e30}, {"ct", 5}, {"price", "x"}});
    EXPECT_EQ(odd->goodsId(), 0u);
    // A double too large for the field saturates at INT64_MAX instead of wrapping.
    EXPECT_EQ(odd->vol(), INT64_MAX);
    EXPECT_EQ(odd->ct(), std::nullopt);
    EXPECT_EQ(odd->price(), 0);
}
