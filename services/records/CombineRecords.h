#pragma once
// Records of the portfolio community, filled by the reply parsers.

#include "foundation/Value.h"
#include "services/records/RecordProperty.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace zt {

// The summary of one model portfolio.
class CombineDetailInfoBean {
    ZT_RECORD_PROPERTY(bool, golden, Golden, false)
    ZT_RECORD_PROPERTY(double, latest, Latest, 0)
    ZT_RECORD_PROPERTY(double, dayRate, DayRate, 0)
    ZT_RECORD_PROPERTY(double, weekRate, WeekRate, 0)
    ZT_RECORD_PROPERTY(double, monthRate, MonthRate, 0)
    ZT_RECORD_PROPERTY(double, totalRate, TotalRate, 0)
    ZT_RECORD_PROPERTY(double, balance, Balance, 0)
    ZT_RECORD_PROPERTY(double, praise, Praise, 0)
    // The positions as the reply lists them.
    ZT_RECORD_PROPERTY(ValueArray, stockList, StockList, {})
    ZT_RECORD_PROPERTY(std::string, investment, Investment, {})
};
using CombineDetailInfoBeanPtr = std::shared_ptr<CombineDetailInfoBean>;

// One change of a portfolio's positions.
class CombineRecordModel {
    ZT_RECORD_PROPERTY(std::uint32_t, recordId, RecordId, 0)
    ZT_RECORD_PROPERTY(std::string, recordDate, RecordDate, {})
    ZT_RECORD_PROPERTY(std::uint32_t, recordGoodsId, RecordGoodsId, 0)
    ZT_RECORD_PROPERTY(double, tradePrice, TradePrice, 0)
    ZT_RECORD_PROPERTY(double, posSrc, PosSrc, 0)
    ZT_RECORD_PROPERTY(double, posDst, PosDst, 0)
    ZT_RECORD_PROPERTY(double, tradeType, TradeType, 0)
    ZT_RECORD_PROPERTY(std::string, reason, Reason, {})
    // From the local securities table, filled when first shown.
    ZT_RECORD_PROPERTY(std::optional<std::string>, goodsName, GoodsName, {})
    ZT_RECORD_PROPERTY(std::optional<std::string>, spell, Spell, {})
};
using CombineRecordModelPtr = std::shared_ptr<CombineRecordModel>;

// One comment on a portfolio.
class CombineCommentModel {
    ZT_RECORD_PROPERTY(std::string, usrPic, UsrPic, {})
    ZT_RECORD_PROPERTY(std::string, createTime, CreateTime, {})
    ZT_RECORD_PROPERTY(std::string, usrName, UsrName, {})
    ZT_RECORD_PROPERTY(std::string, comment, Comment, {})
    ZT_RECORD_PROPERTY(std::string, usrId, UsrId, {})
    ZT_RECORD_PROPERTY(std::int64_t, replyCount, ReplyCount, 0)
    ZT_RECORD_PROPERTY(std::int64_t, commentCode, CommentCode, 0)
    ZT_RECORD_PROPERTY(std::int64_t, idx, Idx, 0)
    ZT_RECORD_PROPERTY(std::int64_t, commentCount, CommentCount, 0)
    // Set by the detail page before the comment is shown: the portfolio and its creator.
    ZT_RECORD_PROPERTY(std::uint32_t, groupId, GroupId, 0)
    ZT_RECORD_PROPERTY(std::string, creatorId, CreatorId, {})
};
using CombineCommentModelPtr = std::shared_ptr<CombineCommentModel>;

// One reply to a comment.
class CombineReplyModel {
    ZT_RECORD_PROPERTY(std::int64_t, srcUsrid, SrcUsrid, 0)
    ZT_RECORD_PROPERTY(std::int64_t, dstUsrid, DstUsrid, 0)
    ZT_RECORD_PROPERTY(std::int64_t, groupCode, GroupCode, 0)
    ZT_RECORD_PROPERTY(std::int64_t, idx, Idx, 0)
    ZT_RECORD_PROPERTY(std::string, srcUsrname, SrcUsrname, {})
    ZT_RECORD_PROPERTY(std::string, srcUsrpic, SrcUsrpic, {})
    ZT_RECORD_PROPERTY(std::string, dstUsrname, DstUsrname, {})
    ZT_RECORD_PROPERTY(std::string, createTime, CreateTime, {})
    ZT_RECORD_PROPERTY(std::string, replyContent, ReplyContent, {})
    // The comment's creatorId, copied in before the reply is shown.
    ZT_RECORD_PROPERTY(std::string, creatorId, CreatorId, {})
};
using CombineReplyModelPtr = std::shared_ptr<CombineReplyModel>;

}  // namespace zt
