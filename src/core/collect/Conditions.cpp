/*
 * Keeps the fixed lists behind the collection conditions and moves conditions and field choices
 * between their structs and the profile. The raw tables are converted to GBK once, on the first
 * call of their accessor, and later calls return the same object. Choices from lists are stored as
 * positions, so the order of a table is part of the saved format. Field choices go by box name
 * instead, and the last functions turn them into list columns.
 */
#include "core/collect/Conditions.h"

#include <cstdio>

#include "core/settings/AppPaths.h"
#include "core/text/Gbk.h"
#include "core/text/ProfileFile.h"
#include "core/text/Trim.h"

namespace quellix {
namespace {

// Caption and id stay in one row so that they cannot drift apart; Categories() converts the
// caption and copies the id unchanged.
struct RawCategory {
  const char* caption;
  const char* id;
};

// The position in this table is what m_cid stores. Inserting or moving a row makes saved settings
// point to another category, so position 4 would no longer mean id 30. A row too many does not
// compile, but a missing one leaves null pointers at the end, which Categories() would then read.
constexpr RawCategory kCategories[kCategoryCount] = {
    {"所有分类", "0"},
    {"女装/女士精品", "16"},
    {"在线影视/电子书", "50094064"},
    {"书籍/杂志/报纸", "33"},
    {"男装", "30"},
    {"家居百货超市", "50045024"},
    {"饰品/流行首饰/时尚饰品", "1705"},
    {"运动鞋", "50010388"},
    {"女士内衣/男士内衣/家居服", "1625"},
    {"家居市场", "50071228"},
    {"儿童玩具/早教/运动/学习", "50005998"},
    {"服饰配件/皮带/帽子/围巾", "50010404"},
    {"玩具/娃娃/模型/动漫/桌游", "25"},
    {"女包", "50006842"},
    {"3C数码配件市场", "50008090"},
    {"家居布艺/床上用品", "50065205"},
    {"汽车/用品/配件/改装/摩托", "26"},
    {"居家日用/节日用品", "21"},
    {"音乐/影视/明星/音像", "34"},
    {"古董/邮币/字画/收藏", "23"},
    {"户外/登山/野营/旅行", "2203"},
    {"住宅家具", "50008164"},
    {"美容护肤/美体/精油", "1801"},
    {"家装主材", "27"},
    {"日化/清洁/护理", "50035458"},
    {"奶粉/辅食/营养品", "35"},
    {"家居空间", "50097251"},
    {"床上用品/靠垫/毛巾/布艺", "50008163"},
    {"电子词典/电纸书/文化用品", "50018627"},
    {"女鞋", "50006843"},
    {"运动服/运动包/颈环配件", "50016756"},
    {"男鞋/皮鞋/休闲鞋", "50016853"},
    {"厨房/餐饮用具", "50035867"},
    {"零食/坚果/茶叶/特产", "50002766"},
    {"网店/网络服务/软件", "50032886"},
    {"收纳整理/家庭清洁", "50051688"},
    {"彩妆/香水/美妆工具", "50010788"},
    {"童装/童鞋/亲子装", "50008165"},
    {"家居饰品", "50065206"},
    {"国货精品/开架化妆品", "50018121"},
    {"功能箱包", "50072688"},
    {"五金/工具", "50065355"},
    {"孕妇装/孕产妇用品/营养", "50067081"},
    {"成人用品/避孕/计生用品", "50035966"},
    {"品牌手表/流行手表", "50005700"},
    {"尿片/洗护/喂哺/推车床", "50006004"},
    {"电脑硬件/显示器/电脑周边", "11"},
    {"男包", "50072686"},
    {"办公设备/耗材/相关服务", "50007218"},
    {"保健按摩器材", "50049318"},
    {"商业/办公家具", "50066661"},
    {"特色工艺品", "50065207"},
    {"鲜花速递/花卉仿真/绿植园艺", "50007216"},
    {"粮油/蔬果/干货/速食/水产", "50035978"},
    {"家电配件", "50051952"},
    {"手机", "1512"},
    {"ZIPPO/瑞士军刀/眼镜", "28"},
    {"网络设备/路由器/网络相关", "50041307"},
    {"电子/电工", "50066173"},
    {"运动/瑜伽/健身/球迷用品", "50010728"},
    {"宠物/宠物食品及用品", "29"},
    {"个人护理清洁", "50019142"},
    {"个性定制/设计服务/DIY", "50096795"},
    {"美发护发/假发", "50071436"},
    {"酒店客栈/景点门票/度假旅游", "50018963"},
    {"品牌保健品", "50064900"},
    {"国货精品数码", "50076292"},
    {"乐器/吉他/钢琴/配件", "50039094"},
    {"传统滋补品/其他保健营养品", "50008825"},
    {"U盘/闪存卡/存储/移动硬盘", "50019393"},
    {"进口食品馆", "50042258"},
    {"演出/吃喝玩乐折扣券", "50008075"},
    {"影音电器", "50018908"},
    {"珠宝/钻石/翡翠/黄金", "50015926"},
    {"大家电", "50035182"},
    {"台式机/一体机/服务器", "50040831"},
    {"笔记本电脑", "1101"},
    {"电玩/配件/游戏/攻略", "20"},
    {"基础建材", "50066049"},
    {"二手笔记本", "50018595"},
    {"装修设计", "50097129"},
    {"生活电器", "50018957"},
    {"外卖/外送/订餐服务", "50093905"},
    {"租房买房", "50074039"},
    {"MP3/MP4/iPod/录音笔", "1201"},
    {"施工监理", "50097133"},
    {"自用闲置转让", "50093743"},
    {"保险", "50093853"},
    {"平板电脑/MID", "50047310"},
    {"其他杀虫用品", "50070855"},
    {"药品保健", "50074868"},
    {"家居服务", "50074204"},
    {"厨房电器", "50018930"},
    {"数码相机/摄像机/摄影器材", "14"},
};

// Saved by position as m_sort, so the order must stay. The size is fixed by kSortOrderCount, and a
// missing entry would be a null pointer.
constexpr const char* kSortOrders[kSortOrderCount] = {
    "默认排序",         "30天佣金支出高到低", "30天佣金支出低到高", "按佣金比率高到低", "按佣金比率低到高",
    "按商品价格高到低", "按商品价格低到高",   "30天推广量高到低",   "30天推广量低到高",
};

// LocationValue depends on the positions here: 0 means no restriction, 1 and 2 are the regions
// that stand for several places, and the last entry is the overseas group. A new entry therefore
// belongs between these, with kLocationCount raised, and it shifts the saved m_loc of the entries
// after it.
constexpr const char* kLocations[kLocationCount] = {
    "所有地区", "珠三角", "江浙沪", "北京", "上海", "杭州",   "广州", "深圳", "南京",   "武汉",   "天津",
    "成都",     "哈尔滨", "重庆",   "宁波", "无锡", "济南",   "苏州", "温州", "青岛",   "沈阳",   "福州",
    "西安",     "长沙",   "合肥",   "南宁", "南昌", "郑州",   "厦门", "大连", "常州",   "石家庄", "东莞",
    "安徽",     "福建",   "甘肃",   "广东", "广西", "贵州",   "海南", "河北", "黑龙江", "河南",   "湖北",
    "湖南",     "江苏",   "江西",   "吉林", "辽宁", "内蒙古", "宁夏", "青海", "山东",   "山西",   "陕西",
    "四川",     "新疆",   "西藏",   "云南", "浙江", "香港",   "澳门", "台湾", "海外",
};

// These three lists replace the caption of a group entry when the location is sent. The names are
// separated by plain commas without blanks.
constexpr const char* kPearlRiverDelta = "广州,深圳,中山,珠海,佛山,东莞,惠州";
constexpr const char* kYangtzeDelta = "江苏,浙江,上海";
constexpr const char* kOverseas =
    "美国,英国,法国,瑞士,澳洲,新西兰,加拿大,奥地利,韩国,日本,德国,意大利,西班牙,俄罗斯,泰国,印度,荷兰,新加坡,其它国家";

// Section "Collection" in the order its keys are written.
constexpr std::string_view kFieldChoiceKeys[kOptionalFieldCount] = {
    "loc",        "pay",         "desc",     "goods",      "level",      "volume",        "special",
    "shopclick",  "itemtype",    "shopname", "shopgrade",  "evaluation", "itemattribute", "coupon",
    "coupon_url", "final_price", "tpwd",     "first_seen", "change",
};

// Guards the table lookups against a bad number in the profile: m_sort=9 is outside 0 to 8 and
// gives the fallback 0, and m_sc=-1 gives 4. The value is replaced, not clamped to the nearest
// end. The fallback itself is not checked, so it must lie inside the list.
int ReadIndex(const ProfileFile& profile, std::string_view key, int fallback, int count) {
  const int value = profile.ReadInteger(kConditionSection, key, fallback);
  return value >= 0 && value < count ? value : fallback;
}

}  // namespace

// The static local is built on the first call, and the language makes that safe when several
// threads call at once. The returned reference stays valid until the program ends.
const std::array<Category, kCategoryCount>& Categories() {
  static const std::array<Category, kCategoryCount> table = [] {
    std::array<Category, kCategoryCount> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = Category{Gbk(kCategories[i].caption), kCategories[i].id};
    return t;
  }();
  return table;
}

const std::array<std::string, kSortOrderCount>& SortOrders() {
  static const std::array<std::string, kSortOrderCount> table = [] {
    std::array<std::string, kSortOrderCount> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = Gbk(kSortOrders[i]);
    return t;
  }();
  return table;
}

const std::array<std::string, kLocationCount>& Locations() {
  static const std::array<std::string, kLocationCount> table = [] {
    std::array<std::string, kLocationCount> t;
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = Gbk(kLocations[i]);
    return t;
  }();
  return table;
}

// Index 3 gives the trimmed caption "北京", while 1 gives the seven cities of kPearlRiverDelta.
// Indexes below 0 or from 64 up give an empty text like 0 does, so the table is never read out of
// range.
std::string LocationValue(int index) {
  static const std::string pearlRiverDelta = Gbk(kPearlRiverDelta);
  static const std::string yangtzeDelta = Gbk(kYangtzeDelta);
  static const std::string overseas = Gbk(kOverseas);
  if (index <= 0 || index >= kLocationCount) return {};
  if (index == 1) return pearlRiverDelta;
  if (index == 2) return yangtzeDelta;
  if (index == kLocationCount - 1) return overseas;
  return Trimmed(Locations()[static_cast<std::size_t>(index)]);
}

std::string PageCountCaption(int index) {
  static const std::string pages = Gbk(" 页");
  return " " + std::to_string(index + 1) + pages;
}

// Each row ties a key, a caption and a query part to a member of Conditions. LoadConditions and
// the check of truth keys loop over this table, but SaveConditions and ConditionKeys name the
// flags one by one, so a new flag has to be added there as well.
const std::array<ServiceFlag, 7>& ServiceFlags() {
  static const std::array<ServiceFlag, 7> table = {
      ServiceFlag{"m_7days", Gbk("7天退换"), "&p4=1", &Conditions::sevenDays},
      ServiceFlag{"m_overseas", Gbk("海外商品"), "&pt=1", &Conditions::overseas},
      ServiceFlag{"m_mall", Gbk("淘宝商城"), "&user_type=1", &Conditions::mall},
      ServiceFlag{"m_vip", Gbk("V I P"), "&vip=1", &Conditions::vip},
      ServiceFlag{"m_real", Gbk("如实描述"), "&isp=1", &Conditions::real},
      ServiceFlag{"m_30day", Gbk("30天维修"), "&p16=1", &Conditions::thirtyDay},
      ServiceFlag{"m_cash", Gbk("抵价券"), "&bs=1", &Conditions::cash},
  };
  return table;
}

// Only the PID is computed; the other defaults are the member initialisers of Conditions.
Conditions DefaultConditions() {
  Conditions c;
  c.pid = BuildDefaultPid();
  return c;
}

// ApplyConditionOverride accepts just the Condition keys listed here, so a key that is loaded and
// saved but left out could not be set from the command line.
const std::vector<std::string_view>& ConditionKeys() {
  static const std::vector<std::string_view> keys = {
      "m_key",      "m_cid",      "m_sort", "m_sc",  "m_ec",   "m_scom",  "m_ecom",
      "m_st",       "m_et",       "m_sp",   "m_ep",  "m_pid",  "m_7days", "m_loc",
      "m_pagesize", "m_overseas", "m_mall", "m_vip", "m_real", "m_30day", "m_cash",
  };
  return keys;
}

// Index keys go through ReadIndex, while texts are taken as they stand: a range such as m_sp 50
// and m_ep 10 is neither checked nor swapped here. A minimum credit above the maximum also passes,
// since each index is checked alone.
Conditions LoadConditions(const ProfileFile& profile) {
  const Conditions d = DefaultConditions();
  const std::string_view s = kConditionSection;
  Conditions c;
  c.keyword = profile.ReadString(s, "m_key", d.keyword);
  c.categoryIndex = ReadIndex(profile, "m_cid", d.categoryIndex, kCategoryCount);
  c.sortIndex = ReadIndex(profile, "m_sort", d.sortIndex, kSortOrderCount);
  c.minCreditIndex = ReadIndex(profile, "m_sc", d.minCreditIndex, kCreditLevelCount);
  c.maxCreditIndex = ReadIndex(profile, "m_ec", d.maxCreditIndex, kCreditLevelCount);
  c.minCommissionRate = profile.ReadString(s, "m_scom", d.minCommissionRate);
  c.maxCommissionRate = profile.ReadString(s, "m_ecom", d.maxCommissionRate);
  c.minPromotion = profile.ReadString(s, "m_st", d.minPromotion);
  c.maxPromotion = profile.ReadString(s, "m_et", d.maxPromotion);
  c.minPrice = profile.ReadString(s, "m_sp", d.minPrice);
  c.maxPrice = profile.ReadString(s, "m_ep", d.maxPrice);
  c.pid = profile.ReadString(s, "m_pid", d.pid);
  c.locationIndex = ReadIndex(profile, "m_loc", d.locationIndex, kLocationCount);
  c.pageSizeIndex = ReadIndex(profile, "m_pagesize", d.pageSizeIndex, kPageCountChoices);
  // Reads and writes through the member pointer, which covers m_7days as well because it is the
  // first row of ServiceFlags().
  for (const ServiceFlag& flag : ServiceFlags()) c.*flag.member = profile.ReadBool(s, flag.name, d.*flag.member);
  return c;
}

// Writes the values without any check; an index outside its list is replaced by the default only
// at the next load. The calls follow the order of ConditionKeys(), which has to be kept by hand.
void SaveConditions(ProfileFile& profile, const Conditions& c) {
  const std::string_view s = kConditionSection;
  profile.WriteString(s, "m_key", c.keyword);
  profile.WriteInteger(s, "m_cid", c.categoryIndex);
  profile.WriteInteger(s, "m_sort", c.sortIndex);
  profile.WriteInteger(s, "m_sc", c.minCreditIndex);
  profile.WriteInteger(s, "m_ec", c.maxCreditIndex);
  profile.WriteString(s, "m_scom", c.minCommissionRate);
  profile.WriteString(s, "m_ecom", c.maxCommissionRate);
  profile.WriteString(s, "m_st", c.minPromotion);
  profile.WriteString(s, "m_et", c.maxPromotion);
  profile.WriteString(s, "m_sp", c.minPrice);
  profile.WriteString(s, "m_ep", c.maxPrice);
  profile.WriteString(s, "m_pid", c.pid);
  profile.WriteBool(s, "m_7days", c.sevenDays);
  profile.WriteInteger(s, "m_loc", c.locationIndex);
  profile.WriteInteger(s, "m_pagesize", c.pageSizeIndex);
  profile.WriteBool(s, "m_overseas", c.overseas);
  profile.WriteBool(s, "m_mall", c.mall);
  profile.WriteBool(s, "m_vip", c.vip);
  profile.WriteBool(s, "m_real", c.real);
  profile.WriteBool(s, "m_30day", c.thirtyDay);
  profile.WriteBool(s, "m_cash", c.cash);
}

const std::vector<std::string_view>& FieldChoiceKeys() {
  static const std::vector<std::string_view> keys(std::begin(kFieldChoiceKeys), std::end(kFieldChoiceKeys));
  return keys;
}

// Searches the optional fields one after the other; an unknown name gives nullopt, which the load
// and save functions below do not expect.
std::optional<ItemField> FieldOfBox(std::string_view boxName) {
  for (ItemField f : OptionalFields()) {
    if (Field(f).boxName == boxName) return f;
  }
  return std::nullopt;
}

FieldChoices LoadFieldChoices(const ProfileFile& profile) {
  FieldChoices choices;
  for (std::string_view key : FieldChoiceKeys()) {
    // The result is dereferenced unchecked, so each entry of kFieldChoiceKeys must equal the
    // boxName of an optional field. A renamed box needs the same change in that table.
    choices.Set(*FieldOfBox(key), profile.ReadBool(kCollectionSection, key, false));
  }
  return choices;
}

void SaveFieldChoices(ProfileFile& profile, const FieldChoices& choices) {
  for (std::string_view key : FieldChoiceKeys()) {
    profile.WriteBool(kCollectionSection, key, choices.IsOn(*FieldOfBox(key)));
  }
}

// Goes through the fields in the order of OptionalFields(), not in that of the keys. If loc is on
// in both sets and pay only in the second, just the pay box is switched and the loc columns stay
// untouched. The columns must already match `from`, as only differences are applied.
void ApplyFieldChoices(std::vector<ColumnHeader>& columns, const FieldChoices& from, const FieldChoices& to) {
  for (ItemField f : OptionalFields()) {
    if (from.IsOn(f) != to.IsOn(f)) ApplyFieldBox(columns, Field(f).boxCaption, to.IsOn(f));
  }
}

std::vector<ColumnHeader> ColumnsForChoices(const FieldChoices& choices) {
  std::vector<ColumnHeader> columns = StartColumns();
  // A default FieldChoices has every box off, so exactly the ticked boxes are switched on.
  ApplyFieldChoices(columns, FieldChoices{}, choices);
  return columns;
}

}  // namespace quellix
