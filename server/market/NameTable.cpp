/*
 * Fixed word lists for generated names: name prefixes, industries that each pair a sector name
 * with the suffixes of stock names in it, concept names and region names. Each list is exposed as
 * a span over a constexpr array with static storage, so the spans returned stay valid for the
 * whole run. The order of every list fixes sector ids and the results of seeded draws over it.
 */
#include "NameTable.h"

#include <array>

namespace zt::server {

namespace {

using namespace std::string_view_literals;

// Every prefix is two characters, six bytes in UTF-8, which is what the renaming in the market
// builder keeps with substr(0, 6). Some prefixes equal region names below; a stock drawing one of
// them joins that region's sector.
constexpr std::array kPrefixes{
    "长江"sv, "长城"sv, "长安"sv, "长春"sv, "重庆"sv, "厦门"sv, "深圳"sv, "西藏"sv, "华夏"sv, "东方"sv,
    "中原"sv, "金山"sv, "银河"sv, "天山"sv, "黄河"sv, "泰山"sv, "海南"sv, "江南"sv, "宏达"sv, "恒信"sv,
    "新华"sv, "国泰"sv, "华北"sv, "华东"sv, "南方"sv, "北方"sv, "光明"sv, "青岛"sv, "大连"sv, "宁波"sv,
    "福建"sv, "湖南"sv, "四川"sv, "云南"sv, "贵州"sv, "安徽"sv, "山东"sv, "河北"sv, "江西"sv, "湖北"sv,
    "天津"sv, "上海"sv, "北京"sv, "广州"sv, "杭州"sv, "苏州"sv, "南京"sv, "武汉"sv, "成都"sv, "西安"sv,
    "沈阳"sv, "珠江"sv, "九州"sv, "中天"sv, "远东"sv, "鸿达"sv, "永辉"sv, "振华"sv, "兴达"sv, "瑞丰"sv,
    "金龙"sv, "宝丰"sv, "晨光"sv, "星河"sv, "万达"sv, "嘉禾"sv, "百川"sv, "汇通"sv, "众和"sv, "天成"sv,
    "安泰"sv, "盛和"sv, "腾达"sv, "华银"sv, "鑫源"sv, "海通"sv, "中重"sv, "长远"sv, "藏格"sv, "圳华"sv,
};

// Each suffix list holds at least one word for the random pick; one to four words each.
constexpr std::array kBank{"银行"sv};
constexpr std::array kBroker{"证券"sv};
constexpr std::array kInsurance{"保险"sv, "人寿"sv};
constexpr std::array kSteel{"钢铁"sv, "特钢"sv};
constexpr std::array kMetals{"有色"sv, "铝业"sv, "铜业"sv, "钨业"sv};
constexpr std::array kCoal{"煤业"sv, "能源"sv};
constexpr std::array kPower{"电力"sv, "水电"sv, "热电"sv};
constexpr std::array kMedicine{"药业"sv, "医药"sv, "生物"sv};
constexpr std::array kWine{"酒业"sv, "酿造"sv};
constexpr std::array kAppliances{"电器"sv, "空调"sv};
constexpr std::array kCars{"汽车"sv, "客车"sv};
constexpr std::array kProperty{"地产"sv, "置业"sv};
constexpr std::array kBuilding{"建工"sv, "建设"sv};
constexpr std::array kElectronics{"电子"sv, "光电"sv};
constexpr std::array kSoftware{"软件"sv, "信息"sv};
constexpr std::array kTelecom{"通信"sv, "网络"sv};
constexpr std::array kChemicals{"化工"sv, "化学"sv};
constexpr std::array kMachinery{"机械"sv, "重工"sv};
constexpr std::array kFood{"食品"sv, "调味"sv};
constexpr std::array kTextiles{"纺织"sv, "服饰"sv};
constexpr std::array kTransport{"港口"sv, "航运"sv, "物流"sv};
constexpr std::array kAirlines{"航空"sv};
constexpr std::array kFarming{"农业"sv, "种业"sv};
constexpr std::array kMedia{"传媒"sv, "文化"sv};
constexpr std::array kRetail{"商业"sv, "百货"sv};
constexpr std::array kTourism{"旅游"sv, "酒店"sv};
constexpr std::array kUtilities{"环保"sv, "水务"sv};
constexpr std::array kMaterials{"水泥"sv, "建材"sv};
constexpr std::array kPaper{"纸业"sv};
constexpr std::array kOil{"石化"sv, "油气"sv};

// Thirty industries. A position here is also the industry's position in the builder's sector ids,
// so adding or reordering entries renumbers industry sectors and changes every draw for a seed.
constexpr std::array kIndustries{
    IndustryWords{"银行"sv, kBank},         IndustryWords{"证券"sv, kBroker},
    IndustryWords{"保险"sv, kInsurance},    IndustryWords{"钢铁"sv, kSteel},
    IndustryWords{"有色金属"sv, kMetals},   IndustryWords{"煤炭"sv, kCoal},
    IndustryWords{"电力"sv, kPower},        IndustryWords{"医药"sv, kMedicine},
    IndustryWords{"酿酒"sv, kWine},         IndustryWords{"家电"sv, kAppliances},
    IndustryWords{"汽车"sv, kCars},         IndustryWords{"房地产"sv, kProperty},
    IndustryWords{"建筑"sv, kBuilding},     IndustryWords{"电子"sv, kElectronics},
    IndustryWords{"计算机"sv, kSoftware},   IndustryWords{"通信"sv, kTelecom},
    IndustryWords{"化工"sv, kChemicals},    IndustryWords{"机械"sv, kMachinery},
    IndustryWords{"食品"sv, kFood},         IndustryWords{"纺织服装"sv, kTextiles},
    IndustryWords{"交通运输"sv, kTransport}, IndustryWords{"航空"sv, kAirlines},
    IndustryWords{"农林牧渔"sv, kFarming},  IndustryWords{"传媒"sv, kMedia},
    IndustryWords{"商业百货"sv, kRetail},   IndustryWords{"旅游酒店"sv, kTourism},
    IndustryWords{"环保"sv, kUtilities},    IndustryWords{"建材"sv, kMaterials},
    IndustryWords{"造纸"sv, kPaper},        IndustryWords{"石油"sv, kOil},
};

// 122 names in all. A concept's sector id follows its position here, so new names belong at the
// end to keep existing ids.
constexpr std::array kConcepts{
    "新能源"sv,   "人工智能"sv, "芯片"sv,     "5G"sv,       "锂电池"sv,   "光伏"sv,     "区块链"sv,
    "大数据"sv,   "云计算"sv,   "新能源车"sv, "军工"sv,     "一带一路"sv, "国企改革"sv, "医疗器械"sv,
    "网络安全"sv, "物联网"sv,   "虚拟现实"sv, "智能电网"sv, "稀土永磁"sv, "燃料电池"sv, "无人驾驶"sv,
    "工业互联"sv, "在线教育"sv, "基因测序"sv, "量子通信"sv, "长三角"sv,   "粤港澳"sv,   "重组"sv,
    "次新股"sv,   "高送转"sv,   "创投"sv,     "特高压"sv,   "充电桩"sv,   "石墨烯"sv,   "智能家居"sv,
    "页岩气"sv,   "西藏振兴"sv, "调味品"sv,   "养老"sv,     "体育"sv,
    // Added later: more than a hundred concepts in all, so that their ranking has three pages.
    "特斯拉"sv, "苹果概念"sv, "华为概念"sv, "OLED"sv, "柔性屏"sv, "无线充电"sv, "超级电容"sv,
    "储能"sv, "氢能源"sv, "核电"sv, "风电"sv, "水电"sv, "碳中和"sv, "节能环保"sv,
    "污水处理"sv, "土壤修复"sv, "垃圾分类"sv, "海绵城市"sv, "装配式建筑"sv, "智慧城市"sv, "智慧医疗"sv,
    "互联网医疗"sv, "远程办公"sv, "网络游戏"sv, "电子竞技"sv, "短视频"sv, "网红经济"sv, "新零售"sv,
    "跨境电商"sv, "移动支付"sv, "数字货币"sv, "金融科技"sv, "参股券商"sv, "参股银行"sv, "职业教育"sv,
    "婴童"sv, "乳业"sv, "白酒"sv, "啤酒"sv, "猪肉"sv, "种业"sv, "冷链物流"sv,
    "快递"sv, "无人机"sv, "北斗导航"sv, "卫星互联网"sv, "航天"sv, "大飞机"sv, "海工装备"sv,
    "工业母机"sv, "机器人"sv, "3D打印"sv, "传感器"sv, "激光"sv, "超导"sv, "碳纤维"sv,
    "磷化工"sv, "氟化工"sv, "黄金"sv, "锂矿"sv, "钴"sv, "疫苗"sv, "中药"sv,
    "创新药"sv, "医美"sv, "精准医疗"sv, "眼科"sv, "宠物经济"sv, "预制菜"sv, "元宇宙"sv,
    "云游戏"sv, "数据中心"sv, "边缘计算"sv, "信创"sv, "国产软件"sv, "光刻胶"sv, "半导体设备"sv,
    "汽车电子"sv, "车联网"sv, "钠电池"sv, "固态电池"sv, "消费电子"sv,
};

// Thirty-three regions. Prefix matching uses exact equality, so a three-character name such as the
// sixth or tenth-last entry never matches a two-character prefix.
constexpr std::array kRegions{
    "北京"sv, "上海"sv, "天津"sv, "重庆"sv, "河北"sv, "山西"sv, "内蒙古"sv, "辽宁"sv, "吉林"sv, "黑龙江"sv,
    "江苏"sv, "浙江"sv, "安徽"sv, "福建"sv, "江西"sv, "山东"sv, "河南"sv,   "湖北"sv, "湖南"sv, "广东"sv,
    "广西"sv, "海南"sv, "四川"sv, "贵州"sv, "云南"sv, "西藏"sv, "陕西"sv,   "甘肃"sv, "青海"sv, "宁夏"sv,
    "新疆"sv, "深圳"sv, "厦门"sv,
};

}  // namespace

// Spans over namespace-scope constexpr arrays: no copy, and no lifetime for callers to manage.
std::span<const std::string_view> namePrefixes() { return kPrefixes; }
std::span<const IndustryWords> industries() { return kIndustries; }
std::span<const std::string_view> conceptNames() { return kConcepts; }
std::span<const std::string_view> regionNames() { return kRegions; }

}  // namespace zt::server
